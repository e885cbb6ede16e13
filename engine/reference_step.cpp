#include "engine/reference_step.h"

#include <cassert>
#include <cstddef>

#include "engine/sigmoid.h"
#include "runtime/rounding.h"

namespace bw {

// Indices: j runs over the inputs, k over the hidden neurons, m over the output neurons. Stored
// values are single precision; each is read into a double and every result is rounded once, with
// ToSingle, where it is stored.

void ReferenceForwardPass(Network& net) {
  assert(net.HasShape());
  // Hidden neuron k: h_k = Sigmoid(Bias_k + sum_j w_kj * in_j).
  for (Neuron& hidden : net.HiddenLayer) {
    double s = hidden.Bias;
    for (std::size_t j = 0; j < hidden.Weights.size(); ++j)
      s = s + static_cast<double>(hidden.Weights[j]) * static_cast<double>(net.Inputs[j]);
    hidden.Output = ToSingle(Sigmoid(s));
  }
  // Output neuron m, from every hidden output just computed: o_m = Sigmoid(Bias_m + sum_k w_mk * h_k).
  for (Neuron& out : net.OutputLayer) {
    double s = out.Bias;
    for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k)
      s = s + static_cast<double>(out.Weights[k]) * static_cast<double>(net.HiddenLayer[k].Output);
    out.Output = ToSingle(Sigmoid(s));
  }
}

void ReferenceBackPropagate(Network& net) {
  assert(net.HasShape());
  // Output neuron m: d_m = o_m (1 - o_m) (t_m - o_m), the squared error's slope through the sigmoid.
  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m) {
    const double o = net.OutputLayer[m].Output;
    const double t = net.Targets[m];
    net.OutputLayer[m].Delta = ToSingle(o * (1 - o) * (t - o));
  }
  // Hidden neuron k, back through the output sums of the forward pass with the weights before the
  // update: d_k = [h_k (1 - h_k), held in single precision] * (sum_m w_mk * d_m) / n, n the number of
  // output neurons, so the mean over them.
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
    double sum = 0;
    int n = 0;
    for (const Neuron& out : net.OutputLayer) {
      n = n + 1;
      sum = sum + static_cast<double>(out.Weights[k]) * static_cast<double>(out.Delta);
    }
    const double h = net.HiddenLayer[k].Output;
    const double slope = ToSingle(h * (1 - h));
    net.HiddenLayer[k].Delta = ToSingle(slope * (sum / n));
  }
}

void ReferenceUpdateWeights(Network& net) {
  assert(net.HasShape());
  const double r = net.LearnRate;
  // Hidden neuron k: w_kj = w_kj + (r * in_j) * d_k; its bias sees the constant input 1.
  for (Neuron& hidden : net.HiddenLayer) {
    const double d = hidden.Delta;
    for (std::size_t j = 0; j < hidden.Weights.size(); ++j)
      hidden.Weights[j] = ToSingle(static_cast<double>(hidden.Weights[j]) + (r * net.Inputs[j]) * d);
    hidden.Bias = ToSingle(static_cast<double>(hidden.Bias) + (r * 1) * d);
  }
  // Output neuron m, with the hidden outputs of the last forward pass: w_mk = w_mk + (r * h_k) * d_m.
  for (Neuron& out : net.OutputLayer) {
    const double d = out.Delta;
    for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
      const double h = net.HiddenLayer[k].Output;
      out.Weights[k] = ToSingle(static_cast<double>(out.Weights[k]) + (r * h) * d);
    }
    out.Bias = ToSingle(static_cast<double>(out.Bias) + (r * 1) * d);
  }
}

void ReferenceTrainStep(Network& net) {
  ReferenceForwardPass(net);
  ReferenceBackPropagate(net);
  ReferenceUpdateWeights(net);
}

}  // namespace bw
