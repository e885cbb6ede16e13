// What the timeline adds to a round or a batch: keeping one snapshot.

#include <benchmark/benchmark.h>

#include "encoder/encoder_timeline.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/curves.h"
#include "xor/xor_timeline.h"

namespace bw {
namespace {

// An XOR round's snapshot and curve point, into a full timeline (the usual case: list and rate
// follow from the round before).
void BM_XorSnapshot(benchmark::State& state) {
  XorTimeline timeline;
  Curves curves;
  XorRound round;
  long r = 0;
  for (auto _ : state) {
    round.list_errors = round.errors;
    round.errors[0] = static_cast<float>(r % 1000) * 0.001f;
    round.learn_rate = 0.3 + round.errors[0];
    timeline.Add(++r, round);
    curves.Add(round.errors[0], round.learn_rate);
  }
}
BENCHMARK(BM_XorSnapshot);

// An encoder batch's snapshot of the 32-10-5 network and the generator, into a full timeline.
void BM_EncoderSnapshot(benchmark::State& state) {
  Random random(1);
  Network net(random);
  net.DimensionNet(32, 10, 5);
  net.RandomizeNet();
  EncoderTimeline timeline;
  Curves curves;
  long b = 0;
  for (; b < static_cast<long>(EncoderTimeline::kCapacity); ++b)
    timeline.Add(b + 1, net, random);
  for (auto _ : state) {
    timeline.Add(++b, net, random);
    curves.Add(0.1f, 1);
  }
}
BENCHMARK(BM_EncoderSnapshot);

}  // namespace
}  // namespace bw
