#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// A table of numbers with named columns, row by row.
struct NumberTable {
  std::vector<std::string> names;  // one per column
  std::vector<double> values;      // rows × names.size()
  [[nodiscard]] std::size_t Rows() const { return names.empty() ? 0 : values.size() / names.size(); }
};

// The simplest CSV: a header row of names, then rows of numbers, fields separated by commas, blanks
// around a field ignored; a byte-order mark, CRLF and blank lines are allowed. Every field must be a
// finite number (runtime/parse.h's strict reading). Nothing, and one sentence naming the line and
// column, for anything else.
[[nodiscard]] std::optional<NumberTable> ReadNumberTable(std::string_view text, std::string& error);

}  // namespace bw
