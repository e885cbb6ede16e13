/*
 * Runs a data set through a network chunk by chunk and keeps each sample's outputs, its loss and,
 * for classes, the class chosen. The confusion counts pair those choices with the true classes,
 * read back from the target rows by the same rule, so they need the very set the predictions came
 * from. For pictures, a grid of points over two inputs goes through the network in place of a data
 * set.
 */
#include "mlp/evaluation.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "mlp/classes.h"
#include "mlp/reference.h"
#include "runtime/rounding.h"

namespace bw::mlp {
namespace {

constexpr int kChunk = 256;  // samples per forward pass

}  // namespace

Predictions Predict(const Model& model, Loss loss, const Data& data, bool classes, Workspace& ws) {
  const std::size_t n = data.Size(), I = static_cast<std::size_t>(data.inputs),
                    K = static_cast<std::size_t>(data.outputs);
  const Activation output = model.shape.activations.back();
  Predictions p;
  p.outputs = data.outputs;
  p.y.resize(n * K);
  p.loss.resize(n);
  if (classes) p.chosen.resize(n);
  // A set smaller than kChunk gets buffers of its own size. The inner max keeps the batch at 1 or
  // more for an empty set, for which the loop below never runs.
  const int chunk = static_cast<int>(std::min<std::size_t>(kChunk, std::max<std::size_t>(n, 1)));
  ws.Prepare(model.shape, chunk);
  for (std::size_t first = 0; first < n; first += static_cast<std::size_t>(chunk)) {
    // The last chunk takes what is left: 600 samples go as 256, 256 and 88.
    const int size = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), n - first));
    std::memcpy(ws.Inputs(), data.x.data() + first * I, static_cast<std::size_t>(size) * I * sizeof(float));
    FastForward(model, size, ws);
    const float* y = ws.Outputs(model.shape.Layers());
    // Copied out at once, because the next chunk overwrites the workspace.
    std::memcpy(p.y.data() + first * K, y, static_cast<std::size_t>(size) * K * sizeof(float));
    for (std::size_t s = 0; s < static_cast<std::size_t>(size); ++s) {
      const std::size_t row = first + s;
      // Called with a batch of one, so the value is this sample's own loss and does not depend on
      // the chunk it fell into.
      p.loss[row] = LossForward<float>(loss, output, ws.OutputSums() + s * K, y + s * K,
                                       data.t.data() + row * K, 1, static_cast<int>(K));
      if (classes) p.chosen[row] = ChosenClass(output, static_cast<int>(K), y + s * K);
    }
  }
  return p;
}

std::int64_t Confusion::Count(int truth, int chosen) const {
  return counts[static_cast<std::size_t>(truth * classes + chosen)];
}

std::int64_t Confusion::Total() const {
  std::int64_t total = 0;
  for (const std::int64_t c : counts)
    total += c;
  return total;
}

std::int64_t Confusion::Right() const {
  std::int64_t right = 0;
  for (int c = 0; c < classes; ++c)
    right += Count(c, c);
  return right;
}

double Confusion::Accuracy() const {
  const std::int64_t total = Total();
  return total == 0 ? std::numeric_limits<double>::quiet_NaN()
                    : static_cast<double>(Right()) / static_cast<double>(total);
}

Confusion ConfusionOf(const Predictions& predictions, const Data& data, Activation output, int classes) {
  Confusion c;
  c.classes = classes;
  c.counts.assign(static_cast<std::size_t>(classes * classes), 0);
  const std::size_t K = static_cast<std::size_t>(data.outputs);
  // Rows are matched by index. After a Predict without classes, chosen is empty and every count
  // stays 0.
  for (std::size_t row = 0; row < predictions.chosen.size(); ++row) {
    const int truth = ChosenClass(output, data.outputs, data.t.data() + row * K);
    ++c.counts[static_cast<std::size_t>(truth * classes + predictions.chosen[row])];
  }
  return c;
}

Range InputRange(const Data& data, int input) {
  const std::size_t n = data.Size(), I = static_cast<std::size_t>(data.inputs);
  if (n == 0) return {};
  // Starts from the first sample, not from 0, which would widen the range of a set whose values
  // are all positive or all negative.
  Range r{data.x[static_cast<std::size_t>(input)], data.x[static_cast<std::size_t>(input)]};
  for (std::size_t k = 0; k < n; ++k) {
    const float v = data.x[k * I + static_cast<std::size_t>(input)];
    r.lo = std::min(r.lo, v);
    r.hi = std::max(r.hi, v);
  }
  return r;
}

Floats SliceInputs(int inputs, int a, int b, Range range_a, Range range_b, int columns, int rows) {
  const std::size_t I = static_cast<std::size_t>(inputs);
  Floats x(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * I, 0.0f);
  for (int r = 0; r < rows; ++r) {
    // The half step puts points at cell centres: for the range 0 to 4 and 2 rows, row 0 gets 4 −
    // 0.5 · 4 / 2 = 3 and row 1 gets 1.
    const float vb = ToSingle(range_b.hi - (r + 0.5) * (static_cast<double>(range_b.hi) - range_b.lo) / rows);
    for (int c = 0; c < columns; ++c) {
      float* point =
          x.data() +
          (static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)) * I;
      point[a] = ToSingle(range_a.lo + (c + 0.5) * (static_cast<double>(range_a.hi) - range_a.lo) / columns);
      point[b] = vb;
    }
  }
  return x;
}

Floats OutputSlice(const Model& model, int a, int b, Range range_a, Range range_b, int columns, int rows,
                   Workspace& ws) {
  const Floats x = SliceInputs(model.shape.Inputs(), a, b, range_a, range_b, columns, rows);
  return NeuronOutputs(model, x.data(), static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                       ws)
      .back();
}

}  // namespace bw::mlp
