#include "ui/picture_window.h"

#include <QResizeEvent>
#include <QShowEvent>

#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

PictureWindow::PictureWindow(QWidget* parent, const QString& title, QSize size, const QString& picture_name,
                             const QString& name, const QString& description)
    : QWidget(parent, Qt::Window) {
  setWindowTitle(title);
  resize(size);
  picture_ = new Canvas(this, rect());
  picture_->SetBackColor(kWhite);
  picture_->setFocusPolicy(Qt::ClickFocus);
  picture_->SetPictureName(picture_name);
  picture_->setAccessibleName(name);
  picture_->setAccessibleDescription(description);
}

void PictureWindow::Draw() {
  QImage* image = picture_->hDC()->image;
  if (!image || image->isNull()) {
    framed_size_ = QSize();
    NoRoom();
    return;
  }
  if (image->size() != framed_size_) {
    DrawFrame(*image);
    framed_size_ = image->size();
  }
  DrawContents(*image);
  picture_->Changed();
  picture_->RefreshHover();
}

void PictureWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_->setGeometry(rect());
  if (isVisible()) Draw();
}

void PictureWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Draw();
}

}  // namespace bw
