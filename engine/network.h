#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sigmoid.h"

namespace bw {

class Random;

// ClipDeltas bounds every hidden neuron's error term to ±kDeltaBound and every output neuron's to
// +kDeltaBound (output error terms have no lower bound).
inline constexpr float kDeltaBound = 0.15f;

// One logistic neuron. Every value is single precision; arithmetic on them is done in double.
struct Neuron {
  float Bias = 0;              // weight of the constant input 1
  std::vector<float> Weights;  // one per neuron of the layer below; Weights[j] is weight j + 1
  float Output = 0;            // activation of the last forward pass
  float Delta = 0;             // error term of the last back-propagation (and clipping)
};

// The engine: one three-layer network (inputs, one hidden layer, outputs) with its current input and
// target vectors and its learning rate. The program makes exactly one; tests make their own.
//
// Storage is zero-based: index i of a vector here is index i + 1 of the interface, which counts
// from 1 (SetInput(1, v) writes Inputs[0]). An empty layer is an unallocated one.
//
// Misuse is refused and ignored, never undefined: an index outside its vector does nothing, and a
// training routine whose layers do not have the shape that DimensionNet makes (including unallocated
// layers) returns without touching anything. Debug builds assert on both.
class Network {
 public:
  explicit Network(Random& random);

  std::vector<Neuron> HiddenLayer;   // H hidden neurons, each with I weights
  std::vector<Neuron> OutputLayer;   // K output neurons, each with H weights
  std::vector<std::int32_t> Inputs;  // I whole-number inputs
  std::vector<float> Targets;        // K desired outputs
  double LearnRate = 0;              // step size of the weight update; set only by the windows

  // Re-creates all four vectors in these sizes (each at least 1), every value 0; LearnRate stays.
  void DimensionNet(std::int32_t inputs, std::int32_t hidden, std::int32_t outputs);

  // Random biases and weights for the current shape, drawn in index order: each hidden neuron's bias
  // then its weights in [-0.5, 0.5); then each output neuron's bias in [-0.5, 0.5) then its weights
  // in [-0.8, 0.8). Outputs, deltas, vectors and LearnRate are untouched.
  void RandomizeNet();

  // scale × u for the generator's next u in [0, 1), formed from the two single-precision values.
  [[nodiscard]] double RandomScaled(float scale);

  // Inputs(index) = value and Targets(index) = value, for 1-based indices within the vectors.
  void SetInput(std::int32_t index, std::int32_t value);
  void SetTarget(std::int32_t index, float value);

  // Frees both layers; Inputs, Targets and LearnRate keep their sizes and values.
  void EraseNet();

  // Adds noise u × amount − amount × 0.5 (a fresh u per input, held in single precision) to every
  // input and rounds the result half to even, saturating at the 32-bit range.
  void JitterInputs(float amount);

  // One training step's pieces, in the order TrainStep runs them (ClipDeltas only on request). Each
  // stores exactly what its plain form in engine/reference_step.h stores (a zero may differ in its
  // sign), but skips the terms of zero inputs where that is exact and works several values at a time.
  void ForwardPass();
  void BackPropagate();
  void ClipDeltas();
  void UpdateWeights();

  // ForwardPass, BackPropagate, UpdateWeights.
  void TrainStep();

  // True when the layers and vectors have the shape DimensionNet makes: at least one input, hidden
  // and output neuron, every hidden neuron with one weight per input, every output neuron with one
  // weight per hidden neuron, and one target per output. False for unallocated layers.
  [[nodiscard]] bool HasShape() const;
  // HasShape, with layers of these sizes: the shape DimensionNet(inputs, hidden, outputs) makes.
  [[nodiscard]] bool HasShape(std::int32_t inputs, std::int32_t hidden, std::int32_t outputs) const;

 private:
  Random& random_;                    // the program's generator, used by RandomScaled and JitterInputs
  std::vector<std::size_t> nonzero_;  // scratch: positions of the nonzero inputs, refilled every pass
  std::vector<double> scratch_;       // scratch: hidden outputs, then one sum per neuron of a layer
  std::vector<float> rounded_;        // scratch: one single-precision result per neuron of a layer
};

}  // namespace bw
