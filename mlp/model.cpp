/*
 * Describes layered networks, keeps all their parameters in one flat array, and fills, checks and
 * edits that array. WeightOffset is the root of the layout: the bias offsets, the total length and
 * Model's accessors derive from it. A shape should pass CheckShape before ZeroModel allocates for
 * it, and the functions after that index the array on the strength of the shape alone. The checks
 * return a sentence, empty when nothing is wrong.
 */
#include "mlp/model.h"

#include <cmath>

#include "runtime/random.h"

namespace bw::mlp {

std::string_view Name(Activation f) {
  switch (f) {
    case Activation::kLogistic:
      return "logistic";
    case Activation::kTanh:
      return "tanh";
    case Activation::kRelu:
      return "relu";
    case Activation::kLeakyRelu:
      return "leaky-relu";
    case Activation::kLinear:
      return "linear";
    case Activation::kSoftmax:
      return "softmax";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

std::string_view Name(Loss loss) {
  return loss == Loss::kMse ? "mse" : "cross-entropy";
}

std::string_view Name(Regularization r) {
  return r == Regularization::kNone ? "none" : r == Regularization::kL1 ? "l1" : "l2";
}

std::string_view Name(Optimizer o) {
  return o == Optimizer::kSgd ? "sgd" : o == Optimizer::kMomentum ? "momentum" : "adam";
}

std::size_t Shape::WeightOffset(int layer) const {
  // Each layer below takes (n(l−1) + 1)·n(l) values, the 1 being for its biases. Widths 2, 4, 2, 1
  // put the weights of layers 1, 2 and 3 at 0, 12 and 22.
  std::size_t offset = 0;
  for (int l = 1; l < layer; ++l)
    offset += static_cast<std::size_t>(widths[l - 1] + 1) * static_cast<std::size_t>(widths[l]);
  return offset;
}

std::size_t Shape::BiasOffset(int layer) const {
  return WeightOffset(layer) +
         static_cast<std::size_t>(widths[layer - 1]) * static_cast<std::size_t>(widths[layer]);
}

std::size_t Shape::ParameterCount() const {
  // The offset of the layer after the last is the total length: 25 for widths 2, 4, 2, 1. The sum
  // reads no width beyond n(L).
  return WeightOffset(Layers() + 1);
}

Shape LayeredShape(int inputs, const std::vector<int>& hidden, Activation activation, int outputs,
                   Activation output) {
  // Begins with one width and no activation; each later step adds one of both, which keeps the one
  // extra width CheckShape asks for.
  Shape shape{{inputs}, {}};
  for (const int width : hidden) {
    shape.widths.push_back(width);
    shape.activations.push_back(activation);
  }
  shape.widths.push_back(outputs);
  shape.activations.push_back(output);
  return shape;
}

std::string FitError(const Shape& shape, int inputs, int outputs) {
  if (shape.Inputs() == inputs && shape.Outputs() == outputs) return {};
  return "a network of " + std::to_string(shape.Inputs()) + " inputs and " + std::to_string(shape.Outputs()) +
         " outputs; the data have " + std::to_string(inputs) + " inputs and " + std::to_string(outputs) +
         " targets";
}

std::string CheckShape(const Shape& shape) {
  const std::size_t layers = shape.activations.size();
  // The cast to a signed type comes before the subtraction, so a shape with no activations reports
  // -1 hidden layers and not a huge unsigned number.
  if (layers < 1 || layers > kMaxHiddenLayers + 1)
    return "a network has 0 to " + std::to_string(kMaxHiddenLayers) + " hidden layers, not " +
           std::to_string(static_cast<long long>(layers) - 1);
  // Must come before the loop below, which reads widths[l] up to l = layers.
  if (shape.widths.size() != layers + 1)
    return "a network needs one width more than it has layers above the input";
  for (std::size_t l = 0; l <= layers; ++l) {
    const int n = shape.widths[l];
    if (n < 1 || n > kMaxWidth) {
      const std::string what = l == 0        ? "the input layer"
                               : l == layers ? "the output layer"
                                             : "hidden layer " + std::to_string(l);
      return what + " has " + std::to_string(n) + " neurons; a layer has 1 to " + std::to_string(kMaxWidth);
    }
  }
  // activations[l] belongs to layer l + 1, hence the number in the message; the bound leaves out
  // the output layer.
  for (std::size_t l = 0; l + 1 < layers; ++l) {
    if (shape.activations[l] == Activation::kSoftmax)
      return "hidden layer " + std::to_string(l + 1) + " uses softmax, which only the output layer can use";
  }
  if (shape.activations.back() == Activation::kSoftmax && shape.widths.back() < 2)
    return "a softmax output needs 2 or more outputs";
  return {};
}

Model ZeroModel(const Shape& shape) {
  Model model{shape, {}};
  model.params.assign(shape.ParameterCount(), 0.0f);
  return model;
}

void Initialize(Model& model, Random& random) {
  const Shape& s = model.shape;
  for (int l = 1; l <= s.Layers(); ++l) {
    const Activation f = s.activations[static_cast<std::size_t>(l - 1)];
    const double fan_in = s.widths[l - 1], fan_out = s.widths[l];
    const bool he = f == Activation::kRelu || f == Activation::kLeakyRelu;
    // From 2 inputs to 4 neurons, tanh gives sqrt(6 / 6) = 1 and ReLU sqrt(6 / 2), about 1.73. The
    // fans are doubles, so the division keeps its fraction.
    const float a = static_cast<float>(std::sqrt(6 / (he ? fan_in : fan_in + fan_out)));
    float* w = model.params.data() + s.WeightOffset(l);
    const std::size_t n = static_cast<std::size_t>(s.widths[l - 1]) * static_cast<std::size_t>(s.widths[l]);
    // One draw per weight in storage order and none for the biases; another order would give
    // different weights for the same seed.
    for (std::size_t k = 0; k < n; ++k)
      w[k] = (2 * random.Next() - 1) * a;
    float* b = model.params.data() + s.BiasOffset(l);
    for (int o = 0; o < s.widths[l]; ++o)
      b[o] = 0;
  }
}

std::string CheckParameters(const Model& model) {
  const Shape& s = model.shape;
  for (int l = 1; l <= s.Layers(); ++l) {
    // Here −1 stands for the biases, as in SetParameter, so a layer's biases are looked at before
    // its weights although they are stored after them. The messages count neurons and inputs from
    // 1.
    for (int i = -1; i < s.widths[l - 1]; ++i) {
      for (int o = 0; o < s.widths[l]; ++o) {
        const float v = i < 0 ? model.Bias(l, o) : model.Weight(l, i, o);
        if (std::isfinite(v)) continue;
        const std::string where =
            i < 0 ? "the bias of neuron " + std::to_string(o + 1)
                  : "the weight from input " + std::to_string(i + 1) + " to neuron " + std::to_string(o + 1);
        return where + " of layer " + std::to_string(l) + " is not a finite number";
      }
    }
  }
  return {};
}

std::string SetParameter(Model& model, int layer, int from, int to, float value) {
  const Shape& s = model.shape;
  // Comes first because the next two tests index widths by layer and layer − 1.
  if (layer < 1 || layer > s.Layers()) return "there is no layer " + std::to_string(layer) + " of weights";
  if (to < 0 || to >= s.widths[layer])
    return "layer " + std::to_string(layer) + " has no neuron " + std::to_string(to + 1);
  if (from < -1 || from >= s.widths[layer - 1])
    return "layer " + std::to_string(layer) + " has no input " + std::to_string(from + 1);
  if (!std::isfinite(value)) return "a weight must be a finite number";
  (from < 0 ? model.Bias(layer, to) : model.Weight(layer, from, to)) = value;
  return {};
}

}  // namespace bw::mlp
