#pragma once

// What the Lab's controls set, and the run they make: no Qt, so that the window, its worker and the
// tests build a run the same way the headless command line does.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mlp/model.h"
#include "mlp/problems.h"
#include "mlp/trainer.h"

namespace bw {

// Every control of the Lab. Defaults are the playground's: the circle, 500 points, half of them for
// training, x1 and x2, hidden layers of 4 and 2 tanh neurons, rate 0.03, batches of 10, plain SGD.
struct LabSettings {
  mlp::Problem problem = mlp::Problem::kCircle;
  int points = 500;                              // 100 to 10,000
  double noise = 0;                              // percent, 0 to 50
  int train_share = 50;                          // percent, 10 to 90
  mlp::Features features = mlp::kX1 | mlp::kX2;  // at least one
  std::vector<int> hidden = {4, 2};              // hidden widths: 0 to 8 layers of 1 to 64
  mlp::Activation activation = mlp::Activation::kTanh;
  std::optional<mlp::Activation> output;  // none: the problem's default (mlp::DefaultOutput)
  std::optional<mlp::Loss> loss;          // none: the output's default (mlp::DefaultLoss)
  mlp::Regularization regularization = mlp::Regularization::kNone;
  float reg_rate = 0.001f;
  float rate = 0.03f;
  std::int64_t batch = 10;  // 1 to 10,000
  mlp::Optimizer optimizer = mlp::Optimizer::kSgd;
  std::uint64_t seed = 1;
  bool operator==(const LabSettings&) const = default;
};

inline constexpr int kLabMaxHiddenLayers = 8;
inline constexpr int kLabMaxWidth = 64;

// Every value of each choice the Lab offers.
inline constexpr mlp::Problem kLabProblems[] = {mlp::Problem::kCircle,    mlp::Problem::kXor,
                                                mlp::Problem::kGaussians, mlp::Problem::kSpiral,
                                                mlp::Problem::kPlane,     mlp::Problem::kMultiGaussian};
inline constexpr mlp::Activation kLabActivations[] = {mlp::Activation::kLogistic, mlp::Activation::kTanh,
                                                      mlp::Activation::kRelu,     mlp::Activation::kLeakyRelu,
                                                      mlp::Activation::kLinear,   mlp::Activation::kSoftmax};
inline constexpr mlp::Loss kLabLosses[] = {mlp::Loss::kMse, mlp::Loss::kCrossEntropy};
inline constexpr mlp::Regularization kLabRegularizations[] = {
    mlp::Regularization::kNone, mlp::Regularization::kL1, mlp::Regularization::kL2};
inline constexpr mlp::Optimizer kLabOptimizers[] = {mlp::Optimizer::kSgd, mlp::Optimizer::kMomentum,
                                                    mlp::Optimizer::kAdam};

// The value of one of these lists whose name (mlp::Name) is text; nothing when none is.
template <class T, std::size_t N>
[[nodiscard]] std::optional<T> FromName(std::string_view text, const T (&all)[N]) {
  for (const T v : all) {
    if (mlp::Name(v) == text) return v;
  }
  return std::nullopt;
}

// Whether two settings make the same data and network at the start: when only the learning
// settings (rate, batch, optimiser, regularisation) differ, a run can go on with the new ones.
[[nodiscard]] bool SameStart(const LabSettings& a, const LabSettings& b);

// The learning settings of a run: the loss follows the output unless one is chosen.
[[nodiscard]] mlp::Settings LearningSettings(const LabSettings& s);

// A run as the headless command line makes it, draw for draw from one generator seeded with
// s.seed: the points, their split, then the network's initial weights. Nothing and one sentence
// in error when the settings do not make a network (softmax without cross-entropy, …).
struct LabRun {
  mlp::ProblemSets sets;
  std::optional<mlp::Trainer> trainer;
};
[[nodiscard]] LabRun MakeLabRun(const LabSettings& s, std::string& error);

// Empty when the Lab can make a run of these settings: 100 to 10,000 points, noise 0 to 50 %, a
// training share of 10 to 90 %, at least one feature, 0 to 8 hidden layers of 1 to 64 neurons, a
// learning rate above 0 and at most 10, a regularisation rate of 0 to 10, a batch of 1 to 10,000, and
// a shape and learning settings the engine takes (mlp::CheckShape, mlp::CheckSettings). Else one
// sentence naming what is wrong.
[[nodiscard]] std::string CheckLabSettings(const LabSettings& s);

// The hidden widths as a field shows them, "4, 2"; "0" for none.
[[nodiscard]] std::string HiddenText(const std::vector<int>& hidden);
// Reads such a field: whole numbers separated by commas, blanks around each allowed; "0" alone is
// none. Nothing for any other text (empty, a sign, a fraction, an empty item, beyond int). Their
// ranges are CheckLabSettings's.
[[nodiscard]] std::optional<std::vector<int>> ParseWidths(std::string_view text);

// A whole number of digits alone, blanks around allowed, that fits T; else nothing.
template <class T>
[[nodiscard]] std::optional<T> ParseWhole(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  T v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() ||
      end != text.data() + text.size())
    return std::nullopt;
  return v;
}

}  // namespace bw
