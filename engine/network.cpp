#include "engine/network.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/fast_sigmoid.h"
#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

// Positions of the inputs that are not 0: the only ones the step needs while the values around
// them are finite (see Forward and Update). They are written into a buffer of the network's own,
// as long as the inputs, so a step allocates nothing; the count of them is returned. A block of
// inputs becomes a mask with one bit per nonzero input, which the compiler forms several inputs at a
// time, and the positions are read off its bits: no branch depends on where the nonzero inputs lie.
BW_WIDE std::size_t NonzeroInputs(const std::vector<std::int32_t>& in, std::vector<std::size_t>& positions) {
  if (positions.size() != in.size()) positions.resize(in.size());
  constexpr std::size_t kBlock = 32;  // bits of the mask
  const std::size_t n = in.size();
  std::size_t count = 0;
  for (std::size_t j = 0; j < n; j += kBlock) {
    std::uint32_t mask = 0;
    if (n - j >= kBlock) {
      const std::int32_t* block = in.data() + j;
      for (std::uint32_t l = 0; l < kBlock; ++l)  // a 32-bit count, as wide as the mask's lanes
        mask |= static_cast<std::uint32_t>(block[l] != 0) << l;
    } else {
      for (std::size_t l = 0; l < n - j; ++l)
        mask |= static_cast<std::uint32_t>(in[j + l] != 0) << l;
    }
    for (; mask != 0; mask &= mask - 1)
      positions[count++] = j + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return count;
}

// The largest bits of a float's magnitude seen so far, kept per lane of a block, so that the
// compiler compares several weights with one instruction. A float is finite when these bits lie
// below those of infinity.
class Magnitudes {
 public:
  [[gnu::always_inline]] void Fold(const float* w, std::size_t n) {
    std::size_t j = 0;
    for (; j + kBlock <= n; j += kBlock) {
      for (std::size_t l = 0; l < kBlock; ++l)
        lanes_[l] = std::max(lanes_[l], std::bit_cast<std::uint32_t>(w[j + l]) & kMagnitude);
    }
    for (; j < n; ++j)
      rest_ = std::max(rest_, std::bit_cast<std::uint32_t>(w[j]) & kMagnitude);
  }

  [[nodiscard]] bool AllFinite() const {
    std::uint32_t top = rest_;
    for (std::uint32_t lane : lanes_)
      top = std::max(top, lane);
    return top < std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
  }

 private:
  static constexpr std::size_t kBlock = 16;
  static constexpr std::uint32_t kMagnitude = 0x7fffffffu;  // all bits but the sign
  std::uint32_t lanes_[kBlock] = {};
  std::uint32_t rest_ = 0;
};

// Refuses (and in debug builds stops at) a step on layers without the shape DimensionNet makes.
bool CheckShape(const Network& net) {
  const bool ok = net.HasShape();
  assert(ok && "network layers do not have the shape DimensionNet makes");
  return ok;
}

// Working space of a step, in vectors of the network's own, sized for its shape: the hidden outputs
// h, the sums that come back to the hidden layer, the net inputs of each layer and their
// single-precision sigmoids. The net inputs are padded with zeros to whole blocks of
// kSigmoidBlock, so that the sigmoids of a layer are worked out in whole blocks.
constexpr std::size_t kSigmoidBlock = 4;

struct Scratch {
  double* h;             // H
  double* back;          // H
  double* hidden_in;     // H, then zeros to a whole block
  double* output_in;     // K, then zeros to a whole block
  float* rounded;        // as long as the longer of the two above
  std::size_t hidden_blocks;  // H and K rounded up to whole blocks
  std::size_t output_blocks;
};

std::size_t WholeBlocks(std::size_t n) {
  return (n + kSigmoidBlock - 1) / kSigmoidBlock * kSigmoidBlock;
}

Scratch Fit(std::vector<double>& wide, std::vector<float>& narrow, std::size_t hidden, std::size_t outputs) {
  const std::size_t hidden_blocks = WholeBlocks(hidden);
  const std::size_t output_blocks = WholeBlocks(outputs);
  const std::size_t size = 2 * hidden + hidden_blocks + output_blocks;
  if (wide.size() != size) wide.assign(size, 0.0);  // the padding stays 0 from here on
  const std::size_t longer = std::max(hidden_blocks, output_blocks);
  if (narrow.size() != longer) narrow.resize(longer);
  double* w = wide.data();
  return {w, w + hidden, w + 2 * hidden, w + 2 * hidden + hidden_blocks, narrow.data(), hidden_blocks, output_blocks};
}

// h_k = the stored output of hidden neuron k, as the step's arithmetic reads it.
void ReadHidden(const Network& net, double* h) {
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k)
    h[k] = net.HiddenLayer[k].Output;
}

// out[i] = the single-precision sigmoid of s[i] for the count values of a layer, s padded with zeros
// to blocks. A block of the quick sigmoids is one long chain of dependent operations: a layer of
// fewer neurons than a block is done sooner by the library one by one.
[[gnu::always_inline]] inline void Sigmoids(const double* s, float* out, std::size_t count, std::size_t blocks) {
  if (count < kSigmoidBlock) {
    for (std::size_t i = 0; i < count; ++i)
      out[i] = static_cast<float>(Sigmoid(s[i]));
  } else {
    SigmoidsToSingle(s, out, blocks);
  }
}

// The step's pieces on a network already known to have its shape. nonzero holds the positions of
// the nonzero inputs (count of them); h holds the hidden outputs as Forward leaves them.
//
// Each piece is written once for a hidden layer of kHidden neurons, or of any size for kAnySize.
// A fixed size lets the compiler lay out the short loops over the hidden layer without the checks
// and leftovers of a loop of unknown length. The pieces are inlined into the functions below, so
// they take the instruction set of each version of those.
constexpr std::size_t kAnySize = 0;

template <std::size_t kHidden>
std::size_t HiddenCount(const Network& net) {
  return kHidden != kAnySize ? kHidden : net.HiddenLayer.size();
}

template <std::size_t kHidden>
[[gnu::always_inline]] inline void Forward(Network& net, const std::size_t* nonzero, std::size_t count,
                                           const Scratch& scratch) {
  const std::int32_t* in = net.Inputs.data();
  const std::size_t hidden_count = HiddenCount<kHidden>(net);
  const std::size_t output_count = net.OutputLayer.size();
  double* h = scratch.h;
  float* rounded = scratch.rounded;
  // Hidden layer first: h_k = Sigmoid(Bias_k + sum_j w_kj * in_j). A zero input adds w * 0 = ±0,
  // which changes nothing while w is finite: so only the other inputs are summed, and every weight
  // is checked on the way; should one not be finite, the sums are made again with every term.
  Magnitudes magnitudes;
  for (std::size_t k = 0; k < hidden_count; ++k) {
    const Neuron& hidden = net.HiddenLayer[k];
    const float* w = hidden.Weights.data();
    double sum = hidden.Bias;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = nonzero[i];
      sum = sum + static_cast<double>(w[j]) * static_cast<double>(in[j]);
    }
    scratch.hidden_in[k] = sum;
    magnitudes.Fold(w, hidden.Weights.size());
  }
  if (!magnitudes.AllFinite()) {
    for (std::size_t k = 0; k < hidden_count; ++k) {
      const Neuron& hidden = net.HiddenLayer[k];
      const float* w = hidden.Weights.data();
      double sum = hidden.Bias;
      for (std::size_t j = 0; j < hidden.Weights.size(); ++j) {
        sum = sum + static_cast<double>(w[j]) * static_cast<double>(in[j]);
      }
      scratch.hidden_in[k] = sum;
    }
  }
  Sigmoids(scratch.hidden_in, rounded, hidden_count, scratch.hidden_blocks);
  for (std::size_t k = 0; k < hidden_count; ++k) {
    net.HiddenLayer[k].Output = rounded[k];
    h[k] = rounded[k];
  }
  // Then the outputs: o_m = Sigmoid(Bias_m + sum_k w_mk * h_k), k over the hidden layer.
  for (std::size_t m = 0; m < output_count; ++m) {
    const Neuron& out = net.OutputLayer[m];
    const float* w = out.Weights.data();
    double sum = out.Bias;
    // A chain of additions in a fixed order: written out in full, it loses the loop's own work.
#pragma GCC unroll 16
    for (std::size_t k = 0; k < hidden_count; ++k) {
      sum = sum + static_cast<double>(w[k]) * h[k];
    }
    scratch.output_in[m] = sum;
  }
  Sigmoids(scratch.output_in, rounded, output_count, scratch.output_blocks);
  for (std::size_t m = 0; m < output_count; ++m)
    net.OutputLayer[m].Output = rounded[m];
}

template <std::size_t kHidden>
[[gnu::always_inline]] inline void Backward(Network& net, const Scratch& scratch) {
  const std::size_t hidden_count = HiddenCount<kHidden>(net);
  const double* h = scratch.h;
  double* sum = scratch.back;
  float* delta = scratch.rounded;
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
  // Hidden deltas: d_k = h (1 - h) * mean_m(w_mk * d_m), back through the output sums of Forward;
  // worked out side by side, then stored.
  for (std::size_t k = 0; k < hidden_count; ++k) {
    const float slope = static_cast<float>(h[k] * (1 - h[k]));  // held in single precision before use
    delta[k] = ToSingle(static_cast<double>(slope) * (sum[k] / n));
  }
  for (std::size_t k = 0; k < hidden_count; ++k)
    net.HiddenLayer[k].Delta = delta[k];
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

template <std::size_t kHidden>
[[gnu::always_inline]] inline void Update(Network& net, const std::size_t* nonzero, std::size_t count,
                                          const Scratch& scratch) {
  const std::size_t hidden_count = HiddenCount<kHidden>(net);
  const double r = net.LearnRate;
  const std::int32_t* in = net.Inputs.data();
  // Hidden weights: w_kj += (r * in_j) * d_k; the bias sees the constant input 1.
  for (std::size_t k = 0; k < hidden_count; ++k) {
    Neuron& hidden = net.HiddenLayer[k];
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
  double* rh = scratch.back;
  for (std::size_t k = 0; k < hidden_count; ++k)
    rh[k] = r * scratch.h[k];
  for (Neuron& out : net.OutputLayer) {
    float* w = out.Weights.data();
    const double d = out.Delta;
    for (std::size_t k = 0; k < hidden_count; ++k) {
      w[k] = ToSingle(static_cast<double>(w[k]) + rh[k] * d);
    }
    out.Bias = ToSingle(static_cast<double>(out.Bias) + (r * 1) * d);
  }
}

BW_WIDE void ForwardAnySize(Network& net, const std::size_t* nonzero, std::size_t count, const Scratch& scratch) {
  Forward<kAnySize>(net, nonzero, count, scratch);
}

BW_WIDE void BackwardAnySize(Network& net, const Scratch& scratch) {
  Backward<kAnySize>(net, scratch);
}

BW_WIDE void UpdateAnySize(Network& net, const std::size_t* nonzero, std::size_t count, const Scratch& scratch) {
  Update<kAnySize>(net, nonzero, count, scratch);
}

// The whole step, with a version for ten hidden neurons: the encoder's 32-10-5 network, the one
// that trains for long.
BW_WIDE void Step(Network& net, const std::size_t* nonzero, std::size_t count, const Scratch& scratch) {
  constexpr std::size_t kTen = 10;
  if (net.HiddenLayer.size() == kTen) {
    Forward<kTen>(net, nonzero, count, scratch);
    Backward<kTen>(net, scratch);
    Update<kTen>(net, nonzero, count, scratch);
  } else {
    Forward<kAnySize>(net, nonzero, count, scratch);
    Backward<kAnySize>(net, scratch);
    Update<kAnySize>(net, nonzero, count, scratch);
  }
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
  ForwardAnySize(*this, nonzero_.data(), count, Fit(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size()));
}

void Network::BackPropagate() {
  if (!CheckShape(*this)) return;
  const Scratch scratch = Fit(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size());
  ReadHidden(*this, scratch.h);
  BackwardAnySize(*this, scratch);
}

void Network::ClipDeltas() {
  if (CheckShape(*this)) Clip(*this);
}

void Network::UpdateWeights() {
  if (!CheckShape(*this)) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);
  const Scratch scratch = Fit(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size());
  ReadHidden(*this, scratch.h);
  UpdateAnySize(*this, nonzero_.data(), count, scratch);
}

void Network::TrainStep() {
  if (!CheckShape(*this)) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);  // the step does not change Inputs
  const Scratch scratch = Fit(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size());
  Step(*this, nonzero_.data(), count, scratch);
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
