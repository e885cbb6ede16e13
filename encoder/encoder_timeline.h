#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {

// What one encoder batch left behind: the engine's network, vectors and rate, and the generator's
// state, whose draws decide every sample to come.
struct EncoderBatch {
  std::vector<Neuron> hidden, output;  // every field of every neuron
  std::vector<std::int32_t> inputs;
  std::vector<float> targets;
  double learn_rate = 0;
  Random::State random;
};

// The last batches of an encoder window, oldest first, numbered as the window counts them.
class EncoderTimeline {
 public:
  static constexpr std::size_t kCapacity = 1000;

  // Keeps the batch after the last one held (the oldest goes once kCapacity are held); a batch whose
  // number does not follow starts the timeline afresh.
  void Add(std::int64_t batch, const Network& net, const Random& random);
  void Add(std::int64_t batch, const EncoderBatch& state);
  [[nodiscard]] const EncoderBatch* Find(std::int64_t batch) const;
  [[nodiscard]] bool Holds(std::int64_t batch) const { return batch >= first_ && batch < first_ + Size(); }
  [[nodiscard]] std::int64_t First() const { return first_; }
  [[nodiscard]] std::int64_t Last() const { return first_ + Size() - 1; }
  void DropAfter(std::int64_t batch);
  void Clear();
  // Bytes held for the batches, for the memory bound.
  [[nodiscard]] std::size_t Bytes() const;

 private:
  [[nodiscard]] std::int64_t Size() const { return static_cast<std::int64_t>(size_); }
  [[nodiscard]] std::size_t Slot(std::int64_t batch) const;
  // The slot for the batch after the last one held, the oldest given up when full.
  EncoderBatch& Next(std::int64_t batch);

  std::vector<EncoderBatch> ring_;  // grows to kCapacity, then wraps; slots keep their buffers
  std::size_t head_ = 0;            // slot of the oldest batch
  std::size_t size_ = 0;            // batches held
  std::int64_t first_ = 1;          // number of the oldest batch held
};

// Keeps the engine and the generator as they stand in batch (assigning into its vectors), and puts
// a batch back into them.
void Keep(const Network& net, const Random& random, EncoderBatch& batch);
void Restore(const EncoderBatch& batch, Network& net, Random& random);

}  // namespace bw
