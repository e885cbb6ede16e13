/*
 * Computes a dense network's outputs, loss and gradient with plain scalar loops, and applies
 * optimizer steps. ReferenceForward keeps the z and a of the layers; ReferenceGradient runs it,
 * takes the loss, then walks from the last layer to the first, turning the derivative by a layer's
 * z into those of its weights, biases and inputs. Arrays are flat and row-major, and parameters
 * and gradient share the offsets given by Shape. The loss's averaging enters once, at the output,
 * so the layer functions sum over the batch without dividing.
 */
#include "mlp/reference.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bw::mlp {

// Weights are stored by input: w[i · O + o] joins input i to output o. For one sample {2, 3} with
// w = {10, 100}, b = {1} and O = 1 the output is 1 + 20 + 300 = 321. out must not overlap in,
// which later outputs of the row still read.
template <class T>
void DenseForward(T* out, const T* in, const T* w, const T* b, int B, int I, int O) {
  for (int n = 0; n < B; ++n) {
    for (int o = 0; o < O; ++o) {
      T sum = b[o];
      for (int i = 0; i < I; ++i)
        sum += in[n * I + i] * w[i * O + o];
      out[n * O + o] = sum;
    }
  }
}

// dw, db and din are overwritten, not added to, so further gradient terms must be added after this
// call. A null din skips the inputs' derivatives, which the first layer does not need.
template <class T>
void DenseBackward(T* din, T* dw, T* db, const T* dout, const T* in, const T* w, int B, int I, int O) {
  // out = b + in·w: ∂/∂w[i][o] sums in[n][i]·dout[n][o] over the batch.
  for (int i = 0; i < I; ++i) {
    for (int o = 0; o < O; ++o) {
      T sum = 0;
      for (int n = 0; n < B; ++n)
        sum += in[n * I + i] * dout[n * O + o];
      dw[i * O + o] = sum;
    }
  }
  // ∂/∂b[o]: the bias is added to every sample's sum.
  for (int o = 0; o < O; ++o) {
    T sum = 0;
    for (int n = 0; n < B; ++n)
      sum += dout[n * O + o];
    db[o] = sum;
  }
  if (din == nullptr) return;
  // ∂/∂in[n][i]: input i reaches every output o through w[i][o].
  for (int n = 0; n < B; ++n) {
    for (int i = 0; i < I; ++i) {
      T sum = 0;
      for (int o = 0; o < O; ++o)
        sum += dout[n * O + o] * w[i * O + o];
      din[n * I + i] = sum;
    }
  }
}

template <class T>
void ActivationForward(Activation f, T* a, const T* z, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const T x = z[k];
    switch (f) {
      case Activation::kLogistic:
        a[k] = 1 / (1 + std::exp(-x));
        break;
      case Activation::kTanh:
        a[k] = std::tanh(x);
        break;
      case Activation::kRelu:
        a[k] = x > 0 ? x : 0;
        break;
      case Activation::kLeakyRelu:
        a[k] = x > 0 ? x : static_cast<T>(kLeakySlope) * x;
        break;
      case Activation::kLinear:
        a[k] = x;
        break;
      case Activation::kSoftmax:
        assert(false && "softmax works on rows: SoftmaxForward");
        break;
    }
  }
}

template <class T>
void ActivationBackward(Activation f, T* dz, const T* da, const T* a, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    T slope = 1;
    switch (f) {
      case Activation::kLogistic:
        slope = a[k] * (1 - a[k]);
        break;
      case Activation::kTanh:
        slope = 1 - a[k] * a[k];
        break;
      case Activation::kRelu:
        slope = a[k] > 0 ? 1 : 0;
        break;
      case Activation::kLeakyRelu:
        slope = a[k] > 0 ? 1 : static_cast<T>(kLeakySlope);
        break;
      case Activation::kLinear:
        break;
      case Activation::kSoftmax:
        assert(false && "softmax is differentiated with its loss: LossBackward");
        break;
    }
    dz[k] = da[k] * slope;
  }
}

// Subtracting the row's largest z leaves the ratios as they are but keeps the exponentials at 1 or
// less, so they cannot overflow, and sum is at least 1: z = {1000, 1000} gives {0.5, 0.5}. K must
// be at least 1, as max_element's result is dereferenced.
template <class T>
void SoftmaxForward(T* a, const T* z, int B, int K) {
  for (int n = 0; n < B; ++n) {
    const T* row = z + n * K;
    const T m = *std::max_element(row, row + K);
    T sum = 0;
    for (int k = 0; k < K; ++k) {
      a[n * K + k] = std::exp(row[k] - m);
      sum += a[n * K + k];
    }
    for (int k = 0; k < K; ++k)
      a[n * K + k] /= sum;
  }
}

// Squared error reads y and averages over B · K numbers. Cross-entropy reads z instead, and
// averages over B samples after softmax but over B · K numbers after logistic; LossBackward must
// divide by the same counts. B must be positive, or the mean is 0 / 0.
template <class T>
T LossForward(Loss loss, Activation out, const T* z, const T* y, const T* t, int B, int K) {
  T sum = 0;
  if (loss == Loss::kMse) {
    for (int k = 0; k < B * K; ++k)
      sum += (y[k] - t[k]) * (y[k] - t[k]);
    return sum / (static_cast<T>(B) * static_cast<T>(K));
  }
  if (out == Activation::kSoftmax) {
    // −Σ t·ln y with ln y[k] = z[k] − ln Σ_j exp z[j], the sum shifted by the row's largest z.
    for (int n = 0; n < B; ++n) {
      const T* row = z + n * K;
      const T m = *std::max_element(row, row + K);
      T exps = 0;
      for (int k = 0; k < K; ++k)
        exps += std::exp(row[k] - m);
      // exps is at least 1, so its logarithm is not negative. For z = {0, 0} and target {0, 1} the
      // sample adds ln 2 ≈ 0.693.
      const T log_sum = m + std::log(exps);
      for (int k = 0; k < K; ++k)
        sum += t[n * K + k] * (log_sum - row[k]);
    }
    return sum / static_cast<T>(B);
  }
  // Logistic output: −t·ln y − (1 − t)·ln(1 − y) = softplus(z) − t·z, which stays finite where y
  // rounds to 0 or 1.
  for (int k = 0; k < B * K; ++k) {
    // This is ln(1 + e^z) rewritten so that the exponent is never positive. With t = 1, z = −100
    // adds about 0 + 100 = 100, and z = 100 adds about 100 − 100 = 0.
    const T softplus = std::max(z[k], T{0}) + std::log1p(std::exp(-std::abs(z[k])));
    sum += softplus - t[k] * z[k];
  }
  return sum / (static_cast<T>(B) * static_cast<T>(K));
}

template <class T>
void LossBackward(Loss loss, Activation out, T* dz, const T* y, const T* t, int B, int K) {
  const std::size_t n = static_cast<std::size_t>(B) * static_cast<std::size_t>(K);
  if (loss == Loss::kMse) {
    // ∂/∂y of Σ (y − t)² / (B·K), then through the output activation.
    std::vector<T> dy(n);
    for (std::size_t k = 0; k < n; ++k)
      dy[k] = 2 * (y[k] - t[k]) / (static_cast<T>(B) * static_cast<T>(K));
    ActivationBackward(out, dz, dy.data(), y, n);
    return;
  }
  // Cross-entropy and its activation differentiated together: y − t per sample.
  const T count = out == Activation::kSoftmax ? static_cast<T>(B) : static_cast<T>(B) * static_cast<T>(K);
  for (std::size_t k = 0; k < n; ++k)
    dz[k] = (y[k] - t[k]) / count;
}

// Halving w² makes its derivative rate · w, as RegularizerBackward has it. Weights {3, 4} at rate
// 0.1 give 1.25 under L2 and 0.7 under L1.
template <class T>
T RegularizerForward(Regularization r, T rate, const T* w, std::size_t n) {
  T sum = 0;
  for (std::size_t k = 0; k < n; ++k)
    sum += r == Regularization::kL1 ? std::abs(w[k]) : r == Regularization::kL2 ? w[k] * w[k] / 2 : 0;
  return rate * sum;
}

// Adds to dw, so it must run after DenseBackward has written there. Under L1 a weight of exactly 0
// has sign 0 and gets no pull.
template <class T>
void RegularizerBackward(Regularization r, T rate, T* dw, const T* w, std::size_t n) {
  if (r == Regularization::kNone) return;
  for (std::size_t k = 0; k < n; ++k) {
    const T sign = w[k] > 0 ? 1 : w[k] < 0 ? -1 : 0;
    dw[k] += rate * (r == Regularization::kL1 ? sign : w[k]);
  }
}

// m and v carry state from one step to the next, so the caller keeps them along with p; SGD
// touches neither, and momentum uses m alone. For Adam t counts from 1, as t = 0 would make the
// correction divide by 1 − 1 = 0.
template <class T>
void OptimizerUpdate(Optimizer o, T rate, T* p, const T* g, T* m, T* v, std::size_t n, std::int64_t t) {
  switch (o) {
    case Optimizer::kSgd:
      for (std::size_t k = 0; k < n; ++k)
        p[k] -= rate * g[k];
      break;
    case Optimizer::kMomentum:
      for (std::size_t k = 0; k < n; ++k) {
        m[k] = static_cast<T>(kMomentum) * m[k] + g[k];
        p[k] -= rate * m[k];
      }
      break;
    case Optimizer::kAdam: {
      // The corrections for the moments' start at 0, worked out in double precision.
      const double steps = static_cast<double>(t);
      const T step = static_cast<T>(rate / (1 - std::pow(double{kAdamBeta1}, steps)));
      const T root = static_cast<T>(std::sqrt(1 - std::pow(double{kAdamBeta2}, steps)));
      const T b1 = kAdamBeta1, b2 = kAdamBeta2, eps = kAdamEpsilon;
      for (std::size_t k = 0; k < n; ++k) {
        m[k] = b1 * m[k] + (1 - b1) * g[k];
        v[k] = b2 * v[k] + (1 - b2) * g[k] * g[k];
        // With moments starting at 0, step 1 has m = (1 − b1) · g and v = (1 − b2) · g². The
        // corrections turn these into g and g², so p moves by rate · g / (|g| + eps), close to
        // rate for a g well above eps.
        p[k] -= step * m[k] / (std::sqrt(v[k]) / root + eps);
      }
      break;
    }
  }
}

template <class T>
Pass<T> ReferenceForward(const Shape& shape, const T* p, const T* x, int B) {
  const int L = shape.Layers();
  Pass<T> pass;
  // Slot l belongs to layer l; a[0] is a copy of the inputs and z[0] stays empty. The outer
  // vectors get their final size here, so the references taken in the loop remain valid.
  pass.z.resize(static_cast<std::size_t>(L + 1));
  pass.a.resize(static_cast<std::size_t>(L + 1));
  pass.a[0].assign(x, x + static_cast<std::size_t>(B) * static_cast<std::size_t>(shape.widths[0]));
  for (int l = 1; l <= L; ++l) {
    const int I = shape.widths[l - 1], O = shape.widths[l];
    const std::size_t size = static_cast<std::size_t>(B) * static_cast<std::size_t>(O);
    std::vector<T>& z = pass.z[static_cast<std::size_t>(l)];
    std::vector<T>& a = pass.a[static_cast<std::size_t>(l)];
    z.resize(size);
    a.resize(size);
    DenseForward(z.data(), pass.a[static_cast<std::size_t>(l - 1)].data(), p + shape.WeightOffset(l),
                 p + shape.BiasOffset(l), B, I, O);
    const Activation f = shape.activations[static_cast<std::size_t>(l - 1)];
    if (f == Activation::kSoftmax) {
      SoftmaxForward(a.data(), z.data(), B, O);
    } else {
      ActivationForward(f, a.data(), z.data(), size);
    }
  }
  return pass;
}

// delta[l] becomes the loss's derivative by z[l], and delta[0] stays empty. Loss and regularizer
// are reported apart, while g holds the gradient of their sum; biases are not regularized.
template <class T>
Gradient<T> ReferenceGradient(const Shape& shape, const T* p, const T* x, const T* t, int B,
                              const TrainingTerms<T>& terms) {
  const int L = shape.Layers();
  const int K = shape.Outputs();
  const Activation out = shape.activations.back();
  Gradient<T> r;
  r.pass = ReferenceForward(shape, p, x, B);
  r.loss = LossForward(terms.loss, out, r.pass.z.back().data(), r.pass.a.back().data(), t, B, K);
  r.g.assign(shape.ParameterCount(), 0);
  r.delta.resize(static_cast<std::size_t>(L + 1));
  r.delta.back().resize(static_cast<std::size_t>(B) * static_cast<std::size_t>(K));
  LossBackward(terms.loss, out, r.delta.back().data(), r.pass.a.back().data(), t, B, K);
  for (int l = L; l >= 1; --l) {
    const int I = shape.widths[l - 1], O = shape.widths[l];
    const std::size_t weights = static_cast<std::size_t>(I) * static_cast<std::size_t>(O);
    std::vector<T> da;
    if (l > 1) da.resize(static_cast<std::size_t>(B) * static_cast<std::size_t>(I));
    DenseBackward(l > 1 ? da.data() : nullptr, r.g.data() + shape.WeightOffset(l),
                  r.g.data() + shape.BiasOffset(l), r.delta[static_cast<std::size_t>(l)].data(),
                  r.pass.a[static_cast<std::size_t>(l - 1)].data(), p + shape.WeightOffset(l), B, I, O);
    RegularizerBackward(terms.regularization, terms.reg_rate, r.g.data() + shape.WeightOffset(l),
                        p + shape.WeightOffset(l), weights);
    r.regularizer +=
        RegularizerForward(terms.regularization, terms.reg_rate, p + shape.WeightOffset(l), weights);
    if (l > 1) {
      // Through the activation of the layer below.
      std::vector<T>& below = r.delta[static_cast<std::size_t>(l - 1)];
      below.resize(da.size());
      // da is the derivative by a[l − 1], and that layer's activation sits at l − 2, as
      // activations start with layer 1. ActivationBackward asserts on softmax, so it can stand in
      // the last layer alone.
      ActivationBackward(shape.activations[static_cast<std::size_t>(l - 2)], below.data(), da.data(),
                         r.pass.a[static_cast<std::size_t>(l - 1)].data(), da.size());
    }
  }
  return r;
}

// The template bodies are in this source, so other sources link against these instantiations. A
// new function template needs a line here, and another number type needs a use of the macro.
#define BW_REFERENCE(T)                                                                            \
  template void DenseForward<T>(T*, const T*, const T*, const T*, int, int, int);                  \
  template void DenseBackward<T>(T*, T*, T*, const T*, const T*, const T*, int, int, int);         \
  template void ActivationForward<T>(Activation, T*, const T*, std::size_t);                       \
  template void ActivationBackward<T>(Activation, T*, const T*, const T*, std::size_t);            \
  template void SoftmaxForward<T>(T*, const T*, int, int);                                         \
  template T LossForward<T>(Loss, Activation, const T*, const T*, const T*, int, int);             \
  template void LossBackward<T>(Loss, Activation, T*, const T*, const T*, int, int);               \
  template T RegularizerForward<T>(Regularization, T, const T*, std::size_t);                      \
  template void RegularizerBackward<T>(Regularization, T, T*, const T*, std::size_t);              \
  template void OptimizerUpdate<T>(Optimizer, T, T*, const T*, T*, T*, std::size_t, std::int64_t); \
  template Pass<T> ReferenceForward<T>(const Shape&, const T*, const T*, int);                     \
  template Gradient<T> ReferenceGradient<T>(const Shape&, const T*, const T*, const T*, int,       \
                                            const TrainingTerms<T>&);
BW_REFERENCE(float)
BW_REFERENCE(double)
#undef BW_REFERENCE

}  // namespace bw::mlp
