#pragma once

#include <string>

#include "engine/network.h"

namespace bw {

// The encoder's training step of one pattern written out: the position, the one-hot input, the
// hidden outputs, the outputs against their targets, every delta and the ten largest weight changes.
// `before` holds the layers, inputs and targets as the step found them (its learning rate in force);
// the step runs on a copy with the engine's own TrainStep, so every number is the engine's.
[[nodiscard]] std::string ExplainEncoderStep(const Network& before, std::int32_t position);

}  // namespace bw
