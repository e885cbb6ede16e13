// Cost of the two drawings that run on timers: one frame of the encoder window's network diagram
// and one column of an error chart, headless.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "engine/network.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/error_chart.h"
#include "ui/net_diagram.h"

namespace {

// A random 32-10-5 network after a few training steps, so the error-term discs are not all empty.
void MakeTrainedNet(bw::Network& net) {
  net.DimensionNet(32, 10, 5);
  net.RandomizeNet();
  net.LearnRate = 1;
  for (int step = 0; step < 3; ++step) {
    for (int i = 1; i <= 32; ++i)
      net.SetInput(i, i == step + 1 ? 1 : 0);
    for (int k = 1; k <= 5; ++k)
      net.SetTarget(k, ((step + 1) >> (k - 1)) & 1);
    net.TrainStep();
  }
}

// Clear and draw, as the encoder window's redraw timer does, on its 439 × 295 picture.
void BM_DrawNetFrame(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  MakeTrainedNet(net);
  bw::Canvas canvas(nullptr, QRect(0, 0, 439, 295));
  canvas.SetBackColor(bw::Rgb(0, 0, 0));
  const std::int32_t width = bw::RoundToInt32(canvas.ScaleWidth());
  const std::int32_t height = bw::RoundToInt32(canvas.ScaleHeight());
  for (auto _ : state) {
    canvas.Cls();
    bw::DrawNet(canvas, net, 0, width, 0, height);
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_DrawNetFrame);

// One chart column on the encoder window's 607 × 97 chart.
void BM_PlotError(benchmark::State& state) {
  bw::Canvas canvas(nullptr, QRect(0, 0, 607, 97));
  canvas.SetBackColor(bw::Rgb(0, 0, 0));
  float error = 0;
  for (auto _ : state) {
    bw::PlotError(canvas, error);
    error = error > 0.25f ? 0.0f : error + 0.01f;
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_PlotError);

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
