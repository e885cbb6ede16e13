#pragma once

// The Lab's pictures, drawn from a snapshot's network: every neuron's output over the input plane,
// the output map with the points, and the network diagram with a small map in every neuron.

#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "mlp/model.h"
#include "mlp/problems.h"
#include "mlp/trainer.h"

namespace bw {

// The plane [−6, 6]² in cells × cells squares, row 0 at the top (x2 = 6), column 0 at the left
// (x1 = −6). Cell (r, c) is sample r·cells + c, taken at its centre.
inline constexpr int kMapCells = 50;
[[nodiscard]] float CellX1(int c, int cells);
[[nodiscard]] float CellX2(int r, int cells);

// Every neuron's output at every cell's centre: per layer l the (cells², n(l)) outputs of
// mlp::NeuronOutputs, layer 0 the features themselves.
struct LabMaps {
  int cells = 0;
  std::vector<mlp::Floats> layers;
  [[nodiscard]] float At(int layer, int neuron, int width, int cell) const {
    return layers[static_cast<std::size_t>(layer)][static_cast<std::size_t>(cell) * width + neuron];
  }
};
[[nodiscard]] LabMaps ComputeMaps(const mlp::Model& model, mlp::Features features, int cells,
                                  mlp::Workspace& ws);

// A value as the pictures colour it, from −1 (orange) through 0 (white) to 1 (blue): logistic and
// softmax outputs 0 … 1 stretched to −1 … 1, others as they are; beyond ±1 it stays at ±1, NaN is 0.
[[nodiscard]] float Centred(mlp::Activation f, float v);
[[nodiscard]] QRgb Shade(float centred);

// One neuron's values over the grid as the pictures colour them, cell by cell: an input scaled by
// its largest size over the plane, any other neuron centred by its layer's activation.
[[nodiscard]] std::vector<float> NeuronShades(const mlp::Model& model, const LabMaps& maps, int layer,
                                              int neuron);

// The network's output over the plane on an image of this size: one colour per cell, the cells
// where the output crosses the middle (0.5 after logistic, 0 after tanh) outlined in dark grey,
// then the training points (and the test points, rimmed in black, when asked). With softmax the
// output shown is the second class's probability.
struct OutputPicture {
  const mlp::Model* model = nullptr;
  const LabMaps* maps = nullptr;
  const mlp::ProblemSets* sets = nullptr;
  bool regression = false;
  bool show_test = false;
  int layer = -1, neuron = 0;  // another neuron to show instead of the output, when layer ≥ 0
};
[[nodiscard]] QImage DrawOutputMap(const OutputPicture& picture, int width, int height);

// The diagram: layers left to right, each neuron a square with its own small map, lines between
// them coloured and sized by weight as the workbenches draw them (up to kMaxLinePixels wide).
// boxes gives every neuron's square, layer by layer.
inline constexpr int kMaxLinePixels = 6;
struct NeuronBox {
  int layer = 0, neuron = 0;
  QRect rect;
};
// The output map with its axes on an image of this size: the plane as large a square as fits with
// room left of it for x2's ticks and below it for x1's (−6, −3, 0, 3, 6, and the axes' names between
// them); plane gives the square's place.
inline constexpr int kAxisLeft = 24, kAxisBelow = 16;
[[nodiscard]] QImage DrawOutputPicture(const OutputPicture& picture, int width, int height, QRect& plane);

// What a point of the diagram shows: a neuron (its square), or else a line within 3 pixels (the
// nearest; from is the neuron in the layer below), or nothing. Worked out from the boxes the drawing
// gave, so it finds what was drawn.
struct DiagramSpot {
  enum class Kind { kNothing, kNeuron, kLine };
  Kind kind = Kind::kNothing;
  int layer = 0, neuron = 0, from = 0;
};
[[nodiscard]] DiagramSpot DiagramSpotAt(const mlp::Shape& shape, const std::vector<NeuronBox>& boxes, int x,
                                        int y);
// Its hover text: "x1 → hidden 1.3: weight -0.4213", "hidden 1.3: bias 0.1183", "input sin-x1",
// "output: bias 0.02" (hidden layers and neurons from 1); empty over nothing.
[[nodiscard]] std::string SpotText(const mlp::Model& model, mlp::Features features, const DiagramSpot& spot);

[[nodiscard]] QImage DrawDiagram(const mlp::Model& model, const LabMaps& maps, mlp::Features features,
                                 int width, int height, std::vector<NeuronBox>& boxes);

}  // namespace bw
