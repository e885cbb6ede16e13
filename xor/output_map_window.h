#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>

#include "ui/picture_window.h"
#include "xor/output_map.h"

namespace bw {

// "Output Map": the function the XOR network computes over the input plane, its two hidden neurons'
// maps beside it, the decision boundary and the training rows. It shows the snapshot the workbench
// last handed over, never the workbench's own network.
class OutputMapWindow : public PictureWindow {
  Q_OBJECT

 public:
  explicit OutputMapWindow(QWidget* parent);

  // Takes the network as it stands now. A changed one is drawn at once when the last drawing is a
  // frame old (1/30 s), else when that frame is over; an unchanged one, or one in a hidden window,
  // costs nothing more than the copy.
  void Follow(const MapSnapshot& net);

  // What the picture shows: its layout, its grid, and how many drawings were made.
  [[nodiscard]] const OutputMapLayout& Layout() const { return layout_; }
  [[nodiscard]] const OutputGrid& Grid() const { return grid_; }
  [[nodiscard]] long Drawings() const { return drawings_; }

 protected:
  void DrawPicture(QImage* image, bool resized) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  MapSnapshot latest_;        // as last handed over
  MapSnapshot drawn_;         // as the picture shows it
  bool drawn_any_ = false;    // drawn_ holds a drawing's network
  OutputMapLayout layout_;    // of the last drawing
  OutputGrid grid_;           // of the last drawing, read by the hover text
  QElapsedTimer since_draw_;  // since the last drawing
  QBasicTimer due_;           // draws a change held back until its frame
  long drawings_ = 0;
};

}  // namespace bw
