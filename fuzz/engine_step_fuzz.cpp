// One engine step, whole or in its pieces, against the reference step with any weights, inputs,
// targets and learning rate: every stored value the same, outputs never outside [0, 1], and a network
// of the wrong shape left alone. The shapes include the two the engine compiles separately (32-10-5
// and 2-2-1) and rows of inputs long enough for the engine's blocks of 8 and 32 inputs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/network.h"
#include "engine/reference_step.h"
#include "fuzz/fuzz_check.h"
#include "runtime/random.h"

namespace bw {
namespace {

// Equal bit for bit, except that any NaN matches any NaN and a zero may differ in sign: the engine
// skips the terms of zero inputs, and adding a zero product can only change the sign of a zero.
bool Same(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b;  // +0 == -0
}

bool Identical(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

template <class Compare>
bool SameLayer(const std::vector<Neuron>& a, const std::vector<Neuron>& b, Compare same) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!same(a[k].Bias, b[k].Bias) || !same(a[k].Output, b[k].Output) || !same(a[k].Delta, b[k].Delta))
      return false;
    if (a[k].Weights.size() != b[k].Weights.size()) return false;
    for (std::size_t j = 0; j < a[k].Weights.size(); ++j) {
      if (!same(a[k].Weights[j], b[k].Weights[j])) return false;
    }
  }
  return true;
}

// Any float bit pattern (NaN, infinities, subnormals), or a modest value where learning happens.
float AnyFloat(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  return static_cast<float>(in.ConsumeIntegralInRange<std::int32_t>(-40000, 40000)) / 10000.0f;
}

void Fill(FuzzedDataProvider& in, Network& net) {
  for (auto* layer : {&net.HiddenLayer, &net.OutputLayer}) {
    for (Neuron& n : *layer) {
      n.Bias = AnyFloat(in);
      for (float& w : n.Weights)
        w = AnyFloat(in);
      n.Output = AnyFloat(in);
      n.Delta = AnyFloat(in);
    }
  }
  for (std::int32_t& x : net.Inputs)
    x = in.ConsumeBool() ? in.ConsumeIntegral<std::int32_t>()
                         : in.ConsumeIntegralInRange<std::int32_t>(-2, 2);
  for (float& t : net.Targets)
    t = AnyFloat(in);
  net.LearnRate = in.ConsumeBool() ? std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>())
                                   : in.ConsumeIntegralInRange<std::int32_t>(0, 100) / 10.0;
}

// Changes one size so the network no longer has the shape DimensionNet makes.
void Misshape(FuzzedDataProvider& in, Network& net) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      net.HiddenLayer[in.ConsumeIntegralInRange<std::size_t>(0, net.HiddenLayer.size() - 1)]
          .Weights.push_back(1);
      break;
    case 1:
      net.OutputLayer[in.ConsumeIntegralInRange<std::size_t>(0, net.OutputLayer.size() - 1)]
          .Weights.pop_back();
      break;
    case 2:
      net.Inputs.push_back(1);
      break;
    case 3:
      net.Targets.pop_back();
      break;
    case 4:
      net.OutputLayer.clear();
      break;
    default:
      net.HiddenLayer.pop_back();
      break;
  }
}

}  // namespace
}  // namespace bw

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bw;
  FuzzedDataProvider in(data, size);
  Random random(1);
  Network engine(random);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      engine.DimensionNet(32, 10, 5);
      break;
    case 1:
      engine.DimensionNet(2, 2, 1);
      break;
    default:
      engine.DimensionNet(in.ConsumeIntegralInRange(1, 48), in.ConsumeIntegralInRange(1, 12),
                          in.ConsumeIntegralInRange(1, 6));
      break;
  }
  const bool misshapen = in.ConsumeIntegralInRange(0, 7) == 0;
  const int way = in.ConsumeIntegralInRange(0, 2);  // the whole step, the pieces, the pieces with clipping
  Fill(in, engine);
  Network reference = engine;

#ifdef NDEBUG  // debug builds assert on a misshapen network, as they should
  if (misshapen) {
    Misshape(in, engine);
    const Network before = engine;
    engine.TrainStep();
    FUZZ_CHECK(SameLayer(engine.HiddenLayer, before.HiddenLayer, Identical));
    FUZZ_CHECK(SameLayer(engine.OutputLayer, before.OutputLayer, Identical));
    FUZZ_CHECK(engine.Inputs == before.Inputs);
    FUZZ_CHECK(std::equal(engine.Targets.begin(), engine.Targets.end(), before.Targets.begin(),
                          before.Targets.end(), Identical));
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(engine.LearnRate) ==
               std::bit_cast<std::uint64_t>(before.LearnRate));
    return 0;
  }
#endif

  if (way == 0) {
    engine.TrainStep();
    ReferenceTrainStep(reference);
  } else {
    engine.ForwardPass();
    ReferenceForwardPass(reference);
    engine.BackPropagate();
    ReferenceBackPropagate(reference);
    if (way == 2) {
      engine.ClipDeltas();
      reference.ClipDeltas();
    }
    engine.UpdateWeights();
    ReferenceUpdateWeights(reference);
  }
  FUZZ_CHECK(SameLayer(engine.HiddenLayer, reference.HiddenLayer, Same));
  FUZZ_CHECK(SameLayer(engine.OutputLayer, reference.OutputLayer, Same));
  for (const auto* layer : {&engine.HiddenLayer, &engine.OutputLayer}) {
    for (const Neuron& n : *layer)
      FUZZ_CHECK(!(n.Output < 0) && !(n.Output > 1));
  }
  return 0;
}
