#pragma once

#include <functional>

#include <QFont>
#include <QImage>
#include <QWidget>

class QMenu;

#include "ui/color.h"
#include "ui/gdi.h"

namespace bw {

class LiveTip;
class Raster;

// A picture box: a raster canvas inside the classic sunken 3-D border, 2 pixels on each side, so the
// inner drawing area (ScaleWidth × ScaleHeight) is 4 pixels smaller than the control each way.
// Coordinates are inner pixels, x rightwards and y downwards from 0, single precision, rounded half
// to even to whole pixels.
//
// Drawing goes into a QImage (lines and circles through ui/rasterizer.h, text with a non-antialiased
// QPainter); the widget only shows that image, so every canvas keeps its drawing when it is covered
// and uncovered (persistent or not). When the control is resized the image keeps its top-left part
// and the rest takes the background colour. The widget and its dirty areas are in canvas.cpp, the
// device context in canvas_dc.cpp, the hover values in canvas_hover.cpp, copy and save in
// canvas_save.cpp.
class Canvas : public QWidget {
  Q_OBJECT

 public:
  Canvas(QWidget* parent, const QRect& place);

  // State of the pen, the text and the background.
  Color BackColor() const { return back_color_; }
  void SetBackColor(Color color);  // also clears, as the classic toolkit does
  Color ForeColor() const { return fore_color_; }
  void SetForeColor(Color color) { fore_color_ = color; }
  std::int16_t DrawWidth() const { return draw_width_; }
  void SetDrawWidth(std::int16_t width);  // below 1 counts as 1
  double FontSize() const { return font_size_; }
  void SetFontSize(double points);
  void SetFont(const QString& family, double points, bool bold = false);
  float CurrentX = 0;  // where Print draws next, inner pixels
  float CurrentY = 0;

  // Inner size in pixels.
  [[nodiscard]] float ScaleWidth() const;
  [[nodiscard]] float ScaleHeight() const;

  // Persistent drawing flag of the form definitions; both kinds keep their drawing here.
  bool AutoRedraw = false;

  // Fills the canvas with the background colour; the text position returns to (0, 0).
  void Cls();
  // A line at the pen width, in the given colour or else the pen colour, clipped to the canvas.
  // Width 1 takes one pixel per step along the longer axis, both end points included; a wider pen
  // covers every pixel within DrawWidth / 2 of the segment, with round caps, measured from the pixel
  // for odd widths and from its lower-right corner for even ones, so a level or upright line covers
  // exactly DrawWidth rows or columns (for width w, rows y − w / 2 to y + (w − 1) / 2 of a level
  // line at y), whichever way it is drawn.
  void Line(float x1, float y1, float x2, float y2);
  void Line(float x1, float y1, float x2, float y2, Color color);
  // A circle outline with the pen centred on its path: pixels whose distance d from the centre lies
  // within radius ± DrawWidth / 2 (d ≥ 0), so radius r at width 2r covers the whole disc of radius 2r.
  void Circle(float x, float y, float radius);
  void Circle(float x, float y, float radius, Color color);
  void PSet(float x, float y, Color color);
  // Copies a picture drawn elsewhere onto the canvas, its top-left corner at inner pixel (x, y), as
  // it is (no blending); what falls outside the canvas is left out.
  void PaintPicture(const QImage& picture, int x, int y);
  // Draws the text at (CurrentX, CurrentY), its top-left corner there, in the pen colour and the
  // canvas font, on a transparent background; CurrentY then moves to the next line.
  void Print(const QString& text);

  // The device context of the image: the current font selected, the pen colour as text colour.
  // Drawing on it is shown like the canvas's own drawing, one repaint for a run of calls made
  // before the next turn of the event loop.
  [[nodiscard]] HDC hDC();

  // Brings one area of the picture (inner pixels) up to date: fills it with the background colour,
  // then runs draw, during which Line and Circle paint only inside the area (pixel for pixel what
  // they would paint there without it) and ask for no repaint; the area is repainted once after.
  void Redraw(const QRect& area, const std::function<void()>& draw);

  // Shows the image on the screen at once; when nothing has been drawn since the last paint the
  // screen already shows it and no paint is made.
  void Refresh();

  // Asks for one repaint, however many drawing calls come before it. With an area (inner pixels)
  // only that part is painted again.
  void Changed();
  void Changed(const QRect& area);

  // Moves the picture `pixels` to the left, as a copy of itself from x = pixels to x = 0 does: the
  // columns at the right edge keep their pixels. What the screen shows moves with it, so only the
  // uncovered columns are painted again where the platform can move pixels on the screen.
  void ScrollLeft(int pixels);

  // Writes the image as a Windows bitmap file at exactly this path; false when that fails.
  [[nodiscard]] bool SavePicture(const QString& path) const;

  // The inner image, for tests and for the screenshots.
  [[nodiscard]] const QImage& Image() const { return image_; }

  // With on, the image holds the screen's pixels (its device pixel ratio set), so a picture drawn
  // straight into it with a QPainter keeps its text and lines sharp on a high-density screen; its
  // size in window pixels is the inner size. Line, Circle, PSet and Print count image pixels, so
  // such a canvas draws through the image alone. Off (the default), one image pixel per window pixel.
  void SetScreenResolution(bool on);

  // Hover values: the text of the tooltip for the inner pixel (x, y) under the pointer; an empty
  // text shows none. Without a function the canvas shows no tooltips. With one, tooltips come up
  // whether or not the canvas's window is active (for the whole window: Qt decides per window).
  using HoverText = std::function<QString(int x, int y)>;
  void SetHoverText(HoverText text);
  // Call right after drawing: a tooltip this canvas is showing takes the text for the pointer's
  // place in the new picture, in place, without closing and opening again.
  void RefreshHover();
  // The text of the tooltip this canvas is showing now; empty when none is up.
  [[nodiscard]] QString HoverShown() const;
  // The tooltip's window, for tests and the screenshots; null before the first tooltip.
  [[nodiscard]] QWidget* HoverTip() const;

  // The picture's name for files, such as "xor-error-chart"; the save dialog offers it with ".png".
  void SetPictureName(const QString& name) { picture_name_ = name; }
  [[nodiscard]] QString PictureName() const { return picture_name_; }

  // The context menu's two commands. CopyPicture puts the image on the clipboard; SavePictureAs asks
  // for a path (empty: cancelled) and writes the image there as PNG. The dialog opens in the user's
  // Pictures folder (home without one) the first time in a run, then where the last picture went.
  void CopyPicture();
  void SavePictureAs();
  // Writes the image as PNG with WriteFileAtomically, so a failure (a full disk too) leaves no
  // partial file and keeps an existing one. On failure a message box names the path and the reason
  // ("No space left on device"), and the result is false.
  bool SavePng(const QString& path);

  // More commands for the context menu, after Copy and Save: gets the menu and the inner pixel
  // the menu was opened at.
  using MenuExtras = std::function<void(QMenu& menu, QPoint at)>;
  void SetMenuExtras(MenuExtras extras) { menu_extras_ = std::move(extras); }

  // The save dialog: gets the parent and the suggested path (folder and name), gives the chosen path
  // or an empty text. Tests replace it; an empty function restores the standard file dialog.
  // Setting it also forgets the folder of the last save, as a new run would.
  using SaveDialog = std::function<QString(QWidget* parent, const QString& suggested)>;
  static void SetSaveDialog(SaveDialog dialog);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FitImage();                        // brings the image to the inner size of the widget
  [[nodiscard]] QRect InnerRect() const;  // where the image is shown, inside the border
  void TakeDcChanges();                   // asks for a repaint when the device context drew
  [[nodiscard]] Raster PenRaster();       // the image for Line and Circle, clipped while redrawing

  QImage image_;                             // the inner drawing area
  DeviceContext dc_;                         // handed out by hDC
  Color back_color_ = SysColor::ButtonFace;  // Cls fills with it
  Color fore_color_ = SysColor::ButtonText;  // pen and text colour
  std::int16_t draw_width_ = 1;              // pen width in pixels, at least 1
  double font_size_ = 8.25;                  // points
  QFont font_;                               // family, size and weight of Print and hDC
  bool repaint_pending_ = false;             // an update has been asked for and not yet painted
  std::uint64_t dc_changes_seen_ = 0;        // dc_.changes when last looked at
  bool dc_check_queued_ = false;             // TakeDcChanges will run at the next turn of the loop
  HoverText hover_text_;                     // tooltip text at a pixel; none without it
  QPoint hover_at_;                          // where the pointer was at the last tooltip, widget pixels
  LiveTip* tip_ = nullptr;                   // the tooltip window, made at the first hover, a child
  MenuExtras menu_extras_;                   // the window's own context commands; none without it
  QString picture_name_;                     // file name offered by Save Picture As, without ".png"
  QRect dirty_;                              // the inner pixels asked for since the last paint
  QRect clip_;                               // the area Redraw is drawing; null otherwise
  bool screen_resolution_ = false;           // the image holds the screen's pixels
};

// The image encoded in `format` ("PNG", "BMP") and written with WriteFileAtomically: empty on
// success, otherwise the reason.
[[nodiscard]] QString WriteImageFile(const QString& path, const QImage& image, const char* format);

// Save Picture As for any picture: asks for a path as a canvas's context menu does (its dialog, its
// folders, `name` with ".png" suggested) and writes the image there as PNG, saying a failure in a
// message. True when the picture was saved.
bool SaveImageAs(QWidget* parent, const QImage& image, const QString& name);

}  // namespace bw
