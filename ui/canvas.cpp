#include "ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScreen>

#include "runtime/rounding.h"
#include "ui/live_tip.h"
#include "ui/program.h"
#include "ui/raster.h"

namespace bw {

namespace {

// Coordinates are kept within ±2^29 so that every product below fits in 64 bits; nothing that far
// out can reach a canvas anyway.
constexpr std::int64_t kFar = std::int64_t{1} << 29;

std::int64_t Pixel(double v) {
  return std::clamp<std::int64_t>(RoundToInt32(v), -kFar, kFar);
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

// The image and the colour one drawing call paints in.
struct Pen {
  Raster raster;
  QRgb rgb;
  void Span(std::int64_t y, std::int64_t x0, std::int64_t x1) const { raster.Span(y, x0, x1, rgb); }
  void Dot(std::int64_t x, std::int64_t y) const { raster.Dot(x, y, rgb); }
};

// A one-pixel line: one pixel per step along the longer axis, the other coordinate rounded from the
// exact line (halves upwards), both end points included. Only the steps that can land on the image
// are visited; the rounding is carried from step to step as a quotient and a remainder, and the
// pixel moves through the image by a fixed step along the axis and another across it.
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

Canvas::SaveDialog& SaveDialogHook() {
  static Canvas::SaveDialog dialog;
  return dialog;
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
  Changed();
}

void Canvas::Line(float x1, float y1, float x2, float y2) {
  Line(x1, y1, x2, y2, fore_color_);
}

void Canvas::Line(float x1, float y1, float x2, float y2, Color color) {
  FitImage();
  const std::int64_t px1 = Pixel(x1), py1 = Pixel(y1), px2 = Pixel(x2), py2 = Pixel(y2);
  // The pen reaches at most its width from the segment; the rest of the picture is unchanged.
  const std::int64_t reach = draw_width_;
  const auto clamp = [](std::int64_t v, std::int64_t limit) { return std::clamp<std::int64_t>(v, -1, limit); };
  const std::int64_t left = clamp(std::min(px1, px2) - reach, image_.width());
  const std::int64_t right = clamp(std::max(px1, px2) + reach, image_.width());
  const std::int64_t top = clamp(std::min(py1, py2) - reach, image_.height());
  const std::int64_t bottom = clamp(std::max(py1, py2) + reach, image_.height());
  const QRect box(QPoint(static_cast<int>(left), static_cast<int>(top)),
                  QPoint(static_cast<int>(right), static_cast<int>(bottom)));
  if (!clip_.isNull() && !clip_.intersects(box)) return;  // nothing of it in the area being redrawn
  const Pen pen{PenRaster(), ToQColor(color).rgb()};
  if (draw_width_ <= 1) {
    ThinLine(pen, px1, py1, px2, py2);
  } else {
    WideLine(pen, px1, py1, px2, py2, draw_width_);
  }
  if (clip_.isNull()) Changed(box);
}

Raster Canvas::PenRaster() {
  return clip_.isNull() ? Raster(image_) : Raster(image_, clip_);
}

void Canvas::Redraw(const QRect& area, const std::function<void()>& draw) {
  FitImage();
  const QRect on = area & image_.rect();
  if (on.isEmpty()) return;
  const Raster raster(image_, on);
  const QRgb back = ToQColor(back_color_).rgb();
  for (std::int64_t y = raster.Top(); y < raster.Bottom(); ++y)
    raster.Span(y, raster.Left(), raster.Right() - 1, back);
  clip_ = on;
  draw();
  clip_ = QRect();
  Changed(on);
}

void Canvas::Circle(float x, float y, float radius) {
  Circle(x, y, radius, fore_color_);
}

// A pixel belongs to the circle when its distance from the centre, rounded to whole pixels, lies in
// [max(0, R - w/2), R + w/2]. Distances are square roots of whole numbers and never fall halfway,
// so "rounds to at most K" is d² <= K² + K and "rounds to at least K" is d² >= K² - K + 1.
void Canvas::Circle(float x, float y, float radius, Color color) {
  FitImage();
  const Pen pen{PenRaster(), ToQColor(color).rgb()};
  const std::int64_t cx = Pixel(x);
  const std::int64_t cy = Pixel(y);
  const std::int64_t radius_px = Pixel(radius);
  const std::int64_t outer = radius_px + draw_width_ / 2;
  const std::int64_t inner = std::max<std::int64_t>(radius_px - draw_width_ / 2, 0);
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
      pen.Span(py, cx - reach, cx + reach);
    } else if (gap <= reach) {
      pen.Span(py, cx - reach, cx - gap);
      pen.Span(py, cx + gap, cx + reach);
    }
  }
  if (clip_.isNull()) Changed();
}

void Canvas::PSet(float x, float y, Color color) {
  FitImage();
  const std::int64_t px = Pixel(x);
  const std::int64_t py = Pixel(y);
  if (px >= 0 && py >= 0 && px < image_.width() && py < image_.height()) {
    image_.setPixel(static_cast<int>(px), static_cast<int>(py), ToQColor(color).rgb());
    Changed();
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
  Changed();
}

HDC Canvas::hDC() {
  FitImage();
  dc_.image = &image_;
  dc_.font = font_;
  dc_.text_color = fore_color_;
  // The caller draws before the event loop turns again; a look then finds what it drew.
  TakeDcChanges();
  if (!dc_check_queued_) {
    dc_check_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          dc_check_queued_ = false;
          TakeDcChanges();
        },
        Qt::QueuedConnection);
  }
  return &dc_;
}

void Canvas::TakeDcChanges() {
  if (dc_.changes == dc_changes_seen_) return;
  dc_changes_seen_ = dc_.changes;
  Changed();
}

// The repaint copies the changed part of the image to the screen, so it is made only when the
// screen is behind.
void Canvas::Refresh() {
  TakeDcChanges();
  if (repaint_pending_) repaint(dirty_.translated(2, 2));
}

void Canvas::Changed() {
  Changed(QRect(0, 0, image_.width(), image_.height()));
}

// Asking a visible widget for an update costs more than drawing a short line, so a run of drawing
// calls asks again only when the area grows, and the next paint answers them all.
// Only the image is asked for: the border does not change.
void Canvas::Changed(const QRect& area) {
  const QRect inside = area & QRect(0, 0, image_.width(), image_.height());
  if (inside.isEmpty() || dirty_.contains(inside)) return;
  repaint_pending_ = true;
  dirty_ |= inside;
  update(dirty_.translated(2, 2));
}

void Canvas::ScrollLeft(int pixels) {
  FitImage();
  const int w = image_.width();
  if (pixels <= 0 || pixels >= w) return;
  const std::size_t bytes = static_cast<std::size_t>(w - pixels) * sizeof(QRgb);
  for (int y = 0; y < image_.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::memmove(row, row + pixels, bytes);
  }
  if (repaint_pending_ || !isVisible()) {
    Changed();  // the screen is behind anyway: paint the whole picture
    return;
  }
  // Qt moves the pixels already on the screen and paints the uncovered columns from the image.
  scroll(-pixels, 0, InnerRect());
}

QRect Canvas::InnerRect() const {
  return {2, 2, std::max(width() - 4, 0), std::max(height() - 4, 0)};
}

bool Canvas::SavePicture(const QString& path) const {
  return image_.save(path, "BMP");
}

void Canvas::paintEvent(QPaintEvent* event) {
  repaint_pending_ = false;
  dirty_ = QRect();
  QPainter painter(this);
  const int w = width();
  const int h = height();
  // Classic sunken border: outer ring shadow/highlight, inner ring dark shadow/light.
  const auto ring = [&](int inset, Color top_left, Color bottom_right) {
    const int right = w - 1 - inset;
    const int bottom = h - 1 - inset;
    if (right < inset || bottom < inset) return;
    painter.fillRect(inset, inset, right - inset + 1, 1, ToQColor(top_left));
    painter.fillRect(inset, inset, 1, bottom - inset + 1, ToQColor(top_left));
    painter.fillRect(inset, bottom, right - inset + 1, 1, ToQColor(bottom_right));
    painter.fillRect(right, inset, 1, bottom - inset + 1, ToQColor(bottom_right));
  };
  if (!InnerRect().contains(event->rect())) {  // the border is drawn only when it is exposed
    ring(0, SysColor::ButtonShadow, SysColor::ButtonHighlight);
    ring(1, SysColor::DarkShadow, SysColor::ButtonLight);
  }
  painter.drawImage(2, 2, image_);
}

void Canvas::resizeEvent(QResizeEvent* event) {
  FitImage();
  QWidget::resizeEvent(event);
}

// A hidden widget hears of its new size only when it is shown, so every operation checks the image
// against the widget first: the image keeps its top-left part and the rest takes the background.
void Canvas::FitImage() {
  QSize inner(std::max(width() - 4, 0), std::max(height() - 4, 0));
  // Every drawing call comes here, so the usual case, an image that fits already, asks nothing more.
  if (image_.size() == inner && !image_.isNull()) return;
  // The image is never larger than the screen can show; beyond it the area is simply not drawn, so a
  // window of any size costs at most a screen's worth of memory.
  if (const QScreen* s = screen()) inner = inner.boundedTo(s->size());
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

bool Canvas::event(QEvent* event) {
  if (event->type() == QEvent::Hide && tip_) tip_->hide();
  if (event->type() != QEvent::ToolTip || !hover_text_) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  hover_at_ = help->pos();
  const QString text = hover_text_(hover_at_.x() - 2, hover_at_.y() - 2);
  if (text.isEmpty()) {
    if (tip_) tip_->hide();
    event->ignore();
  } else if (tip_ && tip_->isVisible() && text == tip_->Text()) {
    // The same text where the pointer rests now: the tip stays where it is.
  } else {
    if (!tip_) tip_ = new LiveTip(this);
    tip_->ShowAt(help->globalPos(), text);
  }
  return true;
}

QString Canvas::HoverShown() const {
  return tip_ && tip_->isVisible() ? tip_->Text() : QString();
}

QWidget* Canvas::HoverTip() const {
  return tip_;
}

void Canvas::RefreshHover() {
  if (!tip_ || !tip_->isVisible() || !hover_text_) return;
  const QString text = hover_text_(hover_at_.x() - 2, hover_at_.y() - 2);
  if (text.isEmpty()) {
    tip_->hide();
  } else {
    tip_->Update(text);  // in place: no move, no re-show
  }
}

void Canvas::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("Copy Picture", this, &Canvas::CopyPicture);
  menu.addAction(QString::fromUtf8("Save Picture As\u2026"), this, &Canvas::SavePictureAs);
  if (menu_extras_) {
    menu.addSeparator();
    menu_extras_(menu, event->pos() - InnerRect().topLeft());
  }
  menu.exec(event->globalPos());
}

void Canvas::CopyPicture() {
  FitImage();
  QGuiApplication::clipboard()->setImage(image_);
}

void Canvas::SetSaveDialog(SaveDialog dialog) {
  SaveDialogHook() = std::move(dialog);
}

namespace {

// The standard save dialog, in the current folder, adding ".png" to a name typed without a suffix.
QString AskForPngPath(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent, "Save Picture As", QDir::currentPath(), "PNG images (*.png)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("png");
  dialog.selectFile(suggested);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
             ? dialog.selectedFiles().front()
             : QString();
}

}  // namespace

void Canvas::SavePictureAs() {
  const QString suggested = (picture_name_.isEmpty() ? QString("picture") : picture_name_) + ".png";
  const QString path = SaveDialogHook() ? SaveDialogHook()(this, suggested) : AskForPngPath(this, suggested);
  if (!path.isEmpty()) SavePng(path);
}

bool Canvas::SavePng(const QString& path) {
  FitImage();
  QSaveFile file(path);
  QString reason;
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
  } else if (!image_.save(&file, "PNG")) {
    reason =
        file.error() != QFileDevice::NoError ? file.errorString() : QString("the image could not be encoded");
    file.cancelWriting();
  } else if (!file.commit()) {
    reason = file.errorString();
  }
  if (reason.isEmpty()) return true;
  MsgBox(QString("Could not save the picture to %1: %2").arg(QDir::toNativeSeparators(path), reason),
         "Save Picture As");
  return false;
}

}  // namespace bw
