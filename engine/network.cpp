#include "engine/network.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

// Positions of the inputs that are not 0: the only ones the step needs while the values around
// them are finite (see Forward and Update).
// The list is kept in a buffer of the network's own, so a step allocates nothing.
const std::vector<std::size_t>& NonzeroInputs(const std::vector<std::int32_t>& in,
                                              std::vector<std::size_t>& positions) {
  positions.resize(in.size());
  std::size_t count = 0;
  for (std::size_t j = 0; j < in.size(); ++j) {
    positions[count] = j;
    count += in[j] != 0 ? 1 : 0;  // without a branch, which would guess the hot input wrong
  }
  positions.resize(count);
  return positions;
}

// Whether every value is finite: v * 0 is then 0, else NaN. Four sums side by side let the compiler
// check four values at a time.
bool AllFinite(const std::vector<float>& values) {
  float lanes[4] = {};
  std::size_t j = 0;
  for (; j + 4 <= values.size(); j += 4) {
    for (std::size_t l = 0; l < 4; ++l) {
      lanes[l] += values[j + l] * 0;
    }
  }
  for (; j < values.size(); ++j) {
    lanes[0] += values[j] * 0;
  }
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]) == 0;
}

// The step's pieces on a network already known to have its shape; nonzero lists the nonzero inputs.

void Forward(Network& net, const std::vector<std::size_t>& nonzero) {
  const std::vector<std::int32_t>& in = net.Inputs;
  // Hidden layer first: h_k = Sigmoid(Bias_k + sum_j w_kj * in_j).
  for (Neuron& hidden : net.HiddenLayer) {
    const std::vector<float>& w = hidden.Weights;
    double s = hidden.Bias;
    if (AllFinite(w)) {
      // A zero input adds w * 0 = ±0, which changes nothing while w is finite: only the others count.
      for (std::size_t j : nonzero) {
        s = s + static_cast<double>(w[j]) * static_cast<double>(in[j]);
      }
    } else {
      for (std::size_t j = 0; j < w.size(); ++j) {
        s = s + static_cast<double>(w[j]) * static_cast<double>(in[j]);
      }
    }
    hidden.Output = static_cast<float>(Sigmoid(s));
  }
  // Then the outputs: o_m = Sigmoid(Bias_m + sum_k w_mk * h_k), k over the hidden layer.
  const std::size_t hidden_count = net.HiddenLayer.size();
  for (Neuron& out : net.OutputLayer) {
    const std::vector<float>& w = out.Weights;
    double s = out.Bias;
    for (std::size_t k = 0; k < hidden_count; ++k) {
      s = s + static_cast<double>(w[k]) * static_cast<double>(net.HiddenLayer[k].Output);
    }
    out.Output = static_cast<float>(Sigmoid(s));
  }
}

void Backward(Network& net) {
  // Output deltas: d_m = o (1 - o) (t - o), the derivative of the squared error through the sigmoid.
  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m) {
    Neuron& out = net.OutputLayer[m];
    const double o = out.Output;
    const double t = net.Targets[m];
    out.Delta = ToSingle(o * (1 - o) * (t - o));
  }
  // Hidden deltas: d_k = h (1 - h) * mean_m(w_mk * d_m), back through the output sums of Forward.
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
    double sum = 0;
    int n = 0;
    for (const Neuron& out : net.OutputLayer) {
      n = n + 1;
      sum = sum + static_cast<double>(out.Weights[k]) * static_cast<double>(out.Delta);
    }
    const double h = net.HiddenLayer[k].Output;
    const float slope = static_cast<float>(h * (1 - h));  // held in single precision before use
    net.HiddenLayer[k].Delta = ToSingle(static_cast<double>(slope) * (sum / n));
  }
}

void Clip(Network& net) {
  constexpr float kBound = 0.15f;
  // Output deltas are bounded above only.
  for (Neuron& out : net.OutputLayer) {
    if (out.Delta > kBound) out.Delta = kBound;
  }
  for (Neuron& hidden : net.HiddenLayer) {
    if (hidden.Delta > kBound) {
      hidden.Delta = kBound;
    } else if (hidden.Delta < -kBound) {
      hidden.Delta = -kBound;
    }
  }
}

void Update(Network& net, const std::vector<std::size_t>& nonzero) {
  const double r = net.LearnRate;
  const std::vector<std::int32_t>& in = net.Inputs;
  // Hidden weights: w_kj += (r * in_j) * d_k; the bias sees the constant input 1.
  for (Neuron& hidden : net.HiddenLayer) {
    std::vector<float>& w = hidden.Weights;
    const double d = hidden.Delta;
    if (std::isfinite(r) && std::isfinite(d)) {
      // A zero input adds (r * 0) * d = ±0, which leaves w as it is while r and d are finite: skip it.
      for (std::size_t j : nonzero) {
        w[j] = ToSingle(static_cast<double>(w[j]) + (r * static_cast<double>(in[j])) * d);
      }
    } else {
      for (std::size_t j = 0; j < w.size(); ++j) {
        w[j] = ToSingle(static_cast<double>(w[j]) + (r * static_cast<double>(in[j])) * d);
      }
    }
    hidden.Bias = ToSingle(static_cast<double>(hidden.Bias) + (r * 1) * d);
  }
  // Output weights: w_mk += (r * h_k) * d_m, k over the hidden layer, with the outputs of Forward.
  const std::size_t hidden_count = net.HiddenLayer.size();
  for (Neuron& out : net.OutputLayer) {
    std::vector<float>& w = out.Weights;
    const double d = out.Delta;
    for (std::size_t k = 0; k < hidden_count; ++k) {
      const double h = net.HiddenLayer[k].Output;
      w[k] = ToSingle(static_cast<double>(w[k]) + (r * h) * d);
    }
    out.Bias = ToSingle(static_cast<double>(out.Bias) + (r * 1) * d);
  }
}

// Refuses (and in debug builds stops at) a step on layers without the shape DimensionNet makes.
bool CheckShape(const Network& net) {
  const bool ok = net.HasShape();
  assert(ok && "network layers do not have the shape DimensionNet makes");
  return ok;
}

// Refuses (and in debug builds stops at) a 1-based index outside a vector of the given size.
bool CheckIndex(std::int32_t index, std::size_t size) {
  const bool ok = index >= 1 && static_cast<std::size_t>(index) <= size;
  assert(ok && "index outside its vector");
  return ok;
}

}  // namespace

double Sigmoid(double x) {
  // Below about -709.78 exp overflows to infinity and the quotient is 0, the function's limit.
  return 1 / (1 + std::exp(x * -1));
}

Network::Network(Random& random) : random_(random) {}

void Network::DimensionNet(std::int32_t inputs, std::int32_t hidden, std::int32_t outputs) {
  const bool ok = inputs >= 1 && hidden >= 1 && outputs >= 1;
  assert(ok && "every layer needs at least one neuron");
  if (!ok) return;
  // Re-created, not resized: every value is 0 again, also when the sizes stay.
  HiddenLayer.assign(static_cast<std::size_t>(hidden), Neuron{});
  Inputs.assign(static_cast<std::size_t>(inputs), 0);
  Targets.assign(static_cast<std::size_t>(outputs), 0.0f);
  for (Neuron& neuron : HiddenLayer)
    neuron.Weights.assign(static_cast<std::size_t>(inputs), 0.0f);
  OutputLayer.assign(static_cast<std::size_t>(outputs), Neuron{});
  for (Neuron& neuron : OutputLayer)
    neuron.Weights.assign(static_cast<std::size_t>(hidden), 0.0f);
}

void Network::RandomizeNet() {
  // The draw order is part of the behaviour: a seeded generator must give the same network.
  for (Neuron& neuron : HiddenLayer) {
    neuron.Bias = static_cast<float>(RandomScaled(1) - 0.5);
    for (float& w : neuron.Weights)
      w = static_cast<float>(RandomScaled(1) - 0.5);
  }
  for (Neuron& neuron : OutputLayer) {
    neuron.Bias = static_cast<float>(RandomScaled(1) - 0.5);
    for (float& w : neuron.Weights)
      w = static_cast<float>(RandomScaled(1.6f) - 0.8);
  }
}

double Network::RandomScaled(float scale) {
  // The product of two single-precision values is exact in double precision.
  return static_cast<double>(scale) * static_cast<double>(random_.Next());
}

void Network::SetInput(std::int32_t index, std::int32_t value) {
  if (!CheckIndex(index, Inputs.size())) return;
  Inputs[static_cast<std::size_t>(index) - 1] = value;
}

void Network::SetTarget(std::int32_t index, float value) {
  if (!CheckIndex(index, Targets.size())) return;
  Targets[static_cast<std::size_t>(index) - 1] = value;
}

void Network::EraseNet() {
  HiddenLayer = std::vector<Neuron>();
  OutputLayer = std::vector<Neuron>();
}

void Network::JitterInputs(float amount) {
  for (std::int32_t& in : Inputs) {
    const double u = random_.Next();
    const float noise = ToSingle(u * amount - amount * 0.5);
    in = RoundToInt32(static_cast<double>(in) + noise);
  }
}

void Network::ForwardPass() {
  if (CheckShape(*this)) Forward(*this, NonzeroInputs(Inputs, nonzero_));
}

void Network::BackPropagate() {
  if (CheckShape(*this)) Backward(*this);
}

void Network::ClipDeltas() {
  if (CheckShape(*this)) Clip(*this);
}

void Network::UpdateWeights() {
  if (CheckShape(*this)) Update(*this, NonzeroInputs(Inputs, nonzero_));
}

void Network::TrainStep() {
  if (!CheckShape(*this)) return;
  const std::vector<std::size_t>& nonzero =
      NonzeroInputs(Inputs, nonzero_);  // the step does not change Inputs
  Forward(*this, nonzero);
  Backward(*this);
  Update(*this, nonzero);
}

bool Network::HasShape() const {
  if (Inputs.empty() || HiddenLayer.empty() || OutputLayer.empty()) return false;
  if (Targets.size() != OutputLayer.size()) return false;
  for (const Neuron& hidden : HiddenLayer) {
    if (hidden.Weights.size() != Inputs.size()) return false;
  }
  for (const Neuron& out : OutputLayer) {
    if (out.Weights.size() != HiddenLayer.size()) return false;
  }
  return true;
}

}  // namespace bw
