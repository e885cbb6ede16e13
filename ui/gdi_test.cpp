#include "ui/gdi.h"

#include <array>

#include <gtest/gtest.h>

#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {
namespace {


// A 40 × 30 white canvas and its device context; every test must leave no object alive.
class GdiTest : public ::testing::Test {
 protected:
  GdiTest() : canvas(nullptr, QRect(0, 0, 44, 34)), start(LiveGdiObjects()) {
    canvas.SetBackColor(kWhite);
    dc = canvas.hDC();
  }
  ~GdiTest() override { EXPECT_EQ(LiveGdiObjects(), start); }
  Color At(int x, int y) const { return FromQColor(QColor(canvas.Image().pixel(x, y))); }
  int Count(Color color) const {
    int n = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x)
        n += At(x, y) == color;
    }
    return n;
  }

  Canvas canvas;
  int start;
  HDC dc = nullptr;
};

TEST_F(GdiTest, ObjectsAreCountedUntilDeleted) {
  const HBRUSH brush = CreateSolidBrush(kRed);
  const HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
  const std::array<std::uint8_t, 2> row{0xFF, 0};
  const HBITMAP bitmap = CreateBitmap(8, 1, 1, 1, row.data());
  const HBRUSH pattern = CreatePatternBrush(bitmap);
  const HRGN ellipse = CreateEllipticRgn(0, 0, 10, 10);
  EXPECT_EQ(LiveGdiObjects(), start + 5);
  EXPECT_NE(brush, 0u);
  EXPECT_NE(brush, hatch);
  EXPECT_EQ(DeleteObject(bitmap), 1);  // the pattern brush keeps its own copy
  EXPECT_EQ(DeleteObject(bitmap), 0);  // a handle that is gone is unknown
  EXPECT_EQ(DeleteObject(0), 0);
  RECT r{0, 0, 8, 1};
  EXPECT_EQ(FillRect(dc, &r, pattern), 1);
  EXPECT_EQ(At(0, 0), kWhite);
  for (HGDIOBJ object : {brush, hatch, pattern, ellipse})
    EXPECT_EQ(DeleteObject(object), 1);
  EXPECT_EQ(FillRect(dc, &r, brush), 0);  // deleted brushes draw nothing
  EXPECT_EQ(Count(kRed), 0);
  // Unsupported kinds make no object.
  EXPECT_EQ(CreateHatchBrush(1, kRed), 0u);
  EXPECT_EQ(CreateBitmap(8, 8, 1, 8, nullptr), 0u);
  EXPECT_EQ(CreatePatternBrush(12345), 0u);
}

TEST_F(GdiTest, RectanglesExcludeTheirRightAndBottomEdges) {
  const HBRUSH red = CreateSolidBrush(kRed);
  RECT r;
  SetRect(&r, 2, 3, 6, 8);
  FillRect(dc, &r, red);
  EXPECT_EQ(Count(kRed), 4 * 5);
  EXPECT_EQ(At(2, 3), kRed);
  EXPECT_EQ(At(5, 7), kRed);
  EXPECT_EQ(At(6, 7), kWhite);
  EXPECT_EQ(At(5, 8), kWhite);

  // FrameRect frames (0, 0, 10, 10) and its one-pixel inset (1, 1, 9, 9): a two-pixel frame.
  canvas.Cls();
  const HBRUSH blue = CreateSolidBrush(kBlue);
  SetRect(&r, 0, 0, 10, 10);
  FrameRect(dc, &r, blue);
  RECT inner;
  CopyRect(&inner, &r);
  InflateRect(&inner, -1, -1);
  EXPECT_EQ(inner.left, 1);
  EXPECT_EQ(inner.bottom, 9);
  FrameRect(dc, &inner, blue);
  EXPECT_EQ(Count(kBlue), 100 - 36);
  EXPECT_EQ(At(9, 9), kBlue);
  EXPECT_EQ(At(8, 1), kBlue);
  EXPECT_EQ(At(2, 2), kWhite);
  EXPECT_EQ(At(10, 0), kWhite);

  // Empty, inverted and far-off rectangles draw nothing and cost nothing.
  canvas.Cls();
  for (const RECT& odd : {RECT{5, 5, 5, 9}, RECT{9, 9, 2, 2}, RECT{-2147483647 - 1, 0, 2147483647, 1}}) {
    FillRect(dc, &odd, red);
    FrameRect(dc, &odd, red);
  }
  EXPECT_EQ(Count(kRed), 40);  // only the huge one: its row 0
  RECT huge{2147483600, 2147483600, 2147483647, 2147483647};
  InflateRect(&huge, 100, 100);
  EXPECT_EQ(huge.right, 2147483647);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(GdiTest, InvertAndFocusRectangles) {
  RECT r{1, 1, 4, 3};
  InvertRect(dc, &r);
  EXPECT_EQ(At(1, 1), kBlack);
  EXPECT_EQ(At(3, 2), kBlack);
  EXPECT_EQ(Count(kBlack), 6);

  canvas.Cls();
  SetRect(&r, 10, 10, 20, 16);
  DrawFocusRect(dc, &r);
  EXPECT_EQ(At(10, 10), kBlack);  // x + y even
  EXPECT_EQ(At(11, 10), kWhite);
  EXPECT_EQ(At(19, 15), kBlack);
  EXPECT_EQ(At(19, 14), kWhite);
  EXPECT_EQ(At(12, 12), kWhite);  // inside stays
  EXPECT_EQ(Count(kBlack), 14);   // half of the 28 frame pixels
  DrawFocusRect(dc, &r);          // drawing it again restores the picture
  EXPECT_EQ(Count(kWhite), 40 * 30);
}

TEST_F(GdiTest, HatchAndCheckerPatternBrushes) {
  const HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
  RECT r{0, 0, 40, 30};
  FillRect(dc, &r, hatch);
  for (int y = 0; y < 30; ++y)
    EXPECT_EQ(At(5, y), y % 8 == 0 ? kRed : kWhite) << y;
  DeleteObject(hatch);

  // Rows of two bytes: 0xAA then 0x55 alternately; set bits paint white, clear bits black.
  std::array<std::uint8_t, 64> bits{};
  for (int i = 0; i < 64; i += 4) {
    bits[i] = 0xAA;
    bits[i + 2] = 0x55;
  }
  const HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits.data());
  const HBRUSH checker = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  canvas.SetBackColor(kBlue);
  FillRect(dc, &r, checker);
  DeleteObject(checker);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(At(x, y), (x + y) % 2 == 0 ? kWhite : kBlack) << x << "," << y;
  }
}

TEST_F(GdiTest, PolygonRegionsFillWithTheWindingRule) {
  // A five-pointed star drawn in one stroke: its middle is inside by winding, not by odd-even.
  const std::array<POINT, 5> star{{{20, 0}, {32, 28}, {2, 10}, {38, 10}, {8, 28}}};
  const HRGN region = CreatePolygonRgn(star.data(), 5, WINDING);
  const HBRUSH red = CreateSolidBrush(kRed);
  EXPECT_EQ(FillRgn(dc, region, red), 1);
  EXPECT_EQ(At(20, 15), kRed);  // the middle
  EXPECT_EQ(At(20, 3), kRed);   // the top point
  EXPECT_EQ(At(5, 25), kWhite);
  EXPECT_EQ(At(35, 2), kWhite);
  DeleteObject(region);

  canvas.Cls();
  const std::array<POINT, 3> triangle{{{0, 0}, {20, 0}, {0, 20}}};
  const HRGN tri = CreatePolygonRgn(triangle.data(), 3, WINDING);
  FillRgn(dc, tri, red);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(15, 15), kWhite);
  EXPECT_EQ(At(20, 0), kWhite);  // right and bottom edges stay outside
  DeleteObject(tri);

  canvas.Cls();
  const HRGN ellipse = CreateEllipticRgn(10, 5, 30, 25);
  FillRgn(dc, ellipse, red);
  EXPECT_EQ(At(20, 15), kRed);
  EXPECT_EQ(At(10, 15), kRed);
  EXPECT_EQ(At(29, 15), kRed);
  EXPECT_EQ(At(30, 15), kWhite);
  EXPECT_EQ(At(11, 6), kWhite);  // the corner of the box
  DeleteObject(ellipse);

  // Far corners stay within the 16-bit range, so huge regions are still cheap; empty ones are empty.
  canvas.Cls();
  const HRGN huge = CreateEllipticRgn(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647);
  const HRGN none = CreateEllipticRgn(-2147483647 - 1, 5, -2147483647 - 1, 9);
  FillRgn(dc, none, red);
  EXPECT_EQ(Count(kRed), 0);
  FillRgn(dc, huge, red);
  EXPECT_EQ(Count(kRed), 40 * 30);
  DeleteObject(huge);
  DeleteObject(none);

  // Only the rows and columns on the canvas are worked out: a flat ellipse 60000 pixels wide
  // crosses the whole canvas on its middle rows and leaves its top row empty, and a triangle with
  // corners far outside covers everything.
  canvas.Cls();
  const HRGN flat = CreateEllipticRgn(-30000, 10, 30000, 20);
  FillRgn(dc, flat, red);
  EXPECT_EQ(Count(kRed), 40 * 9);
  EXPECT_EQ(At(0, 11), kRed);
  EXPECT_EQ(At(39, 19), kRed);
  EXPECT_EQ(At(20, 10), kWhite);
  EXPECT_EQ(At(20, 20), kWhite);
  DeleteObject(flat);
  canvas.Cls();
  const std::array<POINT, 3> far{{{-2147483647 - 1, 0}, {2147483647, 0}, {0, 2147483647}}};
  const HRGN cover = CreatePolygonRgn(far.data(), 3, 1);
  FillRgn(dc, cover, red);
  EXPECT_EQ(Count(kRed), 40 * 30);
  DeleteObject(cover);
  DeleteObject(red);
}

TEST_F(GdiTest, DrawEdgeColours) {
  // A sunken-outer divider around (10, 0, 12, 50), clipped to the canvas.
  RECT r{10, 0, 12, 50};
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  EXPECT_EQ(At(10, 0), SysColor::ButtonShadow);
  EXPECT_EQ(At(10, 20), SysColor::ButtonShadow);
  EXPECT_EQ(At(11, 0), SysColor::ButtonHighlight);  // the right side owns the top-right corner
  EXPECT_EQ(At(11, 20), SysColor::ButtonHighlight);
  EXPECT_EQ(At(9, 20), kWhite);
  EXPECT_EQ(At(12, 20), kWhite);
  EXPECT_EQ(r.right, 12);  // the caller's rectangle is kept

  // A raised-inner divider: highlight left, shadow right.
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  EXPECT_EQ(At(10, 20), SysColor::ButtonHighlight);
  EXPECT_EQ(At(11, 20), SysColor::ButtonShadow);

  // Both rings of a raised edge, and of a sunken one, on a 10 × 10 box.
  canvas.Cls();
  RECT box{20, 5, 30, 15};
  DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
  EXPECT_EQ(At(20, 5), SysColor::ButtonLight);
  EXPECT_EQ(At(21, 6), SysColor::ButtonHighlight);
  EXPECT_EQ(At(29, 14), SysColor::DarkShadow);
  EXPECT_EQ(At(28, 13), SysColor::ButtonShadow);
  EXPECT_EQ(At(20, 14), SysColor::DarkShadow);  // bottom-left corner belongs to the bottom side
  EXPECT_EQ(At(22, 7), kWhite);
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(At(20, 5), SysColor::ButtonShadow);
  EXPECT_EQ(At(21, 6), SysColor::DarkShadow);
  EXPECT_EQ(At(29, 14), SysColor::ButtonHighlight);
  EXPECT_EQ(At(28, 13), SysColor::ButtonLight);

  // Only the sides named: the top of an etched edge.
  canvas.Cls();
  DrawEdge(dc, &box, EDGE_ETCHED, BF_TOP);
  EXPECT_EQ(At(25, 5), SysColor::ButtonShadow);
  EXPECT_EQ(At(25, 6), SysColor::ButtonHighlight);
  EXPECT_EQ(At(20, 10), kWhite);
  EXPECT_EQ(At(25, 14), kWhite);
}

TEST_F(GdiTest, BitBltScrollsACanvasOntoItselfByOnePixel) {
  for (int x = 0; x < 40; ++x)
    canvas.Line(static_cast<float>(x), 0, static_cast<float>(x), 29, Rgb(x, 100, 200));
  EXPECT_EQ(BitBlt(dc, 0, 0, 40, 30, dc, 1, 0, SRCCOPY), 1);
  for (int x = 0; x < 39; ++x)
    EXPECT_EQ(At(x, 10), Rgb(x + 1, 100, 200)) << x;
  EXPECT_EQ(At(39, 10), Rgb(39, 100, 200));  // the last column has no source: it stays

  // Overlap downwards and rightwards copies the original rows, not already-moved ones.
  canvas.Cls();
  for (int y = 0; y < 30; ++y)
    canvas.Line(0, static_cast<float>(y), 39, static_cast<float>(y), Rgb(0, y, 0));
  BitBlt(dc, 1, 2, 40, 30, dc, 0, 0, SRCCOPY);
  for (int y = 2; y < 30; ++y)
    EXPECT_EQ(At(5, y), Rgb(0, y - 2, 0)) << y;
  EXPECT_EQ(At(5, 1), Rgb(0, 1, 0));
  EXPECT_EQ(BitBlt(dc, 0, 0, 10, 10, dc, 0, 0, 0x00EE0086), 0);  // only SRCCOPY
  EXPECT_EQ(BitBlt(dc, 0, 0, 10, 10, nullptr, 0, 0, SRCCOPY), 0);
}

TEST_F(GdiTest, ScreenCaptureFromAReplacedScreen) {
  QImage screen(300, 200, QImage::Format_ARGB32);
  screen.fill(Qt::black);
  screen.setPixel(200, 100, qRgb(255, 0, 0));
  SetScreenSource([&] { return screen; });
  const HDC screen_dc = GetWindowDC(0);
  ASSERT_NE(screen_dc, nullptr);
  EXPECT_EQ(LiveGdiObjects(), start + 1);
  BitBlt(dc, 1, 1, 105, 85, screen_dc, 200, 100, SRCCOPY);
  EXPECT_EQ(ReleaseDC(0, screen_dc), 1);
  EXPECT_EQ(ReleaseDC(0, screen_dc), 0);
  SetScreenSource({});
  EXPECT_EQ(At(1, 1), kRed);
  EXPECT_EQ(At(2, 1), kBlack);
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(GetWindowDC(5), nullptr);
}

TEST_F(GdiTest, DrawTextPlacesTheTextByTheFormatFlags) {
  canvas.SetForeColor(kRed);
  canvas.SetFont("Arial", 14, true);
  dc = canvas.hDC();
  const int line_height = QFontMetrics(dc->font).height();
  const auto bounds = [&] {
    QRect box;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const Color c = At(x, y);
        EXPECT_TRUE(c == kRed || c == kWhite);
        if (c == kRed) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  struct Case {
    std::uint32_t format;
    bool right;    // ink hugs the right side
    bool bottom;   // ink lies in the lower part
    bool centred;  // ink is centred horizontally
  };
  for (const Case& c :
       {Case{0, false, false, false}, Case{2, true, false, false}, Case{37, false, false, true},
        Case{40, false, true, false}, Case{42, true, true, false}}) {
    SCOPED_TRACE(c.format);
    canvas.Cls();
    RECT r{0, 0, 40, 30};
    EXPECT_EQ(DrawTextA(dc, "X", 1, &r, c.format), line_height);
    const QRect ink = bounds();
    ASSERT_FALSE(ink.isEmpty());
    if (c.right) {
      EXPECT_GE(ink.right(), 35);
    } else if (c.centred) {
      EXPECT_LE(std::abs(ink.center().x() - 20), 2);
    } else {
      EXPECT_LE(ink.left(), 3);
    }
    if (c.bottom) {
      EXPECT_GE(ink.bottom(), 24);
    } else if (c.format < DT_SINGLELINE) {
      EXPECT_LE(ink.top(), 8);
    } else {
      EXPECT_LE(std::abs(ink.center().y() - 15), 4);
    }
  }
  // Clipped to the rectangle; a count shorter than the text draws only its start.
  canvas.Cls();
  RECT small{0, 0, 5, 5};
  DrawTextA(dc, "XXXX", -1, &small, 0);
  EXPECT_TRUE(bounds().right() < 5 && bounds().bottom() < 5);
  canvas.Cls();
  RECT wide{0, 0, 40, 30};
  DrawTextA(dc, "XXXX", 1, &wide, 0);
  EXPECT_LE(bounds().right(), 14);
}

}  // namespace
}  // namespace bw
