#include "engine/network.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/sigmoid.h"
#include "engine/vector_dispatch.h"
#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

// Positions of the inputs that are not 0: the only ones the step needs while the values around
// them are finite (see Forward and Update). They are written into a buffer of the network's own,
// as long as the inputs, so a step allocates nothing; the count of them is returned. A block of 32
// inputs becomes a mask with one bit per nonzero input, formed eight inputs at a time in vectors,
// and the positions are read off its bits; inputs after the last whole block are looked at one by
// one.
using Ints = std::int32_t __attribute__((vector_size(32)));
using IntQuad = std::int32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline std::size_t NonzeroInputsBody(const std::vector<std::int32_t>& in,
                                                            std::vector<std::size_t>& positions) {
  if (positions.size() != in.size()) positions.resize(in.size());
  constexpr std::size_t kBlock = 32;  // bits of the mask
  constexpr std::size_t kLanes = 8;   // inputs of a vector
  const Ints lane_bits = {1, 2, 4, 8, 16, 32, 64, 128};
  const std::size_t n = in.size();
  std::size_t count = 0;
  std::size_t j = 0;
  for (; j + kBlock <= n; j += kBlock) {
    Ints bits = {};
    for (std::size_t b = 0; b < kBlock / kLanes; ++b) {
      Ints v;
      std::memcpy(&v, in.data() + j + b * kLanes, sizeof v);
      bits |= (v != 0) & (lane_bits << static_cast<std::int32_t>(b * kLanes));
    }
    // The eight lanes or-ed into one.
    IntQuad q = __builtin_shufflevector(bits, bits, 0, 1, 2, 3) | __builtin_shufflevector(bits, bits, 4, 5, 6, 7);
    q |= __builtin_shufflevector(q, q, 2, 3, 0, 1);
    q |= __builtin_shufflevector(q, q, 1, 0, 3, 2);
    for (auto mask = static_cast<std::uint32_t>(q[0]); mask != 0; mask &= mask - 1)
      positions[count++] = j + static_cast<std::size_t>(std::countr_zero(mask));
  }
  for (; j < n; ++j) {
    if (in[j] != 0) positions[count++] = j;
  }
  return count;
}

BW_WIDE(std::size_t, NonzeroInputs,
        (const std::vector<std::int32_t>& in, std::vector<std::size_t>& positions), (in, positions))

// The largest bits of a float's magnitude seen so far, kept per lane of a block, so that the
// compiler compares several weights with one instruction. A float is finite when these bits lie
// below those of infinity.
class Magnitudes {
 public:
  [[gnu::always_inline]] void Fold(const float* w, std::size_t n) {
    const std::size_t blocks_end = n - n % kBlock;
    for (std::size_t j = 0; j < blocks_end; j += kBlock) {
      for (std::size_t l = 0; l < kBlock; ++l)
        lanes_[l] = std::max(lanes_[l], std::bit_cast<std::uint32_t>(w[j + l]) & kMagnitude);
    }
    for (std::size_t j = blocks_end; j < n; ++j)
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

[[gnu::always_inline]] inline Scratch ScratchFor(std::vector<double>& wide, std::vector<float>& narrow,
                                                 std::size_t hidden, std::size_t outputs) {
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
      out[i] = ToSingle(Sigmoid(s[i]));
  } else {
    SigmoidsToSingle(s, out, blocks);
  }
}

// The one shape check: true when the layers and vectors have the sizes DimensionNet(inputs, hidden,
// outputs) makes, each at least 1. Inlined where the sizes are fixed, it runs without a loop.
[[gnu::always_inline]] inline bool ShapeIs(const Network& net, std::size_t inputs, std::size_t hidden,
                                           std::size_t outputs) {
  if (inputs == 0 || hidden == 0 || outputs == 0) return false;
  if (net.Inputs.size() != inputs || net.HiddenLayer.size() != hidden || net.OutputLayer.size() != outputs ||
      net.Targets.size() != outputs) {
    return false;
  }
  for (std::size_t k = 0; k < hidden; ++k) {
    if (net.HiddenLayer[k].Weights.size() != inputs) return false;
  }
  for (std::size_t m = 0; m < outputs; ++m) {
    if (net.OutputLayer[m].Weights.size() != hidden) return false;
  }
  return true;
}

// The step's pieces on a network already known to have its shape. nonzero holds the positions of
// the nonzero inputs (count of them); h holds the hidden outputs as Forward leaves them.
//
// Each piece is written once for layers of any size, read from the network (AnyShape), and compiled
// again for fixed sizes (FixedShape). Fixed sizes let the compiler lay out the short loops without
// the checks and leftovers of a loop of unknown length. The pieces are inlined into the functions
// below, so they take the instruction set of each version of those.
struct AnyShape {
  static std::size_t Inputs(const Network& net) { return net.Inputs.size(); }
  static std::size_t Hidden(const Network& net) { return net.HiddenLayer.size(); }
  static std::size_t Outputs(const Network& net) { return net.OutputLayer.size(); }
};

template <std::size_t kInputs, std::size_t kHidden, std::size_t kOutputs>
struct FixedShape {
  static constexpr std::size_t Inputs(const Network&) { return kInputs; }
  static constexpr std::size_t Hidden(const Network&) { return kHidden; }
  static constexpr std::size_t Outputs(const Network&) { return kOutputs; }
  static bool Is(const Network& net) { return ShapeIs(net, kInputs, kHidden, kOutputs); }
};

// Compiled shapes: the encoder's 32-10-5 network, which trains for long, and the XOR window's
// 2-2-1 network, which trains through the separate pieces.
using EncoderShape = FixedShape<32, 10, 5>;
using XorShape = FixedShape<2, 2, 1>;

// Which code a step runs on a network: the pieces compiled for the fixed shape, those for any shape,
// or none, for layers without the shape DimensionNet makes (debug builds stop at them).
enum class Path { kFixed, kAny, kRefused };

template <class Fixed>
Path PathFor(const Network& net) {
  if (Fixed::Is(net)) return Path::kFixed;  // checked first, without a loop
  const bool ok = net.HasShape();
  assert(ok && "network layers do not have the shape DimensionNet makes");
  return ok ? Path::kAny : Path::kRefused;
}

template <class Shape>
[[gnu::always_inline]] inline void Forward(Network& net, const std::size_t* nonzero, std::size_t count,
                                           const Scratch& scratch) {
  const std::int32_t* in = net.Inputs.data();
  const std::size_t hidden_count = Shape::Hidden(net);
  const std::size_t output_count = Shape::Outputs(net);
  double* h = scratch.h;
  float* rounded = scratch.rounded;
  // Hidden layer first: h_k = Sigmoid(Bias_k + sum_j w_kj * in_j). A zero input adds w * 0 = ±0,
  // which changes nothing while w is finite: so only the other inputs are summed, and then every
  // weight is checked; should one not be finite, the sums are made again with every term.
  // The sums are built input by input, each over the whole layer: a one-hot pattern makes one
  // pass over the neurons. Each neuron's terms are still added in input order.
  double* sums = scratch.hidden_in;
  for (std::size_t k = 0; k < hidden_count; ++k)
    sums[k] = net.HiddenLayer[k].Bias;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t j = nonzero[i];
    const double x = in[j];
    for (std::size_t k = 0; k < hidden_count; ++k)
      sums[k] = sums[k] + static_cast<double>(net.HiddenLayer[k].Weights[j]) * x;
  }
  Magnitudes magnitudes;
  for (std::size_t k = 0; k < hidden_count; ++k)
    magnitudes.Fold(net.HiddenLayer[k].Weights.data(), Shape::Inputs(net));
  if (!magnitudes.AllFinite()) {
    for (std::size_t k = 0; k < hidden_count; ++k) {
      const Neuron& hidden = net.HiddenLayer[k];
      const float* w = hidden.Weights.data();
      double sum = hidden.Bias;
      for (std::size_t j = 0; j < Shape::Inputs(net); ++j) {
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

template <class Shape>
[[gnu::always_inline]] inline void Backward(Network& net, const Scratch& scratch) {
  const std::size_t hidden_count = Shape::Hidden(net);
  const double* h = scratch.h;
  double* sum = scratch.back;
  float* delta = scratch.rounded;
  for (std::size_t k = 0; k < hidden_count; ++k)
    sum[k] = 0;
  // Output deltas: d_m = o (1 - o) (t - o), the derivative of the squared error through the sigmoid;
  // each is added into the hidden sums below at once, in output order as the sums need.
  int n = 0;
  for (std::size_t m = 0; m < Shape::Outputs(net); ++m) {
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
    const float slope = ToSingle(h[k] * (1 - h[k]));  // held in single precision before use
    delta[k] = ToSingle(static_cast<double>(slope) * (sum[k] / n));
  }
  for (std::size_t k = 0; k < hidden_count; ++k)
    net.HiddenLayer[k].Delta = delta[k];
}

void Clip(Network& net) {
  constexpr float kBound = kDeltaBound;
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

template <class Shape>
[[gnu::always_inline]] inline void Update(Network& net, const std::size_t* nonzero, std::size_t count,
                                          const Scratch& scratch) {
  const std::size_t hidden_count = Shape::Hidden(net);
  const double r = net.LearnRate;
  const std::int32_t* in = net.Inputs.data();
  // Hidden weights: w_kj += (r * in_j) * d_k; the bias sees the constant input 1. A zero input adds
  // (r * 0) * d = ±0, which leaves w as it is while r and d are finite: only the other inputs are
  // visited, each over the whole layer, unless r or some d is not finite.
  bool finite = std::isfinite(r);
  for (std::size_t k = 0; k < hidden_count; ++k)
    finite = finite & std::isfinite(net.HiddenLayer[k].Delta);
  if (finite) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = nonzero[i];
      const double step = r * static_cast<double>(in[j]);
      for (std::size_t k = 0; k < hidden_count; ++k) {
        Neuron& hidden = net.HiddenLayer[k];
        hidden.Weights[j] = ToSingle(static_cast<double>(hidden.Weights[j]) + step * static_cast<double>(hidden.Delta));
      }
    }
  } else {
    for (std::size_t k = 0; k < hidden_count; ++k) {
      Neuron& hidden = net.HiddenLayer[k];
      float* w = hidden.Weights.data();
      const double d = hidden.Delta;
      if (std::isfinite(r) && std::isfinite(d)) {
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t j = nonzero[i];
          w[j] = ToSingle(static_cast<double>(w[j]) + (r * static_cast<double>(in[j])) * d);
        }
      } else {
        for (std::size_t j = 0; j < Shape::Inputs(net); ++j) {
          w[j] = ToSingle(static_cast<double>(w[j]) + (r * static_cast<double>(in[j])) * d);
        }
      }
    }
  }
  for (std::size_t k = 0; k < hidden_count; ++k) {
    Neuron& hidden = net.HiddenLayer[k];
    hidden.Bias = ToSingle(static_cast<double>(hidden.Bias) + (r * 1) * static_cast<double>(hidden.Delta));
  }
  // Output weights: w_mk += (r * h_k) * d_m, k over the hidden layer, with the outputs of Forward.
  double* rh = scratch.back;
  for (std::size_t k = 0; k < hidden_count; ++k)
    rh[k] = r * scratch.h[k];
  for (std::size_t m = 0; m < Shape::Outputs(net); ++m) {
    Neuron& out = net.OutputLayer[m];
    float* w = out.Weights.data();
    const double d = out.Delta;
    for (std::size_t k = 0; k < hidden_count; ++k) {
      w[k] = ToSingle(static_cast<double>(w[k]) + rh[k] * d);
    }
    out.Bias = ToSingle(static_cast<double>(out.Bias) + (r * 1) * d);
  }
}

// The separate pieces, on the XOR window's shape or any other, and the whole step, on the encoder's
// shape or any other; path is never kRefused here.
[[gnu::always_inline]] inline void ForwardPieceBody(Network& net, Path path, const std::size_t* nonzero,
                                                    std::size_t count, const Scratch& scratch) {
  if (path == Path::kFixed) {
    Forward<XorShape>(net, nonzero, count, scratch);
  } else {
    Forward<AnyShape>(net, nonzero, count, scratch);
  }
}

[[gnu::always_inline]] inline void BackwardPieceBody(Network& net, Path path, const Scratch& scratch) {
  if (path == Path::kFixed) {
    Backward<XorShape>(net, scratch);
  } else {
    Backward<AnyShape>(net, scratch);
  }
}

[[gnu::always_inline]] inline void UpdatePieceBody(Network& net, Path path, const std::size_t* nonzero,
                                                   std::size_t count, const Scratch& scratch) {
  if (path == Path::kFixed) {
    Update<XorShape>(net, nonzero, count, scratch);
  } else {
    Update<AnyShape>(net, nonzero, count, scratch);
  }
}

[[gnu::always_inline]] inline void StepBody(Network& net, Path path, const std::size_t* nonzero,
                                            std::size_t count, const Scratch& scratch) {
  if (path == Path::kFixed) {
    Forward<EncoderShape>(net, nonzero, count, scratch);
    Backward<EncoderShape>(net, scratch);
    Update<EncoderShape>(net, nonzero, count, scratch);
  } else {
    Forward<AnyShape>(net, nonzero, count, scratch);
    Backward<AnyShape>(net, scratch);
    Update<AnyShape>(net, nonzero, count, scratch);
  }
}

BW_WIDE(void, ForwardPiece,
        (Network& net, Path path, const std::size_t* nonzero, std::size_t count, const Scratch& scratch),
        (net, path, nonzero, count, scratch))
BW_WIDE(void, BackwardPiece, (Network& net, Path path, const Scratch& scratch), (net, path, scratch))
BW_WIDE(void, UpdatePiece,
        (Network& net, Path path, const std::size_t* nonzero, std::size_t count, const Scratch& scratch),
        (net, path, nonzero, count, scratch))
BW_WIDE(void, Step,
        (Network& net, Path path, const std::size_t* nonzero, std::size_t count, const Scratch& scratch),
        (net, path, nonzero, count, scratch))

// Refuses (and in debug builds stops at) a 1-based index outside a vector of the given size.
bool CheckIndex(std::int32_t index, std::size_t size) {
  const bool ok = index >= 1 && static_cast<std::size_t>(index) <= size;
  assert(ok && "index outside its vector");
  return ok;
}

}  // namespace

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
    neuron.Bias = ToSingle(RandomScaled(1) - 0.5);
    for (float& w : neuron.Weights)
      w = ToSingle(RandomScaled(1) - 0.5);
  }
  for (Neuron& neuron : OutputLayer) {
    neuron.Bias = ToSingle(RandomScaled(1) - 0.5);
    for (float& w : neuron.Weights)
      w = ToSingle(RandomScaled(1.6f) - 0.8);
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

// The XOR window runs the separate pieces for every sample: they check for its 2-2-1 shape first.
void Network::ForwardPass() {
  const Path path = PathFor<XorShape>(*this);
  if (path == Path::kRefused) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);
  ForwardPiece(*this, path, nonzero_.data(), count,
               ScratchFor(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size()));
}

void Network::BackPropagate() {
  const Path path = PathFor<XorShape>(*this);
  if (path == Path::kRefused) return;
  const Scratch scratch = ScratchFor(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size());
  ReadHidden(*this, scratch.h);
  BackwardPiece(*this, path, scratch);
}

void Network::ClipDeltas() {
  if (PathFor<XorShape>(*this) != Path::kRefused) Clip(*this);
}

void Network::UpdateWeights() {
  const Path path = PathFor<XorShape>(*this);
  if (path == Path::kRefused) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);
  const Scratch scratch = ScratchFor(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size());
  ReadHidden(*this, scratch.h);
  UpdatePiece(*this, path, nonzero_.data(), count, scratch);
}

void Network::TrainStep() {
  const Path path = PathFor<EncoderShape>(*this);
  if (path == Path::kRefused) return;
  const std::size_t count = NonzeroInputs(Inputs, nonzero_);  // the step does not change Inputs
  const Scratch scratch = ScratchFor(scratch_, rounded_, HiddenLayer.size(), OutputLayer.size());
  Step(*this, path, nonzero_.data(), count, scratch);
}

bool Network::HasShape() const {
  return ShapeIs(*this, Inputs.size(), HiddenLayer.size(), OutputLayer.size());
}

bool Network::HasShape(std::int32_t inputs, std::int32_t hidden, std::int32_t outputs) const {
  if (inputs < 1 || hidden < 1 || outputs < 1) return false;
  return ShapeIs(*this, static_cast<std::size_t>(inputs), static_cast<std::size_t>(hidden),
                 static_cast<std::size_t>(outputs));
}

}  // namespace bw
