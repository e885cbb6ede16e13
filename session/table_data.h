#pragma once

// A table read from a CSV file made into the engine's training and test sets: the target a class or
// a value, text inputs one input a value, every input standardised from the training rows. The
// command line and the Lab's window both use it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mlp/model.h"
#include "mlp/scaling.h"
#include "mlp/trainer.h"
#include "session/csv_table.h"

namespace bw {

class Random;

// What to learn from a table.
struct TableChoice {
  std::string target;                     // the column the network learns
  std::vector<std::string> inputs;        // the input columns in this order; empty: every other column that
                                          // can be an input, in the table's order
  std::optional<mlp::Activation> output;  // the output layer; by default softmax for classes, linear for
                                          // values; tanh for classes with mse; logistic with
                                          // cross-entropy for values and two classes
  std::optional<mlp::Loss> loss;          // by default cross-entropy after softmax, else mse
  int train_share = 50;                   // the training set's share of the rows, 10 to 100 percent
};

// The sets made from a table, and what the pictures need to name them.
struct TableData {
  std::shared_ptr<const mlp::Data> train;             // the training rows, in the table's order
  std::shared_ptr<const mlp::Data> test;              // the others (none at a share of 100)
  std::vector<std::uint32_t> train_rows;              // each training sample's row in the table (from 0)
  std::vector<std::uint32_t> test_rows;               // each test sample's row
  std::vector<std::string> input_names;               // one per input: the column's name, or "column=value"
  std::vector<std::string> class_names;               // the classes in the outputs' order; empty for values
  mlp::Scaling scaling;                               // how each input was standardised
  mlp::Activation output = mlp::Activation::kLinear;  // the output layer's activation
  mlp::Loss loss = mlp::Loss::kMse;                   // the loss it goes with
  std::vector<std::string> notices;                   // sentences to show: columns left out of the inputs

  [[nodiscard]] bool Classes() const { return !class_names.empty(); }
};

// Makes the training and test sets of a table. The target is a class target or a value target as
// UseOf (column_typing.h) says; classes are the texts in the order they first appear, or the whole
// numbers in increasing order, encoded as ClassTargets (mlp/classes.h) encodes them. A text input
// becomes one input a value, named "column=value". The split is TestRows's (by class for classes),
// drawn from the generator; each input's scale is FitScale of its training rows (a column constant
// there is only centred), and both sets' inputs are Standardised by it.
// On success the sets take the table's values column by column, so that the table and the sets are
// never both whole in memory: every column's numbers and codes are empty afterwards (names and texts
// stay). Nothing, one sentence in error, and the table and the generator as they were, when the
// choice does not fit the table: a column that is not there or cannot serve, the target among the
// inputs, no input left, softmax for values, targets outside 0 to 1 for cross-entropy after a
// logistic output, or a value too far from the training rows' to be standardised.
[[nodiscard]] std::optional<TableData> MakeTableData(CsvTable& table, const TableChoice& choice,
                                                     Random& random, std::string& error);

}  // namespace bw
