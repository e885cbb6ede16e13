#pragma once

#include <cstddef>

// The training step's loops are written so that the compiler can run several values at a time; on
// x86-64 each also gets a version for AVX2, chosen once when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define BW_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define BW_WIDE
#endif

namespace bw {

// out[i] = the single-precision value of Sigmoid(s[i]), for i < n: exactly what
// static_cast<float>(Sigmoid(s[i])) gives for every argument, NaN and infinities included, but
// computed several at a time. out and s must not overlap.
void SigmoidsToSingle(const double* s, float* out, std::size_t n);

}  // namespace bw
