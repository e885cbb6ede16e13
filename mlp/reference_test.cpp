#include "mlp/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/random.h"

namespace bw::mlp {
namespace {

using A = Activation;

// A 2-2-1 network with chosen weights, tanh hidden and a linear output, worked out by hand for the
// sample (1, −2) with target 0.5.
TEST(ReferenceTest, HandSetNetworkGivesTheWorkedValues) {
  const Shape shape{{2, 2, 1}, {A::kTanh, A::kLinear}};
  // W(1) row by row, b(1), W(2), b(2).
  const std::vector<double> p = {0.5, -0.25, 0.125, 0.75, 0.1, -0.2, 1.5, -0.5, 0.25};
  const double x[] = {1, -2}, t[] = {0.5};
  const Gradient<double> g = ReferenceGradient<double>(shape, p.data(), x, t, 1, {});
  EXPECT_NEAR(g.pass.z[1][0], 0.35, 1e-15);
  EXPECT_NEAR(g.pass.z[1][1], -1.95, 1e-15);
  EXPECT_NEAR(g.pass.a[1][0], 0.3363755443363322, 1e-15);
  EXPECT_NEAR(g.pass.a[1][1], -0.960319388531845, 1e-15);
  EXPECT_NEAR(g.pass.a[2][0], 1.2347230107704208, 1e-15);
  EXPECT_NEAR(g.loss, 0.5398179025555518, 1e-15);  // (y − t)², one sample, one output
  EXPECT_NEAR(g.delta[2][0], 1.4694460215408416, 1e-15);
  EXPECT_NEAR(g.delta[1][0], 1.9547705975096867, 1e-14);
  EXPECT_NEAR(g.delta[1][1], -0.05715165785686864, 1e-15);
  const double expected[] = {1.9547705975096867,  -0.05715165785686864, -3.9095411950193735,
                             0.11430331571373728, 1.9547705975096867,   -0.05715165785686864,
                             0.49428570536865835, -1.4111375048866532,  1.4694460215408416};
  for (std::size_t k = 0; k < std::size(expected); ++k)
    EXPECT_NEAR(g.g[k], expected[k], 1e-14) << "parameter " << k;
}

// Each optimiser's update of one parameter from the same gradient twice, worked by hand.
TEST(ReferenceTest, OptimizersMoveAsTheirFormulasSay) {
  struct Case {
    Optimizer o;
    double after_one, after_two;
  };
  // p = 1, g = 0.5, rate 0.1. SGD: −0.05 each step. Momentum: m = 0.5, then 0.95. Adam: the first step
  // moves by rate·g / (|g| + ε); the second by rate·m̂ / (sqrt(v̂) + ε) with m̂ = v̂ / |g| = g.
  const Case cases[] = {
      {Optimizer::kSgd, 0.95, 0.90},
      {Optimizer::kMomentum, 0.95, 0.855},
      {Optimizer::kAdam, 1 - 0.1 * 0.5 / (0.5 + 1e-8), 1 - 2 * 0.1 * 0.5 / (0.5 + 1e-8)},
  };
  for (const Case& c : cases) {
    double p = 1, m = 0, v = 0;
    const double g = 0.5;
    OptimizerUpdate<double>(c.o, 0.1, &p, &g, &m, &v, 1, 1);
    EXPECT_NEAR(p, c.after_one, 1e-12) << Name(c.o);
    OptimizerUpdate<double>(c.o, 0.1, &p, &g, &m, &v, 1, 2);
    EXPECT_NEAR(p, c.after_two, 1e-8) << Name(c.o);  // μ and the βs are single-precision numbers
  }
}

// The losses at hand-worked points: two samples, two outputs.
TEST(ReferenceTest, LossesAreTheMeansTheirFormulasSay) {
  const double z[] = {0, std::log(3.0), 1, -1};
  const double t[] = {1, 0, 0, 1};
  double y[4];
  ActivationForward<double>(A::kLogistic, y, z, 4);  // 1/2, 3/4, e/(1+e), 1/(1+e)
  const double bce =
      (std::log(2.0) + std::log(4.0) + std::log1p(std::exp(1.0)) + std::log1p(std::exp(1.0))) / 4;
  EXPECT_NEAR(LossForward<double>(Loss::kCrossEntropy, A::kLogistic, z, y, t, 2, 2), bce, 1e-15);
  const double mse = (0.25 + 0.5625 + 2 * std::pow(std::exp(1.0) / (1 + std::exp(1.0)), 2)) / 4;
  EXPECT_NEAR(LossForward<double>(Loss::kMse, A::kLogistic, z, y, t, 2, 2), mse, 1e-15);
  SoftmaxForward<double>(y, z, 2, 2);  // rows (1/4, 3/4) and (e²/(1+e²), 1/(1+e²))
  EXPECT_NEAR(y[1], 0.75, 1e-15);
  const double ce = (std::log(4.0) + std::log1p(std::exp(2.0))) / 2;
  EXPECT_NEAR(LossForward<double>(Loss::kCrossEntropy, A::kSoftmax, z, y, t, 2, 2), ce, 1e-15);
  // Far out the logistic output rounds to 0 or 1, yet the loss stays finite and exact.
  const double far[] = {-800};
  const double one[] = {1};
  double y_far[1];
  ActivationForward<double>(A::kLogistic, y_far, far, 1);
  EXPECT_EQ(LossForward<double>(Loss::kCrossEntropy, A::kLogistic, far, y_far, one, 1, 1), 800);
}

struct Objective {
  Shape shape;
  TrainingTerms<double> terms;
  std::vector<double> x, t;
  int batch;
  double operator()(const std::vector<double>& p) const {
    const Gradient<double> g = ReferenceGradient<double>(shape, p.data(), x.data(), t.data(), batch, terms);
    return g.loss + g.regularizer;
  }
};

// Every hidden activation with every output and loss and every regulariser: the back-propagated
// gradient of loss + regulariser against central differences, each component within a relative
// 1e-4 (of the larger of the two, or of 1e-6 where both are smaller).
TEST(ReferenceTest, GradientMatchesCentralDifferencesForEveryCombination) {
  struct Output {
    Activation f;
    Loss loss;
  };
  const A hidden[] = {A::kLogistic, A::kTanh, A::kRelu, A::kLeakyRelu, A::kLinear};
  const Output outputs[] = {
      {A::kLogistic, Loss::kMse},        {A::kTanh, Loss::kMse},   {A::kRelu, Loss::kMse},
      {A::kLeakyRelu, Loss::kMse},       {A::kLinear, Loss::kMse}, {A::kLogistic, Loss::kCrossEntropy},
      {A::kSoftmax, Loss::kCrossEntropy}};
  const Regularization regs[] = {Regularization::kNone, Regularization::kL1, Regularization::kL2};
  double worst = 0;
  for (A h : hidden) {
    for (const Output& out : outputs) {
      for (Regularization r : regs) {
        SCOPED_TRACE(std::string(Name(h)) + " hidden, " + std::string(Name(out.f)) + " output, " +
                     std::string(Name(out.loss)) + ", " + std::string(Name(r)));
        Random random(11);
        Objective J{{{3, 4, 5, 3}, {h, h, out.f}}, {out.loss, r, 0.05}, {}, {}, 4};
        for (int k = 0; k < J.batch * 3; ++k)
          J.x.push_back(4 * random.Next() - 2);
        for (int n = 0; n < J.batch; ++n) {
          const int hot = random.OneTo(3) - 1;
          for (int k = 0; k < 3; ++k)
            J.t.push_back(out.f == A::kSoftmax ? (k == hot ? 1.0 : 0.0) : random.Next());
        }
        std::vector<double> p(J.shape.ParameterCount());
        for (double& v : p)
          v = 2 * random.Next() - 1;
        const Gradient<double> g =
            ReferenceGradient<double>(J.shape, p.data(), J.x.data(), J.t.data(), J.batch, J.terms);
        for (std::size_t k = 0; k < p.size(); ++k) {
          constexpr double h_step = 1e-6;
          std::vector<double> up = p, down = p;
          up[k] += h_step;
          down[k] -= h_step;
          const double numeric = (J(up) - J(down)) / (2 * h_step);
          const double error =
              std::abs(g.g[k] - numeric) / std::max({std::abs(g.g[k]), std::abs(numeric), 1e-6});
          worst = std::max(worst, error);
          EXPECT_LE(error, 1e-4) << "parameter " << k << ": " << g.g[k] << " against " << numeric;
        }
      }
    }
  }
  RecordProperty("worst_relative_error", std::to_string(worst));
}

}  // namespace
}  // namespace bw::mlp
