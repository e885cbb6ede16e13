#include "engine/sigmoid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal bit for bit, or both NaN.
::testing::AssertionResult SameFloat(float fast, float exact) {
  if (std::bit_cast<std::uint32_t>(fast) == std::bit_cast<std::uint32_t>(exact) ||
      (std::isnan(fast) && std::isnan(exact))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "fast " << fast << ", exact " << exact;
}

// Every argument of s through SigmoidsToSingle at once, each compared with Sigmoid rounded to float.
::testing::AssertionResult MatchesSigmoid(const std::vector<double>& s) {
  std::vector<float> out(s.size(), -1.0f);
  SigmoidsToSingle(s.data(), out.data(), s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (auto same = SameFloat(out[i], ToSingle(Sigmoid(s[i]))); !same) {
      return same << " for s = " << std::hexfloat << s[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// The argument whose sigmoid is m: log(m / (1 - m)).
double Logit(double m) {
  return std::log(m / (1 - m));
}

TEST(SigmoidTest, StaysInTheUnitIntervalForEveryArgument) {
  EXPECT_EQ(Sigmoid(0), 0.5);
  EXPECT_EQ(Sigmoid(-709), 1 / (1 + std::exp(709.0)));
  EXPECT_EQ(Sigmoid(-710), 0.0);  // exp(710) overflows; the quotient is the limit 0
  EXPECT_EQ(Sigmoid(-1e308), 0.0);
  EXPECT_EQ(Sigmoid(-kInf), 0.0);
  EXPECT_EQ(Sigmoid(800), 1.0);
  EXPECT_EQ(Sigmoid(kInf), 1.0);
  EXPECT_TRUE(std::isnan(Sigmoid(std::nan(""))));
  for (double x = -2000; x <= 2000; x += 0.37) {
    const double y = Sigmoid(x);
    ASSERT_GE(y, 0.0) << x;
    ASSERT_LE(y, 1.0) << x;
  }
  // The stored output reaches exactly 1 for net inputs from about 17.33 on.
  EXPECT_LT(ToSingle(Sigmoid(17.32)), 1.0f);
  EXPECT_EQ(ToSingle(Sigmoid(17.34)), 1.0f);
}

TEST(SigmoidsToSingleTest, WorkedValues) {
  const double s[] = {0, 17.32, 17.34, -kInf, kInf};
  float out[5];
  SigmoidsToSingle(s, out, 5);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_LT(out[1], 1.0f);  // a net input of about 17.33 or more stores exactly 1
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[4], 1.0f);
}

TEST(SigmoidsToSingleTest, AwkwardArgumentsMatchSigmoid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double denormal = std::numeric_limits<double>::denorm_min();
  const std::vector<double> s = {
      0.0, -0.0, denormal, -denormal, 1e-300, -1e-300, 1e-17, -1e-17,
      0.5, -0.5, 0.34657359027997264, -0.34657359027997264, 1, -1, 17.328679, 17.33,
      36.7, 37.5, 40, -87.3, -88.7, -100, -103.28, -103.98, -104, -150,  // outputs near and below
      -745, 699.99, -699.99, 700, -700, 700.0000001, -700.0000001,        // the least float, limits
      709.78, -709.78, 710, -710, 1e10, -1e10, 1e308, -1e308, kInf, -kInf, nan, -nan};
  EXPECT_TRUE(MatchesSigmoid(s));
  // One by one too, so that each meets the short tail of the loop alone.
  for (double v : s)
    EXPECT_TRUE(MatchesSigmoid({v}));
}

// Arguments whose sigmoid lies on or right beside the midpoint between two neighbouring floats:
// there the quick quotient cannot decide and the exact one must.
TEST(SigmoidsToSingleTest, ArgumentsAtFloatRoundingBoundariesMatchSigmoid) {
  std::vector<double> s;
  for (float f : {0.5f, 0.25f, 0.7310586f, 0.9f, 0.99f, 0.999999f, 1e-5f, 1e-20f, 1e-38f, 1e-42f, 0.1f, 0.3f}) {
    const float next = std::nextafter(f, 1.0f);
    const double mid = (static_cast<double>(f) + next) / 2;
    double x = Logit(mid);
    for (int step = 0; step < 8; ++step)
      x = std::nextafter(x, -kInf);
    for (int step = 0; step < 16; ++step) {
      s.push_back(x);
      x = std::nextafter(x, kInf);
    }
  }
  EXPECT_TRUE(MatchesSigmoid(s));
}

TEST(SigmoidsToSingleTest, MillionsOfRandomArgumentsMatchSigmoid) {
  Random random(2024);
  std::vector<double> s;
  for (int batch = 0; batch < 400; ++batch) {
    // Lengths from 1 to 1000 meet every tail of the loop; three spreads of argument: the range that
    // training meets, the range of normal exponentials, and any magnitude.
    const std::size_t n = batch < 40 ? static_cast<std::size_t>(batch + 1) : 10000;
    s.resize(n);
    for (double& v : s) {
      const double u = static_cast<double>(random.Next()) + static_cast<double>(random.Next()) * 0x1p-24;
      switch (batch % 3) {
        case 0: v = u * 80 - 40; break;
        case 1: v = u * 1500 - 750; break;
        default: v = std::ldexp(u - 0.5, static_cast<int>(random.Next() * 40) - 20); break;
      }
    }
    ASSERT_TRUE(MatchesSigmoid(s)) << "batch " << batch;
  }
}

}  // namespace
}  // namespace bw
