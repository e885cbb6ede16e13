#include "ui/live_tip.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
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
  line_ = GlyphLine(font());
}

LiveTip::~LiveTip() {
  qApp->removeEventFilter(this);
}

namespace {

// The platform tooltip's label sets a plain text on one line, left-aligned in the text's own
// direction.
int LabelFlags(const QString& text) {
  const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  return static_cast<int>(QStyle::visualAlignment(direction, Qt::AlignLeft));
}

}  // namespace

void LiveTip::Layout() {
  shaped_ = !line_.Place(text_, devicePixelRatioF());
  if (!shaped_) {
    width_ = line_.Width();
    height_ = QFontMetrics(font()).height();
    return;
  }
  // Characters from fallback fonts make the line as tall as the tallest of its fonts: the label's
  // own measure, the full layout's, says how much.
  const QRect box = QFontMetrics(font()).boundingRect(0, 0, 2000, 2000, LabelFlags(text_), text_);
  width_ = box.width();
  height_ = box.height();
}

QPointF LiveTip::Origin() const {
  return {margin_ + 1.0, static_cast<double>(margin_ + QFontMetrics(font()).ascent())};
}

QSize LiveTip::SizeFor() const {
  // The platform tooltip's label: the text, a margin all round, one pixel of indent and one more.
  const QFontMetrics metrics(font());
  QSize size(static_cast<int>(std::ceil(width_)) + 2 * margin_ + 1 + 1, height_ + 2 * margin_);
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
  const std::vector<QPointF>& at = line_.At();
  const double from = Origin().x() + (same < static_cast<qsizetype>(at.size()) ? at[same].x() : width_);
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
  const QPointF origin = Origin();
  if (shaped_) {
    // As the label draws it: in its box inside the margins, indented one pixel on the aligned side.
    const int flags = LabelFlags(text_);
    QRect box = rect().adjusted(margin_, margin_, -margin_, -margin_);
    if (flags & Qt::AlignLeft) box.setLeft(box.left() + 1);
    if (flags & Qt::AlignRight) box.setRight(box.right() - 1);
    const int direction = text_.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter.setFont(font());
    painter.drawText(box, flags | direction, text_);
    return;
  }
  // Only the glyphs that reach into the repainted part.
  const double reach = QFontMetrics(font()).maxWidth();
  const QRect dirty = event->rect();
  const std::vector<QPointF>& at = line_.At();
  std::size_t first = 0;
  while (first < at.size() && origin.x() + at[first].x() + reach < dirty.left())
    ++first;
  std::size_t last = first;
  while (last < at.size() && origin.x() + at[last].x() - reach <= dirty.right() + 1)
    ++last;
  line_.Draw(painter, QPointF(origin.x(), margin_), origin.y() - margin_, first, last);
}

}  // namespace bw
