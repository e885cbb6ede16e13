#include "xor/output_map_window.h"

#include <QResizeEvent>
#include <QTimerEvent>

#include "ui/canvas.h"

namespace bw {

namespace {

constexpr int kFrameMs = 33;  // at most 30 drawings a second

}  // namespace

OutputMapWindow::OutputMapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Output Map");
  resize(620, 400);
  picture_ = new Canvas(this, rect());
  picture_->SetBackColor(kWhite);
  picture_->setFocusPolicy(Qt::ClickFocus);
  picture_->SetPictureName("xor-output-map");
  picture_->setAccessibleName("output map");
  picture_->setAccessibleDescription(
      "the XOR network's output and its two hidden neurons over inputs from -0.5 to 1.5, with the "
      "0.5 boundary and the four training rows");
  picture_->SetHoverText([this](int x, int y) { return OutputMapHoverText(layout_, grid_, x, y); });
}

void OutputMapWindow::Follow(const MapSnapshot& net) {
  latest_ = net;
  if (drawn_any_ && SameSnapshot(latest_, drawn_)) {
    due_.stop();  // back to what is shown: nothing is due
    return;
  }
  if (!isVisible()) return;  // drawn when shown
  if (!since_draw_.isValid() || since_draw_.elapsed() >= kFrameMs) {
    Draw();
  } else if (!due_.isActive()) {
    due_.start(static_cast<int>(kFrameMs - since_draw_.elapsed()), this);
  }
}

void OutputMapWindow::Draw() {
  due_.stop();
  QImage* image = picture_->hDC()->image;
  if (!image || image->isNull()) {
    // No room for a picture: nothing to draw and nothing to point at.
    layout_ = OutputMapLayout();
    grid_.cells = 0;
    drawn_any_ = false;
    framed_size_ = QSize();
    return;
  }
  // Titles and scale bars stay from the last drawing while the size does.
  if (image->size() != framed_size_) {
    layout_ = LayoutOutputMap(image->size());
    DrawOutputMapFrame(*image, layout_);
    framed_size_ = image->size();
  }
  UpdateOutputMap(*image, layout_, latest_, grid_);
  drawn_ = latest_;
  drawn_any_ = true;
  since_draw_.start();
  ++drawings_;
  picture_->Changed();
  picture_->RefreshHover();
}

void OutputMapWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_->setGeometry(rect());
  if (isVisible()) Draw();
}

void OutputMapWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Draw();
}

void OutputMapWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() != due_.timerId()) return QWidget::timerEvent(event);
  Draw();
}

}  // namespace bw
