#include "helpers/bits.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QTimer>

#include "ui/program.h"

namespace bw {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(BitsTest, SetBit) {
  struct Row {
    std::int32_t value;
    std::int16_t bit, state;
    std::int32_t expected;
  };
  const Row rows[] = {
      {0, 32, 1, kMin},
      {-1, 1, 0, -2},
      {5, 3, 2, 0},
      {0, 1, 1, 1},
      {0, 31, 1, 0x40000000},
      {-1, 32, 0, 0x7FFFFFFF},
      {6, 2, 0, 4},
      {6, 3, -1, 0},
      // Bit numbers without a mask leave the value as it is.
      {7, 0, 1, 7},
      {7, -5, 0, 7},
      {7, 33, 1, 7},
      {-1, 40, 0, -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SetBit(r.value, r.bit, r.state), r.expected)
        << r.value << " bit " << r.bit << " state " << r.state;
  }
}

TEST(BitsTest, Shifts) {
  struct Row {
    std::int32_t value, count, right, left;
  };
  const Row rows[] = {
      // value, count, ShiftRight, ShiftLeft
      {kMin, 4, 134217728, 0},
      {-1, 28, 15, -268435456},
      {-8, 0, -8, -8},
      {256, 4, 16, 4096},
      {1073741824, 1, 536870912, kMin},
      {-1, 1, 0x7FFFFFFF, -2},
      {3, 4, 0, 48},
      // The product no longer fits: the 32-bit shift.
      {0x12345678, 8, 0x123456, 0x34567800},
      {3, 30, 0, -1073741824},
      // Out of the usual ranges.
      {kMin, 31, 1, 0},
      {-1, 31, 1, kMin},
      {5, 31, 0, kMin},
      {-1, 32, 0, 0},
      {-1, 100, 0, 0},
      {-1, -1, 0, 0},
      {kMin + 1, 0, kMin + 1, 1},  // a count of 0 folds bit 31 into the sign bit
      {0x40000000, 0, 0x40000000, -1073741824},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ShiftRight(r.value, r.count), r.right) << r.value << " >> " << r.count;
    EXPECT_EQ(ShiftLeft(r.value, r.count), r.left) << r.value << " << " << r.count;
  }
}

TEST(BitsTest, NibblesBytesAndParity) {
  EXPECT_EQ(TopNibble(-1), 15);
  EXPECT_EQ(TopNibble(305419896), 1);
  EXPECT_EQ(TopNibble(kMin), 8);
  EXPECT_EQ(TopNibble(0x0FFFFFFF), 0);

  std::int32_t variable = -1;
  EXPECT_EQ(ClearHighBits(variable), 8388607);
  EXPECT_EQ(variable, 8388607);
  variable = 0x12345678;
  EXPECT_EQ(ClearHighBits(variable), 0x345678);
  EXPECT_EQ(variable, 0x345678);

  struct Row {
    std::int32_t value;
    std::int16_t index, expected;
  };
  const Row bytes[] = {
      {305419896, 0, 120}, {305419896, 1, 0x56}, {305419896, 2, 0x34}, {305419896, 3, 18}, {-1, 3, 255},
      {kMin, 3, 128},      {-1, 4, 0},           {-1, -1, 0},          {-1, 100, 0},
  };
  for (const Row& r : bytes) {
    EXPECT_EQ(ByteOf(r.value, r.index), r.expected) << r.value << " byte " << r.index;
  }

  EXPECT_EQ(IsOdd(-3), 1);
  EXPECT_EQ(IsOdd(4), 0);
  EXPECT_EQ(IsOdd(-32768), 0);
  EXPECT_EQ(IsOdd(32767), 1);

  for (auto [before, after] : std::initializer_list<std::pair<int, int>>{{1, 0}, {0, 1}, {7, 1}, {-1, 1}}) {
    std::int32_t flag = before;
    Toggle01(flag);
    EXPECT_EQ(flag, after) << before;
  }
}

TEST(BitsTest, SplitBytes) {
  struct Row {
    std::int32_t value, high, middle, low;
  };
  const Row rows[] = {
      {16744512, 255, 128, 64},
      {-1, -1, 255, 255},
      {0, 0, 0, 0},
      {0x123456, 0x12, 0x34, 0x56},
      {-256, -1, 255, 0},
      {kMin, -32768, 0, 0},
      {std::numeric_limits<std::int32_t>::max(), 32767, 255, 255},
  };
  for (const Row& r : rows) {
    const ByteTriple t = SplitBytes(r.value);
    EXPECT_EQ(t.High, r.high) << r.value;
    EXPECT_EQ(t.Middle, r.middle) << r.value;
    EXPECT_EQ(t.Low, r.low) << r.value;
    EXPECT_EQ(t.High * 65536 + t.Middle * 256 + t.Low, r.value);
  }
}

TEST(BitsTest, BinaryText) {
  EXPECT_EQ(BinaryText(1), "1" + std::string(31, '0'));
  EXPECT_EQ(BinaryText(6), "011" + std::string(29, '0'));
  EXPECT_EQ(BinaryText(kMin), std::string(31, '0') + "1");
  EXPECT_EQ(BinaryText(-1), std::string(32, '1'));
  EXPECT_EQ(BinaryText(0), std::string(32, '0'));
  EXPECT_EQ(BinaryText(0x40000000), std::string(30, '0') + "10");
}

TEST(BitsTest, TextToNumber) {
  struct Row {
    std::string text;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"A", 65},
      {"AB", 0x4241},
      {"", 0},
      {"ABCD", 0x44434241},
      {std::string("\0\x01", 2), 256},
      // A high second character reads as 32768..65535, not as a negative 16-bit number.
      {"A\xC1", 0xC141},
      {"\xFF\xFF", 65535},
      {"\xFF\xFF\xFF", 16777215},
      {"\xFF\xFF\xFF\xFF", -1},
      {std::string("\0\0\0\x80", 4), kMin},
      // Only the first four characters count.
      {"ABCDE", 0x44434241},
      {"ABCDEFGHIJ", 0x44434241},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TextToNumber(r.text), r.expected) << r.text;
  }
}

TEST(BitsTest, TextSliceToNumber) {
  struct Row {
    std::int32_t start;
    std::int16_t length;
    std::int32_t expected;
  };
  // In "xABCDy" the slice (2, 2) is "AB".
  const Row rows[] = {
      {2, 2, 0x4241},
      {1, 1, 'x'},
      {2, 4, 0x44434241},
      {6, 1, 'y'},
      {6, 5, 'y'},
      {7, 1, 0},
      {2, 0, 0},
      {2, -3, 0},
      {0, 2, 'x'},
      {-5, 7, 'x'},
      {std::numeric_limits<std::int32_t>::max(), 32767, 0},
      {std::numeric_limits<std::int32_t>::min(), 32767, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TextSliceToNumber("xABCDy", r.start, r.length), r.expected) << r.start << ", " << r.length;
  }
}

TEST(BitsTest, PercentChange) {
  struct Row {
    float old_value, new_value, expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  const Row rows[] = {
      {80, 60, -25},  {50, 75, 50},
      {0, 5, 0},      {-0.0f, 5, 0},
      {4, 4, 0},      {1e-37f, 1, 0},  // overflows single precision
      {big, -big, 0},                  // the difference overflows
      {inf, 1, 0},    {1, std::numeric_limits<float>::quiet_NaN(), 0},
      {-4, 2, -150},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(PercentChange(r.old_value, r.new_value), r.expected) << r.old_value << " -> " << r.new_value;
  }
  // Each step is rounded to single precision.
  const float ratio = (0.7f - 0.3f) / 0.3f;
  EXPECT_EQ(PercentChange(0.3f, 0.7f), ratio * 100.0f);
}

TEST(BitsTest, DecimalText) {
  struct Row {
    double value;
    std::int32_t places;
    std::string expected;
  };
  const Row rows[] = {
      {3.14159, 2, "3.14"},
      {0.5, 2, ".50"},
      {1.23456789, 6, "1.234600"},
      {0, 2, ".00"},
      {0, 0, "."},  // the pattern "#.": no digit for 0, the point copied
      {3.7, 0, "4."},
      {0.2, 0, "."},
      {2.5, 0, "2."},  // halves to even
      {3.5, 0, "4."},
      {-0.5, 0, "."},  // rounds to zero: no sign
      {-3.7, 0, "-4."},
      {-0.5, 2, "-.50"},
      {-12.34567, 3, "-12.346"},
      {-0.00004, 2, ".00"},  // rounds to zero: no sign
      {-0.004, 2, ".00"},
      {0.125, 2, ".12"},  // an exact half of the fixed-point value, to even
      {0.135, 2, ".14"},
      {0.00005, 4, ".0000"},  // 0.5 ten-thousandths, to even
      {1234567.891, 1, "1234567.9"},
      {7, 4, "7.0000"},
      {7, -3, "7."},  // negative places count as 0
      // Beyond the fixed-point range the value is held at its end.
      {1e20, 4, "922337203685477.5807"},
      {-1e20, 4, "-922337203685477.5808"},
      {std::numeric_limits<double>::infinity(), 2, "922337203685477.58"},
      {std::numeric_limits<double>::quiet_NaN(), 2, ".00"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DecimalText(r.value, r.places), r.expected) << r.value << ", " << r.places;
  }
}

// Places are bounded: up to the most any double has, the text is written in full; beyond, it is refused.
TEST(BitsTest, DecimalTextAtHugePlaceCounts) {
  const std::string most = DecimalText(-1.5, kDecimalTextMaxPlaces);
  EXPECT_EQ(kDecimalTextMaxPlaces, 1074);
  EXPECT_EQ(most, "-1.5" + std::string(1073, '0'));
  EXPECT_EQ(DecimalText(-1.5, kDecimalTextMaxPlaces + 1), "");
  EXPECT_EQ(DecimalText(0.25, 100'000'000), "");
  EXPECT_EQ(DecimalText(0.25, std::numeric_limits<std::int32_t>::max()), "");
  EXPECT_EQ(DecimalText("0.25", std::numeric_limits<std::int32_t>::max()), "");
}

TEST(BitsTest, DecimalTextOfText) {
  EXPECT_EQ(DecimalText("3.14159", 2), "3.14");
  EXPECT_EQ(DecimalText(std::string_view("  0.5 apples"), 2), ".50");
  EXPECT_EQ(DecimalText("apples", 2), ".00");
  EXPECT_EQ(DecimalText("-1.5e2", 1), "-150.0");
  EXPECT_EQ(DecimalText("1e999", 0), "922337203685478.");
}

TEST(BitsTest, PauseReturnsAtOnceForNothingToWait) {
  using Clock = std::chrono::steady_clock;
  // With nothing to wait for no event may run: a zero-length timer would fire inside DoEvents.
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  Pause(0);
  Pause(-1);
  Pause(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(ran);

  const auto start = Clock::now();
  Pause(0.05);
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.05);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace bw
