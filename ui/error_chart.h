#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace bw {

class Canvas;

// Moves the canvas's picture one pixel to the left.
void ScrollChartLeft(Canvas& canvas);

// Scrolls the chart left and draws error (never negative) as the newest column at the right edge:
// the pen colour below the error's height, a green-to-red colour at and above it.
// An infinite or NaN error fills the whole column with the red of the largest error.
void PlotError(Canvas& canvas, float error);

// The values a chart shows, one per column, for reading them back under the pointer. It follows
// the pixels: each value added scrolls the others one column left and takes the right-most; values
// scrolled out are forgotten; when the chart's width changes, columns keep their x, as the canvas
// keeps the top-left part of its picture.
class ChartHistory {
 public:
  struct Column {
    float value;       // exactly as it was given to the chart
    std::int64_t age;  // values added after it: 0 for the newest
  };

  // Records value as the newest column of a chart width columns wide.
  void Add(float value, std::int32_t width);
  // The value shown in column x, if one was ever plotted there and is still in view.
  [[nodiscard]] std::optional<Column> At(std::int32_t x) const;
  // Forgets every column, as clearing the chart does.
  void Clear();

  // Every column left to right as At gives it, and back: a history restored from its columns
  // answers At as the one they came from did, and goes on from there (saved sessions).
  [[nodiscard]] std::vector<std::optional<Column>> Columns() const;
  void Restore(const std::vector<std::optional<Column>>& columns);

 private:
  struct Entry {
    float value = 0;
    std::int64_t serial = 0;  // 0: never plotted, otherwise the count of values added up to this one
  };
  [[nodiscard]] std::size_t Slot(std::int32_t x) const;

  std::vector<Entry> columns_;  // a ring as wide as the chart; column x is at Slot(x)
  std::size_t head_ = 0;        // slot of column 0
  std::int64_t added_ = 0;      // values added so far
};

// PlotError, and the value recorded in history as the chart's newest column.
void PlotError(Canvas& canvas, ChartHistory& history, float error);

}  // namespace bw
