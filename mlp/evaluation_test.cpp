/*
 * Checks the class rules, the predictions, the confusion counts and the slices against numbers
 * small enough to work out by hand. The networks are single layers with weights set one by one, so
 * each expected output follows from a short sum. Predictions go on into the confusion counts as
 * they do in use, and one workspace serves networks of different shapes within a test.
 */
#include "mlp/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mlp/classes.h"

namespace bw::mlp {
namespace {

TEST(ClassesTest, EachClassHasTheTargetsItsOutputNeedsAndTheyChooseItBack) {
  const struct {
    Activation output;
    int classes, cls;
    std::vector<float> t;
  } cases[] = {
      {Activation::kSoftmax, 2, 1, {0, 1}},    {Activation::kSoftmax, 3, 0, {1, 0, 0}},
      {Activation::kTanh, 2, 0, {-1}},         {Activation::kTanh, 2, 1, {1}},
      {Activation::kLogistic, 2, 0, {0}},      {Activation::kLinear, 2, 1, {1}},
      {Activation::kTanh, 3, 2, {-1, -1, 1}},  {Activation::kLogistic, 3, 1, {0, 1, 0}},
      {Activation::kRelu, 4, 3, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Name(c.output)) + ", class " + std::to_string(c.cls) + " of " +
                 std::to_string(c.classes));
    // Stops the test on a wrong size, since ClassTargets below writes as many values as
    // ClassOutputs gives into a buffer sized by the expected row.
    ASSERT_EQ(ClassOutputs(c.output, c.classes), static_cast<int>(c.t.size()));
    std::vector<float> t(c.t.size());
    ClassTargets(c.output, c.classes, c.cls, t.data());
    EXPECT_EQ(t, c.t);
    // The round trip: the targets, read as if they were outputs, must choose the class they were
    // made from.
    EXPECT_EQ(ChosenClass(c.output, static_cast<int>(t.size()), t.data()), c.cls);
  }
  // One output: above the midpoint of the two targets; more: the largest, the first of equals.
  const struct {
    Activation output;
    std::vector<float> y;
    int cls;
  } outputs[] = {
      {Activation::kTanh, {0.01f}, 1},     {Activation::kTanh, {0}, 0},
      {Activation::kTanh, {-0.2f}, 0},     {Activation::kLogistic, {0.5f}, 0},
      {Activation::kLogistic, {0.51f}, 1}, {Activation::kSoftmax, {0.2f, 0.5f, 0.3f}, 1},
      {Activation::kLinear, {2, 7, 7}, 1},
  };
  for (const auto& c : outputs)
    EXPECT_EQ(ChosenClass(c.output, static_cast<int>(c.y.size()), c.y.data()), c.cls) << Name(c.output);
}

// x and t hold one sample after another, so their lengths must be the same number of rows times
// inputs and outputs; nothing here checks it.
Data Set(int inputs, int outputs, std::vector<float> x, std::vector<float> t) {
  Data d;
  d.inputs = inputs;
  d.outputs = outputs;
  d.x.assign(x.begin(), x.end());
  d.t.assign(t.begin(), t.end());
  return d;
}

TEST(EvaluationTest, EachSampleHasItsOutputsItsLossAndItsClass) {
  // y = x1 + 2·x2 + 0.5, linear, squared error: every number exact.
  Model line = ZeroModel({{2, 1}, {Activation::kLinear}});
  line.Weight(1, 0, 0) = 1;
  line.Weight(1, 1, 0) = 2;
  line.Bias(1, 0) = 0.5f;
  // The outputs are 1 + 2 + 0.5 = 3.5, 0 − 2 + 0.5 = −1.5 and 2 + 0.5 + 0.5 = 3; against the
  // targets 3, 0 and 3 the squared errors are 0.25, 2.25 and 0.
  const Data values = Set(2, 1, {1, 1, 0, -1, 2, 0.25f}, {3, 0, 3});
  Workspace ws;
  const Predictions p = Predict(line, Loss::kMse, values, false, ws);
  EXPECT_EQ(p.outputs, 1);
  EXPECT_EQ(std::vector<float>(p.y.begin(), p.y.end()), (std::vector<float>{3.5f, -1.5f, 3}));
  EXPECT_EQ(p.loss, (std::vector<float>{0.25f, 2.25f, 0}));
  EXPECT_TRUE(p.chosen.empty());

  // Two classes on one linear output (targets 1 and 0): class 1 above 0.5.
  Model identity = ZeroModel({{1, 1}, {Activation::kLinear}});
  identity.Weight(1, 0, 0) = 1;
  // The outputs equal the inputs, so the true classes 1, 0, 1, 0, 0 meet the choices 1, 1, 0, 0,
  // 0. The last sample lies on the midpoint and so counts as class 0.
  const Data two = Set(1, 1, {0.9f, 0.7f, 0.2f, -0.3f, 0.5f}, {1, 0, 1, 0, 0});
  const Predictions q = Predict(identity, Loss::kMse, two, true, ws);
  EXPECT_EQ(q.chosen, (std::vector<std::int32_t>{1, 1, 0, 0, 0}));
  const Confusion c = ConfusionOf(q, two, Activation::kLinear, 2);
  EXPECT_EQ(c.counts, (std::vector<std::int64_t>{2, 1, 1, 1}));  // [truth][chosen]
  EXPECT_EQ(c.Count(0, 1), 1);
  EXPECT_EQ(c.Total(), 5);
  EXPECT_EQ(c.Right(), 3);
  EXPECT_EQ(c.Accuracy(), 0.6);
}

TEST(EvaluationTest, SoftmaxClassesAreCountedByTheirLargestOutput) {
  // The identity into softmax: the chosen class is the largest input.
  Model m = ZeroModel({{3, 3}, {Activation::kSoftmax}});
  for (int i = 0; i < 3; ++i)
    m.Weight(1, i, i) = 1;
  // The true classes are 0, 1, 0, 2, 1 and the largest inputs are at 0, 1, 2, 0, 2: only the first
  // two samples are right, an accuracy of 2 / 5.
  const Data d =
      Set(3, 3, {5, 1, 1, 1, 5, 1, 1, 1, 5, 5, 1, 1, 1, 2, 3}, {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0});
  Workspace ws;
  const Predictions p = Predict(m, Loss::kCrossEntropy, d, true, ws);
  EXPECT_EQ(p.chosen, (std::vector<std::int32_t>{0, 1, 2, 0, 2}));
  // The sample's cross-entropy: ln Σ e^z − z_truth.
  EXPECT_NEAR(p.loss[0], std::log(std::exp(5.0) + 2 * std::exp(1.0)) - 5, 1e-6);
  // Same inputs as sample 0 in another order, but the true class has the sum 1 instead of 5, so
  // the loss is about 4.036 instead of 0.036.
  EXPECT_NEAR(p.loss[2], std::log(std::exp(5.0) + 2 * std::exp(1.0)) - 1, 1e-6);
  const Confusion c = ConfusionOf(p, d, Activation::kSoftmax, 3);
  EXPECT_EQ(c.counts, (std::vector<std::int64_t>{1, 0, 1, 0, 1, 1, 1, 0, 0}));
  EXPECT_NEAR(c.Accuracy(), 0.4, 1e-15);
  // NaN equals nothing, itself included, so the empty set needs isnan rather than a comparison.
  EXPECT_TRUE(std::isnan(ConfusionOf(Predict(m, Loss::kCrossEntropy, Set(3, 3, {}, {}), true, ws),
                                     Set(3, 3, {}, {}), Activation::kSoftmax, 3)
                             .Accuracy()));
}

TEST(EvaluationTest, ASliceHoldsTheOtherInputsAtZeroAndRunsTopToBottom) {
  // Input a is 2 and input b is 0, so each point reads (b, 0, a); swapping the two would show in
  // the values.
  const Floats x = SliceInputs(3, 2, 0, {-1, 1}, {0, 4}, 2, 2);
  // Cell centres: a at −0.5 and 0.5, b at 3 (the top row) and 1.
  EXPECT_EQ(std::vector<float>(x.begin(), x.end()),
            (std::vector<float>{3, 0, -0.5f, 3, 0, 0.5f, 1, 0, -0.5f, 1, 0, 0.5f}));
  Model m = ZeroModel({{3, 1}, {Activation::kLinear}});
  m.Weight(1, 0, 0) = 1;
  m.Weight(1, 1, 0) = 100;  // held at 0, so it never shows
  m.Weight(1, 2, 0) = -2;
  m.Bias(1, 0) = 0.25f;
  Workspace ws;
  // Each output is b − 2a + 0.25: the top row gives 3 + 1 + 0.25 = 4.25 and 3 − 1 + 0.25 = 2.25,
  // the bottom row 2.25 and 0.25.
  const Floats y = OutputSlice(m, 2, 0, {-1, 1}, {0, 4}, 2, 2, ws);
  EXPECT_EQ(std::vector<float>(y.begin(), y.end()), (std::vector<float>{4.25f, 2.25f, 2.25f, 0.25f}));
  const Data d = Set(2, 1, {1, -3, 4, 0.5f, -2, 9}, {0, 0, 0});
  EXPECT_EQ(InputRange(d, 0).lo, -2);
  EXPECT_EQ(InputRange(d, 0).hi, 4);
  EXPECT_EQ(InputRange(d, 1).lo, -3);
  EXPECT_EQ(InputRange(d, 1).hi, 9);
  // With no samples there is no first value to start from, and the range stays {0, 0}.
  EXPECT_EQ(InputRange(Set(2, 1, {}, {}), 1).hi, 0);
}

}  // namespace
}  // namespace bw::mlp
