/*
 * Turns the Lab's controls into data, a network and a trainer, and checks, prints and parses those
 * controls. An unset output is resolved first and an unset loss then follows from it, in the check
 * as in the run, so both judge the same values. MakeLabRun does not apply the Lab's own ranges;
 * CheckLabSettings does that.
 */
#include "mlp/lab_settings.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "runtime/random.h"

namespace bw {

bool SameStart(const LabSettings& a, const LabSettings& b) {
  // Copies b, takes over a's five learning fields and compares the whole structs, so a field added
  // to LabSettings counts as a new start until it is listed here. Rates of 0.03 and 0.1 compare
  // equal; seeds 1 and 2 do not.
  LabSettings learning = b;
  learning.regularization = a.regularization;
  learning.reg_rate = a.reg_rate;
  learning.rate = a.rate;
  learning.batch = a.batch;
  learning.optimizer = a.optimizer;
  return learning == a;
}

mlp::Settings LearningSettings(const LabSettings& s) {
  const mlp::Activation output = s.output.value_or(mlp::DefaultOutput(s.problem, s.loss));
  return {
      s.loss.value_or(mlp::DefaultLoss(output)), s.regularization, s.reg_rate, s.optimizer, s.rate, s.batch};
}

LabRun MakeLabRun(const LabSettings& s, std::string& error) {
  // The points, the weights and the trainer take this one generator in turn, so moving a step or
  // adding a draw changes what the same seed gives.
  Random random(s.seed);
  const mlp::Activation output = s.output.value_or(mlp::DefaultOutput(s.problem, s.loss));
  LabRun run;
  // The noise goes through the same conversions as the command line's --noise.
  run.sets = mlp::MakeProblemSets(s.problem, s.points, static_cast<float>(s.noise / 100), s.train_share,
                                  s.features, output, random);
  const mlp::Shape shape =
      mlp::LayeredShape(run.sets.train->inputs, s.hidden, s.activation, run.sets.train->outputs, output);
  error = mlp::CheckShape(shape);
  // Stops before ZeroModel, which sizes its array from the widths without checking them. The run
  // then holds its sets but no trainer.
  if (!error.empty()) return run;
  mlp::Model model = mlp::ZeroModel(shape);
  mlp::Initialize(model, random);
  run.trainer =
      mlp::Trainer::Make(std::move(model), LearningSettings(s), run.sets.train, run.sets.test, random, error);
  return run;
}

std::string CheckLabSettings(const LabSettings& s) {
  if (s.points < 100 || s.points > 10000) return "The number of points must be 100 to 10000.";
  // Negated so that NaN, which fails both comparisons, is refused. The two rates below are tested
  // the same way.
  if (!(s.noise >= 0 && s.noise <= 50)) return "The noise must be 0 to 50 %.";
  if (s.train_share < 10 || s.train_share > 90) return "The training share must be 10 to 90 %.";
  if (mlp::FeatureCount(s.features) == 0) return "The network needs at least one feature as its input.";
  if (s.hidden.size() > kLabMaxHiddenLayers) return "The Lab's networks have at most 8 hidden layers.";
  for (const int w : s.hidden) {
    if (w < 1 || w > kLabMaxWidth) return "A hidden layer has 1 to 64 neurons.";
  }
  if (!(s.rate > 0 && s.rate <= 10)) return "The learning rate must be above 0 and at most 10.";
  if (!(s.reg_rate >= 0 && s.reg_rate <= 10)) return "The regularisation rate must be 0 to 10.";
  if (s.batch < 1 || s.batch > 10000) return "The batch size must be 1 to 10000.";
  const mlp::Activation output = s.output.value_or(mlp::DefaultOutput(s.problem, s.loss));
  const mlp::Shape shape = mlp::LayeredShape(mlp::FeatureCount(s.features), s.hidden, s.activation,
                                             mlp::OutputCount(s.problem, output), output);
  if (std::string error = mlp::CheckShape(shape); !error.empty()) return error;
  return mlp::CheckSettings(LearningSettings(s), shape);
}

std::string HiddenText(const std::vector<int>& hidden) {
  if (hidden.empty()) return "0";
  std::string text;
  for (std::size_t i = 0; i < hidden.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::to_string(hidden[i]);
  return text;
}

std::optional<std::vector<int>> ParseWidths(std::string_view text) {
  std::vector<int> widths;
  std::size_t start = 0;
  // With <=, empty text and a trailing comma each still give one empty item, which ParseWhole
  // refuses. "4, 2" gives "4", then start 2; no further comma makes the end 4, the item " 2" and
  // start 5, which ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::optional<int> v = ParseWhole<int>(text.substr(start, comma - start));
    if (!v) return std::nullopt;
    widths.push_back(*v);
    start = comma + 1;
  }
  if (widths == std::vector<int>{0}) widths.clear();
  return widths;
}

}  // namespace bw
