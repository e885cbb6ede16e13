#pragma once

// How a class becomes a network's targets, and how its outputs choose a class back: one place for
// the built-in problems and for tables.

#include "mlp/model.h"

namespace bw::mlp {

// The outputs a network has for `classes` classes (2 or more) with this output activation: one per
// class after softmax and for three classes or more; one alone for two classes otherwise.
[[nodiscard]] int ClassOutputs(Activation output, int classes);

// The targets t[0 … ClassOutputs) of class `cls`: after softmax one-hot (1 for the class, 0 else);
// one output for two classes: 1 for class 1, else the low target; one output per class: 1 for the
// class, the low target for the others. The low target is −1 after tanh, 0 after any other.
void ClassTargets(Activation output, int classes, int cls, float* t);

// The class a row of `outputs` values chooses: with one output, 1 when it is above the midpoint of
// the two targets (0 after tanh, 0.5 otherwise), else 0; with more, the largest (the first of
// equals). Targets made by ClassTargets choose their own class.
[[nodiscard]] int ChosenClass(Activation output, int outputs, const float* y);

}  // namespace bw::mlp
