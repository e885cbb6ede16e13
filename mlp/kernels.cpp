// Compiled once per instruction set with BW_KERNELS naming the set of functions it defines and with
// Eigen's namespace renamed, so that no template of one version stands in for another's at link time.
#include "mlp/kernels.h"

#include <Eigen/Core>
#include <cmath>

namespace bw::mlp {
namespace {

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;  // row by row
using MatrixMap = Eigen::Map<Matrix>;
using ConstMatrixMap = Eigen::Map<const Matrix>;
using RowMap = Eigen::Map<Eigen::Matrix<float, 1, Eigen::Dynamic>>;
using ConstRowMap = Eigen::Map<const Eigen::Matrix<float, 1, Eigen::Dynamic>>;
using ArrayMap = Eigen::Map<Eigen::ArrayXf>;

// Eigen picks its products' blocks from the cache sizes it finds; fixed ones keep the order of the
// sums, and so the results, the same on every processor that runs this version.
[[maybe_unused]] const bool kCachesFixed = [] {
  Eigen::setCpuCacheSizes(32 * 1024, 1024 * 1024, 8 * 1024 * 1024);
  return true;
}();

std::size_t Size(int rows, int columns) {
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

void Activate(Activation f, float* v, int B, int O) {
  ArrayMap x(v, static_cast<Eigen::Index>(Size(B, O)));
  switch (f) {
    case Activation::kLogistic:
      x = x.logistic();
      break;
    case Activation::kTanh:
      x = x.tanh();
      break;
    case Activation::kRelu:
      x = x.max(0.0f);
      break;
    case Activation::kLeakyRelu:
      x = x.max(x * kLeakySlope);  // x where x > 0, 0.01·x below
      break;
    case Activation::kLinear:
      break;
    case Activation::kSoftmax: {
      MatrixMap rows(v, B, O);
      for (int n = 0; n < B; ++n) {
        auto row = rows.row(n).array();
        row = (row - row.maxCoeff()).exp();
        row /= row.sum();
      }
      break;
    }
  }
}

// d (n) ·= f′ written in terms of the layer's outputs a (n).
void MultiplySlope(Activation f, float* d, const float* a, std::size_t n) {
  switch (f) {
    case Activation::kLogistic:
      for (std::size_t k = 0; k < n; ++k)
        d[k] *= a[k] * (1 - a[k]);
      break;
    case Activation::kTanh:
      for (std::size_t k = 0; k < n; ++k)
        d[k] *= 1 - a[k] * a[k];
      break;
    case Activation::kRelu:
      for (std::size_t k = 0; k < n; ++k)
        d[k] = a[k] > 0 ? d[k] : 0.0f;
      break;
    case Activation::kLeakyRelu:
      for (std::size_t k = 0; k < n; ++k)
        d[k] *= a[k] > 0 ? 1.0f : kLeakySlope;
      break;
    case Activation::kLinear:
    case Activation::kSoftmax:
      break;
  }
}

void Forward(const KernelNet& net, const float* params, int B) {
  std::size_t offset = 0;
  for (int l = 1; l <= net.layers; ++l) {
    const int I = net.widths[l - 1], O = net.widths[l];
    ConstMatrixMap in(net.a[l - 1], B, I);
    ConstMatrixMap w(params + offset, I, O);
    ConstRowMap b(params + offset + Size(I, O), O);
    offset += Size(I + 1, O);
    MatrixMap out(net.a[l], B, O);
    out.noalias() = in * w;
    out.rowwise() += b;
    if (l == net.layers) MatrixMap(net.z, B, O) = out;
    Activate(net.activations[l - 1], net.a[l], B, O);
  }
}

float Backward(const KernelNet& net, const float* params, const float* target, int B, Loss loss,
               Regularization regularization, float reg_rate, float* grad) {
  const int L = net.layers;
  const int K = net.widths[L];
  const Activation out = net.activations[L - 1];
  const std::size_t size = Size(B, K);
  const float* y = net.a[L];
  const float* z = net.z;
  // The loss, a mean over samples (and outputs, but for softmax), summed in double.
  double sum = 0;
  if (loss == Loss::kMse) {
    for (std::size_t k = 0; k < size; ++k)
      sum += static_cast<double>((y[k] - target[k]) * (y[k] - target[k]));
  } else if (out == Activation::kSoftmax) {
    for (int n = 0; n < B; ++n) {
      const float* row = z + Size(n, K);
      float m = row[0];
      for (int k = 1; k < K; ++k)
        m = row[k] > m ? row[k] : m;
      float exps = 0;
      for (int k = 0; k < K; ++k)
        exps += std::exp(row[k] - m);
      const float log_sum = m + std::log(exps);
      for (int k = 0; k < K; ++k)
        sum += static_cast<double>(target[Size(n, K) + k] * (log_sum - row[k]));
    }
  } else {
    for (std::size_t k = 0; k < size; ++k) {
      const float softplus = (z[k] > 0 ? z[k] : 0.0f) + std::log1p(std::exp(-std::abs(z[k])));
      sum += static_cast<double>(softplus - target[k] * z[k]);
    }
  }
  const double count =
      out == Activation::kSoftmax && loss == Loss::kCrossEntropy ? B : static_cast<double>(size);
  const float result = static_cast<float>(sum / count);
  if (grad == nullptr) return result;

  // ∂loss/∂z of the output layer.
  float* d = net.d[L];
  const float scale = static_cast<float>((loss == Loss::kMse ? 2 : 1) / count);
  for (std::size_t k = 0; k < size; ++k)
    d[k] = (y[k] - target[k]) * scale;
  if (loss == Loss::kMse) MultiplySlope(out, d, y, size);

  std::size_t offset = 0;
  for (int l = 1; l <= L; ++l)
    offset += Size(net.widths[l - 1] + 1, net.widths[l]);
  for (int l = L; l >= 1; --l) {
    const int I = net.widths[l - 1], O = net.widths[l];
    offset -= Size(I + 1, O);
    ConstMatrixMap delta(net.d[l], B, O);
    ConstMatrixMap in(net.a[l - 1], B, I);
    ConstMatrixMap w(params + offset, I, O);
    MatrixMap dw(grad + offset, I, O);
    RowMap db(grad + offset + Size(I, O), O);
    dw.noalias() = in.transpose() * delta;
    db.noalias() = delta.colwise().sum();
    if (regularization == Regularization::kL2) {
      dw += reg_rate * w;
    } else if (regularization == Regularization::kL1) {
      float* g = grad + offset;
      const float* p = params + offset;
      for (std::size_t k = 0; k < Size(I, O); ++k)
        g[k] += reg_rate * (p[k] > 0 ? 1.0f : p[k] < 0 ? -1.0f : 0.0f);
    }
    if (l > 1) {
      MatrixMap below(net.d[l - 1], B, I);
      below.noalias() = delta * w.transpose();
      MultiplySlope(net.activations[l - 2], net.d[l - 1], net.a[l - 1], Size(B, I));
    }
  }
  return result;
}

void Update(Optimizer o, float rate, float* p, const float* g, float* m, float* v, std::size_t n,
            std::int64_t t) {
  switch (o) {
    case Optimizer::kSgd:
      for (std::size_t k = 0; k < n; ++k)
        p[k] -= rate * g[k];
      break;
    case Optimizer::kMomentum:
      for (std::size_t k = 0; k < n; ++k) {
        m[k] = kMomentum * m[k] + g[k];
        p[k] -= rate * m[k];
      }
      break;
    case Optimizer::kAdam: {
      const double steps = static_cast<double>(t);
      const float step = static_cast<float>(rate / (1 - std::pow(double{kAdamBeta1}, steps)));
      const float root = static_cast<float>(std::sqrt(1 - std::pow(double{kAdamBeta2}, steps)));
      for (std::size_t k = 0; k < n; ++k) {
        m[k] = kAdamBeta1 * m[k] + (1 - kAdamBeta1) * g[k];
        v[k] = kAdamBeta2 * v[k] + (1 - kAdamBeta2) * g[k] * g[k];
        p[k] -= step * m[k] / (std::sqrt(v[k]) / root + kAdamEpsilon);
      }
      break;
    }
  }
}

bool AllFinite(const float* p, std::size_t n) {
  // x − x is 0 for a finite x and NaN otherwise; one test of the sum covers them all.
  float sum = 0;
  for (std::size_t k = 0; k < n; ++k)
    sum += p[k] - p[k];
  return sum == 0;
}

}  // namespace

extern const Kernels BW_KERNELS{BW_KERNELS_NAME, Forward, Backward, Update, AllFinite};

}  // namespace bw::mlp
