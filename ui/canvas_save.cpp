// Getting a picture out of the canvas: the context menu's Copy Picture and Save Picture As, and the
// bitmap file of the classic helpers.

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>

#include "session/file_io.h"
#include "ui/canvas.h"
#include "ui/program.h"

namespace bw {

namespace {

Canvas::SaveDialog& SaveDialogHook() {
  static Canvas::SaveDialog dialog;
  return dialog;
}

// The folder of the last picture saved in this run; empty before the first.
QString& LastSaveFolder() {
  static QString folder;
  return folder;
}

// The standard save dialog, at the suggested path, adding ".png" to a name typed without a suffix.
QString AskForPngPath(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent, "Save Picture As", QFileInfo(suggested).path(), "PNG images (*.png)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("png");
  dialog.selectFile(suggested);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
             ? dialog.selectedFiles().front()
             : QString();
}

// Writes the image as PNG; on failure a message box names the path and the reason.
bool WritePngOrSay(const QString& path, const QImage& image) {
  const QString reason = WriteImageFile(path, image, "PNG");
  if (reason.isEmpty()) return true;
  MsgBox(QString("Could not save the picture to %1: %2").arg(QDir::toNativeSeparators(path), reason),
         "Save Picture As");
  return false;
}

}  // namespace

QString WriteImageFile(const QString& path, const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) return "the image could not be encoded";
  return WriteFileAtomically(path, bytes);
}

bool SaveImageAs(QWidget* parent, const QImage& image, const QString& name) {
  // The first save of a run starts in the user's Pictures folder (home without one), later ones
  // where the last picture went.
  QString folder = LastSaveFolder();
  if (folder.isEmpty()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  }
  const QString suggested = QDir(folder).filePath(name + ".png");
  const QString path = SaveDialogHook() ? SaveDialogHook()(parent, suggested) : AskForPngPath(parent, suggested);
  if (path.isEmpty() || !WritePngOrSay(path, image)) return false;
  LastSaveFolder() = QFileInfo(path).absolutePath();
  return true;
}

bool Canvas::SavePicture(const QString& path) const {
  return WriteImageFile(path, image_, "BMP").isEmpty();
}

void Canvas::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("Copy Picture", this, &Canvas::CopyPicture);
  menu.addAction(QString::fromUtf8("Save Picture As\u2026"), this, &Canvas::SavePictureAs);
  if (menu_extras_) {
    menu.addSeparator();
    menu_extras_(menu, event->pos() - QPoint(2, 2));  // inner pixels, inside the border
  }
  menu.exec(event->globalPos());
}

void Canvas::CopyPicture() {
  FitImage();
  QGuiApplication::clipboard()->setImage(image_);
}

void Canvas::SetSaveDialog(SaveDialog dialog) {
  SaveDialogHook() = std::move(dialog);
  LastSaveFolder().clear();
}

void Canvas::SavePictureAs() {
  FitImage();
  SaveImageAs(this, image_, picture_name_.isEmpty() ? QString("picture") : picture_name_);
}

bool Canvas::SavePng(const QString& path) {
  FitImage();
  return WritePngOrSay(path, image_);
}

}  // namespace bw
