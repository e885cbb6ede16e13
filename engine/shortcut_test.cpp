// The engine skips terms whose input is 0 where that is exact, and runs code compiled for the
// encoder's and the XOR window's shapes. These tests run the reference step, every term included,
// beside it and compare every stored value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/network.h"
#include "engine/reference_step.h"
#include "runtime/random.h"

namespace bw {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Equal, or both NaN; a zero may differ in its sign only.
::testing::AssertionResult Same(float engine, float reference) {
  if (engine == reference || (std::isnan(engine) && std::isnan(reference)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "engine " << engine << ", reference " << reference;
}

::testing::AssertionResult SameNeurons(const std::vector<Neuron>& engine,
                                       const std::vector<Neuron>& reference) {
  for (std::size_t k = 0; k < engine.size(); ++k) {
    const Neuron& a = engine[k];
    const Neuron& b = reference[k];
    for (auto [x, y, name] : {std::tuple{a.Bias, b.Bias, "Bias"}, std::tuple{a.Output, b.Output, "Output"},
                              std::tuple{a.Delta, b.Delta, "Delta"}}) {
      if (auto same = Same(x, y); !same) return same << " in " << name << " of neuron " << k + 1;
    }
    for (std::size_t j = 0; j < a.Weights.size(); ++j) {
      if (auto same = Same(a.Weights[j], b.Weights[j]); !same) {
        return same << " in Weights(" << j + 1 << ") of neuron " << k + 1;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class ShortcutTest : public ::testing::Test {
 protected:
  // Both networks take the same inputs and targets; the engine steps one, the reference step the other.
  void Step() {
    CopyVectors();
    engine_.TrainStep();
    ReferenceTrainStep(reference_);
  }

  // The pieces one by one, as the XOR window runs them, with clipping between them or without.
  void StepByPieces(bool clip) {
    CopyVectors();
    engine_.ForwardPass();
    ReferenceForwardPass(reference_);
    engine_.BackPropagate();
    ReferenceBackPropagate(reference_);
    if (clip) {
      engine_.ClipDeltas();
      reference_.ClipDeltas();
    }
    engine_.UpdateWeights();
    ReferenceUpdateWeights(reference_);
  }

  void CopyVectors() {
    reference_.Inputs = engine_.Inputs;
    reference_.Targets = engine_.Targets;
    reference_.LearnRate = engine_.LearnRate;
  }

  // The engine sized and filled at random; the reference network takes the same layers.
  void StartRandom(std::int32_t inputs, std::int32_t hidden, std::int32_t outputs) {
    engine_.DimensionNet(inputs, hidden, outputs);
    engine_.RandomizeNet();
    reference_.DimensionNet(inputs, hidden, outputs);
    reference_.HiddenLayer = engine_.HiddenLayer;
    reference_.OutputLayer = engine_.OutputLayer;
  }

  void ExpectSame(int step) {
    ASSERT_TRUE(SameNeurons(engine_.HiddenLayer, reference_.HiddenLayer)) << "hidden layer, step " << step;
    ASSERT_TRUE(SameNeurons(engine_.OutputLayer, reference_.OutputLayer)) << "output layer, step " << step;
  }

  void StartEncoder(std::uint64_t seed) {
    Random setup(seed);
    Network source(setup);
    source.DimensionNet(32, 10, 5);
    source.RandomizeNet();
    source.LearnRate = 1;
    engine_.DimensionNet(32, 10, 5);
    engine_.HiddenLayer = source.HiddenLayer;
    engine_.OutputLayer = source.OutputLayer;
    engine_.LearnRate = 1;
    reference_.DimensionNet(32, 10, 5);
    reference_.HiddenLayer = source.HiddenLayer;
    reference_.OutputLayer = source.OutputLayer;
  }

  void EncoderPattern(int p) {
    for (std::int32_t j = 1; j <= 32; ++j)
      engine_.SetInput(j, j == p + 1 ? 1 : 0);
    for (std::int32_t b = 1; b <= 5; ++b)
      engine_.SetTarget(b, static_cast<float>(((p + 1) >> (b - 1)) & 1));
  }

  Random random_{77};
  Network engine_{random_};
  Network reference_{random_};
};

TEST_F(ShortcutTest, EncoderTrainingMatchesTheReferenceStep) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    StartEncoder(seed);
    Random positions(seed + 100);
    for (int step = 0; step < 3000; ++step) {
      EncoderPattern(static_cast<int>(positions.Next() * 31));
      Step();
      ExpectSame(step);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(ShortcutTest, SeparatePiecesMatchTheReferenceStep) {
  StartEncoder(6);
  Random positions(60);
  for (int step = 0; step < 1000; ++step) {
    EncoderPattern(static_cast<int>(positions.Next() * 31));
    StepByPieces(false);
    ExpectSame(step);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ShortcutTest, OtherInputsAndLearnRatesMatchTheReferenceStep) {
  StartEncoder(4);
  Random draws(5);
  const std::int32_t values[] = {0, 0, 0, 0, 1, 2, -1, -3, 1000000};
  for (int step = 0; step < 2000; ++step) {
    for (std::int32_t& in : engine_.Inputs)
      in = values[static_cast<int>(draws.Next() * 9)];
    for (float& t : engine_.Targets)
      t = draws.Next() * 1.2f - 0.1f;
    engine_.LearnRate = draws.Next() * 4.0;
    Step();
    ExpectSame(step);
    if (HasFatalFailure()) return;
  }
}

// Shapes beside the two compiled ones, with one layer larger or smaller, must take the code for any
// shape, and the compiled shapes their own: every stored value as the reference step gives it, through
// the whole step and through the pieces with and without clipping.
TEST_F(ShortcutTest, ShapesBesideTheCompiledOnesMatchTheReferenceStep) {
  const std::tuple<std::int32_t, std::int32_t, std::int32_t> shapes[] = {
      {32, 10, 5}, {32, 10, 4}, {32, 10, 6}, {32, 9, 5}, {32, 11, 5}, {31, 10, 5}, {33, 10, 5},
      {2, 2, 1},   {2, 2, 2},   {2, 1, 1},   {2, 3, 1},  {1, 2, 1},   {3, 2, 1},   {1, 1, 1}};
  Random draws(31);
  for (const auto& [inputs, hidden, outputs] : shapes) {
    for (int way = 0; way < 3; ++way) {  // the whole step, the pieces, the pieces with clipping
      SCOPED_TRACE(::testing::Message() << inputs << "-" << hidden << "-" << outputs << ", way " << way);
      StartRandom(inputs, hidden, outputs);
      for (int step = 0; step < 40; ++step) {
        for (std::int32_t& in : engine_.Inputs)
          in = draws.Next() < 0.5f ? 0 : static_cast<std::int32_t>(draws.Next() * 5) - 2;
        for (float& t : engine_.Targets)
          t = draws.Next();
        engine_.LearnRate = draws.Next() * 6.0;
        if (way == 0) {
          Step();
        } else {
          StepByPieces(way == 2);
        }
        ExpectSame(step);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Values that are not finite must spread as the plain arithmetic spreads them: w * 0 is NaN for an
// infinite or NaN w, and (r * 0) * d is NaN when r or d is not finite.
TEST_F(ShortcutTest, NonFiniteValuesSpreadAsInTheReferenceStep) {
  const struct {
    const char* name;
    void (*poison)(Network&);
  } cases[] = {
      {"infinite weight on a zero input", [](Network& n) { n.HiddenLayer[2].Weights[20] = kInf; }},
      {"NaN weight on a zero input", [](Network& n) { n.HiddenLayer[0].Weights[31] = kNaN; }},
      {"negative infinite weight on the hot input", [](Network& n) { n.HiddenLayer[5].Weights[7] = -kInf; }},
      {"infinite hidden bias", [](Network& n) { n.HiddenLayer[1].Bias = kInf; }},
      {"NaN output weight", [](Network& n) { n.OutputLayer[3].Weights[4] = kNaN; }},
      {"NaN target", [](Network& n) { n.Targets[2] = kNaN; }},
      {"infinite target", [](Network& n) { n.Targets[0] = kInf; }},
      {"infinite learning rate", [](Network& n) { n.LearnRate = std::numeric_limits<double>::infinity(); }},
      {"NaN learning rate", [](Network& n) { n.LearnRate = std::nan(""); }},
      {"overflowing learning rate", [](Network& n) { n.LearnRate = 1e300; }},
      {"huge weights",
       [](Network& n) {
         for (Neuron& o : n.OutputLayer)
           o.Weights.assign(o.Weights.size(), 3e38f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartEncoder(9);
    EncoderPattern(7);
    c.poison(engine_);
    c.poison(reference_);
    for (int step = 0; step < 4; ++step) {
      Step();
      ExpectSame(step);
      if (HasFatalFailure()) return;
    }
  }
}

// One hidden weight made infinite or NaN (or left finite, the short way) with some inputs hot.
struct PoisonedWeight {
  std::int32_t inputs, hidden, outputs;
  std::size_t row, column;        // the weight: hidden neuron row + 1, from input column + 1
  std::vector<std::int32_t> hot;  // the inputs that are not 0
  float poison;
};

// Three families of rows and positions: rows of every length up to 9 with the weight at each place;
// rows longer than the engine's blocks of weights and inputs, the weight in the first or a later
// block or in the rest after them, the hot input before, inside or after the blocks; and other
// shapes, among them ten hidden neurons with other input and output counts and layers longer than
// the blocks of sigmoids, the weight in the first, a middle or the last row and column.
std::vector<PoisonedWeight> PoisonedWeights() {
  std::vector<PoisonedWeight> cases;
  for (std::int32_t inputs = 1; inputs <= 9; ++inputs) {
    std::vector<std::int32_t> hot;
    for (std::int32_t j = 1; j <= inputs; j += 3)
      hot.push_back(j);
    for (std::int32_t at = 0; at < inputs; ++at) {
      for (float poison : {kInf, -kInf, kNaN})
        cases.push_back({inputs, 3, 2, 1, static_cast<std::size_t>(at), hot, poison});
    }
  }
  for (std::int32_t inputs : {7, 8, 9, 15, 16, 17, 24, 33, 41}) {
    for (std::int32_t hot : {1, 8, 9, 17, inputs}) {
      if (hot > inputs) continue;
      for (std::int32_t at : {0, 7, 8, 15, 16, 17, inputs - 1}) {
        if (at >= inputs) continue;
        for (float poison : {kInf, kNaN, 1.0f})
          cases.push_back({inputs, 4, 3, 3, static_cast<std::size_t>(at), {hot}, poison});
      }
    }
  }
  const std::tuple<std::int32_t, std::int32_t, std::int32_t> shapes[] = {
      {1, 10, 1}, {17, 10, 5}, {33, 10, 9}, {5, 9, 5}, {5, 11, 5}, {4, 17, 9}, {40, 8, 8}, {32, 10, 4}};
  for (const auto& [inputs, hidden, outputs] : shapes) {
    const auto rows = static_cast<std::size_t>(hidden);
    const auto columns = static_cast<std::size_t>(inputs);
    for (std::size_t row : {std::size_t{0}, rows / 2, rows - 1}) {
      for (std::size_t column : {std::size_t{0}, columns / 2, columns - 1}) {
        const auto hot = static_cast<std::int32_t>((column + 1) % columns) + 1;  // not the poisoned one
        for (float poison : {kInf, kNaN, 0.25f})
          cases.push_back({inputs, hidden, outputs, row, column, {hot}, poison});
      }
    }
  }
  return cases;
}

TEST_F(ShortcutTest, NonFiniteHiddenWeightsMatchTheReferenceStep) {
  for (const PoisonedWeight& c : PoisonedWeights()) {
    SCOPED_TRACE(::testing::Message() << c.inputs << "-" << c.hidden << "-" << c.outputs << ", weight "
                                      << c.column + 1 << " of hidden neuron " << c.row + 1 << " is "
                                      << c.poison << ", first hot input " << c.hot[0]);
    engine_.DimensionNet(c.inputs, c.hidden, c.outputs);
    engine_.RandomizeNet();
    for (std::int32_t j : c.hot)
      engine_.SetInput(j, 2);
    for (std::int32_t m = 1; m <= c.outputs; ++m)
      engine_.SetTarget(m, static_cast<float>(m % 2));
    engine_.LearnRate = 0.7;
    engine_.HiddenLayer[c.row].Weights[c.column] = c.poison;
    reference_.DimensionNet(c.inputs, c.hidden, c.outputs);
    reference_.HiddenLayer = engine_.HiddenLayer;
    reference_.OutputLayer = engine_.OutputLayer;
    for (int step = 0; step < 3; ++step) {
      Step();
      ExpectSame(step);
      if (HasFatalFailure()) return;
      if (step == 0) {
        // inf * 0 and NaN make the neuron's output, and so every output, NaN; an infinite weight on
        // a hot input only saturates its neuron.
        const bool on_zero = engine_.Inputs[c.column] == 0;
        const bool poisoned = std::isnan(c.poison) || (std::isinf(c.poison) && on_zero);
        EXPECT_EQ(std::isnan(engine_.OutputLayer[0].Output), poisoned);
      }
    }
  }
}

TEST_F(ShortcutTest, InfiniteWeightOnAZeroInputMakesNaN) {
  StartEncoder(11);
  EncoderPattern(0);
  engine_.HiddenLayer[3].Weights[10] = kInf;  // input 11 is 0
  engine_.ForwardPass();
  EXPECT_TRUE(std::isnan(engine_.HiddenLayer[3].Output));  // inf * 0 is NaN, as in the plain sum
  EXPECT_FALSE(std::isnan(engine_.HiddenLayer[2].Output));
  for (const Neuron& out : engine_.OutputLayer)
    EXPECT_TRUE(std::isnan(out.Output));
}

}  // namespace
}  // namespace bw
