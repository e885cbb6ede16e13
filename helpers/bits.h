#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bw {

// Bits of a 32-bit value are numbered 1 to 32 from the lowest; bit 32 is the sign bit. Every routine
// here gives a defined result for any argument; the comments say what arguments outside the usual
// ranges give.

// The value with the bit set (state 1) or cleared (state 0); any other state gives 0. A bit number
// outside 1..32 has no mask, so the value comes back unchanged for states 0 and 1.
[[nodiscard]] std::int32_t SetBit(std::int32_t value, std::int16_t bit, std::int16_t state);

// Logical shift right by count bits, zeros coming in at the top (ShiftRight(-1, 28) = 15). A count
// of 31 shifts the same way; 32 or more gives 0; a negative count gives 0.
[[nodiscard]] std::int32_t ShiftRight(std::int32_t value, std::int32_t count);

// Shift left by count bits within 32 bits, the bits above bit 32 dropped (ShiftLeft(-1, 1) = -2).
// Products that do not fit give the 32-bit shift too. A count of 32 or more, or a negative count,
// gives 0; a count of 0 gives the value with bit 32 made equal to bit 31, as the bit-31 fold does.
[[nodiscard]] std::int32_t ShiftLeft(std::int32_t value, std::int32_t count);

// Bits 29 to 32 as a number 0 to 15.
[[nodiscard]] std::int32_t TopNibble(std::int32_t value);

// Clears bits 24 to 32 of the variable, leaving its low 23 bits, and returns the new value.
std::int32_t ClearHighBits(std::int32_t& variable);

// Byte index of the value, 0 the lowest, as 0 to 255. An index above 3 or below 0 gives 0.
[[nodiscard]] std::int16_t ByteOf(std::int32_t value, std::int16_t index);

// 1 for an odd value, 0 for an even one (negative values included).
[[nodiscard]] std::int32_t IsOdd(std::int16_t value);

// A flag of 1 becomes 0; any other value becomes 1.
void Toggle01(std::int32_t& flag);

struct ByteTriple {
  std::int32_t High = 0;    // floor(value / 65536): bits 17 and up, negative for a negative value
  std::int32_t Middle = 0;  // bits 9 to 16
  std::int32_t Low = 0;     // bits 1 to 8
};

// Splits a value by floor division: 0xFF8040 gives 255, 128, 64 and -1 gives -1, 255, 255. For a
// colour red + 256 × green + 65536 × blue that is blue, green, red.
[[nodiscard]] ByteTriple SplitBytes(std::int32_t value);

// 32 characters '0' and '1', bit 1 first and the sign bit last.
[[nodiscard]] std::string BinaryText(std::int32_t value);

// The text's character codes (one byte each, ANSI) read as a little-endian number: the first
// character is the lowest byte ("A" = 65, "AB" = 0x4241). Three or fewer characters always give 0 to
// 16777215, so a high second character gives 32768..65535, never a negative 16-bit value; a high
// fourth character gives a negative number. Of a longer text only the first four characters count,
// which is the same as keeping the low 32 bits of the whole number. The empty text gives 0.
[[nodiscard]] std::int32_t TextToNumber(std::string_view text);

// TextToNumber of the length characters that begin at character start (1-based). Positions before
// the first or after the last character are simply not there; a length of 0 or less reads "".
[[nodiscard]] std::int32_t TextSliceToNumber(std::string_view text, std::int32_t start, std::int16_t length);

// (new_value - old_value) / old_value × 100 in single precision; 0 when old_value is 0 or the result is
// not a finite number (overflow, or an input that is not finite).
[[nodiscard]] float PercentChange(float old_value, float new_value);

// No double has more decimal places than the smallest one, 2^-1074, which has 1074: more places could
// only add zeros.
inline constexpr std::int32_t kDecimalTextMaxPlaces = 1074;

// The value rounded to four decimals (halves to even) and held as fixed point, then written with the
// pattern "#." and places zeros: an integer part of 0 shows no digit, places beyond four show zeros
// (DecimalText(0.5, 2) = ".50", DecimalText(1.23456789, 6) = "1.234600"). Rounding to fewer places is
// exact on the fixed-point value, halves to even; a result that shows only zeros has no minus sign.
// With places 0 the pattern is "#.": the point is still written (3.7 -> "4.", 0.2 -> ".").
// NaN counts as 0; values beyond ±922337203685477.5807 (the 64-bit fixed-point range), infinities
// included, are held at that end of the range. A negative places counts as 0. More places than
// kDecimalTextMaxPlaces are refused with the empty text, so the cost stays bounded.
[[nodiscard]] std::string DecimalText(double value, std::int32_t places);
// The same for the number that the text starts with (leading-number reading, 0 when none).
[[nodiscard]] std::string DecimalText(std::string_view text, std::int32_t places);

// Waits the given seconds on a steady clock, running pending events meanwhile. 0, less, or NaN
// returns at once without running events; returns early if the program ends while it waits.
void Pause(double seconds);

}  // namespace bw
