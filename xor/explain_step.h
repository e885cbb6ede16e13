#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/network.h"

namespace bw {

// The XOR network as hidden 1, hidden 2 and the output, each with two weights.
using XorNeurons = std::array<Neuron, 3>;

// One XOR training sample as a round trains it, kept stage by stage. Every value is the engine's
// own: the sample runs on copies through XorNetwork's decay and the engine's ForwardPass,
// BackPropagate, ClipDeltas and UpdateWeights.
struct ExplainedSample {
  int row = 1;                        // the training row, 1 to 4
  double x1 = 0, x2 = 0, target = 0;  // the row's cells as numbers
  std::int32_t in1 = 0, in2 = 0;      // the inputs as the engine holds them (rounded half to even)
  float target_single = 0;            // the target as the engine holds it
  double learn_rate = 0;              // in force for the sample
  double raw_factor = 1;              // the decay factor worked out from the learning rate
  double factor = 1;                  // the factor applied: 1 when the worked one is above 0.99999
  XorNeurons before;                  // the network handed in
  XorNeurons decayed;                 // after the decay: what is copied into the engine
  XorNeurons forward;                 // after ForwardPass: the outputs
  XorNeurons propagated;              // after BackPropagate: the deltas before clipping
  XorNeurons clipped;                 // after ClipDeltas
  XorNeurons after;                   // after UpdateWeights, copied back: the new network
};

// Runs one sample of row (1 to 4) with the cells x1, x2 and target on a copy of the network at
// this learning rate, as XorTrainSample does, and keeps every stage. Nothing outside is touched.
[[nodiscard]] ExplainedSample ExplainSample(const XorNeurons& network, double learn_rate, int row, double x1,
                                            double x2, double target);

// A part of the XOR network that a stage names: a weight, a bias or an error term of a neuron
// (0 hidden 1, 1 hidden 2, 2 the output); weight j comes from input or hidden neuron j + 1.
struct XorPart {
  enum class Kind { Weight, Bias, ErrorTerm };
  Kind kind = Kind::Weight;
  int neuron = 0;
  int weight = 0;  // a weight's j; 0 for the others
  friend bool operator==(const XorPart&, const XorPart&) = default;
};

// One stage of the worked step: its title, its lines, the parts of the XOR diagram it lights and
// the network the diagram shows meanwhile.
struct ExplainStage {
  std::string title;
  std::vector<std::string> lines;
  std::vector<XorPart> lit;
  const XorNeurons* shows = nullptr;  // points into the sample
  // For each line, the weight or bias whose value it works out, so that the value can be set by
  // hand from the line; none for a line about no single weight or bias.
  std::vector<std::optional<XorPart>> values = {};
};

// The stages in order: the decay, the inputs, each hidden neuron, the output, the error, the output
// delta, each hidden delta, the changes of the output's and each hidden neuron's weights, the new
// values. Each written result is the value its shown operands give, at seven significant digits.
[[nodiscard]] std::vector<ExplainStage> ExplainStages(const ExplainedSample& sample);

// The whole worked step as plain text: a heading, then each stage numbered with its lines.
[[nodiscard]] std::string ExplainText(const ExplainedSample& sample);

// True when a value of the sample is not a finite number.
[[nodiscard]] bool Diverged(const ExplainedSample& sample);

// Seven significant digits, trailing zeros dropped, a minus sign (U+2212) for negatives;
// "Infinity", "−Infinity" and "NaN" for the values that are not finite.
[[nodiscard]] std::string Sig7(double v);

}  // namespace bw
