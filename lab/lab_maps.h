#pragma once

// The Lab's pictures, drawn from a snapshot's network: every neuron's output over the input plane,
// the output map with the points, and the network diagram with a small map in every neuron.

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
[[nodiscard]] QImage DrawDiagram(const mlp::Model& model, const LabMaps& maps, mlp::Features features,
                                 int width, int height, std::vector<NeuronBox>& boxes);

}  // namespace bw
