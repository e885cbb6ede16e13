#pragma once

#include <array>

#include <QImage>
#include <QRect>
#include <QString>

namespace bw {

class Network;

// What the encoder's network makes of each of the 32 one-hot inputs: its five outputs beside the
// five target bits (the code position + 1, lowest bit first) and its ten hidden outputs.
struct CodeMap {
  static constexpr int kPositions = 32;
  static constexpr int kOutputs = 5;
  static constexpr int kHidden = 10;

  bool valid = false;  // the network had the encoder's 32-10-5 shape; nothing else holds then
  // Row-major, one row per position.
  std::array<float, kPositions * kOutputs> outputs{};
  std::array<float, kPositions * kOutputs> targets{};  // 0 or 1
  std::array<float, kPositions * kHidden> hidden{};
  std::array<bool, kPositions * kOutputs> wrong{};  // the output is not on its target's side of 0.5
  int wrong_bits = 0;                               // over all positions
};

// True unless the output lies strictly on the target's side of 0.5: above it for target 1, below
// it for target 0. Exactly 0.5, and a value that is not a number, are wrong.
[[nodiscard]] bool WrongSide(float output, float target);

// Fills map from the engine's own forward pass for each position's one-hot pattern, run on work,
// which the caller has copied from the network it shows: its inputs, targets and outputs change.
void ComputeCodeMap(Network& work, CodeMap& map);

// Where the picture's parts lie for an image of a size: the count of wrong bits on top, then the
// grid of outputs, the grid of targets and the grid of hidden outputs side by side, square cells.
struct CodeMapLayout {
  int cell = 0;  // pixels a side; 0 when the image is too small for the grids
  QRect outputs, targets, hidden;
  QRect count;  // the line of the count
  bool row_labels = false;
};
[[nodiscard]] CodeMapLayout LayoutCodeMap(QSize size);

// The frame of an output on the wrong side.
inline constexpr QRgb kWrongFrame = 0xffff0000;

// The parts that depend on the layout alone: background, the grids' titles and the positions.
void DrawCodeMapFrame(QImage& image, const CodeMapLayout& layout);
// The parts that depend on the network, over a frame drawn for the same layout: the count "wrong
// bits: N of 160" (or "no 32-10-5 network"), the three grids and the red frames.
void UpdateCodeMap(QImage& image, const CodeMapLayout& layout, const CodeMap& map);

// The hover text at image pixel (x, y): "position 5 (code 6) → output 2 0.9731 · target 1" on an
// output or its target, "position 5 (code 6) → hidden 4 0.1234" on a hidden output, empty elsewhere;
// a value that is not a number reads "diverged".
[[nodiscard]] QString CodeMapHoverText(const CodeMapLayout& layout, const CodeMap& map, int x, int y);

}  // namespace bw
