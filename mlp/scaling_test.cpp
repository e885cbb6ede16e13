/*
 * Checks how a scale is fitted and applied to single values, and how it moves into and out of a
 * network's first layer. Fitted scales, standardised values and hand-set folded parameters are
 * compared with exact equality; only the test that runs whole networks allows a tolerance. Small
 * supplies the network for the exact fold and the refused ones, while the forward-pass test builds
 * a larger random one and sends both forms through NeuronOutputs.
 */
#include "mlp/scaling.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "mlp/trainer.h"
#include "runtime/random.h"

namespace bw::mlp {
namespace {

// Small whole multiples of this are exact floats, so {kTiny, 3·kTiny} has the exact mean 2·kTiny;
// its deviation of one kTiny lies below FLT_MIN and is replaced by 1.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// In the first row the squared distances from 2.5 sum to 5, so the deviation is sqrt(5 / 4) ≈
// 1.118034. Dividing by n − 1 would give {1, 3} about 1.414 instead of 1. The last row needs
// squares near 1.2e77, which double holds and single does not.
TEST(ScalingTest, TheScaleComesFromTheKeptValuesAndAConstantOneIsOnlyCentred) {
  const struct {
    const char* what;
    std::vector<float> values;
    std::vector<bool> leave_out;
    float mean, deviation;
  } cases[] = {
      {"all kept", {1, 2, 3, 4}, {}, 2.5f, 1.118034f},
      {"the last left out", {1, 2, 3, 100}, {false, false, false, true}, 2, 0.8164966f},
      {"population deviation", {1, 3}, {}, 2, 1},
      {"constant", {5, 5, 5}, {}, 5, 1},
      {"constant, not a binary fraction", {0.1f, 0.1f, 0.1f}, {}, 0.1f, 1},
      {"constant where kept", {-2, -2, 7}, {false, false, true}, -2, 1},
      {"deviation below the normal floats", {kTiny, 3 * kTiny}, {}, 2 * kTiny, 1},
      {"nothing kept", {3, 4}, {true, true}, 0, 1},
      {"nothing at all", {}, {}, 0, 1},
      {"largest magnitudes", {-FLT_MAX, FLT_MAX}, {}, 0, FLT_MAX},
  };
  for (const auto& c : cases) {
    const InputScale s = FitScale(c.values.data(), c.values.size(), c.leave_out);
    EXPECT_EQ(s.mean, c.mean) << c.what;
    EXPECT_EQ(s.deviation, c.deviation) << c.what;
  }
}

TEST(ScalingTest, StandardisingIsExactWhereItCanBeAndInfiniteBeyondTheRange) {
  EXPECT_EQ(Standardised(3, {2, 0.5f}), 2);
  EXPECT_EQ(Standardised(-1, {2, 1}), -3);
  EXPECT_EQ(Standardised(0.3f, {0.1f, 1}), static_cast<float>(double{0.3f} - double{0.1f}));
  // (3e38 + 3e38) / 0.5 = 1.2e39, which double carries but rounding to single turns into infinity.
  EXPECT_EQ(Standardised(3e38f, {-3e38f, 0.5f}), std::numeric_limits<float>::infinity());
}

// A 2-2-1 network with hand-set weights: tanh hidden, linear output.
Model Small() {
  // Weight takes the layer, the source and the target, so Weight(1, 1, 0) joins input 1 to hidden
  // neuron 0. The values are short binary fractions, which is what lets the fold be compared
  // exactly.
  Model m = ZeroModel({{2, 2, 1}, {Activation::kTanh, Activation::kLinear}});
  m.Weight(1, 0, 0) = 1;
  m.Weight(1, 0, 1) = -1;
  m.Weight(1, 1, 0) = 0.5f;
  m.Weight(1, 1, 1) = 2;
  m.Bias(1, 0) = 0.25f;
  m.Bias(1, 1) = -0.5f;
  m.Weight(2, 0, 0) = 3;
  m.Weight(2, 1, 0) = -0.75f;
  m.Bias(2, 0) = 0.125f;
  return m;
}

TEST(ScalingTest, FoldingIntoTheFirstLayerIsExactForPowersOfTwoAndUndoes) {
  const Scaling scaling{{1, -2}, {2, 0.5f}};
  std::string error;
  const std::optional<Model> folded = FoldScaling(Small(), scaling, error);
  ASSERT_TRUE(folded) << error;
  // w' = w / d; b' = b − Σ_i m_i·w'_i: 0.25 − (1·0.5 + (−2)·1) and −0.5 − (1·(−0.5) + (−2)·4).
  EXPECT_EQ(folded->Weight(1, 0, 0), 0.5f);
  EXPECT_EQ(folded->Weight(1, 0, 1), -0.5f);
  EXPECT_EQ(folded->Weight(1, 1, 0), 1);
  EXPECT_EQ(folded->Weight(1, 1, 1), 4);
  EXPECT_EQ(folded->Bias(1, 0), 1.75f);
  EXPECT_EQ(folded->Bias(1, 1), 8);
  // The layers above are as they were.
  EXPECT_EQ(folded->Weight(2, 0, 0), 3);
  EXPECT_EQ(folded->Weight(2, 1, 0), -0.75f);
  EXPECT_EQ(folded->Bias(2, 0), 0.125f);
  // Unfolding adds back what folding took off: 1.75 + (1·0.5 + (−2)·1) = 0.25 and 8 + (1·(−0.5) +
  // (−2)·4) = −0.5.
  const std::optional<Model> back = UnfoldScaling(*folded, scaling, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, Small());
}

TEST(ScalingTest, TheFoldedNetworkGivesOnRawInputsWhatTheNetworkGivesOnStandardisedOnes) {
  Random random(4);
  Model model = ZeroModel({{3, 8, 5, 2}, {Activation::kTanh, Activation::kLogistic, Activation::kLinear}});
  Initialize(model, random);
  for (int o = 0; o < 8; ++o)
    model.Bias(1, o) = 0.1f * static_cast<float>(o) - 0.3f;
  const Scaling scaling{{5.8433f, -1200, 0.001f}, {0.8253f, 310.7f, 3e-4f}};
  std::vector<float> raw, standardised;
  for (int n = 0; n < 50; ++n) {
    for (int i = 0; i < 3; ++i) {
      const float z = 4 * random.Next() - 2;
      const float x = static_cast<float>(scaling.mean[static_cast<std::size_t>(i)] +
                                         double{z} * scaling.deviation[static_cast<std::size_t>(i)]);
      raw.push_back(x);
      // Rounding x to single can shift it slightly from z's exact image, so the standardised input
      // is worked out from x again; using z would add that rounding to the difference measured
      // below.
      standardised.push_back(Standardised(
          x, {scaling.mean[static_cast<std::size_t>(i)], scaling.deviation[static_cast<std::size_t>(i)]}));
    }
  }
  std::string error;
  const std::optional<Model> folded = FoldScaling(model, scaling, error);
  ASSERT_TRUE(folded) << error;
  Workspace ws;
  const Floats ours = NeuronOutputs(model, standardised.data(), 50, ws).back();
  const Floats theirs = NeuronOutputs(*folded, raw.data(), 50, ws).back();
  ASSERT_EQ(ours.size(), theirs.size());
  // Folding rounds the first layer's parameters again, so the outputs agree only closely: within
  // 2e-5 up to magnitude 1 and in proportion above it, 1e-4 for an output of 5.
  for (std::size_t k = 0; k < ours.size(); ++k)
    EXPECT_NEAR(theirs[k], ours[k], 2e-5f * std::max(1.0f, std::abs(ours[k]))) << k;
}

TEST(ScalingTest, AFoldBeyondSinglePrecisionIsRefused) {
  Model big = Small();
  // 1e10 / 1e-30 when folding and 1e10 · 1e30 when unfolding both give 1e40, beyond FLT_MAX of
  // about 3.4e38.
  big.Weight(1, 0, 0) = 1e10f;
  std::string error;
  EXPECT_FALSE(FoldScaling(big, {{0, 0}, {1e-30f, 1}}, error));
  EXPECT_EQ(
      error,
      "the inputs' scaling cannot be folded into the first layer: a weight or bias would lie beyond the "
      "single-precision range");
  EXPECT_FALSE(UnfoldScaling(big, {{0, 0}, {1e30f, 1}}, error));
  EXPECT_EQ(
      error,
      "the inputs' scaling cannot be taken out of the first layer: a weight or bias would lie beyond the "
      "single-precision range");
}

}  // namespace
}  // namespace bw::mlp
