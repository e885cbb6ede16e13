// The number readers and writers: every written form reads back, the readers follow their grammar,
// and rounding to whole numbers is half to even and stays in range.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Length of the number at the start of text by the documented grammar:
// [sign] digits [. digits] [e|E [sign] digits], at least one mantissa digit; 0 when there is none.
std::size_t NumberLength(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i]))
    ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i]))
      ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j]))
        ++j;
      i = j;
    }
  }
  return i;
}

// The C library's reading of a text that NumberLength accepted.
double Strtod(std::string_view number) {
  const std::string copy(number);
  return std::strtod(copy.c_str(), nullptr);
}

bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void CheckReaders(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start]))
    ++start;
  const std::string_view rest = text.substr(start);
  const std::size_t length = NumberLength(rest);
  const double leading = LeadingNumber(text);
  FUZZ_CHECK(SameDouble(leading, length == 0 ? 0.0 : Strtod(rest.substr(0, length))));

  std::size_t end = rest.size();
  while (end > 0 && IsBlank(rest[end - 1]))
    --end;
  const std::string_view body = rest.substr(0, end);
  const std::optional<double> strict = StrictNumber(text);
  const bool whole = !body.empty() && NumberLength(body) == body.size();
  if (whole && std::isfinite(Strtod(body))) {
    FUZZ_CHECK(strict.has_value() && SameDouble(*strict, Strtod(body)));
  } else {
    FUZZ_CHECK(!strict.has_value());
  }
}

// A text that the written forms may give: an optional sign, digits with at most one point, and an
// optional exponent "E" with a sign and digits.
bool WrittenGrammar(std::string_view t) {
  if (t.empty() || IsBlank(t.front()) || IsBlank(t.back())) return false;
  return NumberLength(t) == t.size() && t.find('e') == std::string_view::npos && t.front() != '+';
}

void CheckNonFinite(double v, const std::string& text) {
  FUZZ_CHECK(text == (std::isnan(v) ? "NaN" : v < 0 ? "-Infinity" : "Infinity"));
}

void CheckShortest(double v) {
  const std::string text = ShortestText(v);
  if (!std::isfinite(v)) return CheckNonFinite(v, text);
  FUZZ_CHECK(WrittenGrammar(text));
  const std::optional<double> back = StrictNumber(text);
  FUZZ_CHECK(back.has_value() && *back == v);  // -0 is written "0"
  FUZZ_CHECK(LeadingNumber(text) == v);
}

void CheckSingle(float f) {
  const std::string text = SingleText(f);
  if (!std::isfinite(f)) return CheckNonFinite(f, text);
  FUZZ_CHECK(WrittenGrammar(text));
  std::size_t significant = 0;
  bool seen = false;
  for (char c : text.substr(0, text.find('E'))) {
    if (c >= '1' && c <= '9') seen = true;
    if (seen && IsDigit(c)) ++significant;
  }
  FUZZ_CHECK(significant <= 7);
  const std::optional<double> back = StrictNumber(text);
  FUZZ_CHECK(back.has_value());
  // Seven significant digits, rounded: within half a unit of the seventh.
  FUZZ_CHECK(std::fabs(*back - f) <= 5e-7 * std::fabs(f) * (1 + 1e-9));
}

// The fixed patterns the program uses, with their decimals, whether a zero integer part shows "0",
// whether trailing zeros are dropped, and what precedes the digits.
struct Pattern {
  const char* text;
  int decimals;
  bool zero_shown;
  bool optional_decimals;
  const char* prefix;
};
constexpr Pattern kPatterns[] = {
    {"##.0000", 4, false, false, ""},  {"###.000", 3, false, false, ""}, {"0.###", 3, true, true, ""},
    {" 0.00000", 5, true, false, " "}, {"#.00", 2, false, false, ""},
};

void CheckFormat(double v) {
  for (const Pattern& p : kPatterns) {
    const std::string text = FormatNumber(v, p.text);
    if (!std::isfinite(v)) {
      CheckNonFinite(v, text);
      continue;
    }
    const double magnitude = std::fabs(v);
    const std::string unsigned_text = text.substr(text[0] == '-' ? 1 : 0);
    if (magnitude >= 1e15) {  // written with an exponent, rounded to the pattern's decimals
      // Read back in long double: near the largest double the rounded text can lie beyond it.
      FUZZ_CHECK(NumberLength(unsigned_text) == unsigned_text.size());
      const long double back = std::strtold(unsigned_text.c_str(), nullptr);
      FUZZ_CHECK(std::fabs(back - magnitude) <= 0.5L * std::pow(10.0L, -p.decimals) * magnitude * 1.000001L);
      FUZZ_CHECK((text[0] == '-') == (v < 0));
      continue;
    }
    // The C library rounds the exact binary value to the decimals, an exact half to even.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", p.decimals, magnitude);
    std::string digits = buffer;
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1);
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    whole.erase(0, whole.find_first_not_of('0'));
    if (p.zero_shown && whole.empty()) whole = "0";
    if (p.optional_decimals) {
      while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    }
    std::string expected = (v < 0 && !zero) ? "-" : "";
    expected += p.prefix + whole;
    expected += "." + fraction;  // the point is copied, also without a decimal after it
    FUZZ_CHECK(text == expected);
    // What the XOR window reads back from its labels is the value to the decimals shown.
    if (p.prefix[0] == '\0') {
      const double ulp = std::nextafter(magnitude, INFINITY) - magnitude;
      FUZZ_CHECK(std::fabs(std::fabs(LeadingNumber(text)) - magnitude) <=
                 0.5 * std::pow(10.0, -p.decimals) + 2 * ulp);
    }
  }
}

// FormatNumber with any pattern, against its rule written out plainly: "0" is a digit always shown,
// "#" a digit shown only when significant, the first "." the decimal point, and every other
// character is copied; the whole digits fill the placeholders from the right, the first one takes
// any extra digits. The point before no decimal digit may be kept or left out.
void CheckAnyPattern(double v, std::string_view pattern) {
  const std::string text = FormatNumber(v, pattern);
  if (!std::isfinite(v)) return CheckNonFinite(v, text);
  const std::size_t point = pattern.find('.');
  const std::string_view whole_part = pattern.substr(0, point);
  const std::string_view fraction_part = point == std::string_view::npos ? "" : pattern.substr(point + 1);
  const auto placeholder = [](char c) { return c == '0' || c == '#'; };
  int decimals = 0;
  int last_zero = 0;  // decimals up to the last "0" are always shown
  for (char c : fraction_part) {
    if (!placeholder(c)) continue;
    ++decimals;
    if (c == '0') last_zero = decimals;
  }
  const double magnitude = std::fabs(v);
  if (magnitude >= 1e15) {  // an exponent form with the pattern's decimals, as for the fixed patterns
    const std::string unsigned_text = text.substr(text[0] == '-' ? 1 : 0);
    FUZZ_CHECK(NumberLength(unsigned_text) == unsigned_text.size());
    const long double back = std::strtold(unsigned_text.c_str(), nullptr);
    const long double bound = (0.5L * std::pow(10.0L, -decimals) * 1.000001L + 1e-18L) * magnitude;
    FUZZ_CHECK(std::fabs(back - magnitude) <= bound);
    FUZZ_CHECK((text[0] == '-') == (v < 0));
    return;
  }
  std::string digits(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, magnitude)), '\0');
  std::snprintf(digits.data(), digits.size() + 1, "%.*f", decimals, magnitude);
  const std::size_t digits_point = digits.find('.');
  std::string whole = digits.substr(0, digits_point);
  std::string fraction = digits_point == std::string::npos ? "" : digits.substr(digits_point + 1);
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;

  whole.erase(0, whole.find_first_not_of('0'));
  std::size_t placeholders = 0;
  std::size_t always = 0;  // whole digits always shown: the placeholders from the first "0" on
  for (char c : whole_part) {
    if (!placeholder(c)) continue;
    ++placeholders;
    if (c == '0' || always > 0) ++always;
  }
  if (whole.size() < always) whole.insert(0, always - whole.size(), '0');
  while (static_cast<int>(fraction.size()) > last_zero && fraction.back() == '0')
    fraction.pop_back();
  // Nothing to show: a pattern without a point still shows "0"; with one, only the point and
  // the other characters remain ("#." on 0 gives ".").
  if (whole.empty() && fraction.empty() && point == std::string_view::npos) whole = "0";

  std::string expected = v < 0 && !zero ? "-" : "";
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(whole.size());
  const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(placeholders);
  std::ptrdiff_t j = 0;  // placeholders passed
  for (char c : whole_part) {
    if (!placeholder(c)) {
      expected += c;
    } else if (j++ == 0) {
      expected += whole.substr(0, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, n - k + 1)));
    } else if (n - k + j - 1 >= 0) {
      expected += whole[static_cast<std::size_t>(n - k + j - 1)];
    }
  }
  if (placeholders == 0) expected += whole;
  std::string fraction_text;
  std::size_t next = 0;
  for (char c : fraction_part) {
    if (!placeholder(c)) {
      fraction_text += c;
    } else if (next < fraction.size()) {
      fraction_text += fraction[next++];
    }
  }
  const std::string with_point = expected + "." + fraction_text;
  if (!fraction.empty()) {
    FUZZ_CHECK(text == with_point);
  } else {
    FUZZ_CHECK(text == expected + fraction_text || (point != std::string_view::npos && text == with_point));
  }
}

// Nearest whole number, an exact half to the even one, then held within Int's range; NaN gives 0.
template <class Int>
void CheckRound(double v) {
  const Int got = RoundTo<Int>(v);
  if (std::isnan(v)) {
    FUZZ_CHECK(got == 0);
    return;
  }
  const double below = std::floor(v);
  const double rest = v - below;  // exact for every double
  double nearest = rest < 0.5   ? below
                   : rest > 0.5 ? below + 1
                                : (std::fmod(below, 2) == 0 ? below : below + 1);
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (nearest <= lo) {
    FUZZ_CHECK(got == std::numeric_limits<Int>::min());
    return;
  }
  if (nearest >= hi) {
    FUZZ_CHECK(got == std::numeric_limits<Int>::max());
    return;
  }
  FUZZ_CHECK(static_cast<double>(got) == nearest);
}

void CheckToSingle(double v) {
  const float got = ToSingle(v);
  if (std::isnan(v)) {
    FUZZ_CHECK(std::isnan(got));
    return;
  }
  if (std::fabs(v) <= FLT_MAX) {
    FUZZ_CHECK(got == static_cast<float>(v));
    return;
  }
  // Beyond the largest float: rounds to it below the halfway point to 2^128, to infinity from there.
  const float end = std::fabs(v) < 0x1.ffffffp127 ? FLT_MAX : INFINITY;
  FUZZ_CHECK(got == std::copysign(end, v));
}

}  // namespace
}  // namespace bw

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto v = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
  const auto f = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  // Also a value with few significant digits, where exact halves and short forms are common.
  const double decimal = static_cast<double>(in.ConsumeIntegral<std::int32_t>()) /
                         std::pow(10.0, in.ConsumeIntegralInRange(0, 8));
  const std::string text = in.ConsumeRemainingBytesAsString();
  // The text read back is also a pattern: the seeds of the readers keep their meaning.
  const std::string_view pattern = std::string_view(text).substr(0, 64);
  for (double x : {v, decimal, static_cast<double>(f)}) {
    bw::CheckShortest(x);
    bw::CheckFormat(x);
    bw::CheckAnyPattern(x, pattern);
    bw::CheckRound<std::int16_t>(x);
    bw::CheckRound<std::int32_t>(x);
    bw::CheckRound<std::int64_t>(x);
    bw::CheckToSingle(x);
  }
  bw::CheckSingle(f);
  bw::CheckSingle(bw::ToSingle(decimal));
  bw::CheckReaders(text);
  return 0;
}
