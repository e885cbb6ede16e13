#pragma once

#include <array>
#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

#include "ui/value_map.h"

namespace bw {

class TextBox;
class XorNetwork;

// What the output map shows of the XOR workbench, copied when a round ends: the three neurons'
// weights and biases, and the training table's rows.
struct MapSnapshot {
  struct Unit {
    float bias = 0;
    float w1 = 0;  // Weights(1)
    float w2 = 0;  // Weights(2)
  };
  struct Row {
    bool numbers = false;  // all three cells hold numbers; a row without them is not marked
    double x1 = 0, x2 = 0, target = 0;
  };
  Unit hidden1, hidden2, out;
  std::array<Row, 4> rows;
};

// The snapshot of the network and of the training table (input 1, input 2, target of row r in cells
// 3r to 3r + 2, read as a round trains them).
[[nodiscard]] MapSnapshot MakeMapSnapshot(const XorNetwork& net, const std::array<TextBox*, 12>& cells);

// True when the two hold the same bits: a network gone to NaN does not count as changed each time.
[[nodiscard]] bool SameSnapshot(const MapSnapshot& a, const MapSnapshot& b);

// The plane x1, x2 from −0.5 to 1.5 in cells × cells cells; cell i's centre lies at (2i + 1) / cells −
// 0.5, so with cells = 2 mod 4 the inputs 0 and 1 are centres of cells.
inline constexpr double kPlaneLow = -0.5;
inline constexpr double kPlaneHigh = 1.5;
[[nodiscard]] double CellCentre(int i, int cells);

// The three outputs at each cell centre, row-major with row 0 at the top (x2 highest): exactly what
// XorForward gives there on a network with the snapshot's weights.
struct OutputGrid {
  int cells = 0;
  std::vector<float> out, hidden1, hidden2;
};

// Fills grid for cells × cells cells: the arithmetic of XorForward, a row at a time.
void ComputeOutputGrid(const MapSnapshot& net, int cells, OutputGrid& grid);

// XorForward's arithmetic at one point: hidden 1, hidden 2, output.
[[nodiscard]] std::array<float, 3> ForwardAt(const MapSnapshot& net, double x1, double x2);

// Where the picture's parts lie for an image of a size: the output's map large, the two hidden
// neurons' maps beside it at half the size, each with a scale bar. Every map shows the grid.
struct OutputMapLayout {
  int cells = 0;                // the grid is cells × cells; 0 when the image is too small for a map
  QRect out, hidden1, hidden2;  // the maps; out holds a whole number of pixels per cell
  QRect out_bar, hidden1_bar, hidden2_bar;
};
[[nodiscard]] OutputMapLayout LayoutOutputMap(QSize size);

// The map's greatest grid: 202 = 2 mod 4 cells a side.
inline constexpr int kMaxMapCells = 202;

// Draws the whole picture into image for the layout: DrawOutputMapFrame, then UpdateOutputMap.
void DrawOutputMap(QImage& image, const OutputMapLayout& layout, const MapSnapshot& net, OutputGrid& grid);
// The parts that depend on the layout alone: background, titles and scale bars.
void DrawOutputMapFrame(QImage& image, const OutputMapLayout& layout);
// The parts that depend on the network, over a frame drawn for the same layout: the three maps, the
// output's 0.5 contour and the training rows marked at their inputs, filled by their target and
// labelled with the output there (within the output's map). grid is the caller's, filled here and
// kept for hovers.
void UpdateOutputMap(QImage& image, const OutputMapLayout& layout, const MapSnapshot& net, OutputGrid& grid);

// The colour of the contour.
inline constexpr Color kContourColor = Rgb(0, 0, 0);

// The hover text at image pixel (x, y): "x1 0.25, x2 0.75 → output 0.8731 · hidden 1 0.4102 ·
// hidden 2 0.9312" for the cell under it in any map, empty elsewhere; a value that is not a number
// reads "diverged".
[[nodiscard]] QString OutputMapHoverText(const OutputMapLayout& layout, const OutputGrid& grid, int x, int y);

}  // namespace bw
