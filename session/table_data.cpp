/*
 * Turns a parsed CSV table and a choice of target, inputs, output and loss into a training set and
 * a test set of floats. Everything that can be refused is checked first: the columns, the output
 * and loss, then the split and each input's scale. Only after that does it advance the caller's
 * generator and start emptying the table. The inputs are walked twice in the same order, once to
 * fit scales and once to write standardised values, and the second pass finds its scale by
 * position alone.
 */
#include "session/table_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "mlp/classes.h"
#include "mlp/problems.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "runtime/shown_text.h"
#include "session/column_typing.h"
#include "session/csv_limits.h"

namespace bw {
namespace {

using mlp::Activation;

// Gives a vector's storage back.
template <class V>
void Free(V& v) {
  // The temporary takes the old buffer and releases it at the end of the statement; clear() would
  // keep the capacity.
  V().swap(v);
}

std::string Quoted(std::string_view name) {
  return "\"" + ShownText(name) + "\"";
}

// Shortest text that reads back as the same float, so 3.0f gives "3". to_chars writes no
// terminator, hence the end pointer.
std::string WholeText(float v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A column's number by its name; -1 when there is none.
int Find(const CsvTable& table, const std::string& name) {
  // With duplicate names the first column wins.
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c].name == name) return static_cast<int>(c);
  }
  return -1;
}

std::string NoSuchColumn(const CsvTable& table, const std::string& name) {
  constexpr std::size_t kNamed = 8;  // columns named in the message; a wide table is counted
  std::string list;
  // With ten columns the list shows the first eight, then ", … (10 in all)".
  for (std::size_t c = 0; c < std::min(table.columns.size(), kNamed); ++c)
    list += (c == 0 ? "" : ", ") + Quoted(table.columns[c].name);
  if (table.columns.size() > kNamed) list += ", … (" + std::to_string(table.columns.size()) + " in all)";
  return "The table has no column " + Quoted(name) + "; its columns are " + list + ".";
}

// The input columns: those chosen, or every column but the target that can be one.
std::optional<std::vector<int>> InputColumns(const CsvTable& table, const TableChoice& choice, int target,
                                             std::vector<std::string>& notices, std::string& error) {
  std::vector<int> inputs;
  if (choice.inputs.empty()) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const CsvColumn& column = table.columns[c];
      if (static_cast<int>(c) == target) continue;
      // Number columns are accepted without asking; only a text column can be unfit as an input.
      // Here that costs a notice, while for a column named by the caller it is an error.
      if (column.kind == ColumnKind::kTexts) {
        if (const ColumnUse use = UseOf(column); use.input == InputUse::kNone) {
          notices.push_back(use.why_not_input + " It is left out of the inputs.");
          continue;
        }
      }
      inputs.push_back(static_cast<int>(c));
    }
  } else {
    // Inputs keep the order of the choice, not the table's: naming b, then a, puts b first in
    // every sample.
    for (const std::string& name : choice.inputs) {
      const int c = Find(table, name);
      if (c < 0) {
        error = NoSuchColumn(table, name);
        return std::nullopt;
      }
      if (c == target) {
        error = "The column " + Quoted(name) + " is the target; it cannot be an input too.";
        return std::nullopt;
      }
      if (std::find(inputs.begin(), inputs.end(), c) != inputs.end()) {
        error = "The column " + Quoted(name) + " is named twice among the inputs.";
        return std::nullopt;
      }
      const CsvColumn& column = table.columns[static_cast<std::size_t>(c)];
      if (column.kind == ColumnKind::kTexts) {
        if (const ColumnUse use = UseOf(column); use.input == InputUse::kNone) {
          error = use.why_not_input;
          return std::nullopt;
        }
      }
      inputs.push_back(c);
    }
  }
  // Reached only when no inputs were named, for example when the target is the sole column.
  if (inputs.empty()) {
    error = "No column is left to be an input besides the target " + Quoted(choice.target) + ".";
    return std::nullopt;
  }
  return inputs;
}

}  // namespace

// On failure returns nullopt with the reason in error, leaving the table's values and the
// generator as they were. On success the columns keep their names and texts but their numbers and
// codes are gone, so the same table cannot be used for a second call.
std::optional<TableData> MakeTableData(CsvTable& table, const TableChoice& choice, Random& random,
                                       std::string& error) {
  const auto fail = [&](std::string message) -> std::optional<TableData> {
    error = std::move(message);
    return std::nullopt;
  };
  TableData out;
  const int target = Find(table, choice.target);
  if (target < 0) return fail(NoSuchColumn(table, choice.target));
  CsvColumn& goal = table.columns[static_cast<std::size_t>(target)];
  const ColumnUse use = UseOf(goal);
  if (use.target == TargetUse::kNone) return fail(use.why_not_target);
  // InputColumns has already written error when it returns nothing.
  const std::optional<std::vector<int>> inputs = InputColumns(table, choice, target, out.notices, error);
  if (!inputs) return std::nullopt;

  // The target: each row's class, or its value.
  const bool classes = use.target == TargetUse::kClasses;
  std::vector<std::uint32_t> numbered;  // each row's class, for whole numbers
  if (classes && goal.kind == ColumnKind::kTexts) {
    out.class_names = goal.texts;
  } else if (classes) {
    const std::vector<float> values = *FewWholeValues(goal.numbers, csv::kMaxWholeValueClasses);
    for (const float v : values)
      out.class_names.push_back(WholeText(v));
    // A class is the value's position in the ascending list: with values 0, 2 and 5, a row holding
    // 5 gets class 2. The binary search relies on that order, and class_names follows it too.
    numbered.resize(goal.numbers.size());
    for (std::size_t r = 0; r < goal.numbers.size(); ++r)
      numbered[r] = static_cast<std::uint32_t>(
          std::lower_bound(values.begin(), values.end(), goal.numbers[r]) - values.begin());
  }
  // Must not be read once the target's storage is freed below. For a target of plain values it
  // stays empty and unread.
  const std::vector<std::uint32_t>& row_class = goal.kind == ColumnKind::kTexts ? goal.codes : numbered;
  const int class_count = static_cast<int>(out.class_names.size());
  // As for the built-in problems, cross-entropy asked for picks a logistic output where one output
  // serves: for values and for two classes.
  const bool entropy = choice.loss == mlp::Loss::kCrossEntropy;
  // An explicit output always wins. Otherwise three classes with no loss chosen get softmax, two
  // classes with cross-entropy get one logistic output, classes with squared error get tanh, and
  // values get linear unless cross-entropy was asked for.
  out.output =
      choice.output.value_or(classes ? (choice.loss == mlp::Loss::kMse           ? Activation::kTanh
                                        : entropy && out.class_names.size() == 2 ? Activation::kLogistic
                                                                                 : Activation::kSoftmax)
                                     : (entropy ? Activation::kLogistic : Activation::kLinear));
  // Uses the output just settled, so a logistic output chosen without a loss is paired with
  // squared error.
  out.loss =
      choice.loss.value_or(out.output == Activation::kSoftmax ? mlp::Loss::kCrossEntropy : mlp::Loss::kMse);
  // Only an explicit choice can lead here, since the defaults never pair softmax with values.
  if (!classes && out.output == Activation::kSoftmax)
    return fail("A softmax output needs classes, and the column " + Quoted(goal.name) + " holds values.");
  const std::size_t rows = static_cast<std::size_t>(table.rows);
  if (!classes && out.output == Activation::kLogistic && out.loss == mlp::Loss::kCrossEntropy) {
    for (std::size_t r = 0; r < rows; ++r) {
      if (goal.numbers[r] < 0 || goal.numbers[r] > 1)
        return fail("The column " + Quoted(goal.name) + " holds " + SingleText(goal.numbers[r]) +
                    " (data row " + std::to_string(r + 1) +
                    "); cross-entropy after a logistic output needs targets from 0 to 1.");
    }
  }

  // The split and every input's scale, from a copy of the generator: a choice refused changes nothing.
  Random drawn = random;
  const std::vector<bool> test = mlp::TestRows(rows, classes ? row_class : std::vector<std::uint32_t>{},
                                               class_count, choice.train_share, drawn);
  std::vector<float> indicator;  // a text column's rows as 1 for one of its values, else 0
  // All calls share one buffer, so the returned reference holds only until the next call. With
  // texts red, blue and green, a row of code 1 yields 0, 1, 0 over the three calls, and the column
  // becomes three inputs.
  const auto one_hot = [&](const CsvColumn& column, std::size_t v) -> const std::vector<float>& {
    indicator.resize(rows);
    for (std::size_t r = 0; r < rows; ++r)
      indicator[r] = column.codes[r] == v ? 1.0f : 0.0f;
    return indicator;
  };
  for (const int c : *inputs) {
    const CsvColumn& column = table.columns[static_cast<std::size_t>(c)];
    const auto fit = [&](const std::vector<float>& values, std::string name) {
      const mlp::InputScale scale = mlp::FitScale(values.data(), rows, test);
      out.scaling.mean.push_back(scale.mean);
      out.scaling.deviation.push_back(scale.deviation);
      for (std::size_t r = 0; r < rows; ++r) {
        // A test row takes no part in the fit, so it may lie so far out that dividing by a small
        // deviation overflows a float. Checking every row here is what lets the writing pass go
        // without a check.
        if (!std::isfinite(mlp::Standardised(values[r], scale))) {
          error = "The column " + Quoted(name) + " holds " + SingleText(values[r]) + " in data row " +
                  std::to_string(r + 1) + ", too far from the training rows' values (mean " +
                  SingleText(scale.mean) + ", deviation " + SingleText(scale.deviation) +
                  ") to be standardised.";
          return false;
        }
      }
      // Names, means and deviations grow together, so one index serves all three.
      out.input_names.push_back(std::move(name));
      return true;
    };
    if (column.kind == ColumnKind::kNumbers) {
      if (!fit(column.numbers, column.name)) return std::nullopt;
      continue;
    }
    for (std::size_t v = 0; v < column.texts.size(); ++v) {
      if (!fit(one_hot(column, v), column.name + "=" + column.texts[v])) return std::nullopt;
    }
  }
  // The last refusal is behind, so the caller's generator may now move on.
  random = drawn;

  // From here nothing fails. The sets take the table's values column by column, each column's storage
  // given back once it is in, so that the table and the sets are never both whole.
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (static_cast<int>(c) != target &&
        std::find(inputs->begin(), inputs->end(), static_cast<int>(c)) == inputs->end()) {
      Free(table.columns[c].numbers);
      Free(table.columns[c].codes);
    }
  }
  const std::size_t n_test = static_cast<std::size_t>(std::count(test.begin(), test.end(), true));
  const std::size_t n_train = rows - n_test;
  const std::size_t I = out.input_names.size();
  const std::size_t K = classes ? static_cast<std::size_t>(mlp::ClassOutputs(out.output, class_count)) : 1;
  auto train = std::make_shared<mlp::Data>();
  auto tested = std::make_shared<mlp::Data>();
  for (mlp::Data* set : {train.get(), tested.get()}) {
    set->inputs = static_cast<int>(I);
    set->outputs = static_cast<int>(K);
  }
  // Targets are written and their source freed before the larger input arrays are allocated, which
  // keeps the peak memory down.
  train->t.resize(n_train * K);
  tested->t.resize(n_test * K);
  // a and b count the rows already placed in each set. With K = 2 and only row 1 in the test set,
  // rows 0 and 2 fill training targets 0–1 and 2–3, and row 1 fills test targets 0–1.
  for (std::size_t r = 0, a = 0, b = 0; r < rows; ++r) {
    float* t = test[r] ? tested->t.data() + b++ * K : train->t.data() + a++ * K;
    if (classes)
      mlp::ClassTargets(out.output, class_count, static_cast<int>(row_class[r]), t);
    else
      t[0] = goal.numbers[r];
  }
  Free(numbered);
  Free(goal.numbers);
  Free(goal.codes);

  train->x.resize(n_train * I);
  tested->x.resize(n_test * I);
  std::size_t input = 0;
  const auto put = [&](const std::vector<float>& values) {
    const mlp::InputScale scale{out.scaling.mean[input], out.scaling.deviation[input]};
    mlp::Floats* x[2] = {&train->x, &tested->x};
    std::size_t at[2] = {input, input};  // where the next value of each set goes
    for (std::size_t r = 0; r < rows; ++r) {
      const int set = test[r] ? 1 : 0;
      (*x[set])[at[set]] = mlp::Standardised(values[r], scale);
      at[set] += I;
    }
    ++input;
  };
  // Must visit columns and their texts exactly as the fitting loop did, or values would be scaled
  // by another input's mean and deviation.
  for (const int c : *inputs) {
    CsvColumn& column = table.columns[static_cast<std::size_t>(c)];
    if (column.kind == ColumnKind::kNumbers) {
      put(column.numbers);
      Free(column.numbers);
      continue;
    }
    for (std::size_t v = 0; v < column.texts.size(); ++v)
      put(one_hot(column, v));
    // Every pass of one_hot reads the codes, so they can go only after the last text.
    Free(column.codes);
  }
  Free(indicator);

  // Rows are taken in table order, as in the loops above, so entry k names the table row behind
  // sample k of that set.
  for (std::size_t r = 0; r < rows; ++r)
    (test[r] ? out.test_rows : out.train_rows).push_back(static_cast<std::uint32_t>(r));
  out.train = std::move(train);
  out.test = std::move(tested);
  error.clear();
  return out;
}

}  // namespace bw
