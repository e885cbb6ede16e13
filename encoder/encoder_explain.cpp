/*
 * Replays one training step on a scratch network and writes the result as text. The caller's
 * network stays untouched, so it supplies the old weights while the scratch copy supplies the
 * outputs, deltas and new weights. Both are walked with the same indexes, which relies on the step
 * leaving the layer sizes alone.
 */
#include "encoder/encoder_explain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/number_text.h"
#include "runtime/random.h"

namespace bw {

namespace {

std::string V(float v) {
  return SingleText(v);
}

// Infinities count as well as NaN, and one such value anywhere in the layer is enough to fail it.
bool Finite(const std::vector<Neuron>& layer) {
  for (const Neuron& n : layer) {
    if (!std::isfinite(n.Bias) || !std::isfinite(n.Output) || !std::isfinite(n.Delta)) return false;
    for (float w : n.Weights) {
      if (!std::isfinite(w)) return false;
    }
  }
  return true;
}

}  // namespace

// The position is only printed; the step itself reads the inputs and targets in before, so the
// caller has to pass the position that belongs to them. A network without a shape gets a one-line
// answer and no step is run.
std::string ExplainEncoderStep(const Network& before, std::int32_t position) {
  if (!before.HasShape()) return "The network is not sized.\n";
  Random unused;
  Network net(unused);
  net.HiddenLayer = before.HiddenLayer;
  net.OutputLayer = before.OutputLayer;
  net.Inputs = before.Inputs;
  net.Targets = before.Targets;
  net.LearnRate = before.LearnRate;
  net.TrainStep();

  std::string text = "The last sample of the last batch: position " + std::to_string(position) + ", learning rate " +
                     ShortestText(net.LearnRate) + "\n";
  // Tested after the step, so values that overflow during this very step are reported too. The
  // numbers are still listed below the warning.
  if (!Finite(net.HiddenLayer) || !Finite(net.OutputLayer))
    text += "The network has diverged: some of its values are not finite numbers.\n";
  text += "\nInput (one-hot):";
  for (std::int32_t v : net.Inputs)
    text += " " + std::to_string(v);
  text += "\n\nHidden outputs:\n";
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k)
    text += "  hidden " + std::to_string(k + 1) + ": " + V(net.HiddenLayer[k].Output) + "\n";
  text += "\nOutputs against targets:\n";
  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m)
    text += "  output " + std::to_string(m + 1) + ": " + V(net.OutputLayer[m].Output) + " (target " +
            V(net.Targets[m]) + ", delta " + V(net.OutputLayer[m].Delta) + ")\n";
  text += "\nHidden deltas (the output error averaged over the " + std::to_string(net.OutputLayer.size()) +
          " outputs):\n";
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k)
    text += "  hidden " + std::to_string(k + 1) + ": " + V(net.HiddenLayer[k].Delta) + "\n";

  struct Change {
    std::string name;
    float old, now;
    double size;
  };
  // Holds every weight and bias before sorting: 32 inputs, ten hidden neurons and five outputs
  // give 10 * 33 + 5 * 11 = 385 entries.
  std::vector<Change> changes;
  const auto add = [&changes](std::string name, float old, float now) {
    const double size = std::fabs(static_cast<double>(now) - static_cast<double>(old));
    // A NaN size would break the ordering std::stable_sort requires, because it compares false
    // with everything. It is replaced by HUGE_VAL, so a weight that went from infinity to
    // infinity, whose difference is NaN, sorts to the top.
    changes.push_back({std::move(name), old, now, std::isnan(size) ? HUGE_VAL : size});
  };
  for (std::size_t k = 0; k < net.HiddenLayer.size(); ++k) {
    const std::string to = "hidden " + std::to_string(k + 1);
    for (std::size_t j = 0; j < net.HiddenLayer[k].Weights.size(); ++j)
      add("input " + std::to_string(j + 1) + " \u2192 " + to, before.HiddenLayer[k].Weights[j],
          net.HiddenLayer[k].Weights[j]);
    add(to + " bias", before.HiddenLayer[k].Bias, net.HiddenLayer[k].Bias);
  }
  for (std::size_t m = 0; m < net.OutputLayer.size(); ++m) {
    const std::string to = "output " + std::to_string(m + 1);
    for (std::size_t k = 0; k < net.OutputLayer[m].Weights.size(); ++k)
      add("hidden " + std::to_string(k + 1) + " \u2192 " + to, before.OutputLayer[m].Weights[k],
          net.OutputLayer[m].Weights[k]);
    add(to + " bias", before.OutputLayer[m].Bias, net.OutputLayer[m].Bias);
  }
  // Equal sizes stay in the order they were added: hidden layer before output layer, and each
  // neuron's weights before its bias.
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.size > b.size; });
  text += "\nThe ten largest weight changes:\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(10, changes.size()); ++i)
    text += "  " + changes[i].name + ": " + V(changes[i].old) + " \u2192 " + V(changes[i].now) + "\n";
  return text;
}

}  // namespace bw
