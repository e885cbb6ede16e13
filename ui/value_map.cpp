#include "ui/value_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QPainter>

#include "runtime/rounding.h"
#include "ui/program.h"
#include "ui/raster.h"

namespace bw {

QString ValueText(float v) {
  return std::isfinite(v) ? QString::number(static_cast<double>(v), 'f', 4) : QString("diverged");
}

QFont PictureFont() {
  QFont font = MakeFont("Arial", 8);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

namespace {

// ColorBrewer PuOr, eleven classes, from 0 (purple) to 1 (orange).
constexpr std::array<std::array<int, 3>, 11> kPuOr{{{45, 0, 75},
                                                    {84, 39, 136},
                                                    {128, 115, 172},
                                                    {178, 171, 210},
                                                    {216, 218, 235},
                                                    {247, 247, 247},
                                                    {254, 224, 182},
                                                    {253, 184, 99},
                                                    {224, 130, 20},
                                                    {179, 88, 6},
                                                    {127, 59, 8}}};

// The scale at 1025 steps: a map colours up to three images of 40,000 cells at every frame, and a
// step of 1/1024 is finer than any colour step of the scale.
constexpr int kSteps = 1024;

std::array<QRgb, kSteps + 1> MakeTable() {
  std::array<QRgb, kSteps + 1> table{};
  for (int i = 0; i <= kSteps; ++i) {
    const double at = static_cast<double>(i) / kSteps * (kPuOr.size() - 1);
    const auto low = std::min(static_cast<std::size_t>(at), kPuOr.size() - 2);
    const double t = at - static_cast<double>(low);
    int rgb[3];
    for (int c = 0; c < 3; ++c)
      rgb[c] = RoundToInt32(kPuOr[low][c] + t * (kPuOr[low + 1][c] - kPuOr[low][c]));
    table[i] = qRgb(rgb[0], rgb[1], rgb[2]);
  }
  return table;
}

const std::array<QRgb, kSteps + 1>& Table() {
  static const std::array<QRgb, kSteps + 1> table = MakeTable();
  return table;
}

// ScaleRgb with the table at hand, for loops over many cells.
inline QRgb Lookup(const std::array<QRgb, kSteps + 1>& table, float value) {
  if (!std::isfinite(value)) return ToQColor(kDivergedColor).rgb();
  // The nearest step, halves to the even one (RoundToInt32 would be a library call per cell).
  const float scaled = std::clamp(value, 0.0f, 1.0f) * kSteps;
  auto step = static_cast<int>(scaled);
  const float rest = scaled - static_cast<float>(step);
  if (rest > 0.5f || (rest == 0.5f && step % 2 == 1)) ++step;
  return table[static_cast<std::size_t>(step)];
}

}  // namespace

QRgb ScaleRgb(float value) {
  return Lookup(Table(), value);
}

void PaintGrid(QImage& image, const QRect& area, const float* values, int cols, int rows) {
  const QRect on = area & image.rect();
  if (on.isEmpty() || cols <= 0 || rows <= 0 || image.depth() != 32) return;
  const std::int64_t w = area.width();
  const std::int64_t h = area.height();
  // The visible columns as runs, one per cell: run c covers from starts[c] up to starts[c + 1].
  std::vector<int> starts(static_cast<std::size_t>(cols) + 1);
  for (int c = 0; c <= cols; ++c) {
    const std::int64_t x = area.left() + CeilDiv(std::int64_t{c} * w, cols);  // first x of cell c
    starts[static_cast<std::size_t>(c)] =
        static_cast<int>(std::clamp<std::int64_t>(x, on.left(), on.right() + 1));
  }
  const std::array<QRgb, kSteps + 1>& table = Table();
  const Raster raster(image);
  const auto bytes = static_cast<std::size_t>(on.width()) * sizeof(QRgb);
  int drawn_row = -1;
  for (int y = on.top(); y <= on.bottom(); ++y) {
    QRgb* out = raster.Row(y) + on.left();
    const auto row = static_cast<int>((y - area.top()) * rows / h);
    if (row == drawn_row) {
      // The cells of the row above again.
      std::memcpy(out, raster.Row(y - 1) + on.left(), bytes);
      continue;
    }
    const float* v = values + static_cast<std::ptrdiff_t>(row) * cols;
    QRgb* const line = raster.Row(y);
    for (int c = 0; c < cols; ++c) {
      const int from = starts[static_cast<std::size_t>(c)], to = starts[static_cast<std::size_t>(c) + 1];
      if (to - from == 1) {
        line[from] = Lookup(table, v[c]);  // a map of one pixel per cell: most cells of the largest
      } else if (from < to) {
        FillRun(line + from, to - from, Lookup(table, v[c]));
      }
    }
    drawn_row = row;
  }
}

QRect OnDevice(const QImage& image, const QRect& area) {
  const double ratio = image.devicePixelRatio();
  if (ratio == 1.0) return area;
  const auto at = [ratio](int v) { return RoundToInt32(v * ratio); };
  return QRect(QPoint(at(area.left()), at(area.top())),
               QPoint(at(area.left() + area.width()) - 1, at(area.top() + area.height()) - 1));
}

void DrawScaleBar(QImage& image, const QRect& area) {
  if (area.width() < 2 || area.height() < 2) return;
  // One value per image row, 1 at the top.
  const QRect bar = OnDevice(image, area);
  std::vector<float> column(static_cast<std::size_t>(bar.height()));
  for (std::size_t y = 0; y < column.size(); ++y)
    column[y] = 1.0f - static_cast<float>(y) / static_cast<float>(column.size() - 1);
  PaintGrid(image, bar, column.data(), 1, bar.height());
  QPainter painter(&image);
  painter.setPen(QColor(64, 64, 64));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  QFont font = MakeFont("Arial", 7);
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setFont(font);
  const int x = area.right() + 3;
  const int ascent = painter.fontMetrics().ascent();
  painter.drawText(x, area.top() + ascent, "1");
  if (area.height() > 3 * painter.fontMetrics().height())
    painter.drawText(x, area.center().y() + ascent / 2, "0.5");
  painter.drawText(x, area.bottom() + 1, "0");
}

namespace {

// The crossing between two centres on either side of level: a fraction of the way from a to b.
double Crossing(float a, float b, float level) {
  return (static_cast<double>(level) - a) / (static_cast<double>(b) - a);
}

}  // namespace

std::vector<ContourSegment> Contour(const float* values, int cols, int rows, float level) {
  std::vector<ContourSegment> segments;
  if (cols < 2 || rows < 2) return segments;
  // Each value's side of the level: 0 below, 1 at or above, 2 not a number. Most squares have four
  // corners on one side, and two rows of sides tell that at a glance.
  std::vector<std::uint8_t> upper(static_cast<std::size_t>(cols)), lower(static_cast<std::size_t>(cols));
  const auto sides = [&](int y, std::vector<std::uint8_t>& side) {
    const float* v = values + static_cast<std::ptrdiff_t>(y) * cols;
    for (int x = 0; x < cols; ++x)
      side[static_cast<std::size_t>(x)] = !std::isfinite(v[x]) ? 2 : v[x] >= level ? 1 : 0;
  };
  sides(0, lower);
  for (int y = 0; y + 1 < rows; ++y) {
    upper.swap(lower);
    sides(y + 1, lower);
    for (int x = 0; x + 1 < cols; ++x) {
      const auto i = static_cast<std::size_t>(x);
      const std::uint8_t s = upper[i];
      if (s == upper[i + 1] && s == lower[i] && s == lower[i + 1]) continue;
      if (s == 2 || upper[i + 1] == 2 || lower[i] == 2 || lower[i + 1] == 2) continue;
      // Corners clockwise from the top left.
      const float a = values[static_cast<std::ptrdiff_t>(y) * cols + x];
      const float b = values[static_cast<std::ptrdiff_t>(y) * cols + x + 1];
      const float c = values[static_cast<std::ptrdiff_t>(y + 1) * cols + x + 1];
      const float d = values[static_cast<std::ptrdiff_t>(y + 1) * cols + x];
      const bool ua = s == 1, ub = upper[i + 1] == 1, uc = lower[i + 1] == 1, ud = lower[i] == 1;
      const auto fx = static_cast<double>(x);
      const auto fy = static_cast<double>(y);
      // Crossings on the four sides, where there is one.
      struct Point {
        double x, y;
      };
      const Point top{fx + Crossing(a, b, level), fy};
      const Point right{fx + 1, fy + Crossing(b, c, level)};
      const Point bottom{fx + Crossing(d, c, level), fy + 1};
      const Point left{fx, fy + Crossing(a, d, level)};
      const auto add = [&segments](Point p, Point q) { segments.push_back({p.x, p.y, q.x, q.y}); };
      if (ua != ub && uc != ud && ua != ud) {
        // A saddle: all four sides cross. The mean decides which pairs of corners join.
        const double mean = (static_cast<double>(a) + b + c + d) / 4;
        if ((mean >= level) == ua) {
          add(top, right);
          add(bottom, left);
        } else {
          add(top, left);
          add(bottom, right);
        }
        continue;
      }
      Point ends[2];
      int n = 0;
      if (ua != ub) ends[n++] = top;
      if (ub != uc) ends[n++] = right;
      if (uc != ud) ends[n++] = bottom;
      if (ud != ua && n < 2) ends[n++] = left;
      if (n == 2) add(ends[0], ends[1]);
    }
  }
  return segments;
}

}  // namespace bw
