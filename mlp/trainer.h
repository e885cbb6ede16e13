#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mlp/batch.h"
#include "mlp/model.h"
#include "runtime/random.h"

namespace bw::mlp {

// How a network learns.
struct Settings {
  Loss loss = Loss::kMse;
  Regularization regularization = Regularization::kNone;
  float reg_rate = 0;  // the regulariser's rate λ, finite and at least 0
  Optimizer optimizer = Optimizer::kSgd;
  float rate = 0.03f;       // the learning rate η, finite and above 0
  std::int64_t batch = 10;  // samples per update, at least 1; more than the training set means all of it
  bool operator==(const Settings&) const = default;
};

// Empty when the settings suit a network of this shape: the rates as above, a batch of 1 or more,
// cross-entropy only after a logistic or softmax output and softmax only with cross-entropy. Else
// one sentence saying what is wrong.
[[nodiscard]] std::string CheckSettings(const Settings& settings, const Shape& shape);

// Samples: inputs and targets, row by row. Held by a shared pointer and never changed, so that a
// trainer's copies share them.
struct Data {
  int inputs = 0;   // values per sample in x
  int outputs = 0;  // values per sample in t
  Floats x;         // (size, inputs)
  Floats t;         // (size, outputs)
  [[nodiscard]] std::size_t Size() const {
    return inputs > 0 ? x.size() / static_cast<std::size_t>(inputs) : 0;
  }
};

// Empty when the data fit the shape (as many inputs and targets per sample as the network has
// inputs and outputs, whole rows) and every value is finite; else a sentence naming the first fault,
// `what` naming the set ("the training set").
[[nodiscard]] std::string CheckData(const Data& data, const Shape& shape, const std::string& what);

// The end of one epoch.
struct EpochResult {
  bool diverged = false;  // a loss or a parameter was not finite: the epoch was undone
  double batch_loss = 0;  // the mean of the epoch's batch losses (the network changing meanwhile)
};

// A network, how it learns, its data and everything that decides what comes next: the optimiser's
// moments, the epoch, the generator. A copy is a snapshot: the copy goes on exactly as the original
// would, bit for bit (on one version of the kernels).
class Trainer {
 public:
  // Checks the model (CheckShape, finite parameters), the settings and both sets (the training set
  // not empty, the test set possibly so). Returns the trainer, or nothing with the first reason in
  // error.
  [[nodiscard]] static std::optional<Trainer> Make(Model model, const Settings& settings,
                                                   std::shared_ptr<const Data> train,
                                                   std::shared_ptr<const Data> test, const Random& random,
                                                   std::string& error);

  // One pass over the training set: the samples in a fresh order (0 … n − 1 shuffled from the
  // generator, Fisher–Yates from the top), then one update per batch of `batch` samples in that
  // order (the last batch takes what is left). A loss or parameter that is not finite stops the
  // epoch and puts the whole trainer back as it was before it: the last finite network is kept.
  EpochResult TrainEpoch();

  // The mean loss of the network as it stands over a whole set (the loss alone, no regulariser);
  // NaN for an empty set.
  [[nodiscard]] double Loss(const Data& data);
  [[nodiscard]] double TrainingLoss() { return Loss(*train_); }
  [[nodiscard]] double TestLoss() { return Loss(*test_); }

  // Replace the settings, one parameter or the whole network (of the same inputs and outputs): a
  // sentence and nothing changed when they do not suit. New settings keep the optimiser's moments
  // unless the optimiser changes; a new network starts them afresh.
  [[nodiscard]] std::string SetSettings(const Settings& settings);
  [[nodiscard]] std::string SetParameter(int layer, int from, int to, float value);
  [[nodiscard]] std::string SetModel(Model model);
  // Puts back where a saved run stood (a session): the optimiser's moments as first_moments() and
  // second_moments() give them for its optimiser (momentum's m alone, Adam's m and v, none for SGD),
  // every value finite, the updates made and the epochs completed, both 0 or more. A sentence and
  // nothing changed when they do not suit.
  [[nodiscard]] std::string Resume(Floats m, Floats v, std::int64_t steps, std::int64_t epoch);

  [[nodiscard]] const Model& model() const { return model_; }
  [[nodiscard]] const Settings& settings() const { return settings_; }
  [[nodiscard]] std::int64_t epoch() const { return epoch_; }
  [[nodiscard]] const Random& random() const { return random_; }
  [[nodiscard]] const Data& train() const { return *train_; }
  [[nodiscard]] const Data& test() const { return *test_; }
  [[nodiscard]] const Floats& first_moments() const { return m_; }
  [[nodiscard]] const Floats& second_moments() const { return v_; }
  [[nodiscard]] std::int64_t steps() const { return steps_; }

 private:
  Trainer() = default;
  void ResetMoments();

  Model model_;                        // the network being trained
  Settings settings_;                  // how it learns
  std::shared_ptr<const Data> train_;  // the samples it learns from
  std::shared_ptr<const Data> test_;   // the samples it is measured on (possibly none)
  Random random_;                      // draws each epoch's order
  std::int64_t epoch_ = 0;             // epochs completed
  Floats m_;                           // momentum's velocity or Adam's first moment, per parameter
  Floats v_;                           // Adam's second moment, per parameter
  std::int64_t steps_ = 0;             // updates made since the moments started
  std::vector<std::uint32_t> order_;   // scratch: this epoch's order of the training samples
  Workspace ws_;                       // scratch: batch buffers (a copy starts empty)
};

// Every neuron's output for n samples x (n, n(0)): per layer l = 0 … L a (n, n(l)) matrix, layer 0
// the inputs themselves. The fast form's own forward pass, a few hundred samples at a time.
[[nodiscard]] std::vector<Floats> NeuronOutputs(const Model& model, const float* x, std::size_t n,
                                                Workspace& ws);

}  // namespace bw::mlp
