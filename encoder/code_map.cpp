/*
 * Runs a network through its one-hot inputs, records what comes out, and turns that record into a
 * picture and hover texts. ComputeCodeMap fills a CodeMap, which UpdateCodeMap paints and
 * CodeMapHoverText reads back. Both place things by the CodeMapLayout that LayoutCodeMap derives
 * from the image size, so drawing and hit-testing agree only when given the same layout.
 * DrawCodeMapFrame wipes the whole image, so it has to come before UpdateCodeMap, which can then
 * be repeated alone as the network changes.
 */
#include "encoder/code_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <QPainter>

#include "encoder/patterns.h"
#include "engine/network.h"
#include "runtime/rounding.h"
#include "ui/program.h"
#include "ui/raster.h"
#include "ui/value_map.h"

namespace bw {

namespace {

constexpr int kMargin = 6;
constexpr int kCountRow = 16;
constexpr int kTitleRow = 13;
constexpr int kLabels = 20;  // room for the position numbers left of the grids
// Cells across: outputs, a gap, targets, two gaps, hidden outputs.
constexpr int kAcross = CodeMap::kOutputs + 1 + CodeMap::kOutputs + 2 + CodeMap::kHidden;

}  // namespace

bool WrongSide(float output, float target) {
  // Each comparison is negated rather than reversed because comparisons with NaN are false: the
  // negation then counts NaN as wrong for either target.
  return target >= 0.5f ? !(output > 0.5f) : !(output < 0.5f);
}

void ComputeCodeMap(Network& work, CodeMap& map) {
  // Starting from an empty map sets wrong_bits to zero for the sum below, and leaves no results of
  // an earlier network behind when the shape doesn't match.
  map = CodeMap();
  if (!work.HasShape(CodeMap::kPositions, CodeMap::kHidden, CodeMap::kOutputs)) return;
  map.valid = true;
  for (int p = 0; p < CodeMap::kPositions; ++p) {
    // The pattern has to be in place before the forward pass, and the results are copied out
    // before the next position overwrites them.
    OneHotPattern(work, p);
    work.ForwardPass();
    for (int m = 0; m < CodeMap::kOutputs; ++m) {
      const auto at = static_cast<std::size_t>(p * CodeMap::kOutputs + m);
      map.outputs[at] = work.OutputLayer[static_cast<std::size_t>(m)].Output;
      map.targets[at] = work.Targets[static_cast<std::size_t>(m)];
      map.wrong[at] = WrongSide(map.outputs[at], map.targets[at]);
      map.wrong_bits += map.wrong[at] ? 1 : 0;
    }
    for (int k = 0; k < CodeMap::kHidden; ++k)
      map.hidden[static_cast<std::size_t>(p * CodeMap::kHidden + k)] =
          work.HiddenLayer[static_cast<std::size_t>(k)].Output;
  }
}

CodeMapLayout LayoutCodeMap(QSize size) {
  CodeMapLayout l;
  l.count = QRect(kMargin, kMargin, std::max(size.width() - 2 * kMargin, 0), kCountRow);
  const int top = kMargin + kCountRow + kTitleRow;
  // The cell is the smaller of the two fits. For 420 by 560, across is (420 - 12 - 20) / 23 = 16
  // and down is (560 - 35 - 6) / 32 = 16.
  const int across = (size.width() - 2 * kMargin - kLabels) / kAcross;
  const int down = (size.height() - top - kMargin) / CodeMap::kPositions;
  const int cell = std::min(across, down);
  // Tiny images give zero or negative fits; the early return leaves cell at 0 and the grids empty,
  // which the other functions test before they use either.
  if (cell < 1) return l;
  l.cell = cell;
  l.row_labels = cell >= 9;
  const int left = kMargin + kLabels;
  const int height = cell * CodeMap::kPositions;
  l.outputs = QRect(left, top, cell * CodeMap::kOutputs, height);
  // QRect::right() is the last column inside the rectangle, hence the + 1. With 16-pixel cells the
  // outputs start at 26, the targets at 122 and the hidden grid at 234.
  l.targets = QRect(l.outputs.right() + 1 + cell, top, cell * CodeMap::kOutputs, height);
  l.hidden = QRect(l.targets.right() + 1 + 2 * cell, top, cell * CodeMap::kHidden, height);
  return l;
}

void DrawCodeMapFrame(QImage& image, const CodeMapLayout& layout) {
  if (image.isNull()) return;
  image.fill(Qt::white);
  if (layout.cell == 0) return;
  QPainter painter(&image);
  painter.setFont(PictureFont());
  painter.setPen(Qt::black);
  const int c = layout.cell;
  const int title_y = layout.outputs.top() - 3;
  // Five cells reach 30 pixels from a cell size of 6; smaller grids go untitled.
  if (layout.targets.width() >= 30) {
    painter.drawText(layout.outputs.left(), title_y, "outputs");
    painter.drawText(layout.targets.left(), title_y, "targets");
    painter.drawText(layout.hidden.left(), title_y, "hidden");
  }
  if (layout.row_labels) {
    for (int p = 0; p < CodeMap::kPositions; ++p) {
      const QRect label(kMargin, layout.outputs.top() + p * c, kLabels - 3, c);
      painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(p));
    }
  }
}

void UpdateCodeMap(QImage& image, const CodeMapLayout& layout, const CodeMap& map) {
  if (image.isNull()) return;
  QPainter painter(&image);
  painter.setFont(PictureFont());
  // Clears the previous count, which would otherwise show through the new text.
  painter.fillRect(layout.count, Qt::white);
  painter.setPen(Qt::black);
  const QString count =
      map.valid
          ? QString("wrong bits: %1 of %2").arg(map.wrong_bits).arg(CodeMap::kPositions * CodeMap::kOutputs)
          : QString("no 32-10-5 network");
  painter.drawText(layout.count, Qt::AlignLeft | Qt::AlignVCenter, count);
  if (layout.cell == 0) return;
  // Blanks the grids so that values of an earlier network don't stay on show beside the message.
  if (!map.valid) {
    for (const QRect& grid : {layout.outputs, layout.targets, layout.hidden})
      painter.fillRect(grid, Qt::white);
    return;
  }
  painter.end();
  PaintGrid(image, OnDevice(image, layout.outputs), map.outputs.data(), CodeMap::kOutputs,
            CodeMap::kPositions);
  PaintGrid(image, OnDevice(image, layout.targets), map.targets.data(), CodeMap::kOutputs,
            CodeMap::kPositions);
  PaintGrid(image, OnDevice(image, layout.hidden), map.hidden.data(), CodeMap::kHidden, CodeMap::kPositions);

  // Outputs on the wrong side of 0.5, framed inside their cells (up to 160 frames: pixels, not
  // painter calls), the frame as wide in window pixels at any device pixel ratio.
  const int c = layout.cell;
  // For example, a 16-pixel cell at a ratio of 1.5 gets a frame of 2 * 1.5 = 3 device pixels.
  const int width =
      std::max(1, RoundToInt32(std::min(c >= 8 ? 2 : 1, (c + 1) / 2) * image.devicePixelRatio()));
  // The frames follow the grids because painting a grid afterwards would cover them.
  const Raster raster(image);
  for (int p = 0; p < CodeMap::kPositions; ++p) {
    for (int m = 0; m < CodeMap::kOutputs; ++m) {
      if (!map.wrong[static_cast<std::size_t>(p * CodeMap::kOutputs + m)]) continue;
      const QRect framed =
          OnDevice(image, QRect(layout.outputs.left() + m * c, layout.outputs.top() + p * c, c, c));
      const int left = framed.left(), top = framed.top();
      const int right = framed.right(), bottom = framed.bottom();
      for (int i = 0; i < width; ++i) {
        raster.Span(top + i, left, right, kWrongFrame);
        raster.Span(bottom - i, left, right, kWrongFrame);
      }
      // The sides run only between the top and bottom bars: in a 16-pixel square with width 2,
      // rows 2 to 13.
      for (int y = top + width; y <= bottom - width; ++y) {
        raster.Span(y, left, left + width - 1, kWrongFrame);
        raster.Span(y, right - width + 1, right, kWrongFrame);
      }
    }
  }
}

QString CodeMapHoverText(const CodeMapLayout& layout, const CodeMap& map, int x, int y) {
  if (!map.valid || layout.cell == 0) return {};
  const int c = layout.cell;
  const auto where = [&](const QRect& grid, int& col, int& row) {
    // Testing containment first keeps col and row within the grid, so the array indexes built from
    // them are valid.
    if (!grid.contains(x, y)) return false;
    col = (x - grid.left()) / c;
    row = (y - grid.top()) / c;
    return true;
  };
  int col = 0, row = 0;
  // Outputs and targets have the same shape, so one index serves both. With 16-pixel cells, x = 43
  // and y = 116 give column 1, row 5 and index 26.
  if (where(layout.outputs, col, row) || where(layout.targets, col, row)) {
    const auto at = static_cast<std::size_t>(row * CodeMap::kOutputs + col);
    return QString::fromUtf8("position %1 (code %2) \u2192 output %3 %4 \u00b7 target %5")
        .arg(row)
        .arg(row + 1)
        .arg(col + 1)
        .arg(ValueText(map.outputs[at]))
        .arg(static_cast<int>(map.targets[at]));
  }
  if (where(layout.hidden, col, row)) {
    const auto at = static_cast<std::size_t>(row * CodeMap::kHidden + col);
    return QString::fromUtf8("position %1 (code %2) \u2192 hidden %3 %4")
        .arg(row)
        .arg(row + 1)
        .arg(col + 1)
        .arg(ValueText(map.hidden[at]));
  }
  return {};
}

}  // namespace bw
