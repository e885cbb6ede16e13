// The bit, number and text helpers against their documented rules, computed here the long way: with
// powers of two and floor division where the rules say so, and DecimalText by rounding its digits.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "helpers/bits.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

std::uint32_t U(std::int32_t v) {
  return std::bit_cast<std::uint32_t>(v);
}
std::int32_t S(std::uint32_t v) {
  return std::bit_cast<std::int32_t>(v);
}

void CheckBitRoutines(std::int32_t value, std::int16_t bit, std::int16_t state, std::int32_t count,
                      std::int16_t index) {
  // SetBit: the mask of bit n is 2^(n-1), bit 32's the sign bit; other bit numbers have none.
  const std::int64_t mask = bit == 32               ? std::numeric_limits<std::int32_t>::min()
                            : bit >= 1 && bit <= 31 ? (std::int64_t{1} << (bit - 1))
                                                    : 0;
  const std::int32_t set = SetBit(value, bit, state);
  if (state == 1)
    FUZZ_CHECK(set == (value | static_cast<std::int32_t>(mask)));
  else if (state == 0)
    FUZZ_CHECK(set == (value & ~static_cast<std::int32_t>(mask)));
  else
    FUZZ_CHECK(set == 0);

  // ShiftRight: value ÷ 2^count for a value of 0 or more; a negative value loses its sign bit first,
  // which then comes back count places lower.
  const std::int32_t right = ShiftRight(value, count);
  if (count < 0 || count >= 32) {
    FUZZ_CHECK(right == 0);
  } else if (value >= 0) {
    FUZZ_CHECK(right == static_cast<std::int64_t>(value) / (std::int64_t{1} << count));
  } else {
    const std::int64_t r = (std::int64_t{value} + 2147483648LL) / (std::int64_t{1} << count);
    FUZZ_CHECK(right == S(static_cast<std::uint32_t>(r) | (1u << (31 - count))));
  }

  // ShiftLeft: the bit-31 fold, then the product by 2^count where it fits; the 32-bit shift where not.
  const std::int32_t left = ShiftLeft(value, count);
  std::int64_t folded = value < 0 ? std::int64_t{value} + 2147483648LL : value;
  if (folded > 0x3FFFFFFF) folded -= 2147483648LL;
  if (count < 0 || count >= 32) {
    FUZZ_CHECK(left == 0);
  } else {
    const double product = static_cast<double>(folded) * std::pow(2.0, count);
    if (product >= -2147483648.0 && product <= 2147483647.0) {
      FUZZ_CHECK(left == static_cast<std::int32_t>(product));
    } else {
      FUZZ_CHECK(left == S(U(static_cast<std::int32_t>(folded)) << count));
    }
  }

  FUZZ_CHECK(TopNibble(value) == static_cast<std::int32_t>(U(value) / 268435456u));
  std::int32_t variable = value;
  FUZZ_CHECK(ClearHighBits(variable) == (value & 0x7FFFFF) && variable == (value & 0x7FFFFF));
  const std::int16_t byte = ByteOf(value, index);
  FUZZ_CHECK(
      byte ==
      (index >= 0 && index <= 3 ? static_cast<std::int16_t>(U(value) / (1u << (8 * index)) % 256) : 0));
  FUZZ_CHECK(IsOdd(static_cast<std::int16_t>(value)) == (static_cast<std::int16_t>(value) % 2 != 0 ? 1 : 0));
  std::int32_t flag = value;
  Toggle01(flag);
  FUZZ_CHECK(flag == (value == 1 ? 0 : 1));

  // SplitBytes by floor division.
  const ByteTriple bytes = SplitBytes(value);
  const auto high = static_cast<std::int64_t>(std::floor(value / 65536.0));
  const auto middle = static_cast<std::int64_t>(std::floor((value - high * 65536) / 256.0));
  FUZZ_CHECK(bytes.High == high && bytes.Middle == middle &&
             bytes.Low == value - high * 65536 - middle * 256);

  const std::string binary = BinaryText(value);
  FUZZ_CHECK(binary.size() == 32);
  for (int k = 1; k <= 32; ++k)
    FUZZ_CHECK(binary[k - 1] == ((U(value) >> (k - 1)) & 1 ? '1' : '0'));
}

// The text read as a little-endian number of its first four character codes.
std::int32_t LittleEndian(std::string_view text) {
  std::uint64_t n = 0;
  for (std::size_t i = text.size() < 4 ? text.size() : 4; i-- > 0;)
    n = n * 256 + static_cast<unsigned char>(text[i]);
  return S(static_cast<std::uint32_t>(n));
}

void CheckTextRoutines(std::string_view text, std::int32_t start, std::int16_t length) {
  FUZZ_CHECK(TextToNumber(text) == LittleEndian(text));
  // The characters at positions start .. start + length - 1 that the text has.
  std::string slice;
  for (std::int64_t p = start; p < std::int64_t{start} + length; ++p) {
    if (p >= 1 && p <= static_cast<std::int64_t>(text.size())) slice += text[static_cast<std::size_t>(p - 1)];
    if (slice.size() >= 4) break;  // later characters do not count
  }
  FUZZ_CHECK(TextSliceToNumber(text, start, length) == LittleEndian(slice));
}

void CheckPercentChange(float before, float after) {
  const float got = PercentChange(before, after);
  FUZZ_CHECK(std::isfinite(got));
  if (before == 0) {
    FUZZ_CHECK(got == 0);
    return;
  }
  const float percent = (after - before) / before * 100.0f;
  FUZZ_CHECK(got == (std::isfinite(percent) ? percent : 0.0f));
}

// DecimalText the long way: the value's ten-thousandths as decimal digits, rounded by looking at the
// dropped digits, an exact half to the even digit.
std::string ExpectedDecimalText(double value, std::int32_t places) {
  if (places < 0) places = 0;
  if (places > kDecimalTextMaxPlaces) return "";
  const std::int64_t fixed = RoundTo<std::int64_t>(value * 10000.0);
  const std::uint64_t magnitude =
      fixed < 0 ? 0 - static_cast<std::uint64_t>(fixed) : static_cast<std::uint64_t>(fixed);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  std::string kept = digits.substr(0, digits.size() - 4 + static_cast<std::size_t>(places < 4 ? places : 4));
  if (places < 4) {
    const std::string dropped = digits.substr(kept.size());
    const std::string half = "5" + std::string(dropped.size() - 1, '0');
    const bool odd = (kept.back() - '0') % 2 == 1;
    if (dropped > half || (dropped == half && odd)) {
      std::size_t i = kept.size();
      while (i > 0 && kept[i - 1] == '9')
        kept[--i] = '0';
      if (i == 0)
        kept.insert(0, "1");
      else
        ++kept[i - 1];
    }
  }
  const std::size_t shown = static_cast<std::size_t>(places < 4 ? places : 4);
  std::string whole = kept.substr(0, kept.size() - shown);
  whole.erase(0, whole.find_first_not_of('0'));
  const std::string fraction =
      kept.substr(kept.size() - shown) + std::string(places > 4 ? places - 4 : 0, '0');
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  return (fixed < 0 && !zero ? "-" : "") + whole + "." + fraction;
}

void CheckDecimalText(double value, std::int32_t places) {
  const std::string got = DecimalText(value, places);
  FUZZ_CHECK(got == ExpectedDecimalText(value, places));
  FUZZ_CHECK(got.size() <= 22 + static_cast<std::size_t>(kDecimalTextMaxPlaces));
}

}  // namespace
}  // namespace bw

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto value = in.ConsumeIntegral<std::int32_t>();
  const auto bit = in.ConsumeIntegral<std::int16_t>();
  const auto state = in.ConsumeIntegral<std::int16_t>();
  const auto count = in.ConsumeIntegral<std::int32_t>();
  const auto index = in.ConsumeIntegral<std::int16_t>();
  bw::CheckBitRoutines(value, bit, state, count, index);
  // The usual small arguments too, so every in-range path is reached often.
  bw::CheckBitRoutines(value, static_cast<std::int16_t>(bit & 63), static_cast<std::int16_t>(state & 3),
                       count & 63, static_cast<std::int16_t>(index & 7));

  const auto before = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  const auto after = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  bw::CheckPercentChange(before, after);
  bw::CheckPercentChange(static_cast<float>(value % 1000), static_cast<float>(count % 1000));

  const auto raw = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
  const double decimal = static_cast<double>(value) / std::pow(10.0, index & 7);
  const auto places = in.ConsumeIntegral<std::int32_t>();
  for (double v : {raw, decimal}) {
    bw::CheckDecimalText(v, places);
    bw::CheckDecimalText(v, places & 7);
    bw::CheckDecimalText(v, bw::kDecimalTextMaxPlaces + (places & 1));
  }

  const auto start = in.ConsumeIntegral<std::int32_t>();
  const auto length = in.ConsumeIntegral<std::int16_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();
  bw::CheckTextRoutines(text, start, length);
  bw::CheckTextRoutines(text, start % 8, static_cast<std::int16_t>(length % 8));
  return 0;
}
