#include "ui/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace bw {

namespace {

// floor(v) and ceil(v) for |v| < 2^62 as whole numbers; the conversion truncates towards 0, and
// unlike std::floor this needs no library call on a processor without a rounding instruction.
std::int64_t FloorToInt(double v) {
  const auto i = static_cast<std::int64_t>(v);
  return static_cast<double>(i) > v ? i - 1 : i;
}
std::int64_t CeilToInt(double v) {
  const auto i = static_cast<std::int64_t>(v);
  return static_cast<double>(i) < v ? i + 1 : i;
}

// Smallest s >= 0 with s * s >= v.
std::int64_t CeilSqrt(std::int64_t v) {
  if (v <= 0) return 0;
  const std::int64_t s = FloorSqrt(v);
  return s * s == v ? s : s + 1;
}

}  // namespace

// The rounding is carried from step to step as a quotient and a remainder, and the pixel moves
// through the image by a fixed step along the axis and another across it.
void ThinLine(const Pen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  if (steep) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const Raster& raster = pen.raster;
  const std::int64_t across_first = steep ? raster.Left() : raster.Top();
  const auto across_size = static_cast<std::uint64_t>(
      std::max<std::int64_t>(steep ? raster.Right() - raster.Left() : raster.Bottom() - raster.Top(), 0));
  std::int64_t from = std::max(x1, steep ? raster.Top() : raster.Left());
  std::int64_t to = std::min(x2, (steep ? raster.Bottom() : raster.Right()) - 1);
  if (y1 != y2) {
    // A line that crosses a clip short across it lands there for only a few steps: the rounded
    // position is within half a pixel of the exact one, so steps whose exact position lies more
    // than a pixel outside the clip are not visited.
    const double per_step = static_cast<double>(x2 - x1) / static_cast<double>(y2 - y1);
    const auto step_at = [&](std::int64_t across) {
      return static_cast<double>(x1) + static_cast<double>(across - y1) * per_step;
    };
    const double a = step_at(across_first - 1);
    const double b = step_at(across_first + static_cast<std::int64_t>(across_size));
    const double limit = static_cast<double>(4 * kFar);
    from = std::max(from, FloorToInt(std::clamp(std::min(a, b), -limit, limit)) - 1);
    to = std::min(to, CeilToInt(std::clamp(std::max(a, b), -limit, limit)) + 1);
  }
  if (from > to) return;
  // y(x) = y1 + floor((2 (x - x1) dy + dx) / (2 dx)); dx = 0 is a single point.
  const std::int64_t dx = std::max<std::int64_t>(x2 - x1, 1);
  const std::int64_t dy = y2 - y1;
  const std::int64_t step = 2 * dy;
  const std::int64_t span = 2 * dx;
  const std::int64_t start = 2 * (from - x1) * dy + dx;
  std::int64_t y = y1 + FloorDiv(start, span);
  std::int64_t rest = start - FloorDiv(start, span) * span;  // 0 <= rest < span
  // Offsets in pixels from the first row's start: of the current pixel, of one step along the line
  // and of one across it. The offset is used only while y lies on the image.
  const std::int64_t along = steep ? raster.Stride() : 1;
  const std::int64_t across = steep ? 1 : raster.Stride();
  QRgb* const first = raster.Row(0);
  std::int64_t at = from * along + y * across;
  y -= across_first;  // from here on counted from the clip's first row or column
  for (std::int64_t x = from; x <= to; ++x, at += along) {
    if (static_cast<std::uint64_t>(y) < across_size) first[at] = pen.rgb;
    rest += step;  // |step| <= span, so one correction suffices
    if (rest >= span) {
      rest -= span;
      ++y;
      at += across;
    } else if (rest < 0) {
      rest += span;
      --y;
      at -= across;
    }
  }
}

namespace {

// Pixels lo..hi of one row; empty while lo > hi.
struct Run {
  std::int64_t lo = std::numeric_limits<std::int64_t>::max();
  std::int64_t hi = std::numeric_limits<std::int64_t>::min();
  void Add(std::int64_t from, std::int64_t to) {
    lo = std::min(lo, from);
    hi = std::max(hi, to);
  }
};

// A wide line is every pixel whose sample point lies within width / 2 of the segment. The sample
// point is the pixel itself for odd widths and its lower-right corner (x + ½, y + ½) for even ones,
// so the edges of a level or upright line never pass through one and the line covers exactly width
// rows or columns, whichever way it is drawn. Each row meets that shape in one run of pixels, made of
// the two round end caps and the band between them.

// Adds to the run the pixels of row y within the end cap about (cx, cy), worked exactly in half
// pixels: (2 (x - cx) + shift)² + (2 (y - cy) + shift)² <= width².
void AddCap(Run& run, std::int64_t cx, std::int64_t cy, std::int64_t y, int width) {
  const std::int64_t shift = width % 2 == 0 ? 1 : 0;  // offset of the sample point, in half pixels
  const std::int64_t ey = 2 * (y - cy) + shift;
  if (ey > width || -ey > width) return;
  const std::int64_t s = FloorSqrt(std::int64_t{width} * width - ey * ey);
  run.Add(cx - FloorDiv(s + shift, 2), cx + FloorDiv(s - shift, 2));
}

// The band between the caps. For a sample point (px, py), along the segment s = (px - x1) ux +
// (py - y1) uy lies in [0, len] and across it t = -(px - x1) uy + (py - y1) ux in [-h, h]; points
// exactly on an edge belong to it. Each pair of edges bounds px − x1 on a row by lines in
// ry = py − y1, worked out once here; a pair parallel to the rows bounds ry alone.
class Band {
 public:
  Band(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int width)
      : x1_(x1), y1_(y1), offset_(width % 2 == 0 ? 0.5 : 0.0) {
    const double dx = static_cast<double>(x2 - x1);
    const double dy = static_cast<double>(y2 - y1);
    const double h = width / 2.0;
    len_ = std::hypot(dx, dy);
    const double ux = len_ > 0 ? dx / len_ : 0;
    const double uy = len_ > 0 ? dy / len_ : 0;
    along_ = Edges::Of(ux, uy, -kTie, len_ + kTie);
    across_ = Edges::Of(-uy, ux, -h - kTie, h + kTie);
  }

  // Adds to the run the pixels of row y inside the band, for an image whose pixels lie left of
  // image_width.
  void AddRow(Run& run, std::int64_t y, std::int64_t image_width) const {
    if (len_ <= 0) return;
    const double ry = static_cast<double>(y - y1_) + offset_;
    double a = -HUGE_VAL, b = HUGE_VAL;  // bounds of px - x1
    if (!along_.Narrow(ry, a, b) || !across_.Narrow(ry, a, b) || a > b) return;
    // Clamped so that a band reaching far off the image still converts to whole pixels.
    const double far = static_cast<double>(image_width) + 2 * kFar;
    run.Add(CeilToInt(std::clamp(a - offset_, -far, far)) + x1_,
            FloorToInt(std::clamp(b - offset_, -far, far)) + x1_);
  }

 private:
  static constexpr double kTie = 1e-9;
  static constexpr double kLevel = 1e-12;  // a coefficient this small: the bound does not depend on x

  // A pair of parallel edges: c0 <= (px - x1) k + ry m <= c1.
  struct Edges {
    bool level;  // the edges run along the rows: c0 <= ry * m <= c1 decides the whole row
    double m;    // coefficient of ry
    double c0;   // bounds of the edges' coordinate
    double c1;
    double lo;  // otherwise lo + ry * slope <= px - x1 <= hi + ry * slope
    double hi;
    double slope;

    // Narrows the bounds a..b of px - x1 on the row at ry; false when the row lies outside.
    bool Narrow(double ry, double& a, double& b) const {
      if (level) {
        const double v = ry * m;
        return v >= c0 && v <= c1;
      }
      const double shift = ry * slope;
      a = std::max(a, lo + shift);
      b = std::min(b, hi + shift);
      return true;
    }

    static Edges Of(double k, double m, double c0, double c1) {
      if (std::abs(k) <= kLevel) return Edges{true, m, c0, c1, 0, 0, 0};
      const double inv = 1 / k;
      return Edges{false, m, c0, c1, (inv > 0 ? c0 : c1) * inv, (inv > 0 ? c1 : c0) * inv, -m * inv};
    }
  };

  std::int64_t x1_;  // the first end point
  std::int64_t y1_;
  double offset_;  // of the sample point from the pixel, in pixels
  double len_;     // of the segment
  Edges along_;    // the ends of the segment
  Edges across_;   // the two sides, width / 2 from it
};

}  // namespace

void WideLine(const Pen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int width) {
  const Band band(x1, y1, x2, y2, width);
  const std::int64_t half = width / 2;
  std::int64_t top = std::max(std::min(y1, y2) - half, pen.raster.Top());
  std::int64_t bottom = std::min(std::max(y1, y2) + half, pen.raster.Bottom() - 1);
  if (x1 != x2) {
    // A pixel of row y within the clip's columns lies within width / 2 + 1 of a point of the line
    // whose x is within that much of the columns; such points lie between the rows where the line
    // meets x = left - width - 2 and x = right + width + 2. Other rows paint nothing in the clip.
    const double slope = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
    const auto row_at = [&](std::int64_t x) {
      return static_cast<double>(y1) + static_cast<double>(x - x1) * slope;
    };
    const double a = row_at(pen.raster.Left() - width - 2);
    const double b = row_at(pen.raster.Right() + width + 2);
    const double limit = static_cast<double>(4 * kFar);
    const double margin = static_cast<double>(width) + 2;
    top = std::max(top, FloorToInt(std::clamp(std::min(a, b) - margin, -limit, limit)));
    bottom = std::min(bottom, CeilToInt(std::clamp(std::max(a, b) + margin, -limit, limit)));
  }
  // The rows an end cap can reach, |2 (y - cy) + shift| <= width: most rows of a long line meet
  // neither cap and skip both.
  const std::int64_t shift = width % 2 == 0 ? 1 : 0;
  const std::int64_t above = CeilDiv(-width - shift, 2);
  const std::int64_t below = FloorDiv(width - shift, 2);
  // The rows are within the clip already; each run is cut to its columns.
  const std::int64_t left = pen.raster.Left();
  const std::int64_t right = pen.raster.Right();
  for (std::int64_t y = top; y <= bottom; ++y) {
    Run run;
    if (y >= y1 + above && y <= y1 + below) AddCap(run, x1, y1, y, width);
    if (y >= y2 + above && y <= y2 + below) AddCap(run, x2, y2, y, width);
    band.AddRow(run, y, right);
    const std::int64_t lo = std::max(run.lo, left);
    const std::int64_t hi = std::min(run.hi, right - 1);
    if (lo <= hi) FillRun(pen.raster.Row(y) + lo, hi - lo + 1, pen.rgb);
  }
}

// A pixel belongs to the circle when its distance from the centre, rounded to whole pixels, lies in
// [max(0, R - w/2), R + w/2]. Distances are square roots of whole numbers and never fall halfway,
// so "rounds to at most K" is d² <= K² + K and "rounds to at least K" is d² >= K² - K + 1.
void Ring(const Pen& pen, std::int64_t cx, std::int64_t cy, std::int64_t radius, int width) {
  const std::int64_t outer = radius + width / 2;
  const std::int64_t inner = std::max<std::int64_t>(radius - width / 2, 0);
  if (outer < 0) return;
  if (cx + outer < pen.raster.Left() || cx - outer >= pen.raster.Right()) return;  // wholly beside the area
  const std::int64_t outer_sq = outer * outer + outer;
  const std::int64_t inner_sq = inner > 0 ? inner * inner - inner + 1 : 0;
  const std::int64_t top = std::max(cy - outer, pen.raster.Top());
  const std::int64_t bottom = std::min(cy + outer, pen.raster.Bottom() - 1);
  for (std::int64_t py = top; py <= bottom; ++py) {
    const std::int64_t dy = py - cy;
    const std::int64_t room = outer_sq - dy * dy;
    if (room < 0) continue;
    const std::int64_t reach = FloorSqrt(room);
    const std::int64_t gap = CeilSqrt(inner_sq - dy * dy);
    if (gap == 0) {
      pen.raster.Span(py, cx - reach, cx + reach, pen.rgb);
    } else if (gap <= reach) {
      pen.raster.Span(py, cx - reach, cx - gap, pen.rgb);
      pen.raster.Span(py, cx + gap, cx + reach, pen.rgb);
    }
  }
}

}  // namespace bw
