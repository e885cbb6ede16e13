#pragma once

// The training step written as its formulas read: plain loops in the algorithm's order, every term
// included, double arithmetic and single-precision storage. It is the yardstick of Network's own
// step, which must store exactly the same values (a zero may differ in its sign); the tests and the
// fuzzer compare the two. Every routine takes a network with the shape DimensionNet makes.

#include "engine/network.h"

namespace bw {

// Output of every neuron: hidden layer first, then the output layer from the new hidden outputs.
void ReferenceForwardPass(Network& net);

// Delta of every neuron from the outputs, targets and weights as they stand: output layer first,
// then the hidden layer, whose back-propagated error is the mean over the output neurons.
void ReferenceBackPropagate(Network& net);

// Weights and Bias of every neuron from the outputs and deltas as they stand, scaled by LearnRate.
void ReferenceUpdateWeights(Network& net);

// ReferenceForwardPass, ReferenceBackPropagate, ReferenceUpdateWeights: what TrainStep does.
void ReferenceTrainStep(Network& net);

}  // namespace bw
