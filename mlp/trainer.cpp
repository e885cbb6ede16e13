/*
 * Trains a network by mini-batches and measures it over whole data sets. Make checks the network,
 * settings and data together before a Trainer exists, and the setters repeat the checks that their
 * change could upset, so the training loop itself does no validation. TrainEpoch shuffles the
 * samples, gathers each batch into the workspace, has FastLoss fill in the gradient there and
 * applies the optimiser's update to the model. The moments and the update count belong to one
 * optimiser and one set of parameters, so they are reset together when either is replaced.
 * Trainer::Loss and NeuronOutputs work in chunks, which bounds the workspace whatever the set's
 * size.
 */
#include "mlp/trainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "runtime/number_text.h"

namespace bw::mlp {
namespace {

constexpr int kChunk = 256;  // samples per forward pass when a whole set is measured

std::string Number(float v) {
  return SingleText(v);
}

// Copies samples order[first … first + B) of data into the workspace's inputs and targets.
void Gather(const Data& data, const std::uint32_t* order, int B, Workspace& ws) {
  // The caller has already advanced order to the batch's first index, so B entries are read from
  // order[0]. Inputs and targets are copied by the same row number, which keeps each sample's pair
  // together.
  const std::size_t I = static_cast<std::size_t>(data.inputs), K = static_cast<std::size_t>(data.outputs);
  float* x = ws.Inputs();
  float* t = ws.Targets();
  for (int n = 0; n < B; ++n) {
    const std::size_t row = order[n];
    std::memcpy(x + static_cast<std::size_t>(n) * I, data.x.data() + row * I, I * sizeof(float));
    std::memcpy(t + static_cast<std::size_t>(n) * K, data.t.data() + row * K, K * sizeof(float));
  }
}

}  // namespace

// Returns the first problem as a sentence, or an empty string when there is none. The isfinite
// tests are needed beside the comparisons because NaN <= 0 and NaN < 0 are both false.
std::string CheckSettings(const Settings& s, const Shape& shape) {
  if (!std::isfinite(s.rate) || s.rate <= 0)
    return "the learning rate must be a finite number above 0, not " + Number(s.rate);
  if (!std::isfinite(s.reg_rate) || s.reg_rate < 0)
    return "the regularization rate must be a finite number of 0 or more, not " + Number(s.reg_rate);
  if (s.batch < 1) return "a batch holds at least 1 sample, not " + std::to_string(s.batch);
  // A shape without activations counts as linear, which avoids calling back() on an empty vector.
  const Activation out = shape.activations.empty() ? Activation::kLinear : shape.activations.back();
  if (s.loss == Loss::kCrossEntropy && out != Activation::kLogistic && out != Activation::kSoftmax)
    return "cross-entropy needs a logistic or softmax output, not " + std::string(Name(out));
  if (s.loss != Loss::kCrossEntropy && out == Activation::kSoftmax)
    return "a softmax output needs the cross-entropy loss";
  return {};
}

std::string CheckData(const Data& data, const Shape& shape, const std::string& what) {
  if (data.inputs != shape.Inputs() || data.outputs != shape.Outputs())
    return what + " has " + std::to_string(data.inputs) + " inputs and " + std::to_string(data.outputs) +
           " targets per sample; the network has " + std::to_string(shape.Inputs()) + " inputs and " +
           std::to_string(shape.Outputs()) + " outputs";
  // Gather copies whole rows by index without bounds checks, so both arrays must hold exactly
  // Size() rows. This also means that a width of 0 leaves its array empty, and the loops below
  // never take a remainder by 0.
  const std::size_t n = data.Size();
  if (data.x.size() != n * static_cast<std::size_t>(data.inputs) ||
      data.t.size() != n * static_cast<std::size_t>(data.outputs))
    return what + " does not hold whole samples";
  // The flat index becomes positions counted from 1: with 3 inputs, k = 7 is input 2 of sample 3.
  for (std::size_t k = 0; k < data.x.size(); ++k) {
    if (!std::isfinite(data.x[k]))
      return what + ": input " + std::to_string(k % static_cast<std::size_t>(data.inputs) + 1) +
             " of sample " + std::to_string(k / static_cast<std::size_t>(data.inputs) + 1) +
             " is not a finite number";
  }
  for (std::size_t k = 0; k < data.t.size(); ++k) {
    if (!std::isfinite(data.t[k]))
      return what + ": target " + std::to_string(k % static_cast<std::size_t>(data.outputs) + 1) +
             " of sample " + std::to_string(k / static_cast<std::size_t>(data.outputs) + 1) +
             " is not a finite number";
  }
  return {};
}

std::optional<Trainer> Trainer::Make(Model model, const Settings& settings, std::shared_ptr<const Data> train,
                                     std::shared_ptr<const Data> test, const Random& random,
                                     std::string& error) {
  // Each check runs only while error is still empty, so the first problem is the one reported and
  // later checks can rely on earlier ones: CheckData dereferences train only after it was found to
  // be non-null.
  error = CheckShape(model.shape);
  if (error.empty() && model.params.size() != model.shape.ParameterCount())
    error = "the network's parameters do not fit its shape";
  if (error.empty()) error = CheckParameters(model);
  if (error.empty()) error = CheckSettings(settings, model.shape);
  if (error.empty() && (!train || train->Size() == 0)) error = "the training set is empty";
  if (error.empty()) error = CheckData(*train, model.shape, "the training set");
  if (error.empty() && test) error = CheckData(*test, model.shape, "the test set");
  if (!error.empty()) return std::nullopt;
  Trainer trainer;
  trainer.model_ = std::move(model);
  trainer.settings_ = settings;
  trainer.train_ = std::move(train);
  // Without a test set an empty one of the same widths stands in, so test_ is never left null
  // here. The widths are read from trainer.train_ because train has just been moved from.
  trainer.test_ =
      test ? std::move(test)
           : std::make_shared<const Data>(Data{trainer.train_->inputs, trainer.train_->outputs, {}, {}});
  trainer.random_ = random;
  trainer.ResetMoments();
  return trainer;
}

// Sizes follow the optimiser: none for SGD, m alone for momentum, m and v for Adam. The count must
// return to 0 with the moments, since Adam's bias correction assumes they started from zero at
// update 1.
void Trainer::ResetMoments() {
  const std::size_t n = model_.params.size();
  m_.assign(settings_.optimizer == Optimizer::kSgd ? 0 : n, 0.0f);
  v_.assign(settings_.optimizer == Optimizer::kAdam ? n : 0, 0.0f);
  steps_ = 0;
}

// Runs one pass over the training set, or leaves the trainer as it was and reports diverged. The
// copy is taken before the shuffle, so a rollback also restores the random state, and the next
// attempt draws the same order.
EpochResult Trainer::TrainEpoch() {
  const Trainer before = *this;  // the state to go back to if the network diverges
  const std::size_t n = train_->Size();
  const int B = static_cast<int>(std::min<std::int64_t>(settings_.batch, static_cast<std::int64_t>(n)));
  ws_.Prepare(model_.shape, B);
  order_.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    order_[k] = static_cast<std::uint32_t>(k);
  // Fisher–Yates shuffle: position k swaps with one drawn from 0 … k. It needs n ≥ 1, as n − 1
  // would wrap for an empty set; Make refuses one.
  for (std::size_t k = n - 1; k >= 1; --k)
    std::swap(order_[k],
              order_[static_cast<std::size_t>(random_.OneTo(static_cast<std::int32_t>(k + 1)) - 1)]);

  const Kernels& kernels = ChosenKernels();
  const LossTerms terms{settings_.loss, settings_.regularization, settings_.reg_rate};
  EpochResult result;
  double loss_sum = 0;
  std::size_t batches = 0;
  bool finite = true;
  for (std::size_t first = 0; first < n && finite; first += static_cast<std::size_t>(B)) {
    // The last batch takes what remains: 10 samples in batches of 4 give 4, 4 and 2.
    const int size = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(B), n - first));
    Gather(*train_, order_.data() + first, size, ws_);
    const float loss = FastLoss(model_, size, terms, true, ws_, kernels);
    finite = std::isfinite(loss);
    // Leaves before the update, so a gradient that came with a non-finite loss is not applied.
    if (!finite) break;
    loss_sum += loss;
    ++batches;
    // Counted before the update because the optimiser numbers updates from 1; at 0 Adam's
    // correction 1 − β^t would be 0.
    ++steps_;
    kernels.update(settings_.optimizer, settings_.rate, model_.params.data(), ws_.Gradient(), m_.data(),
                   v_.data(), model_.params.size(), steps_);
  }
  // The last batch's update has no later loss to expose it, so the parameters are examined as
  // well.
  if (!finite || !kernels.all_finite(model_.params.data(), model_.params.size())) {
    *this = before;
    result.diverged = true;
    return result;
  }
  ++epoch_;
  // A plain mean over batches, each loss taken before its own update: a short last batch weighs as
  // much as a full one, and the figure is not the loss of the finished network.
  result.batch_loss = loss_sum / static_cast<double>(batches);
  return result;
}

// The mean loss per sample without the regulariser, or NaN for an empty set. It overwrites the
// inputs and targets in the shared workspace.
double Trainer::Loss(const Data& data) {
  const std::size_t n = data.Size();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  const int chunk = static_cast<int>(std::min<std::size_t>(kChunk, n));
  ws_.Prepare(model_.shape, chunk);  // keeps a larger training batch's buffers
  const LossTerms terms{settings_.loss, Regularization::kNone, 0};
  double sum = 0;
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(chunk));
  for (std::size_t first = 0; first < n; first += static_cast<std::size_t>(chunk)) {
    const int size = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), n - first));
    for (int k = 0; k < size; ++k)
      rows[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(first + static_cast<std::size_t>(k));
    Gather(data, rows.data(), size, ws_);
    // Weighting by size undoes each chunk's own mean: 600 samples run as 256, 256 and 88, and the
    // total is divided by 600.
    sum += static_cast<double>(FastLoss(model_, size, terms, false, ws_)) * size;
  }
  return sum / static_cast<double>(n);
}

// Changing the rate, batch or loss keeps the moments; only another optimiser clears them. Refused
// settings change nothing.
std::string Trainer::SetSettings(const Settings& settings) {
  std::string error = CheckSettings(settings, model_.shape);
  if (!error.empty()) return error;
  const bool restart = settings.optimizer != settings_.optimizer;
  settings_ = settings;
  if (restart) ResetMoments();
  return {};
}

std::string Trainer::SetParameter(int layer, int from, int to, float value) {
  return mlp::SetParameter(model_, layer, from, to, value);
}

std::string Trainer::SetModel(Model model) {
  std::string error = CheckShape(model.shape);
  if (error.empty() && model.params.size() != model.shape.ParameterCount())
    error = "the network's parameters do not fit its shape";
  if (error.empty()) error = CheckParameters(model);
  if (error.empty()) error = CheckSettings(settings_, model.shape);
  // The training and test sets stay in place, so the new network may differ in its hidden layers
  // but not in its input and output widths.
  if (error.empty() &&
      (model.shape.Inputs() != model_.shape.Inputs() || model.shape.Outputs() != model_.shape.Outputs()))
    error = "the network needs " + std::to_string(model_.shape.Inputs()) + " inputs and " +
            std::to_string(model_.shape.Outputs()) + " outputs for this data";
  if (!error.empty()) return error;
  model_ = std::move(model);
  ResetMoments();
  return {};
}

// Restores saved optimiser state. The model and settings must be in place first, since they fix
// the expected lengths, and a later SetModel would clear the moments again. Everything is checked
// before the first assignment, so a refusal leaves the trainer unchanged.
std::string Trainer::Resume(Floats m, Floats v, std::int64_t steps, std::int64_t epoch) {
  const std::size_t n = model_.params.size();
  const std::size_t want_m = settings_.optimizer == Optimizer::kSgd ? 0 : n;
  const std::size_t want_v = settings_.optimizer == Optimizer::kAdam ? n : 0;
  if (m.size() != want_m || v.size() != want_v)
    return std::string(Name(settings_.optimizer)) + " keeps " + std::to_string(want_m) + " first and " +
           std::to_string(want_v) + " second moments for this network, not " + std::to_string(m.size()) +
           " and " + std::to_string(v.size());
  const auto finite = [](const Floats& values) {
    return std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
  };
  if (!finite(m) || !finite(v)) return "the optimiser's moments must be finite numbers";
  if (steps < 0 || epoch < 0) return "the updates and epochs counted cannot be below 0";
  m_ = std::move(m);
  v_ = std::move(v);
  steps_ = steps;
  epoch_ = epoch;
  return {};
}

// Returns one array per layer, input layer included, with sample k's values starting at k · width;
// back() is the network's output.
std::vector<Floats> NeuronOutputs(const Model& model, const float* x, std::size_t n, Workspace& ws) {
  const Shape& s = model.shape;
  std::vector<Floats> out(s.widths.size());
  for (std::size_t l = 0; l < s.widths.size(); ++l)
    out[l].resize(n * static_cast<std::size_t>(s.widths[l]));
  // At least 1, so that n = 0 still prepares a valid workspace; the loop is then skipped and the
  // arrays come back empty.
  const int chunk = static_cast<int>(std::min<std::size_t>(kChunk, std::max<std::size_t>(n, 1)));
  ws.Prepare(s, chunk);
  const std::size_t I = static_cast<std::size_t>(s.Inputs());
  for (std::size_t first = 0; first < n; first += static_cast<std::size_t>(chunk)) {
    const int size = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), n - first));
    std::memcpy(ws.Inputs(), x + first * I, static_cast<std::size_t>(size) * I * sizeof(float));
    FastForward(model, size, ws);
    for (std::size_t l = 0; l < s.widths.size(); ++l) {
      const std::size_t width = static_cast<std::size_t>(s.widths[l]);
      std::memcpy(out[l].data() + first * width, ws.Outputs(static_cast<int>(l)),
                  static_cast<std::size_t>(size) * width * sizeof(float));
    }
  }
  return out;
}

}  // namespace bw::mlp
