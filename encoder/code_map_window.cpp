/*
 * Draws a map computed from a private copy of each network handed in. Follow recomputes the map
 * even while the window is hidden, and DrawPicture and the hover text both read that map and one
 * shared layout.
 */
#include "encoder/code_map_window.h"

#include "ui/canvas.h"

namespace bw {

CodeMapWindow::CodeMapWindow(QWidget* parent)
    : PictureWindow(parent,
                    {"Code Map", {420, 560}, "encoder-code-map", "code map",
                     "for each one-hot input position the five outputs beside the five target bits, wrong "
                     "ones framed in red, and the ten hidden outputs"},
                    [this](int x, int y) { return CodeMapHoverText(layout_, map_, x, y); }) {}

void CodeMapWindow::Follow(const Network& net) {
  work_.emplace(net);
  ComputeCodeMap(*work_, map_);
  if (isVisible()) Draw();
}

void CodeMapWindow::DrawPicture(QImage* image, bool resized) {
  if (!image) {
    // With no image the layout returns to its default, so the hover text keeps no positions from
    // the former picture.
    layout_ = CodeMapLayout();
  } else {
    // Titles and positions stay from the last drawing while the size does.
    if (resized) {
      // Positions are in device-independent pixels, so the screen's scale factor does not enter
      // them.
      layout_ = LayoutCodeMap(image->deviceIndependentSize().toSize());
      DrawCodeMapFrame(*image, layout_);
    }
    UpdateCodeMap(*image, layout_, map_);
  }
}

}  // namespace bw
