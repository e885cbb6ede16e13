#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {

// The encoder window as one batch left it, or at any moment: the engine's network, vectors and
// rate, the generator's state (whose draws decide every sample to come), what the list and label
// show, and the restarts so far. Going back to it puts all of these back, so the restart count and
// marks are those of that batch.
struct EncoderBatch {
  std::vector<Neuron> hidden, output;  // every field of every neuron
  std::vector<std::int32_t> inputs;
  std::vector<float> targets;
  double learn_rate = 0;
  Random::State random;
  QStringList list;                 // List1's entries
  bool list_shows_outputs = false;  // they are the outputs of "Test Net", not errors
  QString average_shown;            // lblError
  std::optional<float> charted;     // the average the batch charted; none for a batch that restarted
  bool fresh = false;               // its column is the first of a network an automatic restart made
  bool restart_pending = false;     // a restart came after the last column: the next one is fresh
  std::int64_t restarts = 0;        // automatic restarts so far, the last at batch last_restart
  std::int64_t last_restart = 0;
};

// Batches kept cheaply: the window as a stretch of batches began, whole, and then only the 20
// positions each later batch drew. A batch's network is the start's trained again on those
// positions, bit for bit, so a batch costs a hundred bytes instead of a network's 2.7 KB.
struct BatchStretch {
  static constexpr std::size_t kLength = 32;           // batches a stretch holds, its start included
  EncoderBatch start;                                  // the window right after the stretch's first batch
  std::vector<std::array<std::int8_t, 20>> positions;  // batch first + 1 + i drew positions[i]
};

// What a batch leaves in the run history's ring.
struct BatchRecord {
  std::shared_ptr<BatchStretch> stretch;  // the stretch it belongs to
  std::int32_t along = 0;                 // batches after the stretch's start: 0 for the start itself
  Random::State random;                   // the generator after the batch
  std::optional<float> charted;           // as in EncoderBatch
  bool fresh = false;
  bool restart_pending = false;
  std::int64_t restarts = 0;
  std::int64_t last_restart = 0;
};

// Keeps the engine and the generator as they stand in batch (assigning into its vectors, so a kept
// slot allocates nothing), and puts a batch's back into them.
void Keep(const Network& net, const Random& random, EncoderBatch& batch);
void Restore(const EncoderBatch& batch, Network& net, Random& random);

// Bytes a batch holds beyond its own size, for the memory bound; a record counts its share of its
// stretch.
[[nodiscard]] std::size_t HeapBytes(const EncoderBatch& batch);
[[nodiscard]] std::size_t HeapBytes(const BatchRecord& record);

}  // namespace bw
