#include "ui/controls.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include "ui/accessible.h"
#include "ui/program.h"
#include "ui/text_draw.h"

namespace bw {

namespace {

// A list entry that screen readers hear as its list says.
class Entry : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;

  QVariant data(int role) const override {
    if (role == Qt::AccessibleTextRole) {
      if (const auto* list = qobject_cast<const ListBox*>(listWidget()))
        return list->SpokenEntryAt(list->row(this));
    }
    return QListWidgetItem::data(role);
  }
};

// Draws a list entry as the style does, but its text from kept glyphs: the style draws the panel
// without the text, then the text goes where the style's own text drawing puts a single line that
// fits (left of the text rectangle, less the focus margin; centred as the whole lines' height is).
// Entries with an icon, a check box, the focus frame, wrapping or a text that does not fit are left
// to the style.
class GlyphItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    constexpr auto kOther = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::HasDecoration;
    const Qt::Alignment align = item.displayAlignment;
    if (item.text.isEmpty() || (item.features & kOther) || (item.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
        item.direction != Qt::LeftToRight || (align & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) ||
        !Placed(item.text, item.font, painter->device()->devicePixelRatioF()))
      return QStyledItemDelegate::paint(painter, option, index);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect text_rect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    const QFontMetricsF metrics(item.font);
    const int height = static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()));
    if (line_->Width() > text_rect.width() || height > text_rect.height())
      return QStyledItemDelegate::paint(painter, option, index);
    int top = text_rect.top();
    if ((align & Qt::AlignVCenter) == Qt::AlignVCenter) {
      top += text_rect.height() / 2 - height / 2;
    } else if (align & Qt::AlignBottom) {
      top += text_rect.height() - height;
    }
    QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(item.state & QStyle::State_Active)) group = QPalette::Inactive;
    const QColor pen = item.palette.color(
        group, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    painter->save();
    painter->setPen(pen);
    line_->Draw(*painter, QPointF(text_rect.left(), top), metrics.ascent());
    painter->restore();
  }

 private:
  bool Placed(const QString& text, const QFont& font, double ratio) const {
    if (!line_ || line_->Font() != font) line_ = std::make_unique<GlyphLine>(font);
    return line_->Place(text, ratio);
  }

  mutable std::unique_ptr<GlyphLine> line_;  // for the entries' font
};

}  // namespace

CommandButton::CommandButton(QWidget* parent, const QString& caption, const QRect& place)
    : QPushButton(caption, parent) {
  setGeometry(place);
}

// QAbstractButton::click() ignores hidden and disabled buttons, but a press from code must run the
// handler whatever the button looks like, so the signal is emitted directly.
void CommandButton::Press() {
  emit clicked(false);
}

void CommandButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();  // a user's press: nothing happens on a disabled button
    return;
  }
  QPushButton::keyPressEvent(event);
}

// A caption stays on one line, clipped by the label's edges like a classic one; only its own line
// breaks start new lines (QLabel honours those without word wrapping).
Label::Label(QWidget* parent, const QString& caption, const QRect& place, Qt::Alignment alignment)
    : QLabel(caption, parent) {
  setGeometry(place);
  setAlignment(alignment);
}

Label::~Label() = default;

void Label::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  if (!value_name_.isEmpty()) Speak();
}

void Label::SetValueName(const QString& name, const QString& after) {
  value_name_ = name;
  value_after_ = after;
  start_caption_ = text();
  // With a name of its own QLabel does not announce every new caption; the spoken name does, paced.
  setAccessibleName(name);
  Speak();
}

void Label::Speak() {
  const QString& caption = text();
  SetSpokenName(*this, caption == start_caption_ ? value_name_ + ": not computed yet"
                                                 : value_name_ + ": " + caption + value_after_);
}

void Label::paintEvent(QPaintEvent* event) {
  if (!PaintFromGlyphs()) QLabel::paintEvent(event);
}

// Draws the caption where QLabel's plain text drawing puts it: the line's advance aligned in the
// contents, its top at the line's top, its baseline one ascent lower. False when QLabel must draw.
bool Label::PaintFromGlyphs() {
  const QString& caption = text();
  if (caption.isEmpty() || !isEnabled() || frameWidth() != 0 || margin() != 0 || indent() > 0 || wordWrap() ||
      buddy() != nullptr || layoutDirection() != Qt::LeftToRight ||
      (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)))
    return false;
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignJustify) return false;
  if (textFormat() != Qt::PlainText && (textFormat() != Qt::AutoText || Qt::mightBeRichText(caption))) return false;
  if (!line_ || line_->Font() != font()) {
    line_ = std::make_unique<GlyphLine>(font());
    placed_.clear();
  }
  if (caption != placed_) {
    placed_ = caption;
    placed_ok_ = line_->Place(caption, devicePixelRatioF());
  }
  if (!placed_ok_) return false;

  const QRect r = contentsRect();
  const QFontMetricsF metrics(font());
  const double height = metrics.ascent() + metrics.descent();
  double x = 0;
  if (align & Qt::AlignRight) {
    x = r.width() - line_->Width();
  } else if (align & Qt::AlignHCenter) {
    x = (r.width() - line_->Width()) / 2;
  }
  double y = 0;
  if (align & Qt::AlignBottom) {
    y = r.height() - height;
  } else if (align & Qt::AlignVCenter) {
    y = (r.height() - height) / 2;
  }
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
  line_->Draw(painter, QPointF(r.x() + x, r.y() + y), metrics.ascent());
  return true;
}

TextBox::TextBox(QWidget* parent, const QRect& place) : QLineEdit(parent) {
  setGeometry(place);
}

bool TextBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    const bool own_undo =
        pressed.matches(QKeySequence(QKeySequence::Undo)) == QKeySequence::ExactMatch && isUndoAvailable();
    if (!own_undo) {
      for (const QAction* action : window()->findChildren<QAction*>()) {
        if (action->isEnabled() && action->shortcuts().contains(pressed)) {
          event->ignore();  // not overridden: the window's shortcut takes the key
          return true;
        }
      }
    }
  }
  return QLineEdit::event(event);
}

// With sorting on, Qt inserts each new item at its place by plain character-code comparison.
ListBox::ListBox(QWidget* parent, const QRect& place, bool sorted) : QListWidget(parent) {
  setGeometry(place);
  setSortingEnabled(sorted);
  // Entries are single lines in one font: measuring one of them sizes them all, which saves laying
  // out every text again when a list refilled ten times a second is drawn.
  setUniformItemSizes(true);
  setItemDelegate(new GlyphItemDelegate(this));
}

void ListBox::SetEntries(const QStringList& entries) {
  const bool untouched = currentItem() == nullptr && selectedItems().isEmpty();
  if (isSortingEnabled()) {
    // The same texts in any order make the same sorted list.
    QStringList wanted = entries;
    std::sort(wanted.begin(), wanted.end());
    if (untouched && count() == wanted.size()) {
      // As many entries as before: the sorted texts go into the items where they stand. Only the
      // rows that changed are drawn again, and nothing is laid out, as a refill would (which also
      // makes the window work out again which of its controls cover others).
      setSortingEnabled(false);
      for (int i = 0; i < count(); ++i) {
        if (item(i)->text() != wanted[i]) item(i)->setText(wanted[i]);
      }
      setSortingEnabled(true);
      return;
    }
  } else if (untouched && count() == entries.size()) {
    for (int i = 0; i < count(); ++i) {
      if (item(i)->text() != entries[i]) item(i)->setText(entries[i]);
    }
    return;
  }
  clear();
  for (const QString& entry : entries)
    AddItem(entry);
}

void ListBox::AddItem(const QString& entry) {
  addItem(new Entry(entry));
}

QString ListBox::SpokenEntryAt(int index) const {
  const QString text = List(index);
  return spoken_ ? spoken_(index, text) : text;
}

void ListBox::SetEntries(const std::vector<std::string>& entries) {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(entries.size()));
  for (const std::string& entry : entries)
    texts << QString::fromStdString(entry);
  SetEntries(texts);
}

QString ListBox::List(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry ? entry->text() : QString();
}

Timer::Timer(QObject* parent, int interval_ms, bool enabled) : QTimer(parent) {
  setTimerType(Qt::PreciseTimer);
  setInterval(interval_ms);
  if (enabled) start();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled) {
    start();  // starting again restarts the interval, as re-enabling a classic timer does
  } else {
    stop();
  }
}

int LeftTwips(const QWidget& control) {
  return control.x() * TwipsPerPixelX;
}
int TopTwips(const QWidget& control) {
  return control.y() * TwipsPerPixelY;
}
int WidthTwips(const QWidget& control) {
  return control.width() * TwipsPerPixelX;
}
int HeightTwips(const QWidget& control) {
  return control.height() * TwipsPerPixelY;
}

void SetWidthTwips(QWidget& control, double twips) {
  control.resize(std::max(PixelsFromTwips(twips), 0), control.height());
}

void SetHeightTwips(QWidget& control, double twips) {
  control.resize(control.width(), std::max(PixelsFromTwips(twips), 0));
}

}  // namespace bw
