#pragma once

#include <optional>

#include <QWidget>

#include "encoder/code_map.h"
#include "engine/network.h"

namespace bw {

class Canvas;

// "Code Map": for each of the 32 one-hot inputs the encoder network's five outputs beside their
// target bits, the wrong ones framed in red and counted, and its ten hidden outputs: the code the
// network has invented. It works on a copy of the network handed over after each batch, never on
// the window's engine; Copy Picture and Save Picture As… are on the picture's context menu.
class CodeMapWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own that stays with parent (the workbench) and closes with it.
  explicit CodeMapWindow(QWidget* parent);

  // Copies the network and works out its map now; a visible window draws it at once.
  void Follow(const Network& net);

  [[nodiscard]] Canvas* Picture() const { return picture_; }
  [[nodiscard]] const CodeMap& Map() const { return map_; }
  [[nodiscard]] const CodeMapLayout& Layout() const { return layout_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Draw();

  Canvas* picture_;              // the whole window
  std::optional<Network> work_;  // the copy of the last network handed over, run for every position
  CodeMap map_;                  // what the picture shows
  CodeMapLayout layout_;         // of the last drawing, read by the hover text
  QSize framed_size_;            // the picture's size when its titles and positions were drawn
};

}  // namespace bw
