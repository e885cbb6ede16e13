/*
 * Checks rounding to integer types and to single precision at the values where a slip would show:
 * ties, the ends of each type's range, infinities and NaN. The integer conversions round first and
 * clamp afterwards, so a value just past a limit may be caught by either step.
 */
#include "runtime/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace bw {
namespace {

// 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor would
// wrongly give 1. 4503599627370495.5 is a tie far beyond 32 bits, so it saturates.
TEST(RoundingTest, HalvesGoToEven) {
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {
      {0.4, 0},
      {0.5, 0},
      {0.6, 1},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {-2.6, -3},
      {0.49999999999999994, 0},
      {4503599627370495.5, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
}

TEST(RoundingTest, SaturatesAndMapsNaNToZero) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoundToInt32(kInf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RoundToInt32(-kInf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(RoundToInt32(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(RoundToInt32(2147483647.6), 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating it would
  // not give an int.
  EXPECT_EQ(RoundToInt32(-2147483648.4), -2147483647 - 1);
  EXPECT_EQ(RoundToInt32(-2147483649.0), -2147483647 - 1);
  EXPECT_EQ(RoundToInt32(std::nan("")), 0);

  // The tie 32767.5 goes to the even 32768 and is clamped to 32767; 32766.5 goes to the even
  // 32766, which needs no clamping.
  EXPECT_EQ(RoundToInt16(32767.5), 32767);
  EXPECT_EQ(RoundToInt16(32766.5), 32766);
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(RoundToInt16(-1e9), -32768);
  EXPECT_EQ(RoundToInt16(std::nan("")), 0);
  EXPECT_EQ(RoundTo<std::uint8_t>(255.5), 255);
  EXPECT_EQ(RoundTo<std::uint8_t>(-3), 0);
}

TEST(ToSingleTest, RoundsLikeTheHardwareAndSaturatesToInfinity) {
  EXPECT_EQ(ToSingle(0.9), 0.9f);
  EXPECT_EQ(ToSingle(-2.5), -2.5f);
  EXPECT_EQ(ToSingle(std::numeric_limits<float>::max()), std::numeric_limits<float>::max());
  // Just below the midpoint to the next power of two still rounds down to the largest float.
  EXPECT_EQ(ToSingle(0x1.fffffefp127), std::numeric_limits<float>::max());
  // Exactly the midpoint between the largest float and 2^128: the tie goes to the even side, which
  // is infinity here.
  EXPECT_EQ(ToSingle(0x1.ffffffp127), std::numeric_limits<float>::infinity());
  EXPECT_EQ(ToSingle(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(ToSingle(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(ToSingle(std::numeric_limits<double>::infinity()), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(ToSingle(std::nan(""))));
}

}  // namespace
}  // namespace bw
