#include "mlp/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mlp/reference.h"
#include "runtime/random.h"

namespace bw::mlp {
namespace {

// Uniform in [lo, hi).
float Uniform(Random& random, float lo, float hi) {
  return lo + (hi - lo) * random.Next();
}

struct Case {
  Shape shape;
  Loss loss;
  Regularization regularization;
  int batch;
};

// Shapes small and large, every activation in a hidden layer and at the output.
std::vector<Case> Cases() {
  using A = Activation;
  std::vector<Case> cases = {
      {{{2, 1}, {A::kLinear}}, Loss::kMse, Regularization::kNone, 1},
      {{{2, 8, 8, 1}, {A::kTanh, A::kTanh, A::kLinear}}, Loss::kMse, Regularization::kNone, 10},
      {{{3, 5, 4}, {A::kRelu, A::kSoftmax}}, Loss::kCrossEntropy, Regularization::kL2, 7},
      {{{4, 6, 3, 2}, {A::kLeakyRelu, A::kLogistic, A::kLogistic}},
       Loss::kCrossEntropy,
       Regularization::kL1,
       13},
      {{{5, 9, 1}, {A::kLogistic, A::kTanh}}, Loss::kMse, Regularization::kL2, 33},
      {{{7, 17, 19, 3}, {A::kLinear, A::kRelu, A::kLeakyRelu}}, Loss::kMse, Regularization::kL1, 64},
      {{{784, 128, 10}, {A::kTanh, A::kSoftmax}}, Loss::kCrossEntropy, Regularization::kNone, 64},
      {{{100, 40, 40, 40, 5}, {A::kTanh, A::kRelu, A::kLogistic, A::kLinear}},
       Loss::kMse,
       Regularization::kNone,
       50},
  };
  return cases;
}

// Inputs and targets a loss accepts: one-hot after softmax, 0 to 1 after a logistic output.
void FillBatch(const Case& c, Random& random, std::vector<float>& x, std::vector<float>& t) {
  const int K = c.shape.Outputs();
  x.resize(static_cast<std::size_t>(c.batch * c.shape.Inputs()));
  for (float& v : x)
    v = Uniform(random, -2, 2);
  t.assign(static_cast<std::size_t>(c.batch * K), 0.0f);
  for (int n = 0; n < c.batch; ++n) {
    if (c.shape.activations.back() == Activation::kSoftmax) {
      t[static_cast<std::size_t>(n * K + random.OneTo(K) - 1)] = 1;
    } else {
      for (int k = 0; k < K; ++k)
        t[static_cast<std::size_t>(n * K + k)] = Uniform(random, 0, 1);
    }
  }
}

// The largest magnitude in v, at least 1e-3 (the scale a tensor's errors are measured against).
double Scale(const std::vector<double>& v) {
  double m = 1e-3;
  for (double x : v)
    m = std::max(m, std::abs(x));
  return m;
}

std::vector<double> Doubles(const float* p, std::size_t n) {
  return std::vector<double>(p, p + n);
}

// The fast form's values against the reference's in double precision, from the same single-precision
// parameters and data: each value within kTolerance of its tensor's largest magnitude (seen: 3e-6).
constexpr double kTolerance = 2e-5;

void ExpectClose(const float* fast, const std::vector<double>& exact, const std::string& what) {
  const double scale = Scale(exact);
  double worst = 0;
  for (std::size_t k = 0; k < exact.size(); ++k)
    worst = std::max(worst, std::abs(fast[k] - exact[k]) / scale);
  EXPECT_LE(worst, kTolerance) << what;
}

TEST(BatchTest, EveryKernelVersionAgreesWithTheReference) {
  for (const Kernels* kernels : RunnableKernels()) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(kernels->name) + " " + std::to_string(c.shape.Inputs()) + "-… batch " +
                   std::to_string(c.batch));
      Random random(5);
      Model model = ZeroModel(c.shape);
      Initialize(model, random);
      for (int l = 1; l <= c.shape.Layers(); ++l)
        for (int o = 0; o < c.shape.widths[l]; ++o)
          model.Bias(l, o) = Uniform(random, -0.5f, 0.5f);
      std::vector<float> x, t;
      FillBatch(c, random, x, t);
      const LossTerms terms{c.loss, c.regularization, 0.01f};

      Workspace ws;
      ws.Prepare(c.shape, c.batch);
      std::copy(x.begin(), x.end(), ws.Inputs());
      std::copy(t.begin(), t.end(), ws.Targets());
      const float loss = FastLoss(model, c.batch, terms, true, ws, *kernels);

      const std::vector<double> p = Doubles(model.params.data(), model.params.size());
      const std::vector<double> xd(x.begin(), x.end()), td(t.begin(), t.end());
      const Gradient<double> exact = ReferenceGradient<double>(c.shape, p.data(), xd.data(), td.data(),
                                                               c.batch, {c.loss, c.regularization, 0.01});
      for (int l = 1; l <= c.shape.Layers(); ++l) {
        ExpectClose(ws.Outputs(l), exact.pass.a[static_cast<std::size_t>(l)],
                    "outputs of layer " + std::to_string(l));
        ExpectClose(ws.Deltas(l), exact.delta[static_cast<std::size_t>(l)],
                    "deltas of layer " + std::to_string(l));
      }
      EXPECT_NEAR(loss, exact.loss, kTolerance * std::max(1.0, exact.loss));
      ExpectClose(ws.Gradient(), exact.g, "gradient");
    }
  }
}

// A small layer adds as the reference does: the bias first, then the inputs in order. With the
// bias 1 and the inputs 1e8, −1e8, 1, that order gives 1 + 1e8 − 1e8 + 1 = 1 exactly in single
// precision (1 + 1e8 rounds to 1e8); another order gives 2 or 0. 29 outputs and 7 samples take every
// block of columns and rows the loops have.
TEST(BatchTest, ASmallLayerAddsTheBiasThenTheInputsInOrder) {
  const Shape shape{{3, 29}, {Activation::kLinear}};
  Model model = ZeroModel(shape);
  for (float& p : model.params)
    p = 1;
  const float sample[] = {1e8f, -1e8f, 1};
  for (const Kernels* kernels : RunnableKernels()) {
    Workspace ws;
    ws.Prepare(shape, 7);
    for (int n = 0; n < 7; ++n)
      std::copy(sample, sample + 3, ws.Inputs() + 3 * n);
    FastForward(model, 7, ws, *kernels);
    for (int k = 0; k < 7 * 29; ++k)
      ASSERT_EQ(ws.Outputs(1)[k], 1.0f) << kernels->name << " output " << k;
  }
}

// CTest runs this test again with BW_PORTABLE=1, which must pick the portable kernels whatever the
// processor; otherwise the widest version the processor runs is picked.
TEST(BatchTest, BwPortablePicksThePortableKernels) {
  const char* portable = std::getenv("BW_PORTABLE");
  const std::vector<const Kernels*> runnable = RunnableKernels();
  ASSERT_FALSE(runnable.empty());
  EXPECT_STREQ(runnable.front()->name, "portable");
  if (portable != nullptr && std::string(portable) == "1") {
    EXPECT_STREQ(ChosenKernels().name, "portable");
  } else {
    EXPECT_EQ(&ChosenKernels(), runnable.back());
  }
}

}  // namespace
}  // namespace bw::mlp
