#include "ui/error_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {
namespace {

constexpr Color kBack = Rgb(192, 192, 192);
constexpr Color kPen = Rgb(64, 64, 64);

// The XOR window's chart: 292 × 61 outside, 288 × 57 inside.
class ErrorChartTest : public ::testing::Test {
 protected:
  ErrorChartTest() : canvas_(std::make_unique<Canvas>(nullptr, QRect(0, 0, 292, 61))) {
    canvas_->SetBackColor(kBack);
    canvas_->SetForeColor(kPen);
    canvas_->Cls();
  }

  Color PixelAt(int x, int y) const { return FromQColor(canvas_->Image().pixelColor(x, y)); }

  // The column's colours from the top row down.
  std::vector<Color> Column(int x) const {
    std::vector<Color> column;
    for (int y = 0; y < 57; ++y)
      column.push_back(PixelAt(x, y));
    return column;
  }

  // A column with the error colour in rows 0..last_coloured and the pen colour below.
  static std::vector<Color> Expected(int last_coloured, Color color) {
    std::vector<Color> column;
    for (int y = 0; y < 57; ++y)
      column.push_back(y <= last_coloured ? color : kPen);
    return column;
  }

  std::unique_ptr<Canvas> canvas_;
};

TEST_F(ErrorChartTest, NewestColumnSplitsAtErrorHeight) {
  struct Case {
    float error;
    int last_coloured;  // y = round(57 - (5 × error + 0.01) × 34)
    Color color;
  };
  const Case cases[] = {
      {0.0f, 56, Rgb(0, 255, 60)},    // y = 57: the whole column in the error colour
      {0.1f, 40, Rgb(116, 139, 60)},  // y = round(39.66) = 40
      {0.2f, 23, Rgb(232, 23, 60)},   // y = 57 - 34
      {0.3f, 6, Rgb(255, 0, 60)},     // e = 1.5 is coloured as 1.099
      {1.0f, -1, Rgb(255, 0, 60)},    // a bar taller than the canvas: all pen colour
      // Not a number the chart can show: the worst error, the whole column red.
      {std::numeric_limits<float>::infinity(), 56, Rgb(255, 0, 60)},
      {std::numeric_limits<float>::quiet_NaN(), 56, Rgb(255, 0, 60)},
  };
  for (const Case& c : cases) {
    canvas_->Cls();
    PlotError(*canvas_, c.error);
    EXPECT_EQ(Column(287), Expected(c.last_coloured, c.color)) << c.error;
    EXPECT_EQ(Column(286), Expected(56, kBack)) << c.error;
    EXPECT_EQ(canvas_->ForeColor(), kPen);
  }
}

TEST_F(ErrorChartTest, ColumnsScrollLeftOnePixelPerCall) {
  const float errors[] = {0.0f, 0.1f, 0.2f, 0.3f};
  for (float e : errors)
    PlotError(*canvas_, e);
  EXPECT_EQ(Column(287), Expected(6, Rgb(255, 0, 60)));
  EXPECT_EQ(Column(286), Expected(23, Rgb(232, 23, 60)));
  EXPECT_EQ(Column(285), Expected(40, Rgb(116, 139, 60)));
  EXPECT_EQ(Column(284), Expected(56, Rgb(0, 255, 60)));
  EXPECT_EQ(Column(283), Expected(56, kBack));
  for (int i = 0; i < 284; ++i)
    PlotError(*canvas_, 0.1f);
  EXPECT_EQ(Column(0), Expected(56, Rgb(0, 255, 60)));  // the first column reaches the left edge
  PlotError(*canvas_, 0.1f);
  EXPECT_EQ(Column(0), Expected(40, Rgb(116, 139, 60)));  // and then scrolls out
}

TEST_F(ErrorChartTest, ScrollMovesEveryPixelLeft) {
  canvas_->PSet(10, 5, Rgb(255, 0, 0));
  canvas_->PSet(0, 7, Rgb(0, 0, 255));
  ScrollChartLeft(*canvas_);
  EXPECT_EQ(PixelAt(9, 5), Rgb(255, 0, 0));
  EXPECT_EQ(PixelAt(10, 5), kBack);
  EXPECT_EQ(PixelAt(0, 7), kBack);  // the leftmost column is gone
}

TEST_F(ErrorChartTest, NaNThenHugeErrorStayDefined) {
  PlotError(*canvas_, std::numeric_limits<float>::quiet_NaN());
  PlotError(*canvas_, std::numeric_limits<float>::max());  // finite: a bar taller than the canvas
  EXPECT_EQ(Column(287), Expected(-1, kPen));
  EXPECT_EQ(Column(286), Expected(56, Rgb(255, 0, 60)));
}

// The history follows the pixels: each column reads back the value drawn in it and its age.
TEST_F(ErrorChartTest, HistoryReadsBackEachColumnsValueAndAge) {
  ChartHistory history;
  const float errors[5] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
  for (float e : errors)
    PlotError(*canvas_, history, e);
  // The newest column at x = 287 holds the last error, the fifth newest the first.
  for (int age = 0; age < 5; ++age) {
    const std::optional<ChartHistory::Column> column = history.At(287 - age);
    ASSERT_TRUE(column) << age;
    EXPECT_EQ(column->value, errors[4 - age]);
    EXPECT_EQ(column->age, age);
  }
  EXPECT_EQ(Column(283), Expected(-1, kPen)) << "the first error's bar fills its column";
  EXPECT_FALSE(history.At(282)) << "never plotted";
  EXPECT_FALSE(history.At(288)) << "beyond the right edge";
  EXPECT_FALSE(history.At(-1));
}

TEST(ChartHistoryTest, ColumnsScrolledOutAreForgottenAndResizesKeepX) {
  ChartHistory history;
  EXPECT_FALSE(history.At(0));
  for (float e : {1.0f, 2.0f, 3.0f, 4.0f})
    history.Add(e, 3);
  EXPECT_EQ(history.At(0)->value, 2.0f);  // 1 has scrolled out
  EXPECT_EQ(history.At(0)->age, 2);
  EXPECT_EQ(history.At(2)->value, 4.0f);

  // Wider: the old columns keep their x, then scroll one left; the new ones in between are empty.
  history.Add(5.0f, 6);
  EXPECT_EQ(history.At(0)->value, 3.0f);
  EXPECT_EQ(history.At(1)->value, 4.0f);
  EXPECT_FALSE(history.At(2));
  EXPECT_FALSE(history.At(4));
  EXPECT_EQ(history.At(5)->value, 5.0f);
  EXPECT_EQ(history.At(1)->age, 1);

  // Narrower: what lay beyond the new width is cut off, as the picture is.
  history.Add(6.0f, 2);
  EXPECT_EQ(history.At(0)->value, 4.0f);
  EXPECT_EQ(history.At(1)->value, 6.0f);
  EXPECT_FALSE(history.At(2));

  // A value that is not a number is kept as given.
  history.Add(std::numeric_limits<float>::quiet_NaN(), 2);
  EXPECT_TRUE(std::isnan(history.At(1)->value));
  EXPECT_EQ(history.At(0)->value, 6.0f);
}

// What the screen shows of a chart in a window, scrolled and drawn in every order the windows use:
// with and without an immediate repaint, with events run between or not, and after a full redraw.
TEST(ErrorChartScreenTest, TheScreenShowsTheChartAsDrawn) {
  QWidget window;
  window.resize(300, 80);
  Canvas chart(&window, QRect(4, 6, 292, 61));
  chart.SetBackColor(kBack);
  chart.SetForeColor(kPen);
  window.show();
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  for (int i = 0; i < 60; ++i) {
    PlotError(chart, static_cast<float>((i * 37) % 50) / 40.0f);
    if (i % 3 == 0) chart.Refresh();
    if (i % 4 == 0) QCoreApplication::processEvents();
    if (i == 30) chart.Line(0, 0, 287, 56, Rgb(255, 255, 255));  // drawn over the whole chart
  }
  for (float error : {0.2f, 0.9f, 0.4f}) {  // each one drawn on a chart the screen is up to date with
    chart.Refresh();
    PlotError(chart, error);
  }
  chart.Refresh();
  QCoreApplication::processEvents();
  const QImage shown = window.screen()->grabWindow(window.winId(), 6, 8, 288, 57).toImage();
  ASSERT_EQ(shown.size(), chart.Image().size());
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), chart.Image());
}

}  // namespace
}  // namespace bw
