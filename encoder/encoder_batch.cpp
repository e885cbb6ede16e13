/*
 * Copies the engine and generator into a batch and back, and estimates the heap memory that kept
 * batches take. Keep and Restore mirror each other field by field, so a value added to one is
 * needed in the other; the list, label and restart fields pass through neither.
 */
#include "encoder/encoder_batch.h"

namespace bw {

void Keep(const Network& net, const Random& random, EncoderBatch& batch) {
  batch.hidden = net.HiddenLayer;
  batch.output = net.OutputLayer;
  batch.inputs = net.Inputs;
  batch.targets = net.Targets;
  batch.learn_rate = net.LearnRate;
  batch.random = random.GetState();
}

void Restore(const EncoderBatch& batch, Network& net, Random& random) {
  net.HiddenLayer = batch.hidden;
  net.OutputLayer = batch.output;
  net.Inputs = batch.inputs;
  net.Targets = batch.targets;
  net.LearnRate = batch.learn_rate;
  random.SetState(batch.random);
}

// Counts capacities rather than sizes, since a reused vector holds on to its larger buffer.
std::size_t HeapBytes(const EncoderBatch& b) {
  std::size_t bytes = 0;
  for (const auto* layer : {&b.hidden, &b.output}) {
    bytes += layer->capacity() * sizeof(Neuron);
    for (const Neuron& n : *layer)
      bytes += n.Weights.capacity() * sizeof(float);
  }
  bytes += b.inputs.capacity() * sizeof(std::int32_t) + b.targets.capacity() * sizeof(float);
  // A text's characters and the header Qt keeps before them.
  for (const QString& entry : b.list)
    bytes += sizeof(QString) + 16 + static_cast<std::size_t>(entry.capacity()) * sizeof(QChar);
  return bytes + 16 + static_cast<std::size_t>(b.average_shown.capacity()) * sizeof(QChar);
}

std::size_t HeapBytes(const BatchRecord& record) {
  if (!record.stretch) return 0;
  const BatchStretch& s = *record.stretch;
  const std::size_t whole =
      sizeof(BatchStretch) + HeapBytes(s.start) + s.positions.capacity() * sizeof(s.positions[0]);
  // The start and each later batch share the cost equally: 31 positions divide the whole by 32.
  // The division rounds down.
  return whole / (s.positions.size() + 1);
}

}  // namespace bw
