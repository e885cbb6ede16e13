#include "encoder/code_map_window.h"

#include <QResizeEvent>

#include "ui/canvas.h"

namespace bw {

CodeMapWindow::CodeMapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Code Map");
  resize(420, 560);
  picture_ = new Canvas(this, rect());
  picture_->SetBackColor(kWhite);
  picture_->setFocusPolicy(Qt::ClickFocus);
  picture_->SetPictureName("encoder-code-map");
  picture_->setAccessibleName("code map");
  picture_->setAccessibleDescription(
      "for each one-hot input position the five outputs beside the five target bits, wrong ones framed "
      "in red, and the ten hidden outputs");
  picture_->SetHoverText([this](int x, int y) { return CodeMapHoverText(layout_, map_, x, y); });
}

void CodeMapWindow::Follow(const Network& net) {
  work_.emplace(net);
  ComputeCodeMap(*work_, map_);
  if (isVisible()) Draw();
}

void CodeMapWindow::Draw() {
  QImage* image = picture_->hDC()->image;
  if (!image || image->isNull()) {
    layout_ = CodeMapLayout();
    framed_size_ = QSize();
    return;
  }
  // Titles and positions stay from the last drawing while the size does.
  if (image->size() != framed_size_) {
    layout_ = LayoutCodeMap(image->size());
    DrawCodeMapFrame(*image, layout_);
    framed_size_ = image->size();
  }
  UpdateCodeMap(*image, layout_, map_);
  picture_->Changed();
  picture_->RefreshHover();
}

void CodeMapWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_->setGeometry(rect());
  if (isVisible()) Draw();
}

void CodeMapWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Draw();
}

}  // namespace bw
