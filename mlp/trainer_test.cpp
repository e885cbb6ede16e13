/*
 * Tests the trainer from outside, comparing its state after training, copying, restoring or a
 * refused change. In most tests a helper builds a seeded problem and network, a second one turns
 * them into a trainer, and epochs then run on it. Runs that must agree bit for bit are compared
 * exactly, while the two comparisons with the double-precision reference allow a small tolerance.
 * Copies taken beforehand show what must stay unchanged after a refusal or a diverged epoch.
 */
#include "mlp/trainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mlp/problems.h"
#include "mlp/reference.h"
#include "runtime/random.h"

namespace bw::mlp {
namespace {

using A = Activation;

// The playground's defaults: 2-4-2-1 tanh on the spiral, 500 points, half of them for training.
struct Ingredients {
  // Shared and read-only, so copies of the ingredients point at the same sets; a test that wants a
  // damaged set clones the Data first and swaps the pointer.
  std::shared_ptr<const Data> train, test;
  Model model;
  Settings settings;
};

// One generator draws the points, then the split, then the starting weights. The order of these
// calls is therefore part of what a seed means: moving one changes the data or the network of the
// tests using it.
Ingredients Spiral(std::uint64_t seed, Settings settings = {},
                   Shape shape = {{2, 4, 2, 1}, {A::kTanh, A::kTanh, A::kTanh}}) {
  Random random(seed);
  const std::vector<Point> points = MakePoints(Problem::kSpiral, 500, 0.1f, random);
  const Split split = SplitPoints(points.size(), 50, random);
  const A out = shape.activations.back();
  Ingredients run{
      std::make_shared<const Data>(MakeData(points, split.train, Problem::kSpiral, kX1 | kX2, out)),
      std::make_shared<const Data>(MakeData(points, split.test, Problem::kSpiral, kX1 | kX2, out)),
      ZeroModel(shape), settings};
  Initialize(run.model, random);
  return run;
}

// The seed here feeds only the trainer's own generator, which shuffles the epochs; it is
// independent of the seed that made the data and weights. With the default, two trainers made from
// equal ingredients also see their samples in the same order.
Trainer Make(const Ingredients& run, std::uint64_t seed = 1) {
  std::string error;
  std::optional<Trainer> trainer =
      Trainer::Make(run.model, run.settings, run.train, run.test, Random(seed), error);
  EXPECT_TRUE(trainer) << error;
  return *trainer;
}

TEST(TrainerTest, ASeededRunRepeatsAndASnapshotGoesOnBitForBit) {
  for (Optimizer o : {Optimizer::kSgd, Optimizer::kMomentum, Optimizer::kAdam}) {
    Settings settings;
    settings.optimizer = o;
    settings.rate = o == Optimizer::kAdam ? 0.01f : 0.03f;
    // Both trainers are built from scratch rather than one copied from the other, so their
    // equality after five epochs tests the seeding and not the copying.
    Trainer a = Make(Spiral(3, settings)), b = Make(Spiral(3, settings));
    for (int e = 0; e < 5; ++e) {
      a.TrainEpoch();
      b.TrainEpoch();
    }
    EXPECT_EQ(a.model(), b.model()) << Name(o);
    const Trainer snapshot = a;
    for (int e = 0; e < 5; ++e)
      a.TrainEpoch();
    // Trains a second copy, leaving the snapshot at epoch 5 for the last comparison below.
    Trainer resumed = snapshot;
    for (int e = 0; e < 5; ++e)
      resumed.TrainEpoch();
    EXPECT_EQ(resumed.model(), a.model()) << Name(o);
    EXPECT_EQ(resumed.first_moments(), a.first_moments()) << Name(o);
    EXPECT_EQ(resumed.second_moments(), a.second_moments()) << Name(o);
    EXPECT_EQ(resumed.epoch(), 10);
    EXPECT_EQ(resumed.random().GetState(), a.random().GetState());
    // Guards against an empty success: if training changed nothing, the equalities above would
    // hold as well.
    EXPECT_NE(resumed.model(), snapshot.model());
  }
}

TEST(TrainerTest, ARunPutTogetherAgainFromItsSavedPiecesGoesOnBitForBit) {
  Settings settings;
  settings.optimizer = Optimizer::kAdam;
  settings.rate = 0.01f;
  const Ingredients run = Spiral(5, settings);
  Trainer a = Make(run);
  for (int e = 0; e < 3; ++e) {
    a.TrainEpoch();
    (void)a.TestLoss();  // measuring between epochs changes nothing to come
  }
  std::string error;
  // Make takes the network, settings and generator as they stand after three epochs, but has no
  // arguments for the moments or the counts; Resume must supply those before the next epoch, or
  // Adam would start afresh.
  std::optional<Trainer> b = Trainer::Make(a.model(), a.settings(), run.train, run.test, a.random(), error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->Resume(a.first_moments(), a.second_moments(), a.steps(), a.epoch()), "");
  // A control that trains the same epochs without ever measuring a loss; if TestLoss disturbed the
  // generator or the moments, it would part from the first trainer.
  Trainer untouched = Make(run);
  for (int e = 0; e < 3; ++e)
    untouched.TrainEpoch();
  for (int e = 0; e < 4; ++e) {
    a.TrainEpoch();
    b->TrainEpoch();
    untouched.TrainEpoch();
  }
  EXPECT_EQ(b->model(), a.model());
  EXPECT_EQ(untouched.model(), a.model());
  EXPECT_EQ(b->second_moments(), a.second_moments());
  EXPECT_EQ(b->steps(), a.steps());
  EXPECT_EQ(b->epoch(), 7);

  // What does not suit is refused, and nothing changes.
  const std::size_t n = a.model().params.size();
  // Each row breaks one rule: Adam's second moments missing, then one value too long, then right
  // lengths holding NaN, then a negative update count, then a negative epoch.
  const struct {
    std::size_t m, v;
    float value;
    std::int64_t steps, epoch;
    const char* error;
  } cases[] = {
      {n, 0, 0, 1, 1, "adam keeps"},
      {n, n + 1, 0, 1, 1, "adam keeps"},
      {n, n, std::numeric_limits<float>::quiet_NaN(), 1, 1, "must be finite"},
      {n, n, 0, -1, 1, "cannot be below 0"},
      {n, n, 0, 1, -1, "cannot be below 0"},
  };
  for (const auto& c : cases) {
    const std::string refused = b->Resume(Floats(c.m, c.value), Floats(c.v, c.value), c.steps, c.epoch);
    EXPECT_NE(refused.find(c.error), std::string::npos) << refused;
    // The rows offer an epoch of 1 or -1, so 7 (3 epochs restored and 4 trained) shows that a
    // refused call stored nothing.
    EXPECT_EQ(b->epoch(), 7);
    EXPECT_EQ(b->first_moments(), a.first_moments());
  }
}

TEST(TrainerTest, TrainingLowersTheLossOfEveryOptimizer) {
  for (Optimizer o : {Optimizer::kSgd, Optimizer::kMomentum, Optimizer::kAdam}) {
    Settings settings;
    settings.optimizer = o;
    settings.rate = o == Optimizer::kAdam ? 0.01f : 0.03f;
    Trainer trainer = Make(Spiral(4, settings, {{2, 8, 8, 1}, {A::kTanh, A::kTanh, A::kTanh}}));
    const double before = trainer.TrainingLoss();
    for (int e = 0; e < 50; ++e)
      EXPECT_FALSE(trainer.TrainEpoch().diverged);
    // Asks for a drop of more than a fifth, so that a tiny chance improvement does not pass.
    EXPECT_LT(trainer.TrainingLoss(), 0.8 * before) << Name(o);
    EXPECT_TRUE(std::isfinite(trainer.TestLoss()));
  }
}

// The trainer's epoch against the reference form doing the same: the same order, one update per
// batch with the last one short, the optimiser's formulas. 27 samples in batches of 10.
TEST(TrainerTest, AnEpochIsTheReferenceStepOverTheShuffledBatches) {
  for (Optimizer o : {Optimizer::kSgd, Optimizer::kMomentum, Optimizer::kAdam}) {
    Settings settings{Loss::kCrossEntropy, Regularization::kL2, 0.01f, o, 0.05f, 10};
    Random random(8);
    auto data = std::make_shared<Data>();
    data->inputs = 3;
    data->outputs = 2;
    for (int n = 0; n < 27; ++n) {
      for (int i = 0; i < 3; ++i)
        data->x.push_back(2 * random.Next() - 1);
      // Targets are one-hot and alternate, (1, 0) for even rows and (0, 1) for odd ones, which
      // suits the softmax output with cross-entropy.
      data->t.push_back(n % 2 == 0 ? 1.0f : 0.0f);
      data->t.push_back(n % 2 == 0 ? 0.0f : 1.0f);
    }
    Model model = ZeroModel({{3, 6, 2}, {A::kRelu, A::kSoftmax}});
    Initialize(model, random);
    std::string error;
    // A null test set is accepted and stands for having none.
    std::optional<Trainer> trainer = Trainer::Make(model, settings, data, nullptr, Random(21), error);
    ASSERT_TRUE(trainer) << error;
    trainer->TrainEpoch();

    // The same epoch in double precision: the order the generator gives, then batches of 10, 10, 7.
    Random order_random(21);
    // Repeats the trainer's shuffle with a generator of the same seed. For k from 26 down to 1 it
    // draws one number and subtracts 1 to get the index to swap with, so the number and order of
    // draws must match the trainer's exactly.
    std::vector<std::uint32_t> order(27);
    for (std::uint32_t k = 0; k < 27; ++k)
      order[k] = k;
    for (std::size_t k = 26; k >= 1; --k)
      std::swap(order[k],
                order[static_cast<std::size_t>(order_random.OneTo(static_cast<std::int32_t>(k + 1)) - 1)]);
    // The moments start at zero, as in a new trainer, and carry over from batch to batch;
    // resetting them inside the loop would break momentum and Adam.
    std::vector<double> p(model.params.begin(), model.params.end()), m(p.size()), v(p.size());
    std::int64_t step = 0;
    // The batches start at 0, 10 and 20, and the last holds min(10, 27 - 20) = 7 samples.
    for (std::size_t first = 0; first < 27; first += 10) {
      const int B = static_cast<int>(std::min<std::size_t>(10, 27 - first));
      std::vector<double> x, t;
      for (int n = 0; n < B; ++n) {
        // The order holds row numbers, so row 5 takes inputs 15 to 17 and targets 10 and 11.
        const std::uint32_t row = order[first + static_cast<std::size_t>(n)];
        x.insert(x.end(), data->x.begin() + row * 3, data->x.begin() + row * 3 + 3);
        t.insert(t.end(), data->t.begin() + row * 2, data->t.begin() + row * 2 + 2);
      }
      const Gradient<double> g = ReferenceGradient<double>(model.shape, p.data(), x.data(), t.data(), B,
                                                           {Loss::kCrossEntropy, Regularization::kL2, 0.01});
      // The step is raised before use and runs 1, 2, 3; Adam's bias correction 1 − β^t would be 0
      // at step 0.
      OptimizerUpdate<double>(o, 0.05, p.data(), g.g.data(), m.data(), v.data(), p.size(), ++step);
    }
    EXPECT_EQ(trainer->steps(), 3);
    for (std::size_t k = 0; k < p.size(); ++k)
      EXPECT_NEAR(trainer->model().params[k], p[k], 1e-5) << Name(o) << " parameter " << k;
  }
}

TEST(TrainerTest, BadInputIsRefusedWithAReasonAndNothingChanges) {
  const Ingredients good = Spiral(1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* message;
    Ingredients run;
  };
  std::vector<Case> cases;
  // Starts each case from a fresh copy of the good ingredients, so faults do not add up from one
  // case to the next.
  auto with = [&](const char* message, auto change) {
    Ingredients run = good;
    change(run);
    cases.push_back({message, run});
  };
  with("the learning rate must be a finite number above 0, not 0",
       [](Ingredients& r) { r.settings.rate = 0; });
  with("the learning rate must be a finite number above 0, not NaN",
       [&](Ingredients& r) { r.settings.rate = nan; });
  with("the learning rate must be a finite number above 0, not Infinity",
       [&](Ingredients& r) { r.settings.rate = inf; });
  with("the learning rate must be a finite number above 0, not -0.5",
       [](Ingredients& r) { r.settings.rate = -0.5f; });
  with("the regularization rate must be a finite number of 0 or more, not -1",
       [](Ingredients& r) { r.settings.reg_rate = -1; });
  with("a batch holds at least 1 sample, not 0", [](Ingredients& r) { r.settings.batch = 0; });
  with("cross-entropy needs a logistic or softmax output, not tanh",
       [](Ingredients& r) { r.settings.loss = Loss::kCrossEntropy; });
  // 19 sizes are the input, 17 hidden layers and the output; the 18 activations leave out the
  // input.
  with("a network has 0 to 16 hidden layers, not 17", [](Ingredients& r) {
    r.model = ZeroModel({std::vector<int>(19, 2), std::vector<A>(18, A::kTanh)});
  });
  // Only the shape is replaced and the parameters keep their old count, so the expected message
  // requires the shape to be checked first.
  with("hidden layer 1 has 4097 neurons; a layer has 1 to 4096", [](Ingredients& r) {
    r.model.shape = {{2, 4097, 1}, {A::kTanh, A::kTanh}};
  });
  with("hidden layer 1 has 0 neurons; a layer has 1 to 4096", [](Ingredients& r) {
    r.model.shape = {{2, 0, 1}, {A::kTanh, A::kTanh}};
  });
  with("hidden layer 1 uses softmax, which only the output layer can use", [](Ingredients& r) {
    r.model = ZeroModel({{2, 4, 1}, {A::kSoftmax, A::kTanh}});
  });
  with("a softmax output needs 2 or more outputs", [](Ingredients& r) {
    r.model = ZeroModel({{2, 1}, {A::kSoftmax}});
  });
  // Indices count from 0 and messages from 1: input 1 and neuron 2 here are reported as input 2
  // and neuron 3.
  with("the weight from input 2 to neuron 3 of layer 1 is not a finite number",
       [&](Ingredients& r) { r.model.Weight(1, 1, 2) = nan; });
  with("the training set: input 2 of sample 7 is not a finite number", [&](Ingredients& r) {
    auto d = std::make_shared<Data>(*r.train);
    // With two inputs per sample, 13 = 6 · 2 + 1 is the second input of the seventh sample.
    d->x[13] = inf;
    r.train = d;
  });
  with("the test set: target 1 of sample 3 is not a finite number", [&](Ingredients& r) {
    auto d = std::make_shared<Data>(*r.test);
    d->t[2] = nan;
    r.test = d;
  });
  with("the training set has 3 inputs and 1 targets per sample; the network has 2 inputs and 1 outputs",
       [](Ingredients& r) {
         auto d = std::make_shared<Data>(*r.train);
         // The resize must come before the new input count, because Size() divides by it. 250
         // samples grow from 500 to 750 values; with the count set first, Size() would give 166
         // and leave only 498.
         d->x.resize(d->Size() * 3);
         d->inputs = 3;
         r.train = d;
         r.test = nullptr;
       });
  with("the training set is empty", [](Ingredients& r) {
    r.train = std::make_shared<Data>(Data{2, 1, {}, {}});
  });
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Trainer::Make(c.run.model, c.run.settings, c.run.train, c.run.test, Random(1), error));
    EXPECT_EQ(error, c.message);
  }

  // A trainer that exists refuses the same, changing nothing.
  Trainer trainer = Make(good);
  trainer.TrainEpoch();
  const Trainer before = trainer;
  Settings bad = good.settings;
  bad.batch = 0;
  EXPECT_EQ(trainer.SetSettings(bad), "a batch holds at least 1 sample, not 0");
  EXPECT_EQ(trainer.SetParameter(1, 0, 0, inf), "a weight must be a finite number");
  // Layer 3 has a single neuron, so index 1 is just past the end; likewise index 4 below, as layer
  // 2 has four inputs.
  EXPECT_EQ(trainer.SetParameter(3, 0, 1, 1), "layer 3 has no neuron 2");
  EXPECT_EQ(trainer.SetParameter(4, 0, 0, 1), "there is no layer 4 of weights");
  EXPECT_EQ(trainer.SetParameter(2, 4, 0, 1), "layer 2 has no input 5");
  EXPECT_EQ(trainer.SetModel(ZeroModel({{3, 1}, {A::kTanh}})),
            "the network needs 2 inputs and 1 outputs for this data");
  EXPECT_EQ(trainer.settings(), before.settings());
  EXPECT_EQ(trainer.model(), before.model());
  // And takes a good change: a bias by hand, then a weight.
  EXPECT_EQ(trainer.SetParameter(2, -1, 1, 0.25f), "");
  EXPECT_EQ(trainer.SetParameter(1, 1, 3, -2), "");
  // A source index of -1 addressed the bias. Exact comparison is fine, as 0.25 and -2 have exact
  // float forms.
  EXPECT_EQ(trainer.model().Bias(2, 1), 0.25f);
  EXPECT_EQ(trainer.model().Weight(1, 1, 3), -2);
}

TEST(TrainerTest, DivergenceStopsTheEpochAndKeepsTheLastFiniteNetwork) {
  Settings settings;
  settings.rate = 1e30f;  // the first update overflows
  Ingredients run = Spiral(2, settings, {{2, 8, 1}, {A::kRelu, A::kLinear}});
  Trainer trainer = Make(run);
  const Trainer before = trainer;
  const EpochResult result = trainer.TrainEpoch();
  EXPECT_TRUE(result.diverged);
  EXPECT_EQ(trainer.epoch(), 0);
  EXPECT_EQ(trainer.model(), before.model());
  // The shuffle had already drawn from the generator, so undoing the epoch must rewind it too, or
  // a retry would see another order.
  EXPECT_EQ(trainer.random().GetState(), before.random().GetState());
  EXPECT_EQ(trainer.steps(), 0);
  EXPECT_EQ(CheckParameters(trainer.model()), "");

  // After good epochs, the diverging one is undone back to the last of them.
  settings.rate = 0.01f;
  run.settings = settings;
  Trainer good = Make(run);
  good.TrainEpoch();
  good.TrainEpoch();
  const Trainer after_two = good;
  settings.rate = 1e30f;
  ASSERT_EQ(good.SetSettings(settings), "");
  EXPECT_TRUE(good.TrainEpoch().diverged);
  EXPECT_EQ(good.epoch(), 2);
  EXPECT_EQ(good.model(), after_two.model());
  EXPECT_TRUE(std::isfinite(good.TrainingLoss()));
}

// The maps of every neuron are the fast form's forward pass, which agrees with the reference.
TEST(TrainerTest, NeuronOutputsAreEveryLayersForwardPass) {
  Random random(6);
  Model model = ZeroModel({{2, 5, 3, 2}, {A::kLeakyRelu, A::kLogistic, A::kSoftmax}});
  Initialize(model, random);
  std::vector<float> grid;
  // 600 values make 300 samples of two inputs.
  for (int k = 0; k < 600; ++k)  // more than one chunk
    grid.push_back(12 * random.Next() - 6);
  Workspace ws;
  const std::vector<Floats> maps = NeuronOutputs(model, grid.data(), 300, ws);
  const std::vector<double> p(model.params.begin(), model.params.end()), x(grid.begin(), grid.end());
  const Pass<double> exact = ReferenceForward<double>(model.shape, p.data(), x.data(), 300);
  // Four maps: the inputs themselves and one for each of the three layers.
  ASSERT_EQ(maps.size(), 4u);
  for (std::size_t l = 0; l < 4; ++l) {
    // Stops on a size mismatch, since the loop below indexes both arrays by the first one's
    // length.
    ASSERT_EQ(maps[l].size(), exact.a[l].size());
    for (std::size_t k = 0; k < maps[l].size(); ++k)
      EXPECT_NEAR(maps[l][k], exact.a[l][k], 2e-5) << "layer " << l << " value " << k;
  }
}

}  // namespace
}  // namespace bw::mlp
