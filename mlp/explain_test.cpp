/*
 * Checks the explained step in two ways: against worked numbers for a small network, and against
 * the update that training itself then makes. Both build a trainer over a single sample, so that
 * the explained step and a training epoch cover the same data.
 */
#include "mlp/explain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/random.h"

namespace bw::mlp {
namespace {

using A = Activation;

Trainer MakeTrainer(const Model& model, const Settings& settings, std::shared_ptr<const Data> data) {
  std::string error;
  std::optional<Trainer> trainer = Trainer::Make(model, settings, std::move(data), nullptr, Random(1), error);
  EXPECT_TRUE(trainer) << error;
  return *trainer;
}

// The worked 2-2-1 network of reference_test: tanh hidden, linear output, sample (1, −2), target 0.5,
// SGD at 0.1.
TEST(ExplainTest, OneSampleStepGivesTheWorkedNumbersLayerByLayer) {
  Model model = ZeroModel({{2, 2, 1}, {A::kTanh, A::kLinear}});
  // The order is W(1) row by row, one row per input, then b(1), W(2) and b(2). The first hidden
  // sum is therefore 0.5 · 1 + 0.125 · (−2) + 0.1 = 0.35.
  model.params.assign({0.5f, -0.25f, 0.125f, 0.75f, 0.1f, -0.2f, 1.5f, -0.5f, 0.25f});
  auto data = std::make_shared<Data>(Data{2, 1, {1, -2}, {0.5f}});
  Settings settings;
  settings.rate = 0.1f;
  const Trainer trainer = MakeTrainer(model, settings, data);
  const ExplainedStep step = ExplainStep(trainer, 0);
  EXPECT_EQ(step.inputs, (std::vector<float>{1, -2}));
  EXPECT_NEAR(step.loss, 0.5398179f, 1e-6);
  ASSERT_EQ(step.layers.size(), 2u);
  const ExplainedLayer& hidden = step.layers[0];
  EXPECT_NEAR(hidden.z[0], 0.35f, 1e-7);
  EXPECT_NEAR(hidden.z[1], -1.95f, 1e-7);
  EXPECT_NEAR(hidden.a[0], 0.3363755f, 1e-6);
  EXPECT_NEAR(hidden.delta[1], -0.05715166f, 1e-6);
  EXPECT_NEAR(hidden.weight_gradient[2], -3.909541f, 1e-5);  // input 2 to neuron 1
  EXPECT_NEAR(hidden.bias_gradient[0], 1.954771f, 1e-5);
  // The rate 0.1 times the gradient −3.909541 is subtracted, so the weight rises.
  EXPECT_NEAR(hidden.new_weights[2], 0.125f + 0.3909541f, 1e-6);
  EXPECT_NEAR(hidden.new_biases[0], 0.1f - 0.1954771f, 1e-6);
  const ExplainedLayer& output = step.layers[1];
  EXPECT_NEAR(output.a[0], 1.234723f, 1e-6);
  // The slope of the squared error at a linear output: 2 · (1.234723 − 0.5) = 1.469446.
  EXPECT_NEAR(output.delta[0], 1.469446f, 1e-6);
  EXPECT_NEAR(output.weight_gradient[1], -1.411138f, 1e-5);
  EXPECT_NEAR(output.new_weights[1], -0.5f + 0.1411138f, 1e-6);
  EXPECT_EQ(trainer.model(), model) << "explaining changes nothing";
}

// With a batch of one, the explained update is the step training takes, for every optimiser, from
// the moments as they stand.
TEST(ExplainTest, TheExplainedUpdateIsTheOneTrainingMakes) {
  for (Optimizer o : {Optimizer::kSgd, Optimizer::kMomentum, Optimizer::kAdam}) {
    Random random(4);
    Model model = ZeroModel({{3, 5, 2}, {A::kRelu, A::kSoftmax}});
    Initialize(model, random);
    // With one sample in the set, each epoch is a single update.
    auto data = std::make_shared<Data>(Data{3, 2, {0.5f, -1, 2}, {0, 1}});
    const Settings settings{Loss::kCrossEntropy, Regularization::kL1, 0.01f, o, 0.05f, 1};
    Trainer trainer = MakeTrainer(model, settings, data);
    // From zero moments, an explanation that ignored the trainer's moments could still match.
    trainer.TrainEpoch();  // moments that are not zero
    // Must come before the second epoch, which moves the parameters, moments and step count on
    // from the state being explained.
    const ExplainedStep step = ExplainStep(trainer, 0);
    trainer.TrainEpoch();
    for (int l = 1; l <= 2; ++l) {
      const ExplainedLayer& layer = step.layers[static_cast<std::size_t>(l - 1)];
      for (int o_ = 0; o_ < model.shape.widths[l]; ++o_) {
        EXPECT_NEAR(trainer.model().Bias(l, o_), layer.new_biases[static_cast<std::size_t>(o_)], 1e-6)
            << Name(o);
        // Weights lie by input first: in layer 1, input 2 to neuron 3 is at 2 · 5 + 3 = 13.
        for (int i = 0; i < model.shape.widths[l - 1]; ++i)
          EXPECT_NEAR(trainer.model().Weight(l, i, o_),
                      layer.new_weights[static_cast<std::size_t>(i * model.shape.widths[l] + o_)], 1e-6)
              << Name(o);
      }
    }
  }
}

}  // namespace
}  // namespace bw::mlp
