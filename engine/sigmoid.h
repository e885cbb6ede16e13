#pragma once

#include <cstddef>

namespace bw {

// 1 / (1 + exp(-x)) in double precision: the logistic function of every neuron. Always in [0, 1]: a
// very negative x gives 0, never NaN (NaN in gives NaN out).
[[nodiscard]] double Sigmoid(double x);

// out[i] = ToSingle(Sigmoid(s[i])) for i < n: exactly that for every argument, NaN and infinities
// included, but worked out several at a time. out and s must not overlap.
void SigmoidsToSingle(const double* s, float* out, std::size_t n);

}  // namespace bw
