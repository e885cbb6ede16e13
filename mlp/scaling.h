#pragma once

// Inputs standardised to mean 0 and deviation 1, and the scaling folded into a network's first layer
// so that the network takes the unscaled values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mlp/model.h"

namespace bw::mlp {

// How each input is standardised: z = (x − mean) / deviation. A plain value, kept with the network.
struct Scaling {
  std::vector<float> mean;       // one per input
  std::vector<float> deviation;  // one per input, a normal number above 0
  bool operator==(const Scaling&) const = default;
};

struct InputScale {
  float mean = 0;
  float deviation = 1;
};

// The mean and the deviation (population: the root of the mean squared distance from the mean) of
// values[0 … n) but those where leave_out is true (all of them when leave_out is empty), worked out
// in double precision and rounded to single. A deviation below the smallest normal float (0 when
// every value is the same) is taken as 1: such an input is only centred, never divided by 0. No value
// gives mean 0, deviation 1.
[[nodiscard]] InputScale FitScale(const float* values, std::size_t n, const std::vector<bool>& leave_out);

// (x − mean) / deviation in double precision, rounded to single; infinite when that lies beyond the
// single-precision range.
[[nodiscard]] float Standardised(float x, const InputScale& scale);

// The network that gives on raw inputs x what `model` gives on their standardised values: the first
// layer's weights divided by each input's deviation and its biases less Σ_i mean_i·w'_i, each worked
// out in double precision and rounded once to single. Exact when every deviation is a power of two
// and the biases' sums are representable; otherwise within single-precision rounding. Nothing, and a
// sentence in error, when a folded parameter lies beyond the single-precision range.
[[nodiscard]] std::optional<Model> FoldScaling(const Model& model, const Scaling& scaling,
                                               std::string& error);

// The reverse: the network that gives on standardised inputs what `model` gives on raw ones (a FANN
// network opened to go on training on standardised data).
[[nodiscard]] std::optional<Model> UnfoldScaling(const Model& model, const Scaling& scaling,
                                                 std::string& error);

}  // namespace bw::mlp
