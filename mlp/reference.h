#pragma once

// The network's maths written as it reads: one forward and backward pair per layer kind, plain loops
// in the order of the formulas, matrices row by row. It is the yardstick of the fast form in
// mlp/batch.h, which must agree with it to the tolerance docs/mlp.md gives, and its double-precision
// instance is what the gradient check differentiates. Every function takes T = float or double.
//
// Shapes in the comments: B samples in a batch, I inputs of a layer, O outputs of it, K outputs of
// the network. A batch matrix (B, O) holds sample n's values at [n·O, n·O + O).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mlp/model.h"

namespace bw::mlp {

// out (B, O) = in (B, I) · w (I, O) + b (O): out[n][o] = b[o] + Σ_i in[n][i]·w[i][o], i in order.
template <class T>
void DenseForward(T* out, const T* in, const T* w, const T* b, int B, int I, int O);

// Differentiates DenseForward, given dout (B, O) = ∂J/∂out:
//   dw (I, O): dw[i][o] = Σ_n in[n][i]·dout[n][o]     db (O): db[o] = Σ_n dout[n][o]     (n in order)
//   din (B, I): din[n][i] = Σ_o dout[n][o]·w[i][o]    (skipped when din is null: the input layer)
template <class T>
void DenseBackward(T* din, T* dw, T* db, const T* dout, const T* in, const T* w, int B, int I, int O);

// a (n) = f(z (n)) element by element, for every activation but softmax.
template <class T>
void ActivationForward(Activation f, T* a, const T* z, std::size_t n);

// Differentiates ActivationForward from its output: dz = da·f′, with f′ written in terms of a
// (logistic a(1 − a), tanh 1 − a², ReLU 1 where a > 0 else 0, leaky ReLU 1 where a > 0 else 0.01,
// linear 1).
template <class T>
void ActivationBackward(Activation f, T* dz, const T* da, const T* a, std::size_t n);

// a (B, K): each row's softmax, a[n][k] = exp(z[n][k] − m) / Σ_j exp(z[n][j] − m), m the row's largest.
template <class T>
void SoftmaxForward(T* a, const T* z, int B, int K);

// The loss of a batch, a mean: MSE Σ (y − t)² / (B·K); cross-entropy after a logistic output
// Σ [softplus(z) − t·z] / (B·K) (which is −t·ln y − (1 − t)·ln(1 − y)); after softmax
// Σ_n [ln Σ_k exp z[n][k] − Σ_k t[n][k]·z[n][k]] / B (which is −Σ t·ln y when Σ_k t = 1).
// z (B, K) are the output layer's weighted sums, y (B, K) its outputs, t (B, K) the targets.
template <class T>
T LossForward(Loss loss, Activation out, const T* z, const T* y, const T* t, int B, int K);

// dz (B, K) = ∂loss/∂z of the output layer: MSE 2·(y − t)·f′(y) / (B·K); cross-entropy (y − t) / (B·K)
// after a logistic output, (y − t) / B after softmax.
template <class T>
void LossBackward(Loss loss, Activation out, T* dz, const T* y, const T* t, int B, int K);

// The regulariser's term of the objective, rate·Σ|w| (L1) or rate·Σ w²/2 (L2), over a layer's
// weights (n of them; never the biases).
template <class T>
T RegularizerForward(Regularization r, T rate, const T* w, std::size_t n);

// Adds its gradient to dw (n): rate·sign(w) (sign 0 = 0) or rate·w.
template <class T>
void RegularizerBackward(Regularization r, T rate, T* dw, const T* w, std::size_t n);

// What an optimiser carries from step to step: one or two moments per parameter and the step count.
template <class T>
struct OptimizerMoments {
  std::vector<T> m;       // momentum's velocity, Adam's first moment (one per parameter, or empty)
  std::vector<T> v;       // Adam's second moment (one per parameter, or empty)
  std::int64_t step = 0;  // updates made so far
};

// One update of p (n) from its gradient g (n) with learning rate `rate`, m and v of length n where
// the optimiser uses them, and t = the number of this update (from 1):
//   SGD       p −= rate·g
//   momentum  m = μ·m + g;  p −= rate·m                                              (μ = 0.9)
//   Adam      m = β1·m + (1 − β1)·g;  v = β2·v + (1 − β2)·g²;
//             p −= (rate / (1 − β1^t))·m / (sqrt(v) / sqrt(1 − β2^t) + ε)          (0.9, 0.999, 1e-8)
template <class T>
void OptimizerUpdate(Optimizer o, T rate, T* p, const T* g, T* m, T* v, std::size_t n, std::int64_t t);

// The values of a forward pass over a batch, layer by layer: z[l] and a[l] (B, n(l)) for l = 1 … L
// (index 0 is empty for z and holds the batch's inputs for a).
template <class T>
struct Pass {
  std::vector<std::vector<T>> z;
  std::vector<std::vector<T>> a;
};

// The forward pass of x (B, n(0)) through the network with parameters p (the layout of Model).
template <class T>
Pass<T> ReferenceForward(const Shape& shape, const T* p, const T* x, int B);

// What the training step needs of the loss.
template <class T>
struct TrainingTerms {
  Loss loss = Loss::kMse;
  Regularization regularization = Regularization::kNone;
  T reg_rate = 0;
};

// The batch's loss, the regulariser's term, and the gradient of their sum J with respect to every
// parameter (the layout of Model), with the pass and the output deltas ∂J/∂z of every layer (delta[l]
// (B, n(l)), index 0 empty) for showing a step.
template <class T>
struct Gradient {
  T loss = 0;         // LossForward of the batch
  T regularizer = 0;  // Σ over layers of RegularizerForward
  std::vector<T> g;   // ∂J/∂p
  Pass<T> pass;
  std::vector<std::vector<T>> delta;
};

template <class T>
Gradient<T> ReferenceGradient(const Shape& shape, const T* p, const T* x, const T* t, int B,
                              const TrainingTerms<T>& terms);

}  // namespace bw::mlp
