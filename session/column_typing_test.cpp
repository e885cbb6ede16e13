/*
 * Checks the typing rules on columns built in memory, without reading any CSV. Numbers and Texts
 * make the columns, Said flattens a ColumnUse into one line, and a table of cases compares that
 * line on both sides of each limit. A second test calls FewWholeValues directly. The limits and
 * messages are written out in the expected texts, so a change to either has to be repeated here.
 */
#include "session/column_typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw {
namespace {

// Leaves `kind` alone, so the cases rely on a new CsvColumn being a number column.
CsvColumn Numbers(std::vector<float> values) {
  CsvColumn c;
  c.name = "n";
  c.numbers = std::move(values);
  return c;
}

// A text column of `count` distinct values, each on two rows.
CsvColumn Texts(int count) {
  CsvColumn c;
  c.name = "t";
  c.kind = ColumnKind::kTexts;
  for (int v = 0; v < count; ++v)
    c.texts.push_back("v" + std::to_string(v));
  // Integer division gives each value two neighbouring rows: a count of 2 yields the codes 0, 0,
  // 1, 1.
  for (std::uint32_t r = 0; r < 2 * static_cast<std::uint32_t>(count); ++r)
    c.codes.push_back(r / 2);
  return c;
}

std::string Said(const ColumnUse& use) {
  // Indexed by the enum's value, so both lists must follow the order in which the enumerators are
  // declared.
  const char* targets[] = {"classes", "values", "no target"};
  const char* inputs[] = {"number", "one-hot", "no input"};
  std::string s = std::string(targets[static_cast<int>(use.target)]) + ", " +
                  inputs[static_cast<int>(use.input)] + ", " + std::to_string(use.values);
  // Reasons are added whenever they are set, so a stray reason on a usable column fails its case
  // as well.
  if (!use.why_not_target.empty()) s += " | " + use.why_not_target;
  if (!use.why_not_input.empty()) s += " | " + use.why_not_input;
  return s;
}

TEST(ColumnTyping, TargetsAndInputs) {
  // No texts but the flag set, the state the reader leaves after the 101st distinct text.
  CsvColumn many = Texts(0);
  many.many_texts = true;
  std::vector<float> ten, eleven;
  for (int v = 0; v < 11; ++v)
    (v < 10 ? ten : eleven).push_back(static_cast<float>(v));
  // `eleven` becomes 10, 0, 1 up to 9, so the limit of ten is passed only at the last value.
  eleven.insert(eleven.end(), ten.begin(), ten.end());
  const struct {
    const char* what;
    CsvColumn column;
    std::string said;
  } cases[] = {
      {"labels 0 and 1", Numbers({0, 1, 1, 0}), "classes, number, 2"},
      {"negative whole labels", Numbers({-1, 1, -1}), "classes, number, 2"},
      {"large whole numbers", Numbers({1e6f, 2e6f}), "classes, number, 2"},
      {"ten digits", Numbers(ten), "classes, number, 10"},
      {"eleven whole values", Numbers(eleven), "values, number, 0"},
      {"a fraction", Numbers({1, 2.5f, 1}), "values, number, 0"},
      {"one value", Numbers({3, 3, 3}),
       "no target, number, 0 | The column \"n\" holds a single value; a target "
       "needs two at least."},
      {"zero and minus zero are one value", Numbers({0, -0.0f}),
       "no target, number, 0 | The column \"n\" holds a single value; a target needs two at least."},
      {"two texts", Texts(2), "classes, one-hot, 2"},
      {"one text", Texts(1),
       "no target, one-hot, 1 | The column \"t\" holds a single value; a target needs two at "
       "least."},
      {"as many texts as one-hot inputs may have", Texts(20), "classes, one-hot, 20"},
      {"one text more", Texts(21),
       "classes, no input, 21 | The column \"t\" holds 21 different texts; a text column is an input (one "
       "input a "
       "value) with at most 20 values."},
      {"as many texts as classes may be", Texts(100),
       "classes, no input, 100 | The column \"t\" holds 100 different texts; a text column is an input (one "
       "input a "
       "value) with at most 20 values."},
      {"more texts than classes may be", many,
       "no target, no input, 0 | The column \"t\" holds more than 100 different texts; a class target has at "
       "most "
       "100 classes. | The column \"t\" holds more than 100 different texts; a text column is an input (one "
       "input "
       "a value) with at most 20 values."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Said(UseOf(c.column)), c.said) << c.what;
}

TEST(ColumnTyping, FewWholeValuesInOrder) {
  EXPECT_EQ(FewWholeValues({3, -1, 3, 0, -1}, 3), (std::vector<float>{-1, 0, 3}));
  // The repeated 3 is accepted with the list full; 0, the third distinct value, is refused.
  EXPECT_EQ(FewWholeValues({3, -1, 3, 0, -1}, 2), std::nullopt);
  EXPECT_EQ(FewWholeValues({1, 0.5f}, 10), std::nullopt);
  // Floats this large have no fraction and count as whole, though 1e30 would fit no built-in
  // integer type.
  EXPECT_EQ(FewWholeValues({16777216.0f, 1e30f}, 10), (std::vector<float>{16777216.0f, 1e30f}));
  // An empty list is a result, unlike nullopt, and callers have to tell the two apart.
  EXPECT_EQ(FewWholeValues({}, 10), std::vector<float>{});
}

}  // namespace
}  // namespace bw
