#include "ui/canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include "runtime/rounding.h"
#include "ui/program.h"
#include "ui/raster.h"
#include "ui/rasterizer.h"

namespace bw {

namespace {

// Coordinates within the rasterizer's range; nothing that far out reaches a canvas.
std::int64_t Pixel(double v) {
  return std::clamp<std::int64_t>(RoundToInt32(v), -kFar, kFar);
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

void Canvas::SetScreenResolution(bool on) {
  screen_resolution_ = on;
  FitImage();
  update();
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
  const auto clamp = [](std::int64_t v, std::int64_t limit) {
    return std::clamp<std::int64_t>(v, -1, limit);
  };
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

void Canvas::Circle(float x, float y, float radius, Color color) {
  FitImage();
  const Pen pen{PenRaster(), ToQColor(color).rgb()};
  const std::int64_t cx = Pixel(x);
  const std::int64_t cy = Pixel(y);
  const std::int64_t radius_px = Pixel(radius);
  Ring(pen, cx, cy, radius_px, draw_width_);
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

void Canvas::PaintPicture(const QImage& picture, int x, int y) {
  FitImage();
  const QRect on = QRect(QPoint(x, y), picture.size()) & image_.rect();
  if (on.isEmpty()) return;
  QPainter painter(&image_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(on.topLeft(), picture, on.translated(-x, -y));
  painter.end();
  Changed(on);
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
    // The focus mark: the border in the highlight colour, as the style marks a focused text box.
    if (hasFocus()) {
      const Color mark = FromQColor(palette().color(QPalette::Highlight));
      ring(0, mark, mark);
      ring(1, mark, mark);
    }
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
  const double ratio = screen_resolution_ ? devicePixelRatioF() : 1.0;
  if (ratio != 1.0) inner = (QSizeF(inner) * ratio).toSize();
  // Every drawing call comes here, so the usual case, an image that fits already, asks nothing more.
  if (image_.size() == inner && !image_.isNull() && image_.devicePixelRatio() == ratio) return;
  // The image is never larger than the screen can show; beyond it the area is simply not drawn, so a
  // window of any size costs at most a screen's worth of memory.
  if (const QScreen* s = screen()) inner = inner.boundedTo((QSizeF(s->size()) * ratio).toSize());
  if (image_.size() == inner && !image_.isNull() && image_.devicePixelRatio() == ratio) return;
  if (inner.isEmpty()) {
    image_ = QImage();
    return;
  }
  QImage fitted(inner, QImage::Format_RGB32);
  fitted.setDevicePixelRatio(ratio);
  fitted.fill(ToQColor(back_color_));
  if (!image_.isNull()) {
    QPainter painter(&fitted);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image_);
  }
  image_ = std::move(fitted);
}

}  // namespace bw
