// The engine skips terms whose input is 0 where that is exact. These tests run a plain step, every
// term included, beside it and compare every stored value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/network.h"
#include "engine/plain_step.h"
#include "runtime/random.h"

namespace bw {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Equal, or both NaN; a zero may differ in its sign only.
::testing::AssertionResult Same(float engine, float plain) {
  if (engine == plain || (std::isnan(engine) && std::isnan(plain))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "engine " << engine << ", plain " << plain;
}

::testing::AssertionResult SameNeurons(const std::vector<Neuron>& engine, const std::vector<Neuron>& plain) {
  for (std::size_t k = 0; k < engine.size(); ++k) {
    const Neuron& a = engine[k];
    const Neuron& b = plain[k];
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
  // Both networks take the same inputs and targets; the engine steps one, the plain step the other.
  void Step() {
    plain_.Inputs = engine_.Inputs;
    plain_.Targets = engine_.Targets;
    plain_.LearnRate = engine_.LearnRate;
    engine_.TrainStep();
    PlainTrainStep(plain_);
  }

  void ExpectSame(int step) {
    ASSERT_TRUE(SameNeurons(engine_.HiddenLayer, plain_.HiddenLayer)) << "hidden layer, step " << step;
    ASSERT_TRUE(SameNeurons(engine_.OutputLayer, plain_.OutputLayer)) << "output layer, step " << step;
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
    plain_.DimensionNet(32, 10, 5);
    plain_.HiddenLayer = source.HiddenLayer;
    plain_.OutputLayer = source.OutputLayer;
  }

  void EncoderPattern(int p) {
    for (std::int32_t j = 1; j <= 32; ++j)
      engine_.SetInput(j, j == p + 1 ? 1 : 0);
    for (std::int32_t b = 1; b <= 5; ++b)
      engine_.SetTarget(b, static_cast<float>(((p + 1) >> (b - 1)) & 1));
  }

  Random random_{77};
  Network engine_{random_};
  Network plain_{random_};
};

TEST_F(ShortcutTest, EncoderTrainingMatchesThePlainStep) {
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

TEST_F(ShortcutTest, SeparatePiecesMatchThePlainStep) {
  StartEncoder(6);
  Random positions(60);
  for (int step = 0; step < 1000; ++step) {
    EncoderPattern(static_cast<int>(positions.Next() * 31));
    plain_.Inputs = engine_.Inputs;
    plain_.Targets = engine_.Targets;
    plain_.LearnRate = engine_.LearnRate;
    engine_.ForwardPass();
    engine_.BackPropagate();
    engine_.UpdateWeights();
    PlainTrainStep(plain_);
    ExpectSame(step);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ShortcutTest, OtherInputsAndLearnRatesMatchThePlainStep) {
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

// Values that are not finite must spread as the plain arithmetic spreads them: w * 0 is NaN for an
// infinite or NaN w, and (r * 0) * d is NaN when r or d is not finite.
TEST_F(ShortcutTest, NonFiniteValuesSpreadAsInThePlainStep) {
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
    c.poison(plain_);
    for (int step = 0; step < 4; ++step) {
      Step();
      ExpectSame(step);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(ShortcutTest, NonFiniteWeightAnywhereInRowsOfAnyLength) {
  for (std::int32_t inputs = 1; inputs <= 9; ++inputs) {
    for (std::int32_t at = 0; at < inputs; ++at) {
      for (float poison : {kInf, -kInf, kNaN}) {
        SCOPED_TRACE(::testing::Message() << inputs << " inputs, weight " << at + 1 << " is " << poison);
        engine_.DimensionNet(inputs, 3, 2);
        engine_.RandomizeNet();
        for (std::int32_t j = 1; j <= inputs; ++j)
          engine_.SetInput(j, j % 3 == 1 ? 1 : 0);
        engine_.SetTarget(1, 1);
        engine_.LearnRate = 0.5;
        engine_.HiddenLayer[1].Weights[static_cast<std::size_t>(at)] = poison;
        plain_.DimensionNet(inputs, 3, 2);
        plain_.HiddenLayer = engine_.HiddenLayer;
        plain_.OutputLayer = engine_.OutputLayer;
        for (int step = 0; step < 2; ++step) {
          Step();
          ExpectSame(step);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Rows longer than the engine's blocks of weights and inputs: a poisoned weight in the first or a
// later block or in the rest after the blocks, with the hot input before, inside or after the blocks.
TEST_F(ShortcutTest, NonFiniteWeightAndHotInputAroundBlockEdges) {
  for (std::int32_t inputs : {7, 8, 9, 15, 16, 17, 24, 33, 41}) {
    for (std::int32_t hot : {1, 8, 9, 17, inputs}) {
      if (hot > inputs) continue;
      for (std::int32_t at : {0, 7, 8, 15, 16, 17, inputs - 1}) {
        if (at >= inputs) continue;
        for (float poison : {kInf, kNaN, 1.0f}) {  // 1 leaves the row finite: the short way
          SCOPED_TRACE(::testing::Message() << inputs << " inputs, input " << hot << " hot, weight " << at + 1
                                            << " of the last hidden neuron is " << poison);
          engine_.DimensionNet(inputs, 4, 3);
          engine_.RandomizeNet();
          engine_.SetInput(hot, 2);
          engine_.SetTarget(2, 1);
          engine_.LearnRate = 0.7;
          engine_.HiddenLayer[3].Weights[static_cast<std::size_t>(at)] = poison;
          plain_.DimensionNet(inputs, 4, 3);
          plain_.HiddenLayer = engine_.HiddenLayer;
          plain_.OutputLayer = engine_.OutputLayer;
          for (int step = 0; step < 2; ++step) {
            Step();
            ExpectSame(step);
            if (HasFatalFailure()) return;
          }
          const bool poisoned = poison != 1.0f && at + 1 != hot;  // a zero input times inf or NaN
          EXPECT_EQ(std::isnan(engine_.OutputLayer[0].Output), poisoned || std::isnan(poison));
        }
      }
    }
  }
}

// Other shapes than the encoder's, among them ten hidden neurons with other input and output
// counts and layers longer than the blocks in which the sigmoids are worked out; a non-finite
// weight on a zero input in the first, a middle or the last row and column.
TEST_F(ShortcutTest, OtherShapesWithNonFiniteWeightsMatchThePlainStep) {
  const struct {
    std::int32_t inputs, hidden, outputs;
  } shapes[] = {{1, 10, 1}, {17, 10, 5}, {33, 10, 9}, {5, 9, 5}, {5, 11, 5}, {4, 17, 9}, {40, 8, 8}};
  for (const auto& shape : shapes) {
    const std::size_t hidden = static_cast<std::size_t>(shape.hidden);
    const std::size_t inputs = static_cast<std::size_t>(shape.inputs);
    for (std::size_t row : {std::size_t{0}, hidden / 2, hidden - 1}) {
      for (std::size_t column : {std::size_t{0}, inputs / 2, inputs - 1}) {
        for (float poison : {kInf, kNaN, 0.25f}) {  // 0.25 leaves every weight finite
          SCOPED_TRACE(::testing::Message() << shape.inputs << "-" << shape.hidden << "-" << shape.outputs
                                            << ", weight " << column + 1 << " of hidden neuron " << row + 1
                                            << " is " << poison);
          engine_.DimensionNet(shape.inputs, shape.hidden, shape.outputs);
          engine_.RandomizeNet();
          const std::int32_t hot = static_cast<std::int32_t>((column + 1) % inputs) + 1;  // not the poisoned one
          engine_.SetInput(hot, 1);
          for (std::int32_t m = 1; m <= shape.outputs; ++m)
            engine_.SetTarget(m, static_cast<float>(m % 2));
          engine_.LearnRate = 1.5;
          engine_.HiddenLayer[row].Weights[column] = poison;
          plain_.DimensionNet(shape.inputs, shape.hidden, shape.outputs);
          plain_.HiddenLayer = engine_.HiddenLayer;
          plain_.OutputLayer = engine_.OutputLayer;
          for (int step = 0; step < 3; ++step) {
            Step();
            ExpectSame(step);
            if (HasFatalFailure()) return;
          }
          // A poisoned weight on a zero input makes its neuron's output, and so every output, NaN
          // (with one input, the poisoned weight is on the hot input itself).
          if (inputs > 1) {
            EXPECT_EQ(std::isnan(engine_.OutputLayer[0].Output), poison != 0.25f);
          }
        }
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
