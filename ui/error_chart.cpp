#include "ui/error_chart.h"

#include <cmath>
#include <algorithm>
#include <cstdint>

#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

// The picture copied onto itself one pixel to the left; the canvas moves what the screen shows too,
// so that only the newest column is sent to the screen.
void ScrollChartLeft(Canvas& canvas) {
  canvas.ScrollLeft(1);
}

void PlotError(Canvas& canvas, float error) {
  // An error that is not a number is the worst there is: the whole column in the colour of the
  // largest error, so a failed round never looks like a perfect one.
  const bool worst = !std::isfinite(error);
  float e = worst ? 1.1f : static_cast<float>(5.0 * static_cast<double>(error));
  ScrollChartLeft(canvas);
  const float ChartX = canvas.ScaleWidth() - 1;  // x of the newest column
  const double h = canvas.ScaleHeight();

  // 34 pixels per unit of e; the 0.01 lifts an error of 0 to a third of a pixel.
  const std::int32_t y = worst ? RoundToInt32(h) : RoundToInt32(h - (static_cast<double>(e) + 0.01) * 34.0);
  const auto yf = static_cast<float>(y);
  canvas.Line(ChartX, yf, ChartX, static_cast<float>(h));

  // The colour runs from green at 0 to red at L; larger errors keep the colour just below L.
  const float L = 1.1f;
  if (e > L) e = static_cast<float>(static_cast<double>(L) - 0.001);
  const double share = static_cast<double>(e) / static_cast<double>(L) * 255.0;
  const Color color = Rgb(RoundToInt32(share), RoundToInt32(255.0 - share), 60);
  canvas.Line(ChartX, yf, ChartX, -1, color);

  // A second series would add a white point here, but no value feeds it, so nothing is plotted.
}

}  // namespace bw

namespace bw {

std::size_t ChartHistory::Slot(std::int32_t x) const {
  return (head_ + static_cast<std::size_t>(x)) % columns_.size();
}

void ChartHistory::Add(float value, std::int32_t width) {
  if (width <= 0) {
    Clear();
    return;
  }
  const auto w = static_cast<std::size_t>(width);
  if (w != columns_.size()) {
    // Columns keep their x; new ones on the right were never plotted.
    std::vector<Entry> resized(w);
    for (std::size_t x = 0; x < std::min(w, columns_.size()); ++x)
      resized[x] = columns_[Slot(static_cast<std::int32_t>(x))];
    columns_ = std::move(resized);
    head_ = 0;
  }
  // One step left: the old column 0 drops out and its slot becomes the right-most column.
  head_ = (head_ + 1) % w;
  columns_[Slot(width - 1)] = Entry{value, ++added_};
}

std::optional<ChartHistory::Column> ChartHistory::At(std::int32_t x) const {
  if (x < 0 || static_cast<std::size_t>(x) >= columns_.size()) return std::nullopt;
  const Entry& e = columns_[Slot(x)];
  if (e.serial == 0) return std::nullopt;
  return Column{e.value, added_ - e.serial};
}

void ChartHistory::Clear() {
  columns_.clear();
  head_ = 0;
}

std::vector<std::optional<ChartHistory::Column>> ChartHistory::Columns() const {
  std::vector<std::optional<Column>> columns;
  for (std::size_t x = 0; x < columns_.size(); ++x)
    columns.push_back(At(static_cast<std::int32_t>(x)));
  return columns;
}

void ChartHistory::Restore(const std::vector<std::optional<Column>>& columns) {
  Clear();
  std::int64_t oldest = -1;
  for (const auto& c : columns) {
    if (c) oldest = std::max(oldest, c->age);
  }
  added_ = oldest + 1;  // ages count back from the newest, so the count itself does not matter
  for (const auto& c : columns)
    columns_.push_back(c ? Entry{c->value, added_ - c->age} : Entry{});
}

void PlotError(Canvas& canvas, ChartHistory& history, float error) {
  PlotError(canvas, error);
  history.Add(error, RoundToInt32(canvas.ScaleWidth()));
}

}  // namespace bw
