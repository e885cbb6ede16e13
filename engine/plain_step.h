#pragma once

// A training step written plainly, every term included, in the order the algorithm reads: the yardstick
// that the engine's faster step is compared with, value for value, by the tests and the fuzzer.

#include <cmath>
#include <cstddef>

#include "engine/network.h"
#include "runtime/rounding.h"

namespace bw {

// ForwardPass, BackPropagate and UpdateWeights on the network's own storage. The network must have the
// shape DimensionNet makes.
inline void PlainTrainStep(Network& net) {
  for (Neuron& hidden : net.HiddenLayer) {
    double s = hidden.Bias;
    for (std::size_t j = 0; j < hidden.Weights.size(); ++j) {
      s = s + static_cast<double>(hidden.Weights[j]) * static_cast<double>(net.Inputs[j]);
    }
    hidden.Output = ToSingle(1 / (1 + std::exp(s * -1)));
  }
  for (Neuron& out : net.OutputLayer) {
    double s = out.Bias;
    for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
      s = s + static_cast<double>(out.Weights[k]) * static_cast<double>(net.HiddenLayer[k].Output);
    }
    out.Output = ToSingle(1 / (1 + std::exp(s * -1)));
  }

  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m) {
    const double o = net.OutputLayer[m].Output;
    net.OutputLayer[m].Delta = ToSingle(o * (1 - o) * (net.Targets[m] - o));
  }
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
    double sum = 0;
    int n = 0;
    for (const Neuron& out : net.OutputLayer) {
      n = n + 1;
      sum = sum + static_cast<double>(out.Weights[k]) * static_cast<double>(out.Delta);
    }
    const double h = net.HiddenLayer[k].Output;
    net.HiddenLayer[k].Delta = ToSingle(static_cast<double>(ToSingle(h * (1 - h))) * (sum / n));
  }

  const double r = net.LearnRate;
  for (Neuron& hidden : net.HiddenLayer) {
    for (std::size_t j = 0; j < hidden.Weights.size(); ++j) {
      hidden.Weights[j] = ToSingle(hidden.Weights[j] + (r * net.Inputs[j]) * hidden.Delta);
    }
    hidden.Bias = ToSingle(hidden.Bias + (r * 1) * hidden.Delta);
  }
  for (Neuron& out : net.OutputLayer) {
    for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
      out.Weights[k] = ToSingle(out.Weights[k] + (r * net.HiddenLayer[k].Output) * out.Delta);
    }
    out.Bias = ToSingle(out.Bias + (r * 1) * out.Delta);
  }
}

}  // namespace bw
