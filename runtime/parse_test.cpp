/*
 * Checks the two readings of decimal text with tables of inputs and expected values. The lenient
 * reading takes the number at the front and gives 0 where there is none, while the strict one
 * gives no value unless the whole text is one finite number. Many inputs, such as "1.2.3" and
 * "1e", stand in both tables to show where the two part. The last test switches the process-wide
 * numeric locale, so it must put the old one back.
 */
#include "runtime/parse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

namespace bw {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseTest, LeadingNumber) {
  const struct {
    const char* in;
    double out;
  } cases[] = {
      {"  1.5abc", 1.5},
      {"abc", 0},
      {"-.5x", -0.5},
      {"1e3", 1000},
      {"", 0},
      {"   ", 0},
      {"\t2", 2},
      {"+7", 7},
      {"-", 0},
      {".", 0},
      {"-.", 0},
      {"5.", 5},
      {".25", 0.25},
      {"1.2.3", 1.2},
      {"1,5", 1},
      {"1e", 1},
      {"1ex", 1},
      {"1e+", 1},
      {"2E-2", 0.02},
      {"1e+2x", 100},
      {" 0.01235", 0.01235},
      {".8000", 0.8},
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {"Infinity", 0},
      {"1 2", 1},
      {"- 1", 0},
      {"00012", 12},
      {"1e999", kInf},
      {"-1e999", -kInf},
      {"123456789e99999999999999999999", kInf},
      {"1e-999", 0},
      {"0.000001e-400", 0},
      {"0e999999", 0},
      {"4.9e-324", 4.9e-324},
      {"1e-310", 1e-310},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LeadingNumber(c.in), c.out) << '"' << c.in << '"';
  // The scan finds magnitude 1 and exponent -999, so the sum is not above 0 and the value becomes
  // 0, then -0. Since -0.0 == 0.0, only the sign bit can show this.
  EXPECT_TRUE(std::signbit(LeadingNumber("-1e-999")));
}

TEST(ParseTest, StrictNumber) {
  const struct {
    const char* in;
    std::optional<double> out;
  } cases[] = {
      {"1", 1},
      {" 0.9 ", 0.9},
      {"\t-2\t", -2},
      {"+1", 1},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-3", 0.001},
      {"-0", -0.0},
      {"1e-999", 0},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,5", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"0x10", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1 2", std::nullopt},
      {"1x", std::nullopt},
      {"++1", std::nullopt},
      {"\n1", std::nullopt},
  };
  // An empty optional differs from one holding 0, so "1e-999" must be accepted as 0 while "1e999"
  // is refused.
  for (const auto& c : cases)
    EXPECT_EQ(StrictNumber(c.in), c.out) << '"' << c.in << '"';
}

TEST(ParseTest, PointIsTheSeparatorWhateverTheLocale) {
  // A locale with a decimal comma, where one is installed, must not change the readings.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // A copy is needed because the next setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(LeadingNumber("1.5"), 1.5);
  EXPECT_EQ(LeadingNumber("1,5"), 1);
  EXPECT_EQ(StrictNumber("2.25"), 2.25);
  EXPECT_EQ(StrictNumber("2,25"), std::nullopt);
  // Restored before the skip below, which returns from the test at once.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!switched) GTEST_SKIP() << "no decimal-comma locale installed; checked in the current one";
}

}  // namespace
}  // namespace bw
