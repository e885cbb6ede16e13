// Explain Step: the worked step of one sample (the capture and its text), and the window opened on
// the XOR workbench, and a round with the window open and following it.
#include <benchmark/benchmark.h>

#include "engine/network.h"
#include "runtime/random.h"
#include "xor/explain_step.h"
#include "xor/main_form.h"

namespace {

void BM_ExplainCaptureAndText(benchmark::State& state) {
  bw::Neuron h1, h2, out;
  h1.Bias = 0.1183f;
  h1.Weights = {-0.4213f, 0.331f};
  h2.Bias = -0.25f;
  h2.Weights = {0.5f, -0.75f};
  out.Bias = 0.05f;
  out.Weights = {1.5f, -2.25f};
  for (auto _ : state) {
    const bw::ExplainedSample s = bw::ExplainSample({h1, h2, out}, 4, 2, 0, 1, 0.9);
    benchmark::DoNotOptimize(bw::ExplainText(s));
  }
}
BENCHMARK(BM_ExplainCaptureAndText)->Unit(benchmark::kMicrosecond);

void BM_ExplainOpen(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (auto _ : state) {
    form.OpenExplainStep();
    state.PauseTiming();
    form.ExplainStep()->hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExplainOpen)->Unit(benchmark::kMillisecond);

// BM_XorRound (round_bench) with Explain Step open and following the rounds.
void BM_XorRoundExplainOpen(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  form.OpenExplainStep();
  for (auto _ : state)
    form.btnTrain->Press();
}
BENCHMARK(BM_XorRoundExplainOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
