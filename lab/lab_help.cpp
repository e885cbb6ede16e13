/*
 * Builds the Lab's help page in one pass, as blocks of text with a single picture among them. That
 * picture is a colour scale computed with the same Shade the maps use, so it follows when the
 * maps' colours change, while the colour names in the text do not. The calls run in reading order:
 * the scale is added right after the text that says it stands below, and Finish comes last.
 */
#include "lab/lab_help.h"

#include <QImage>

#include "lab/lab_maps.h"
#include "ui/canvas.h"

namespace bw {

LabHelpWindow::LabHelpWindow(QWidget* parent) : HelpWindow(parent, "Reading the Lab") {
  AddText(
      "<b>The network diagram</b> shows the layers from left to right: the inputs (the features "
      "switched on), each hidden layer, then the output. Every neuron is a square holding its own "
      "<b>neuron map</b>: that neuron's output over the input plane, x1 from −6 at the left to 6 at "
      "the right and x2 from −6 at the bottom to 6 at the top. Rest the pointer on a neuron to see "
      "its map large in the output map and read its bias; rest it on a line to read its weight.");
  // The limit of 6 pixels is typed into the text, so it has to be kept equal to kMaxLinePixels in
  // lab_maps.h by hand.
  AddText(
      "<b>Lines</b> are weights, drawn as the workbenches draw them: green positive, red negative, "
      "thin blue a weight too small to show (it rounds to 0). The width is the size, twice the "
      "weight in pixels, at most 6.");

  // The maps' shades from −1 at the left to 1 at the right, one column each.
  constexpr int kWidth = 240, kHeight = 24;
  // The canvas is asked for 4 pixels more each way than the scale, while the keyboard test expects
  // Image() to be exactly 240 × 24.
  shades = MakePicture(kWidth + 4, kHeight + 4, "colour scale from orange through white to blue");
  QImage scale(kWidth, kHeight, QImage::Format_RGB32);
  for (int x = 0; x < kWidth; ++x) {
    // Dividing by kWidth − 1 makes both ends exact: column 0 gives −1 and column 239 gives 478 /
    // 239 − 1 = 1. Column 120 gives about 0.004, almost white.
    const QRgb shade = Shade(2.0f * static_cast<float>(x) / (kWidth - 1) - 1.0f);
    for (int y = 0; y < kHeight; ++y)
      scale.setPixel(x, y, shade);
  }
  shades->PaintPicture(scale, 0, 0);
  AddText(
      "<b>Colours</b> run from orange (−1, or 0 after a logistic or softmax output: class 0) "
      "through white (the middle) to blue (1: class 1). An input's map is scaled to its largest "
      "size over the plane. Below: −1 at the left, 1 at the right.");
  AddPicture(shades);

  AddText(
      "<b>The output map</b> shows the network's output over the plane in the same colours, its "
      "axes x1 and x2 labelled. The <b>dark grey contour</b> is where the output crosses the middle "
      "(0.5 after a logistic output, 0 after tanh): the boundary the network draws between the "
      "classes. The dots are the <b>training points</b>, coloured by their class or value and rimmed "
      "in white; with Show test points the <b>test points</b> show too, rimmed in black.");
  AddText(
      "<b>The Learning Curves</b> (View ▸ Learning Curves, Ctrl+L) plot the training loss of every "
      "epoch as a solid line and the test loss as a <b>dashed</b> line, on a logarithmic scale, each "
      "run from its start.");
  AddText(
      "<b>Go Back</b>: click a point of the current run in the Learning Curves and choose Go Back to "
      "Epoch: the window shows the network it had right after that epoch, and training on gives the "
      "same epochs again, bit for bit. Edit ▸ Undo goes forward again.");
  Finish();
}

}  // namespace bw
