/*
 * Replays one training step on a single sample and records its numbers layer by layer. The
 * reference gradient is taken at the trainer's present parameters, the optimiser's update is
 * applied to copies, and both are then cut into each layer's weights and biases.
 */
#include "mlp/explain.h"

#include "mlp/reference.h"

namespace bw::mlp {

ExplainedStep ExplainStep(const Trainer& trainer, std::size_t sample) {
  const Model& model = trainer.model();
  const Shape& s = model.shape;
  const Data& data = trainer.train();
  const Settings& settings = trainer.settings();
  ExplainedStep step;
  const float* x = data.x.data() + sample * static_cast<std::size_t>(data.inputs);
  const float* t = data.t.data() + sample * static_cast<std::size_t>(data.outputs);
  step.inputs.assign(x, x + data.inputs);
  step.targets.assign(t, t + data.outputs);
  const Gradient<float> g = ReferenceGradient<float>(
      s, model.params.data(), x, t, 1, {settings.loss, settings.regularization, settings.reg_rate});
  step.loss = g.loss;
  step.regularizer = g.regularizer;

  // The update writes into these arrays, so copies keep the const trainer as it was.
  std::vector<float> p(model.params.begin(), model.params.end());
  std::vector<float> m(trainer.first_moments().begin(), trainer.first_moments().end());
  std::vector<float> v(trainer.second_moments().begin(), trainer.second_moments().end());
  // The count includes the step being explained: Adam divides by 1 − β^t, which would be 0 at t =
  // 0.
  OptimizerUpdate<float>(settings.optimizer, settings.rate, p.data(), g.g.data(), m.data(), v.data(),
                         p.size(), trainer.steps() + 1);
  for (int l = 1; l <= s.Layers(); ++l) {
    // Weights fill [w, b) and biases [b, end): in a 2-2-1 network, layer 1 has 0–3 and 4–5.
    const std::size_t w = s.WeightOffset(l), b = s.BiasOffset(l),
                      end = b + static_cast<std::size_t>(s.widths[l]);
    const auto at = [](const std::vector<float>& values, std::size_t from, std::size_t to) {
      return std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(from),
                                values.begin() + static_cast<std::ptrdiff_t>(to));
    };
    step.layers.push_back({g.pass.z[static_cast<std::size_t>(l)], g.pass.a[static_cast<std::size_t>(l)],
                           g.delta[static_cast<std::size_t>(l)], at(g.g, w, b), at(g.g, b, end), at(p, w, b),
                           at(p, b, end)});
  }
  return step;
}

}  // namespace bw::mlp
