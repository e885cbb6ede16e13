/*
 * Keeps the latest consecutive batches in a ring of reusable slots. Next picks the slot for each
 * added batch, Slot maps a batch number to its place, and dropping or clearing changes only the
 * counters, so the old slots keep their buffers for later batches.
 */
#include "encoder/encoder_timeline.h"

namespace bw {

// Valid only for a batch that is held. After batches 1 to 1010, first_ is 11 and head_ is 10, so
// batch 1010 lies in slot (10 + 999) % 1000 = 9.
std::size_t EncoderTimeline::Slot(std::int64_t batch) const {
  return (head_ + static_cast<std::size_t>(batch - first_)) % kCapacity;
}

EncoderBatch& EncoderTimeline::Next(std::int64_t batch) {
  if (size_ > 0 && batch != Last() + 1) Clear();
  if (size_ == 0) first_ = batch;
  std::size_t slot;
  if (size_ < kCapacity) {
    slot = (head_ + size_) % kCapacity;  // the ring wraps only once full
    // head_ leaves 0 only once the ring has all its slots, so a growing ring is extended exactly
    // at its end; after Clear or DropAfter the slot already exists and is reused.
    if (slot == ring_.size()) ring_.emplace_back();
    ++size_;
  } else {
    slot = head_;  // the oldest goes
    head_ = (head_ + 1) % kCapacity;
    ++first_;
  }
  return ring_[slot];
}

void EncoderTimeline::Add(std::int64_t batch, const EncoderBatch& state) {
  Next(batch) = state;
}

void EncoderTimeline::Add(std::int64_t batch, const Network& net, const Random& random) {
  // Assigning into the slot's own vectors reuses their buffers: no allocation once the ring is full.
  Keep(net, random, Next(batch));
}

const EncoderBatch* EncoderTimeline::Find(std::int64_t batch) const {
  return Holds(batch) ? &ring_[Slot(batch)] : nullptr;
}

void EncoderTimeline::DropAfter(std::int64_t batch) {
  if (batch < first_) {
    Clear();
  } else if (batch < Last()) {
    // The batch itself stays: with first_ at 11, dropping after 200 leaves 190 batches.
    size_ = static_cast<std::size_t>(batch - first_ + 1);
  }
}

void EncoderTimeline::Clear() {
  head_ = 0;
  size_ = 0;
}

std::size_t EncoderTimeline::Bytes() const {
  std::size_t bytes = ring_.capacity() * sizeof(EncoderBatch);
  // Goes over all slots, not just the held batches, because dropped ones still own their memory.
  for (const EncoderBatch& b : ring_) {
    for (const auto* layer : {&b.hidden, &b.output}) {
      bytes += layer->capacity() * sizeof(Neuron);
      for (const Neuron& n : *layer)
        bytes += n.Weights.capacity() * sizeof(float);
    }
    bytes += b.inputs.capacity() * sizeof(std::int32_t) + b.targets.capacity() * sizeof(float);
  }
  return bytes;
}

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

}  // namespace bw
