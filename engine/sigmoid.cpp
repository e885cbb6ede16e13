#include "engine/sigmoid.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/vector_dispatch.h"
#include "runtime/rounding.h"

namespace bw {

// Out of line: inlined into the rare paths of SigmoidsToSingle, it would lengthen the common one.
[[gnu::noinline]] double Sigmoid(double x) {
  // Below about -709.78 exp overflows to infinity and the quotient is 0, the function's limit.
  return 1 / (1 + std::exp(x * -1));
}

// Why the quick value is the exact one. Only the single-precision result is kept, so the double
// quotient may be a little off as long as it rounds to the same float. The exponential below,
// exp(x) = 2^k * exp(r) with |r| <= ln2 / 2 and exp(r) from its Taylor series to r^11 / 11!, is
// within 2^-46 of the true value: the first term left out is below 2^-46.7, and the reduction
// (ln2 split in a high part whose products with k are exact and a low part) and the sum of the
// series add a few 2^-53. So q = 1 / (1 + exp(-s)) is within 2^-45 of the true quotient. The
// library's exp is within a few units in the last place, so Sigmoid(s) is within 2^-50 of it too.
// Both therefore lie between q (1 - 2^-40) and q (1 + 2^-40); rounding is monotonic, so when the
// two ends round to the same float, so does Sigmoid(s). Otherwise (about once in 100,000 values),
// and for NaN and arguments beyond +-700, where 2^k would leave the normal numbers, the library's
// Sigmoid decides.
namespace {

constexpr double kLimit = 700;
constexpr double kTau = 0x1p-40;
constexpr std::uint64_t kQuietNaN = 0x7ff8'0000'0000'0000;  // or-ed into a number, makes it NaN
constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
constexpr double kInvLn2 = 0x1.71547652b82fep0;
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;  // 32 significant bits: k * kLn2Hi is exact
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kShifter = 0x1.8p52;  // adding it rounds to a whole number, held in the low bits

// Four values side by side in the compiler's vector types: one instruction works on all four where
// the machine has vectors that wide, on two pairs where it has not. A cast between two of these
// types keeps the bits, as std::bit_cast does.
using Doubles = double __attribute__((vector_size(32)));
using Bits = std::uint64_t __attribute__((vector_size(32)));
using Floats = float __attribute__((vector_size(16)));
using Flags = std::int32_t __attribute__((vector_size(16)));
using Halves = std::uint64_t __attribute__((vector_size(16)));
constexpr std::size_t kBlock = 4;

// out[0..3] for s[0..3] the quick way; all ones in the lanes that are in doubt.
[[gnu::always_inline]] inline Flags QuickBlock(const double* s, float* out) {
  Doubles v;
  std::memcpy(&v, s, sizeof v);
  // x = -s, or 0 where |s| > kLimit or s is NaN (the comparison gives all ones or all zeros).
  const Bits magnitude = (Bits)v & ~kSign;
  const Bits keep = (Bits)((Doubles)magnitude <= kLimit);
  const Doubles x = (Doubles)((Bits)(-v) & keep);
  // k = x / ln2 rounded to the nearest whole number, r = x - k ln2.
  const Doubles t = x * kInvLn2 + kShifter;
  const Doubles k = t - kShifter;
  const Doubles r = (x - k * kLn2Hi) - k * kLn2Lo;
  // exp(r) by its Taylor series, summed as a tree (Estrin's scheme) so that the chain of
  // dependent operations is short.
  const Doubles r2 = r * r;
  const Doubles r4 = r2 * r2;
  const Doubles r8 = r4 * r4;
  const Doubles p01 = 1 + r;
  const Doubles p23 = 0.5 + r * (1.0 / 6);
  const Doubles p45 = 1.0 / 24 + r * (1.0 / 120);
  const Doubles p67 = 1.0 / 720 + r * (1.0 / 5040);
  const Doubles p89 = 1.0 / 40320 + r * (1.0 / 362880);
  const Doubles p1011 = 1.0 / 3628800 + r * (1.0 / 39916800);
  const Doubles p = ((p01 + r2 * p23) + r4 * (p45 + r2 * p67)) + r8 * (p89 + r2 * p1011);
  // Times 2^k, made from k's bits: k sits in the low bits of t, and |k| <= 1010 keeps 2^k a
  // normal number.
  const Bits k_bits = (Bits)t - std::bit_cast<std::uint64_t>(kShifter);
  const Doubles e = p * (Doubles)((k_bits + 1023) << 52);
  const Doubles q = 1 / (1 + e);
  // Both ends rounded to single precision lane by lane, as ToSingle rounds. The upper end is made NaN
  // where x was not -s, so that the ends differ there too.
  const Floats low = __builtin_convertvector(q * (1 - kTau), Floats);
  const Floats high = __builtin_convertvector((Doubles)((Bits)(q * (1 + kTau)) | (~keep & kQuietNaN)), Floats);
  std::memcpy(out, &low, sizeof low);
  return low != high;  // all ones where the ends round apart
}

[[gnu::always_inline]] inline void SigmoidsToSingleBody(const double* s, float* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const Flags doubt = QuickBlock(s + i, out + i);
    // The doubtful ones the library's way: rare for a learning network, but every value of one
    // whose sums have run off beyond the quick range. One test asks whether any lane is in doubt.
    const Halves halves = (Halves)doubt;
    if ((halves[0] | halves[1]) != 0) [[unlikely]] {
      for (std::size_t l = 0; l < kBlock; ++l) {
        if (doubt[l] != 0) out[i + l] = ToSingle(Sigmoid(s[i + l]));
      }
    }
  }
  // A last part shorter than a block, the library's way too.
  for (; i < n; ++i)
    out[i] = ToSingle(Sigmoid(s[i]));
}

}  // namespace

BW_WIDE(void, SigmoidsToSingle, (const double* s, float* out, std::size_t n), (s, out, n))

}  // namespace bw
