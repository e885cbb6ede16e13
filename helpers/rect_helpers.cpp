/*
 * Draws fills, frames, 3-D edges, dividers, text boxes and regions, and copies a part of the
 * screen into a canvas. The compound routines are built from the plain ones and paint in call
 * order, so a fill comes first and the frame or text lands on top of it. FrameSolid, FocusInset
 * and the two dividers share the scratch WorkRect; each of them sets it just before drawing with
 * it, so they must not run on two threads at once. Flags and style numbers are turned into edge
 * kinds first, and an unlisted value ends the routine without drawing.
 */
#include "helpers/rect_helpers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/program.h"
#include "ui/text_draw.h"

namespace bw {
namespace {

// Scratch rectangle of the framing, focus and divider routines; what it holds between calls means
// nothing.
RECT WorkRect;

// The edge kind for an etched flag, or 0 (draw nothing) for a flag that is neither true nor false.
std::uint32_t EtchedKind(std::int16_t etched) {
  if (etched == -1) return EDGE_ETCHED;
  if (etched == 0) return EDGE_BUMP;
  return 0;
}

// Sides past the 32-bit range stop at its ends.
std::int32_t Saturate(std::int64_t v) {
  // The clamp has to come before the cast: 2147483647 + 2 is 2147483649 in 64 bits and comes back
  // as 2147483647, while casting it directly would wrap to -2147483647.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// As with EtchedKind, 0 stands for "draw nothing"; both dividers test for it before they touch
// WorkRect.
std::uint32_t DividerKind(std::int16_t sunken) {
  if (sunken == -1) return BDR_SUNKENOUTER;
  if (sunken == 0) return BDR_RAISEDINNER;
  return 0;
}

}  // namespace

HBRUSH SolidBrush(Color color) {
  return CreateSolidBrush(color);
}

HBRUSH HatchBrush(Color color) {
  return CreateHatchBrush(HS_HORIZONTAL, color);
}

HBRUSH CheckerBrush() {
  // Rows of a one-bit bitmap take two bytes each: alternately 10101010 and 01010101.
  unsigned char bits[64] = {};
  // Each pass writes two rows: i = 1 sets bytes 0 and 2, i = 5 sets bytes 4 and 6, and the last
  // pass, i = 61, sets bytes 60 and 62, still inside the array. The odd bytes pad each row to 16
  // bits and stay 0.
  for (int i = 1; i <= 61; i += 4) {
    bits[i - 1] = 0xAA;
    bits[i + 1] = 0x55;
  }
  const HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits);
  const HBRUSH brush = CreatePatternBrush(bitmap);
  // The brush is used after its bitmap is gone, so this relies on CreatePatternBrush keeping the
  // pattern itself.
  DeleteObject(bitmap);
  return brush;
}

HRGN TriangleRegion(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
                    std::int32_t y3) {
  // A triangle cannot cross itself, so the order of the points does not change which pixels lie
  // inside.
  const POINT points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return CreatePolygonRgn(points, 3, WINDING);
}

HRGN EllipseRegion(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return CreateEllipticRgn(left, top, right, bottom);
}

void FillRegion(Canvas& picture, HRGN region, Color color) {
  const HBRUSH brush = CreateSolidBrush(color);
  // The region stays the caller's and can be filled again; the brush made here is the one thing to
  // delete.
  FillRgn(picture.hDC(), region, brush);
  DeleteObject(brush);
}

void FillRegionBlack(Canvas& picture, HRGN region) {
  FillRegion(picture, region, 0);
}

void CopyRectangle(const RECT& source, RECT& destination) {
  CopyRect(&destination, &source);
}

void InvertRectangle(HDC dc, const RECT& rect) {
  InvertRect(dc, &rect);
}

void FillSolid(HDC dc, const RECT& rect, Color color) {
  const HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FillChecker(HDC dc, const RECT& rect) {
  const HBRUSH brush = CheckerBrush();
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, Color color, std::int16_t double_frame) {
  const HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  // Any value other than 0 counts as true here, unlike the etched and sunken flags, where 1 or 5
  // draws nothing.
  if (double_frame != 0) {
    WorkRect = rect;
    // For {0, 0, 10, 10} the second frame runs along {1, 1, 9, 9}, directly inside the first. It
    // uses the same brush, which therefore is deleted after both.
    InflateRect(&WorkRect, -1, -1);
    FrameRect(dc, &WorkRect, brush);
  }
  DeleteObject(brush);
}

void FillFramed(HDC dc, const RECT& rect, Color fill_color, Color frame_color) {
  // The fill covers the border pixels too, so the frame has to be drawn after it.
  FillSolid(dc, rect, fill_color);
  FrameSolid(dc, rect, frame_color, 0);
}

void FillLabel(HDC dc, RECT& rect, std::string_view text, std::int32_t code, Color fill_color) {
  FillSolid(dc, rect, fill_color);
  DrawTextAligned(dc, rect, text, code);
}

void FillFramedText(HDC dc, RECT& rect, std::string_view text, std::int32_t code, Color fill_color,
                    Color frame_color) {
  FillSolid(dc, rect, fill_color);
  FrameSolid(dc, rect, frame_color, 0);
  // The text goes into a copy: shrinking and growing back would not restore a side that the
  // shrinking stopped at the end of the 32-bit range.
  RECT inner = rect;
  // Left 10 and right 70 become 12 and 68; top and bottom stay. One of the two pixels is the
  // frame's, the other leaves a gap of fill before the text.
  InflateRect(&inner, -2, 0);
  DrawTextAligned(dc, inner, text, code);
}

// Crossed sides are not checked for: {0, 0, 20, 20} with inset 15 is passed on as {15, 15, 5, 5}.
void FocusInset(HDC dc, const RECT& rect, std::int32_t inset) {
  // -inset does not fit 32 bits for the smallest inset: inset in 64 bits, sides saturated.
  SetRect(&WorkRect, Saturate(std::int64_t{rect.left} + inset), Saturate(std::int64_t{rect.top} + inset),
          Saturate(std::int64_t{rect.right} - inset), Saturate(std::int64_t{rect.bottom} - inset));
  DrawFocusRect(dc, &WorkRect);
}

void ShowRectangle(const RECT& rect) {
  // Each arg() fills the lowest marker still left, so the calls must stay in the order of the
  // markers.
  MsgBox(QStringLiteral("Left=%1 Top=%2 Right=%3 Bottom=%4")
             .arg(rect.left)
             .arg(rect.top)
             .arg(rect.right)
             .arg(rect.bottom),
         QStringLiteral("The Rectangle specs are"));
}

void EtchedEdge(HDC dc, RECT& rect, std::int32_t border_flags, std::int16_t etched) {
  const std::uint32_t kind = EtchedKind(etched);
  if (kind == 0) return;
  DrawEdge(dc, &rect, kind, static_cast<std::uint32_t>(border_flags));
}

void EtchedFrame(HDC dc, RECT& rect, std::int16_t etched) {
  EtchedEdge(dc, rect, static_cast<std::int32_t>(BF_RECT), etched);
}

void RaisedEdge(HDC dc, RECT& rect, std::int32_t style) {
  switch (style) {
    case 0:
      DrawEdge(dc, &rect, BDR_RAISEDOUTER, BF_RECT);
      break;
    case 1:
      DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
      break;
    case 2:
      // EDGE_RAISED combines the raised outer and raised inner edges, so style 2 gives both in one
      // call.
      DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
      break;
    default:
      break;
  }
}

void SunkenEdge(HDC dc, RECT& rect, std::int32_t style) {
  switch (style) {
    case 0:
      DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
      break;
    case 1:
      DrawEdge(dc, &rect, BDR_SUNKENINNER, BF_RECT);
      break;
    case 2:
      DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
      break;
    default:
      break;
  }
}

void VerticalDivider(HDC dc, std::int32_t x, std::int32_t top, std::int32_t bottom, std::int16_t sunken) {
  const std::uint32_t kind = DividerKind(sunken);
  if (kind == 0) return;
  // x = 10 gives sides 10 and 12, that is columns 10 and 11, one for the left edge and one for the
  // right. Near the end of the range, x = 2147483646 gets the right side 2147483647.
  SetRect(&WorkRect, x, top, Saturate(std::int64_t{x} + 2), bottom);
  DrawEdge(dc, &WorkRect, kind, BF_RECT);
}

void HorizontalDivider(HDC dc, std::int32_t y, std::int32_t left, std::int32_t right, std::int16_t sunken) {
  const std::uint32_t kind = DividerKind(sunken);
  if (kind == 0) return;
  SetRect(&WorkRect, left, y, right, Saturate(std::int64_t{y} + 2));
  DrawEdge(dc, &WorkRect, kind, BF_RECT);
}

bool SavePictureImage(const Canvas& picture, const QString& path) {
  return picture.SavePicture(path);
}

void CaptureScreenArea(const QWidget& source, Canvas& target) {
  // The copy starts at (1, 1), so an earlier picture could otherwise remain in row 0 and column 0.
  target.Cls();
  const double tx = TwipsPerPixelX;
  const double ty = TwipsPerPixelY;
  // A window's place and size are those of its frame on the screen, title bar and borders included.
  double source_left = LeftTwips(source);
  double source_top = TopTwips(source);
  double source_width = WidthTwips(source);
  double source_height = HeightTwips(source);
  if (source.isWindow()) {
    // The frame comes in pixels and is turned into twips, so that both kinds of source go through
    // the same conversion below.
    const QRect frame = source.frameGeometry();
    source_left = frame.x() * tx;
    source_top = frame.y() * ty;
    source_width = frame.width() * tx;
    source_height = frame.height() * ty;
  }
  const std::int32_t left = RoundToInt32(source_left / tx);
  const std::int32_t top = RoundToInt32(source_top / ty);
  // The 5 pixels are added before rounding: at 15 twips per pixel, 1500 twips give 1500 / 15 + 5 =
  // 105.
  const std::int32_t width = RoundToInt32(source_width / tx + 5);
  const std::int32_t height = RoundToInt32(source_height / ty + 5);
  // The sizing comes before target.hDC() is asked for, so the copy goes to the canvas at its new
  // size.
  SetWidthTwips(target, width * tx);
  SetHeightTwips(target, height * ty);

  // The window context of 0 is that of the whole screen, which is why left and top are screen
  // pixels; it has to be given back with ReleaseDC.
  const HDC screen = GetWindowDC(0);
  BitBlt(target.hDC(), 1, 1, width, height, screen, left, top, SRCCOPY);
  ReleaseDC(0, screen);
}

}  // namespace bw
