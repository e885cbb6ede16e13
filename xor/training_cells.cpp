/*
 * Turns the three texts of a training row into numbers, marks and tooltips. ReadTrainingRow passes
 * each text to ReadCell, which converts it first and judges a target's range only once it has a
 * number. Numbers() then looks at the values and not at the marks, so a row with an unreachable
 * target still trains.
 */
#include "xor/training_cells.h"

#include "runtime/parse.h"

namespace bw {
namespace {

constexpr std::string_view kBlanks = " \t\n\r\v\f";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // The search from the end can't fail here, because a character that is not blank was already
  // found.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A cell text short enough for a tooltip, cut between characters: a pasted essay need not fill the
// screen.
std::string Shortened(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
  const auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; };
  std::size_t characters = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    // The cut is noted at the 21st character but used only when a 25th turns up, so 24 characters
    // come back whole.
    if (characters == 20) cut = i;
    if (++characters > 24) return std::string(text.substr(0, cut)) + "...";
  }
  return std::string(text);
}

TrainingCell ReadCell(int row, int column, std::string_view text) {
  // Indexed by column unchecked, so column must be 0 to 2.
  static const char* const kColumn[3] = {"input 1", "input 2", "target"};
  const std::string train = "Train " + std::to_string(row + 1);
  TrainingCell cell;
  cell.value = StrictNumber(text);
  if (!cell.value) {
    cell.mark = CellMark::NotANumber;
    cell.tip = train + ", " + kColumn[column] + ": " +
               (Trimmed(text).empty() ? std::string("the cell is empty")
                                      : "\"" + Shortened(text) + "\" is not a number") +
               ", so this row is not trained";
  } else if (column == 2 && !(*cell.value >= 0 && *cell.value <= 1)) {
    cell.mark = CellMark::Unreachable;
    cell.tip = train + ", target: an output lies between 0 and 1, so the target " + Shortened(Trimmed(text)) +
               " can never be reached and pushes the weights without bound";
  }
  return cell;
}

}  // namespace

std::optional<std::array<double, 3>> TrainingRow::Numbers() const {
  if (!cells[0].value || !cells[1].value || !cells[2].value) return std::nullopt;
  return std::array<double, 3>{*cells[0].value, *cells[1].value, *cells[2].value};
}

TrainingRow ReadTrainingRow(int row, const std::array<std::string_view, 3>& texts) {
  TrainingRow result;
  for (int c = 0; c < 3; ++c)
    result.cells[c] = ReadCell(row, c, texts[c]);
  return result;
}

}  // namespace bw
