#pragma once

#include <cstddef>
#include <vector>

#include "mlp/trainer.h"

namespace bw::mlp {

// One layer's part in a training step of one sample.
struct ExplainedLayer {
  std::vector<float> z;                // weighted sums, n(l)
  std::vector<float> a;                // outputs, n(l)
  std::vector<float> delta;            // ∂J/∂z, n(l)
  std::vector<float> weight_gradient;  // ∂J/∂W(l), n(l−1) × n(l) row by row (regulariser included)
  std::vector<float> bias_gradient;    // ∂J/∂b(l), n(l)
  std::vector<float> new_weights;      // W(l) after the update, as the gradient
  std::vector<float> new_biases;       // b(l) after the update
};

// A training step of one sample, as a batch of one, number by number.
struct ExplainedStep {
  std::vector<float> inputs;           // n(0)
  std::vector<float> targets;          // n(L)
  float loss = 0;                      // the sample's loss
  float regularizer = 0;               // the regulariser's term
  std::vector<ExplainedLayer> layers;  // layers[l − 1] for l = 1 … L
};

// Training sample `sample` (an index into the trainer's training set, below its size) taken through
// the trainer's network as a batch of one, with its settings and its optimiser's moments and step
// count as they stand: the reference form's own values in single precision, which the fast form
// agrees with to the tolerance of docs/mlp.md. The trainer is not changed.
[[nodiscard]] ExplainedStep ExplainStep(const Trainer& trainer, std::size_t sample);

}  // namespace bw::mlp
