/*
 * Checks the small network against expected values worked out in the tests, mostly by exact float
 * comparison, so the order of double arithmetic and narrowing counts as behaviour. The fixture
 * shares one random source and one engine with the network, which lets tests replay draws, reshape
 * the engine and look at what a sample left there. Many tests snapshot the network first and
 * compare afterwards, both for what must change and for what must stay.
 */
#include "xor/xor_network.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/random.h"

namespace bw {
namespace {


// GoogleTest builds a new fixture for each test, so every test starts with a freshly sized engine
// and a zeroed network.
class XorNetworkTest : public ::testing::Test {
 protected:
  XorNetworkTest() { engine.DimensionNet(2, 2, 1); }

  // Distinct, easily told apart values in every field.
  void SetKnownWeights() {
    // The first neuron gets bias 0.1, weights 0.11 and -0.12, output 0.13 and delta -0.14; the
    // next ones start at 0.2 and 0.3. A swapped field or neuron therefore shows up as a mismatch.
    float v = 0.1f;
    for (Neuron* n : {&xn.XorHidden[0], &xn.XorHidden[1], &xn.XorOut}) {
      n->Bias = v;
      n->Weights = {v + 0.01f, -(v + 0.02f)};
      n->Output = v + 0.03f;
      n->Delta = -(v + 0.04f);
      v += 0.1f;
    }
  }

  // The order of these members matters: the engine is built on random and the network on the
  // engine, and members are constructed in declaration order.
  Random random{12345};
  Network engine{random};
  XorNetwork xn{engine};
};

// Compares exactly, including the length of the weight arrays. A NaN in any field makes the result
// false, even for a neuron compared with itself.
bool SameNeuron(const Neuron& a, const Neuron& b) {
  return a.Bias == b.Bias && a.Weights == b.Weights && a.Output == b.Output && a.Delta == b.Delta;
}

TEST_F(XorNetworkTest, StartsSizedWithZerosAndForwardGivesOneHalf) {
  for (const Neuron* n : {&xn.XorHidden[0], &xn.XorHidden[1], &xn.XorOut}) {
    EXPECT_EQ(n->Weights, (std::vector<float>{0, 0}));
    EXPECT_EQ(n->Bias, 0);
  }
  for (auto [x1, x2] : {std::pair{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {7.0, -3.0}}) {
    // With zero weights and biases every sum is 0 whatever the inputs, and sigmoid(0) is 0.5,
    // which single precision holds exactly.
    EXPECT_EQ(xn.XorForward(x1, x2), 0.5);
    EXPECT_EQ(xn.XorHidden[0].Output, 0.5f);
    EXPECT_EQ(xn.XorHidden[1].Output, 0.5f);
  }
}

TEST_F(XorNetworkTest, ForwardWithHandSetWeights) {
  xn.XorHidden[0].Bias = -0.5f;
  xn.XorHidden[0].Weights = {1.0f, 1.0f};
  xn.XorHidden[1].Bias = 1.5f;
  xn.XorHidden[1].Weights = {-1.0f, -2.0f};
  xn.XorOut.Bias = 0.25f;
  xn.XorOut.Weights = {2.0f, -1.0f};
  xn.XorOut.Delta = 0.125f;
  const Neuron before = xn.XorOut;

  // For inputs 1 and 0 the hidden sums are -0.5 + 1 = 0.5 and 1.5 - 1 = 0.5, so both outputs are
  // about 0.6225. The output sum is then 0.25 + 2 × 0.6225 - 0.6225, about 0.8725, and the result
  // about 0.705.
  const double out = xn.XorForward(1, 0);
  // Narrowed to float before it enters the output sum, as XorForward does; keeping it in double
  // could change the last bit of o.
  const float h1 = static_cast<float>(1 / (1 + std::exp(-0.5)));
  const float h2 = static_cast<float>(1 / (1 + std::exp(-0.5)));
  const float o = static_cast<float>(1 / (1 + std::exp(-(0.25 + 2.0 * h1 - 1.0 * h2))));
  EXPECT_EQ(xn.XorHidden[0].Output, h1);
  EXPECT_EQ(xn.XorHidden[1].Output, h2);
  EXPECT_EQ(xn.XorOut.Output, o);
  EXPECT_EQ(out, static_cast<double>(o));
  // Evaluation writes outputs only.
  EXPECT_EQ(xn.XorOut.Bias, before.Bias);
  EXPECT_EQ(xn.XorOut.Weights, before.Weights);
  EXPECT_EQ(xn.XorOut.Delta, before.Delta);
}

TEST_F(XorNetworkTest, RandomizeDrawsWeightsThenBiasPerNeuronInOrder) {
  xn.XorOut.Output = 0.7f;
  xn.XorHidden[1].Delta = -0.01f;
  Random replay{777};
  // Reseeding puts both generators in the same state, whatever was drawn from random while the
  // fixture was built.
  random.Seed(777);
  xn.RandomizeXor();
  auto next = [&] { return static_cast<float>(static_cast<double>(1.0f * replay.Next()) - 0.5); };
  for (const Neuron* n : {&xn.XorHidden[0], &xn.XorHidden[1], &xn.XorOut}) {
    const float w1 = next();
    const float w2 = next();
    const float b = next();
    EXPECT_EQ(n->Weights[0], w1);
    EXPECT_EQ(n->Weights[1], w2);
    EXPECT_EQ(n->Bias, b);
    for (float v : {w1, w2, b}) {
      EXPECT_GE(v, -0.5f);
      EXPECT_LT(v, 0.5f);
    }
  }
  EXPECT_EQ(xn.XorOut.Output, 0.7f);
  EXPECT_EQ(xn.XorHidden[1].Delta, -0.01f);
  EXPECT_EQ(random.Next(), replay.Next());  // exactly nine draws
}

TEST(XorDecayFactorTest, KnownLearningRates) {
  EXPECT_NEAR(XorNetwork::DecayFactor(4), 0.99625168, 1e-8);
  // The distance from 0.3 is 2 here, so the factor is 1 - 16 × 0.00002 = 0.99968.
  EXPECT_NEAR(XorNetwork::DecayFactor(2.3), 0.99968, 1e-8);
  EXPECT_NEAR(XorNetwork::DecayFactor(0), 0.99999984, 1e-8);
  // The constants are the single-precision 0.3 and 0.00002.
  const double d = 4.0 - 0.30000001192092896;
  // This comparison is exact, so it tells single-precision constants from double ones, which the
  // tolerance of 1e-8 above may not.
  EXPECT_EQ(XorNetwork::DecayFactor(4), 1 - std::pow(d, 4) * 0.000019999999494757503);
  // Within about 0.8409 of 0.3 the factor rounds up to 1 in DecayXor.
  for (double rate : {0.0, 0.3, 0.8, 1.14}) {
    double f = XorNetwork::DecayFactor(rate);
    EXPECT_GT(f, 0.99999) << rate;
  }
  // At 1.15 the distance is 0.85, and 0.85^4 × 0.00002 is about 0.0000104, just enough to fall
  // below the cutoff. At 1.14 it is about 0.00000996, just too little.
  EXPECT_LT(XorNetwork::DecayFactor(1.15), 0.99999);
}

TEST_F(XorNetworkTest, DecayXorSnapsFactorsAboveTheThresholdToOne) {
  SetKnownWeights();
  // The copy has its own neurons but refers to the same engine, so it serves as a snapshot of the
  // XOR side only.
  const XorNetwork before = xn;
  double factor = 0.999995;
  xn.DecayXor(factor);
  EXPECT_EQ(factor, 1.0);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(SameNeuron(xn.XorHidden[i], before.XorHidden[i]));
  EXPECT_TRUE(SameNeuron(xn.XorOut, before.XorOut));

  factor = 0.99999;  // not strictly above: scales
  xn.DecayXor(factor);
  EXPECT_EQ(factor, 0.99999);
  EXPECT_EQ(xn.XorOut.Bias, static_cast<float>(static_cast<double>(before.XorOut.Bias) * 0.99999));
  EXPECT_EQ(xn.XorHidden[1].Weights[1],
            static_cast<float>(static_cast<double>(before.XorHidden[1].Weights[1]) * 0.99999));
  EXPECT_EQ(xn.XorHidden[1].Output, before.XorHidden[1].Output);  // outputs and deltas stay
  EXPECT_EQ(xn.XorHidden[1].Delta, before.XorHidden[1].Delta);
}

TEST_F(XorNetworkTest, CopyThereAndBackLeavesNetworkUnchangedAndIndependent) {
  SetKnownWeights();
  const XorNetwork before = xn;
  xn.CopyToNewNet();
  EXPECT_TRUE(SameNeuron(engine.HiddenLayer[0], xn.XorHidden[0]));
  EXPECT_TRUE(SameNeuron(engine.HiddenLayer[1], xn.XorHidden[1]));
  EXPECT_TRUE(SameNeuron(engine.OutputLayer[0], xn.XorOut));
  xn.CopyFromNewNet();
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(SameNeuron(xn.XorHidden[i], before.XorHidden[i]));
  EXPECT_TRUE(SameNeuron(xn.XorOut, before.XorOut));

  // Writing to one side after the copies, first in the engine and then in the network, would
  // expose weight storage shared between them.
  engine.HiddenLayer[0].Weights[0] = 42;
  engine.OutputLayer[0].Bias = 43;
  EXPECT_TRUE(SameNeuron(xn.XorHidden[0], before.XorHidden[0]));
  EXPECT_TRUE(SameNeuron(xn.XorOut, before.XorOut));
  xn.XorHidden[1].Weights[1] = 44;
  EXPECT_NE(engine.HiddenLayer[1].Weights[1], 44);
}

// An engine sized 2-2-1 but changed in one place afterwards is refused as well.
TEST_F(XorNetworkTest, CopiesAndSamplesRefuseAnAlmostTwoTwoOneEngine) {
  // Each change makes a single array one entry too long or too short, so a shape check that
  // skipped that array would let the case through.
  const struct {
    const char* name;
    void (*change)(Network&);
  } cases[] = {
      {"a third input", [](Network& n) { n.Inputs.push_back(0); }},
      {"a second target", [](Network& n) { n.Targets.push_back(0); }},
      {"a third hidden weight", [](Network& n) { n.HiddenLayer[1].Weights.push_back(0); }},
      {"one output weight", [](Network& n) { n.OutputLayer[0].Weights.pop_back(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sizing again for each case keeps the previous case's change from being the reason for the
    // refusal.
    engine.DimensionNet(2, 2, 1);
    engine.LearnRate = 1;
    c.change(engine);
    SetKnownWeights();
    const XorNetwork before = xn;
    const Network engine_before = engine;
    xn.CopyToNewNet();
    xn.XorTrainSample(1, 0, 0.9);
    xn.CopyFromNewNet();
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(engine.HiddenLayer[k].Weights, engine_before.HiddenLayer[k].Weights);
      EXPECT_EQ(engine.HiddenLayer[k].Bias, engine_before.HiddenLayer[k].Bias);
      EXPECT_TRUE(SameNeuron(xn.XorHidden[k], before.XorHidden[k]));
    }
    EXPECT_EQ(engine.OutputLayer[0].Weights, engine_before.OutputLayer[0].Weights);
    EXPECT_TRUE(SameNeuron(xn.XorOut, before.XorOut));
  }
}

TEST_F(XorNetworkTest, CopiesAndSamplesRefuseAnEngineOfAnotherShape) {
  SetKnownWeights();
  const XorNetwork before = xn;
  engine.DimensionNet(32, 10, 5);
  engine.LearnRate = 1;
  engine.HiddenLayer[0].Weights[5] = 0.25f;
  const Network engine_before = engine;

  xn.CopyToNewNet();
  xn.XorTrainSample(1, 0, 0.9);
  engine.HiddenLayer[0].Bias = 0.5f;  // would show up in the XOR network if copied back
  xn.CopyFromNewNet();
  EXPECT_EQ(engine.HiddenLayer[0].Weights, engine_before.HiddenLayer[0].Weights);
  // Ten hidden neurons give each output neuron ten weights; a copy into the engine would have cut
  // this array to two.
  EXPECT_EQ(engine.OutputLayer[0].Weights.size(), 10u);
  EXPECT_TRUE(SameNeuron(xn.XorHidden[0], before.XorHidden[0]));
  EXPECT_TRUE(SameNeuron(xn.XorOut, before.XorOut));

  // With the hidden layer empty, a copy without the shape check would index past its end.
  engine.EraseNet();
  xn.CopyToNewNet();
  xn.XorTrainSample(1, 0, 0.9);
  xn.CopyFromNewNet();
  EXPECT_TRUE(engine.HiddenLayer.empty());
  EXPECT_TRUE(SameNeuron(xn.XorOut, before.XorOut));
}

TEST_F(XorNetworkTest, SampleRoundsInputsHalfToEvenAndKeepsTargetSingle) {
  // Ties go to the even neighbour: 0.5 gives 0 and 2.5 gives 2, where rounding half up would give
  // 1 and 3. The second sample covers 1.5, which goes up to 2, and -0.5, which goes to 0.
  xn.XorTrainSample(0.5, 2.5, 0.9);
  EXPECT_EQ(engine.Inputs, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(engine.Targets[0], 0.9f);
  xn.XorTrainSample(1.5, -0.5, 0.1);
  EXPECT_EQ(engine.Inputs, (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(engine.Targets[0], 0.1f);
  xn.XorTrainSample(1e30, -1e30, 0);
  EXPECT_EQ(engine.Inputs, (std::vector<std::int32_t>{2147483647, -2147483647 - 1}));
}

// With input 1 at 0 the engine's update leaves the hidden weights of input 1 alone, so what arrives in
// the network is exactly the decayed weight.
TEST_F(XorNetworkTest, SampleDecaysBeforeCopyingIntoTheEngine) {
  // The two rates take different paths through DecayXor. Rate 4 gives about 0.99625 and scales;
  // rate 0.8 gives 1 - 0.0625 × 0.00002, about 0.99999875, which is above the cutoff and becomes
  // 1.
  for (double rate : {4.0, 0.8}) {
    xn.RandomizeXor();
    engine.LearnRate = rate;
    const XorNetwork before = xn;
    double factor = XorNetwork::DecayFactor(rate);
    xn.XorTrainSample(0, 1, 0.9);
    for (int i = 0; i < 2; ++i) {
      const float expected =
          rate == 4.0 ? static_cast<float>(static_cast<double>(before.XorHidden[i].Weights[0]) * factor)
                      : before.XorHidden[i].Weights[0];
      EXPECT_EQ(xn.XorHidden[i].Weights[0], expected) << rate;
      EXPECT_EQ(engine.HiddenLayer[i].Weights[0], expected) << rate;
    }
  }
  EXPECT_NEAR(XorNetwork::DecayFactor(4), 0.99625168, 1e-8);
}

TEST_F(XorNetworkTest, SamplesLowerTheErrorAndCopyDeltasBack) {
  xn.RandomizeXor();
  engine.LearnRate = 0.5;
  const double first = std::fabs(xn.XorForward(1, 0) - 0.9);
  // The same sample is repeated, so this shows the error falling for one input pair, not that the
  // network learns XOR.
  for (int i = 0; i < 20; ++i)
    xn.XorTrainSample(1, 0, 0.9);
  EXPECT_LT(std::fabs(xn.XorForward(1, 0) - 0.9), first);
  EXPECT_GT(xn.XorOut.Delta, 0);  // output below 0.9 gives a positive error term
  EXPECT_LE(xn.XorOut.Delta, 0.15f);
  // Equal deltas show that CopyOut brings back the error term as well as the weights.
  EXPECT_EQ(xn.XorOut.Delta, engine.OutputLayer[0].Delta);
}

// Huge learning rates and targets drive the weights to infinities and NaN; nothing may be undefined.
TEST_F(XorNetworkTest, HostileValuesStayDefined) {
  xn.RandomizeXor();
  // Such rates push the decay factor far below zero or to minus infinity. That is not above the
  // cutoff, so DecayXor multiplies the weights by it, and zero times infinity gives NaN.
  for (double rate : {2e30, -1e300, std::numeric_limits<double>::infinity()}) {
    engine.LearnRate = rate;
    for (double target : {1e30, -1e30, 1e300, -1e300}) {
      xn.XorTrainSample(1, 1, target);
      xn.XorTrainSample(1e300, -1e300, target);
      const double out = xn.XorForward(1, 1);
      // Once a weight is NaN the output may be NaN too; any other result must lie in the sigmoid's
      // range, both ends included because of rounding.
      EXPECT_TRUE(std::isnan(out) || (out >= 0 && out <= 1));
    }
  }
  double factor = -1e300;
  xn.DecayXor(factor);
  xn.DampXor();
}

TEST_F(XorNetworkTest, DampAndClearTouchEveryField) {
  SetKnownWeights();
  const XorNetwork before = xn;
  xn.DampXor();
  auto damp = [](float v) { return static_cast<float>(static_cast<double>(v) * 0.75); };
  // Indices 0 and 1 stand for the hidden neurons and 2 for the output, so one loop covers all
  // three.
  for (int i = 0; i < 3; ++i) {
    const Neuron& n = i < 2 ? xn.XorHidden[i] : xn.XorOut;
    const Neuron& b = i < 2 ? before.XorHidden[i] : before.XorOut;
    EXPECT_EQ(n.Bias, damp(b.Bias));
    EXPECT_EQ(n.Delta, damp(b.Delta));
    EXPECT_EQ(n.Output, damp(b.Output));
    EXPECT_EQ(n.Weights, (std::vector<float>{damp(b.Weights[0]), damp(b.Weights[1])}));
  }
  xn.ClearXor();
  Neuron zero;
  // SameNeuron compares array lengths too, so the two zeros also check that ClearXor keeps both
  // entries instead of emptying the array.
  zero.Weights = {0, 0};
  for (const Neuron* n : {&xn.XorHidden[0], &xn.XorHidden[1], &xn.XorOut})
    EXPECT_TRUE(SameNeuron(*n, zero));
}

}  // namespace
}  // namespace bw
