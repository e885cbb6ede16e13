/*
 * Picks the widest set of kernels this processor can run, unless the portable ones are forced, and
 * gives them the buffers they compute in. A Workspace owns those buffers and Net lends them out as
 * raw pointers, so Prepare has to run with the model's shape and a large enough batch before
 * FastForward or FastLoss.
 */
#include "mlp/batch.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string_view>

namespace bw::mlp {
namespace {

bool PortableForced() {
  const char* portable = std::getenv("BW_PORTABLE");
  return portable != nullptr && std::string_view(portable) == "1";
}

#if defined(BW_MLP_X86)
bool HasAvx2() {
  __builtin_cpu_init();  // this may run before the library's own start-up code has looked
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
// AVX-512 is a family of separate features, and a processor may have the foundation without the
// others, so each one used is asked for.
bool HasAvx512() {
  __builtin_cpu_init();
  return HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}
#endif

const Kernels& Choose() {
#if defined(BW_MLP_X86)
  if (!PortableForced()) {
    if (HasAvx512()) return kAvx512Kernels;
    if (HasAvx2()) return kAvx2Kernels;
  }
#endif
  return kPortableKernels;
}

// Chosen while the program starts, so changing BW_PORTABLE later has no effect.
const Kernels& kChosen = Choose();

}  // namespace

const Kernels& ChosenKernels() {
  return kChosen;
}

// Goes by processor support alone: BW_PORTABLE does not shorten the list.
std::vector<const Kernels*> RunnableKernels() {
  std::vector<const Kernels*> all{&kPortableKernels};
#if defined(BW_MLP_X86)
  if (HasAvx2()) all.push_back(&kAvx2Kernels);
  if (HasAvx512()) all.push_back(&kAvx512Kernels);
#endif
  return all;
}

void Workspace::Prepare(const Shape& shape, int batch) {
  // batch_ is the room available, not the last batch: after 64, a call with 32 and the same shape
  // keeps the buffers and their pointers.
  if (shape == shape_ && batch <= batch_) return;
  shape_ = shape;
  batch_ = batch;
  const std::size_t rows = static_cast<std::size_t>(batch);
  a_.assign(shape.widths.size(), {});
  d_.assign(shape.widths.size(), {});
  for (std::size_t l = 0; l < shape.widths.size(); ++l) {
    a_[l].assign(rows * static_cast<std::size_t>(shape.widths[l]), 0.0f);
    if (l > 0) d_[l].assign(a_[l].size(), 0.0f);
  }
  z_.assign(a_.back().size(), 0.0f);
  targets_.assign(a_.back().size(), 0.0f);
  grad_.assign(shape.ParameterCount(), 0.0f);
  // One scratch buffer is sized for the largest small layer, not for their sum: if 8 × 8 and 8 × 1
  // both count as small, it holds 64 floats.
  std::size_t transposed = 0;
  for (std::size_t l = 2; l < shape.widths.size(); ++l) {
    const int I = shape.widths[l - 1], O = shape.widths[l];
    if (SmallLayer(I, O))
      transposed = std::max(transposed, static_cast<std::size_t>(I) * static_cast<std::size_t>(O));
  }
  wt_.assign(transposed, 0.0f);
  a_pointers_.clear();
  d_pointers_.clear();
  for (std::size_t l = 0; l < shape.widths.size(); ++l) {
    a_pointers_.push_back(a_[l].data());
    d_pointers_.push_back(d_[l].data());
  }
}

KernelNet Workspace::Net() const {
  return KernelNet{
      shape_.Layers(),    shape_.widths.data(),          shape_.activations.data(),     a_pointers_.data(),
      d_pointers_.data(), const_cast<float*>(z_.data()), const_cast<float*>(wt_.data())};
}

void FastForward(const Model& model, int B, Workspace& ws, const Kernels& kernels) {
  assert(B >= 1);
  kernels.forward(ws.Net(), model.params.data(), B);
}

// With gradient false, backward gets a null pointer in place of the gradient buffer and still
// returns the loss.
float FastLoss(const Model& model, int B, const LossTerms& terms, bool gradient, Workspace& ws,
               const Kernels& kernels) {
  const KernelNet net = ws.Net();
  kernels.forward(net, model.params.data(), B);
  return kernels.backward(net, model.params.data(), ws.Targets(), B, terms.loss, terms.regularization,
                          terms.reg_rate, gradient ? ws.Gradient() : nullptr);
}

}  // namespace bw::mlp
