#include "xor/output_map_window.h"

#include <QTimerEvent>

#include "ui/canvas.h"

namespace bw {

namespace {

constexpr int kFrameMs = 33;  // at most 30 drawings a second

}  // namespace

OutputMapWindow::OutputMapWindow(QWidget* parent)
    : PictureWindow(parent,
                    {"Output Map", {620, 400}, "xor-output-map", "output map",
                     "the XOR network's output and its two hidden neurons over inputs from -0.5 to 1.5, with "
                     "the 0.5 boundary and the four training rows"},
                    [this](int x, int y) { return OutputMapHoverText(layout_, grid_, x, y); }) {}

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

void OutputMapWindow::DrawPicture(QImage* image, bool resized) {
  due_.stop();
  if (!image) {
    layout_ = OutputMapLayout();
    grid_.cells = 0;
    drawn_any_ = false;
    return;
  }
  // Titles and scale bars stay from the last drawing while the size does.
  if (resized) {
    layout_ = LayoutOutputMap(image->deviceIndependentSize().toSize());
    DrawOutputMapFrame(*image, layout_);
  }
  UpdateOutputMap(*image, layout_, latest_, grid_);
  drawn_ = latest_;
  drawn_any_ = true;
  since_draw_.start();
  ++drawings_;
}

void OutputMapWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() != due_.timerId()) return PictureWindow::timerEvent(event);
  Draw();
}

}  // namespace bw
