#pragma once

#include <optional>

#include "encoder/code_map.h"
#include "engine/network.h"
#include "ui/picture_window.h"

namespace bw {

// "Code Map": for each of the 32 one-hot inputs the encoder network's five outputs beside their
// target bits, the wrong ones framed in red and counted, and its ten hidden outputs: the code the
// network has invented. It works on a copy of the network handed over after each batch, never on
// the window's engine.
class CodeMapWindow : public PictureWindow {
  Q_OBJECT

 public:
  explicit CodeMapWindow(QWidget* parent);

  // Copies the network and works out its map now; a visible window draws it at once.
  void Follow(const Network& net);

  [[nodiscard]] const CodeMap& Map() const { return map_; }
  [[nodiscard]] const CodeMapLayout& Layout() const { return layout_; }

 protected:
  void DrawPicture(QImage* image, bool resized) override;

 private:
  std::optional<Network> work_;  // the copy of the last network handed over, run for every position
  CodeMap map_;                  // what the picture shows
  CodeMapLayout layout_;         // of the last drawing, read by the hover text
};

}  // namespace bw
