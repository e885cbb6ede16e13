#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/curves.h"

class QAction;

namespace bw {

// What a window calls what its curves show.
struct CurvesText {
  QString unit = "round";  // one step of the x axis: "round", "batch", "epoch"
  QString units;           // more than one; empty: the unit with an "s"
  QString axis = "error";  // the title of the error axis: "total error", "average error", "loss"
  QString first;           // the names of a run's two series in the legend and the hover text, for
  QString second;          // curves where some run has a second one: "training loss", "test loss"
  [[nodiscard]] QString Units() const { return units.isEmpty() ? unit + "s" : units; }
};

// What a Learning Curves picture shows and where: the plot area in image pixels and the rounds and
// errors at its edges. Drawing and hovering both go through it, so they always agree.
struct CurvesFrame {
  QRect plot;                     // the plot area inside the image
  QRect legend;                   // the legend's place above the plot; empty when there is no room for one
  double x0 = 0, x1 = 1;          // rounds at the left and right edges of the plot
  double y0 = 0, y1 = 1;          // errors at the bottom and top edges (both > 0 on a logarithmic axis)
  bool log = true;                // a logarithmic error axis
  bool align = false;             // x counts the rounds since each run began, so that runs overlay
  double log_y0 = 0, log_y1 = 0;  // log10 of y0 and y1, worked out once

  [[nodiscard]] double X(double round) const;
  [[nodiscard]] double Y(double error) const;  // errors at or below the axis go to its bottom
  [[nodiscard]] double RoundAt(double x) const;
  [[nodiscard]] double ErrorAt(double y) const;
  // What is subtracted from a round of the run to place it on the x axis: 0, or the round before
  // the run began when the runs are aligned.
  [[nodiscard]] double Shift(const Curves::Run& run) const {
    return align ? static_cast<double>(run.begin_round) - 1 : 0.0;
  }
};

// A part of the rounds and errors to show instead of everything (a zoom).
struct CurvesZoom {
  double x0, x1, y0, y1;
};

// The frame for an image of this size: everything held, or the zoom; the runs aligned at their
// start or not. The legend takes the lines above the plot it needs, up to about a third of the
// image's height.
[[nodiscard]] CurvesFrame FrameFor(const Curves& curves, QSize size, bool log,
                                   const std::optional<CurvesZoom>& zoom, bool align = false);

// Draws axes with ticks and grid, the x axis named by the unit (with "since the run began" when
// aligned) and the error axis by the axis title, one curve per run in its own colour (a second
// series dashed), and the legend above the plot. A non-finite error is drawn at the top of the plot
// in the chart's diverged red.
void DrawCurves(QImage& image, const Curves& curves, const CurvesFrame& frame, const CurvesText& text);
void DrawCurves(QImage& image, const Curves& curves, const CurvesFrame& frame, const QString& unit);

// The run colour for a run number (a fixed cycle of ten well-separated colours).
[[nodiscard]] QRgb RunColor(std::int32_t run_number);

// How far from a point the pointer may rest or click and still take it, in pixels.
inline constexpr int kCurvePointReach = 6;

// The point of a curve nearest to pixel p, if one lies within reach pixels.
struct CurvePoint {
  std::size_t run = 0;  // index into Curves::Runs()
  std::int64_t round = 0;
  float error = 0;
  bool second = false;  // a point of the run's second series
};
[[nodiscard]] std::optional<CurvePoint> CurvePointAt(const Curves& curves, const CurvesFrame& frame, QPoint p,
                                                     int reach);

// The hover text of a point: "run 2 (Reset Weights, seed 7), round 312: error 0.0151" (with the
// unit "round"), or "… : diverged" for a non-finite error. A point of a run with two series names
// its series: "…, epoch 12: test loss 0.31".
[[nodiscard]] QString CurvePointText(const Curves& curves, const CurvePoint& point, const CurvesText& text);
[[nodiscard]] QString CurvePointText(const Curves& curves, const CurvePoint& point, const QString& unit);

// The Learning Curves window: the curves of the window that owns it, redrawn at most 30 times a
// second and only when they changed. Wheel zooms around the pointer, a dragged box zooms to it, a
// double-click shows everything again. A click on a point of the current run offers to go back to
// that round when the owner can. Runs are aligned at their start while more than one run has
// points, unless the user chose otherwise on the context menu.
class LearningCurves : public QWidget {
  Q_OBJECT

 public:
  // curves must outlive the window; unit names the x axis ("round" or "batch").
  LearningCurves(const Curves& curves, const QString& unit, QWidget* parent = nullptr);
  LearningCurves(const Curves& curves, CurvesText text, QWidget* parent = nullptr);

  // Whether a round can still be gone back to, and going back to it; unset: never offered.
  std::function<bool(std::int64_t round)> CanGoBack;
  std::function<void(std::int64_t round)> GoBack;
  // The owner's Export Curves as CSV command, offered on the context menu too; unset: not offered.
  std::function<void()> ExportCsv;

  // What a click on a point of the current run offers: "&Go Back to Round 312" ("Batch" in a window
  // whose unit is the batch).
  [[nodiscard]] QString GoBackCommand(std::int64_t round) const;

  // Call when the curves changed; the picture follows within a frame.
  void CurvesChanged();

  void SetLogarithmic(bool log);
  [[nodiscard]] bool Logarithmic() const { return log_; }
  // What the picture calls its axes and series.
  [[nodiscard]] const CurvesText& Text() const { return text_; }
  // "Align Runs at Their Start": the user's choice, which holds from then on.
  void SetAligned(bool align);
  [[nodiscard]] bool Aligned() const;
  void ResetZoom();

  // The picture as last drawn (drawn now if anything changed), for copying, saving and tests.
  const QImage& Picture();
  [[nodiscard]] CurvesFrame Frame() const { return frame_; }

  void CopyPicture();
  void SavePictureAs();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Render();  // brings image_ up to date
  void OfferGoBack(const CurvePoint& point, QPoint global);

  const Curves& curves_;
  CurvesText text_;
  bool log_ = true;
  std::optional<bool> align_;  // the user's choice; unset: aligned while more than one run has points
  bool drawn_align_ = false;   // whether image_ is aligned
  std::optional<CurvesZoom> zoom_;
  QImage image_;                                     // what paintEvent shows
  CurvesFrame frame_;                                // image_'s frame
  std::uint64_t drawn_version_ = ~std::uint64_t{0};  // Curves::Version() of image_
  bool stale_ = true;                                // size, scale or zoom changed since image_ was drawn
  QTimer pace_;                                      // holds redraws to 30 a second
  std::optional<QPoint> drag_from_;                  // where a zoom box started
  QPoint drag_to_;
};

}  // namespace bw
