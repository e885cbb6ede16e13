/*
 * Keeps a small network of its own, evaluates it directly and trains it on the engine behind net_.
 * A training sample decays the weights here, copies them into the engine, runs one forward,
 * backward, clip and update step there, and copies the result back. The public copies and the
 * sample check the engine's shape before CopyIn or CopyOut index its layers. Arithmetic runs in
 * double and is narrowed by ToSingle when stored.
 */
#include "xor/xor_network.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "runtime/rounding.h"

namespace bw {

XorNetwork::XorNetwork(Network& net) : net_(net) {
  SizeWeights();
}

void XorNetwork::SizeWeights() {
  // assign replaces old contents, so a later call wipes trained weights, while Bias, Output and
  // Delta keep their values.
  XorHidden[0].Weights.assign(2, 0.0f);
  XorHidden[1].Weights.assign(2, 0.0f);
  XorOut.Weights.assign(2, 0.0f);
}

double XorNetwork::XorForward(double x1, double x2) {
  for (Neuron& h : XorHidden) {
    // h = sigmoid(b + w1·x1 + w2·x2)
    const double sum = static_cast<double>(h.Bias) + static_cast<double>(h.Weights[0]) * x1 +
                       static_cast<double>(h.Weights[1]) * x2;
    // The output sum below reads this narrowed value, so the rounding to single is part of the
    // result.
    h.Output = ToSingle(Sigmoid(sum));
  }
  // o = sigmoid(b + w1·h1 + w2·h2)
  const double sum = static_cast<double>(XorOut.Bias) +
                     static_cast<double>(XorOut.Weights[0]) * static_cast<double>(XorHidden[0].Output) +
                     static_cast<double>(XorOut.Weights[1]) * static_cast<double>(XorHidden[1].Output);
  XorOut.Output = ToSingle(Sigmoid(sum));
  return XorOut.Output;
}

void XorNetwork::RandomizeXor() {
  // A draw of 0.75 gives 0.25. The spread matters: hidden neurons that start equal, with equal
  // output weights, would receive equal updates and stay equal.
  auto draw = [this] { return ToSingle(net_.RandomScaled(1.0f) - 0.5); };
  for (Neuron& h : XorHidden) {
    h.Weights[0] = draw();
    h.Weights[1] = draw();
    h.Bias = draw();
  }
  XorOut.Weights[0] = draw();
  XorOut.Weights[1] = draw();
  XorOut.Bias = draw();
}

void XorNetwork::ScaleNeuron(Neuron& neuron, double factor) {
  neuron.Bias = ToSingle(static_cast<double>(neuron.Bias) * factor);
  for (float& w : neuron.Weights)
    w = ToSingle(static_cast<double>(w) * factor);
}

void XorNetwork::DecayXor(double& factor) {
  // The comparison is strict: 0.999995 becomes 1 and leaves the weights as they are, while exactly
  // 0.99999 still scales.
  if (factor > kDecayCutoff) factor = 1;
  ScaleNeuron(XorOut, factor);
  ScaleNeuron(XorHidden[0], factor);
  ScaleNeuron(XorHidden[1], factor);
}

bool XorNetwork::EngineIs221() const {
  return net_.HasShape(2, 2, 1);
}

namespace {

// to = from, value for value; a neuron of the same size takes the weights in place, which every
// sample does twice.
void CopyNeuron(const Neuron& from, Neuron& to) {
  to.Bias = from.Bias;
  if (to.Weights.size() == from.Weights.size()) {
    for (std::size_t j = 0; j < from.Weights.size(); ++j)
      to.Weights[j] = from.Weights[j];
  } else {
    to.Weights = from.Weights;
  }
  to.Output = from.Output;
  to.Delta = from.Delta;
}

}  // namespace

void XorNetwork::CopyToNewNet() {
  // The check must come first, because CopyIn indexes HiddenLayer[0], HiddenLayer[1] and
  // OutputLayer[0] without looking at their sizes.
  if (EngineIs221()) CopyIn();
}

void XorNetwork::CopyFromNewNet() {
  if (EngineIs221()) CopyOut();
}

void XorNetwork::CopyIn() {
  for (std::size_t i = 0; i < XorHidden.size(); ++i)
    CopyNeuron(XorHidden[i], net_.HiddenLayer[i]);
  CopyNeuron(XorOut, net_.OutputLayer[0]);
}

void XorNetwork::CopyOut() {
  for (std::size_t i = 0; i < XorHidden.size(); ++i)
    CopyNeuron(net_.HiddenLayer[i], XorHidden[i]);
  CopyNeuron(net_.OutputLayer[0], XorOut);
}

double XorNetwork::DecayFactor(double learn_rate) {
  // Both constants are single precision, the arithmetic double.
  return 1 - std::pow(learn_rate - static_cast<double>(kDecayCentre), 4) * static_cast<double>(kDecayScale);
}

void XorNetwork::XorTrainSample(double x1, double x2, double target) {
  // A sample on an engine of another shape would train that network with our weights; refuse it.
  if (!EngineIs221()) return;
  net_.SetInput(1, RoundToInt32(x1));
  net_.SetInput(2, RoundToInt32(x2));
  net_.SetTarget(1, ToSingle(target));
  double factor = DecayFactor(net_.LearnRate);
  // Decay has to precede CopyIn, or the engine would train on undecayed weights and CopyOut would
  // overwrite the decay.
  DecayXor(factor);
  CopyIn();  // the pieces below keep the engine's shape
  net_.ForwardPass();
  net_.BackPropagate();
  // Clipping sits between computing the deltas and using them, so the update works with the
  // clipped values.
  net_.ClipDeltas();
  net_.UpdateWeights();
  CopyOut();
}

void XorNetwork::DampNeuron(Neuron& neuron) {
  neuron.Bias = ToSingle(static_cast<double>(neuron.Bias) * 0.75);
  neuron.Delta = ToSingle(static_cast<double>(neuron.Delta) * 0.75);
  neuron.Output = ToSingle(static_cast<double>(neuron.Output) * 0.75);
  for (float& w : neuron.Weights)
    w = ToSingle(static_cast<double>(w) * 0.75);
}

void XorNetwork::DampXor() {
  DampNeuron(XorOut);
  DampNeuron(XorHidden[0]);
  DampNeuron(XorHidden[1]);
}

void XorNetwork::ClearNeuron(Neuron& neuron) {
  neuron.Bias = 0;
  neuron.Delta = 0;
  neuron.Output = 0;
  // The entries are zeroed in place, so the array keeps its size and XorForward can still index
  // both weights.
  for (float& w : neuron.Weights)
    w = 0;
}

void XorNetwork::ClearXor() {
  ClearNeuron(XorOut);
  ClearNeuron(XorHidden[0]);
  ClearNeuron(XorHidden[1]);
}

}  // namespace bw
