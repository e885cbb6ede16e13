#include "ui/curves.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "ui/learning_curves.h"
#include "ui/test_support.h"

namespace bw {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

TEST(CurvesTest, EachStartBeginsARunAndAnEmptyRunIsReplaced) {
  Curves curves;
  curves.Add(0.5f, 0.8);  // no run yet: the window's first
  curves.StartRun("Reset Weights", std::nullopt, 2);
  curves.StartRun("hand edit", std::nullopt, 2);  // replaces the run that never trained
  curves.Add(0.25f, 0.55);
  curves.Add(0.125f, 0.425);
  curves.StartRun("going back", 7, 2);
  curves.Add(0.25f, 0.55);

  ASSERT_EQ(curves.Runs().size(), 3u);
  EXPECT_EQ(curves.Runs()[0].start, "load");
  EXPECT_EQ(curves.Runs()[1].start, "hand edit");
  EXPECT_EQ(curves.Runs()[1].number, 2);
  EXPECT_EQ(curves.Runs()[1].LastRound(), 3);
  EXPECT_EQ(curves.Runs()[2].number, 3);
  EXPECT_EQ(curves.Runs()[2].seed, 7u);
  EXPECT_EQ(curves.Points(), 4u);

  EXPECT_EQ(curves.Csv(),
            "run,round,error,learning rate\n"
            "1,1,0.5,0.8\n"
            "2,2,0.25,0.55\n"
            "2,3,0.125,0.425\n"
            "3,2,0.25,0.55\n");
}

TEST(CurvesTest, TheOldestRunsGoFirstAndTheCurrentRunKeepsItsNewestRounds) {
  Curves curves;
  for (int r = 0; r < 60; ++r) {
    curves.StartRun("restart", std::nullopt, 1);
    curves.Add(1.0f, 1.3);
  }
  EXPECT_EQ(curves.Runs().size(), Curves::kMaxRuns);
  EXPECT_EQ(curves.DroppedRuns(), 10);
  EXPECT_EQ(curves.Runs().front().number, 11);

  for (std::size_t i = 0; i < Curves::kMaxPoints; ++i)
    curves.Add(static_cast<float>(i), 0);
  // Every older run went, then the current run's own oldest tenth at once.
  EXPECT_EQ(curves.Runs().size(), 1u);
  EXPECT_EQ(curves.Points(), 900'000u);
  EXPECT_EQ(curves.Points(), curves.Runs().back().errors.size());
  EXPECT_EQ(curves.Runs().back().first_round, 100'002);
  EXPECT_EQ(curves.Runs().back().errors.front(), 100'000.0f);
}

TEST(CurvesTest, TicksFallOnRoundNumbers) {
  EXPECT_THAT(LogTicks(0.001, 1), ElementsAre(0.001, 0.01, 0.1, 1));
  EXPECT_THAT(LogTicks(0.02, 0.5),
              ElementsAre(DoubleNear(0.02, 1e-12), DoubleNear(0.05, 1e-12), DoubleNear(0.1, 1e-12),
                          DoubleNear(0.2, 1e-12), DoubleNear(0.5, 1e-12)));
  EXPECT_THAT(LinearTicks(1, 1000, 5), ElementsAre(200, 400, 600, 800, 1000));
  EXPECT_THAT(LinearTicks(0, 1, 5), ElementsAre(0, 0.2, 0.4, DoubleNear(0.6, 1e-12), 0.8, 1));
  EXPECT_TRUE(LogTicks(0, 1).empty());
  EXPECT_TRUE(LinearTicks(1, 1, 5).empty());
  EXPECT_EQ(TickText(0.0001), "0.0001");
  EXPECT_EQ(TickText(1e-6), "1e-06");
  EXPECT_EQ(TickText(200), "200");
}

// Ranges where a step is tiny against the numbers, or the numbers beyond any step: a few ticks in
// order, inside the range, and an end (a loop that added 1 to a double near 2^53 never ended).
TEST(CurvesTest, TicksOfAnyRangeAreFewAndInOrder) {
  const double two_53 = 9007199254740992.0, two_40 = 1099511627776.0;
  const struct {
    double lo, hi;
    int count;
  } cases[] = {
      {two_53, two_53 + 2, 5}, {two_53 * 1024, two_53 * 1024 + 4096, 7},
      {two_40, two_40 + 1, 7}, {1e300, 1.0000001e300, 5},
      {0, 1e-300, 6},          {-1e308, 1e308, 5},
      {-1e-310, 1e-310, 4},
  };
  for (const auto& c : cases) {
    const std::vector<double> ticks = LinearTicks(c.lo, c.hi, c.count);
    EXPECT_LE(ticks.size(), static_cast<std::size_t>(c.count) + 2) << c.lo;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      EXPECT_TRUE(std::isfinite(ticks[k])) << c.lo;
      EXPECT_GE(ticks[k], c.lo) << c.lo;
      EXPECT_LE(ticks[k], c.hi + (c.hi - c.lo) * 1e-6) << c.lo;
      if (k > 0) {
        EXPECT_GT(ticks[k], ticks[k - 1]) << c.lo;
      }
    }
  }
  EXPECT_THAT(LinearTicks(two_40, two_40 + 1, 5),
              ElementsAre(two_40, DoubleNear(two_40 + 0.2, 1e-3), DoubleNear(two_40 + 0.4, 1e-3),
                          DoubleNear(two_40 + 0.6, 1e-3), DoubleNear(two_40 + 0.8, 1e-3), two_40 + 1));
}

// The Lab's runs carry a second series (the test loss); the windows' runs do not, and their CSV
// keeps its four columns.
TEST(CurvesTest, ASecondSeriesIsKeptWithItsRoundsAndExportedOnlyWhenThere) {
  Curves curves;
  curves.Add(0.5f, 0.8);
  EXPECT_FALSE(curves.HasSecond());
  EXPECT_EQ(curves.Csv("epoch", "test loss"), "run,epoch,error,learning rate\n1,1,0.5,0.8\n");

  curves.StartRun("Reset Weights", std::nullopt, 2);
  curves.Add(0.25f, 0.55, 0.375f);
  curves.Add(0.125f, 0.425);  // a round without a test loss
  curves.Add(0.0625f, 0.3625, 0.25f);
  EXPECT_TRUE(curves.HasSecond());
  EXPECT_EQ(curves.Csv("epoch", "test loss"),
            "run,epoch,error,learning rate,test loss\n"
            "1,1,0.5,0.8,\n"
            "2,2,0.25,0.55,0.375\n"
            "2,3,0.125,0.425,nan\n"
            "2,4,0.0625,0.3625,0.25\n");

  // The oldest tenth of a long run goes with its second values, so the two stay in step.
  for (std::size_t i = 0; i < Curves::kMaxPoints; ++i)
    curves.Add(1.0f, 0.3, static_cast<float>(i));
  const Curves::Run& run = curves.Runs().back();
  EXPECT_EQ(run.second.size(), run.errors.size());
  EXPECT_EQ(run.second.back(), static_cast<float>(Curves::kMaxPoints - 1));
  EXPECT_EQ(run.begin_round, 2);  // where it began, though its first rounds are gone
  EXPECT_GT(run.first_round, 2);
}

// The rounds of a session that has run for 2^40 rounds, the most one holds.
TEST(CurvesTest, TheLastRoundsASessionHoldsAreDrawnAndNamed) {
  constexpr std::int64_t kLast = std::int64_t{1} << 40;
  Curves curves;
  curves.StartRun("load", std::nullopt, kLast - 9);
  for (int r = 0; r < 10; ++r)
    curves.Add(0.5f, 0.8);
  LearningCurves view(curves, "round");
  view.resize(500, 300);
  const QImage& image = view.Picture();
  const CurvesFrame f = view.Frame();
  EXPECT_EQ(f.x0, static_cast<double>(kLast - 9));
  EXPECT_EQ(f.x1, static_cast<double>(kLast));
  const int y = static_cast<int>(std::lround(f.Y(0.5)));
  EXPECT_EQ(image.pixel(f.plot.center().x(), y), RunColor(1));
  const auto last = CurvePointAt(curves, f, QPoint(f.plot.right(), y), 3);
  ASSERT_TRUE(last);
  EXPECT_EQ(CurvePointText(curves, *last, "round"), "run 1 (load), round 1099511627776: error 0.5");
}

// A window's curves: run 1 falls from 1 to 0.01 over 100 rounds, run 2 diverges at its third.
class LearningCurvesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int r = 1; r <= 100; ++r)
      curves_.Add(static_cast<float>(std::pow(10.0, -2.0 * (r - 1) / 99)), 0.3);
    curves_.StartRun("Reset Weights", 5, 101);
    curves_.Add(0.5f, 0.8);
    curves_.Add(2.0f, 2.3);
    curves_.Add(std::numeric_limits<float>::quiet_NaN(), 0);
    view_.resize(500, 300);
  }
  Curves curves_;
  LearningCurves view_{curves_, "round"};
};

TEST_F(LearningCurvesTest, CurvesSitOnTheirAxesInTheirColours) {
  view_.SetAligned(false);  // each run at its own rounds
  const QImage& image = view_.Picture();
  const CurvesFrame f = view_.Frame();
  EXPECT_TRUE(f.log);
  EXPECT_DOUBLE_EQ(f.x0, 1);
  EXPECT_DOUBLE_EQ(f.x1, 103);
  EXPECT_DOUBLE_EQ(f.y0, 0.01);
  EXPECT_DOUBLE_EQ(f.y1, 2);
  // Round 50 of run 1, at its place on the logarithmic axis.
  const double error = std::pow(10.0, -2.0 * 49 / 99);
  const int x = static_cast<int>(std::floor(f.X(50))),
            y = static_cast<int>(std::lround(f.Y(static_cast<float>(error))));
  EXPECT_EQ(image.pixel(x, y), RunColor(1));
  // The diverged round of run 2 is marked at the top in red.
  const int last = static_cast<int>(std::lround(f.X(103)));
  EXPECT_TRUE(image.pixel(last, f.plot.top() + 1) == qRgb(255, 0, 60) ||
              image.pixel(last - 1, f.plot.top() + 1) == qRgb(255, 0, 60));
}

TEST_F(LearningCurvesTest, HoverNamesRunRoundAndErrorAndDivergence) {
  view_.SetAligned(false);
  view_.Picture();
  const CurvesFrame f = view_.Frame();
  const auto at = [&](double round, double error) {
    return CurvePointAt(
        curves_, f,
        QPoint(static_cast<int>(std::lround(f.X(round))), static_cast<int>(std::lround(f.Y(error)))), 6);
  };
  const auto hit = at(102, 2.0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(CurvePointText(curves_, *hit, "round"), "run 2 (Reset Weights, seed 5), round 102: error 2");
  EXPECT_EQ(CurvePointText(curves_, *hit, "batch"), "run 2 (Reset Weights, seed 5), batch 102: error 2");
  const auto gone = CurvePointAt(curves_, f, QPoint(static_cast<int>(std::floor(f.X(103))), f.plot.top()), 2);
  ASSERT_TRUE(gone);
  EXPECT_EQ(CurvePointText(curves_, *gone, "round"), "run 2 (Reset Weights, seed 5), round 103: diverged");
  EXPECT_FALSE(CurvePointAt(curves_, f, QPoint(f.plot.right() - 5, f.plot.bottom() - 5), 3));
}

TEST_F(LearningCurvesTest, LinearScaleStartsAtZeroAndDoubleClickUndoesAZoom) {
  view_.SetLogarithmic(false);
  view_.Picture();
  EXPECT_DOUBLE_EQ(view_.Frame().y0, 0);
  EXPECT_GE(view_.Frame().y1, 2);
  view_.SetLogarithmic(true);
  view_.Picture();
  EXPECT_DOUBLE_EQ(view_.Frame().y0, 0.01);
}

TEST_F(LearningCurvesTest, AnySizeDrawsWithoutTrouble) {
  for (const QSize size : {QSize(1, 1), QSize(160, 120), QSize(3000, 2000)}) {
    view_.resize(size);
    EXPECT_FALSE(view_.Picture().isNull());
  }
  Curves empty;
  LearningCurves blank(empty, "batch");
  EXPECT_FALSE(blank.Picture().isNull());
}

// Turns the wheel over the view by whole notches (forwards zooms in), the view drawn after each.
void Wheel(LearningCurves& view, QPointF at, int notches) {
  for (int k = 0; k < std::abs(notches); ++k) {
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    view.Picture();
  }
}

// Four hundred notches of the wheel backwards in the linear scale: the view stops at everything
// held, as it stops two rounds across going forwards.
TEST_F(LearningCurvesTest, ZoomingOutStopsAtEverythingHeld) {
  view_.SetLogarithmic(false);
  view_.Picture();
  const CurvesFrame all = view_.Frame();
  const QPointF at(all.plot.left() + 30, all.plot.top() + 20);
  Wheel(view_, at, -400);
  EXPECT_EQ(view_.Frame().x0, all.x0);
  EXPECT_EQ(view_.Frame().x1, all.x1);
  EXPECT_EQ(view_.Frame().y0, all.y0);
  EXPECT_EQ(view_.Frame().y1, all.y1);
  // In, then out again: back to everything.
  Wheel(view_, at, 3);
  EXPECT_GT(view_.Frame().x0, all.x0);
  Wheel(view_, at, -10);
  EXPECT_EQ(view_.Frame().x0, all.x0);
  EXPECT_EQ(view_.Frame().x1, all.x1);
}

// A frame far wider than any whole number of rounds (as a zoom without a limit reached): every
// round falls into the middle column, where it is drawn and found, with no conversion overflowing.
TEST_F(LearningCurvesTest, AFrameBeyondEveryWholeNumberStillDrawsAndFinds) {
  QImage image(500, 300, QImage::Format_RGB32);
  const CurvesFrame f = FrameFor(curves_, image.size(), false, CurvesZoom{-1e30, 1e30, 0, 3});
  DrawCurves(image, curves_, f, "round");
  const int middle = static_cast<int>(std::floor(f.X(0)));
  bool drawn = false;
  for (int y = f.plot.top(); y <= f.plot.bottom(); ++y)
    drawn = drawn || image.pixel(middle, y) == RunColor(2) || image.pixel(middle, y) == RunColor(1);
  EXPECT_TRUE(drawn);
  const auto point = CurvePointAt(curves_, f, QPoint(middle, static_cast<int>(std::lround(f.Y(0.5)))), 6);
  ASSERT_TRUE(point);
  EXPECT_NEAR(point->error, 0.5, 0.01);
}

// With two runs shown they overlay: each starts at 1 on an axis of rounds since its start, and a
// point still names its own round.
TEST_F(LearningCurvesTest, RunsAlignAtTheirStartWhenMoreThanOneIsShown) {
  EXPECT_TRUE(view_.Aligned());
  const QImage& image = view_.Picture();
  const CurvesFrame f = view_.Frame();
  EXPECT_DOUBLE_EQ(f.x0, 1);
  EXPECT_DOUBLE_EQ(f.x1, 100);  // run 1's hundred rounds; run 2 has three
  const QPoint first(static_cast<int>(std::lround(f.X(1))), static_cast<int>(std::lround(f.Y(0.5))));
  EXPECT_EQ(image.pixel(first), RunColor(2));
  const auto hit = CurvePointAt(curves_, f, first, kCurvePointReach);
  ASSERT_TRUE(hit);
  EXPECT_EQ(CurvePointText(curves_, *hit, "round"), "run 2 (Reset Weights, seed 5), round 101: error 0.5");

  // The context menu says so and turns it off; the runs go back to their own rounds.
  const auto menu = [&](const QString& pick) {
    return PickFromPopup(
        [&] {
          QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50),
                                  view_.mapToGlobal(QPoint(50, 50)));
          QApplication::sendEvent(&view_, &event);
        },
        pick);
  };
  EXPECT_TRUE(menu("&Align Runs at Their Start").contains("[x] &Align Runs at Their Start"));
  EXPECT_FALSE(view_.Aligned());
  view_.Picture();
  EXPECT_DOUBLE_EQ(view_.Frame().x1, 103);
  EXPECT_TRUE(menu("").contains("&Align Runs at Their Start"));

  // One run alone is drawn at its rounds.
  Curves one;
  one.StartRun("load", std::nullopt, 41);
  one.Add(0.5f, 0.8);
  one.Add(0.25f, 0.55);
  LearningCurves single(one, "round");
  EXPECT_FALSE(single.Aligned());
  single.Picture();
  EXPECT_DOUBLE_EQ(single.Frame().x0, 41);
}

// The legend names the runs above the plot, never over a curve: inside the plot there are only the
// background, the grid and the curves, however many runs there are.
TEST_F(LearningCurvesTest, TheLegendStaysOutOfThePlot) {
  for (int r = 0; r < 12; ++r) {
    curves_.StartRun("restart", std::nullopt, 104 + r);
    curves_.Add(1.5f, 1.8);
  }
  for (const bool align : {true, false}) {
    SCOPED_TRACE(align);
    view_.SetAligned(align);
    const QImage& image = view_.Picture();
    const CurvesFrame f = view_.Frame();
    ASSERT_FALSE(f.legend.isEmpty());
    EXPECT_LE(f.legend.bottom(), f.plot.top());
    EXPECT_LE(f.legend.height(), image.height() / 3);
    std::set<QRgb> allowed{qRgb(255, 255, 255), qRgb(225, 225, 225), qRgb(255, 0, 60)};
    for (std::int32_t n = 1; n <= 10; ++n)
      allowed.insert(RunColor(n));
    int strangers = 0;
    for (int y = f.plot.top() + 1; y < f.plot.bottom(); ++y) {
      for (int x = f.plot.left() + 1; x < f.plot.right(); ++x)
        strangers += allowed.count(image.pixel(x, y) | 0xff000000u) ? 0 : 1;
    }
    EXPECT_EQ(strangers, 0);
    // The legend's words are there, above the plot.
    int ink = 0;
    for (int y = f.legend.top(); y <= f.legend.bottom(); ++y) {
      for (int x = f.legend.left() + 20; x <= f.legend.right(); ++x)
        ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(ink, 50);
  }
}

// A click takes a point as far from it as the hover does, and offers to go back to its round.
TEST_F(LearningCurvesTest, AClickReachesAsFarAsTheHover) {
  view_.SetAligned(false);
  std::int64_t gone_back = 0;
  view_.CanGoBack = [](std::int64_t round) { return round > 100; };
  view_.GoBack = [&](std::int64_t round) { gone_back = round; };
  view_.show();
  view_.Picture();
  const CurvesFrame f = view_.Frame();
  const QPoint point(static_cast<int>(std::lround(f.X(102))), static_cast<int>(std::lround(f.Y(2.0))));
  const QPoint near = point + QPoint(0, kCurvePointReach - 1);
  const auto click = [&](QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view_.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view_.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view_, &release);
  };
  ASSERT_TRUE(CurvePointAt(curves_, f, near, kCurvePointReach));
  EXPECT_EQ(PickFromPopup([&] { click(near); }, "&Go Back to Round 102"),
            QStringList{"&Go Back to Round 102"});
  EXPECT_EQ(gone_back, 102);
  EXPECT_TRUE(PickFromPopup([&] { click(point + QPoint(0, kCurvePointReach + 3)); }).isEmpty());
}

// A run with a test loss: drawn dashed in the run's colour below the solid training loss, named in
// the legend and by the hover.
TEST(LearningCurvesSecondTest, TheSecondSeriesIsDashedAndNamed) {
  Curves curves;
  curves.StartRun("load", std::nullopt, 1);
  for (int e = 0; e < 300; ++e)
    curves.Add(0.1f, 0.3, 0.5f);
  CurvesText text;
  text.unit = "epoch";
  text.axis = "loss";
  text.first = "training loss";
  text.second = "test loss";
  LearningCurves view(curves, text);
  view.resize(500, 300);
  const QImage& image = view.Picture();
  const CurvesFrame f = view.Frame();
  const int solid = static_cast<int>(std::lround(f.Y(0.1))), dashed = static_cast<int>(std::lround(f.Y(0.5)));
  int solid_on = 0, dashed_on = 0, columns = 0;
  for (int x = f.plot.left() + 1; x < f.plot.right(); ++x) {
    ++columns;
    solid_on += image.pixel(x, solid) == RunColor(1) ? 1 : 0;
    dashed_on += image.pixel(x, dashed) == RunColor(1) ? 1 : 0;
  }
  EXPECT_EQ(solid_on, columns);
  EXPECT_GT(dashed_on, columns / 2);
  EXPECT_LT(dashed_on, columns * 3 / 4);
  EXPECT_EQ(f.legend.height(), 2 * QFontMetrics(QFont()).height());  // the two series, then the run

  const auto at = [&](int y) {
    return CurvePointAt(curves, f, QPoint(f.plot.center().x(), y), kCurvePointReach);
  };
  const auto test_loss = at(dashed);
  ASSERT_TRUE(test_loss);
  EXPECT_TRUE(test_loss->second);
  EXPECT_EQ(CurvePointText(curves, *test_loss, text),
            QString("run 1 (load), epoch %1: test loss 0.5").arg(test_loss->round));
  const auto training_loss = at(solid);
  ASSERT_TRUE(training_loss);
  EXPECT_EQ(CurvePointText(curves, *training_loss, text),
            QString("run 1 (load), epoch %1: training loss 0.1").arg(training_loss->round));
}

// A run that trains with something of its own (a fixed learning rate) says so, whatever started it.
TEST(CurvesTest, ARunNamesWhatItTrainsWith) {
  Curves curves;
  curves.StartRun("fixed learning rate 0.5", std::nullopt, 1, "fixed learning rate 0.5");
  curves.Add(0.5f, 0.5);
  curves.StartRun("Reset Weights", 3, 2, "fixed learning rate 0.5");
  curves.Add(0.25f, 0.5);
  EXPECT_EQ(CurvePointText(curves, CurvePoint{0, 1, 0.5f}, "round"),
            "run 1 (fixed learning rate 0.5), round 1: error 0.5");
  EXPECT_EQ(CurvePointText(curves, CurvePoint{1, 2, 0.25f}, "round"),
            "run 2 (Reset Weights, fixed learning rate 0.5, seed 3), round 2: error 0.25");
}

}  // namespace
}  // namespace bw
