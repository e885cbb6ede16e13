/*
 * Checks the built-in problems with fixed seeds, so that a failure repeats: the points' shapes and
 * labels, the noise, features and targets, both kinds of split, the CSV text and the defaults.
 * Several tests start two generators from one seed and compare what they yield, or replay a
 * composed call step by step, which pins the order and number of draws as well as the values.
 * Split sizes are compared with tables of cases worked by hand.
 */
#include "mlp/problems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

#include "runtime/random.h"

namespace bw::mlp {
namespace {

constexpr Problem kAll[] = {Problem::kCircle, Problem::kXor,   Problem::kGaussians,
                            Problem::kSpiral, Problem::kPlane, Problem::kMultiGaussian};

TEST(ProblemsTest, EachProblemHasItsShapeAndRepeatsFromItsSeed) {
  for (Problem p : kAll) {
    SCOPED_TRACE(std::string(Name(p)));
    Random a(7), b(7);
    // Noise 0 leaves the bare shapes, so the bounds below can be tight.
    const std::vector<Point> points = MakePoints(p, 401, 0, a);
    ASSERT_EQ(points.size(), 401u);
    const std::vector<Point> again = MakePoints(p, 401, 0, b);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Point& q = points[k];
      EXPECT_TRUE(q.x1 == again[k].x1 && q.x2 == again[k].x2 && q.label == again[k].label);
      const double r = std::hypot(double{q.x1}, double{q.x2});
      switch (p) {
        case Problem::kCircle:
          EXPECT_EQ(q.label, k % 2 == 0 ? 1 : 0);
          EXPECT_TRUE(q.label == 1 ? r <= 2.5 : r >= 3.5 && r <= 5) << r;
          break;
        case Problem::kXor:
          // The 0.3 shift takes coordinates from [−5, 5) to magnitudes of 0.3 to 5.3, so the label
          // can be read back from the signs.
          EXPECT_GE(std::min(std::abs(q.x1), std::abs(q.x2)), 0.3f);
          EXPECT_LE(std::max(std::abs(q.x1), std::abs(q.x2)), 5.3f);
          EXPECT_EQ(q.label, q.x1 * q.x2 > 0 ? 1 : 0);
          break;
        case Problem::kGaussians:
          EXPECT_EQ(q.label, k % 2 == 0 ? 1 : 0);
          // The distance combines two coordinates of deviation 0.5, so its root mean square is 0.5
          // · √2 ≈ 0.707, and 3.5 is about 5 times that.
          EXPECT_LT(std::hypot(q.x1 - (q.label == 1 ? 2 : -2), q.x2 - (q.label == 1 ? 2 : -2)),
                    3.5);  // 5 deviations
          break;
        case Problem::kSpiral:
          EXPECT_LE(r, 5.0001);
          // An odd k is at least 1, so point k − 1 exists; both have the same k / 2.
          if (k % 2 == 1) {  // the other arm's point at the same place along it: a half turn on
            EXPECT_NEAR(q.x1, -points[k - 1].x1, 1e-5);
            EXPECT_NEAR(q.x2, -points[k - 1].x2, 1e-5);
          }
          break;
        case Problem::kPlane:
          EXPECT_LE(std::max(std::abs(q.x1), std::abs(q.x2)), 6);
          EXPECT_NEAR(q.label, (q.x1 + q.x2) / 12, 1e-6);
          break;
        case Problem::kMultiGaussian:
          EXPECT_LE(std::abs(q.label), 1.01);
          break;
      }
    }
  }
  // The bumps: +1 at (−3, 2.5) and −1 at (0, 2.5), less what their neighbours 3 away take off
  // (0.044 each).
  Random random(1);
  // Starting at 0 makes the checks fail if no point lands near a peak; 20000 points over an area
  // of 144 put about 17 in a disc of radius 0.2. The second peak has a neighbour on either side,
  // so it reaches about −1 + 2 · 0.044 = −0.912 and gets the looser bound.
  float hi = 0, lo = 0;
  for (const Point& q : MakePoints(Problem::kMultiGaussian, 20000, 0, random)) {
    if (std::hypot(q.x1 + 3, q.x2 - 2.5) < 0.2) hi = std::max(hi, q.label);
    if (std::hypot(q.x1, q.x2 - 2.5) < 0.2) lo = std::min(lo, q.label);
  }
  EXPECT_GT(hi, 0.95f);
  EXPECT_LT(lo, -0.9f);
}

TEST(ProblemsTest, NoiseMovesPointsOrValuesByUpToItsAmount) {
  Random a(3), b(3);
  const std::vector<Point> plain = MakePoints(Problem::kPlane, 300, 0, a);
  const std::vector<Point> noisy = MakePoints(Problem::kPlane, 300, 0.5f, b);
  // A value's noise is spread evenly over ±0.5, so about one in five of the 300 goes beyond 0.4.
  // The upper bound's 1e-6 allows for float rounding.
  double largest = 0;
  for (const Point& q : noisy)
    largest = std::max(largest, std::abs(q.label - (q.x1 + q.x2) / 12.0));
  EXPECT_GT(largest, 0.4);
  EXPECT_LE(largest, 0.5 + 1e-6);
  Random c(3);
  double spread = 0;
  // At noise 0.5 a point moves by up to 2.5 in each coordinate, enough to carry some outer ones
  // from a radius of at most 5 past 5.5.
  for (const Point& q : MakePoints(Problem::kCircle, 300, 0.5f, c))
    spread = std::max(spread, std::hypot(double{q.x1}, double{q.x2}));
  EXPECT_GT(spread, 5.5);  // beyond the outer ring
  EXPECT_EQ(plain.size(), noisy.size());
}

TEST(ProblemsTest, FeaturesAndTargetsAreWhatTheNetworkSees) {
  float out[7];
  FeatureValues(kX1 | kX2 | kX1Squared | kX2Squared | kX1X2 | kSinX1 | kSinX2, 2, -1.5f, out);
  const float expected[] = {2, -1.5f, 4, 2.25f, -3, 0.9092974f, -0.997495f};
  for (int k = 0; k < 7; ++k)
    EXPECT_NEAR(out[k], expected[k], 1e-6) << kFeatureNames[static_cast<std::size_t>(k)];
  FeatureValues(kX2Squared | kSinX1, 2, -1.5f, out);
  // Bits 3 and 5 land in the first two places: chosen features are packed, not left at their own
  // index. 1.5² is exact in float, so equality holds.
  EXPECT_EQ(out[0], 2.25f);
  EXPECT_NEAR(out[1], 0.9092974f, 1e-6);
  EXPECT_EQ(FeatureCount(kX2Squared | kSinX1), 2);

  // Room for two, as softmax has a target for each class, placed at the class number: class 1 is
  // {0, 1}.
  float t[2];
  TargetValues(Problem::kCircle, Activation::kTanh, 0, t);
  EXPECT_EQ(t[0], -1);
  TargetValues(Problem::kCircle, Activation::kLogistic, 0, t);
  EXPECT_EQ(t[0], 0);
  TargetValues(Problem::kXor, Activation::kLinear, 1, t);
  EXPECT_EQ(t[0], 1);
  TargetValues(Problem::kSpiral, Activation::kSoftmax, 1, t);
  EXPECT_TRUE(t[0] == 0 && t[1] == 1);
  // A regression's target is the label itself; a tanh output does not rescale it.
  TargetValues(Problem::kPlane, Activation::kTanh, -0.25f, t);
  EXPECT_EQ(t[0], -0.25f);
  EXPECT_EQ(OutputCount(Problem::kSpiral, Activation::kSoftmax), 2);
  EXPECT_EQ(OutputCount(Problem::kSpiral, Activation::kTanh), 1);
}

TEST(ProblemsTest, TheSplitSharesThePointsOutRoundingHalvesToEven) {
  // At 50, 2.5 rounds to 2 and 3.5 to 4. At 10, 1.1 gives 1, 1.5 gives 2, and 0.3 rounds to 0 but
  // is raised to 1.
  const struct {
    std::size_t n;
    int share;
    std::size_t train;
  } cases[] = {{5, 50, 2},  {7, 50, 4},  {10, 100, 10},  {10, 10, 1},
               {11, 10, 1}, {15, 10, 2}, {500, 50, 250}, {3, 10, 1}};
  for (const auto& c : cases) {
    Random random(2);
    const Split split = SplitPoints(c.n, c.share, random);
    EXPECT_EQ(split.train.size(), c.train) << c.n << " at " << c.share;
    EXPECT_EQ(split.train.size() + split.test.size(), c.n);
    // Joined and sorted, the parts must read 0 … n − 1, which rules out a point that is lost or in
    // both.
    std::vector<std::uint32_t> all = split.train;
    all.insert(all.end(), split.test.begin(), split.test.end());
    std::sort(all.begin(), all.end());
    for (std::size_t k = 0; k < all.size(); ++k)
      EXPECT_EQ(all[k], k);
  }
  Random random(2);
  const std::vector<Point> points = MakePoints(Problem::kCircle, 10, 0, random);
  // Two features a sample, in the order of the list: x holds point 3's x2 and x1·x2, then point
  // 0's, so x[3] is point 0's product.
  const Data data = MakeData(points, {3, 0}, Problem::kCircle, kX2 | kX1X2, Activation::kTanh);
  EXPECT_EQ(data.Size(), 2u);
  EXPECT_EQ(data.x[0], points[3].x2);
  EXPECT_EQ(data.x[3], points[0].x1 * points[0].x2);
  EXPECT_EQ(data.t[0], -1);  // point 3 is of class 0
  EXPECT_EQ(data.t[1], 1);
}

TEST(ProblemsTest, AStratifiedSplitGivesEachClassItsShareLargestRemaindersFirst) {
  const struct {
    std::vector<std::size_t> rows;  // rows of each class
    int share;
    std::vector<std::size_t> train;  // training rows of each class
  } cases[] = {
      {{50, 50, 50}, 50, {25, 25, 25}},  // iris
      {{50, 50, 50}, 10, {5, 5, 5}},
      {{7, 3}, 50, {4, 1}},        // 3.5 and 1.5 make 5: the tie goes to the lower class
      {{3, 97}, 33, {1, 32}},      // 0.99 and 32.01: the larger remainder gets the one left
      {{1, 1, 1}, 10, {1, 0, 0}},  // 0.3 rounds to none, but a training set has a row
      {{5, 5}, 100, {5, 5}},
      {{9, 1}, 90, {8, 1}},  // 8.1 and 0.9 make 9
  };
  for (const auto& c : cases) {
    // The classes interleaved, so that class order is not row order.
    std::vector<std::uint32_t> classes;
    // Round k adds a row for each class that has more than k: {3, 97} gives 0, 1, 0, 1, 0, 1 and
    // then 1s alone.
    for (std::size_t k = 0; classes.size() < std::accumulate(c.rows.begin(), c.rows.end(), std::size_t{0});
         ++k) {
      for (std::size_t cls = 0; cls < c.rows.size(); ++cls) {
        if (k < c.rows[cls]) classes.push_back(static_cast<std::uint32_t>(cls));
      }
    }
    // The seed decides which rows are taken, not how many of a class, so the counts must agree for
    // all three.
    for (const std::uint64_t seed : {1, 2, 3}) {
      Random random(seed);
      const std::vector<bool> test =
          TestRows(classes.size(), classes, static_cast<int>(c.rows.size()), c.share, random);
      std::vector<std::size_t> train(c.rows.size(), 0);
      for (std::size_t r = 0; r < classes.size(); ++r)
        train[classes[r]] += test[r] ? 0 : 1;
      EXPECT_EQ(train, c.train) << c.rows.size() << " classes at " << c.share << ", seed " << seed;
    }
  }
}

TEST(ProblemsTest, AStratifiedSplitOfOneClassIsThePlainSplitAndDependsOnTheSeed) {
  Random a(5), b(5);
  const std::vector<bool> test = TestRows(101, {}, 1, 30, a);
  const Split split = SplitPoints(101, 30, b);
  std::vector<std::uint32_t> train;
  // Collected in row order, while the plain split is in shuffle order and has to be sorted before
  // the two can be compared.
  for (std::uint32_t r = 0; r < 101; ++r) {
    if (!test[r]) train.push_back(r);
  }
  std::vector<std::uint32_t> plain = split.train;
  std::sort(plain.begin(), plain.end());
  EXPECT_EQ(train, plain);
  EXPECT_EQ(a.Next(), b.Next()) << "both drew the same numbers";
  Random c(6);
  EXPECT_NE(TestRows(101, {}, 1, 30, c), test);
}

TEST(ProblemsTest, ARunsSetsComeFromThePointsThenTheSplitAndWriteAsCsvTrainingFirst) {
  Random random(4), again(4);
  const ProblemSets sets =
      MakeProblemSets(Problem::kGaussians, 5, 0.1f, 60, kX1 | kSinX2, Activation::kLogistic, random);
  // Replays the two drawing steps on an equal generator; equal states afterwards show that
  // building the sets draws nothing more.
  const std::vector<Point> points = MakePoints(Problem::kGaussians, 5, 0.1f, again);
  const Split split = SplitPoints(5, 60, again);
  EXPECT_EQ(random.GetState(), again.GetState());
  ASSERT_EQ(sets.split.train, split.train);
  EXPECT_EQ(sets.split.test, split.test);
  ASSERT_EQ(sets.train->Size(), 3u);
  ASSERT_EQ(sets.test->Size(), 2u);
  const Point& first = points[split.train[0]];
  EXPECT_EQ(sets.train->x[0], first.x1);
  EXPECT_EQ(sets.train->x[1], std::sin(first.x2));
  EXPECT_EQ(sets.train->t[0], first.label);  // a logistic output's targets are the classes

  // Naming point 1 as the training part puts it first in the text, ahead of point 0.
  const std::vector<Point> two = {{0.5f, -1, 1}, {0.1f, 1e-7f, 0}};
  EXPECT_EQ(PointsCsv(two, {{1}, {0}}), "x1,x2,label\n0.1,1e-07,0\n0.5,-1,1\n");
}

TEST(ProblemsTest, OutputsAndLossesHaveTheirDefaults) {
  EXPECT_EQ(DefaultOutput(Problem::kSpiral, std::nullopt), Activation::kTanh);
  EXPECT_EQ(DefaultOutput(Problem::kPlane, std::nullopt), Activation::kLinear);
  EXPECT_EQ(DefaultOutput(Problem::kPlane, Loss::kMse), Activation::kLinear);
  EXPECT_EQ(DefaultOutput(Problem::kCircle, Loss::kCrossEntropy), Activation::kLogistic);
  EXPECT_EQ(DefaultLoss(Activation::kSoftmax), Loss::kCrossEntropy);
  EXPECT_EQ(DefaultLoss(Activation::kLogistic), Loss::kMse);
  // Widths count the inputs as well, so there is one more of them than activations. With no hidden
  // layers the inputs lead straight to the outputs.
  const Shape shape = LayeredShape(3, {4, 2}, Activation::kRelu, 2, Activation::kSoftmax);
  EXPECT_EQ(shape.widths, (std::vector<int>{3, 4, 2, 2}));
  EXPECT_EQ(shape.activations,
            (std::vector<Activation>{Activation::kRelu, Activation::kRelu, Activation::kSoftmax}));
  EXPECT_EQ(LayeredShape(7, {}, Activation::kTanh, 1, Activation::kTanh).widths, (std::vector<int>{7, 1}));
}

}  // namespace
}  // namespace bw::mlp
