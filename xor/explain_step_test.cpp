#include "xor/explain_step.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/random.h"
#include "xor/xor_network.h"

namespace bw {
namespace {

Neuron Make(float bias, float w1, float w2) {
  Neuron n;
  n.Bias = bias;
  n.Weights = {w1, w2};
  return n;
}

bool Same(const Neuron& a, const Neuron& b) {
  return a.Bias == b.Bias && a.Weights == b.Weights && a.Output == b.Output && a.Delta == b.Delta;
}

// The parts a stage names: neuron n's weight j, its bias, its error term (n: 0 and 1 hidden, 2 output).
XorPart W(int n, int j) {
  return {XorPart::Kind::Weight, n, j};
}
XorPart B(int n) {
  return {XorPart::Kind::Bias, n, 0};
}
using Values = std::vector<std::optional<XorPart>>;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// A hand-set network on row 3 (1, 0 → 0.9) at the learning rate 0.5, where the decay factor is
// above 0.99999 and so 1: both hidden nets are 0, so h1 = h2 = 0.5 and each slope 0.25; the
// output's net is 0, so o = 0.5. The output weight 8 carries the output delta back to hidden 1 as
// 0.25 × 8 × 0.1 = 0.2, which the clipping cuts to 0.15; hidden 2 gets 0.25 × (−0.25 × 0.1).
TEST(ExplainStepTest, HandSetStepWithAClippedHiddenDelta) {
  const XorNeurons network{Make(0, 0, 0.5f), Make(0.5f, -0.5f, 0.25f), Make(-3.875f, 8, -0.25f)};
  const ExplainedSample s = ExplainSample(network, 0.5, 3, 1, 0, 0.9);

  EXPECT_EQ(s.factor, 1.0);
  for (int n = 0; n < 3; ++n)
    EXPECT_TRUE(Same(s.decayed[n], network[n])) << n;
  EXPECT_EQ(s.in1, 1);
  EXPECT_EQ(s.in2, 0);
  EXPECT_EQ(s.target_single, 0.9f);

  EXPECT_EQ(s.forward[0].Output, 0.5f);
  EXPECT_EQ(s.forward[1].Output, 0.5f);
  EXPECT_EQ(s.forward[2].Output, 0.5f);

  // Output delta: 0.5 × 0.5 × (0.9f − 0.5), stored in single precision; never clipped here.
  const float d_out = static_cast<float>(0.25 * (static_cast<double>(0.9f) - 0.5));
  EXPECT_EQ(s.propagated[2].Delta, d_out);
  EXPECT_EQ(s.clipped[2].Delta, d_out);
  // Hidden deltas: slope 0.25 times the weight times the output delta, over one output.
  EXPECT_EQ(s.propagated[0].Delta, static_cast<float>(0.25 * (8.0 * d_out)));
  EXPECT_EQ(s.clipped[0].Delta, 0.15f);
  const float d2 = static_cast<float>(0.25 * (-0.25 * static_cast<double>(d_out)));
  EXPECT_EQ(s.propagated[1].Delta, d2);
  EXPECT_EQ(s.clipped[1].Delta, d2);

  // New values: old + (0.5 × input) × delta, the clipped delta for hidden 1.
  const auto updated = [](float w, double in, float d) {
    return static_cast<float>(static_cast<double>(w) + (0.5 * in) * static_cast<double>(d));
  };
  EXPECT_EQ(s.after[0].Weights[0], updated(0, 1, 0.15f));
  EXPECT_EQ(s.after[0].Weights[1], 0.5f);  // its input is 0
  EXPECT_EQ(s.after[0].Bias, updated(0, 1, 0.15f));
  EXPECT_EQ(s.after[1].Weights[0], updated(-0.5f, 1, d2));
  EXPECT_EQ(s.after[1].Bias, updated(0.5f, 1, d2));
  EXPECT_EQ(s.after[2].Weights[0], updated(8, 0.5, d_out));
  EXPECT_EQ(s.after[2].Weights[1], updated(-0.25f, 0.5, d_out));
  EXPECT_EQ(s.after[2].Bias, updated(-3.875f, 1, d_out));

  // The worked text writes these numbers out.
  const std::vector<ExplainStage> stages = ExplainStages(s);
  ASSERT_EQ(stages.size(), 13u);
  EXPECT_EQ(stages[0].title, "Weight decay");
  EXPECT_TRUE(Has(stages[0].lines, "the factor is above 0.99999, so it becomes 1: nothing decays"));
  EXPECT_TRUE(Has(stages[2].lines, "net = 0 + 0\u00b71 + 0.5\u00b70 = 0"));
  EXPECT_TRUE(Has(stages[3].lines, "net = 0.5 + (\u22120.5)\u00b71 + 0.25\u00b70 = 0"));
  EXPECT_TRUE(Has(stages[3].lines, "h2 = 1 / (1 + e^(\u2212net)) = 1 / (1 + e^0) = 0.5"));
  EXPECT_TRUE(Has(stages[4].lines, "net = \u22123.875 + 8\u00b70.5 + (\u22120.25)\u00b70.5 = 0"));
  EXPECT_TRUE(Has(stages[5].lines, "error = t \u2212 o = 0.9 \u2212 0.5 = 0.4"));
  // 0.9f is 0.8999999762, so t − o shows as 0.4 at seven digits and the delta as 0.09999999.
  EXPECT_TRUE(Has(stages[6].lines, "delta = 0.5 \u00d7 0.5 \u00d7 0.4 = 0.09999999"));
  EXPECT_EQ(stages[7].title, "Hidden delta 1");
  EXPECT_TRUE(Has(stages[7].lines, "slope = h1 \u00d7 (1 \u2212 h1) = 0.5 \u00d7 0.5 = 0.25 (held in single precision)"));
  EXPECT_TRUE(Has(stages[7].lines, "delta = slope \u00d7 average = 0.25 \u00d7 0.8 = 0.2"));
  EXPECT_TRUE(Has(stages[7].lines, "clipping: 0.2 is above 0.15 in size, so clipped to 0.15"));
  EXPECT_TRUE(Has(stages[8].lines, "clipping: \u22120.00625 is within the bound 0.15, so it stays"));
  EXPECT_TRUE(Has(stages[10].lines, "weight 1 = 0 + (0.5 \u00d7 1) \u00d7 0.15 = 0.075"));
  EXPECT_TRUE(Has(stages[10].lines, "a weight whose input is 0 does not change"));
  EXPECT_EQ(stages[12].title, "New values");
  // The diagram lights hidden 1's lines and bias while its net input is worked out.
  EXPECT_EQ(stages[2].lit, (std::vector<XorPart>{W(0, 0), W(0, 1), B(0)}));
  // Each line that works out one weight or bias names it, for setting it by hand: the output's
  // stage has a heading line, then its two weights and its bias.
  for (const ExplainStage& stage : stages)
    EXPECT_EQ(stage.values.size(), stage.lines.size()) << stage.title;
  EXPECT_EQ(stages[9].values, (Values{std::nullopt, W(2, 0), W(2, 1), B(2)}));
  EXPECT_EQ(stages[10].values, (Values{std::nullopt, W(0, 0), W(0, 1), B(0), std::nullopt}));
  EXPECT_EQ(stages[2].values, Values(stages[2].lines.size()));
}

// The decay at the learning rate 4 is the first thing a round's sample does.
TEST(ExplainStepTest, DecayAtTheFirstRoundsLearningRate) {
  const XorNeurons network{Make(0.25f, 0.5f, -0.5f), Make(0, 1, 1), Make(0.5f, 1, -1)};
  const ExplainedSample s = ExplainSample(network, 4, 1, 0, 0, 0.1);
  EXPECT_NEAR(s.factor, 0.99625168, 5e-9);
  EXPECT_EQ(s.decayed[0].Weights[0], static_cast<float>(0.5 * s.factor));
  EXPECT_EQ(s.decayed[2].Bias, static_cast<float>(0.5 * s.factor));
  const std::vector<ExplainStage> stages = ExplainStages(s);
  EXPECT_TRUE(Has(stages[0].lines, "hidden 1 weight 2: (\u22120.5) \u00d7 0.9962517 = \u22120.4981259"));
  // Two heading lines, then each neuron's two weights and bias.
  EXPECT_EQ(stages[0].values, (Values{std::nullopt, std::nullopt, W(0, 0), W(0, 1), B(0), W(1, 0), W(1, 1), B(1),
                                      W(2, 0), W(2, 1), B(2)}));
}

// Whatever the network, row and learning rate, the captured step ends where XorTrainSample does.
TEST(ExplainStepTest, EndsWhereTheEnginesSampleEnds) {
  Random random(99);
  Network engine(random);
  engine.DimensionNet(2, 2, 1);
  XorNetwork x(engine);
  const double cells[4][3] = {{0, 0, 0.1}, {0, 1, 0.9}, {1, 0, 0.9}, {1, 1, 0.1}};
  for (int trial = 0; trial < 40; ++trial) {
    x.RandomizeXor();
    for (Neuron* n : {&x.XorHidden[0], &x.XorHidden[1], &x.XorOut}) {
      for (float& w : n->Weights)
        w *= 12;  // large enough that hidden deltas meet the bound
    }
    engine.LearnRate = trial % 3 == 0 ? 4 : 0.3 + trial * 0.05;
    const int row = trial % 4;
    const XorNeurons before{x.XorHidden[0], x.XorHidden[1], x.XorOut};
    const ExplainedSample s = ExplainSample(before, engine.LearnRate, row + 1, cells[row][0], cells[row][1],
                                            cells[row][2]);
    x.XorTrainSample(cells[row][0], cells[row][1], cells[row][2]);
    EXPECT_TRUE(Same(s.after[0], x.XorHidden[0])) << trial;
    EXPECT_TRUE(Same(s.after[1], x.XorHidden[1])) << trial;
    EXPECT_TRUE(Same(s.after[2], x.XorOut)) << trial;
  }
}

TEST(ExplainStepTest, DivergedNetworkShowsItsValuesAsTheyAre) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const XorNeurons network{Make(nan, 0, 0), Make(0, 0, 0), Make(0, 1, 1)};
  const ExplainedSample s = ExplainSample(network, 1, 1, 0, 0, 0.1);
  EXPECT_TRUE(Diverged(s));
  const std::string text = ExplainText(s);
  EXPECT_NE(text.find("The network has diverged"), std::string::npos);
  EXPECT_NE(text.find("net = NaN + 0\u00b70 + 0\u00b70 = NaN"), std::string::npos);
  EXPECT_FALSE(Diverged(ExplainSample({Make(0, 0, 0), Make(0, 0, 0), Make(0, 1, 1)}, 1, 1, 0, 0, 0.1)));
}

TEST(ExplainStepTest, SevenSignificantDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {0.1183, "0.1183"},
      {-0.303, "\u22120.303"},
      {0.99625168, "0.9962517"},
      {1234567.8, "1234568"},
      {1e-8, "1e-08"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "\u2212Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sig7(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace bw
