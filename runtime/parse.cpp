#include "runtime/parse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace bw {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal number at the start of text: [sign] digits [. digits] [e|E [sign] digits], with at
// least one mantissa digit. An exponent marker without digits is not part of the number. Returns the
// number's length (0 when the text does not start with one) and its value.
struct Scanned {
  std::size_t length = 0;
  double value = 0;
};

Scanned ScanNumber(std::string_view text) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t mantissa_begin = i;

  // Where the first significant digit stands relative to the point tells an overflow from an
  // underflow when the reading is out of range.
  std::int64_t magnitude = 0;
  bool seen_digit = false;
  bool seen_significant = false;
  while (i < text.size() && IsDigit(text[i])) {
    seen_digit = true;
    if (text[i] != '0') seen_significant = true;
    if (seen_significant) ++magnitude;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      seen_digit = true;
      if (text[i] != '0') seen_significant = true;
      if (!seen_significant) --magnitude;
      ++i;
    }
  }
  if (!seen_digit) return {};

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool exponent_negative = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) {
        // Saturate far beyond any double's exponent; only the side matters then.
        exponent = std::min<std::int64_t>(exponent * 10 + (text[j] - '0'), 1'000'000'000);
        ++j;
      }
      if (exponent_negative) exponent = -exponent;
      i = j;
    }
  }

  // from_chars takes no plus sign; it reads the same characters otherwise, whatever the locale.
  std::string digits(negative ? "-" : "");
  digits.append(text.substr(mantissa_begin, i - mantissa_begin));
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool too_large = seen_significant && magnitude + exponent > 0;
    value = too_large ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return {i, value};
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start]))
    ++start;
  return ScanNumber(text.substr(start)).value;
}

std::optional<double> StrictNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start]))
    ++start;
  std::size_t end = text.size();
  while (end > start && IsBlank(text[end - 1]))
    --end;
  const std::string_view body = text.substr(start, end - start);

  const Scanned scanned = ScanNumber(body);
  if (scanned.length == 0 || scanned.length != body.size()) return std::nullopt;
  if (scanned.value == std::numeric_limits<double>::infinity() ||
      scanned.value == -std::numeric_limits<double>::infinity()) {
    return std::nullopt;
  }
  return scanned.value;
}

}  // namespace bw
