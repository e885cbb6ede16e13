// What the encoder window's timers cost: an encoder batch every 100 ms and a diagram frame every
// 40 ms, that is one batch and two and a half frames per 100 ms, on the real window, headless.
// BM_HourOfBatches runs an hour's worth of batches and reports the resident memory along the way.

#include <fstream>

#include <benchmark/benchmark.h>
#include <unistd.h>


#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"

namespace {

// The window on a seeded generator, its timers stopped so that the benchmark presses the buttons.
struct Workbench {
  Workbench() {
    random.SetClock([this] { return now += 100'000'000; });
    form.Show();
    form.Timer1->SetEnabled(false);
    form.Timer2->SetEnabled(false);
  }
  ~Workbench() { form.close(); }

  std::uint64_t now = 0;
  bw::Random random{2024};
  bw::Network net{random};
  bw::frmVesko form{net, random};
};

// Resident set size in kilobytes.
long ResidentKb() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_EncoderBatch(benchmark::State& state) {
  Workbench bench;
  for (auto _ : state)
    bench.form.Command7->Press();
}
BENCHMARK(BM_EncoderBatch);

void BM_DrawNetFrame(benchmark::State& state) {
  Workbench bench;
  bench.form.Command7->Press();
  for (auto _ : state)
    bench.form.Command2->Press();
}
BENCHMARK(BM_DrawNetFrame);

// One batch and, alternately, two and three frames: on average what 100 ms of timers run.
void BM_Timers100ms(benchmark::State& state) {
  Workbench bench;
  int frames = 2;
  for (auto _ : state) {
    bench.form.Command7->Press();
    for (int i = 0; i < frames; ++i)
      bench.form.Command2->Press();
    frames = 5 - frames;
  }
}
BENCHMARK(BM_Timers100ms);

// 36,000 batches, an hour of Timer1, pressed as fast as possible.
void BM_HourOfBatches(benchmark::State& state) {
  for (auto _ : state) {
    Workbench bench;
    long at_1000 = 0;
    for (int batch = 1; batch <= 36'000; ++batch) {
      bench.form.Command7->Press();
      if (batch == 1000) at_1000 = ResidentKb();
    }
    const long at_end = ResidentKb();
    state.counters["rss_kb_at_1000"] = static_cast<double>(at_1000);
    state.counters["rss_kb_at_36000"] = static_cast<double>(at_end);
    state.counters["growth_kb"] = static_cast<double>(at_end - at_1000);
  }
}
BENCHMARK(BM_HourOfBatches)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
