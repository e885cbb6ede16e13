#pragma once

class QListWidget;

namespace bw {

class Network;

// Empties the list, then appends each output neuron's Output in the single-precision general text
// form ("0.5", "0.7310586"), in output order.
void ListOutputs(const Network& net, QListWidget& list);

// Empties the list, then appends each output neuron's |Output − Target|, held in single precision,
// with the pattern " 0.00000" (" 0.01235"), in output order.
void ListOutputErrors(const Network& net, QListWidget& list);

}  // namespace bw
