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

// The range of rounds and of finite errors held.
struct Extent {
  double x0 = 1, x1 = 2, lo = std::numeric_limits<double>::infinity(), hi = 0, lowest_positive = lo;
};

Extent ExtentOf(const Curves& curves) {
  Extent e;
  bool any = false;
  for (const Curves::Run& run : curves.Runs()) {
    if (run.errors.empty()) continue;
    e.x0 = any ? std::min<double>(e.x0, run.first_round) : run.first_round;
    e.x1 = any ? std::max<double>(e.x1, run.LastRound()) : run.LastRound();
    any = true;
    for (const float v : run.errors) {
      if (!std::isfinite(v)) continue;
      e.lo = std::min<double>(e.lo, v);
      e.hi = std::max<double>(e.hi, v);
      if (v > 0) e.lowest_positive = std::min<double>(e.lowest_positive, v);
    }
  }
  if (e.x1 <= e.x0) e.x1 = e.x0 + 1;
  return e;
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

CurvesFrame FrameFor(const Curves& curves, QSize size, bool log, const std::optional<CurvesZoom>& zoom) {
  CurvesFrame f;
  f.log = log;
  f.plot = QRect(kLeft, kTop, std::max(2, size.width() - kLeft - kRight), std::max(2, size.height() - kTop - kBottom));
  if (zoom) {
    f.x0 = zoom->x0;
    f.x1 = zoom->x1;
    f.y0 = zoom->y0;
    f.y1 = zoom->y1;
  } else {
    const Extent e = ExtentOf(curves);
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
  static constexpr QRgb kColors[] = {qRgb(31, 119, 180), qRgb(255, 127, 14), qRgb(44, 160, 44),
                                     qRgb(214, 39, 40),  qRgb(148, 103, 189), qRgb(140, 86, 75),
                                     qRgb(227, 119, 194), qRgb(127, 127, 127), qRgb(188, 189, 34),
                                     qRgb(23, 190, 207)};
  const auto n = static_cast<std::int64_t>(run_number) - 1;
  return kColors[((n % 10) + 10) % 10];
}

namespace {

QString RunLabel(const Curves::Run& run) {
  QString label = QString("run %1: %2").arg(run.number).arg(QString::fromStdString(run.start));
  if (run.seed) label += QString(", seed %1").arg(*run.seed);
  return label;
}

// One run's curve: per pixel column the span from the lowest to the highest round there, joined to
// the last round of the column before, so a million rounds cost one pass over the values and one
// short span per column.
void DrawRun(QImage& image, const Curves::Run& run, const CurvesFrame& f) {
  const auto n = static_cast<std::int64_t>(run.errors.size());
  if (n == 0) return;
  // Worked out in doubles, then saturated: the frame's edges can lie beyond any whole number.
  const std::int64_t begin =
      std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::floor(f.x0) - run.first_round - 1), 0, n);
  const std::int64_t end =
      std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::ceil(f.x1) - run.first_round + 2), 0, n);
  const Pen pen{Raster(image, f.plot), RunColor(run.number) | 0xff000000u};
  const Pen diverged{Raster(image, f.plot), ToQColor(kDivergedColor).rgb()};
  const double scale = (f.plot.width() - 1) / (f.x1 - f.x0);
  const double left = f.plot.left() - f.x0 * scale;
  bool have_last = false;
  int last = 0, last_x = 0;
  std::int64_t i = begin;
  while (i < end) {
    const double column = std::floor(left + static_cast<double>(run.first_round + i) * scale);
    // The rounds up to the next column's edge; at least this one.
    const std::int64_t next = RoundTo<std::int64_t>(std::ceil((column + 1 - left) / scale) - run.first_round);
    const std::int64_t stop = std::clamp(next, i + 1, end);
    float lo = std::numeric_limits<float>::infinity(), hi = -lo, first = 0, final = 0;
    bool bad = false, any = false;
    for (; i < stop; ++i) {
      const float v = run.errors[static_cast<std::size_t>(i)];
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
      ThinLine(pen, last_x, last, x, row(first));  // rounds wider apart than a pixel
    } else if (have_last) {
      top = std::min(top, last);
      bottom = std::max(bottom, last);
    }
    ThinLine(pen, x, top, x, bottom);
    last = row(final);
    last_x = x;
    have_last = true;
  }
}

}  // namespace

void DrawCurves(QImage& image, const Curves& curves, const CurvesFrame& f, const QString& unit) {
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
    const QString text = QString::fromStdString(TickText(t));
    painter.drawText(QRect(0, y - metrics.height() / 2, plot.left() - 6, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  for (const double t : xticks) {
    const int x = RoundToInt32(f.X(t));
    painter.setPen(QColor::fromRgb(kGrid));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(QColor::fromRgb(kAxis));
    painter.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    const QString text = QString::fromStdString(TickText(t));
    painter.drawText(QRect(x - 60, plot.bottom() + 6, 120, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text);
  }

  painter.setPen(QColor::fromRgb(kAxis));
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  // The curves, clipped to the plot.
  painter.end();
  for (const Curves::Run& run : curves.Runs())
    DrawRun(image, run, f);
  painter.begin(&image);

  // The axes' names.
  painter.setPen(QColor::fromRgb(kAxis));
  painter.drawText(QRect(plot.left(), plot.bottom() + 8 + metrics.height(), plot.width(), metrics.height()),
                   Qt::AlignHCenter, unit);
  painter.save();
  painter.translate(12, plot.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-plot.height() / 2, -metrics.height() / 2, plot.height(), metrics.height()),
                   Qt::AlignHCenter, f.log ? "error (logarithmic)" : "error");
  painter.restore();

  // The legend, newest runs first, as many as fit.
  const int line = metrics.height();
  int y = plot.top() + 4;
  const int width = std::min(plot.width() - 8, 380);
  const int x = plot.right() - width - 4;
  QStringList texts;
  std::vector<QRgb> colors;
  for (auto it = curves.Runs().rbegin(); it != curves.Runs().rend(); ++it) {
    texts << RunLabel(*it);
    colors.push_back(RunColor(it->number));
  }
  if (curves.DroppedRuns() > 0) {
    texts << QString("%1 older runs dropped").arg(curves.DroppedRuns());
    colors.push_back(kAxis);
  }
  const int fit = std::max(0, (plot.height() - 8) / line);
  const int shown = std::min<int>(fit, static_cast<int>(texts.size()));
  if (shown > 0 && width > 40) {
    painter.fillRect(QRect(x - 4, y - 2, width + 8, shown * line + 4), QColor(255, 255, 255, 220));
    for (int i = 0; i < shown; ++i) {
      painter.fillRect(QRect(x, y + line / 2 - 1, 14, 3), QColor::fromRgb(colors[static_cast<std::size_t>(i)]));
      painter.setPen(QColor::fromRgb(kAxis));
      painter.drawText(QRect(x + 18, y, width - 18, line), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(texts[i], Qt::ElideRight, width - 18));
      y += line;
    }
  }
}

std::optional<CurvePoint> CurvePointAt(const Curves& curves, const CurvesFrame& f, QPoint p, int reach) {
  if (!f.plot.adjusted(-reach, -reach, reach, reach).contains(p)) return std::nullopt;
  const double r0 = f.RoundAt(p.x() - reach), r1 = f.RoundAt(p.x() + reach);
  std::optional<CurvePoint> best;
  double best_d = static_cast<double>(reach) * reach + 1e-9;
  for (std::size_t k = 0; k < curves.Runs().size(); ++k) {
    const Curves::Run& run = curves.Runs()[k];
    const auto n = static_cast<std::int64_t>(run.errors.size());
    const std::int64_t begin =
        std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::floor(r0) - run.first_round), 0, n);
    const std::int64_t end =
        std::clamp<std::int64_t>(RoundTo<std::int64_t>(std::ceil(r1) - run.first_round + 1), 0, n);
    for (std::int64_t i = begin; i < end; ++i) {
      const float v = run.errors[static_cast<std::size_t>(i)];
      const double x = f.X(static_cast<double>(run.first_round + i));
      const double y = std::isfinite(v) ? f.Y(v) : f.plot.top();
      const double d = (x - p.x()) * (x - p.x()) + (y - p.y()) * (y - p.y());
      if (d <= best_d) {  // later runs win ties: they are drawn on top
        best_d = d;
        best = CurvePoint{k, run.first_round + i, v};
      }
    }
  }
  return best;
}

QString CurvePointText(const Curves& curves, const CurvePoint& point, const QString& unit) {
  const Curves::Run& run = curves.Runs()[point.run];
  QString how = QString::fromStdString(run.start);
  if (run.seed) how += QString(", seed %1").arg(*run.seed);
  const QString value =
      std::isfinite(point.error) ? "error " + QString::fromStdString(TickText(point.error)) : QString("diverged");
  return QString("run %1 (%2), %3 %4: %5").arg(run.number).arg(how, unit).arg(point.round).arg(value);
}

LearningCurves::LearningCurves(const Curves& curves, const QString& unit, QWidget* parent)
    : QWidget(parent, Qt::Window), curves_(curves), unit_(unit) {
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

void LearningCurves::ResetZoom() {
  zoom_.reset();
  stale_ = true;
  update();
}

void LearningCurves::Render() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (!stale_ && image_.size() == size && drawn_version_ == curves_.Version()) return;
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  frame_ = FrameFor(curves_, size, log_, zoom_);
  QElapsedTimer clock;
  clock.start();
  DrawCurves(image_, curves_, frame_, unit_);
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
  if (const auto point = CurvePointAt(curves_, frame_, p, 4);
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
  if (const auto point = CurvePointAt(curves_, frame_, p, 6))
    QToolTip::showText(event->globalPosition().toPoint(), CurvePointText(curves_, *point, unit_), this);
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
  const CurvesFrame all = FrameFor(curves_, size().expandedTo(QSize(1, 1)), log_, std::nullopt);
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
  return QString("&Go Back to %1%2 %3").arg(unit_.left(1).toUpper(), unit_.mid(1)).arg(round);
}

void LearningCurves::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* log = menu.addAction("&Logarithmic Scale", this, [this](bool on) { SetLogarithmic(on); });
  log->setCheckable(true);
  log->setChecked(log_);
  menu.addAction("&Show Everything", this, &LearningCurves::ResetZoom);
  menu.addSeparator();
  menu.addAction("Copy Picture", this, &LearningCurves::CopyPicture);
  menu.addAction(QString::fromUtf8("Save Picture As\u2026"), this, &LearningCurves::SavePictureAs);
  if (ExportCsv) menu.addAction(QString::fromUtf8("Export Curves as CSV\u2026"), this, [this] { ExportCsv(); });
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
