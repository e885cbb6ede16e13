// What the run history adds to a round or a batch: keeping one snapshot and one curve point.

#include <benchmark/benchmark.h>

#include "encoder/encoder_batch.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/run_history.h"
#include "xor/main_form.h"
#include "xor/xor_round.h"

namespace bw {
namespace {

// An XOR round's snapshot and curve point, into a full ring.
void BM_XorSnapshot(benchmark::State& state) {
  XorRound now;
  SnapshotHistory<XorRound, XorMoment> history(
      MainForm::kRoundsKept, {[&now](XorRound& kept) { kept = now; }, [](const XorRound&) {},
                              [](const XorRound& kept) { return std::optional(kept.errors[0]); },
                              [](XorMoment&) {}, [](const XorMoment&) {}});
  for (std::size_t r = 0; r < MainForm::kRoundsKept; ++r) {
    history.CountRound();
    history.KeepRound();
  }
  long r = 0;
  for (auto _ : state) {
    now.list_errors = now.errors;
    now.errors[0] = static_cast<float>(++r % 1000) * 0.001f;
    now.learn_rate = 0.3 + now.errors[0];
    history.CountRound();
    history.KeepRound();
    history.AddPoint(now.errors[0], now.learn_rate);
  }
}
BENCHMARK(BM_XorSnapshot);

// An encoder window's whole snapshot: the 32-10-5 network, the generator, the list and the label,
// into a full ring. The window keeps one for every 32 batches and after each restart (BatchStretch);
// the other batches keep their positions alone.
void BM_EncoderSnapshot(benchmark::State& state) {
  Random random(1);
  Network net(random);
  net.DimensionNet(32, 10, 5);
  net.RandomizeNet();
  const QStringList list = {" 0.01235", " 0.02345", " 0.03456", " 0.04567", " 0.05678"};
  const QString shown = "0.412";
  SnapshotHistory<EncoderBatch> history(1000, {[&](EncoderBatch& kept) {
                                                 Keep(net, random, kept);
                                                 kept.list = list;
                                                 kept.average_shown = shown;
                                               },
                                               [](const EncoderBatch&) {},
                                               [](const EncoderBatch& kept) { return kept.charted; }});
  for (int b = 0; b < 1000; ++b) {
    history.CountRound();
    history.KeepRound();
  }
  for (auto _ : state) {
    history.CountRound();
    history.KeepRound();
    history.AddPoint(0.1f, 1);
  }
}
BENCHMARK(BM_EncoderSnapshot);

}  // namespace
}  // namespace bw
