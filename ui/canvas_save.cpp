// Getting a picture out of the canvas: the context menu's Copy Picture and Save Picture As, and the
// bitmap file of the classic helpers.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QSaveFile>

#include "ui/canvas.h"
#include "ui/program.h"

namespace bw {

namespace {

Canvas::SaveDialog& SaveDialogHook() {
  static Canvas::SaveDialog dialog;
  return dialog;
}

// The standard save dialog, in the current folder, adding ".png" to a name typed without a suffix.
QString AskForPngPath(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent, "Save Picture As", QDir::currentPath(), "PNG images (*.png)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("png");
  dialog.selectFile(suggested);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
             ? dialog.selectedFiles().front()
             : QString();
}

}  // namespace

bool Canvas::SavePicture(const QString& path) const {
  return image_.save(path, "BMP");
}

void Canvas::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("Copy Picture", this, &Canvas::CopyPicture);
  menu.addAction(QString::fromUtf8("Save Picture As\u2026"), this, &Canvas::SavePictureAs);
  menu.exec(event->globalPos());
}

void Canvas::CopyPicture() {
  FitImage();
  QGuiApplication::clipboard()->setImage(image_);
}

void Canvas::SetSaveDialog(SaveDialog dialog) {
  SaveDialogHook() = std::move(dialog);
}

void Canvas::SavePictureAs() {
  const QString suggested = (picture_name_.isEmpty() ? QString("picture") : picture_name_) + ".png";
  const QString path = SaveDialogHook() ? SaveDialogHook()(this, suggested) : AskForPngPath(this, suggested);
  if (!path.isEmpty()) SavePng(path);
}

bool Canvas::SavePng(const QString& path) {
  FitImage();
  QSaveFile file(path);
  QString reason;
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
  } else if (!image_.save(&file, "PNG")) {
    reason =
        file.error() != QFileDevice::NoError ? file.errorString() : QString("the image could not be encoded");
    file.cancelWriting();
  } else if (!file.commit()) {
    reason = file.errorString();
  }
  if (reason.isEmpty()) return true;
  MsgBox(QString("Could not save the picture to %1: %2").arg(QDir::toNativeSeparators(path), reason),
         "Save Picture As");
  return false;
}

}  // namespace bw
