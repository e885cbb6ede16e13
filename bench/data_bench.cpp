// Own data in the Network Lab at full size: one training epoch on 1,000,000 rows of 12 inputs through
// the trainer (12-16-1, tanh, batches of 64), against the same network on 10,000 rows, so that the rate
// per sample shows whether a large table slows the engine; and the whole load of a 100 MB CSV file
// (1,000,000 rows x 12 numbers) into the engine's data, read from a file and converted, with the most
// heap memory held at once as a multiple of the numbers' own size (1,000,000 x 12 x 4 bytes).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "bench/heap_count.h"
#include "mlp/trainer.h"
#include "runtime/random.h"
#include "session/csv_table.h"
#include "session/table_data.h"

namespace {

using bw::mlp::Activation;

constexpr int kRows = 1'000'000;
constexpr int kColumns = 12;

// One epoch of a 12-16-1 network through the trainer, on `rows` random samples.
void BM_Epoch12x16x1(benchmark::State& state) {
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  auto data = std::make_shared<bw::mlp::Data>();
  data->inputs = 12;
  data->outputs = 1;
  std::mt19937 generator(34);
  std::normal_distribution<float> normal;
  data->x.resize(rows * 12);
  data->t.resize(rows);
  for (float& v : data->x)
    v = normal(generator);
  for (std::size_t n = 0; n < rows; ++n)
    data->t[n] = std::tanh(data->x[n * 12] - data->x[n * 12 + 1]);
  bw::Random random(1);
  bw::mlp::Model model = bw::mlp::ZeroModel({{12, 16, 1}, {Activation::kTanh, Activation::kLinear}});
  bw::mlp::Initialize(model, random);
  bw::mlp::Settings settings;
  settings.rate = 0.01f;
  settings.batch = 64;
  std::string error;
  std::optional<bw::mlp::Trainer> trainer =
      bw::mlp::Trainer::Make(model, settings, data, nullptr, random, error);
  if (!trainer) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    if (trainer->TrainEpoch().diverged) return state.SkipWithError("diverged");
  }
  state.SetLabel(std::to_string(rows) + " rows, " + bw::mlp::ChosenKernels().name);
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Epoch12x16x1)->Arg(10'000)->Arg(kRows)->Unit(benchmark::kMillisecond);

QString FileName() {
  return QDir::temp().filePath(QString("bw_data_bench_%1.csv").arg(::getpid()));
}

// The 100 MB file: a header and kRows rows of kColumns numbers in [-1, 1) with five decimals, written
// once to a temporary file a row at a time (so that making it takes no memory of note).
const QString& CsvFile() {
  static const QString path = [] {
    const QString name = FileName();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(QFile::encodeName(name).constData(), "wb"), &std::fclose);
    std::mt19937 generator(34);
    std::uniform_int_distribution<int> value(-100000, 99999);
    for (int c = 0; c < kColumns; ++c)
      std::fprintf(file.get(), c == 0 ? "x%d" : ",x%d", c + 1);
    std::fputc('\n', file.get());
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const int v = value(generator);
        std::fprintf(file.get(), "%s%s0.%05d", c > 0 ? "," : "", v < 0 ? "-" : "", v < 0 ? -v : v);
      }
      std::fputc('\n', file.get());
    }
    return name;
  }();
  return path;
}

// Reading alone, or reading and making the sets (the last column the target, a value; the other 11
// the inputs).
void Load(benchmark::State& state, bool convert) {
  const QString& path = CsvFile();
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t before = bw::bench::ResetHeapPeak();
    std::string error;
    std::optional<bw::CsvTable> table = bw::ReadCsvFile(path, "bench.csv", error);
    if (!table || table->rows != kRows) return state.SkipWithError(error.c_str());
    if (convert) {
      bw::Random random(1);
      const std::optional<bw::TableData> data =
          bw::MakeTableData(*table, {"x12", {}, {}, {}, 80}, random, error);
      if (!data) return state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(data->train->x.data());
    }
    peak = std::max(peak, bw::bench::HeapPeak() - before);
  }
  const double own = static_cast<double>(kRows) * kColumns * sizeof(float);
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_per_numbers"] = static_cast<double>(peak) / own;
}

void BM_ReadCsvFile(benchmark::State& state) {
  Load(state, false);
}
BENCHMARK(BM_ReadCsvFile)->Unit(benchmark::kMillisecond);

void BM_LoadCsvFileIntoData(benchmark::State& state) {
  Load(state, true);
}
BENCHMARK(BM_LoadCsvFileIntoData)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QFile::remove(FileName());
  return 0;
}
