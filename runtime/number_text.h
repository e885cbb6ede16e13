#pragma once

#include <string>
#include <string_view>

namespace bw {

// The shortest text that reads back as the same double, without a leading blank: 0.1 -> "0.1",
// 0 -> "0", 2.5e-7 -> "2.5E-07". Infinities and NaN give "Infinity", "-Infinity" and "NaN".
[[nodiscard]] std::string ShortestText(double v);

// The general text form of a single-precision number: at most seven significant digits, trailing
// zeros and a trailing point dropped, no leading blank (0.731058578f -> "0.7310586", 0.5f -> "0.5").
// Very small or large magnitudes use an exponent ("1E-08"); infinities and NaN as ShortestText.
[[nodiscard]] std::string SingleText(float v);

// Formats v with a fixed pattern such as "##.0000", "###.000", "0.###", " 0.00000" or "#.00":
// "0" is a digit always shown, "#" a digit shown only when significant, the first "." is the
// decimal point, always written (3 with "0.###" -> "3."), and every other character is copied. Integer digits beyond the pattern's are all
// shown; the value is rounded to the pattern's number of decimals, an exact half to even.
// 0.8 with "##.0000" -> ".8000", 4.3 with "###.000" -> "4.300", 0.25 with "0.###" -> "0.25".
// Infinities and NaN give "Infinity", "-Infinity" and "NaN".
[[nodiscard]] std::string FormatNumber(double v, std::string_view pattern);

}  // namespace bw
