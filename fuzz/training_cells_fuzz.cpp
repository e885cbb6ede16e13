// The XOR workbench's training cells: a mark for every text that is not a number and none for a
// number (amber only for a target outside [0, 1]), the row's numbers exactly when all three are
// numbers, and tooltips that name the cell and keep a long text short.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "runtime/parse.h"
#include "xor/training_cells.h"

namespace bw {
namespace {

void Check(int row, const std::array<std::string, 3>& texts) {
  static const char* const kColumn[3] = {"input 1", "input 2", "target"};
  const TrainingRow read = ReadTrainingRow(row, {texts[0], texts[1], texts[2]});
  bool all = true;
  for (int c = 0; c < 3; ++c) {
    const TrainingCell& cell = read.cells[c];
    const std::optional<double> number = StrictNumber(texts[c]);
    all = all && number.has_value();
    FUZZ_CHECK(cell.value == number);
    if (!number) {
      FUZZ_CHECK(cell.mark == CellMark::NotANumber);
    } else {
      FUZZ_CHECK(std::isfinite(*number));
      const bool outside = c == 2 && (*number < 0 || *number > 1);
      FUZZ_CHECK(cell.mark == (outside ? CellMark::Unreachable : CellMark::None));
    }
    FUZZ_CHECK(cell.tip.empty() == (cell.mark == CellMark::None));
    if (cell.mark == CellMark::None) continue;
    const std::string where = "Train " + std::to_string(row + 1) + ", " + kColumn[c] + ": ";
    FUZZ_CHECK(cell.tip.rfind(where, 0) == 0);
    FUZZ_CHECK(cell.tip.ends_with(cell.mark == CellMark::NotANumber
                                      ? ", so this row is not trained"
                                      : " can never be reached and pushes the weights without bound"));
    // At most 24 characters of the text (up to four bytes each) reach the tooltip.
    FUZZ_CHECK(cell.tip.size() <= where.size() + 120 + 4 * 24);
    // A short text is quoted whole; a blank one is called empty.
    const bool blank = texts[c].find_first_not_of(" \t\n\r\v\f") == std::string::npos;
    if (cell.mark == CellMark::NotANumber && blank)
      FUZZ_CHECK(cell.tip == where + "the cell is empty, so this row is not trained");
    if (cell.mark == CellMark::NotANumber && !blank && texts[c].size() <= 24)
      FUZZ_CHECK(cell.tip == where + "\"" + texts[c] + "\" is not a number, so this row is not trained");
  }
  FUZZ_CHECK(read.Numbers().has_value() == all);
  if (all) {
    for (int c = 0; c < 3; ++c)
      FUZZ_CHECK((*read.Numbers())[c] == *read.cells[c].value);
  }
}

}  // namespace
}  // namespace bw

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int row = in.ConsumeIntegralInRange(0, 3);
  std::array<std::string, 3> texts;
  for (std::string& text : texts)
    text = in.ConsumeRandomLengthString(64);
  bw::Check(row, texts);
  return 0;
}
