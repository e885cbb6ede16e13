#pragma once

#include <cstddef>
#include <cstdint>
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

// Keeps the engine and the generator as they stand in batch (assigning into its vectors, so a kept
// slot allocates nothing), and puts a batch's back into them.
void Keep(const Network& net, const Random& random, EncoderBatch& batch);
void Restore(const EncoderBatch& batch, Network& net, Random& random);

// Bytes a batch holds beyond its own size, for the memory bound.
[[nodiscard]] std::size_t HeapBytes(const EncoderBatch& batch);

}  // namespace bw
