#include "ui/learning_curves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include "runtime/rounding.h"
#include "session/file_io.h"
#include "ui/canvas.h"
#include "ui/rasterizer.h"
#include "ui/value_map.h"

namespace bw {

namespace {

constexpr QRgb kAxis = qRgb(0, 0, 0);
constexpr QRgb kGrid = qRgb(225, 225, 225);
constexpr QRgb kBack = qRgb(255, 255, 255);
constexpr int kLeft = 64, kRight = 16, kTop = 12, kBottom = 40;  // margins around the plot
constexpr double kLogFloor = 1e-6;  // the smallest error a logarithmic axis shows

// The range of rounds (shifted as the frame places them) and of finite errors held, of both series.
struct Extent {
  double x0 = 1, x1 = 2, lo = std::numeric_limits<double>::infinity(), hi = 0, lowest_positive = lo;
};

Extent ExtentOf(const Curves& curves, bool align) {
  CurvesFrame placing;
  placing.align = align;
  Extent e;
  bool any = false;
  const auto take = [&e](const std::vector<float>& values) {
    for (const float v : values) {
      if (!std::isfinite(v)) continue;
      e.lo = std::min<double>(e.lo, v);
      e.hi = std::max<double>(e.hi, v);
      if (v > 0) e.lowest_positive = std::min<double>(e.lowest_positive, v);
    }
  };
  for (const Curves::Run& run : curves.Runs()) {
    if (run.errors.empty()) continue;
    const double shift = placing.Shift(run);
    const double first = static_cast<double>(run.first_round) - shift;
    const double last = static_cast<double>(run.LastRound()) - shift;
    e.x0 = any ? std::min(e.x0, first) : first;
    e.x1 = any ? std::max(e.x1, last) : last;
    any = true;
    take(run.errors);
    take(run.second);
  }
  if (e.x1 <= e.x0) e.x1 = e.x0 + 1;
  return e;
}

// The legend's lines: newest runs first, then a line for those that do not fit or were dropped;
// before them, when some run has two series, a line naming the two.
int LegendLines(const Curves& curves) {
  return static_cast<int>(curves.Runs().size()) + (curves.DroppedRuns() > 0 ? 1 : 0) +
         (curves.HasSecond() ? 1 : 0);
}

int LineHeight() {
  return QFontMetrics(QFont()).height();
}

CurvesText TextOfUnit(const QString& unit) {
  CurvesText text;
  text.unit = unit;
  return text;
}

}  // namespace

double CurvesFrame::X(double round) const {
  return plot.left() + (round - x0) / (x1 - x0) * (plot.width() - 1);
}

double CurvesFrame::Y(double error) const {
  double t;
  if (log) {
    t = (std::log10(std::max(error, y0)) - log_y0) / (log_y1 - log_y0);
  } else {
    t = (error - y0) / (y1 - y0);
  }
  if (std::isnan(t)) t = 1;
  return plot.bottom() - std::clamp(t, -1.0, 2.0) * (plot.height() - 1);
}

double CurvesFrame::RoundAt(double x) const {
  return x0 + (x - plot.left()) / std::max(1, plot.width() - 1) * (x1 - x0);
}

double CurvesFrame::ErrorAt(double y) const {
  const double t = (plot.bottom() - y) / std::max(1, plot.height() - 1);
  if (log) return std::pow(10.0, std::log10(y0) + t * (std::log10(y1) - std::log10(y0)));
  return y0 + t * (y1 - y0);
}

CurvesFrame FrameFor(const Curves& curves, QSize size, bool log, const std::optional<CurvesZoom>& zoom,
                     bool align) {
  CurvesFrame f;
  f.log = log;
  f.align = align;
  // The legend sits above the plot, out of the curves' way, in as many lines as fit in a third of
  // the picture.
  const int line = LineHeight();
  const int lines = std::min(LegendLines(curves), std::max(0, size.height() / 3 / std::max(line, 1)));
  const int top = kTop + (lines > 0 ? lines * line + 6 : 0);
  f.plot = QRect(kLeft, top, std::max(2, size.width() - kLeft - kRight),
                 std::max(2, size.height() - top - kBottom));
  if (lines > 0) f.legend = QRect(kLeft, kTop - 4, f.plot.width(), lines * line);
  if (zoom) {
    f.x0 = zoom->x0;
    f.x1 = zoom->x1;
    f.y0 = zoom->y0;
    f.y1 = zoom->y1;
  } else {
    const Extent e = ExtentOf(curves, align);
    f.x0 = e.x0;
    f.x1 = e.x1;
    if (log) {
      const double lo = std::isfinite(e.lowest_positive) ? std::max(e.lowest_positive, kLogFloor) : 0.01;
      const double hi = e.hi > 0 ? e.hi : 1;
      // 1, 2 or 5 times a power of ten, with room for the single-precision error of a value such as 0.01.
      const auto below = [](double v) {
        const double p = std::pow(10.0, std::floor(std::log10(v) + 1e-6));
        return v >= 5 * p * (1 - 1e-6) ? 5 * p : v >= 2 * p * (1 - 1e-6) ? 2 * p : p;
      };
      const auto above = [](double v) {
        const double p = std::pow(10.0, std::floor(std::log10(v) - 1e-6));
        return v <= 2 * p * (1 + 1e-6) ? 2 * p : v <= 5 * p * (1 + 1e-6) ? 5 * p : 10 * p;
      };
      f.y0 = below(lo);
      f.y1 = above(hi);
    } else {
      f.y0 = 0;
      const std::vector<double> ticks = LinearTicks(0, e.hi > 0 ? e.hi : 1, 5);
      f.y1 = ticks.empty() ? 1 : std::max(ticks.back(), e.hi > 0 ? e.hi : 1);
    }
  }
  if (log) {
    f.y0 = std::max(f.y0, kLogFloor);
    if (!(f.y1 > f.y0 * 1.0001)) f.y1 = f.y0 * 10;
  } else if (!(f.y1 > f.y0)) {
    f.y1 = f.y0 + 1;
  }
  f.log_y0 = std::log10(f.y0);
  f.log_y1 = std::log10(f.y1);
  if (!(f.x1 > f.x0)) f.x1 = f.x0 + 1;
  return f;
}

QRgb RunColor(std::int32_t run_number) {
  // Ten colours that stay apart on white and for common colour blindness.
  static constexpr QRgb kColors[] = {
      qRgb(31, 119, 180), qRgb(255, 127, 14),  qRgb(44, 160, 44),   qRgb(214, 39, 40),  qRgb(148, 103, 189),
      qRgb(140, 86, 75),  qRgb(227, 119, 194), qRgb(127, 127, 127), qRgb(188, 189, 34), qRgb(23, 190, 207)};
  const auto n = static_cast<std::int64_t>(run_number) - 1;
  return kColors[((n % 10) + 10) % 10];
}

namespace {

// "how it started, what it trains with, seed 7": the legend's and the hover text's words for a run.
QString RunHow(const Curves::Run& run) {
  QString how = QString::fromStdString(run.start);
  if (!run.note.empty() && run.note != run.start) how += ", " + QString::fromStdString(run.note);
  if (run.seed) how += QString(", seed %1").arg(*run.seed);
  return how;
}

QString RunLabel(const Curves::Run& run) {
  return QString("run %1: %2").arg(run.number).arg(RunHow(run));
}

// Dashes of a second series: 5 pixels drawn, 3 left out, counted along the x axis so that the
// pattern holds across the columns.
bool DashOn(std::int64_t x) {
  return ((x % 8) + 8) % 8 < 5;
}

// Draws a column's span, or for a dashed series only the part of it a dash covers: a dash runs
// along x, so an upright span is drawn in the columns a dash covers and left out in the others.
void Span(const Pen& pen, bool dashed, int x1, int y1, int x2, int y2) {
  if (!dashed) {
    ThinLine(pen, x1, y1, x2, y2);
    return;
  }
  if (x1 == x2) {
    if (DashOn(x1)) ThinLine(pen, x1, y1, x2, y2);
    return;
  }
  // A joining line over several columns: its pixels in each column a dash covers.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  for (int x = x1; x <= x2; ++x) {
    if (!DashOn(x)) continue;
    const auto at = [&](double t) { return RoundToInt32(y1 + (y2 - y1) * t); };
    const double t0 = std::max(0.0, (x - 0.5 - x1) / (x2 - x1)),
                 t1 = std::min(1.0, (x + 0.5 - x1) / (x2 - x1));
    ThinLine(pen, x, at(t0), x, at(t1));
  }
}

// One series of a run: per pixel column the span from the lowest to the highest round there,
// joined to the last round of the column before, so a million rounds cost one pass over the values
// and one short span per column.
void DrawSeries(QImage& image, const Curves::Run& run, const std::vector<float>& values, bool dashed,
                const CurvesFrame& f) {
  const auto n = static_cast<std::int64_t>(values.size());
  if (n == 0) return;
  const double first_x = static_cast<double>(run.first_round) - f.Shift(run);  // values[0] on the x axis
  // Worked out in doubles, then saturated: the frame's edges can lie beyond any whole number.
  const std::int64_t begin =
      std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::floor(f.x0) - first_x - 1), 0, n);
  const std::int64_t end =
      std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::ceil(f.x1) - first_x + 2), 0, n);
  const Pen pen{Raster(image, f.plot), RunColor(run.number) | 0xff000000u};
  const Pen diverged{Raster(image, f.plot), ToQColor(kDivergedColor).rgb()};
  const double scale = (f.plot.width() - 1) / (f.x1 - f.x0);
  const double left = f.plot.left() - f.x0 * scale;
  bool have_last = false;
  int last = 0, last_x = 0;
  std::int64_t i = begin;
  while (i < end) {
    const double column = std::floor(left + (first_x + static_cast<double>(i)) * scale);
    // The rounds up to the next column's edge; at least this one.
    const std::int64_t next = RoundTo<std::int64_t>(std::ceil((column + 1 - left) / scale - first_x));
    const std::int64_t stop = std::clamp(next, i + 1, end);
    float lo = std::numeric_limits<float>::infinity(), hi = -lo, first = 0, final = 0;
    bool bad = false, any = false;
    for (; i < stop; ++i) {
      const float v = values[static_cast<std::size_t>(i)];
      if (std::isnan(v) && dashed) continue;  // a round without a second value
      if (!std::isfinite(v)) {
        bad = true;
        continue;
      }
      if (!any) first = v;
      final = v;
      any = true;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (column < f.plot.left() - 1 || column > f.plot.right()) {
      have_last = false;
      continue;
    }
    const int x = RoundToInt32(column);
    if (bad) ThinLine(diverged, x, f.plot.top(), x, f.plot.top() + 2);
    if (!any) {
      have_last = false;
      continue;
    }
    const auto row = [&](float v) { return RoundToInt32(f.Y(v)); };
    int top = row(hi), bottom = row(lo);
    if (have_last && x - last_x > 1) {
      Span(pen, dashed, last_x, last, x, row(first));  // rounds wider apart than a pixel
    } else if (have_last) {
      top = std::min(top, last);
      bottom = std::max(bottom, last);
    }
    Span(pen, dashed, x, top, x, bottom);
    last = row(final);
    last_x = x;
    have_last = true;
  }
}

// A sample of a series in the legend: a short solid or dashed bar.
void LegendSample(QPainter& painter, QRect box, QRgb color, bool dashed) {
  if (!dashed) {
    painter.fillRect(box, QColor::fromRgb(color));
    return;
  }
  for (int x = box.left(); x <= box.right(); ++x) {
    if (DashOn(x - box.left()))
      painter.fillRect(QRect(x, box.top(), 1, box.height()), QColor::fromRgb(color));
  }
}

}  // namespace

void DrawCurves(QImage& image, const Curves& curves, const CurvesFrame& f, const CurvesText& text) {
  image.fill(kBack);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFontMetrics metrics(painter.font());
  const QRect plot = f.plot;

  // Grid and ticks.
  painter.setPen(QColor::fromRgb(kGrid));
  const std::vector<double> yticks = f.log ? LogTicks(f.y0, f.y1) : LinearTicks(f.y0, f.y1, 6);
  const std::vector<double> xticks = LinearTicks(f.x0, f.x1, std::max(2, plot.width() / 90));
  for (const double t : yticks) {
    const int y = RoundToInt32(f.Y(t));
    painter.setPen(QColor::fromRgb(kGrid));
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.setPen(QColor::fromRgb(kAxis));
    painter.drawLine(plot.left() - 4, y, plot.left(), y);
    painter.drawText(QRect(0, y - metrics.height() / 2, plot.left() - 6, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(TickText(t)));
  }
  for (const double t : xticks) {
    const int x = RoundToInt32(f.X(t));
    painter.setPen(QColor::fromRgb(kGrid));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(QColor::fromRgb(kAxis));
    painter.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    painter.drawText(QRect(x - 60, plot.bottom() + 6, 120, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(TickText(t)));
  }

  painter.setPen(QColor::fromRgb(kAxis));
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  // The curves, clipped to the plot.
  painter.end();
  for (const Curves::Run& run : curves.Runs()) {
    DrawSeries(image, run, run.errors, false, f);
    DrawSeries(image, run, run.second, true, f);
  }
  painter.begin(&image);

  // The axes' names.
  painter.setPen(QColor::fromRgb(kAxis));
  painter.drawText(QRect(plot.left(), plot.bottom() + 8 + metrics.height(), plot.width(), metrics.height()),
                   Qt::AlignHCenter, f.align ? text.Units() + " since the run began" : text.unit);
  painter.save();
  painter.translate(12, plot.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-plot.height() / 2, -metrics.height() / 2, plot.height(), metrics.height()),
                   Qt::AlignHCenter, f.log ? text.axis + " (logarithmic)" : text.axis);
  painter.restore();

  // The legend above the plot: the two series' names when some run has two, then the runs, newest
  // first, as many as fit; the last line counts the runs left out.
  if (f.legend.isEmpty()) return;
  const int line = metrics.height();
  const int lines = f.legend.height() / line;
  const QRect swatch(0, line / 2 - 1, 14, 3);
  int y = f.legend.top();
  const auto write = [&](int x, const QString& words) {
    painter.setPen(QColor::fromRgb(kAxis));
    const int room = f.legend.right() - x;
    painter.drawText(QRect(x, y, room, line), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(words, Qt::ElideRight, room));
    return x + metrics.horizontalAdvance(words);
  };
  int left = lines;
  if (curves.HasSecond() && left > 0) {
    const QString first = text.first.isEmpty() ? text.axis : text.first;
    const QString second = text.second.isEmpty() ? QString("second") : text.second;
    LegendSample(painter, swatch.translated(f.legend.left(), y), kAxis, false);
    const int next = write(f.legend.left() + 18, first) + 16;
    LegendSample(painter, swatch.translated(next, y), kAxis, true);
    write(next + 18, second);
    y += line;
    --left;
  }
  const std::deque<Curves::Run>& runs = curves.Runs();
  const auto total = static_cast<int>(runs.size());
  const int fit = total + (curves.DroppedRuns() > 0 ? 1 : 0) <= left ? total : std::max(0, left - 1);
  for (int i = 0; i < fit; ++i) {
    const Curves::Run& run = runs[static_cast<std::size_t>(total - 1 - i)];
    LegendSample(painter, swatch.translated(f.legend.left(), y), RunColor(run.number), false);
    write(f.legend.left() + 18, RunLabel(run));
    y += line;
  }
  const int out = total - fit + curves.DroppedRuns();
  if (out > 0 && left > fit)
    write(f.legend.left() + 18, QString("%1 older run%2 not shown").arg(out).arg(out == 1 ? "" : "s"));
}

void DrawCurves(QImage& image, const Curves& curves, const CurvesFrame& frame, const QString& unit) {
  DrawCurves(image, curves, frame, TextOfUnit(unit));
}

std::optional<CurvePoint> CurvePointAt(const Curves& curves, const CurvesFrame& f, QPoint p, int reach) {
  if (!f.plot.adjusted(-reach, -reach, reach, reach).contains(p)) return std::nullopt;
  const double r0 = f.RoundAt(p.x() - reach), r1 = f.RoundAt(p.x() + reach);
  std::optional<CurvePoint> best;
  double best_d = static_cast<double>(reach) * reach + 1e-9;
  for (std::size_t k = 0; k < curves.Runs().size(); ++k) {
    const Curves::Run& run = curves.Runs()[k];
    const double first_x = static_cast<double>(run.first_round) - f.Shift(run);
    for (const bool second : {false, true}) {
      const std::vector<float>& values = second ? run.second : run.errors;
      const auto n = static_cast<std::int64_t>(values.size());
      const std::int64_t begin =
          std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::floor(r0) - first_x), 0, n);
      const std::int64_t end =
          std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::ceil(r1) - first_x + 1), 0, n);
      for (std::int64_t i = begin; i < end; ++i) {
        const float v = values[static_cast<std::size_t>(i)];
        if (second && std::isnan(v)) continue;  // a round without a second value
        const double x = f.X(first_x + static_cast<double>(i));
        const double y = std::isfinite(v) ? f.Y(v) : f.plot.top();
        const double d = (x - p.x()) * (x - p.x()) + (y - p.y()) * (y - p.y());
        if (d <= best_d) {  // later runs win ties: they are drawn on top
          best_d = d;
          best = CurvePoint{k, run.first_round + i, v, second};
        }
      }
    }
  }
  return best;
}

QString CurvePointText(const Curves& curves, const CurvePoint& point, const CurvesText& text) {
  const Curves::Run& run = curves.Runs()[point.run];
  QString name = "error";
  if (!run.second.empty()) {
    name = point.second ? (text.second.isEmpty() ? QString("second") : text.second)
                        : (text.first.isEmpty() ? text.axis : text.first);
  }
  const QString value = std::isfinite(point.error)
                            ? name + " " + QString::fromStdString(TickText(point.error))
                            : QString("diverged");
  return QString("run %1 (%2), %3 %4: %5")
      .arg(run.number)
      .arg(RunHow(run), text.unit)
      .arg(point.round)
      .arg(value);
}

QString CurvePointText(const Curves& curves, const CurvePoint& point, const QString& unit) {
  return CurvePointText(curves, point, TextOfUnit(unit));
}

LearningCurves::LearningCurves(const Curves& curves, const QString& unit, QWidget* parent)
    : LearningCurves(curves, TextOfUnit(unit), parent) {}

LearningCurves::LearningCurves(const Curves& curves, CurvesText text, QWidget* parent)
    : QWidget(parent, Qt::Window), curves_(curves), text_(std::move(text)) {
  setWindowTitle("Learning Curves");
  setMouseTracking(true);
  setMinimumSize(160, 120);
  resize(640, 400);
  pace_.setSingleShot(true);
  pace_.setInterval(33);
  connect(&pace_, &QTimer::timeout, this, [this] { update(); });
}

void LearningCurves::CurvesChanged() {
  if (!pace_.isActive()) pace_.start();
}

void LearningCurves::SetLogarithmic(bool log) {
  if (log == log_) return;
  log_ = log;
  zoom_.reset();  // a zoom box in one scale means nothing in the other
  stale_ = true;
  update();
}

bool LearningCurves::Aligned() const {
  if (align_) return *align_;
  int with_points = 0;
  for (const Curves::Run& run : curves_.Runs())
    with_points += run.errors.empty() ? 0 : 1;
  return with_points > 1;
}

void LearningCurves::SetAligned(bool align) {
  align_ = align;
  stale_ = true;
  update();
}

void LearningCurves::ResetZoom() {
  zoom_.reset();
  stale_ = true;
  update();
}

void LearningCurves::Render() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (!stale_ && image_.size() == size && drawn_version_ == curves_.Version()) return;
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  const bool align = Aligned();
  if (align != drawn_align_) zoom_.reset();  // a zoom into rounds means nothing in rounds since a start
  drawn_align_ = align;
  frame_ = FrameFor(curves_, size, log_, zoom_, align);
  QElapsedTimer clock;
  clock.start();
  DrawCurves(image_, curves_, frame_, text_);
  // Drawing takes at most a tenth of the time, however many rounds there are to draw.
  pace_.setInterval(static_cast<int>(std::clamp<qint64>(clock.elapsed() * 10, 33, 1000)));
  drawn_version_ = curves_.Version();
  stale_ = false;
}

const QImage& LearningCurves::Picture() {
  Render();
  return image_;
}

void LearningCurves::paintEvent(QPaintEvent*) {
  Render();
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
  if (drag_from_) {
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(QRect(*drag_from_, drag_to_).normalized());
  }
}

void LearningCurves::resizeEvent(QResizeEvent*) {
  stale_ = true;
}

void LearningCurves::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (const auto point = CurvePointAt(curves_, frame_, p, kCurvePointReach);
      point && point->run + 1 == curves_.Runs().size() && CanGoBack && GoBack && CanGoBack(point->round)) {
    OfferGoBack(*point, event->globalPosition().toPoint());
    return;
  }
  drag_from_ = p;
  drag_to_ = p;
}

void LearningCurves::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (drag_from_) {
    drag_to_ = p;
    update();
    return;
  }
  if (const auto point = CurvePointAt(curves_, frame_, p, kCurvePointReach))
    QToolTip::showText(event->globalPosition().toPoint(), CurvePointText(curves_, *point, text_), this);
  else
    QToolTip::hideText();
}

void LearningCurves::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_from_ || event->button() != Qt::LeftButton) return;
  const QRect box = QRect(*drag_from_, event->position().toPoint()).normalized();
  drag_from_.reset();
  if (box.width() >= 4 && box.height() >= 4) {
    CurvesZoom z{frame_.RoundAt(box.left()), frame_.RoundAt(box.right()), frame_.ErrorAt(box.bottom()),
                 frame_.ErrorAt(box.top())};
    zoom_ = z;
    stale_ = true;
  }
  update();
}

void LearningCurves::mouseDoubleClickEvent(QMouseEvent*) {
  drag_from_.reset();
  ResetZoom();
}

void LearningCurves::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double factor = std::pow(0.8, steps);  // forward zooms in
  const QPointF p = event->position();
  const double rx = frame_.RoundAt(p.x());
  CurvesZoom z{rx - (rx - frame_.x0) * factor, rx + (frame_.x1 - rx) * factor, frame_.y0, frame_.y1};
  if (frame_.log) {
    const double ly = std::log10(frame_.ErrorAt(p.y()));
    z.y0 = std::pow(10.0, ly - (ly - std::log10(frame_.y0)) * factor);
    z.y1 = std::pow(10.0, ly + (std::log10(frame_.y1) - ly) * factor);
  } else {
    const double ey = frame_.ErrorAt(p.y());
    z.y0 = ey - (ey - frame_.y0) * factor;
    z.y1 = ey + (frame_.y1 - ey) * factor;
  }
  if (z.x1 - z.x0 < 2 || !(z.y1 > z.y0)) return;  // no closer than two rounds across
  // No farther than everything held, either: beyond it lies nothing, and far enough out the rounds
  // at the edges are no whole numbers at all.
  const CurvesFrame all = FrameFor(curves_, size().expandedTo(QSize(1, 1)), log_, std::nullopt, Aligned());
  z = {std::max(z.x0, all.x0), std::min(z.x1, all.x1), std::max(z.y0, all.y0), std::min(z.y1, all.y1)};
  if (!(z.x1 > z.x0) || !(z.y1 > z.y0) ||
      (z.x0 == all.x0 && z.x1 == all.x1 && z.y0 == all.y0 && z.y1 == all.y1)) {
    ResetZoom();
    return;
  }
  zoom_ = z;
  stale_ = true;
  update();
}

void LearningCurves::OfferGoBack(const CurvePoint& point, QPoint global) {
  QMenu menu(this);
  const std::int64_t round = point.round;
  menu.addAction(GoBackCommand(round), this, [this, round] { GoBack(round); });
  menu.exec(global);
}

QString LearningCurves::GoBackCommand(std::int64_t round) const {
  return QString("&Go Back to %1%2 %3").arg(text_.unit.left(1).toUpper(), text_.unit.mid(1)).arg(round);
}

void LearningCurves::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* log = menu.addAction("&Logarithmic Scale", this, [this](bool on) { SetLogarithmic(on); });
  log->setCheckable(true);
  log->setChecked(log_);
  QAction* align = menu.addAction("&Align Runs at Their Start", this, [this](bool on) { SetAligned(on); });
  align->setCheckable(true);
  align->setChecked(Aligned());
  menu.addAction("&Show Everything", this, &LearningCurves::ResetZoom);
  menu.addSeparator();
  menu.addAction("Copy Picture", this, &LearningCurves::CopyPicture);
  menu.addAction(QString::fromUtf8("Save Picture As\u2026"), this, &LearningCurves::SavePictureAs);
  if (ExportCsv)
    menu.addAction(QString::fromUtf8("Export Curves as CSV\u2026"), this, [this] { ExportCsv(); });
  menu.exec(event->globalPos());
}

bool LearningCurves::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) return true;  // the hover text comes with each move
  return QWidget::event(event);
}

void LearningCurves::CopyPicture() {
  QGuiApplication::clipboard()->setImage(Picture());
}

void LearningCurves::SavePictureAs() {
  SaveImageAs(this, Picture(), "learning-curves");
}

}  // namespace bw
