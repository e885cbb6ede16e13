#pragma once

// What a network makes of a data set, for the Lab's tables and pictures: each sample's outputs, loss
// and chosen class; the confusion matrix and the accuracy; the outputs over a slice through two
// inputs.

#include <cstdint>
#include <vector>

#include "mlp/batch.h"
#include "mlp/model.h"
#include "mlp/trainer.h"

namespace bw::mlp {

// Each sample of a set as the network sees it.
struct Predictions {
  int outputs = 0;                   // K: values per sample in y
  Floats y;                          // (n, K): the network's outputs
  std::vector<float> loss;           // (n): the sample's own loss, as a batch of that one sample
  std::vector<std::int32_t> chosen;  // (n): the class the outputs choose (ChosenClass); empty for values
};

// Every sample of data through the network, a few hundred at a time. `classes`: the targets are
// classes, so each sample's chosen class is filled in.
[[nodiscard]] Predictions Predict(const Model& model, Loss loss, const Data& data, bool classes,
                                  Workspace& ws);

// How often each class is taken for each other over a set.
struct Confusion {
  int classes = 0;                   // C
  std::vector<std::int64_t> counts;  // (C, C): counts[truth · C + chosen]

  [[nodiscard]] std::int64_t Count(int truth, int chosen) const;
  [[nodiscard]] std::int64_t Total() const;
  [[nodiscard]] std::int64_t Right() const;  // the diagonal's sum
  // Right() / Total(); NaN for an empty set.
  [[nodiscard]] double Accuracy() const;
};

// The confusion of `classes` classes over a set: each sample's true class is the one its target row
// chooses (ChosenClass with the output activation), against the class Predict chose.
[[nodiscard]] Confusion ConfusionOf(const Predictions& predictions, const Data& data, Activation output,
                                    int classes);

struct Range {
  float lo = 0, hi = 0;
};

// The least and the largest value of one input over a set; {0, 0} for an empty set.
[[nodiscard]] Range InputRange(const Data& data, int input);

// The inputs of a grid over inputs a and b, every other input 0 (its mean, once standardised):
// columns × rows points, row by row from the top, point (c, r) at a = lo + (c + ½)·(hi − lo) / columns
// of range_a and b = hi − (r + ½)·(hi − lo) / rows of range_b (worked out in double precision). For
// the output map and for every neuron's map (NeuronOutputs) of a slice.
[[nodiscard]] Floats SliceInputs(int inputs, int a, int b, Range range_a, Range range_b, int columns,
                                 int rows);

// The network's outputs at the points of SliceInputs: (rows · columns, K).
[[nodiscard]] Floats OutputSlice(const Model& model, int a, int b, Range range_a, Range range_b, int columns,
                                 int rows, Workspace& ws);

}  // namespace bw::mlp
