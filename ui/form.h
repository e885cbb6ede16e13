#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStatusBar;

namespace bw {

class Canvas;
class StatusText;

// Shows a companion window (Explain Step, a map, the curves, help) in front, with the keyboard;
// Esc and Ctrl+W close it. At its first showing it is made to fit the screen.
void ShowCompanion(QWidget& window);

// A top-level window. Controls are placed absolutely, in pixels of the client area. The outer size
// is the client size plus the frame: 8 pixels wide and 28 tall (title bar and borders).
//
// Events: Load runs once, before the form is first shown; Resize at the first showing and after
// every change of size; Unload when the form closes. Unload runs once per load: a closed form that
// is shown again loads again. A fixed form keeps the size it has when first shown or that the
// outer-size setters give it.
class Form : public QWidget {
  Q_OBJECT

 public:
  enum class Border { Fixed, Sizable };

  explicit Form(Border border);

  // Loads the form if it was not loaded yet, then shows it. A fixed form with bars that is larger
  // than the screen's free area (its title bar and borders counted) opens no larger than that area,
  // and its Area() scrolls inside it, every control at its designed pixels; one that fits is shown
  // as it is.
  void Show();
  [[nodiscard]] bool Loaded() const { return loaded_; }

  // Window chrome beyond the form's design: a menu bar (File, Edit, View, `command_menu`, Help)
  // above the area the controls were placed in and a status bar below it. The controls move into
  // Area(), a widget of the client size at the client area's place on the screen; the window grows
  // by the bars' heights and moves up by the menu bar's, so every control keeps its pixels and its
  // place on the screen. File ends with Quit (Ctrl+Q), which closes the form, whatever is added to
  // File later. Call once, after the controls are made; without it Area() is the form itself.
  void AddBars(const QString& command_menu);
  // The widget that holds the controls: the form's designed client area.
  [[nodiscard]] QWidget* Area() { return area_ ? area_ : this; }
  [[nodiscard]] QMenuBar* MenuBar() const { return menu_bar_; }
  [[nodiscard]] QStatusBar* StatusBar() const { return status_bar_; }
  [[nodiscard]] QMenu* FileMenu() const { return menus_[0]; }
  [[nodiscard]] QMenu* EditMenu() const { return menus_[1]; }
  [[nodiscard]] QMenu* ViewMenu() const { return menus_[2]; }
  [[nodiscard]] QMenu* HelpMenu() const { return menus_[4]; }
  // The status bar reads the window's own state, then the extra text (such as a file name) after a
  // middle dot when there is one. The state is worked out by `source` only when the status bar
  // paints or StatusShown reads it; StatusChanged says that the source's text may have changed, and
  // the status bar shows a change at most four times a second: a count that changes with every
  // round is read at a glance, and each showing costs a paint and the display's time.
  void SetStatusSource(std::function<QString()> source);
  void StatusChanged();
  void SetStatusExtra(const QString& text);
  [[nodiscard]] QString StatusShown() const;
  // Copy Picture (Edit) and Save Picture As… (File) for each picture, under the given names.
  void AddPictureCommands(const std::vector<std::pair<QString, Canvas*>>& pictures);

  // Outer size and place in twips (the frame included; the bars are not counted, so these are the
  // designed outer size).
  [[nodiscard]] int OuterWidthTwips() const;
  [[nodiscard]] int OuterHeightTwips() const;
  void SetOuterWidthTwips(double twips);
  void SetOuterHeightTwips(double twips);

  // Docked controls span their whole edge; the first docked takes its edge first, so a control
  // docked to the bottom before one docked to the right spans the full width, and the right one the
  // height above it. The other dimension is the control's own and can still be set; call
  // ApplyDocking after setting it. Docking never changes it: a form too small for the control cuts
  // it off at the form's edge, and the control shows whole again when the form grows.
  enum class Dock { Bottom, Right };
  void DockControl(QWidget* control, Dock edge);
  void ApplyDocking();

  // A paced form paints its changes at most once per frame of its screen (its refresh rate):
  // controls that change a thousand times a second then cost one paint per frame, and the screen
  // ends up showing the same. Unpaced (the default), changes paint at the next turn of the event
  // loop and repaint() paints at once; paced, repaint() too waits for the frame.
  void SetPaintPaced(bool paced);
  [[nodiscard]] bool PaintPaced() const { return paint_paced_; }

 protected:
  virtual void Load() {}
  virtual void Unload() {}
  virtual void Resize() {}

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

  // The fourth menu: Train or Run.
  [[nodiscard]] QMenu* CommandMenu() const { return menus_[3]; }

 private:
  [[nodiscard]] int BarsHeight() const;
  void FitScreen();  // a fixed window larger than the screen: the area scrolls in a smaller one
  void PlaceBars();  // the menu bar on top, the area below it, the status bar at the bottom

  struct Docked {
    QWidget* control;
    Dock edge;
  };

  Border border_;                // fixed forms cannot be resized by the user
  bool loaded_ = false;          // Load has run
  bool shown_ = false;           // the first Resize has run
  std::vector<Docked> docked_;   // in docking order
  bool paint_paced_ = false;
  QElapsedTimer last_paint_;     // when a paced form last painted its changes
  QBasicTimer frame_due_;        // paints the changes held back, when their frame is due
  QBasicTimer status_due_;       // shows a status change held back, when its quarter second is over
  QElapsedTimer status_shown_;   // since the status bar last took its text
  QWidget* area_ = nullptr;      // holds the controls once AddBars has run
  QScrollArea* scroll_ = nullptr;  // holds the area in a window smaller than it; none otherwise
  QMenuBar* menu_bar_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  StatusText* status_ = nullptr;  // the status bar's text
  QMenu* menus_[5] = {};          // File, Edit, View, Train or Run, Help
  void RefreshStatus();           // the status bar takes its text anew if it may have changed
  std::function<QString()> status_source_;  // the window's own state
  bool status_stale_ = false;     // the status bar may show an old text
  QString status_extra_;          // shown after it, such as a file name
};

}  // namespace bw
