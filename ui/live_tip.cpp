#include "ui/live_tip.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimerEvent>
#include <QToolTip>

namespace bw {

LiveTip::LiveTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::BypassGraphicsProxyWidget), owner_(owner) {
  // Dressed as the platform's tooltip: its palette, font, margins and opacity.
  setForegroundRole(QPalette::ToolTipText);
  setBackgroundRole(QPalette::ToolTipBase);
  setPalette(QToolTip::palette());
  setFont(QToolTip::font());
  ensurePolished();
  margin_ = 1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
  setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the panel covers every pixel
  raw_font_ = QRawFont::fromFont(font());
}

LiveTip::~LiveTip() {
  qApp->removeEventFilter(this);
}

void LiveTip::Layout() {
  glyphs_.clear();
  at_.clear();
  // Scaled screens hint and place glyphs in their own way: there the painter lays out the text.
  shaped_ = !raw_font_.isValid() || devicePixelRatioF() != 1.0;
  const QFontMetrics metrics(font());
  const double left = margin_ + 1;
  const double baseline = margin_ + metrics.ascent();
  double x = left;
  for (qsizetype i = 0; i < text_.size() && !shaped_; ++i) {
    const QChar c = text_[i];
    // Control characters and characters outside the basic plane need the full layout.
    if (c.unicode() < 0x20 || c.isSurrogate()) {
      shaped_ = true;
      break;
    }
    auto found = glyph_of_.constFind(c.unicode());
    if (found == glyph_of_.cend()) {
      Glyph glyph;
      int count = 1;
      if (raw_font_.glyphIndexesForChars(&c, 1, &glyph.index, &count) && count == 1 && glyph.index != 0) {
        QPointF advance;
        raw_font_.advancesForGlyphIndexes(&glyph.index, &advance, 1);
        glyph.advance = advance.x();
      } else {
        glyph.index = 0;
      }
      found = glyph_of_.insert(c.unicode(), glyph);
    }
    if (found->index == 0) {  // the tooltip font lacks it; the full layout finds another font
      shaped_ = true;
      break;
    }
    if (!glyphs_.empty()) x += Kerning(glyphs_.back(), found->index);
    glyphs_.push_back(found->index);
    at_.emplace_back(x, baseline);
    x += found->advance;
  }
  if (shaped_) {
    glyphs_.clear();
    at_.clear();
    width_ = QFontMetricsF(font()).horizontalAdvance(text_);
  } else {
    width_ = x - left;
  }
}

double LiveTip::Kerning(quint32 left, quint32 right) {
  const quint64 pair = (quint64{left} << 32) | right;
  auto found = kerning_of_.constFind(pair);
  if (found == kerning_of_.cend()) {
    const quint32 glyphs[2] = {left, right};
    QPointF plain[2];
    QPointF kerned[2];
    raw_font_.advancesForGlyphIndexes(glyphs, plain, 2, QRawFont::SeparateAdvances);
    raw_font_.advancesForGlyphIndexes(glyphs, kerned, 2,
                                      QRawFont::SeparateAdvances | QRawFont::KernedAdvances);
    found = kerning_of_.insert(pair, kerned[0].x() - plain[0].x());
  }
  return *found;
}

QSize LiveTip::SizeFor() const {
  // The platform tooltip's label: the text, a margin all round, one pixel of indent and one more.
  const QFontMetrics metrics(font());
  QSize size(static_cast<int>(std::ceil(width_)) + 2 * margin_ + 1 + 1, metrics.height() + 2 * margin_);
  if (metrics.descent() == 2 && metrics.ascent() >= 11) size.rheight() += 1;  // room for descenders
  return size;
}

void LiveTip::ShowAt(const QPoint& at, const QString& text) {
  text_ = text;
  Layout();
  resize(SizeFor());
  update();
  // Below and right of the pointer, past a cursor of 16 screen pixels, kept on its screen.
  const QScreen* screen = QGuiApplication::screenAt(at);
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  QPoint place = at + QPoint(2, static_cast<int>(std::lround(16 / ratio)));
  if (screen) {
    const QRect room = screen->availableGeometry();
    if (place.x() + width() > room.right() + 1) place.rx() -= 4 + width();
    if (place.y() + height() > room.bottom() + 1) place.ry() -= 24 + height();
    place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
    place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - height())));
  }
  move(place);
  if (!isVisible()) {
    qApp->installEventFilter(this);  // only while shown: a hidden tip costs other events nothing
    show();
  }
  RestartExpiry();
}

void LiveTip::Update(const QString& text) {
  if (text == text_) return;
  // Repaint from the first character that changed: before it every glyph stays where it was.
  qsizetype same = 0;
  while (same < text.size() && same < text_.size() && text[same] == text_[same])
    ++same;
  const bool was_shaped = shaped_;
  const double from = same < static_cast<qsizetype>(at_.size()) ? at_[same].x() : margin_ + 1 + width_;
  text_ = text;
  Layout();
  const QSize need = SizeFor();
  if (need.width() > width() || need.height() > height()) {
    resize(std::max(need.width(), width()), std::max(need.height(), height()));  // repaints it all
  } else if (was_shaped || shaped_) {
    update();
  } else {
    const int x = static_cast<int>(std::floor(from)) - 1;
    update(QRect(x, 0, width() - x, height()));
  }
  RestartExpiry();
}

void LiveTip::RestartExpiry() {
  const qsizetype extra = std::clamp<qsizetype>(text_.size() - 100, 0, 100000);
  expiry_.start(10000 + 40 * static_cast<int>(extra), this);
}

void LiveTip::timerEvent(QTimerEvent* event) {
  if (event->timerId() != expiry_.timerId()) return QWidget::timerEvent(event);
  hide();
}

bool LiveTip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this) return false;
  switch (event->type()) {
    case QEvent::Leave:
      if (watched == owner_) hide();
      break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta) hide();
      break;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Close:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      hide();
      break;
    default:
      break;
  }
  return false;
}

void LiveTip::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  expiry_.stop();
  QWidget::hideEvent(event);
}

void LiveTip::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QStyleOption panel;
  panel.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelTipLabel, &panel, &painter, this);
  painter.setPen(palette().color(QPalette::ToolTipText));
  if (shaped_) {
    painter.setFont(font());
    painter.drawText(QPointF(margin_ + 1, margin_ + QFontMetrics(font()).ascent()), text_);
    return;
  }
  // Only the glyphs that reach into the repainted part.
  const double reach = QFontMetrics(font()).maxWidth();
  const QRect dirty = event->rect();
  std::size_t first = 0;
  while (first < at_.size() && at_[first].x() + reach < dirty.left())
    ++first;
  std::size_t last = first;
  while (last < at_.size() && at_[last].x() - reach <= dirty.right() + 1)
    ++last;
  if (first == last) return;
  QGlyphRun run;
  run.setRawFont(raw_font_);
  run.setRawData(glyphs_.data() + first, at_.data() + first, static_cast<int>(last - first));
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace bw
