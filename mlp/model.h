#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace bw {
class Random;
}

namespace bw::mlp {

// What a layer does to its weighted sums. Softmax is for the output layer only, with cross-entropy.
enum class Activation { kLogistic, kTanh, kRelu, kLeakyRelu, kLinear, kSoftmax };
enum class Loss { kMse, kCrossEntropy };
enum class Regularization { kNone, kL1, kL2 };
enum class Optimizer { kSgd, kMomentum, kAdam };

// The names the command line and the files use ("leaky-relu", "cross-entropy", "l2", "adam").
[[nodiscard]] std::string_view Name(Activation f);
[[nodiscard]] std::string_view Name(Loss loss);
[[nodiscard]] std::string_view Name(Regularization r);
[[nodiscard]] std::string_view Name(Optimizer o);

inline constexpr int kMaxHiddenLayers = 16;
inline constexpr int kMaxWidth = 4096;
inline constexpr float kLeakySlope = 0.01f;  // leaky ReLU's slope below 0
inline constexpr float kMomentum = 0.9f;     // momentum's μ
inline constexpr float kAdamBeta1 = 0.9f;
inline constexpr float kAdamBeta2 = 0.999f;
inline constexpr float kAdamEpsilon = 1e-8f;

// Memory aligned to 64 bytes: the fast form's vector loops then start at the same place within a
// buffer on every run, so they add in the same order and a run repeats bit for bit.
template <class T>
struct AlignedAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  AlignedAllocator() = default;
  template <class U>
  AlignedAllocator(const AlignedAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const AlignedAllocator<U>&) const {
    return true;
  }
};
using Floats = std::vector<float, AlignedAllocator<float>>;

// The layers of a network. Layer 0 is the input; layer l (1 to L) takes the n(l−1) outputs of the
// layer below through its weights and gives n(l) outputs.
struct Shape {
  std::vector<int> widths;              // n(0) … n(L): inputs, hidden widths, outputs (L + 1 values)
  std::vector<Activation> activations;  // f(1) … f(L): activation of each layer above the input
  bool operator==(const Shape&) const = default;

  [[nodiscard]] int Layers() const { return static_cast<int>(activations.size()); }  // L
  [[nodiscard]] int Inputs() const { return widths.front(); }
  [[nodiscard]] int Outputs() const { return widths.back(); }
  // Where layer l's weights and biases start in the parameter vector, and its length.
  [[nodiscard]] std::size_t WeightOffset(int layer) const;
  [[nodiscard]] std::size_t BiasOffset(int layer) const;
  [[nodiscard]] std::size_t ParameterCount() const;
};

// The shape of `inputs` inputs, hidden layers of these widths that all take `activation`, and
// `outputs` outputs of `output`.
[[nodiscard]] Shape LayeredShape(int inputs, const std::vector<int>& hidden, Activation activation,
                                 int outputs, Activation output);

// Empty when the shape can be built: 0 to 16 hidden layers, every width 1 to 4,096, one activation
// per layer, softmax only on the output layer (and there only with 2 or more outputs). Otherwise one
// sentence saying what is wrong.
[[nodiscard]] std::string CheckShape(const Shape& shape);

// Empty when a network of this shape takes `inputs` values and gives `outputs`; else what it holds
// against what the data need: "a network of 3 inputs and 1 outputs; the data have 2 inputs and 1 targets".
[[nodiscard]] std::string FitError(const Shape& shape, int inputs, int outputs);

// A network: its shape and every parameter, in single precision.
//
// Parameter layout, layer by layer from 1 to L: the weights W(l), an n(l−1) × n(l) matrix stored row
// by row (W(l)[i][o], from input i to neuron o, at WeightOffset(l) + i·n(l) + o), then the biases
// b(l), n(l) values.
struct Model {
  Shape shape;
  Floats params;  // ParameterCount() values in the layout above
  bool operator==(const Model&) const = default;

  [[nodiscard]] float& Weight(int layer, int from, int to) {
    return params[shape.WeightOffset(layer) + static_cast<std::size_t>(from * shape.widths[layer] + to)];
  }
  [[nodiscard]] float Weight(int layer, int from, int to) const {
    return params[shape.WeightOffset(layer) + static_cast<std::size_t>(from * shape.widths[layer] + to)];
  }
  [[nodiscard]] float& Bias(int layer, int neuron) { return params[shape.BiasOffset(layer) + neuron]; }
  [[nodiscard]] float Bias(int layer, int neuron) const { return params[shape.BiasOffset(layer) + neuron]; }
};

// A model of a shape CheckShape accepts, every parameter 0.
[[nodiscard]] Model ZeroModel(const Shape& shape);

// Seeded initial weights, layer by layer, each W(l) row by row: uniform in [−a, a) with
// a = sqrt(6 / (n(l−1) + n(l))) (Glorot) for logistic, tanh, linear and softmax layers and
// a = sqrt(6 / n(l−1)) (He) for ReLU and leaky ReLU, drawn as (2u − 1)·a from the generator's next
// u. Biases 0.
void Initialize(Model& model, Random& random);

// Empty when every parameter is finite, else a sentence naming the first that is not.
[[nodiscard]] std::string CheckParameters(const Model& model);

// Sets one weight (from ≥ 0) or, with from = −1, the bias of `to` in `layer`. Refuses (a sentence,
// nothing changed) a layer, neuron or input out of range and a value that is not finite.
[[nodiscard]] std::string SetParameter(Model& model, int layer, int from, int to, float value);

}  // namespace bw::mlp
