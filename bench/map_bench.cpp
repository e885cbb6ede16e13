// Cost of one update of each companion map, headless, as the window makes it after a round or a
// batch (titles and scale bars stay while the size does): BM_OutputMap works out the XOR output
// map's grid (202 × 202 cells, the largest the window draws, each with both hidden outputs) and
// draws the three maps, the boundary and the training rows; BM_CodeMap copies the encoder's network,
// runs it for the 32 positions and draws the count and the three grids with their red frames.

#include <benchmark/benchmark.h>

#include <QImage>

#include "encoder/code_map.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "xor/output_map.h"

namespace {

void BM_OutputMap(benchmark::State& state) {
  // A network that has learned XOR: hidden 1 is "or", hidden 2 "and", the output "or and not and".
  bw::MapSnapshot net;
  net.hidden1 = {-5, 10, 10};
  net.hidden2 = {-15, 10, 10};
  net.out = {-5, 10, -10};
  net.rows = {{{true, 0, 0, 0.1}, {true, 0, 1, 0.9}, {true, 1, 0, 0.9}, {true, 1, 1, 0.1}}};
  QImage image(400, 228, QImage::Format_RGB32);  // room for a map of 202 cells of one pixel
  const bw::OutputMapLayout layout = bw::LayoutOutputMap(image.size());
  bw::OutputGrid grid;
  bw::DrawOutputMapFrame(image, layout);  // once, as the window does while its size stands
  for (auto _ : state) {
    bw::UpdateOutputMap(image, layout, net, grid);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["cells"] = layout.cells;
}
BENCHMARK(BM_OutputMap)->Unit(benchmark::kMicrosecond);

void BM_CodeMap(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  net.DimensionNet(32, 10, 5);
  net.RandomizeNet();
  QImage image(416, 556, QImage::Format_RGB32);  // the window's picture at its first size
  const bw::CodeMapLayout layout = bw::LayoutCodeMap(image.size());
  bw::CodeMap map;
  bw::DrawCodeMapFrame(image, layout);  // once, as the window does while its size stands
  for (auto _ : state) {
    bw::Network work(net);  // the window copies the network it is handed
    bw::ComputeCodeMap(work, map);
    bw::UpdateCodeMap(image, layout, map);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CodeMap)->Unit(benchmark::kMicrosecond);

}  // namespace
