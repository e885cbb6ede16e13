#pragma once

// The fast form: whole batches through the network as matrix products (Eigen), in single precision,
// on one thread. It agrees with mlp/reference.h to the tolerance docs/mlp.md gives; on one version
// of the kernels (mlp/kernels.h) it repeats its results bit for bit.

#include <cstddef>
#include <vector>

#include "mlp/kernels.h"
#include "mlp/model.h"

namespace bw::mlp {

// The kernels this program runs: AVX-512 or AVX2 where the processor has them, unless the
// environment variable BW_PORTABLE is 1, which picks the portable ones; decided once, at start-up.
[[nodiscard]] const Kernels& ChosenKernels();

// Every version of the kernels this processor can run, the portable one first (for the tests).
[[nodiscard]] std::vector<const Kernels*> RunnableKernels();

// What the loss needs beyond the network.
struct LossTerms {
  Loss loss = Loss::kMse;
  Regularization regularization = Regularization::kNone;
  float reg_rate = 0;
};

// The buffers of a batch: inputs, every layer's outputs and deltas, the output sums, the targets, one
// gradient and room for a small layer's weights transposed. Made when the shape or the largest batch
// grows, never per batch. A copy starts empty: buffers hold nothing that outlives a call.
class Workspace {
 public:
  Workspace() = default;
  Workspace(const Workspace&) {}
  Workspace& operator=(const Workspace&) { return *this; }

  // Buffers for batches of up to `batch` samples of this shape.
  void Prepare(const Shape& shape, int batch);

  [[nodiscard]] float* Inputs() { return a_[0].data(); }      // (B, n(0))
  [[nodiscard]] float* Targets() { return targets_.data(); }  // (B, n(L))
  [[nodiscard]] const float* Outputs(int layer) const { return a_[static_cast<std::size_t>(layer)].data(); }
  [[nodiscard]] const float* Deltas(int layer) const { return d_[static_cast<std::size_t>(layer)].data(); }
  [[nodiscard]] const float* OutputSums() const { return z_.data(); }
  [[nodiscard]] float* Gradient() { return grad_.data(); }
  [[nodiscard]] KernelNet Net() const;

 private:
  Shape shape_;                     // the shape the buffers are for
  int batch_ = 0;                   // the largest batch they hold
  std::vector<Floats> a_;           // a_[l]: (batch_, n(l)) for l = 0 … L
  std::vector<Floats> d_;           // d_[l]: (batch_, n(l)); d_[0] unused
  Floats z_;                        // (batch_, n(L))
  Floats targets_;                  // (batch_, n(L))
  Floats grad_;                     // one per parameter
  Floats wt_;                       // n(l−1)·n(l) of the largest small layer above the first
  std::vector<float*> a_pointers_;  // a_[l].data(), for the kernels
  std::vector<float*> d_pointers_;  // d_[l].data()
};

// The forward pass of the B samples in ws.Inputs() (B no larger than Prepare's batch).
void FastForward(const Model& model, int B, Workspace& ws, const Kernels& kernels = ChosenKernels());

// The forward pass, the batch's loss (returned) and, with `gradient`, ∂J/∂p into ws.Gradient(), from
// ws.Inputs() and ws.Targets().
float FastLoss(const Model& model, int B, const LossTerms& terms, bool gradient, Workspace& ws,
               const Kernels& kernels = ChosenKernels());

}  // namespace bw::mlp
