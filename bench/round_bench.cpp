// Cost of one XOR training round as Train or a continuous tick runs it, headless: the test, 56
// training samples, the yield, the second test, the XOR diagram, the chart column, the learning rate
// and the Copy with its drawing of the engine's network. The window paints its changes at most once
// per screen frame, so most rounds of BM_XorRound paint nothing; BM_XorRoundPainted makes the yield
// of every round paint what the round before changed.

#include <benchmark/benchmark.h>


#include "engine/network.h"
#include "runtime/random.h"
#include "ui/net_diagram.h"
#include "xor/main_form.h"

namespace {

void BM_XorRound(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (auto _ : state)
    form.btnTrain->Press();
  state.counters["rounds"] = static_cast<double>(form.RoundCount());
}
BENCHMARK(BM_XorRound)->Unit(benchmark::kMicrosecond);

void BM_XorRoundPainted(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.SetPaintPaced(false);
  form.Show();
  for (auto _ : state)
    form.btnTrain->Press();
  state.counters["rounds"] = static_cast<double>(form.RoundCount());
}
BENCHMARK(BM_XorRoundPainted)->Unit(benchmark::kMicrosecond);

// Its parts, to see where a round's time goes: the 56 samples alone, and the two diagrams.
void BM_XorSamples(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  net.DimensionNet(2, 2, 1);
  bw::XorNetwork xn(net);
  xn.RandomizeXor();
  net.LearnRate = 4;
  for (auto _ : state) {
    for (int i = 0; i < 32; ++i)
      xn.XorTrainSample(1, 1, 0.1);
    for (int i = 0; i < 24; ++i)
      xn.XorTrainSample(1, 0, 0.9);
    benchmark::DoNotOptimize(xn.XorOut.Bias);
  }
}
BENCHMARK(BM_XorSamples)->Unit(benchmark::kMicrosecond);

void BM_XorDiagrams(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int i = 0; i < 20; ++i)
    form.btnTrain->Press();
  bw::XorNetwork& xn = form.XorNet();
  for (auto _ : state) {
    bw::DrawXorNet(*form.picNetork, xn.XorHidden[0], xn.XorHidden[1], xn.XorOut);
    form.Command2->Press();
    benchmark::DoNotOptimize(form.picNet->Image().constBits());
  }
}
BENCHMARK(BM_XorDiagrams)->Unit(benchmark::kMicrosecond);

}  // namespace
