// The CSV table reader with any bytes: it never crashes, gives a whole table or one message, and
// gives the same answer however the bytes are split into chunks. An accepted table holds what it
// promises, makes training and test sets that fit (or is refused unchanged), and one read without
// rows left out writes back to a file that reads as the same table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArrayView>

#include "fuzz/fuzz_check.h"
#include "mlp/classes.h"
#include "runtime/random.h"
#include "session/csv_limits.h"
#include "session/csv_table.h"
#include "session/table_data.h"

namespace {

bool Utf8(const std::string& text) {
  return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

// Equal to the bit, -0 and NaN included.
bool Same(const bw::CsvTable& a, const bw::CsvTable& b) {
  if (a.rows != b.rows || a.rows_left_out != b.rows_left_out || a.separator != b.separator ||
      a.header != b.header || a.decimal_comma != b.decimal_comma || a.columns.size() != b.columns.size())
    return false;
  for (std::size_t c = 0; c < a.columns.size(); ++c) {
    const bw::CsvColumn& x = a.columns[c];
    const bw::CsvColumn& y = b.columns[c];
    if (x.name != y.name || x.kind != y.kind || x.codes != y.codes || x.texts != y.texts ||
        x.many_texts != y.many_texts || x.numbers.size() != y.numbers.size())
      return false;
    if (!x.numbers.empty() &&
        std::memcmp(x.numbers.data(), y.numbers.data(), x.numbers.size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

// What an accepted table promises.
void CheckTable(const bw::CsvTable& t) {
  FUZZ_CHECK(t.rows >= 1 && t.rows <= bw::csv::kMaxRows && t.rows_left_out >= 0);
  FUZZ_CHECK(t.columns.size() >= static_cast<std::size_t>(bw::csv::kMinColumns) &&
             t.columns.size() <= static_cast<std::size_t>(bw::csv::kMaxColumns));
  FUZZ_CHECK(t.separator == ',' || t.separator == ';' || t.separator == '\t');
  const auto rows = static_cast<std::size_t>(t.rows);
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    const bw::CsvColumn& column = t.columns[c];
    FUZZ_CHECK(!column.name.empty() && Utf8(column.name));
    for (std::size_t d = 0; d < c; ++d)
      FUZZ_CHECK(t.columns[d].name != column.name);
    if (column.kind == bw::ColumnKind::kNumbers) {
      FUZZ_CHECK(column.numbers.size() == rows && column.codes.empty() && column.texts.empty());
      for (const float v : column.numbers)
        FUZZ_CHECK(std::isfinite(v));
      continue;
    }
    FUZZ_CHECK(column.numbers.empty());
    if (column.many_texts) {
      FUZZ_CHECK(column.codes.empty() && column.texts.empty());
      continue;
    }
    FUZZ_CHECK(column.codes.size() == rows);
    FUZZ_CHECK(!column.texts.empty() &&
               column.texts.size() <= static_cast<std::size_t>(bw::csv::kMaxClasses));
    std::vector<bool> used(column.texts.size());
    for (const std::uint32_t code : column.codes) {
      FUZZ_CHECK(code < column.texts.size());
      used[code] = true;
    }
    for (std::size_t k = 0; k < column.texts.size(); ++k) {
      FUZZ_CHECK(used[k] && !column.texts[k].empty() && Utf8(column.texts[k]) &&
                 column.texts[k].size() <= static_cast<std::size_t>(bw::csv::kMaxCellBytes));
      for (std::size_t j = 0; j < k; ++j)
        FUZZ_CHECK(column.texts[j] != column.texts[k]);
    }
  }
}

// A table made into the engine's data, a column chosen by `pick` the target: the sets fit each other
// and hold finite numbers, or nothing changed and one sentence says why.
void CheckSets(const bw::CsvTable& table, std::uint8_t pick) {
  bw::CsvTable copy = table;
  const bw::CsvColumn& goal = table.columns[pick % table.columns.size()];
  bw::Random random(pick), unchanged(pick);
  std::string error;
  const auto sets = bw::MakeTableData(copy, {goal.name, {}, {}, {}, 10 + pick % 91}, random, error);
  FUZZ_CHECK(sets.has_value() == error.empty());
  if (!sets) {
    FUZZ_CHECK(Same(copy, table) && random.Next() == unchanged.Next());
    return;
  }
  const int classes = static_cast<int>(sets->class_names.size());
  bw::mlp::Shape shape{{static_cast<int>(sets->input_names.size()), sets->train->outputs}, {sets->output}};
  FUZZ_CHECK(bw::mlp::CheckData(*sets->train, shape, "training").empty());
  FUZZ_CHECK(bw::mlp::CheckData(*sets->test, shape, "test").empty());
  FUZZ_CHECK(sets->train->Size() >= 1 && sets->train->Size() == sets->train_rows.size() &&
             sets->test->Size() == sets->test_rows.size() &&
             sets->train->Size() + sets->test->Size() == static_cast<std::size_t>(table.rows));
  FUZZ_CHECK(sets->scaling.mean.size() == sets->input_names.size() &&
             sets->scaling.deviation.size() == sets->input_names.size());
  for (const float d : sets->scaling.deviation)
    FUZZ_CHECK(d > 0 && std::isfinite(d));
  FUZZ_CHECK(classes == 0 || sets->train->outputs == bw::mlp::ClassOutputs(sets->output, classes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto table = bw::ReadCsvTable(bytes, "f.csv", error);
  FUZZ_CHECK(table.has_value() == error.empty());
  if (!table) FUZZ_CHECK(error.starts_with("f.csv") || error.starts_with("Reading f.csv"));

  // Chunks of 1 to 16 bytes, as the first byte says.
  std::string chunked_error;
  const std::int64_t chunk = size > 0 ? 1 + data[0] % 16 : 1;
  const auto chunked = bw::ReadCsvTable(bytes, "f.csv", chunked_error, chunk);
  FUZZ_CHECK(chunked.has_value() == table.has_value() && chunked_error == error);
  if (!table) return 0;
  FUZZ_CHECK(Same(*chunked, *table));

  CheckTable(*table);
  CheckSets(*table, size > 1 ? data[1] : 0);
  if (table->rows_left_out > 0) return 0;
  for (const bw::CsvColumn& column : table->columns) {
    if (column.many_texts) return 0;
  }
  const std::string written = bw::WriteCsvTable(*table);
  const auto again = bw::ReadCsvTable(written, "f.csv", error);
  if (!again) std::fprintf(stderr, "%s\n", error.c_str());
  FUZZ_CHECK(again);
  FUZZ_CHECK(Same(*again, *table));
  return 0;
}
