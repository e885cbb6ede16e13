#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <QFont>
#include <QImage>

#include "ui/color.h"

namespace bw {

// Our own small set of the classic Windows drawing functions, with their argument orders, working on
// the images of our canvases. Results follow the classic conventions (non-zero for success).

struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A device context: an image to draw on, the font selected into it and its text colour. Every
// function that draws on the image counts one change, so whoever owns the image can tell that it
// needs showing again without the functions knowing who that is.
struct DeviceContext {
  QImage* image = nullptr;    // what the functions draw on
  QFont font;                 // used by DrawTextA
  Color text_color = 0;        // used by DrawTextA
  std::uint64_t changes = 0;  // drawing calls made so far
};
using HDC = DeviceContext*;

// Brushes, bitmaps and regions are handles into one table that counts the live objects, so a test
// can check that a routine freed everything it made. 0 is no object.
using HGDIOBJ = std::uint32_t;
using HBRUSH = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
// Screen device contexts from GetWindowDC count as live until released.
[[nodiscard]] int LiveGdiObjects();

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// DrawTextA format flags.
inline constexpr std::uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2,
                               DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_SINGLELINE = 0x20;

// DrawEdge edge kinds and border flags.
inline constexpr std::uint32_t BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4,
                               BDR_SUNKENINNER = 0x8;
inline constexpr std::uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;  // 5
inline constexpr std::uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;  // 10
inline constexpr std::uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;  // 6
inline constexpr std::uint32_t EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;    // 9
inline constexpr std::uint32_t BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8,
                               BF_RECT = 0xF;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int WINDING = 2;

// Copies a w × h block from src at (sx, sy) to dest at (x, y); src may be dest (overlap is handled).
int BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop);

// Draws count characters of text, one byte each in the Latin-1 code page (all of it when count is
// −1), in the DC's font and text colour on a transparent background, placed in the rectangle by the
// format flags above (the vertical ones only with DT_SINGLELINE; lines otherwise break at line
// feeds), clipped to it; returns the text's height.
int DrawTextA(HDC dc, std::string_view text, int count, RECT* rect, std::uint32_t format);

int SetRect(RECT* rect, int left, int top, int right, int bottom);
int CopyRect(RECT* dest, const RECT* src);
int InflateRect(RECT* rect, int dx, int dy);
// The rectangle's right and bottom edges are exclusive, as in the classic functions.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
int InvertRect(HDC dc, const RECT* rect);
// Edges in the button-face scheme: light and highlight on the top-left, shadow and dark shadow on
// the bottom-right for raised edges, the other way round for sunken ones. The outer ring lies on the
// rectangle's border and the inner ring inside it (a lone inner ring on the border); the bottom and
// right sides own the corners they share with the top and left. The rectangle is not changed.
int DrawEdge(HDC dc, RECT* rect, std::uint32_t edge, std::uint32_t flags);
int DrawFocusRect(HDC dc, const RECT* rect);

// The whole screen's device context (window 0), a snapshot taken now; release it when done.
[[nodiscard]] HDC GetWindowDC(int window);
int ReleaseDC(int window, HDC dc);
// Tests replace the screen with an image of their own; an empty function restores the real screen.
void SetScreenSource(std::function<QImage()> source);

[[nodiscard]] HBRUSH CreateSolidBrush(Color color);
// Horizontal hatching only (other styles give 0): a line in the colour on every eighth row of the
// image (rows 0, 8, 16, ...); the rows between keep what they show.
[[nodiscard]] HBRUSH CreateHatchBrush(int style, Color color);
// A one-bit bitmap: each row takes whole 16-bit words (two bytes for up to 16 pixels), highest bit
// first. Used as a pattern brush, a set bit paints white and a clear bit black; the tile is anchored
// at the image's origin. Only 1 plane of 1 bit per pixel, up to 2048 × 2048, is made (else 0).
[[nodiscard]] HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bits_per_pixel,
                                   const void* bits);
[[nodiscard]] HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Region corners are kept within the 16-bit range; pixels on a region's right and bottom edges lie
// outside it.
[[nodiscard]] HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
[[nodiscard]] HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
int FillRgn(HDC dc, HRGN region, HBRUSH brush);
int DeleteObject(HGDIOBJ object);

}  // namespace bw
