#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QTimer>

namespace bw {

class GlyphLine;

// Controls are made with their place in pixels of the parent's client area (left, top, width,
// height). Handlers are connected with the Qt signals: QPushButton::clicked, QTimer::timeout.

class CommandButton : public QPushButton {
  Q_OBJECT
 public:
  CommandButton(QWidget* parent, const QString& caption, const QRect& place);
  [[nodiscard]] QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  // Sets the pressed state: the click handler runs at once, also for a hidden or disabled button,
  // and returns before the caller goes on.
  void Press();

 protected:
  // Enter and keypad Enter press the focused button, as Space does.
  void keyPressEvent(QKeyEvent* event) override;
};

class Label : public QLabel {
  Q_OBJECT
 public:
  Label(QWidget* parent, const QString& caption, const QRect& place,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
  ~Label() override;
  [[nodiscard]] QString Caption() const { return text(); }
  // A caption that stays the same costs nothing: no repaint, no new layout of the text.
  void SetCaption(const QString& caption);
  // For a label that shows a value: screen readers hear "<name>: <caption><after>" ("total error:
  // .0151, the largest row error"), or "<name>: not computed yet" while the label still shows the
  // caption it had when it was named, announced as SetSpokenName says. Without it they hear the
  // caption, or the accessible name when one is set.
  void SetValueName(const QString& name, const QString& after = QString());

 protected:
  // A plain one-line caption is drawn from glyphs kept per character, pixel for pixel as QLabel
  // draws it but without laying the text out again each time it changes; anything else (rich text,
  // frames, margins, a disabled label, scaled screens, text that needs shaping) QLabel draws.
  void paintEvent(QPaintEvent* event) override;

 private:
  bool PaintFromGlyphs();
  void Speak();

  QString value_name_;               // what the value is, empty for a label that shows no value
  QString value_after_;              // said after the value
  QString start_caption_;            // the caption that stands for "not computed yet"
  std::unique_ptr<GlyphLine> line_;  // for the label's font, made at the first paint after a change
  QString placed_;                   // the caption that line_ holds
  bool placed_ok_ = false;           // line_ could place it
};

// A text box. A key that is a shortcut of its window's commands (Ctrl+E, Ctrl+L…) goes to the
// command, not to the line's own editing keys; Ctrl+Z undoes the box's own typing while there is some.
class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  TextBox(QWidget* parent, const QRect& place);
  [[nodiscard]] QString Text() const { return text(); }
  void SetText(const QString& value) { setText(value); }

 protected:
  bool event(QEvent* event) override;
};

// A list box; a sorted one keeps its entries in ascending text order by character code (space, then
// point, then digits). Reading an entry gives back exactly the text added.
class ListBox : public QListWidget {
  Q_OBJECT
 public:
  ListBox(QWidget* parent, const QRect& place, bool sorted);
  void Clear() { clear(); }
  void AddItem(const QString& entry);
  // Empties the list, then adds the entries in their order (kept sorted in a sorted list). Entries
  // whose text stays are kept as they are, so only what changed is drawn again; a list the user has
  // selected in is refilled as Clear and AddItem would.
  void SetEntries(const QStringList& entries);
  void SetEntries(const std::vector<std::string>& entries);  // UTF-8 texts
  [[nodiscard]] int ListCount() const { return count(); }
  [[nodiscard]] QString List(int index) const;  // "" outside 0..ListCount() − 1

  // What screen readers hear of the entry at row `index` showing `text`, such as "row 3: error
  // .0179"; without it they hear the text.
  using SpokenEntry = std::function<QString(int index, const QString& text)>;
  void SetSpokenEntry(SpokenEntry spoken) { spoken_ = std::move(spoken); }
  [[nodiscard]] QString SpokenEntryAt(int index) const;

 private:
  SpokenEntry spoken_;
};

// A timer whose Timer event is QTimer::timeout; 1 ms really means about 1 ms (precise timer type).
class Timer : public QTimer {
  Q_OBJECT
 public:
  Timer(QObject* parent, int interval_ms, bool enabled);
  [[nodiscard]] bool Enabled() const { return isActive(); }
  void SetEnabled(bool enabled);
  [[nodiscard]] int Interval() const { return interval(); }
  void SetInterval(int ms) { setInterval(ms); }
};

// Left, top, width and height of a control in twips (15 per pixel), read and set.
[[nodiscard]] int LeftTwips(const QWidget& control);
[[nodiscard]] int TopTwips(const QWidget& control);
[[nodiscard]] int WidthTwips(const QWidget& control);
[[nodiscard]] int HeightTwips(const QWidget& control);
void SetWidthTwips(QWidget& control, double twips);
void SetHeightTwips(QWidget& control, double twips);

}  // namespace bw
