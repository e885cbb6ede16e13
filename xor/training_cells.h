#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bw {

// How a cell of the XOR workbench's training table is marked.
enum class CellMark {
  None,         // a number the row can train with
  NotANumber,   // red: the row is not trained
  Unreachable,  // amber: a target outside [0, 1], which no output can reach
};

// One cell of the table as the window shows it.
struct TrainingCell {
  std::optional<double> value;  // the strict conversion of its text; none when it is not a number
  CellMark mark = CellMark::None;
  std::string tip;  // the tooltip saying why it is marked, UTF-8; empty without a mark
};

// One row of the table: input 1, input 2 and the target.
struct TrainingRow {
  std::array<TrainingCell, 3> cells;
  // The row's three numbers when every cell holds one; without them the row is not trained.
  [[nodiscard]] std::optional<std::array<double, 3>> Numbers() const;
};

// Reads row `row` (0 to 3) from the UTF-8 texts of its cells: each cell's number (the strict
// conversion, blanks around it allowed), mark and tooltip, such as `Train 2, target: "abc" is not a
// number, so this row is not trained`. A text of more than 24 characters shows its first 20 and
// "..." in the tooltip.
[[nodiscard]] TrainingRow ReadTrainingRow(int row, const std::array<std::string_view, 3>& texts);

}  // namespace bw
