// Cost of one XOR training round as Train or a continuous tick runs it, headless: the test, 56
// training samples, the yield, the second test, the XOR diagram, the chart column, the learning rate
// and the Copy with its drawing of the engine's network.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "engine/network.h"
#include "runtime/random.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
