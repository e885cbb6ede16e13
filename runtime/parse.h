#pragma once

#include <optional>
#include <string_view>

namespace bw {

// The leading-number reading: the decimal number that the text starts with, after leading blanks,
// else 0 ("  1.5abc" -> 1.5, "abc" -> 0, "-.5x" -> -0.5, "1e3" -> 1000). Only sign, digits, one
// point and an exponent are read; the point is the separator whatever the locale. A number too
// large for a double reads as an infinity of its sign, one too small as 0.
[[nodiscard]] double LeadingNumber(std::string_view text);

// The strict conversion: the whole text, blanks around it allowed, must be one finite decimal
// number, else no value ("", " ", "1.2.3", "1,5", "nan", "inf", "1e999" and "0x10" are not numbers).
[[nodiscard]] std::optional<double> StrictNumber(std::string_view text);

}  // namespace bw
