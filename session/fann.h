#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "engine/network.h"
#include "mlp/model.h"

namespace bw {

// FANN's text network file (FANN_FLO_2.1) of a network of any shape, fully connected layer by layer,
// which fann_create_from_file loads: logistic layers as FANN_SIGMOID at steepness 0.5, tanh layers as
// FANN_SIGMOID_SYMMETRIC and linear ones as FANN_LINEAR, both at steepness 1. FANN 2.2 has no ReLU,
// leaky ReLU or softmax: a network with one gives nothing and a sentence naming the layer.
[[nodiscard]] std::optional<QByteArray> WriteFannModel(const mlp::Model& model, QString& error);

// Reads a FANN network file of 2 to 18 layers of 1 to 4,096 neurons, fully connected layer by layer,
// every neuron of a layer with the same activation: FANN_SIGMOID, FANN_SIGMOID_SYMMETRIC or
// FANN_LINEAR at any steepness, which is folded into the neuron's weights (exact at the steepness
// WriteFannModel writes; to single precision otherwise). Anything else gives nothing and one
// sentence saying what the file holds.
[[nodiscard]] std::optional<mlp::Model> ReadFannModel(const QByteArray& data, QString& error);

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
