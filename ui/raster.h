#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QImage>
#include <QRect>

// The raster arithmetic and row writing shared by the canvas and the device-context functions.

namespace bw {

// a / b rounded down, for b > 0.
[[nodiscard]] constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// a / b rounded up, for b > 0.
[[nodiscard]] constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return -FloorDiv(-a, b);
}

// Largest s with s * s <= v, for 0 <= v < 2^62: the floating-point root, then corrected exactly.
[[nodiscard]] inline std::int64_t FloorSqrt(std::int64_t v) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (s > 0 && s * s > v)
    --s;
  while ((s + 1) * (s + 1) <= v)
    ++s;
  return s;
}

// Sets n pixels from p on. Eight stores a step: at our optimisation level std::fill stays a loop of
// single stores, which makes a run of 30 pixels more than twice as slow.
inline void FillRun(QRgb* p, std::int64_t n, QRgb rgb) {
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    p[i] = rgb;
    p[i + 1] = rgb;
    p[i + 2] = rgb;
    p[i + 3] = rgb;
    p[i + 4] = rgb;
    p[i + 5] = rgb;
    p[i + 6] = rgb;
    p[i + 7] = rgb;
  }
  for (; i < n; ++i)
    p[i] = rgb;
}

// The rows of a 32-bit image through one pointer to its bits: QImage::scanLine checks for sharing on
// every call, which costs more than a short run. Writing is limited to a clip rectangle, the whole
// image unless one is given.
class Raster {
 public:
  explicit Raster(QImage& image)
      : bits_(image.bits()), stride_(image.bytesPerLine()), right_(image.width()), bottom_(image.height()) {}
  // Only the part of clip on the image.
  Raster(QImage& image, const QRect& clip) : Raster(image) {
    const QRect on = clip & image.rect();
    if (on.isEmpty()) {
      right_ = bottom_ = 0;
    } else {
      left_ = on.left();
      top_ = on.top();
      right_ = std::int64_t{on.right()} + 1;
      bottom_ = std::int64_t{on.bottom()} + 1;
    }
  }

  // The clip: columns Left() to Right() - 1, rows Top() to Bottom() - 1; empty when either is.
  [[nodiscard]] std::int64_t Left() const { return left_; }
  [[nodiscard]] std::int64_t Top() const { return top_; }
  [[nodiscard]] std::int64_t Right() const { return right_; }
  [[nodiscard]] std::int64_t Bottom() const { return bottom_; }
  [[nodiscard]] QRgb* Row(std::int64_t y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }
  // Pixels from one row to the next (32-bit rows are whole pixels long).
  [[nodiscard]] std::int64_t Stride() const { return stride_ / static_cast<std::int64_t>(sizeof(QRgb)); }

  // Narrows pixels x0..x1 of row y to the clip; false when none of them is in it.
  [[nodiscard]] bool Clip(std::int64_t y, std::int64_t& x0, std::int64_t& x1) const {
    if (y < top_ || y >= bottom_) return false;
    x0 = std::max(x0, left_);
    x1 = std::min(x1, right_ - 1);
    return x0 <= x1;
  }

  // Pixels x0..x1 of row y in the colour, clipped.
  void Span(std::int64_t y, std::int64_t x0, std::int64_t x1, QRgb rgb) const {
    if (Clip(y, x0, x1)) FillRun(Row(y) + x0, x1 - x0 + 1, rgb);
  }

 private:
  uchar* bits_;            // the image's first row
  std::int64_t stride_;    // bytes from one row to the next
  std::int64_t left_ = 0;  // the clip, right and bottom exclusive
  std::int64_t top_ = 0;
  std::int64_t right_;
  std::int64_t bottom_;
};

}  // namespace bw
