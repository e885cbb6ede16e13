/*
 * Turns CSV text into a row-major table of doubles in one pass over the lines. The first line that
 * is not blank fixes the column names and their count. Each later row must match that count and
 * parse field by field, or the caller gets no table and a message in error.
 */
#include "app/lab_csv.h"

#include "app/options.h"
#include "runtime/shown_text.h"
#include "runtime/parse.h"

namespace bw {
namespace {

// The views point into the caller's text, so they must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    std::string_view field =
        line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
      field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
      field.remove_suffix(1);
    fields.push_back(field);
    if (comma == std::string_view::npos) return fields;
    // A comma at the end of a line still yields a last, empty field: "1," gives "1" and "".
    start = comma + 1;
  }
}

}  // namespace

std::optional<NumberTable> ReadNumberTable(std::string_view text, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  NumberTable table;
  std::size_t start = 0;
  // Blank lines are counted too, so the number in a message matches the file.
  for (std::size_t line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(start, end - start);
    // Without a final newline this becomes size + 1, which ends the loop.
    start = end + 1;
    if (row.ends_with('\r')) row.remove_suffix(1);
    if (row.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::vector<std::string_view> fields = Fields(row);
    // Fields returns at least one field, so names stays empty only until the header is read.
    if (table.names.empty()) {
      for (std::string_view name : fields)
        table.names.emplace_back(name);
      continue;
    }
    if (fields.size() != table.names.size()) {
      error = "line " + std::to_string(line) + " has " + std::to_string(fields.size()) +
              " fields where the header has " + std::to_string(table.names.size());
      return std::nullopt;
    }
    for (std::size_t c = 0; c < fields.size(); ++c) {
      const std::optional<double> v = StrictNumber(fields[c]);
      if (!v) {
        error = "line " + std::to_string(line) + ", column '" + ShownText(table.names[c]) + "': '" +
                ShownText(fields[c]) + "' is not a number";
        return std::nullopt;
      }
      table.values.push_back(*v);
    }
  }
  if (table.Rows() == 0) {
    error = "it holds no rows of numbers under a header row";
    return std::nullopt;
  }
  return table;
}

}  // namespace bw
