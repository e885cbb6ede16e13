#pragma once

#include <QBasicTimer>
#include <QString>
#include <QWidget>

#include "ui/text_draw.h"

namespace bw {

// A tooltip window that one widget owns and keeps up to date while it is shown. It looks like the
// platform's tooltip (its palette, font, panel and margins) and opens where that one would, below
// and right of the pointer. Changing the text repaints only the glyphs from the first changed
// character on, from glyphs looked up once per character, so a text that changes every frame costs
// little; the window never moves while shown and only grows when a text needs more room, so it
// neither jumps nor flickers. A text the glyphs cannot place (other scripts, characters from
// fallback fonts) is measured and drawn by the full text layout, as the platform's label does, so a
// line with taller fallback glyphs makes the tip taller as it makes Qt's.
//
// It closes as the platform's tooltip does: when the pointer leaves its widget, on a mouse button,
// the wheel or a key other than a modifier, when a window is activated or deactivated, when focus
// moves or a window closes, and ten seconds after its text last changed.
class LiveTip : public QWidget {
  Q_OBJECT

 public:
  explicit LiveTip(QWidget* owner);
  ~LiveTip() override;

  [[nodiscard]] const QString& Text() const { return text_; }
  // Opens the tip, or moves a shown one, for the pointer at global position at, sized to the text.
  void ShowAt(const QPoint& at, const QString& text);
  // Changes the text of a shown tip in place.
  void Update(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // Places text_ in line_, or sets shaped_ when it needs the full layout.
  void Layout();
  [[nodiscard]] QPointF Origin() const;  // of the text's baseline
  [[nodiscard]] QSize SizeFor() const;   // the window's size for the laid-out text
  void RestartExpiry();

  QWidget* owner_;
  QString text_;
  int margin_ = 0;           // around the text; the text starts one pixel further in
  GlyphLine line_{QFont()};  // text_ in the tooltip font's glyphs
  double width_ = 0;         // of the laid-out text
  int height_ = 0;           // of its line, taller where a fallback font is
  bool shaped_ = false;      // drawn by the painter's full text layout instead
  QBasicTimer expiry_;       // closes the tip when its text has stood still for a while
};

}  // namespace bw
