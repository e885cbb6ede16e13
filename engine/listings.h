#pragma once

#include <string>
#include <vector>

namespace bw {

class Network;

// The texts of the two output listings, one entry per output neuron in output order; a window puts
// them into its list box in place of what it held.

// Each output neuron's Output in the single-precision general text form ("0.5", "0.7310586").
[[nodiscard]] std::vector<std::string> ListOutputs(const Network& net);

// Each output neuron's |Output − Target|, held in single precision, with the pattern " 0.00000"
// (" 0.01235"). A target vector shorter than the output layer ends the listing early.
[[nodiscard]] std::vector<std::string> ListOutputErrors(const Network& net);

}  // namespace bw
