// Learning Curves: the whole picture drawn again with a million rounds held.

#include <cmath>

#include <benchmark/benchmark.h>

#include <QImage>

#include "ui/curves.h"
#include "ui/learning_curves.h"

namespace bw {
namespace {

// Fifty runs of 20,000 rounds each, every error falling from 1 with some wobble.
Curves MillionRounds() {
  Curves curves;
  for (int run = 0; run < 50; ++run) {
    curves.StartRun("Reset Weights", std::nullopt, 1);
    for (int r = 0; r < 20'000; ++r)
      curves.Add(static_cast<float>(std::exp(-r / 4000.0) * (1 + 0.1 * std::sin(r + run))), 0.3);
  }
  return curves;
}

void BM_LearningCurvesRedraw(benchmark::State& state) {
  const Curves curves = MillionRounds();
  QImage image(800, 500, QImage::Format_RGB32);
  const CurvesFrame frame = FrameFor(curves, image.size(), state.range(0) != 0, std::nullopt);
  for (auto _ : state) {
    DrawCurves(image, curves, frame, "round");
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["points"] = static_cast<double>(curves.Points());
}
BENCHMARK(BM_LearningCurvesRedraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bw
