#include "runtime/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace bw {
namespace {

// The texts every form gives for the values that are not finite.
std::string NonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

// Upper-case exponent marker, as the program shows numbers everywhere ("2.5E-07").
std::string UpperExponent(std::string text) {
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string ToChars(double v, std::chars_format format, int precision) {
  // A fixed form below 1e15 with a modest number of decimals fits comfortably.
  std::string buffer(64 + static_cast<std::size_t>(precision), '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, format, precision);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

bool IsPlaceholder(char c) {
  return c == '0' || c == '#';
}

// Beyond this size a fixed form stops being readable; such values are shown with an exponent.
constexpr double kFixedLimit = 1e15;

}  // namespace

std::string ShortestText(double v) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (v == 0) return "0";  // also for -0, which a reader would not expect to see
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return UpperExponent(std::string(buffer, result.ptr));
}

std::string SingleText(float v) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (v == 0) return "0";
  // The general form with seven significant digits drops trailing zeros and the point by itself.
  return UpperExponent(ToChars(static_cast<double>(v), std::chars_format::general, 7));
}

std::string FormatNumber(double v, std::string_view pattern) {
  if (!std::isfinite(v)) return NonFiniteText(v);

  const std::size_t point = pattern.find('.');
  const std::string_view whole_part = pattern.substr(0, point);
  const std::string_view fraction_part =
      point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);

  // Decimals: every placeholder after the point; those up to the last "0" are always shown.
  int decimals = 0;
  int shown_decimals = 0;
  for (char c : fraction_part) {
    if (!IsPlaceholder(c)) continue;
    ++decimals;
    if (c == '0') shown_decimals = decimals;
  }
  // Whole digits always shown: the placeholders from the first "0" before the point onwards.
  int shown_whole = 0;
  int whole_placeholders = 0;
  for (char c : whole_part) {
    if (!IsPlaceholder(c)) continue;
    ++whole_placeholders;
    if (c == '0' && shown_whole == 0)
      shown_whole = 1;
    else if (shown_whole > 0)
      ++shown_whole;
  }

  const double magnitude = std::fabs(v);
  if (magnitude >= kFixedLimit) {
    const std::string text = ToChars(magnitude, std::chars_format::scientific, decimals);
    return (v < 0 ? "-" : "") + UpperExponent(text);
  }

  // Rounds the exact binary value to the decimals, an exact half to even.
  const std::string fixed = ToChars(magnitude, std::chars_format::fixed, decimals);
  const std::size_t fixed_point = fixed.find('.');
  std::string whole_digits = fixed.substr(0, fixed_point);
  std::string fraction_digits = fixed_point == std::string::npos ? "" : fixed.substr(fixed_point + 1);
  const bool is_zero = fixed.find_first_not_of("0.") == std::string::npos;

  // Leading zeros are significant only where the pattern asks for a digit.
  whole_digits.erase(0, whole_digits.find_first_not_of('0'));
  while (static_cast<int>(whole_digits.size()) < shown_whole)
    whole_digits.insert(0, "0");
  while (static_cast<int>(fraction_digits.size()) > shown_decimals && fraction_digits.back() == '0') {
    fraction_digits.pop_back();
  }
  // A text without any digit or point would read as nothing: show a single zero then. With a
  // point, "#." gives "." for 0, as DecimalText does.
  if (whole_digits.empty() && fraction_digits.empty() && point == std::string_view::npos) whole_digits = "0";

  // Whole part: digits fill the placeholders from the right; the leftmost one takes any extra digits.
  std::string whole_text;
  int remaining = static_cast<int>(whole_digits.size());
  int placeholders_left = whole_placeholders;
  for (auto it = whole_part.rbegin(); it != whole_part.rend(); ++it) {
    if (!IsPlaceholder(*it)) {
      whole_text.insert(0, 1, *it);
      continue;
    }
    --placeholders_left;
    const int take = placeholders_left == 0 ? remaining : (remaining > 0 ? 1 : 0);
    whole_text.insert(0, whole_digits, static_cast<std::size_t>(remaining - take),
                      static_cast<std::size_t>(take));
    remaining -= take;
  }
  if (whole_placeholders == 0) whole_text += whole_digits;

  // Fraction part: digits go into the placeholders in order; other characters are copied.
  std::string fraction_text;
  std::size_t next_digit = 0;
  for (char c : fraction_part) {
    if (!IsPlaceholder(c)) {
      fraction_text += c;
    } else if (next_digit < fraction_digits.size()) {
      fraction_text += fraction_digits[next_digit++];
    }
  }

  std::string text = (v < 0 && !is_zero) ? "-" : "";
  text += whole_text;
  // The pattern's point is copied like its other characters, also without a decimal after it:
  // 3 with "0.###" reads "3.".
  if (point != std::string_view::npos) text += '.';
  text += fraction_text;
  return text;
}

}  // namespace bw
