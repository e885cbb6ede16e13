#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "engine/network.h"

namespace bw {

// A network's two layers as FANN files carry them: biases and weights (outputs and deltas 0).
struct FannLayers {
  std::vector<Neuron> hidden;  // H neurons of I weights
  std::vector<Neuron> output;  // K neurons of H weights
};

// FANN's text network file (FANN_FLO_2.1) of a fully connected three-layer network with FANN's
// sigmoid at steepness 0.5, which is the logistic function the engine uses; each neuron's bias is
// its weight from the bias neuron FANN puts at the end of the layer below. fann_create_from_file
// loads it.
[[nodiscard]] QByteArray WriteFannNetwork(const std::vector<Neuron>& hidden,
                                          const std::vector<Neuron>& output);

// Reads a FANN network file of exactly inputs-hidden-outputs neurons, fully connected, every
// neuron with FANN_SIGMOID at steepness 0.5. Anything else gives nothing and one sentence in
// error saying what the file holds and what is needed (window names the window, for the message).
[[nodiscard]] std::optional<FannLayers> ReadFannNetwork(const QByteArray& data, int inputs, int hidden,
                                                        int outputs, const QString& window, QString& error);

}  // namespace bw
