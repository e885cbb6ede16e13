/*
 * Decides what a column can serve as, and words the reason for each use it refuses. Number columns
 * go through FewWholeValues, whose answer picks classes or plain values; text columns are judged
 * by the length of their list of distinct texts. Target and input are settled separately, and
 * nothing is kept between calls.
 */
#include "session/column_typing.h"

#include <algorithm>
#include <cmath>

#include "runtime/shown_text.h"
#include "session/csv_limits.h"

namespace bw {

std::optional<std::vector<float>> FewWholeValues(const std::vector<float>& values, int most) {
  std::vector<float> distinct;  // sorted
  for (const float v : values) {
    // NaN differs from itself, so it is refused here too and never reaches the sorted search.
    if (v != std::nearbyint(v)) return std::nullopt;
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), v);
    if (at != distinct.end() && *at == v) continue;
    // Tested after the duplicate check, so a full list still accepts values it already holds.
    if (static_cast<int>(distinct.size()) == most) return std::nullopt;
    distinct.insert(at, v);
  }
  return distinct;
}

ColumnUse UseOf(const CsvColumn& column) {
  ColumnUse use;
  // Shown harmlessly: the name comes from the file and may reach a terminal.
  const std::string name = "The column \"" + ShownText(column.name) + "\"";
  if (column.kind == ColumnKind::kNumbers) {
    use.input = InputUse::kNumber;
    // -0 and 0 are one value here, as whole numbers.
    const auto whole = FewWholeValues(column.numbers, csv::kMaxWholeValueClasses);
    if (!whole) {
      use.target = TargetUse::kValues;
    } else if (whole->size() < 2) {
      use.why_not_target = name + " holds a single value; a target needs two at least.";
    } else {
      use.target = TargetUse::kClasses;
      use.values = static_cast<int>(whole->size());
    }
    return use;
  }
  const int values = static_cast<int>(column.texts.size());
  // The flag goes before the count: the reader empties `texts` when it gives up on a column, so
  // `values` is 0 then.
  if (column.many_texts) {
    use.why_not_target = name + " holds more than " + std::to_string(csv::kMaxClasses) +
                         " different texts; a class target has at most " + std::to_string(csv::kMaxClasses) +
                         " classes.";
  } else if (values < 2) {
    use.why_not_target = name + " holds a single value; a target needs two at least.";
  } else {
    use.target = TargetUse::kClasses;
  }
  // Independent of the target: 1 text is an input but no target, 21 texts are a target but no
  // input.
  if (!column.many_texts && values <= csv::kMaxOneHotValues) {
    use.input = InputUse::kOneHot;
  } else {
    use.why_not_input =
        name + " holds " +
        (column.many_texts ? "more than " + std::to_string(csv::kMaxClasses) : std::to_string(values)) +
        " different texts; a text column is an input (one input a value) with at most " +
        std::to_string(csv::kMaxOneHotValues) + " values.";
  }
  if (!column.many_texts) use.values = values;
  return use;
}

}  // namespace bw
