#pragma once

#include <cstdint>
#include <string_view>

#include <QString>
#include <QWidget>

#include "ui/color.h"
#include "ui/gdi.h"

namespace bw {

class Canvas;

// Small drawing routines over our Windows-like drawing functions. A routine that makes a brush or a
// bitmap for its own drawing deletes it before it returns; the ones that return an object hand it
// to the caller, who deletes it with DeleteObject. Results of the drawing functions are not looked at.

// A solid brush of the colour; the caller deletes it.
[[nodiscard]] HBRUSH SolidBrush(Color color);
// A brush of horizontal hatching in the colour; the caller deletes it.
[[nodiscard]] HBRUSH HatchBrush(Color color);
// A pattern brush of the 8 × 8 one-pixel checkerboard, white where x + y is even and black elsewhere
// (x and y counted from 0 in each cell); the caller deletes it.
[[nodiscard]] HBRUSH CheckerBrush();

// The triangle through the three points in this order, filled by the winding rule; the caller
// deletes it.
[[nodiscard]] HRGN TriangleRegion(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                  std::int32_t x3, std::int32_t y3);
// The ellipse inside the bounding box left, top, right, bottom (right and bottom exclusive, as for
// rectangles); the caller deletes it.
[[nodiscard]] HRGN EllipseRegion(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom);

// Fills the region on the picture in the colour, or in black.
void FillRegion(Canvas& picture, HRGN region, Color color);
void FillRegionBlack(Canvas& picture, HRGN region);

// destination := source.
void CopyRectangle(const RECT& source, RECT& destination);
// Inverts the colours inside the rectangle.
void InvertRectangle(HDC dc, const RECT& rect);
// Fills the rectangle in the colour, or with the checker pattern.
void FillSolid(HDC dc, const RECT& rect, Color color);
void FillChecker(HDC dc, const RECT& rect);
// A one-pixel frame in the colour just inside the rectangle; when double_frame is not 0, a second
// frame inside the first, so a two-pixel frame.
void FrameSolid(HDC dc, const RECT& rect, Color color, std::int16_t double_frame);
// Fills the rectangle and frames it with one pixel.
void FillFramed(HDC dc, const RECT& rect, Color fill_color, Color frame_color);
// Fills the rectangle, then draws the text placed by the keypad code (7 8 9 top, 4 5 6 middle,
// 1 2 3 bottom; any other code draws no text).
void FillLabel(HDC dc, RECT& rect, std::string_view text, std::int32_t code, Color fill_color);
// Fills and frames the rectangle, then draws the text keeping 2 pixels from its left and right sides.
// The caller's rectangle is never changed, at any coordinates.
void FillFramedText(HDC dc, RECT& rect, std::string_view text, std::int32_t code, Color fill_color,
                    Color frame_color);
// The dotted focus frame inside the rectangle, inset pixels in from each side (out for a negative
// inset); sides past the 32-bit range stop at its ends.
void FocusInset(HDC dc, const RECT& rect, std::int32_t inset);
// A message box "The Rectangle specs are" reading "Left=10 Top=20 Right=110 Bottom=70".
void ShowRectangle(const RECT& rect);

// 3-D edges. The flags etched and sunken are 0 for false and -1 for true; any other flag, and any
// style not listed, draws nothing.
// Etched (-1) or bumped (0) edge on the sides that border_flags names (BF_LEFT ... BF_RECT).
void EtchedEdge(HDC dc, RECT& rect, std::int32_t border_flags, std::int16_t etched);
// The same on all four sides.
void EtchedFrame(HDC dc, RECT& rect, std::int16_t etched);
// Style 0 raised outer, 1 raised inner, 2 both.
void RaisedEdge(HDC dc, RECT& rect, std::int32_t style);
// Style 0 sunken outer, 1 sunken inner, 2 both.
void SunkenEdge(HDC dc, RECT& rect, std::int32_t style);
// A two-pixel line from (x, top) down to bottom: a sunken outer edge (-1) or a raised inner one (0).
// At the right end of the 32-bit range the line's right side stops there.
void VerticalDivider(HDC dc, std::int32_t x, std::int32_t top, std::int32_t bottom, std::int16_t sunken);
// A two-pixel line from (left, y) across to right, drawn like VerticalDivider.
void HorizontalDivider(HDC dc, std::int32_t y, std::int32_t left, std::int32_t right, std::int16_t sunken);

// Writes the picture's image as a Windows bitmap to exactly this path; false when that failed.
[[nodiscard]] bool SavePictureImage(const Canvas& picture, const QString& path);

// Clears the target, sizes it to the source's screen area plus 5 pixels to the right and below and
// copies that area of the screen to (1, 1) of the target. A window's area is its whole frame on the
// screen, title bar and borders included; a control's Left and Top are taken as a place on the
// screen as they stand.
void CaptureScreenArea(const QWidget& source, Canvas& target);

}  // namespace bw
