/*
 * Writes one training sample at a time into a network: a row of a two-input truth table, or a
 * position paired with its binary code. The logic patterns go through one helper and differ only
 * in the value column and the indexes they pass, while the encoder and decoder patterns take their
 * code bits from BitOf. No state is kept between calls, and only the random variant draws its case
 * from a generator.
 */
#include "encoder/patterns.h"

#include <array>
#include <limits>

#include "engine/network.h"
#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw {

namespace {

// Truth-table values of one logic function for cases 1 to 4.
using TruthColumn = std::array<float, 4>;
constexpr TruthColumn kXor = {0.1f, 0.9f, 0.9f, 0.1f};
constexpr TruthColumn kXnor = {0.9f, 0.1f, 0.1f, 0.9f};
constexpr TruthColumn kAnd = {0.1f, 0.1f, 0.1f, 0.9f};
constexpr TruthColumn kOr = {0.1f, 0.9f, 0.9f, 0.9f};

// Writes the row of the case into the two inputs and the function's value into the target.
void LogicPattern(Network& net, std::int32_t case_number, std::int32_t first_input, std::int32_t second_input,
                  std::int32_t target, const TruthColumn& column, const ShowMessage& show) {
  if (case_number == 0) {
    if (show) show("error");
    return;
  }
  // Has to precede the subtraction: row then stays within 0..3, the bounds of column, and the
  // smallest integer cannot overflow.
  if (case_number < 1 || case_number > 4) return;
  const std::int32_t row = case_number - 1;
  net.SetInput(first_input, row / 2);   // 0 0 1 1
  net.SetInput(second_input, row % 2);  // 0 1 0 1
  net.SetTarget(target, column[row]);
}

}  // namespace

std::int16_t BitOf(std::int32_t value, std::int16_t bit) {
  // 2^31 does not fit a signed 32-bit integer, so the sign bit's mask is given directly instead of
  // through the rounding.
  const std::int32_t mask = bit == 32 ? std::numeric_limits<std::int32_t>::min()
                                      : RoundToInt32(std::exp2(static_cast<double>(bit) - 1));
  return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(value)) != 0 ? 1 : 0;
}

void OneHotPattern(Network& net, std::int32_t position) {
  for (std::int32_t i = 0; i <= 31; ++i) {
    if (i == position) {
      net.SetInput(i + 1, 1);
      // Position 5 has the code 6, binary 00110, so the targets become 0 1 1 0 0. The sum position
      // + 1 is formed only for a position that matched, so it cannot overflow.
      for (std::int16_t j = 1; j <= 5; ++j)
        net.SetTarget(j, BitOf(position + 1, j));
    } else {
      net.SetInput(i + 1, 0);
    }
  }
}

void XorPattern(Network& net, std::int32_t case_number, const ShowMessage& show) {
  LogicPattern(net, case_number, 1, 2, 1, kXor, show);
}

void XnorPattern(Network& net, std::int32_t case_number, std::int32_t first_input, std::int32_t second_input,
                 std::int32_t target, const ShowMessage& show) {
  LogicPattern(net, case_number, first_input, second_input, target, kXnor, show);
}

void AndPattern(Network& net, std::int32_t case_number, const ShowMessage& show) {
  LogicPattern(net, case_number, 1, 2, 3, kAnd, show);
}

void OrPattern(Network& net, std::int32_t case_number, const ShowMessage& show) {
  LogicPattern(net, case_number, 1, 2, 4, kOr, show);
}

void RandomXorPattern(Network& net, Random& random, const ShowMessage& show) {
  random.Reseed();
  const std::int32_t case_number = random.OneTo(4);
  XorPattern(net, case_number, show);
}

void DecoderPattern(Network& net, std::int32_t position) {
  for (std::int32_t i = 0; i <= 15; ++i) {
    if (i == position) {
      net.SetTarget(i + 1, 1);
      for (std::int16_t k = 1; k <= 4; ++k)
        net.SetInput(k, BitOf(position + 1, k));
    } else {
      net.SetTarget(i + 1, 0);
    }
  }
}

}  // namespace bw
