#include "ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

Color At(const Canvas& canvas, int x, int y) {
  return FromQColor(QColor(canvas.Image().pixel(x, y)));
}

int CountOf(const Canvas& canvas, Color color) {
  int n = 0;
  for (int y = 0; y < canvas.Image().height(); ++y) {
    for (int x = 0; x < canvas.Image().width(); ++x)
      n += At(canvas, x, y) == color;
  }
  return n;
}

// A 60 × 40 inner canvas on white.
class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() : canvas(nullptr, QRect(0, 0, 64, 44)) { canvas.SetBackColor(kWhite); }
  Canvas canvas;
};

TEST_F(CanvasTest, InnerAreaIsFourPixelsSmallerAndStartsWhite) {
  EXPECT_EQ(canvas.ScaleWidth(), 60);
  EXPECT_EQ(canvas.ScaleHeight(), 40);
  EXPECT_EQ(canvas.Image().size(), QSize(60, 40));
  EXPECT_EQ(CountOf(canvas, kWhite), 60 * 40);
  Canvas chart(nullptr, QRect(6, 211, 292, 61));
  EXPECT_EQ(chart.ScaleWidth(), 288);
  EXPECT_EQ(chart.ScaleHeight(), 57);
}

TEST_F(CanvasTest, ThinLineIncludesBothEndPointsAndNothingBeyond) {
  canvas.Line(2, 5, 10, 5, kRed);
  for (int x = 2; x <= 10; ++x)
    EXPECT_EQ(At(canvas, x, 5), kRed) << x;
  EXPECT_EQ(At(canvas, 1, 5), kWhite);
  EXPECT_EQ(At(canvas, 11, 5), kWhite);
  EXPECT_EQ(CountOf(canvas, kRed), 9);

  // Diagonal and steep lines: one pixel per step of the longer axis, both ends included.
  canvas.Cls();
  canvas.Line(3, 30, 9, 24, kRed);
  for (int i = 0; i <= 6; ++i)
    EXPECT_EQ(At(canvas, 3 + i, 30 - i), kRed) << i;
  EXPECT_EQ(CountOf(canvas, kRed), 7);
  canvas.Cls();
  canvas.Line(20, 2, 22, 12, kBlue);
  EXPECT_EQ(At(canvas, 20, 2), kBlue);
  EXPECT_EQ(At(canvas, 22, 12), kBlue);
  EXPECT_EQ(CountOf(canvas, kBlue), 11);
}

TEST_F(CanvasTest, LineUsesPenColourUnlessGivenAndFractionsRoundHalfToEven) {
  canvas.SetForeColor(kBlue);
  canvas.Line(0.5f, 2.5f, 2.5f, 2.5f);  // x 0..2 on row 2
  EXPECT_EQ(At(canvas, 0, 2), kBlue);
  EXPECT_EQ(At(canvas, 2, 2), kBlue);
  EXPECT_EQ(At(canvas, 3, 2), kWhite);
  EXPECT_EQ(At(canvas, 0, 3), kWhite);
}

TEST_F(CanvasTest, LinesAreClippedEvenFromFarAway) {
  // The chart's column: from row H (just below) to row -1 (just above) fills the whole column.
  canvas.Line(59, 40, 59, -1, kRed);
  for (int y = 0; y < 40; ++y)
    EXPECT_EQ(At(canvas, 59, y), kRed) << y;
  canvas.Cls();
  canvas.Line(-1e30f, 7, 1e30f, 7, kBlue);
  for (int x = 0; x < 60; ++x)
    EXPECT_EQ(At(canvas, x, 7), kBlue) << x;
  EXPECT_EQ(CountOf(canvas, kBlue), 60);
  // NaN counts as 0 and far coordinates stop at ±2^29: bounded work whatever the numbers. This line
  // runs from (0, 2^29) to (-2^29, 5), hundreds of millions of pixels from the canvas.
  canvas.Cls();
  canvas.SetDrawWidth(32767);
  canvas.Line(NAN, 1e9f, -1e9f, 5, kRed);
  EXPECT_EQ(CountOf(canvas, kWhite), 60 * 40);
  // A wide diagonal through the canvas covers all of it.
  canvas.SetDrawWidth(32766);
  canvas.Line(-1e9f, -1e9f, 1e9f, 1e9f, kRed);
  EXPECT_EQ(CountOf(canvas, kRed), 60 * 40);
  canvas.Cls();
  canvas.SetDrawWidth(1);
  canvas.Line(-100, -100, -5, -5, kRed);  // wholly outside
  canvas.Line(1000, 0, 1000, 39, kRed);
  canvas.Line(60, 0, 60, 39, kRed);  // just right of the last column
  canvas.Line(0, -1, 59, -1, kRed);  // just above the first row
  EXPECT_EQ(CountOf(canvas, kWhite), 60 * 40);
}

// A thin line takes one pixel per step along its longer axis and rounds the other coordinate to the
// nearest, an exact half to the larger one, whichever end it is drawn from.
TEST_F(CanvasTest, ThinLinePixelsIncludingExactHalves) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;  // (x, y), in order of x, then y
  };
  const Case cases[] = {
      {10, 10, 12, 11, {{10, 10}, {11, 11}, {12, 11}}},                      // y = 10.5 at x = 11
      {10, 11, 12, 10, {{10, 11}, {11, 11}, {12, 10}}},                      // falling: 10.5 still goes to 11
      {10, 10, 11, 12, {{10, 10}, {11, 11}, {11, 12}}},                      // steep: x = 10.5 at y = 11
      {11, 10, 10, 12, {{10, 12}, {11, 10}, {11, 11}}},                      // steep and leaning left
      {10, 10, 14, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 11}}},  // 10.25, 10.5, 10.75
      {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},            // thirds: no tie
      {10, 12, 14, 10, {{10, 12}, {11, 12}, {12, 11}, {13, 11}, {14, 10}}},  // 11.5 and 10.5 go down
      {10, 12, 16, 10, {{10, 12}, {11, 12}, {12, 11}, {13, 11}, {14, 11}, {15, 10}, {16, 10}}},
      {10, 10, 13, 13, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},  // 45 degrees
      {20, 5, 20, 5, {{20, 5}}},                                   // a single point
      {58, 38, 61, 41, {{58, 38}, {59, 39}}},                      // cut at the corner
  };
  const auto red_pixels = [&] {
    std::vector<std::pair<int, int>> red;
    for (int x = 0; x < 60; ++x) {
      for (int y = 0; y < 40; ++y) {
        if (At(canvas, x, y) == kRed) red.emplace_back(x, y);
      }
    }
    return red;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    canvas.Cls();
    canvas.Line(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
                static_cast<float>(c.y2), kRed);
    EXPECT_EQ(red_pixels(), c.pixels);
    canvas.Cls();
    canvas.Line(static_cast<float>(c.x2), static_cast<float>(c.y2), static_cast<float>(c.x1),
                static_cast<float>(c.y1), kRed);
    EXPECT_EQ(red_pixels(), c.pixels) << "drawn backwards";
  }
}

// Lines that cross the canvas's edges, shallow and steep, in both directions: the pixels on the
// canvas are exactly those of the whole line, one per step along the longer axis with the other
// coordinate y1 + floor((2 (x - x1) dy + dx) / (2 dx)), whichever part lies off the canvas.
TEST_F(CanvasTest, ThinLinesCrossingTheEdgesKeepTheirPixels) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {-7, -5, 70, 12}, {5, 45, 66, 30},    {-30, 50, 90, -9}, {10, -20, 14, 60},     {58, -3, 3, 44},
      {-2, 39, 61, 41}, {-40, 38, 100, 42}, {59, -5, 59, 45},  {30, -1000, 31, 1000}, {-1000, 20, 1000, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    QImage want(60, 40, QImage::Format_RGB32);
    want.fill(ToQColor(kWhite));
    const bool steep = std::abs(c.y2 - c.y1) > std::abs(c.x2 - c.x1);
    // Along and across the longer axis, from the end with the smaller coordinate along it.
    int a1 = steep ? c.y1 : c.x1, b1 = steep ? c.x1 : c.y1, a2 = steep ? c.y2 : c.x2,
        b2 = steep ? c.x2 : c.y2;
    if (a1 > a2) {
      std::swap(a1, a2);
      std::swap(b1, b2);
    }
    const std::int64_t da = std::max(a2 - a1, 1);
    for (int a = a1; a <= a2; ++a) {
      const std::int64_t num = 2 * std::int64_t{a - a1} * (b2 - b1) + da;
      const auto b = static_cast<int>(b1 + (num >= 0 ? num / (2 * da) : -((-num + 2 * da - 1) / (2 * da))));
      const int x = steep ? b : a, y = steep ? a : b;
      if (x >= 0 && x < 60 && y >= 0 && y < 40) want.setPixel(x, y, ToQColor(kRed).rgb());
    }
    canvas.Cls();
    canvas.Line(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
                static_cast<float>(c.y2), kRed);
    EXPECT_EQ(canvas.Image(), want);
    EXPECT_GT(CountOf(canvas, kRed), 0);
    canvas.Cls();
    canvas.Line(static_cast<float>(c.x2), static_cast<float>(c.y2), static_cast<float>(c.x1),
                static_cast<float>(c.y1), kRed);
    EXPECT_EQ(canvas.Image(), want) << "drawn backwards";
  }
}

// A redrawn area holds exactly the pixels of the whole drawing there, for lines thin and wide,
// shallow and steep, that cross it, end in it, graze its corners or pass just beside it; the rest
// of the picture keeps what it had.
TEST_F(CanvasTest, RedrawnAreaMatchesTheWholeDrawingThere) {
  struct Case {
    int x1, y1, x2, y2;
    std::int16_t width;
  };
  const Case lines[] = {
      {2, 3, 57, 38, 1},  {57, 2, 3, 37, 1},   {20, -4, 26, 45, 1}, {-5, 30, 64, 25, 1}, {40, 1, 43, 39, 1},
      {25, 0, 28, 39, 1}, {30, 18, 31, 30, 1}, {2, 3, 57, 38, 4},   {20, -4, 26, 45, 5}, {57, 2, 3, 37, 2},
      {0, 21, 59, 20, 3}, {44, 0, 47, 39, 7},  {5, 35, 12, 5, 1},   {12, 5, 5, 35, 6},   {14, 0, 34, 39, 1},
      {0, 5, 59, 25, 1},  {10, 0, 50, 38, 1},  {50, 38, 10, 0, 1},  {34, 39, 14, 0, 1},  {59, 25, 0, 5, 1},
  };
  const QRect areas[] = {QRect(24, 14, 12, 10), QRect(0, 0, 6, 40), QRect(27, 0, 3, 40), QRect(10, 20, 40, 2),
                         QRect(41, 30, 5, 5)};
  const auto draw_all = [&] {
    for (const Case& c : lines) {
      canvas.SetDrawWidth(c.width);
      canvas.Line(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
                  static_cast<float>(c.y2), c.width % 2 == 0 ? kRed : kBlue);
    }
  };
  canvas.Cls();
  draw_all();
  const QImage whole = canvas.Image();
  for (const QRect& area : areas) {
    SCOPED_TRACE(testing::Message() << area.x() << "," << area.y() << " " << area.width() << "x"
                                    << area.height());
    canvas.Cls();
    canvas.Line(0, 0, 59, 39, kGreen);  // what the rest of the picture keeps
    const QImage before = canvas.Image();
    canvas.Redraw(area, draw_all);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        const QRgb want = area.contains(x, y) ? whole.pixel(x, y) : before.pixel(x, y);
        ASSERT_EQ(canvas.Image().pixel(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, WideLineCoversPixelsWithinHalfTheWidthWithRoundCaps) {
  canvas.SetDrawWidth(3);
  canvas.Line(10, 20, 30, 20, kRed);
  for (int y = 19; y <= 21; ++y) {
    EXPECT_EQ(At(canvas, 10, y), kRed) << y;
    EXPECT_EQ(At(canvas, 30, y), kRed) << y;
  }
  EXPECT_EQ(At(canvas, 20, 18), kWhite);
  EXPECT_EQ(At(canvas, 20, 22), kWhite);
  // Round caps reach 1.5 pixels beyond the end points along the axis, not into the corners.
  EXPECT_EQ(At(canvas, 9, 20), kRed);
  EXPECT_EQ(At(canvas, 31, 20), kRed);
  EXPECT_EQ(At(canvas, 8, 20), kWhite);
  EXPECT_EQ(At(canvas, 9, 19), kRed);  // distance √2 ≤ 1.5
  EXPECT_EQ(At(canvas, 31, 21), kRed);
  EXPECT_EQ(CountOf(canvas, kRed), 3 * 21 + 2 * 3);

  // Width 2 is measured from the pixels' lower-right corners: rows 19 and 20, and the caps reach
  // one pixel beyond each end point.
  canvas.Cls();
  canvas.SetDrawWidth(2);
  canvas.Line(10, 20, 30, 20, kBlue);
  EXPECT_EQ(At(canvas, 20, 19), kBlue);
  EXPECT_EQ(At(canvas, 20, 20), kBlue);
  EXPECT_EQ(At(canvas, 20, 21), kWhite);
  EXPECT_EQ(At(canvas, 20, 18), kWhite);
  EXPECT_EQ(At(canvas, 9, 19), kBlue);
  EXPECT_EQ(At(canvas, 30, 20), kBlue);
  EXPECT_EQ(At(canvas, 8, 20), kWhite);
  EXPECT_EQ(At(canvas, 31, 19), kWhite);
  EXPECT_EQ(CountOf(canvas, kBlue), 2 * 22);

  // A sloped wide line: its middle pixel and one within reach across it, nothing far off.
  canvas.Cls();
  canvas.SetDrawWidth(5);
  canvas.Line(5, 5, 45, 35, kRed);
  EXPECT_EQ(At(canvas, 25, 20), kRed);
  EXPECT_EQ(At(canvas, 26, 18), kRed);    // distance 2.2
  EXPECT_EQ(At(canvas, 27, 16), kWhite);  // distance 3.2
  EXPECT_EQ(At(canvas, 3, 5), kRed);      // the cap at (5, 5), distance 2
  EXPECT_EQ(At(canvas, 2, 5), kWhite);
}

// A level or upright line of width w covers exactly w rows or columns, rows 20 − w / 2 to
// 20 + (w − 1) / 2 of a level line at 20, and the same pixels whichever end it starts from.
TEST_F(CanvasTest, LevelAndUprightWideLinesAreExactlyTheirWidth) {
  for (std::int16_t w : {2, 3, 4, 5, 6}) {
    SCOPED_TRACE(w);
    canvas.SetDrawWidth(w);
    canvas.Line(10, 20, 50, 20, kRed);
    int rows = 0;
    for (int y = 0; y < 40; ++y)
      rows += At(canvas, 30, y) == kRed;
    EXPECT_EQ(rows, w);
    EXPECT_EQ(At(canvas, 30, 20 - w / 2), kRed);
    EXPECT_EQ(At(canvas, 30, 20 + (w - 1) / 2), kRed);
    const QImage forwards = canvas.Image().copy();
    canvas.Cls();
    canvas.Line(50, 20, 10, 20, kRed);
    EXPECT_EQ(canvas.Image(), forwards);

    canvas.Cls();
    canvas.Line(30, 5, 30, 35, kBlue);
    int columns = 0;
    for (int x = 0; x < 60; ++x)
      columns += At(canvas, x, 20) == kBlue;
    EXPECT_EQ(columns, w);
    EXPECT_EQ(At(canvas, 30 - w / 2, 20), kBlue);
    EXPECT_EQ(At(canvas, 30 + (w - 1) / 2, 20), kBlue);
    const QImage downwards = canvas.Image().copy();
    canvas.Cls();
    canvas.Line(30, 35, 30, 5, kBlue);
    EXPECT_EQ(canvas.Image(), downwards);
    canvas.Cls();
  }
}

// Rounded distance of (x, y) from (cx, cy).
int Distance(int x, int y, int cx, int cy) {
  return static_cast<int>(std::nearbyint(std::hypot(x - cx, y - cy)));
}

TEST_F(CanvasTest, CirclePenIsCentredOnThePath) {
  // Radius r at width 2r covers the disc of radius 2r; radius r + 1 under it leaves a one-pixel rim.
  for (int r : {1, 2, 3, 5}) {
    SCOPED_TRACE(r);
    canvas.Cls();
    canvas.SetDrawWidth(static_cast<std::int16_t>(2 * r));
    canvas.Circle(30, 20, static_cast<float>(r + 1), kBlack);
    canvas.Circle(30, 20, static_cast<float>(r), kGrey);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        const int d = Distance(x, y, 30, 20);
        const Color expected = d <= 2 * r ? kGrey : d == 2 * r + 1 ? kBlack : kWhite;
        ASSERT_EQ(At(canvas, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, ThinAndOddWidthCircles) {
  canvas.Circle(30, 20, 10, kRed);  // width 1: the pixels at rounded distance exactly 10
  canvas.SetDrawWidth(3);
  canvas.Circle(10, 10, 5, kBlue);  // width 3: rounded distances 4 to 6
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const Color c = At(canvas, x, y);
      if (Distance(x, y, 10, 10) >= 4 && Distance(x, y, 10, 10) <= 6) {
        ASSERT_EQ(c, kBlue) << x << "," << y;
      } else if (Distance(x, y, 30, 20) == 10) {
        ASSERT_EQ(c, kRed) << x << "," << y;
      } else {
        ASSERT_EQ(c, kWhite) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(At(canvas, 40, 20), kRed);
  EXPECT_EQ(At(canvas, 30, 10), kRed);
}

TEST_F(CanvasTest, HugeCirclesCostOnlyTheCanvas) {
  canvas.SetDrawWidth(32767);
  canvas.Circle(30, 20, 1e30f, kRed);  // ring far outside: radius minus half the width still > 1e8
  EXPECT_EQ(CountOf(canvas, kRed), 0);
  canvas.Circle(30, 20, 16000, kBlue);  // radius 16000 at width 32767 covers everything
  EXPECT_EQ(CountOf(canvas, kBlue), 60 * 40);
  canvas.Circle(NAN, -1e30f, NAN, kRed);  // a ring about (0, -2^29): nowhere near the canvas
  EXPECT_EQ(CountOf(canvas, kBlue), 60 * 40);
  canvas.SetDrawWidth(1);
  // Centre and radius stop at ±2^29: the ring from (-2^29, 20) touches the canvas in column 0.
  canvas.Circle(-1e30f, 20, 1e30f, kRed);
  EXPECT_EQ(CountOf(canvas, kRed), 40);
  for (int y = 0; y < 40; ++y)
    EXPECT_EQ(At(canvas, 0, y), kRed) << y;
}

TEST_F(CanvasTest, PSetClsAndBackColor) {
  canvas.PSet(3, 4, kRed);
  canvas.PSet(-1, 4, kRed);
  canvas.PSet(60, 4, kRed);
  EXPECT_EQ(At(canvas, 3, 4), kRed);
  EXPECT_EQ(CountOf(canvas, kRed), 1);
  canvas.CurrentX = 12;
  canvas.CurrentY = 7;
  canvas.Cls();
  EXPECT_EQ(CountOf(canvas, kWhite), 60 * 40);
  EXPECT_EQ(canvas.CurrentX, 0);
  EXPECT_EQ(canvas.CurrentY, 0);
  canvas.SetBackColor(kGrey);
  EXPECT_EQ(CountOf(canvas, kGrey), 60 * 40);
  canvas.SetDrawWidth(0);
  EXPECT_EQ(canvas.DrawWidth(), 1);
}

TEST_F(CanvasTest, APaintedPictureLandsAsItIsAndWhatFallsOutsideIsLeftOut) {
  QImage picture(5, 4, QImage::Format_RGB32);
  picture.fill(ToQColor(kRed));
  picture.setPixel(0, 0, ToQColor(kBlue).rgb());
  picture.setPixel(4, 3, ToQColor(kGreen).rgb());
  canvas.PaintPicture(picture, 10, 20);
  EXPECT_EQ(At(canvas, 10, 20), kBlue);
  EXPECT_EQ(At(canvas, 14, 23), kGreen);
  EXPECT_EQ(At(canvas, 11, 20), kRed);
  EXPECT_EQ(At(canvas, 15, 23), kWhite);
  // Half off the right and bottom edges, and wholly off the canvas.
  canvas.PaintPicture(picture, 58, 38);
  EXPECT_EQ(At(canvas, 58, 38), kBlue);
  canvas.PaintPicture(picture, -4, -3);
  EXPECT_EQ(At(canvas, 0, 0), kGreen);
  canvas.PaintPicture(picture, 100, 100);
  canvas.PaintPicture(picture, -5, 0);
  EXPECT_EQ(CountOf(canvas, kBlue), 2);
  EXPECT_EQ(CountOf(canvas, kGreen), 2);
}

TEST_F(CanvasTest, PrintDrawsInThePenColourAndMovesToTheNextLine) {
  canvas.SetForeColor(kRed);
  canvas.SetFont("Arial", 14, true);
  canvas.CurrentX = 10;
  canvas.CurrentY = 5;
  canvas.Print("1won");
  const int line_height = QFontMetrics(canvas.hDC()->font).height();
  EXPECT_EQ(canvas.CurrentX, 0);
  EXPECT_EQ(canvas.CurrentY, 5 + line_height);
  // Pixels only in the pen colour (no smoothing) and only right of and below the text position.
  int red = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const Color c = At(canvas, x, y);
      ASSERT_TRUE(c == kRed || c == kWhite) << x << "," << y;
      if (c == kRed) {
        ++red;
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 5);
        EXPECT_LT(y, 5 + line_height);
      }
    }
  }
  EXPECT_GT(red, 20);
}

TEST_F(CanvasTest, FontSizeIsPointsAtNinetySixDotsPerInch) {
  canvas.SetFontSize(30);
  EXPECT_EQ(canvas.FontSize(), 30);
  EXPECT_EQ(canvas.hDC()->font.pixelSize(), 40);
  EXPECT_EQ(MakeFont("Tahoma", 8.25).pixelSize(), 11);
  EXPECT_TRUE(MakeFont("Arial", 9.75, true).bold());
  EXPECT_EQ(MakeFont("Arial", NAN).pixelSize(), 1);
}

TEST_F(CanvasTest, DeviceContextCarriesImageFontAndPenColour) {
  canvas.SetForeColor(kBlue);
  canvas.SetFont("Arial", 9, true);
  const HDC dc = canvas.hDC();
  EXPECT_EQ(dc->image, &canvas.Image());
  EXPECT_EQ(dc->text_color, kBlue);
  EXPECT_TRUE(dc->font.bold());
  EXPECT_EQ(dc->font.pixelSize(), 12);
}

TEST_F(CanvasTest, ResizeKeepsTheTopLeftAndFillsTheRestWithTheBackground) {
  canvas.Line(0, 0, 59, 39, kRed);
  canvas.resize(40, 64);  // hidden: the image follows at the next operation
  EXPECT_EQ(canvas.ScaleWidth(), 36);
  EXPECT_EQ(canvas.ScaleHeight(), 60);
  canvas.PSet(35, 59, kBlue);
  EXPECT_EQ(canvas.Image().size(), QSize(36, 60));
  EXPECT_EQ(At(canvas, 0, 0), kRed);
  EXPECT_EQ(At(canvas, 30, 20), kRed);
  EXPECT_EQ(At(canvas, 20, 50), kWhite);
  EXPECT_EQ(At(canvas, 35, 59), kBlue);
}

TEST_F(CanvasTest, SavePictureWritesABitmapAtThePath) {
  canvas.PSet(1, 2, kRed);
  QTemporaryDir dir;
  const QString path = dir.filePath("chart.bmp");
  ASSERT_TRUE(canvas.SavePicture(path));
  const QImage saved(path, "BMP");
  ASSERT_EQ(saved.size(), QSize(60, 40));
  EXPECT_EQ(FromQColor(QColor(saved.pixel(1, 2))), kRed);
  EXPECT_EQ(FromQColor(QColor(saved.pixel(0, 0))), kWhite);
  EXPECT_FALSE(canvas.SavePicture(dir.filePath("missing/chart.bmp")));
}

TEST_F(CanvasTest, WidgetShowsTheImageInsideASunkenBorder) {
  canvas.PSet(0, 0, kRed);
  const QImage shown = canvas.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(64, 44));
  const auto px = [&](int x, int y) { return FromQColor(QColor(shown.pixel(x, y))); };
  EXPECT_EQ(px(0, 0), SysColor::ButtonShadow);
  EXPECT_EQ(px(1, 1), SysColor::DarkShadow);
  EXPECT_EQ(px(63, 43), SysColor::ButtonHighlight);
  EXPECT_EQ(px(62, 42), SysColor::ButtonLight);
  EXPECT_EQ(px(2, 2), kRed);
  EXPECT_EQ(px(3, 2), kWhite);
}

// Counts the paints of a shown canvas.
class CountingCanvas : public Canvas {
 public:
  using Canvas::Canvas;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    Canvas::paintEvent(event);
  }
};

bool PaintedAfter(const CountingCanvas& canvas, int before) {
  QElapsedTimer clock;
  clock.start();
  while (canvas.paints == before && clock.elapsed() < 2000)
    QCoreApplication::processEvents();
  return canvas.paints > before;
}

TEST(ShownCanvasTest, EveryDrawingAfterAPaintIsPaintedAgain) {
  QWidget window;
  window.resize(100, 100);
  CountingCanvas canvas(&window, QRect(0, 0, 64, 44));
  window.show();
  ASSERT_TRUE(PaintedAfter(canvas, 0));
  for (int round = 0; round < 3; ++round) {
    const int before = canvas.paints;
    canvas.Line(0, 0, 10, 10, kRed);
    canvas.Circle(20, 20, 5, kBlue);  // several calls, at least one paint
    EXPECT_TRUE(PaintedAfter(canvas, before)) << round;
  }
}

// Refresh paints at once when something was drawn since the last paint and costs nothing
// otherwise; drawing through the device context asks for a paint like the canvas's own drawing.
TEST(ShownCanvasTest, RefreshPaintsOnlyWhatIsNew) {
  QWidget window;
  window.resize(100, 100);
  CountingCanvas canvas(&window, QRect(0, 0, 64, 44));
  window.show();
  ASSERT_TRUE(PaintedAfter(canvas, 0));
  const int before = canvas.paints;
  canvas.Refresh();
  EXPECT_EQ(canvas.paints, before);
  canvas.PSet(1, 1, kRed);
  canvas.Refresh();
  EXPECT_EQ(canvas.paints, before + 1);
  canvas.Refresh();
  EXPECT_EQ(canvas.paints, before + 1);

  // Taking the device context draws nothing: no paint.
  static_cast<void>(canvas.hDC());
  canvas.Refresh();
  EXPECT_EQ(canvas.paints, before + 1);

  const HBRUSH blue = CreateSolidBrush(kBlue);
  const RECT r{0, 0, 5, 5};
  FillRect(canvas.hDC(), &r, blue);
  FillRect(canvas.hDC(), &r, blue);
  canvas.Refresh();
  EXPECT_EQ(canvas.paints, before + 2);
  canvas.Refresh();
  EXPECT_EQ(canvas.paints, before + 2);

  // Without a Refresh the next turn of the event loop paints it.
  const HDC dc = canvas.hDC();
  FillRect(dc, &r, blue);
  const RECT lower{0, 10, 5, 15};
  FillRect(dc, &lower, blue);
  DeleteObject(blue);
  EXPECT_TRUE(PaintedAfter(canvas, before + 2));
  const QImage shown = canvas.grab().toImage();
  EXPECT_EQ(FromQColor(QColor(shown.pixel(2, 2))), kBlue);
  EXPECT_EQ(FromQColor(QColor(shown.pixel(4, 14))), kBlue);
  EXPECT_EQ(FromQColor(QColor(shown.pixel(4, 8))), SysColor::ButtonFace);
}

// Saving and copying: message boxes and the save dialog are recorded, never shown.
class PictureFileTest : public CanvasTest {
 protected:
  PictureFileTest() {
    canvas.Line(5, 5, 50, 30, kRed);
    canvas.Circle(30, 20, 8, kBlue);
    SetMessageBoxHandler([this](const QString& text, const QString&) { messages << text; });
  }
  ~PictureFileTest() override {
    SetMessageBoxHandler({});
    Canvas::SetSaveDialog({});
  }
  QStringList messages;
  QTemporaryDir dir;
};

TEST_F(PictureFileTest, SavePngWritesTheImagePixelForPixel) {
  const QString path = dir.filePath("xor-error-chart.png");
  ASSERT_TRUE(canvas.SavePng(path));
  const QImage saved(path);
  EXPECT_EQ(saved.size(), QSize(60, 40));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), canvas.Image());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"xor-error-chart.png"})
      << "no temporary left";
}

TEST_F(PictureFileTest, AFailedSaveShowsPathAndReasonAndLeavesNoFile) {
  // Tests run as root, which ignores permission bits: a folder that does not exist, or that is a file.
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  for (const QString& path : {dir.filePath("missing/chart.png"), dir.filePath("plain/chart.png")}) {
    messages.clear();
    EXPECT_FALSE(canvas.SavePng(path));
    ASSERT_EQ(messages.size(), 1) << path.toStdString();
    EXPECT_TRUE(messages[0].startsWith("Could not save the picture to " + path + ": "))
        << messages[0].toStdString();
    EXPECT_GT(messages[0].size(), QString("Could not save the picture to " + path + ": ").size());
    EXPECT_FALSE(QFileInfo::exists(path));
  }
}

TEST_F(PictureFileTest, AFailedSaveKeepsAnExistingFileWhole) {
  const QString path = dir.filePath("chart.png");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the picture saved yesterday");
  old.close();
  Canvas empty(nullptr, QRect(0, 0, 4, 4));  // no inner area: nothing to encode, so the write fails
  EXPECT_FALSE(empty.SavePng(path));
  EXPECT_EQ(messages.size(), 1);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the picture saved yesterday"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"chart.png"}) << "no temporary left";
}

// A full disk: the write fails only when the last buffered bytes go out, which must not pass for
// success or leave an emptied file behind.
TEST_F(PictureFileTest, AFullDiskSaysSoAndKeepsTheOldFileWhole) {
  const QString path = dir.filePath("keep.png");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the picture saved yesterday");
  old.close();
  bool saved = true;
  {
    const FileSizeLimit limit(64);  // the picture's PNG is several hundred bytes
    saved = canvas.SavePng(path);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(messages, QStringList{"Could not save the picture to " + path + ": File too large"});
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the picture saved yesterday"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.png"})
      << "no temporary left";

  // The bitmap file of the classic helpers is written the same way: it fails, and the old file stays.
  old.close();
  {
    const FileSizeLimit limit(64);
    saved = canvas.SavePicture(path);
  }
  EXPECT_FALSE(saved);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the picture saved yesterday"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.png"});
}

TEST_F(PictureFileTest, ContextMenuCopiesAndSavesThroughTheDialog) {
  canvas.SetPictureName("xor-error-chart");
  QString suggested;
  Canvas::SetSaveDialog([&](QWidget*, const QString& name) {
    suggested = name;
    return dir.filePath("saved.png");
  });
  canvas.show();
  // Opens the menu as a right click does and picks the entry named pick once it is up.
  const auto pick_from_menu = [&](const QString& pick) {
    return PickFromPopup(
        [&] {
          QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                  canvas.mapToGlobal(QPoint(10, 10)));
          QApplication::sendEvent(&canvas, &event);
        },
        pick);
  };

  QApplication::clipboard()->clear();
  EXPECT_EQ(pick_from_menu("Copy Picture"),
            (QStringList{"Copy Picture", QString::fromUtf8("Save Picture As\u2026")}));
  EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), canvas.Image());

  pick_from_menu(QString::fromUtf8("Save Picture As\u2026"));
  EXPECT_EQ(QFileInfo(suggested).fileName(), "xor-error-chart.png");
  EXPECT_EQ(QImage(dir.filePath("saved.png")).convertToFormat(QImage::Format_RGB32), canvas.Image());

  // Cancelling the dialog writes nothing and says nothing.
  Canvas::SetSaveDialog([](QWidget*, const QString&) { return QString(); });
  canvas.SavePictureAs();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.png"});
  EXPECT_TRUE(messages.isEmpty());
}

// The dialog opens in the user's Pictures folder, or at home without one, until a picture has been
// saved; then where the last one went.
TEST_F(PictureFileTest, TheDialogStartsInPicturesThenWhereTheLastPictureWent) {
  QTemporaryDir home;
  const QByteArray old_home = qgetenv("HOME");
  const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());  // no user-dirs.dirs there
  canvas.SetPictureName("xor-network");
  QStringList offered;
  QString answer;  // cancelled while empty
  Canvas::SetSaveDialog([&](QWidget*, const QString& suggested) {
    offered << suggested;
    return answer;
  });

  canvas.SavePictureAs();
  ASSERT_TRUE(QDir(home.path()).mkdir("Pictures"));
  canvas.SavePictureAs();
  answer = dir.filePath("missing/mine.png");  // a failed save moves nothing
  canvas.SavePictureAs();
  answer = dir.filePath("mine.png");
  canvas.SavePictureAs();
  answer.clear();
  canvas.SavePictureAs();
  qputenv("HOME", old_home);
  if (old_config.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", old_config);
  }

  EXPECT_EQ(offered,
            (QStringList{home.filePath("xor-network.png"), home.filePath("Pictures/xor-network.png"),
                         home.filePath("Pictures/xor-network.png"), home.filePath("Pictures/xor-network.png"),
                         dir.filePath("xor-network.png")}));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("mine.png")));
}

// A shown canvas whose hover text is `text` on its left half and nothing on the right, with its
// window active, as it is under a user's pointer.
class HoverTest : public ::testing::Test {
 protected:
  HoverTest() : canvas(nullptr, QRect(100, 100, 204, 44)) {
    canvas.SetHoverText([this](int x, int) { return x < 100 ? text : QString(); });
    canvas.show();
    MakeActive(canvas);
  }
  // Rests the pointer on inner pixel (x, 10) until the tooltip event comes.
  void HoverAt(int x) {
    const QPoint at(x + 2, 12);
    QHelpEvent event(QEvent::ToolTip, at, canvas.mapToGlobal(at));
    QApplication::sendEvent(&canvas, &event);
  }
  bool TipUp() const { return canvas.HoverTip() && canvas.HoverTip()->isVisible(); }
  // What the tooltip's window holds for the screen now, after the pending paints.
  QImage OnScreen() const {
    QApplication::processEvents();
    QPaintDevice* device = canvas.HoverTip()->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image) return {};
    const QImage& held = *static_cast<QImage*>(device);
    const QSize size = canvas.HoverTip()->size() * held.devicePixelRatio();
    return held.copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
  }

  QString text;
  Canvas canvas;
};

TEST_F(HoverTest, TheTipLooksAndStandsLikeThePlatformTooltip) {
  for (const char* utf8 :
       {"input 9 \u2192 hidden 4: weight -0.3717575", "hidden 7: bias 0.1183, delta -0.0021, output 0.8731",
        "total error .0151, 37 rounds ago", "AVAWAy Ty. To, \u00fcber \u6f22\u5b57 x",
        "\u05e9\u05dc\u05d5\u05dd 3.5", "\u6f22\u5b57"}) {
    text = QString::fromUtf8(utf8);
    HoverAt(20);
    ASSERT_EQ(canvas.HoverShown(), text);
    QWidget* tip = canvas.HoverTip();
    const QPoint global = canvas.mapToGlobal(QPoint(22, 12));
    QToolTip::showText(global, text);
    QWidget* platform = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->inherits("QTipLabel")) platform = w;
    }
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(tip->geometry(), platform->geometry()) << utf8;
    EXPECT_EQ(tip->grab().toImage(), platform->grab().toImage()) << utf8;
    QToolTip::hideText();
  }
}

TEST_F(HoverTest, ANewTextRepaintsInPlaceWithoutMovingOrShrinking) {
  text = "weight 0.5";
  HoverAt(20);
  ASSERT_TRUE(TipUp());
  const QRect first = canvas.HoverTip()->geometry();
  QRect last = first;
  // Longer, shorter, changed at the front, in the middle, at the end, and back.
  for (const char* next :
       {"weight 0.1234567", "weight 1", "Weight 1", "weight 1.5e-07 and more", "weight 0.5"}) {
    text = next;
    canvas.RefreshHover();
    EXPECT_EQ(canvas.HoverShown(), text);
    const QRect now = canvas.HoverTip()->geometry();
    EXPECT_EQ(now.topLeft(), first.topLeft()) << next;
    EXPECT_GE(now.width(), last.width()) << next;
    EXPECT_EQ(now.height(), first.height()) << next;
    // The screen shows what a full paint of the new text shows: no stale pixels from the old one.
    EXPECT_EQ(OnScreen(), canvas.HoverTip()->grab().toImage().convertToFormat(QImage::Format_RGB32)) << next;
    last = now;
  }
  EXPECT_GT(last.width(), first.width());
  // A new tooltip event with the same text leaves the tip as it is; a new place opens it afresh.
  HoverAt(21);
  EXPECT_EQ(canvas.HoverTip()->geometry(), last);
  canvas.HoverTip()->hide();
  HoverAt(40);
  EXPECT_EQ(canvas.HoverTip()->geometry(), QRect(first.topLeft() + QPoint(20, 0), first.size()));
}

TEST_F(HoverTest, TheTipClosesWhenThePointerLeavesPressesOrTypesOrTheTextEnds) {
  const auto leave = [this] {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&canvas, &event);
  };
  const auto press = [this] {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), canvas.mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
  };
  const auto key = [this](Qt::Key which) {
    return [this, which] {
      QKeyEvent event(QEvent::KeyPress, which, Qt::NoModifier);
      QApplication::sendEvent(&canvas, &event);
    };
  };
  const auto deactivate = [this] {
    QEvent event(QEvent::WindowDeactivate);
    QApplication::sendEvent(&canvas, &event);
  };
  const auto offTheHit = [this] { HoverAt(150); };
  const auto textEnds = [this] {
    text.clear();
    canvas.RefreshHover();
  };
  const struct {
    const char* what;
    std::function<void()> act;
    bool stays;
  } cases[] = {{"leave", leave, false},           {"press", press, false},
               {"key", key(Qt::Key_A), false},    {"shift", key(Qt::Key_Shift), true},
               {"deactivate", deactivate, false}, {"off the hit", offTheHit, false},
               {"text ends", textEnds, false}};
  for (const auto& c : cases) {
    text = "bias 0.25";
    HoverAt(20);
    ASSERT_TRUE(TipUp()) << c.what;
    c.act();
    EXPECT_EQ(TipUp(), c.stays) << c.what;
    EXPECT_EQ(canvas.HoverShown(), c.stays ? "bias 0.25" : "") << c.what;
    // A closed tip stays closed through frames until the pointer rests again.
    canvas.RefreshHover();
    EXPECT_EQ(TipUp(), c.stays) << c.what;
  }
}

// Qt's own way to a tooltip, a resting pointer's move and the platform's delay, brings it up over a
// window that is not active too, and the way out is as usual.
TEST_F(HoverTest, TheTipComesUpOverAWindowThatIsNotActive) {
  QWidget other;
  other.setGeometry(400, 100, 60, 60);
  other.show();
  MakeActive(other);
  ASSERT_EQ(QApplication::activeWindow(), &other);
  text = "bias 0.25";
  EXPECT_EQ(RestPointerAt(canvas, 20, 10), text);
  EXPECT_EQ(QApplication::activeWindow(), &other);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&canvas, &leave);
  EXPECT_FALSE(TipUp());
}

TEST(HoverlessCanvasTest, WithoutHoverTextTheCanvasOpensNoTip) {
  Canvas canvas(nullptr, QRect(0, 0, 64, 44));
  canvas.show();
  QHelpEvent event(QEvent::ToolTip, QPoint(10, 10), canvas.mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(&canvas, &event);
  canvas.RefreshHover();
  EXPECT_EQ(canvas.HoverTip(), nullptr);
  EXPECT_EQ(canvas.HoverShown(), "");
}

}  // namespace
}  // namespace bw
