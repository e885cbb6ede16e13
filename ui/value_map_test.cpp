#include "ui/value_map.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/error_chart.h"

namespace bw {
namespace {

Color At(const QImage& image, int x, int y) {
  return FromQColor(image.pixelColor(x, y));
}

TEST(ValueMapTest, TheScaleRunsFromPurpleThroughGreyToOrangeAndNonNumbersAreDiverged) {
  EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(0.0f))), Rgb(45, 0, 75));
  EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(0.5f))), Rgb(247, 247, 247));
  EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(1.0f))), Rgb(127, 59, 8));
  EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(0.1f))), Rgb(84, 39, 136));  // a class of its own
  // Half way between the first two steps of 1/1024 goes to the even one, 0; a little more to step 1.
  EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(0x1p-11f))), Rgb(45, 0, 75));
  EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(0x1.2p-11f))), Rgb(45, 0, 76));
  EXPECT_EQ(ScaleRgb(-3.0f), ScaleRgb(0.0f));
  EXPECT_EQ(ScaleRgb(7.0f), ScaleRgb(1.0f));
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
    EXPECT_EQ(FromQColor(QColor::fromRgb(ScaleRgb(bad))), kDivergedColor);
}

TEST(ValueMapTest, TheDivergedColourIsTheChartsColourForAnErrorThatIsNotFinite) {
  QWidget parent;
  Canvas chart(&parent, QRect(0, 0, 24, 24));
  PlotError(chart, std::numeric_limits<float>::infinity());
  const QImage& image = chart.Image();
  EXPECT_EQ(At(image, image.width() - 1, 0), kDivergedColor);
}

TEST(ValueMapTest, AGridFillsWholeBlocksOrSamplesTheNearestCells) {
  const std::vector<float> grid{0.0f, 1.0f, 0.5f, std::nanf("")};  // 2 × 2
  QImage image(9, 9, QImage::Format_RGB32);
  image.fill(Qt::white);
  PaintGrid(image, QRect(1, 1, 4, 4), grid.data(), 2, 2);
  const Color zero = FromQColor(QColor::fromRgb(ScaleRgb(0))), one = FromQColor(QColor::fromRgb(ScaleRgb(1)));
  const Color half = FromQColor(QColor::fromRgb(ScaleRgb(0.5f)));
  EXPECT_EQ(At(image, 1, 1), zero);
  EXPECT_EQ(At(image, 2, 2), zero);
  EXPECT_EQ(At(image, 3, 1), one);
  EXPECT_EQ(At(image, 4, 2), one);
  EXPECT_EQ(At(image, 1, 4), half);
  EXPECT_EQ(At(image, 4, 4), kDivergedColor);
  EXPECT_EQ(At(image, 0, 0), kWhite);
  EXPECT_EQ(At(image, 5, 5), kWhite);
  // Three pixels for two cells: pixel x shows cell floor(2x / 3); an area off the image is cut off.
  PaintGrid(image, QRect(6, 6, 3, 3), grid.data(), 2, 2);
  EXPECT_EQ(At(image, 7, 6), zero);
  EXPECT_EQ(At(image, 8, 6), one);
  PaintGrid(image, QRect(-50, 7, 100, 100), grid.data(), 2, 2);
  PaintGrid(image, QRect(0, 0, 0, 0), grid.data(), 2, 2);
}

// Grid coordinates of a contour's ends.
struct Ends {
  double x1, y1, x2, y2;
};

TEST(ValueMapTest, AContourCrossesEachSideWhereTheValuesCrossTheLevel) {
  // One square: 0 and 1 on top, 0 and 1 below: an upright piece half way across.
  const std::vector<float> upright{0.0f, 1.0f, 0.0f, 1.0f};
  auto pieces = Contour(upright.data(), 2, 2, 0.5f);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_DOUBLE_EQ(pieces[0].x1, 0.5);
  EXPECT_DOUBLE_EQ(pieces[0].x2, 0.5);
  EXPECT_DOUBLE_EQ(std::fabs(pieces[0].y2 - pieces[0].y1), 1.0);
  // A quarter of the way along where the values are 0.2 and 1.4.
  const std::vector<float> skewed{0.2f, 1.4f, 0.2f, 1.4f};
  pieces = Contour(skewed.data(), 2, 2, 0.5f);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(pieces[0].x1, 0.25, 1e-6);
  // A saddle whose mean lies above: the high corners join, two pieces cut off the low ones.
  const std::vector<float> saddle{1.0f, 0.0f, 0.2f, 0.9f};  // top left, top right / bottom left, right
  pieces = Contour(saddle.data(), 2, 2, 0.5f);
  ASSERT_EQ(pieces.size(), 2u);
  for (const ContourSegment& s : pieces) {
    // Each piece cuts off one low corner: (1, 0) or (0, 1).
    const bool top_right = s.x1 > 0.4 && s.x2 > 0.4 && s.y1 < 0.6 && s.y2 < 0.6;
    const bool bottom_left = s.x1 < 0.6 && s.x2 < 0.6 && s.y1 > 0.4 && s.y2 > 0.4;
    EXPECT_TRUE(top_right || bottom_left);
  }
  // Below the level on the mean, the low corners join and the pieces cut off the high ones.
  const std::vector<float> low_saddle{1.0f, 0.0f, 0.0f, 0.8f};
  pieces = Contour(low_saddle.data(), 2, 2, 0.5f);
  ASSERT_EQ(pieces.size(), 2u);
  for (const ContourSegment& s : pieces) {
    const bool top_left = s.x1 < 0.6 && s.x2 < 0.6 && s.y1 < 0.6 && s.y2 < 0.6;
    const bool bottom_right = s.x1 > 0.4 && s.x2 > 0.4 && s.y1 > 0.4 && s.y2 > 0.4;
    EXPECT_TRUE(top_left || bottom_right);
  }
  // Level everywhere on one side, or a value that is not a number: nothing.
  const std::vector<float> flat{0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_TRUE(Contour(flat.data(), 2, 2, 0.5f).empty());
  const std::vector<float> broken{0.0f, 1.0f, std::nanf(""), 1.0f};
  EXPECT_TRUE(Contour(broken.data(), 2, 2, 0.5f).empty());
  EXPECT_TRUE(Contour(upright.data(), 1, 4, 0.5f).empty());
}

TEST(ValueMapTest, TheScaleBarIsOneAtTheTopAndZeroAtTheBottomAndTinyBarsDrawNothing) {
  QImage image(60, 104, QImage::Format_RGB32);
  image.fill(Qt::white);
  DrawScaleBar(image, QRect(2, 2, 10, 100));
  // Inside the frame: the first row shows 1 − 1/99, the last 1/99.
  const auto near = [](QRgb a, Color b) {
    return std::abs(qRed(a) - RedOf(b)) <= 6 && std::abs(qGreen(a) - GreenOf(b)) <= 6 &&
           std::abs(qBlue(a) - BlueOf(b)) <= 6;
  };
  EXPECT_TRUE(near(image.pixel(6, 3), Rgb(127, 59, 8)));
  EXPECT_TRUE(near(image.pixel(6, 100), Rgb(45, 0, 75)));
  QImage tiny(3, 3, QImage::Format_RGB32);
  tiny.fill(Qt::white);
  DrawScaleBar(tiny, QRect(0, 0, 1, 1));
  EXPECT_EQ(tiny.pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace bw
