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

// The matrices SumProduct works on: element (r, j) of x at x[r·x_row + j·x_step]; row j of y at
// y + j·y_row; row r of out at out + r·out_row.
struct Operands {
  float* out;
  std::size_t out_row;
  const float* start;  // null for 0
  const float* x;
  std::size_t x_row, x_step;
  const float* y;
  std::size_t y_row;
};

// The block of rows [r, r + kR) and columns [c, c + kC) of SumProduct, held in registers (Eigen's
// fixed-size arrays) while the rows of x and y stream past; kR rows side by side hide the latency
// of each multiply-add behind the others.
template <std::size_t kR, int kC>
void SumBlock(const Operands& m, std::size_t r, std::size_t c, std::size_t J) {
  using Lanes = Eigen::Array<float, kC, 1>;
  Lanes acc[kR];
#pragma GCC unroll 4
  for (std::size_t q = 0; q < kR; ++q)
    acc[q] = m.start != nullptr ? Lanes(Eigen::Map<const Lanes>(m.start + c)) : Lanes::Zero();
  const float* x = m.x + r * m.x_row;
  for (std::size_t j = 0; j < J; ++j) {
    const Lanes yj = Eigen::Map<const Lanes>(m.y + j * m.y_row + c);
#pragma GCC unroll 4
    for (std::size_t q = 0; q < kR; ++q)
      acc[q] += x[q * m.x_row + j * m.x_step] * yj;
  }
#pragma GCC unroll 4
  for (std::size_t q = 0; q < kR; ++q)
    Eigen::Map<Lanes>(m.out + (r + q) * m.out_row + c) = acc[q];
}

// The rows [r, r + kR) of SumProduct, in blocks of 16 columns, then 8, 4 and 1 for the rest.
template <std::size_t kR>
void SumRows(const Operands& m, std::size_t r, std::size_t C, std::size_t J) {
  std::size_t c = 0;
  for (; c + 16 <= C; c += 16)
    SumBlock<kR, 16>(m, r, c, J);
  for (; c + 8 <= C; c += 8)
    SumBlock<kR, 8>(m, r, c, J);
  for (; c + 4 <= C; c += 4)
    SumBlock<kR, 4>(m, r, c, J);
  for (; c < C; ++c)
    SumBlock<kR, 1>(m, r, c, J);
}

// out (R, C) = start + x (R, J) · y (J, C): out[r][c] = start[c] + Σ_j x[r][j]·y[j][c], each sum over
// j in order, as the reference adds. Every product of a small layer is one of these, in blocks of
// 4 rows, then 2 and 1.
void SumProduct(const Operands& m, int rows, int columns, int terms) {
  const auto R = static_cast<std::size_t>(rows), C = static_cast<std::size_t>(columns),
             J = static_cast<std::size_t>(terms);
  std::size_t r = 0;
  for (; r + 4 <= R; r += 4)
    SumRows<4>(m, r, C, J);
  for (; r + 2 <= R; r += 2)
    SumRows<2>(m, r, C, J);
  for (; r < R; ++r)
    SumRows<1>(m, r, C, J);
}

// out (B, O) = in (B, I) · w (I, O) + b (O)
void DenseForward(float* out, const float* in, const float* w, const float* b, int B, int I, int O) {
  if (SmallLayer(I, O)) {
    SumProduct({out, Size(O, 1), b, in, Size(I, 1), 1, w, Size(O, 1)}, B, O, I);
    return;
  }
  MatrixMap z(out, B, O);
  z.noalias() = ConstMatrixMap(in, B, I) * ConstMatrixMap(w, I, O);
  z.rowwise() += ConstRowMap(b, O);
}

// Differentiates DenseForward, given delta (B, O) = ∂J/∂out: dw (I, O) = inᵀ · delta, db (O) the sum of
// delta's rows and, unless below is null (the input layer), below (B, I) = delta · wᵀ. A small layer
// transposes w into wt (I·O values) on the way.
void DenseBackward(float* below, float* dw, float* db, const float* delta, const float* in, const float* w,
                   float* wt, int B, int I, int O) {
  if (SmallLayer(I, O)) {
    SumProduct({dw, Size(O, 1), nullptr, in, 1, Size(I, 1), delta, Size(O, 1)}, I, O, B);
    // db is a row of ones times delta: one 1 read with a step of 0.
    static constexpr float kOne = 1;
    SumProduct({db, 0, nullptr, &kOne, 0, 0, delta, Size(O, 1)}, 1, O, B);
    if (below == nullptr) return;
    MatrixMap(wt, O, I) = ConstMatrixMap(w, I, O).transpose();
    SumProduct({below, Size(I, 1), nullptr, delta, Size(O, 1), 1, wt, Size(I, 1)}, B, I, O);
    return;
  }
  ConstMatrixMap d(delta, B, O);
  MatrixMap(dw, I, O).noalias() = ConstMatrixMap(in, B, I).transpose() * d;
  RowMap(db, O).noalias() = d.colwise().sum();
  if (below != nullptr) MatrixMap(below, B, I).noalias() = d * ConstMatrixMap(w, I, O).transpose();
}

void Forward(const KernelNet& net, const float* params, int B) {
  std::size_t offset = 0;
  for (int l = 1; l <= net.layers; ++l) {
    const int I = net.widths[l - 1], O = net.widths[l];
    DenseForward(net.a[l], net.a[l - 1], params + offset, params + offset + Size(I, O), B, I, O);
    offset += Size(I + 1, O);
    if (l == net.layers) MatrixMap(net.z, B, O) = MatrixMap(net.a[l], B, O);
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
    const float* w = params + offset;
    float* dw = grad + offset;
    float* below = l > 1 ? net.d[l - 1] : nullptr;
    DenseBackward(below, dw, dw + Size(I, O), net.d[l], net.a[l - 1], w, net.wt, B, I, O);
    if (regularization == Regularization::kL2) {
      MatrixMap(dw, I, O) += reg_rate * ConstMatrixMap(w, I, O);
    } else if (regularization == Regularization::kL1) {
      for (std::size_t k = 0; k < Size(I, O); ++k)
        dw[k] += reg_rate * (w[k] > 0 ? 1.0f : w[k] < 0 ? -1.0f : 0.0f);
    }
    if (below != nullptr) MultiplySlope(net.activations[l - 2], below, net.a[l - 1], Size(B, I));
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
