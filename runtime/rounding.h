#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace bw {

// Rounds to the nearest whole number, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2), and converts
// to Int. Values beyond Int's range saturate to its limits and NaN gives 0, so no input whatever is
// undefined behaviour.
template <class Int>
[[nodiscard]] Int RoundTo(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);  // the default rounding mode rounds halves to even
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(r);
}

// Rounds a double to single precision as the hardware does (nearest, ties to even). Values beyond the
// single-precision range become an infinity of their sign; NaN stays NaN. With IEEE floats this is
// the plain conversion, and a defined one: a finite double above the largest float lies between
// that float and infinity, both values of the type, so the language leaves only the choice between
// them to the implementation, which rounds as IEEE arithmetic does.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

[[nodiscard]] inline float ToSingle(double v) {
  return static_cast<float>(v);
}

[[nodiscard]] inline std::int32_t RoundToInt32(double v) {
  return RoundTo<std::int32_t>(v);
}
[[nodiscard]] inline std::int16_t RoundToInt16(double v) {
  return RoundTo<std::int16_t>(v);
}

}  // namespace bw
