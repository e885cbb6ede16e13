/*
 * Checks the network engine from outside through its public vectors and routines: the arithmetic
 * of each training piece, the shapes it accepts, and the order in which random values are drawn. A
 * test sizes a network, which zeroes it, then fills in values by hand or from a seeded generator,
 * runs the pieces and compares what they stored. Exact comparisons repeat the engine's grouping of
 * operations and its roundings to single precision, because a different grouping can change the
 * last bit. Seeds are fixed, so each run sees the same numbers.
 */
#include "engine/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engine/reference_step.h"
#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw {
namespace {

// The encoder's pattern for position p in 0..30: input p + 1 is 1, the targets are the bits of p + 1.
void EncoderPattern(Network& net, int p) {
  // All 32 inputs are written, not only the hot one, so the pattern set before is cleared. With p
  // at most 30, input 32 stays 0.
  for (std::int32_t j = 1; j <= 32; ++j)
    net.SetInput(j, j == p + 1 ? 1 : 0);
  // Target b takes bit b - 1, lowest first: p = 4 encodes 5, binary 101, so the targets become 1,
  // 0, 1, 0, 0.
  for (std::int32_t b = 1; b <= 5; ++b)
    net.SetTarget(b, static_cast<float>(((p + 1) >> (b - 1)) & 1));
}

// Half the squared error over the outputs. Its slope with respect to an output's net input is -o
// (1 - o) (t - o), the negative of the Delta that BackPropagate stores, which is why adding r *
// Delta goes downhill. It reads the stored outputs, so a ForwardPass must come first.
double Error(const Network& net) {
  double e = 0;
  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m) {
    const double diff = static_cast<double>(net.Targets[m]) - net.OutputLayer[m].Output;
    e += diff * diff / 2;
  }
  return e;
}

// Each test gets a new fixture, hence the same seed and an unsized network. The generator must be
// declared before the network: members are built in declaration order and the network keeps a
// reference to it.
class NetworkTest : public ::testing::Test {
 protected:
  Random random_{12345};
  Network net_{random_};
};

// A 2-2-1 network with chosen values, every figure worked out here in double arithmetic and single
// storage, compared exactly: the engine's pieces and the reference step's give them alike.
TEST_F(NetworkTest, HandSetTwoTwoOneStep) {
  // The target is the single-precision 0.9 widened to double, as the engine reads it from Targets;
  // the rate stays a true double, as LearnRate is.
  const double x1 = 1, x2 = 2, t = 0.9f, r = 0.7;
  // Terms are added as the engine adds them: bias, then input 1, then input 2. Here s1 is about
  // 0.1 + 0.4 - 0.6 = -0.1 and s2 is 0.25 + 0.25 + 0.5 = 1, giving outputs near 0.475 and 0.731.
  const double s1 = double{0.1f} + double{0.4f} * x1 + double{-0.3f} * x2;
  const double s2 = double{0.25f} + double{0.25f} * x1 + double{0.25f} * x2;
  const float h1 = static_cast<float>(1 / (1 + std::exp(-s1)));
  const float h2 = static_cast<float>(1 / (1 + std::exp(-s2)));
  // The output neuron sees the hidden outputs after their rounding to single precision, not the
  // doubles behind them. The sum is about 0.45 and o about 0.611.
  const double so = double{0.05f} + double{0.15f} * h1 + double{0.45f} * h2;
  const float o = static_cast<float>(1 / (1 + std::exp(-so)));
  // About 0.611 * 0.389 * 0.289 = 0.069; positive, since the output lies below its target.
  const float d_out = static_cast<float>(double{o} * (1 - double{o}) * (t - o));
  const float slope1 = static_cast<float>(double{h1} * (1 - double{h1}));
  const float slope2 = static_cast<float>(double{h2} * (1 - double{h2}));
  // The division by 1 is the mean over the single output neuron, kept to mirror the engine's
  // formula. The weight is the one from before the update, so the deltas must be worked out before
  // any weight moves.
  const float d1 = static_cast<float>(double{slope1} * ((double{0.15f} * d_out) / 1));
  const float d2 = static_cast<float>(double{slope2} * ((double{0.45f} * d_out) / 1));
  // The figures are chosen so that leaving out the single rounding of h (1 - h) shows in both.
  ASSERT_NE(d1, static_cast<float>(double{h1} * (1 - double{h1}) * (double{0.15f} * d_out)));
  ASSERT_NE(d2, static_cast<float>(double{h2} * (1 - double{h2}) * (double{0.45f} * d_out)));
  // The rate is multiplied by the input first and by the delta second, in double, and only the sum
  // is rounded to single. This is the engine's grouping; r * (in * d) could differ in the last
  // bit.
  auto updated = [r](float w, double in, float d) {
    return static_cast<float>(double{w} + (r * in) * double{d});
  };

  for (const bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "reference step" : "engine");
    // Sizing again zeroes every output and delta, so the reference run cannot pass on values the
    // engine run left behind.
    net_.DimensionNet(2, 2, 1);
    net_.HiddenLayer[0].Bias = 0.1f;
    net_.HiddenLayer[0].Weights = {0.4f, -0.3f};
    net_.HiddenLayer[1].Bias = 0.25f;
    net_.HiddenLayer[1].Weights = {0.25f, 0.25f};
    net_.OutputLayer[0].Bias = 0.05f;
    net_.OutputLayer[0].Weights = {0.15f, 0.45f};
    net_.SetInput(1, 1);
    net_.SetInput(2, 2);
    net_.SetTarget(1, 0.9f);
    net_.LearnRate = 0.7;

    reference ? ReferenceForwardPass(net_) : net_.ForwardPass();
    EXPECT_EQ(net_.HiddenLayer[0].Output, h1);
    EXPECT_EQ(net_.HiddenLayer[1].Output, h2);
    EXPECT_EQ(net_.OutputLayer[0].Output, o);

    reference ? ReferenceBackPropagate(net_) : net_.BackPropagate();
    EXPECT_EQ(net_.OutputLayer[0].Delta, d_out);
    EXPECT_EQ(net_.HiddenLayer[0].Delta, d1);
    EXPECT_EQ(net_.HiddenLayer[1].Delta, d2);

    reference ? ReferenceUpdateWeights(net_) : net_.UpdateWeights();
    EXPECT_EQ(net_.HiddenLayer[0].Weights[0], updated(0.4f, x1, d1));
    EXPECT_EQ(net_.HiddenLayer[0].Weights[1], updated(-0.3f, x2, d1));
    EXPECT_EQ(net_.HiddenLayer[0].Bias, updated(0.1f, 1, d1));
    EXPECT_EQ(net_.HiddenLayer[1].Weights[0], updated(0.25f, x1, d2));
    EXPECT_EQ(net_.HiddenLayer[1].Weights[1], updated(0.25f, x2, d2));
    EXPECT_EQ(net_.HiddenLayer[1].Bias, updated(0.25f, 1, d2));
    // An output weight's input is the hidden output of the forward pass. Changing the hidden
    // weights first does not disturb it, because the stored outputs are not recomputed.
    EXPECT_EQ(net_.OutputLayer[0].Weights[0], updated(0.15f, h1, d_out));
    EXPECT_EQ(net_.OutputLayer[0].Weights[1], updated(0.45f, h2, d_out));
    EXPECT_EQ(net_.OutputLayer[0].Bias, updated(0.05f, 1, d_out));
    // Outputs and deltas are those of the pass before the update.
    EXPECT_EQ(net_.OutputLayer[0].Output, o);
    EXPECT_EQ(net_.HiddenLayer[1].Delta, d2);
  }
}

TEST_F(NetworkTest, AllZeroNetworkGivesOneHalfAndDeltaOneEighth) {
  // The separate pieces have code compiled for 2-2-1 and general code for the rest, so the two
  // shapes exercise both paths.
  for (auto [i, h, k] : {std::array{2, 2, 1}, std::array{32, 10, 5}}) {
    net_.DimensionNet(i, h, k);
    net_.SetInput(1, 1);
    for (std::int32_t m = 1; m <= k; ++m)
      net_.SetTarget(m, 1);
    net_.ForwardPass();
    net_.BackPropagate();
    for (const Neuron& hidden : net_.HiddenLayer) {
      EXPECT_EQ(hidden.Output, 0.5f);
      EXPECT_EQ(hidden.Delta, 0.0f);  // every weight from the hidden layer to the outputs is 0
    }
    for (const Neuron& out : net_.OutputLayer) {
      EXPECT_EQ(out.Output, 0.5f);
      // 0.5 * (1 - 0.5) * (1 - 0.5) = 0.125, a power of two, so no rounding enters and exact
      // comparison holds.
      EXPECT_EQ(out.Delta, 0.125f);
    }
  }
}

TEST_F(NetworkTest, ClipDeltas) {
  net_.DimensionNet(1, 4, 4);
  // The two columns differ only for values below the lower bound: -0.4 stays -0.4 in an output
  // neuron but becomes -0.15 in a hidden one. A value equal to a bound is kept.
  const struct {
    float in;
    float out_layer;  // what an output delta becomes
    float hidden;     // what a hidden delta becomes
  } cases[] = {
      {0.2f, 0.15f, 0.15f},        {-0.4f, -0.4f, -0.15f},
      {-0.2f, -0.2f, -0.15f},      {0.1f, 0.1f, 0.1f},
      {0.15f, 0.15f, 0.15f},       {-0.15f, -0.15f, -0.15f},
      {0.15000001f, 0.15f, 0.15f}, {-0.14999999f, -0.14999999f, -0.14999999f},
      {1e30f, 0.15f, 0.15f},       {-1e30f, -1e30f, -0.15f},
  };
  // Both layers are overwritten with the raw value on each round, so no case starts from an
  // already clipped delta.
  for (const auto& c : cases) {
    for (Neuron& n : net_.OutputLayer)
      n.Delta = c.in;
    for (Neuron& n : net_.HiddenLayer)
      n.Delta = c.in;
    net_.ClipDeltas();
    for (const Neuron& n : net_.OutputLayer)
      EXPECT_EQ(n.Delta, c.out_layer) << c.in;
    for (const Neuron& n : net_.HiddenLayer)
      EXPECT_EQ(n.Delta, c.hidden) << c.in;
  }
  // The bound is the single-precision 0.15.
  EXPECT_EQ(double{net_.HiddenLayer[0].Delta}, -0.15000000596046448);
}

TEST_F(NetworkTest, HiddenDeltaIsTheMeanOverTheOutputs) {
  net_.DimensionNet(1, 1, 5);
  // No forward pass runs here: BackPropagate works from whatever outputs are stored, so they can
  // be set directly.
  net_.HiddenLayer[0].Output = 0.3f;
  for (std::int32_t m = 1; m <= 5; ++m) {
    net_.OutputLayer[static_cast<std::size_t>(m - 1)].Output = 0.6f;
    net_.OutputLayer[static_cast<std::size_t>(m - 1)].Weights[0] = 0.8f;
    net_.SetTarget(m, 1);
  }
  // Each output delta is about 0.6 * 0.4 * 0.4 = 0.096. The hidden slope is 0.21, so the hidden
  // delta is 0.21 * 0.8 * 0.096, about 0.0161; a sum in place of the mean would give five times
  // that.
  net_.BackPropagate();
  const float d = net_.OutputLayer[0].Delta;
  for (const Neuron& out : net_.OutputLayer)
    EXPECT_EQ(out.Delta, d);
  EXPECT_EQ(d, static_cast<float>(double{0.6f} * (1 - double{0.6f}) * (1 - double{0.6f})));
  // The product of two single-precision values is exact in double, and so are five of them added
  // up, so one multiplication by 5 matches the engine's five additions.
  const double sum = 5 * (double{0.8f} * d);
  const float slope = static_cast<float>(double{0.3f} * (1 - double{0.3f}));
  // This form skips the sum and the division, so it is compared with a tolerance; the next one
  // follows the engine's order and must match exactly.
  EXPECT_FLOAT_EQ(net_.HiddenLayer[0].Delta, static_cast<float>(slope * double{0.8f} * d));
  EXPECT_EQ(net_.HiddenLayer[0].Delta, static_cast<float>(double{slope} * (sum / 5)));
}

TEST_F(NetworkTest, LearnRateZeroChangesNoWeightButWritesOutputsAndDeltas) {
  net_.DimensionNet(32, 10, 5);
  net_.RandomizeNet();
  net_.LearnRate = 0;
  // Copying the layers copies their weight vectors too, so these snapshots stay put while the
  // network trains.
  const std::vector<Neuron> hidden_before = net_.HiddenLayer;
  const std::vector<Neuron> out_before = net_.OutputLayer;
  EncoderPattern(net_, 6);
  net_.TrainStep();
  for (std::size_t k = 0; k < hidden_before.size(); ++k) {
    EXPECT_EQ(net_.HiddenLayer[k].Weights, hidden_before[k].Weights);
    EXPECT_EQ(net_.HiddenLayer[k].Bias, hidden_before[k].Bias);
    // Sizing set outputs and deltas to 0 and randomizing leaves them alone, so a nonzero value
    // proves that the step wrote it.
    EXPECT_NE(net_.HiddenLayer[k].Output, 0.0f);
    EXPECT_NE(net_.HiddenLayer[k].Delta, 0.0f);
  }
  for (std::size_t m = 0; m < out_before.size(); ++m) {
    EXPECT_EQ(net_.OutputLayer[m].Weights, out_before[m].Weights);
    EXPECT_EQ(net_.OutputLayer[m].Bias, out_before[m].Bias);
    EXPECT_NE(net_.OutputLayer[m].Output, 0.0f);
    EXPECT_NE(net_.OutputLayer[m].Delta, 0.0f);
  }
}

TEST_F(NetworkTest, SaturatedOutputHasDeltaZeroAndStopsLearning) {
  net_.DimensionNet(1, 1, 1);
  net_.HiddenLayer[0].Weights[0] = 0.5f;
  // The net input is about 17.5 + 0.25 * 0.62 = 17.66. The sigmoid then misses 1 by about 2.1e-8,
  // less than half the gap to the float below 1 (about 3.0e-8), so it is stored as exactly 1. The
  // factor 1 - o is then 0 and wipes out the error, however large.
  net_.OutputLayer[0].Bias = 17.5f;
  net_.OutputLayer[0].Weights[0] = 0.25f;
  net_.SetInput(1, 1);
  net_.SetTarget(1, 0);  // as far from the output as can be
  net_.LearnRate = 1;
  const Neuron hidden_before = net_.HiddenLayer[0];
  const Neuron out_before = net_.OutputLayer[0];
  for (int step = 0; step < 10; ++step)
    net_.TrainStep();
  EXPECT_EQ(net_.OutputLayer[0].Output, 1.0f);
  EXPECT_EQ(net_.OutputLayer[0].Delta, 0.0f);
  EXPECT_EQ(net_.OutputLayer[0].Weights, out_before.Weights);
  EXPECT_EQ(net_.OutputLayer[0].Bias, out_before.Bias);
  // The hidden delta is built from the output delta, so a stuck output also stops the hidden
  // layer.
  EXPECT_EQ(net_.HiddenLayer[0].Delta, 0.0f);
  EXPECT_EQ(net_.HiddenLayer[0].Weights, hidden_before.Weights);

  // Just below the threshold the output still learns.
  net_.OutputLayer[0].Bias = 10;
  // With bias 10 the output misses 1 by about 3.9e-5, which single precision can hold. The delta
  // is then about -3.9e-5, enough to move the bias below 10.
  net_.TrainStep();
  EXPECT_LT(net_.OutputLayer[0].Output, 1.0f);
  EXPECT_LT(net_.OutputLayer[0].Delta, 0.0f);
  EXPECT_LT(net_.OutputLayer[0].Bias, 10.0f);
}

TEST_F(NetworkTest, WeightsFromZeroInputsKeepTheirValues) {
  net_.DimensionNet(32, 10, 5);
  net_.RandomizeNet();
  net_.LearnRate = 1;
  const std::vector<Neuron> before = net_.HiddenLayer;
  EncoderPattern(net_, 4);  // input 5 is the hot one
  for (int step = 0; step < 50; ++step)
    net_.TrainStep();
  for (std::size_t k = 0; k < before.size(); ++k) {
    // A weight moves by rate * input * delta, so a zero input must leave its weight exactly as
    // drawn, even after 50 steps. The bias belongs to the constant input 1 and so moves for any
    // pattern.
    for (std::size_t j = 0; j < 32; ++j) {
      if (j == 4) {
        EXPECT_NE(net_.HiddenLayer[k].Weights[j], before[k].Weights[j]);
      } else {
        EXPECT_EQ(net_.HiddenLayer[k].Weights[j], before[k].Weights[j]);
      }
    }
    EXPECT_NE(net_.HiddenLayer[k].Bias, before[k].Bias);
  }
}

TEST_F(NetworkTest, StepLowersTheError) {
  // A small step along the update lowers the squared error: a sign or index slip anywhere would not.
  for (int p = 0; p < 31; ++p) {
    net_.DimensionNet(32, 10, 5);
    // The generator runs on from pattern to pattern, so each one is tried on different starting
    // weights.
    net_.RandomizeNet();
    net_.LearnRate = 0.05;
    EncoderPattern(net_, p);
    net_.ForwardPass();
    const double before = Error(net_);
    net_.TrainStep();
    // TrainStep leaves the outputs computed before its weight update, so another forward pass is
    // needed to see the new error.
    net_.ForwardPass();
    EXPECT_LT(Error(net_), before) << p;
  }
  // The hidden layer's share alone also lowers it.
  net_.DimensionNet(2, 2, 1);
  net_.RandomizeNet();
  net_.SetInput(1, 1);
  net_.SetInput(2, 1);
  net_.SetTarget(1, 0.9f);
  net_.LearnRate = 0.05;
  net_.ForwardPass();
  const double before = Error(net_);
  net_.BackPropagate();
  // Taken after back-propagation and before the update, this copy holds the old output weights.
  // Putting it back afterwards undoes the output layer's share and leaves only the hidden layer's
  // change to be measured.
  const std::vector<Neuron> out = net_.OutputLayer;
  net_.UpdateWeights();
  net_.OutputLayer = out;
  net_.ForwardPass();
  EXPECT_LT(Error(net_), before);
}

TEST_F(NetworkTest, DimensionNetRecreatesEverythingButLearnRate) {
  net_.DimensionNet(3, 2, 2);
  net_.RandomizeNet();
  net_.LearnRate = 0.75;
  net_.SetInput(1, 1);
  net_.SetTarget(2, 0.9f);
  // A training step fills outputs and deltas as well, so the checks below cannot pass merely
  // because nothing was ever written there.
  net_.TrainStep();
  net_.DimensionNet(3, 2, 2);  // the same sizes still give a fresh network
  EXPECT_EQ(net_.Inputs, std::vector<std::int32_t>(3, 0));
  EXPECT_EQ(net_.Targets, std::vector<float>(2, 0.0f));
  ASSERT_EQ(net_.HiddenLayer.size(), 2u);
  ASSERT_EQ(net_.OutputLayer.size(), 2u);
  for (const Neuron& n : net_.HiddenLayer) {
    EXPECT_EQ(n.Weights, std::vector<float>(3, 0.0f));
    EXPECT_EQ(n.Bias, 0.0f);
    EXPECT_EQ(n.Output, 0.0f);
    EXPECT_EQ(n.Delta, 0.0f);
  }
  for (const Neuron& n : net_.OutputLayer) {
    EXPECT_EQ(n.Weights, std::vector<float>(2, 0.0f));
    EXPECT_EQ(n.Bias, 0.0f);
    EXPECT_EQ(n.Output, 0.0f);
    EXPECT_EQ(n.Delta, 0.0f);
  }
  EXPECT_EQ(net_.LearnRate, 0.75);

  net_.DimensionNet(32, 10, 5);
  EXPECT_EQ(net_.Inputs.size(), 32u);
  EXPECT_EQ(net_.Targets.size(), 5u);
  // at() throws when the neuron is absent, so a layer that is too short fails the test instead of
  // being read past its end.
  EXPECT_EQ(net_.HiddenLayer.at(9).Weights.size(), 32u);
  EXPECT_EQ(net_.OutputLayer.at(4).Weights.size(), 10u);
}

TEST_F(NetworkTest, SetInputAndSetTargetCountFromOne) {
  net_.DimensionNet(2, 1, 2);
  net_.SetInput(1, 7);
  net_.SetInput(2, -3);
  net_.SetTarget(1, 0.9f);
  net_.SetTarget(2, 0.1f);
  EXPECT_EQ(net_.Inputs, (std::vector<std::int32_t>{7, -3}));
  EXPECT_EQ(net_.Targets, (std::vector<float>{0.9f, 0.1f}));
  // Compared in double, this shows that the target is held as the single-precision 0.9, which
  // differs from the double 0.9.
  EXPECT_EQ(double{net_.Targets[0]}, double{0.9f});
  // A caller holding a fraction rounds it half to even as it calls.
  for (auto [held, stored] : {std::pair{0.4, 0}, {0.5, 0}, {0.6, 1}, {1.5, 2}, {2.5, 2}}) {
    net_.SetInput(1, RoundToInt32(held));
    EXPECT_EQ(net_.Inputs[0], stored) << held;
  }
  // Puts back the value the rounding cases overwrote, for the final comparison of Inputs.
  net_.SetInput(1, 7);

  for (std::int32_t index :
       {0, 3, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
    // With asserts on, the call must die with a message containing "index", in a child process, so
    // this network is untouched. With NDEBUG the call simply runs, and the comparisons after the
    // loop then prove that it wrote nothing.
    EXPECT_DEBUG_DEATH(net_.SetInput(index, 5), "index");
    EXPECT_DEBUG_DEATH(net_.SetTarget(index, 5), "index");
  }
  EXPECT_EQ(net_.Inputs, (std::vector<std::int32_t>{7, -3}));
  EXPECT_EQ(net_.Targets, (std::vector<float>{0.9f, 0.1f}));
}

TEST_F(NetworkTest, EraseNetFreesTheLayersOnly) {
  net_.DimensionNet(2, 2, 1);
  net_.SetInput(2, 1);
  net_.SetTarget(1, 0.9f);
  net_.LearnRate = 2;
  net_.EraseNet();
  EXPECT_TRUE(net_.HiddenLayer.empty());
  EXPECT_TRUE(net_.OutputLayer.empty());
  EXPECT_EQ(net_.Inputs, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(net_.Targets, std::vector<float>{0.9f});
  EXPECT_EQ(net_.LearnRate, 2);

  // Nothing to train: every routine refuses and leaves the rest alone.
  EXPECT_DEBUG_DEATH(net_.TrainStep(), "shape");
  // All the training routines make the same shape check, which fails as soon as a layer is empty;
  // the text matched is that of its assert.
  EXPECT_DEBUG_DEATH(net_.ForwardPass(), "shape");
  EXPECT_DEBUG_DEATH(net_.BackPropagate(), "shape");
  EXPECT_DEBUG_DEATH(net_.ClipDeltas(), "shape");
  EXPECT_DEBUG_DEATH(net_.UpdateWeights(), "shape");
  // Randomizing has no shape check: its loops run over empty layers, so it draws nothing and
  // returns.
  net_.RandomizeNet();
  EXPECT_TRUE(net_.HiddenLayer.empty());
  EXPECT_EQ(net_.Inputs, (std::vector<std::int32_t>{0, 1}));

  net_.DimensionNet(2, 2, 1);
  EXPECT_EQ(net_.Inputs, (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(net_.HiddenLayer.size(), 2u);
}

TEST_F(NetworkTest, MisshapenLayersAreRefused) {
  Random other_random(1);
  Network small(other_random);
  small.DimensionNet(2, 2, 1);
  small.RandomizeNet();

  net_.DimensionNet(32, 10, 5);
  net_.RandomizeNet();
  net_.LearnRate = 1;
  EncoderPattern(net_, 3);
  // The layer still has ten neurons, but this one has 2 weights instead of 32. Only the check of
  // each neuron's weight count can notice it; the hot input is at position 3, which such a neuron
  // has no weight for.
  net_.HiddenLayer[0] = small.HiddenLayer[0];  // a neuron of another shape placed in the engine
  const std::vector<Neuron> hidden = net_.HiddenLayer;
  const std::vector<Neuron> out = net_.OutputLayer;
  EXPECT_DEBUG_DEATH(net_.TrainStep(), "shape");
  EXPECT_DEBUG_DEATH(net_.ForwardPass(), "shape");
  for (std::size_t k = 0; k < hidden.size(); ++k) {
    EXPECT_EQ(net_.HiddenLayer[k].Weights, hidden[k].Weights);
    EXPECT_EQ(net_.HiddenLayer[k].Output, hidden[k].Output);
  }
  for (std::size_t m = 0; m < out.size(); ++m)
    EXPECT_EQ(net_.OutputLayer[m].Weights, out[m].Weights);

  net_.DimensionNet(32, 10, 5);
  // Four targets for five outputs: back-propagation reads one target per output neuron, so the
  // counts must agree.
  net_.Targets.pop_back();
  EXPECT_DEBUG_DEATH(net_.BackPropagate(), "shape");
  net_.DimensionNet(32, 10, 5);
  // Nine weights where the hidden layer has ten neurons, this time in the last output neuron, so
  // the check has to reach the end of the layer.
  net_.OutputLayer[4].Weights.resize(9);
  EXPECT_DEBUG_DEATH(net_.UpdateWeights(), "shape");

  // Sizes are checked before any vector is touched, so a refused call leaves the previous network
  // whole.
  EXPECT_DEBUG_DEATH(net_.DimensionNet(0, 10, 5), "at least one");
  EXPECT_EQ(net_.Inputs.size(), 32u);
}

TEST_F(NetworkTest, HasShapeOnlyForTheShapeDimensionNetMakes) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(Network&);
    bool shaped;
  };
  for (const Case& c : std::vector<Case>{
           {"as sized", [](Network&) {}, true},
           {"layers erased", [](Network& n) { n.EraseNet(); }, false},
           {"no inputs", [](Network& n) { n.Inputs.clear(); }, false},
           {"a hidden neuron short of a weight", [](Network& n) { n.HiddenLayer[1].Weights.pop_back(); }, false},
           {"an output neuron with a weight too many", [](Network& n) { n.OutputLayer[0].Weights.push_back(0); },
            false},
           {"one target too few", [](Network& n) { n.Targets.pop_back(); }, false},
           {"an extra hidden neuron", [](Network& n) { n.HiddenLayer.push_back(n.HiddenLayer[0]); }, false},
       }) {
    SCOPED_TRACE(c.what);
    // Every case starts from a sound 3-2-2 network, so a failure can come only from that case's
    // own change.
    net_.DimensionNet(3, 2, 2);
    c.spoil(net_);
    EXPECT_EQ(net_.HasShape(), c.shaped);
    EXPECT_EQ(net_.HasShape(3, 2, 2), c.shaped);
  }
  // With sizes, the layers must also have them.
  net_.DimensionNet(3, 2, 2);
  EXPECT_FALSE(net_.HasShape(2, 2, 2));
  EXPECT_FALSE(net_.HasShape(3, 3, 2));
  EXPECT_FALSE(net_.HasShape(3, 2, 1));
  // A negative size must be turned away before its conversion to an unsigned type, where it would
  // become a huge count.
  EXPECT_FALSE(net_.HasShape(-3, 2, 2));
  net_.EraseNet();
  // Zero sizes are refused outright, even though the erased layers do have zero neurons.
  EXPECT_FALSE(net_.HasShape(0, 0, 0));
}

TEST(RandomizeNetTest, DrawsInTheDocumentedOrderAndRanges) {
  for (std::uint64_t seed : {1u, 2u, 99u}) {
    Random random(seed);
    // A second generator with the same seed predicts each draw. Because the values are consumed in
    // step, a swapped or extra draw would upset the comparisons that follow it.
    Random replay(seed);
    Network net(random);
    net.DimensionNet(32, 10, 5);
    net.SetInput(3, 1);
    net.SetTarget(2, 1);
    net.LearnRate = 0.5;
    // Marker values in an output and a delta, checked at the end to show that randomizing leaves
    // them alone.
    net.HiddenLayer[4].Output = 0.25f;
    net.OutputLayer[1].Delta = 0.125f;
    net.RandomizeNet();

    for (const Neuron& hidden : net.HiddenLayer) {
      EXPECT_EQ(hidden.Bias, static_cast<float>(double{replay.Next()} - 0.5));
      for (float w : hidden.Weights)
        EXPECT_EQ(w, static_cast<float>(double{replay.Next()} - 0.5));
    }
    for (const Neuron& out : net.OutputLayer) {
      EXPECT_EQ(out.Bias, static_cast<float>(double{replay.Next()} - 0.5));
      for (float w : out.Weights)
        EXPECT_EQ(w, static_cast<float>(double{1.6f} * replay.Next() - 0.8));
    }
    // Exactly 10 x 33 + 5 x 11 = 385 draws: both generators now stand at the same place.
    EXPECT_EQ(random.Next(), replay.Next());

    for (const Neuron& hidden : net.HiddenLayer) {
      EXPECT_GE(hidden.Bias, -0.5f);
      EXPECT_LT(hidden.Bias, 0.5f);
      for (float w : hidden.Weights) {
        EXPECT_GE(w, -0.5f);
        EXPECT_LT(w, 0.5f);
      }
    }
    for (const Neuron& out : net.OutputLayer) {
      EXPECT_GE(out.Bias, -0.5f);
      EXPECT_LT(out.Bias, 0.5f);
      for (float w : out.Weights) {
        EXPECT_GE(w, -0.8f);
        EXPECT_LT(w, 0.8f);
      }
    }
    // Nothing but the weights and biases moves.
    EXPECT_EQ(net.Inputs[2], 1);
    EXPECT_EQ(net.Targets[1], 1.0f);
    EXPECT_EQ(net.LearnRate, 0.5);
    EXPECT_EQ(net.HiddenLayer[4].Output, 0.25f);
    EXPECT_EQ(net.OutputLayer[1].Delta, 0.125f);
  }
}

TEST(RandomizeNetTest, OutputWeightsUseTheWiderRange) {
  Random random(7);
  Network net(random);
  // With 200 hidden neurons the single output neuron has 200 weights, so twenty rounds give 4000
  // draws. About 1 in 32 should fall beyond 0.75 on either side, while the narrower range used for
  // biases could never get there.
  net.DimensionNet(1, 200, 1);
  // Both start outside the range on the wrong side, so the first weight replaces them.
  float lowest = 1;
  float highest = -1;
  for (int round = 0; round < 20; ++round) {
    net.RandomizeNet();
    for (float w : net.OutputLayer[0].Weights) {
      lowest = std::min(lowest, w);
      highest = std::max(highest, w);
    }
  }
  EXPECT_LT(lowest, -0.75f);
  EXPECT_GT(highest, 0.75f);
}

TEST(RandomScaledTest, ScalesTheNextDraw) {
  Random random(5);
  Random replay(5);
  Network net(random);
  // The network is never sized here: scaling a draw needs only the generator.
  EXPECT_EQ(net.RandomScaled(1), double{replay.Next()});
  EXPECT_EQ(net.RandomScaled(1.6f), double{1.6f} * double{replay.Next()});
  EXPECT_EQ(net.RandomScaled(0), 0.0 * replay.Next());  // a draw all the same
  EXPECT_EQ(net.RandomScaled(1), double{replay.Next()});
}

TEST(JitterInputsTest, AddsRoundedNoise) {
  Random random(3);
  Random replay(3);
  Network net(random);
  net.DimensionNet(6, 1, 1);
  // The two extreme values let the noise push past the 32-bit range, where the result must stop at
  // the limit: the largest value plus 4 stays 2147483647.
  net.Inputs = {
      0, 1, -4, 100, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  const std::vector<std::int32_t> before = net.Inputs;
  net.JitterInputs(10);
  for (std::size_t j = 0; j < before.size(); ++j) {
    // With amount 10 the noise runs from -5 up to 5: u = 0.9 gives 9 - 5 = 4. It is rounded to
    // single precision before it is added.
    const float noise = static_cast<float>(double{replay.Next()} * 10 - 10 * 0.5);
    const double sum = static_cast<double>(before[j]) + noise;
    // nearbyint rounds halves to even in the default rounding mode. The clamp has to come before
    // the cast, since converting an out-of-range double to an integer is undefined.
    const double expected = std::clamp(std::nearbyint(sum), -2147483648.0, 2147483647.0);
    EXPECT_EQ(net.Inputs[j], static_cast<std::int32_t>(expected)) << j;
    // A whole number moved by at most 5 and then rounded is still within 5 of where it began, and
    // saturation only shortens the move.
    EXPECT_LE(std::abs(static_cast<double>(net.Inputs[j]) - before[j]), 5.0);
  }
  net.JitterInputs(0);
  const std::vector<std::int32_t> unchanged = net.Inputs;
  // With amount 0 the noise is u * 0 - 0 = 0 for any draw, so whole numbers come back as they
  // were.
  net.JitterInputs(0);
  EXPECT_EQ(net.Inputs, unchanged);
}

}  // namespace
}  // namespace bw
