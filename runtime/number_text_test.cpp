#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/parse.h"

namespace bw {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberTextTest, ShortestText) {
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {0.1, "0.1"},          {0, "0"},
      {-0.0, "0"},           {1, "1"},
      {-2.5, "-2.5"},        {2.5e-7, "2.5E-07"},
      {1e20, "1E+20"},       {123456789012.0, "123456789012"},
      {0.001, "0.001"},      {0.3f, "0.30000001192092896"},
      {kInf, "Infinity"},    {-kInf, "-Infinity"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortestText(c.in), c.out) << c.in;
}

TEST(NumberTextTest, ShortestTextReadsBackExactly) {
  for (double v : {0.1, 1.0 / 3, 2.5e-7, 6.02214076e23, -1e-300, 4.9e-324, 1.7976931348623157e308}) {
    EXPECT_EQ(LeadingNumber(ShortestText(v)), v) << ShortestText(v);
  }
}

TEST(NumberTextTest, SingleText) {
  const struct {
    float in;
    const char* out;
  } cases[] = {
      {0.731058578f, "0.7310586"},
      {0.5f, "0.5"},
      {0, "0"},
      {-0.0f, "0"},
      {1, "1"},
      {-0.25f, "-0.25"},
      {0.9f, "0.9"},
      {1234567, "1234567"},
      {12345678, "1.234568E+07"},
      {1e-8f, "1E-08"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {1.0f / 3, "0.3333333"},
      {3e38f, "3E+38"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SingleText(c.in), c.out) << c.in;
}

TEST(NumberTextTest, FormatNumberPatterns) {
  const struct {
    double in;
    const char* pattern;
    const char* out;
  } cases[] = {
      // The windows' patterns.
      {0.8, "##.0000", ".8000"},
      {0, "##.0000", ".0000"},
      {1.23456, "##.0000", "1.2346"},
      {12.5, "##.0000", "12.5000"},
      {123.4, "##.0000", "123.4000"},  // whole digits beyond the pattern's are all shown
      {4.3, "###.000", "4.300"},
      {0.8, "###.000", ".800"},
      {0.80000001192092896, "###.000", ".800"},
      {0.25, "0.###", "0.25"},
      {1, "0.###", "1."},  // the point is copied also without a decimal after it
      {0, "0.###", "0."},
      {3, "0.###", "3."},
      {2.9999, "0.###", "3."},
      {2.9994, "0.###", "2.999"},
      {0.1234, "0.###", "0.123"},
      {0.0123456, " 0.00000", " 0.01235"},
      {0, " 0.00000", " 0.00000"},
      {1.5, " 0.00000", " 1.50000"},
      {0.5, "#.00", ".50"},
      {3.14159, "#.00", "3.14"},
      {0, "#.00", ".00"},
      {7, "#.", "7."},
      {0, "#.", "."},  // no digit for 0, as DecimalText with "#."
      {0, "#", "0"},   // but never an empty text
      // Exact binary halves round to even; values a little above a half round up.
      {0.125, "0.00", "0.12"},
      {0.375, "0.00", "0.38"},
      {2.5, "#.", "2."},
      {3.5, "#.", "4."},
      {0.0000050, " 0.00000", " 0.00001"},  // 5e-6 is a little above the half in binary
      {0.15, "0.0", "0.1"},                 // 0.15 is a little below the half in binary
      // Signs.
      {-0.8, "##.0000", "-.8000"},
      {-4.3, "###.000", "-4.300"},
      {-0.00001, "0.000", "0.000"},  // a value that rounds to zero shows no sign
      {-0.0, "0.###", "0."},
      {-2.9999, "0.###", "-3."},
      // Other characters are copied.
      {5, "0.0 kg", "5.0 kg"},
      {42, "x0", "x42"},
      {42, "00", "42"},
      {7, "00.0", "07.0"},
      // Values too large for a readable fixed form.
      {1e30, "##.0000", "1.0000E+30"},
      {-2.5e20, "0.###", "-2.500E+20"},
      {kInf, "##.0000", "Infinity"},
      {-kInf, "##.0000", "-Infinity"},
      {std::nan(""), " 0.00000", "NaN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.in, c.pattern), c.out) << c.in << " " << c.pattern;
}

TEST(NumberTextTest, LargeValuesReadBack) {
  for (double v : {1e15, 123456789012345.0, 9.87654e25, -3.3e300}) {
    const double back = LeadingNumber(FormatNumber(v, "##.0000"));
    EXPECT_NEAR(back / v, 1.0, 1e-4) << FormatNumber(v, "##.0000");
  }
}

}  // namespace
}  // namespace bw
