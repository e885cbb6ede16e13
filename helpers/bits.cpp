#include "helpers/bits.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "runtime/parse.h"
#include "runtime/rounding.h"
#include "ui/program.h"

namespace bw {
namespace {

// All bit work is done on the unsigned pattern, so no shift or sum can overflow; bit_cast turns the
// pattern back into the signed value with the same 32 bits.
std::uint32_t Bits(std::int32_t value) {
  return std::bit_cast<std::uint32_t>(value);
}
std::int32_t Signed(std::uint32_t bits) {
  return std::bit_cast<std::int32_t>(bits);
}

// The mask of a bit numbered 1 to 32 from the lowest; other numbers have none.
std::uint32_t Mask(int bit) {
  if (bit < 1 || bit > 32) return 0;
  return std::uint32_t{1} << (bit - 1);
}

// The bit test of the pattern code, kept here so this library stands on its own.
bool BitIsSet(std::int32_t value, int bit) {
  return (Bits(value) & Mask(bit)) != 0;
}

}  // namespace

std::int32_t SetBit(std::int32_t value, std::int16_t bit, std::int16_t state) {
  if (state == 1) return Signed(Bits(value) | Mask(bit));
  if (state == 0) return Signed(Bits(value) & ~Mask(bit));
  return 0;
}

std::int32_t ShiftRight(std::int32_t value, std::int32_t count) {
  if (count < 0 || count >= 32) return 0;
  return Signed(Bits(value) >> count);
}

std::int32_t ShiftLeft(std::int32_t value, std::int32_t count) {
  if (count < 0 || count >= 32) return 0;
  // Bit 31 takes the place of the sign bit before the multiplication; for any count from 1 on the
  // old bit 32 is shifted out anyway, so this only shows for a count of 0.
  std::uint32_t bits = Bits(value) & 0x7FFFFFFFu;
  if (bits > 0x3FFFFFFFu) bits |= 0x80000000u;
  return Signed(bits << count);
}

std::int32_t TopNibble(std::int32_t value) {
  return ShiftRight(Signed(Bits(value) & 0xF0000000u), 28);
}

std::int32_t ClearHighBits(std::int32_t& variable) {
  for (std::int16_t bit = 24; bit <= 32; ++bit) {
    variable = SetBit(variable, bit, 0);
  }
  return variable;
}

std::int16_t ByteOf(std::int32_t value, std::int16_t index) {
  if (index < 0 || index > 3) return 0;
  return static_cast<std::int16_t>((Bits(value) >> (8 * index)) & 255u);
}

std::int32_t IsOdd(std::int16_t value) {
  return value & 1;
}

void Toggle01(std::int32_t& flag) {
  flag = flag == 1 ? 0 : 1;
}

ByteTriple SplitBytes(std::int32_t value) {
  // Floor division by 65536 and by 256 is the arithmetic shift, also for negative values.
  ByteTriple bytes;
  bytes.High = value >> 16;
  bytes.Middle = (value & 0xFFFF) >> 8;
  bytes.Low = value & 0xFF;
  return bytes;
}

std::string BinaryText(std::int32_t value) {
  std::string text(32, '0');
  for (int k = 1; k <= 32; ++k) {
    if (BitIsSet(value, k)) text[k - 1] = '1';
  }
  return text;
}

std::int32_t TextToNumber(std::string_view text) {
  // The first character is the lowest byte; a fifth and later would land above bit 32.
  std::uint32_t bits = 0;
  const std::size_t count = text.size() < 4 ? text.size() : 4;
  for (std::size_t i = 0; i < count; ++i) {
    bits |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * i);
  }
  return Signed(bits);
}

std::int32_t TextSliceToNumber(std::string_view text, std::int32_t start, std::int16_t length) {
  // Clip the wanted positions start .. start + length - 1 to the text, in 64 bits so nothing wraps.
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  std::int64_t first = start;
  std::int64_t end = first + length;  // one past the last wanted position
  if (first < 1) first = 1;
  if (end > size + 1) end = size + 1;
  if (end <= first) return 0;
  return TextToNumber(
      text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(end - first)));
}

float PercentChange(float old_value, float new_value) {
  if (old_value == 0) return 0;
  const float difference = new_value - old_value;
  const float ratio = difference / old_value;
  const float percent = ratio * 100.0f;
  return std::isfinite(percent) ? percent : 0.0f;
}

std::string DecimalText(double value, std::int32_t places) {
  if (places < 0) places = 0;
  if (places > kDecimalTextMaxPlaces) return {};
  // Four decimals survive, as a whole number of ten-thousandths.
  const std::int64_t fixed = RoundTo<std::int64_t>(value * 10000.0);
  const bool negative = fixed < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(fixed) : static_cast<std::uint64_t>(fixed);

  // Fewer than four places: round the ten-thousandths exactly, an exact half to even.
  int kept = 4;
  if (places < 4) {
    std::uint64_t divisor = 1;
    for (int i = places; i < 4; ++i)
      divisor *= 10;
    const std::uint64_t remainder = magnitude % divisor;
    magnitude /= divisor;
    if (2 * remainder > divisor || (2 * remainder == divisor && magnitude % 2 == 1)) ++magnitude;
    kept = places;
  }
  std::uint64_t scale = 1;
  for (int i = 0; i < kept; ++i)
    scale *= 10;
  const std::uint64_t whole = magnitude / scale;
  const std::uint64_t fraction = magnitude % scale;

  std::string text = negative && magnitude != 0 ? "-" : "";
  text.reserve(24 + static_cast<std::size_t>(places));
  char digits[24];
  if (whole != 0) {
    const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    text.append(digits, end);
  }
  text += '.';
  if (kept > 0) {
    const auto end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
    text.append(static_cast<std::size_t>(kept - (end - digits)), '0');
    text.append(digits, end);
  }
  text.append(static_cast<std::size_t>(places - kept), '0');
  return text;
}

std::string DecimalText(std::string_view text, std::int32_t places) {
  return DecimalText(LeadingNumber(text), places);
}

void Pause(double seconds) {
  if (!(seconds > 0)) return;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  while (elapsed() < seconds) {
    if (!DoEvents()) return;
    // A short nap between yields keeps the wait from spinning a core; events still run every millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace bw
