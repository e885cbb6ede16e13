#pragma once

#include <array>

#include "engine/network.h"

namespace bw {

// The XOR workbench's own 2-2-1 network, kept beside the engine. It is evaluated directly and trained one
// sample at a time by copying it into the engine, running one clipped training step there and copying it
// back. Weights[0] is weight 1 (input 1 or hidden neuron 1), Weights[1] weight 2.
class XorNetwork {
 public:
  // Trains through this engine, which must be sized 2-2-1 (DimensionNet(2, 2, 1)) when a sample runs.
  // The weight arrays start sized and zero, so no operation can read past them.
  explicit XorNetwork(Network& net);

  std::array<Neuron, 2> XorHidden;  // the two hidden neurons, two weights each
  Neuron XorOut;                    // the output neuron, one weight per hidden neuron

  // Gives the three weight arrays two entries each, all 0 (the window's load does this first).
  void SizeWeights();

  // Evaluates the network for the two inputs in double precision, sets the Output of all three
  // neurons and returns XorOut.Output. Touches no weight, no delta and not the engine.
  double XorForward(double x1, double x2);

  // Every weight and bias becomes RandomScaled(1) − 0.5, drawn hidden 1 (weight 1, weight 2, bias),
  // hidden 2, then the output. Outputs and deltas stay.
  void RandomizeXor();

  // Bias and every weight times the factor; Output and Delta stay.
  static void ScaleNeuron(Neuron& neuron, double factor);

  // A factor above kDecayCutoff becomes 1 (also in the caller's variable); then scales the output
  // neuron and the two hidden neurons by it.
  void DecayXor(double& factor);

  // Copies the network into the engine's HiddenLayer(1..2) and OutputLayer(1), every field by value.
  // Does nothing unless the engine is sized 2-2-1.
  void CopyToNewNet();
  // Copies the engine's HiddenLayer(1..2) and OutputLayer(1) back. Does nothing unless it is 2-2-1.
  void CopyFromNewNet();

  // One training sample through the engine: inputs rounded half to even (saturating), the target in
  // single precision, the decay for the current LearnRate, then ForwardPass, BackPropagate,
  // ClipDeltas and UpdateWeights between the two copies. Does nothing unless the engine is 2-2-1.
  void XorTrainSample(double x1, double x2, double target);

  // The decay factor for a learning rate: 1 − (rate − kDecayCentre)^4 × kDecayScale, with the
  // single-precision constants 0.3 and 0.00002; a factor above kDecayCutoff, 0.99999, is taken as 1.
  [[nodiscard]] static double DecayFactor(double learn_rate);
  static constexpr float kDecayCentre = 0.3f;
  static constexpr float kDecayScale = 0.00002f;
  static constexpr double kDecayCutoff = 0.99999;

  // Every field of every neuron (output first, then hidden 1 and 2) times 0.75, or set to 0.
  void DampXor();
  static void DampNeuron(Neuron& neuron);
  void ClearXor();
  static void ClearNeuron(Neuron& neuron);

 private:
  // True when the engine has exactly the shape DimensionNet(2, 2, 1) makes.
  [[nodiscard]] bool EngineIs221() const;
  // CopyToNewNet and CopyFromNewNet on an engine known to be 2-2-1.
  void CopyIn();
  void CopyOut();

  Network& net_;  // the program's one engine
};

// The learning rate a round trains with: a network whose rate is 0 (at start and after Reset
// Weights) trains at 4.
[[nodiscard]] constexpr double RoundLearnRate(double rate) {
  return rate == 0 ? 4 : rate;
}

}  // namespace bw
