#pragma once

// The fast form's arithmetic, compiled once for each instruction set (mlp/CMakeLists.txt): a set of
// functions per version, and the one this processor runs chosen once, at start-up. Only mlp/batch.cpp
// calls them.

#include <cstddef>
#include <cstdint>

#include "mlp/model.h"

namespace bw::mlp {

// A network and its batch buffers as the kernels see them. Every buffer starts on a 64-byte boundary.
struct KernelNet {
  int layers = 0;                           // L
  const int* widths = nullptr;              // n(0) … n(L)
  const Activation* activations = nullptr;  // f(1) … f(L)
  float* const* a = nullptr;                // a[l] (B, n(l)) for l = 0 … L; a[0] holds the inputs
  float* const* d = nullptr;                // d[l] (B, n(l)) for l = 1 … L: ∂J/∂z of layer l
  float* z = nullptr;                       // (B, n(L)): the output layer's weighted sums
  float* wt = nullptr;                      // room for the weights of any small layer but the first
};

// True when a layer of I inputs and O outputs is small: its products go through plain register-blocked
// loops, since Eigen's general product spends more on choosing blocks and packing than on the sums
// of so few weights (measured with bench/mlp_bench). Larger layers take Eigen's product.
[[nodiscard]] inline bool SmallLayer(int I, int O) {
  return static_cast<std::size_t>(I) * static_cast<std::size_t>(O) <= 1024;
}

struct Kernels {
  const char* name;  // "portable", "avx2" or "avx512"
  // a[1 … L] and z from a[0] and the parameters (the layout of Model), for a batch of B.
  void (*forward)(const KernelNet& net, const float* params, int B);
  // After forward: the batch's loss (the mean docs/mlp.md gives) and, when grad is not null, ∂J/∂p
  // into grad and the deltas into d, regulariser included.
  float (*backward)(const KernelNet& net, const float* params, const float* t, int B, Loss loss,
                    Regularization regularization, float reg_rate, float* grad);
  // One optimiser update of n parameters p from their gradient g (OptimizerUpdate's formulas).
  void (*update)(Optimizer o, float rate, float* p, const float* g, float* m, float* v, std::size_t n,
                 std::int64_t t);
  // True when every one of n values is finite.
  bool (*all_finite)(const float* p, std::size_t n);
};

extern const Kernels kPortableKernels;
#if defined(BW_MLP_X86)
extern const Kernels kAvx2Kernels;    // AVX2 and FMA
extern const Kernels kAvx512Kernels;  // AVX-512 F, DQ, VL and BW, with FMA
#endif

}  // namespace bw::mlp
