#include "engine/fast_sigmoid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/network.h"

namespace bw {

// Why the quick value is the exact one. Only the single-precision result is kept, so the double
// quotient may be a little off as long as it rounds to the same float. The exponential below,
// exp(x) = 2^k * exp(r) with |r| <= ln2 / 2 and exp(r) from its Taylor series to r^11 / 11!, is
// within 2^-46 of the true value (the first term left out is below 2^-46.7; the reduction, with
// ln2 split in a high part whose products with k are exact and a low part, and the series add a few
// 2^-53 however they are summed), so q = 1 / (1 + exp(-s)) is within 2^-45 of the true quotient. The library's exp is
// within a few units in the last place, so Sigmoid(s) is within 2^-50 of it too. Both therefore
// lie between q (1 - 2^-40) and q (1 + 2^-40); rounding is monotonic, so when the two ends round
// to the same float, so does Sigmoid(s). Otherwise (once in some tens of thousands of values), and
// for NaN and for arguments beyond +-700, where 2^k would leave the range of normal numbers, the
// library's Sigmoid decides.
namespace {

constexpr double kLimit = 700;
constexpr double kTau = 0x1p-40;
constexpr std::uint64_t kQuietNaN = 0x7ff8'0000'0000'0000;  // or-ed into a number, makes it NaN
constexpr double kInvLn2 = 0x1.71547652b82fep0;
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;  // 32 significant bits: k * kLn2Hi is exact
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kShifter = 0x1.8p52;  // adding it rounds to a whole number, held in the low bits

}  // namespace

BW_WIDE void SigmoidsToSingle(const double* s, float* out, std::size_t n) {
  std::uint32_t miss = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // x = -s, or 0 where |s| > kLimit or s is NaN (a mask rather than a branch, so that the
    // compiler works out several at a time).
    const bool inside = std::fabs(s[i]) <= kLimit;
    const std::uint64_t keep = inside ? ~std::uint64_t{0} : 0;
    const double x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(-s[i]) & keep);
    // k = x / ln2 rounded to the nearest whole number, r = x - k ln2.
    const double t = x * kInvLn2 + kShifter;
    const double k = t - kShifter;
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    // exp(r) by its Taylor series, summed as a tree (Estrin's scheme) so that the chain of
    // dependent operations is short.
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double p01 = 1 + r;
    const double p23 = 0.5 + r * (1.0 / 6);
    const double p45 = 1.0 / 24 + r * (1.0 / 120);
    const double p67 = 1.0 / 720 + r * (1.0 / 5040);
    const double p89 = 1.0 / 40320 + r * (1.0 / 362880);
    const double p1011 = 1.0 / 3628800 + r * (1.0 / 39916800);
    const double p0_3 = p01 + r2 * p23;
    const double p4_7 = p45 + r2 * p67;
    const double p8_11 = p89 + r2 * p1011;
    const double p = (p0_3 + r4 * p4_7) + r8 * p8_11;
    // Times 2^k, made from k's bits: k sits in the low bits of t, and |k| <= 1010 keeps 2^k a
    // normal number.
    const std::uint64_t k_bits = std::bit_cast<std::uint64_t>(t) - std::bit_cast<std::uint64_t>(kShifter);
    const double e = p * std::bit_cast<double>((k_bits + 1023) << 52);
    const double q = 1 / (1 + e);
    // The upper end is made NaN where x was not -s, so that the ends differ there too.
    const float low = static_cast<float>(q * (1 - kTau));
    const float high = static_cast<float>(
        std::bit_cast<double>(std::bit_cast<std::uint64_t>(q * (1 + kTau)) | (~keep & kQuietNaN)));
    out[i] = low;
    miss |= static_cast<std::uint32_t>(low != high);
  }
  if (miss == 0) return;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<float>(Sigmoid(s[i]));
}

}  // namespace bw
