#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/csv_table.h"

namespace bw {

// What a column of a data table can be to the Network Lab. The thresholds are in csv_limits.h.
enum class TargetUse {
  kClasses,  // a class target: texts, or whole numbers of few values; one output a class
  kValues,   // a value target: any other numbers; one linear output
  kNone,     // not a target (why_not_target says why)
};
enum class InputUse {
  kNumber,  // one input
  kOneHot,  // texts of few values: one input a value
  kNone,    // not an input (why_not_input says why)
};

struct ColumnUse {
  TargetUse target = TargetUse::kNone;
  InputUse input = InputUse::kNone;
  int values = 0;              // distinct values: the classes, or the one-hot inputs; 0 for other numbers
  std::string why_not_target;  // one sentence naming the column and the limit, when target is kNone
  std::string why_not_input;   // the same when input is kNone
};

// How a column can serve: a text column is a class target (at most csv::kMaxClasses values) and a
// one-hot input (at most csv::kMaxOneHotValues); a number column is a class target when its values
// are all whole and at most csv::kMaxWholeValueClasses, else a value target, and always an input.
// A target needs two values at least.
[[nodiscard]] ColumnUse UseOf(const CsvColumn& column);

// The distinct values, in increasing order, when every value is whole and there are at most `most`
// of them; else nothing. Classes of a number column are these, in this order.
[[nodiscard]] std::optional<std::vector<float>> FewWholeValues(const std::vector<float>& values, int most);

}  // namespace bw
