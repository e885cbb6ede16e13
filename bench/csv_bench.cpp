// Reading a 100 MB CSV table (1,000,000 rows of 12 numbers) as the Network Lab reads a data file:
// in 1 MiB chunks, one pass, on one core. The file is made in memory, so the disk plays no part.
// Reported: MB/s, and the most heap memory the reader held at once, also as a multiple of the
// numbers' own size (1,000,000 x 12 x 4 bytes).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bench/heap_count.h"
#include "session/csv_table.h"

namespace {

constexpr int kRows = 1'000'000;
constexpr int kColumns = 12;

// A header and kRows rows of kColumns numbers in [-1, 1) with five decimals ("-0.12345"), about
// 100 MB; with a class label in the last column ("a" to "c") when labelled.
const std::string& File(bool labelled) {
  static std::string files[2];
  std::string& file = files[labelled ? 1 : 0];
  if (!file.empty()) return file;
  std::mt19937 generator(34);
  std::uniform_int_distribution<int> value(-100000, 99999);
  for (int c = 0; c < kColumns; ++c)
    file += (c == 0 ? "x" : ",x") + std::to_string(c + 1);
  file += '\n';
  char cell[16];
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (c > 0) file += ',';
      if (labelled && c == kColumns - 1) {
        file += static_cast<char>('a' + r % 3);
        continue;
      }
      const int v = value(generator);
      std::snprintf(cell, sizeof cell, "%s0.%05d", v < 0 ? "-" : "", v < 0 ? -v : v);
      file += cell;
    }
    file += '\n';
  }
  return file;
}

void Read(benchmark::State& state, bool labelled, bool size_known) {
  const std::string& file = File(labelled);
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t before = bw::bench::ResetHeapPeak();
    std::size_t at = 0;
    const bw::CsvSource source = [&](char* into, std::int64_t room) -> std::int64_t {
      const std::size_t n = std::min(file.size() - at, static_cast<std::size_t>(room));
      std::memcpy(into, file.data() + at, n);
      at += n;
      return static_cast<std::int64_t>(n);
    };
    std::string error;
    const auto table = bw::ReadCsvTable(source, size_known ? static_cast<std::int64_t>(file.size()) : -1,
                                        "bench.csv", error);
    if (!table || table->rows != kRows) {
      state.SkipWithError(error.c_str());
      break;
    }
    peak = std::max(peak, bw::bench::HeapPeak() - before);
    benchmark::DoNotOptimize(table->columns.front().numbers.data());
  }
  const double own = static_cast<double>(kRows) * kColumns * sizeof(float);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_per_numbers"] = static_cast<double>(peak) / own;
}

void BM_ReadNumbers(benchmark::State& state) {
  Read(state, false, true);
}
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMillisecond);

// From a stream of unknown size (a pipe): the columns grow as they fill.
void BM_ReadNumbersUnknownSize(benchmark::State& state) {
  Read(state, false, false);
}
BENCHMARK(BM_ReadNumbersUnknownSize)->Unit(benchmark::kMillisecond);

// Eleven numbers and a class label.
void BM_ReadNumbersAndLabels(benchmark::State& state) {
  Read(state, true, true);
}
BENCHMARK(BM_ReadNumbersAndLabels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
