#include "engine/network.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "runtime/random.h"
#include "runtime/rounding.h"

// The step's loops are written so that the compiler can run several values at a time; on x86-64
// each also gets a version for AVX2, chosen once when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define BW_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define BW_WIDE
#endif

namespace bw {
namespace {

// Positions of the inputs that are not 0: the only ones the step needs while the values around
// them are finite (see Forward and Update). They are written into a buffer of the network's own,
// as long as the inputs, so a step allocates nothing; the count of them is returned.
std::size_t NonzeroInputs(const std::vector<std::int32_t>& in, std::vector<std::size_t>& positions) {
  if (positions.size() != in.size()) positions.resize(in.size());
  constexpr std::size_t kBlock = 8;  // a block of zeros, the common case, is passed over in one test
  const std::size_t n = in.size();
  std::size_t count = 0;
  std::size_t j = 0;
  for (; j < n; j += kBlock) {
    const std::size_t end = std::min(j + kBlock, n);
    if (end - j == kBlock) {
      std::int32_t any = 0;
      for (std::size_t l = 0; l < kBlock; ++l)
        any |= in[j + l];
      if (any == 0) continue;
    }
    for (std::size_t i = j; i < end; ++i) {
      positions[count] = i;
      count += in[i] != 0 ? 1 : 0;  // without a branch, which would guess the hot input wrong
    }
  }
  return count;
}

// Whether every hidden weight is finite. v * 0 is ±0 for a finite v and NaN otherwise, and the bits
// of ±0 or-ed together stay a zero while a NaN's stay a NaN. Blocks of a fixed length let the
// compiler test several weights with one instruction; AVX2 machines get a wider version of it.
BW_WIDE bool HiddenWeightsFinite(const std::vector<Neuron>& layer) {
  constexpr std::size_t kBlock = 16;
  std::uint32_t lanes[kBlock] = {};
  std::uint32_t rest = 0;
  for (const Neuron& neuron : layer) {
    const float* w = neuron.Weights.data();
    const std::size_t n = neuron.Weights.size();
    std::size_t j = 0;
    for (; j + kBlock <= n; j += kBlock) {
      for (std::size_t l = 0; l < kBlock; ++l)
        lanes[l] |= std::bit_cast<std::uint32_t>(w[j + l] * 0.0f);
    }
    for (; j < n; ++j)
      rest |= std::bit_cast<std::uint32_t>(w[j] * 0.0f);
  }
  for (std::uint32_t lane : lanes)
    rest |= lane;
  return (rest & 0x7fffffffu) == 0;
}

// Scratch space of a step: small vectors of the network's own, sized once for its shape.
void Fit(std::vector<double>& scratch, std::size_t size) {
  if (scratch.size() != size) scratch.resize(size);
}

// The step's pieces on a network already known to have its shape. nonzero holds the positions of
// the nonzero inputs (count of them); scratch is working space.

BW_WIDE void Forward(Network& net, const std::size_t* nonzero, std::size_t count, std::vector<double>& scratch) {
  const std::int32_t* in = net.Inputs.data();
  const std::size_t hidden_count = net.HiddenLayer.size();
  Fit(scratch, hidden_count);
  double* h = scratch.data();
  // A zero input adds w * 0 = ±0, which changes nothing while w is finite: then only the others count.
  const bool skip_zeros = HiddenWeightsFinite(net.HiddenLayer);
  // Hidden layer first: h_k = Sigmoid(Bias_k + sum_j w_kj * in_j).
  for (std::size_t k = 0; k < hidden_count; ++k) {
    Neuron& hidden = net.HiddenLayer[k];
    const float* w = hidden.Weights.data();
    double s = hidden.Bias;
    if (skip_zeros) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = nonzero[i];
        s = s + static_cast<double>(w[j]) * static_cast<double>(in[j]);
      }
    } else {
      for (std::size_t j = 0; j < hidden.Weights.size(); ++j) {
        s = s + static_cast<double>(w[j]) * static_cast<double>(in[j]);
      }
    }
    hidden.Output = static_cast<float>(Sigmoid(s));
    h[k] = hidden.Output;
  }
  // Then the outputs: o_m = Sigmoid(Bias_m + sum_k w_mk * h_k), k over the hidden layer.
  for (Neuron& out : net.OutputLayer) {
    const float* w = out.Weights.data();
    double s = out.Bias;
    for (std::size_t k = 0; k < hidden_count; ++k) {
      s = s + static_cast<double>(w[k]) * h[k];
    }
    out.Output = static_cast<float>(Sigmoid(s));
  }
}

BW_WIDE void Backward(Network& net, std::vector<double>& scratch) {
  const std::size_t hidden_count = net.HiddenLayer.size();
  Fit(scratch, hidden_count);
  double* sum = scratch.data();
  for (std::size_t k = 0; k < hidden_count; ++k)
    sum[k] = 0;
  // Output deltas: d_m = o (1 - o) (t - o), the derivative of the squared error through the sigmoid;
  // each is added into the hidden sums below at once, in output order as the sums need.
  int n = 0;
  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m) {
    Neuron& out = net.OutputLayer[m];
    const double o = out.Output;
    const double t = net.Targets[m];
    out.Delta = ToSingle(o * (1 - o) * (t - o));
    const double d = out.Delta;
    const float* w = out.Weights.data();
    for (std::size_t k = 0; k < hidden_count; ++k)
      sum[k] = sum[k] + static_cast<double>(w[k]) * d;
    n = n + 1;
  }
  // Hidden deltas: d_k = h (1 - h) * mean_m(w_mk * d_m), back through the output sums of Forward.
  for (std::size_t k = 0; k < hidden_count; ++k) {
    const double h = net.HiddenLayer[k].Output;
    const float slope = static_cast<float>(h * (1 - h));  // held in single precision before use
    net.HiddenLayer[k].Delta = ToSingle(static_cast<double>(slope) * (sum[k] / n));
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

BW_WIDE void Update(Network& net, const std::size_t* nonzero, std::size_t count, std::vector<double>& scratch) {
  const double r = net.LearnRate;
  const std::int32_t* in = net.Inputs.data();
  // Hidden weights: w_kj += (r * in_j) * d_k; the bias sees the constant input 1.
  for (Neuron& hidden : net.HiddenLayer) {
    float* w = hidden.Weights.data();
    const double d = hidden.Delta;
    if (std::isfinite(r) && std::isfinite(d)) {
      // A zero input adds (r * 0) * d = ±0, which leaves w as it is while r and d are finite: skip it.
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = nonzero[i];
        w[j] = ToSingle(static_cast<double>(w[j]) + (r * static_cast<double>(in[j])) * d);
      }
    } else {
      for (std::size_t j = 0; j < hidden.Weights.size(); ++j) {
        w[j] = ToSingle(static_cast<double>(w[j]) + (r * static_cast<double>(in[j])) * d);
      }
    }
    hidden.Bias = ToSingle(static_cast<double>(hidden.Bias) + (r * 1) * d);
  }
  // Output weights: w_mk += (r * h_k) * d_m, k over the hidden layer, with the outputs of Forward.
  const std::size_t hidden_count = net.HiddenLayer.size();
  Fit(scratch, hidden_count);
  double* rh = scratch.data();
  for (std::size_t k = 0; k < hidden_count; ++k)
    rh[k] = r * static_cast<double>(net.HiddenLayer[k].Output);
  for (Neuron& out : net.OutputLayer) {
    float* w = out.Weights.data();
    const double d = out.Delta;
    for (std::size_t k = 0; k < hidden_count; ++k) {
      w[k] = ToSingle(static_cast<double>(w[k]) + rh[k] * d);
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
  if (!CheckShape(*this)) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);
  Forward(*this, nonzero_.data(), count, scratch_);
}

void Network::BackPropagate() {
  if (CheckShape(*this)) Backward(*this, scratch_);
}

void Network::ClipDeltas() {
  if (CheckShape(*this)) Clip(*this);
}

void Network::UpdateWeights() {
  if (!CheckShape(*this)) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);
  Update(*this, nonzero_.data(), count, scratch_);
}

void Network::TrainStep() {
  if (!CheckShape(*this)) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);  // the step does not change Inputs
  Forward(*this, nonzero_.data(), count, scratch_);
  Backward(*this, scratch_);
  Update(*this, nonzero_.data(), count, scratch_);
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
