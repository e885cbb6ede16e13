// The XOR training table's readers (FANN training data and CSV) with any bytes: they never crash or
// hang, and a table they accept writes back to a file that reads to the same table.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "fuzz/fuzz_check.h"
#include "session/training_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  if (const auto table = bw::ReadFannData(bytes, error)) {
    const auto written = bw::WriteFannData(*table, error);
    FUZZ_CHECK(written);
    FUZZ_CHECK(bw::ReadFannData(*written, error) == table);
  }
  if (const auto table = bw::ReadCsv(bytes, error)) {
    const auto written = bw::WriteCsv(*table, error);
    FUZZ_CHECK(written);
    FUZZ_CHECK(bw::ReadCsv(*written, error) == table);
  }
  return 0;
}
