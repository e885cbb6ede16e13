/*
 * Turns a class into target values and output values back into a class, with one low target shared
 * by both directions.
 */
#include "mlp/classes.h"

#include <algorithm>

namespace bw::mlp {
namespace {

float LowTarget(Activation output) {
  return output == Activation::kTanh ? -1.0f : 0.0f;
}

}  // namespace

int ClassOutputs(Activation output, int classes) {
  return classes == 2 && output != Activation::kSoftmax ? 1 : classes;
}

void ClassTargets(Activation output, int classes, int cls, float* t) {
  const int outputs = ClassOutputs(output, classes);
  const float low = LowTarget(output);
  if (outputs == 1) {
    t[0] = cls == 1 ? 1.0f : low;
    return;
  }
  for (int k = 0; k < outputs; ++k)
    t[k] = k == cls ? 1.0f : low;
}

int ChosenClass(Activation output, int outputs, const float* y) {
  // The midpoint is (−1 + 1) / 2 = 0 after tanh and 0.5 otherwise; an output exactly on it gives
  // class 0.
  if (outputs == 1) return y[0] > (LowTarget(output) + 1) / 2 ? 1 : 0;
  return static_cast<int>(std::max_element(y, y + outputs) - y);
}

}  // namespace bw::mlp
