#include "ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include "runtime/rounding.h"
#include "ui/program.h"

namespace bw {

namespace {

// Coordinates are kept within ±2^29 so that every product below fits in 64 bits; nothing that far
// out can reach a canvas anyway.
constexpr std::int64_t kFar = std::int64_t{1} << 29;

std::int64_t Pixel(double v) {
  return std::clamp<std::int64_t>(RoundToInt32(v), -kFar, kFar);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Largest s with s * s <= v, for v >= 0.
std::int64_t FloorSqrt(std::int64_t v) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (s > 0 && s * s > v)
    --s;
  while ((s + 1) * (s + 1) <= v)
    ++s;
  return s;
}

// Smallest s >= 0 with s * s >= v.
std::int64_t CeilSqrt(std::int64_t v) {
  if (v <= 0) return 0;
  const std::int64_t s = FloorSqrt(v);
  return s * s == v ? s : s + 1;
}

// Pixels of the image as a raster we can write spans into.
class Raster {
 public:
  Raster(QImage& image, Color color) : image_(image), rgb_(ToQColor(color).rgb()) {}

  [[nodiscard]] std::int64_t Width() const { return image_.width(); }
  [[nodiscard]] std::int64_t Height() const { return image_.height(); }

  // Pixels x0..x1 of row y, clipped.
  void Span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
    if (y < 0 || y >= Height()) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, Width() - 1);
    if (x0 > x1) return;
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)));
    std::fill(row + x0, row + x1 + 1, rgb_);
  }

 private:
  QImage& image_;
  QRgb rgb_;
};

// A one-pixel line: one pixel per step along the longer axis, the other coordinate rounded from the
// exact line (halves away from the first point), both end points included. Only the steps that can
// land on the image are visited.
void ThinLine(Raster& r, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  if (steep) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const std::int64_t dx = x2 - x1;
  const std::int64_t dy = y2 - y1;
  const std::int64_t limit = (steep ? r.Height() : r.Width()) - 1;
  const std::int64_t from = std::max<std::int64_t>(x1, 0);
  const std::int64_t to = std::min<std::int64_t>(x2, limit);
  for (std::int64_t x = from; x <= to; ++x) {
    const std::int64_t y = dx == 0 ? y1 : y1 + FloorDiv(2 * (x - x1) * dy + dx, 2 * dx);
    if (steep) {
      r.Span(x, y, y);
    } else {
      r.Span(y, x, x);
    }
  }
}

// A wide line with round caps: every pixel whose centre lies within width / 2 of the segment. Each
// row of the image meets that shape in one run of pixels, found from the two end discs and the band
// between them.
void WideLine(Raster& r, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int width) {
  const double h = width / 2.0;
  const double dx = static_cast<double>(x2 - x1);
  const double dy = static_cast<double>(y2 - y1);
  const double len = std::hypot(dx, dy);
  const std::int64_t half = width / 2;
  const std::int64_t w2 = std::int64_t{width} * width;
  const std::int64_t top = std::max<std::int64_t>(std::min(y1, y2) - half, 0);
  const std::int64_t bottom = std::min<std::int64_t>(std::max(y1, y2) + half, r.Height() - 1);
  for (std::int64_t y = top; y <= bottom; ++y) {
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    // The end discs, exactly: 4 (ex² + ey²) <= width².
    for (const auto& [cx, cy] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
      const std::int64_t ey = y - cy;
      const std::int64_t room = w2 - 4 * ey * ey;
      if (room < 0) continue;
      const std::int64_t s = FloorSqrt(room / 4);
      lo = std::min(lo, static_cast<double>(cx - s));
      hi = std::max(hi, static_cast<double>(cx + s));
    }
    // The band: 0 <= along <= len and |across| <= h, both linear in x on this row.
    if (len > 0) {
      const double ux = dx / len, uy = dy / len;
      const double ry = static_cast<double>(y - y1);
      double a = -HUGE_VAL, b = HUGE_VAL;
      bool empty = false;
      const auto bound = [&](double coef, double base, double min, double max) {
        // min <= coef * (x - x1) + base <= max
        constexpr double kTie = 1e-9;  // keeps pixels exactly on the edge
        if (std::abs(coef) < 1e-12) {
          if (base < min - kTie || base > max + kTie) empty = true;
          return;
        }
        double p = (min - kTie - base) / coef, q = (max + kTie - base) / coef;
        if (p > q) std::swap(p, q);
        a = std::max(a, p);
        b = std::min(b, q);
      };
      bound(ux, ry * uy, 0, len);
      bound(-uy, ry * ux, -h, h);
      if (!empty && a <= b) {
        lo = std::min(lo, std::ceil(a) + static_cast<double>(x1));
        hi = std::max(hi, std::floor(b) + static_cast<double>(x1));
      }
    }
    if (lo <= hi) {
      const double left = std::max(lo, -1.0);
      const double right = std::min(hi, static_cast<double>(r.Width()));
      r.Span(y, static_cast<std::int64_t>(left), static_cast<std::int64_t>(right));
    }
  }
}

}  // namespace

Canvas::Canvas(QWidget* parent, const QRect& place) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  font_ = MakeFont(QWidget::font().family(), font_size_);
  setGeometry(place);
  FitImage();
}

void Canvas::SetBackColor(Color color) {
  back_color_ = color;
  Cls();
}

void Canvas::SetDrawWidth(std::int16_t width) {
  draw_width_ = std::max<std::int16_t>(width, 1);
}

void Canvas::SetFontSize(double points) {
  font_size_ = points;
  font_ = MakeFont(font_.family(), points, font_.bold());
}

void Canvas::SetFont(const QString& family, double points, bool bold) {
  font_size_ = points;
  font_ = MakeFont(family, points, bold);
}

float Canvas::ScaleWidth() const {
  return static_cast<float>(std::max(width() - 4, 0));
}
float Canvas::ScaleHeight() const {
  return static_cast<float>(std::max(height() - 4, 0));
}

void Canvas::Cls() {
  FitImage();
  image_.fill(ToQColor(back_color_));
  CurrentX = 0;
  CurrentY = 0;
  update();
}

void Canvas::Line(float x1, float y1, float x2, float y2) {
  Line(x1, y1, x2, y2, fore_color_);
}

void Canvas::Line(float x1, float y1, float x2, float y2, Color color) {
  FitImage();
  Raster r(image_, color);
  if (draw_width_ <= 1) {
    ThinLine(r, Pixel(x1), Pixel(y1), Pixel(x2), Pixel(y2));
  } else {
    WideLine(r, Pixel(x1), Pixel(y1), Pixel(x2), Pixel(y2), draw_width_);
  }
  update();
}

void Canvas::Circle(float x, float y, float radius) {
  Circle(x, y, radius, fore_color_);
}

// A pixel belongs to the circle when its distance from the centre, rounded to whole pixels, lies in
// [max(0, R - w/2), R + w/2]. Distances are square roots of whole numbers and never fall halfway,
// so "rounds to at most K" is d² <= K² + K and "rounds to at least K" is d² >= K² - K + 1.
void Canvas::Circle(float x, float y, float radius, Color color) {
  FitImage();
  Raster r(image_, color);
  const std::int64_t cx = Pixel(x);
  const std::int64_t cy = Pixel(y);
  const std::int64_t radiusPx = Pixel(radius);
  const std::int64_t outer = radiusPx + draw_width_ / 2;
  const std::int64_t inner = std::max<std::int64_t>(radiusPx - draw_width_ / 2, 0);
  if (outer < 0) return;
  const std::int64_t outerSq = outer * outer + outer;
  const std::int64_t innerSq = inner > 0 ? inner * inner - inner + 1 : 0;
  const std::int64_t top = std::max<std::int64_t>(cy - outer, 0);
  const std::int64_t bottom = std::min<std::int64_t>(cy + outer, r.Height() - 1);
  for (std::int64_t py = top; py <= bottom; ++py) {
    const std::int64_t dy = py - cy;
    const std::int64_t room = outerSq - dy * dy;
    if (room < 0) continue;
    const std::int64_t reach = FloorSqrt(room);
    const std::int64_t gap = CeilSqrt(innerSq - dy * dy);
    if (gap == 0) {
      r.Span(py, cx - reach, cx + reach);
    } else if (gap <= reach) {
      r.Span(py, cx - reach, cx - gap);
      r.Span(py, cx + gap, cx + reach);
    }
  }
  update();
}

void Canvas::PSet(float x, float y, Color color) {
  FitImage();
  const std::int64_t px = Pixel(x);
  const std::int64_t py = Pixel(y);
  if (px >= 0 && py >= 0 && px < image_.width() && py < image_.height()) {
    image_.setPixel(static_cast<int>(px), static_cast<int>(py), ToQColor(color).rgb());
    update();
  }
}

void Canvas::Print(const QString& text) {
  FitImage();
  const QFontMetrics metrics(font_);
  const std::int64_t x = Pixel(CurrentX);
  const std::int64_t y = Pixel(CurrentY);
  if (x < image_.width() && y < image_.height() && !image_.isNull()) {
    QPainter painter(&image_);
    QFont crisp = font_;  // classic text is not smoothed: every pixel is the pen colour or untouched
    crisp.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(crisp);
    painter.setPen(ToQColor(fore_color_));
    painter.drawText(QPointF(static_cast<double>(x), static_cast<double>(y + metrics.ascent())), text);
  }
  // The classic Print ends the line: the next one starts at the left, one line lower.
  CurrentX = 0;
  CurrentY = static_cast<float>(static_cast<double>(CurrentY) + metrics.height());
  update();
}

HDC Canvas::hDC() {
  FitImage();
  dc_.image = &image_;
  dc_.font = font_;
  dc_.textColor = fore_color_;
  dc_.owner = this;
  return &dc_;
}

void Canvas::Refresh() {
  repaint();
}

bool Canvas::SavePicture(const QString& path) const {
  return image_.save(path, "BMP");
}

void Canvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  // Classic sunken border: outer ring shadow/highlight, inner ring dark shadow/light.
  const auto ring = [&](int inset, Color topLeft, Color bottomRight) {
    const int right = w - 1 - inset;
    const int bottom = h - 1 - inset;
    if (right < inset || bottom < inset) return;
    painter.fillRect(inset, inset, right - inset + 1, 1, ToQColor(topLeft));
    painter.fillRect(inset, inset, 1, bottom - inset + 1, ToQColor(topLeft));
    painter.fillRect(inset, bottom, right - inset + 1, 1, ToQColor(bottomRight));
    painter.fillRect(right, inset, 1, bottom - inset + 1, ToQColor(bottomRight));
  };
  ring(0, SysColor::ButtonShadow, SysColor::ButtonHighlight);
  ring(1, SysColor::DarkShadow, SysColor::ButtonLight);
  painter.drawImage(2, 2, image_);
}

void Canvas::resizeEvent(QResizeEvent* event) {
  FitImage();
  QWidget::resizeEvent(event);
}

// A hidden widget hears of its new size only when it is shown, so every operation checks the image
// against the widget first: the image keeps its top-left part and the rest takes the background.
void Canvas::FitImage() {
  const QSize inner(std::max(width() - 4, 0), std::max(height() - 4, 0));
  if (image_.size() == inner && !image_.isNull()) return;
  if (inner.isEmpty()) {
    image_ = QImage();
    return;
  }
  QImage fitted(inner, QImage::Format_RGB32);
  fitted.fill(ToQColor(back_color_));
  if (!image_.isNull()) {
    QPainter painter(&fitted);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image_);
  }
  image_ = std::move(fitted);
}

}  // namespace bw
