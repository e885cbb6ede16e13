#pragma once

#include <vector>

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>

namespace bw {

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

  // Loads the form if it was not loaded yet, then shows it.
  void Show();
  [[nodiscard]] bool Loaded() const { return loaded_; }

  // Outer size and place in twips (the frame included).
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

 private:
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
};

}  // namespace bw
