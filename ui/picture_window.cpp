/*
 * Puts one canvas over the window and lets a subclass paint its image. Showing, resizing while
 * visible and changing screens all lead to Draw, which calls DrawPicture. The constructor draws
 * nothing, as the subclass that implements DrawPicture isn't built yet.
 */
#include "ui/picture_window.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>

#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

PictureWindow::PictureWindow(QWidget* parent, const Kind& kind, Canvas::HoverText hover)
    : QWidget(parent, Qt::Window) {
  setWindowTitle(kind.title);
  resize(kind.size);
  picture_ = new Canvas(this, rect());
  picture_->SetScreenResolution(true);  // sharp titles and labels on a high-density screen
  picture_->SetBackColor(kWhite);
  picture_->setFocusPolicy(Qt::ClickFocus);
  picture_->SetPictureName(kind.picture_name);
  picture_->setAccessibleName(kind.name);
  picture_->setAccessibleDescription(kind.description);
  picture_->SetHoverText(std::move(hover));
}

void PictureWindow::Draw() {
  QImage* image = picture_->hDC()->image;
  if (!image || image->isNull()) {
    // Forgetting the size makes the next usable image count as resized, even at its old size.
    framed_size_ = QSize();
    DrawPicture(nullptr, true);
    return;
  }
  const bool resized = image->size() != framed_size_;
  framed_size_ = image->size();
  DrawPicture(image, resized);
  picture_->Changed();
  picture_->RefreshHover();
}

void PictureWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_->setGeometry(rect());
  // A resize while hidden draws nothing; showEvent catches up.
  if (isVisible()) Draw();
}

// The native window may not exist before showing, and UniqueConnection keeps repeated shows from
// connecting twice.
void PictureWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // On a screen of another density the picture is drawn again at its resolution.
  if (QWindow* window = windowHandle())
    connect(window, &QWindow::screenChanged, this, &PictureWindow::Draw, Qt::UniqueConnection);
  Draw();
}

}  // namespace bw
