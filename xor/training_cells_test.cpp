/*
 * Checks how cell texts become values, marks and tooltips, going through ReadTrainingRow since the
 * reader of a single cell is not in the header. The first test puts one text at a time into an
 * otherwise valid row and compares the cell it lands in; the second looks at whole rows and at
 * when their three numbers are available.
 */
#include "xor/training_cells.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace bw {
namespace {

TEST(TrainingCellsTest, EachCellIsMarkedByItsOwnText) {
  // Tooltips are spelled out in full, so a change of wording must be made here too. The last case
  // has 25 characters of two bytes each: the cut belongs at byte 40, after the 20th character,
  // where counting bytes would keep only ten.
  const struct {
    int column;
    std::string text;
    std::optional<double> value;
    CellMark mark;
    std::string tip;
  } cases[] = {
      {0, "1", 1.0, CellMark::None, ""},
      {1, " -2.5e1 ", -25.0, CellMark::None, ""},  // an input may be any number
      {2, "0.9", 0.9, CellMark::None, ""},
      {2, "-0", -0.0, CellMark::None, ""},
      {2, "1", 1.0, CellMark::None, ""},
      {2, "abc", std::nullopt, CellMark::NotANumber,
       "Train 3, target: \"abc\" is not a number, so this row is not trained"},
      {0, "", std::nullopt, CellMark::NotANumber,
       "Train 3, input 1: the cell is empty, so this row is not trained"},
      {1, " \t", std::nullopt, CellMark::NotANumber,
       "Train 3, input 2: the cell is empty, so this row is not trained"},
      {1, "1e999", std::nullopt, CellMark::NotANumber,
       "Train 3, input 2: \"1e999\" is not a number, so this row is not trained"},
      {2, "nan", std::nullopt, CellMark::NotANumber,
       "Train 3, target: \"nan\" is not a number, so this row is not trained"},
      {2, " 10 ", 10.0, CellMark::Unreachable,
       "Train 3, target: an output lies between 0 and 1, so the target 10 can never be reached and pushes "
       "the weights without bound"},
      {2, "-1e-300", -1e-300, CellMark::Unreachable,
       "Train 3, target: an output lies between 0 and 1, so the target -1e-300 can never be reached and "
       "pushes the weights without bound"},
      // Long texts are cut after 20 characters, not inside one.
      {2, "abcdefghijklmnopqrstuvwxy", std::nullopt, CellMark::NotANumber,
       "Train 3, target: \"abcdefghijklmnopqrst...\" is not a number, so this row is not trained"},
      {2, "abcdefghijklmnopqrstuvwx", std::nullopt, CellMark::NotANumber,
       "Train 3, target: \"abcdefghijklmnopqrstuvwx\" is not a number, so this row is not trained"},
      {2,
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9",
       std::nullopt, CellMark::NotANumber,
       "Train 3, target: \"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9...\" is not a "
       "number, so "
       "this row is not trained"},
  };
  for (const auto& c : cases) {
    // The other two cells hold valid numbers.
    std::array<std::string_view, 3> texts{"0", "0", "0.5"};
    texts[c.column] = c.text;
    // Row 2 counts from 0, hence "Train 3" in the tooltips. The cell is copied out before the
    // temporary row is destroyed.
    const TrainingCell cell = ReadTrainingRow(2, texts).cells[c.column];
    // An empty optional equals only another empty one. Since -0.0 equals 0.0, the sign of the "-0"
    // case is not checked.
    EXPECT_EQ(cell.value, c.value) << c.text;
    EXPECT_EQ(cell.mark, c.mark) << c.text;
    EXPECT_EQ(cell.tip, c.tip) << c.text;
  }
}

TEST(TrainingCellsTest, ARowTrainsOnlyWithThreeNumbers) {
  const TrainingRow good = ReadTrainingRow(0, {"1", "0", "5"});  // an unreachable target still trains
  // ASSERT stops the test here, because the next line dereferences the result.
  ASSERT_TRUE(good.Numbers());
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(*good.Numbers(), (std::array<double, 3>{1, 0, 5}));
  EXPECT_EQ(good.cells[2].mark, CellMark::Unreachable);
  // Two bad cells in one row: each gets its own tooltip, as reading does not stop at the first.
  const TrainingRow bad = ReadTrainingRow(3, {"1", "x", ""});
  EXPECT_FALSE(bad.Numbers());
  EXPECT_EQ(bad.cells[0].mark, CellMark::None);
  EXPECT_EQ(bad.cells[1].tip, "Train 4, input 2: \"x\" is not a number, so this row is not trained");
  EXPECT_EQ(bad.cells[2].tip, "Train 4, target: the cell is empty, so this row is not trained");
}

}  // namespace
}  // namespace bw
