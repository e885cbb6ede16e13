/*
 * CSV text, written here or read from the iris example, is parsed into a table, turned into
 * training and test sets by MakeTableData, and compared with values worked out by hand. Where only
 * the sets matter, Make gives the call a table of its own and a freshly seeded generator. Where
 * the state left behind matters, the case holds the table and the generator itself and looks at
 * them after the call. The last case carries the sets on through training, scale folding and
 * export, and checks the result against libfann.
 */
#include "session/table_data.h"

#include <gtest/gtest.h>

#include <fann.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "mlp/classes.h"
#include "mlp/trainer.h"
#include "runtime/random.h"
#include "session/fann.h"

namespace bw {
namespace {

using mlp::Activation;

// A parse failure is recorded without ending the test, and an empty table is returned in place of
// dereferencing an empty optional. The caller's next step then fails with the parse error already
// in the log.
CsvTable Read(std::string_view csv) {
  std::string error;
  std::optional<CsvTable> table = ReadCsvTable(csv, "test.csv", error);
  EXPECT_TRUE(table) << error;
  return table ? *std::move(table) : CsvTable{};
}

// The directory comes from a macro that the build has to define. The tests below count on 150 rows
// with 50 of each species.
CsvTable Iris() {
  std::string error;
  std::optional<CsvTable> table = ReadCsvFile(QString(BW_EXAMPLES_DIR) + "/iris.csv", "iris.csv", error);
  EXPECT_TRUE(table) << error;
  return table ? *std::move(table) : CsvTable{};
}

// The table is taken by value because MakeTableData empties the columns of the table it is given.
// The generator is made anew on each call, so equal seeds give equal splits however many calls
// came before. A refusal is logged here but still returned as nothing, which is why callers assert
// before they dereference.
std::optional<TableData> Make(CsvTable table, const TableChoice& choice, std::uint64_t seed = 1) {
  Random random(seed);
  std::string error;
  std::optional<TableData> data = MakeTableData(table, choice, random, error);
  EXPECT_TRUE(data) << error;
  return data;
}

// One sample's values.
std::vector<float> Row(const mlp::Floats& values, std::size_t width, std::size_t k) {
  // Samples lie one after another, so sample k fills the places from k * width up to (k + 1) *
  // width. With a width of 9, sample 1 is values 9 to 17.
  return std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(k * width),
                            values.begin() + static_cast<std::ptrdiff_t>((k + 1) * width));
}

// Eleven rows whose columns sit on both sides of the class rule: digit has three different whole
// numbers, rank has eleven, and size has fractions. The first row is female, red and yes, which
// fixes the order of the text classes and of the one-hot inputs. Six rows are female and five
// male, and the scaling checks rest on that, so a row added or moved changes expected values
// further down.
constexpr std::string_view kPeople =
    "height,sex,colour,label,digit,rank,size\n"
    "1.5,female,red,yes,0,1,0.5\n"
    "1.7,male,blue,no,2,2,1.5\n"
    "1.6,female,green,yes,1,3,2.5\n"
    "1.8,male,red,no,2,4,3.5\n"
    "1.5,female,red,no,0,5,4.5\n"
    "1.7,male,blue,yes,1,6,5.5\n"
    "1.6,female,green,yes,2,7,6.5\n"
    "1.8,male,red,no,0,8,7.5\n"
    "1.5,female,red,yes,1,9,8.5\n"
    "1.7,male,blue,no,2,10,9.5\n"
    "1.6,female,green,yes,0,11,10.5\n";

TEST(TableDataTest, TextsAndFewWholeNumbersAreClassesOtherNumbersValues) {
  constexpr auto kCe = mlp::Loss::kCrossEntropy, kMse = mlp::Loss::kMse;
  constexpr auto kSoftmax = Activation::kSoftmax, kLogistic = Activation::kLogistic;
  // An empty output or loss leaves that choice to MakeTableData, and chosen_output and chosen_loss
  // say what it must settle on. The length of first_target is also the expected number of outputs:
  // {1, 0} means one output a class, {-1} or {0} means two classes sharing a single output.
  const struct {
    std::string target;
    std::optional<Activation> output;
    std::optional<mlp::Loss> loss;
    std::vector<std::string> classes;
    Activation chosen_output;
    mlp::Loss chosen_loss;
    std::vector<float> first_target;  // row 1's
  } cases[] = {
      // Texts in the order they first appear; softmax and cross-entropy by default.
      {"label", {}, {}, {"yes", "no"}, kSoftmax, kCe, {1, 0}},
      {"colour", {}, {}, {"red", "blue", "green"}, kSoftmax, kCe, {1, 0, 0}},
      // Whole numbers of few values in increasing order.
      {"digit", {}, {}, {"0", "1", "2"}, kSoftmax, kCe, {1, 0, 0}},
      // Eleven whole values are too many for classes; fractions are values.
      {"rank", {}, {}, {}, Activation::kLinear, kMse, {1}},
      {"size", {}, {}, {}, Activation::kLinear, kMse, {0.5f}},
      // Squared error for classes picks tanh: two classes on one output, −1 and 1.
      {"label", {}, kMse, {"yes", "no"}, Activation::kTanh, kMse, {-1}},
      {"digit", kLogistic, {}, {"0", "1", "2"}, kLogistic, kMse, {1, 0, 0}},
      // Cross-entropy asked for: one logistic output for two classes, softmax for more.
      {"label", {}, kCe, {"yes", "no"}, kLogistic, kCe, {0}},
      {"digit", {}, kCe, {"0", "1", "2"}, kSoftmax, kCe, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // A share of 100 puts every row in training, so sample 0 is the table's first row whatever the
    // seed.
    TableChoice choice{c.target, {"height"}, c.output, c.loss, 100};
    const std::optional<TableData> data = Make(Read(kPeople), choice);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->class_names, c.classes);
    EXPECT_EQ(data->Classes(), !c.classes.empty());
    EXPECT_EQ(data->output, c.chosen_output);
    EXPECT_EQ(data->loss, c.chosen_loss);
    // This has to be an assertion: the width passed to Row below is first_target's length, and
    // with another number of outputs it would cut the samples at the wrong places.
    ASSERT_EQ(data->train->outputs, static_cast<int>(c.first_target.size()));
    ASSERT_EQ(data->train_rows.front(), 0u);
    EXPECT_EQ(Row(data->train->t, c.first_target.size(), 0), c.first_target);
  }
}

TEST(TableDataTest, TextInputsBecomeOneInputAValueNamedByIt) {
  // With no inputs named, every column but the target is used: four number columns, two values of
  // sex and three of colour make nine inputs. The digit column would be classes as a target, yet
  // as an input it stays one number.
  std::optional<TableData> data = Make(Read(kPeople), {"label", {}, {}, {}, 100});
  ASSERT_TRUE(data);
  EXPECT_EQ(data->input_names,
            (std::vector<std::string>{"height", "sex=female", "sex=male", "colour=red", "colour=blue",
                                      "colour=green", "digit", "rank", "size"}));
  ASSERT_EQ(data->train->inputs, 9);
  // Row 2 (male, blue) is 1 in those two inputs, standardised: one-hot inputs are inputs like any.
  const std::vector<float> row = Row(data->train->x, 9, 1);
  const mlp::Scaling& s = data->scaling;
  // Inputs 1 to 5 are the one-hot ones. For a male, blue row the raw value is 1 at 2 (sex=male)
  // and at 4 (colour=blue), and 0 at the other three.
  for (std::size_t i : {1, 2, 3, 4, 5}) {
    const float raw = i == 2 || i == 4 ? 1.0f : 0.0f;
    EXPECT_EQ(row[i], mlp::Standardised(raw, {s.mean[i], s.deviation[i]})) << data->input_names[i];
  }
  EXPECT_FLOAT_EQ(s.mean[1], 6.0f / 11);  // six of eleven are female
  // A column of zeros and ones with mean p has variance p(1 - p), here 6/11 * 5/11. The sum is
  // divided by the number of rows and not by one less, which would give a slightly larger
  // deviation.
  EXPECT_FLOAT_EQ(s.deviation[1], std::sqrt(6.0f / 11 * 5.0f / 11));

  // Chosen inputs come in the order given.
  data = Make(Read(kPeople), {"label", {"colour", "height"}, {}, {}, 100});
  ASSERT_TRUE(data);
  EXPECT_EQ(data->input_names,
            (std::vector<std::string>{"colour=red", "colour=blue", "colour=green", "height"}));
}

TEST(TableDataTest, TheSplitKeepsEachClassShareAndRepeatsFromItsSeed) {
  // Each species has 50 rows, so a share of 50, 10 or 90 percent must take exactly 25, 5 or 45 of
  // each.
  for (const auto& [share, each] : {std::pair{50, 25}, {10, 5}, {90, 45}}) {
    const std::optional<TableData> data = Make(Iris(), {"species", {}, {}, {}, share});
    ASSERT_TRUE(data);
    const mlp::Data& train = *data->train;
    ASSERT_EQ(train.outputs, 3);
    EXPECT_EQ(train.Size(), 3u * static_cast<std::size_t>(each));
    EXPECT_EQ(data->test->Size(), 150 - train.Size());
    // The targets are one-hot under the default softmax, so the samples of class k are those with
    // a 1 at place n * 3 + k.
    for (int k = 0; k < 3; ++k) {
      int count = 0;
      for (std::size_t n = 0; n < train.Size(); ++n)
        count += train.t[n * 3 + static_cast<std::size_t>(k)] == 1 ? 1 : 0;
      EXPECT_EQ(count, each) << data->class_names[static_cast<std::size_t>(k)] << " at " << share;
    }
    // Each sample is one row of the table, in the table's order, every row once.
    std::vector<std::uint32_t> rows = data->train_rows;
    // Joined and sorted, the two row lists must be exactly 0 to 149. A row in both sets, in
    // neither, or twice in one would break the equality.
    rows.insert(rows.end(), data->test_rows.begin(), data->test_rows.end());
    EXPECT_TRUE(std::is_sorted(data->train_rows.begin(), data->train_rows.end()));
    std::sort(rows.begin(), rows.end());
    std::vector<std::uint32_t> all(150);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(rows, all);
  }
  const auto rows_of = [](std::uint64_t seed) {
    return Make(Iris(), {"species", {}, {}, {}, 50}, seed)->train_rows;
  };
  EXPECT_EQ(rows_of(3), rows_of(3));
  // Both seeds are fixed, so the inequality gives the same answer on every run and doesn't depend
  // on chance.
  EXPECT_NE(rows_of(3), rows_of(4));
}

// Rows of each class alike, so that the stratified split decides the training values whatever the
// seed: at a share of 50, 3 + 3 + 1 rows give 2 + 2 + 0 to training (3.5 rounds to 4, the ties going
// to the lower classes).
constexpr std::string_view kThreeClasses =
    "x,k,m,cls\n"
    "1,7,4,a\n"
    "1,7,4,a\n"
    "1,7,4,a\n"
    "3,7,4,b\n"
    "3,7,4,b\n"
    "3,7,4,b\n"
    "100,7,9,c\n";

TEST(TableDataTest, InputsAreStandardisedFromTheTrainingRowsAloneAndAConstantOneIsCentred) {
  // Several seeds show that the expected numbers don't hang on which rows of a class are drawn.
  for (const std::uint64_t seed : {1, 2, 3}) {
    const std::optional<TableData> data = Make(Read(kThreeClasses), {"cls", {}, {}, {}, 50}, seed);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->train->Size(), 4u);
    // x: training values 1, 1, 3, 3 (all seven rows would give a mean of 16).
    // k: 7 everywhere: centred only. m: 4 in training and 9 in the test's class c.
    EXPECT_EQ(data->scaling.mean, (std::vector<float>{2, 7, 4}));
    // For 1, 1, 3, 3 around the mean 2 every squared distance is 1, so the deviation is 1. The two
    // columns constant in training get 1 as well, which leaves subtraction of the mean as their
    // only change.
    EXPECT_EQ(data->scaling.deviation, (std::vector<float>{1, 1, 1}));
    std::vector<std::vector<float>> train, test;
    for (std::size_t n = 0; n < 4; ++n)
      train.push_back(Row(data->train->x, 3, n));
    for (std::size_t n = 0; n < 3; ++n)
      test.push_back(Row(data->test->x, 3, n));
    EXPECT_EQ(train, (std::vector<std::vector<float>>{{-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
    // The test rows use the training scale: x = 100 becomes (100 - 2) / 1 = 98, and m = 9 becomes
    // 9 - 4 = 5, although m never varied in training.
    EXPECT_EQ(test, (std::vector<std::vector<float>>{{-1, 0, 0}, {1, 0, 0}, {98, 0, 5}}));
    EXPECT_EQ(data->test_rows.back(), 6u);
  }
}

TEST(TableDataTest, TheTableGivesUpItsValuesOnlyWhenTheSetsAreMade) {
  CsvTable table = Read(kPeople);
  Random random(9);
  std::string error;
  ASSERT_TRUE(MakeTableData(table, {"size", {"height", "sex"}, {}, {}, 50}, random, error));
  for (const CsvColumn& column : table.columns) {
    // The capacity is checked besides the size because a cleared vector may keep its allocation,
    // and then the table and the sets would still take memory together.
    EXPECT_TRUE(column.numbers.empty() && column.numbers.capacity() == 0) << column.name;
    EXPECT_TRUE(column.codes.empty() && column.codes.capacity() == 0) << column.name;
  }
  EXPECT_EQ(table.columns[1].name, "sex");
  EXPECT_EQ(table.columns[1].texts, (std::vector<std::string>{"female", "male"}));
}

TEST(TableDataTest, AChoiceThatDoesNotFitIsRefusedAndChangesNothing) {
  // Thirty rows in which a alternates between 0 and 1, b is 1 throughout and name differs in each
  // row. That gives a usable target, a column too uniform to be a target, and a text column over
  // the limit of 20 values.
  std::string many = "a,b,name\n";
  for (int r = 0; r < 30; ++r)
    many += std::to_string(r % 2) + ",1,n" + std::to_string(r) + "\n";
  // The classes have 3, 3 and 1 rows as in kThreeClasses, so a share of 50 trains on 0, 0, 1e-30,
  // 1e-30 and leaves 3e38 to the test set. The mean and the deviation are both 5e-31, and 3e38 /
  // 5e-31 is about 6e68, far beyond the largest float of about 3.4e38.
  const std::string far = "x,cls\n0,a\n0,a\n0,a\n1e-30,b\n1e-30,b\n1e-30,b\n3e38,c\n";
  const struct {
    std::string csv;
    TableChoice choice;
    std::string error;
  } cases[] = {
      {std::string(kPeople),
       {"weight", {}, {}, {}, 50},
       "The table has no column \"weight\"; its columns are \"height\", \"sex\", \"colour\", \"label\", "
       "\"digit\", \"rank\", \"size\"."},
      {std::string(kPeople),
       {"label", {"height", "\x1b[2J"}, {}, {}, 50},
       "The table has no column \"\\e[2J\"; its columns are \"height\", \"sex\", \"colour\", \"label\", "
       "\"digit\", \"rank\", \"size\"."},
      {std::string(kPeople),
       {"label", {"height", "label"}, {}, {}, 50},
       "The column \"label\" is the target; it cannot be an input too."},
      {std::string(kPeople),
       {"label", {"height", "sex", "height"}, {}, {}, 50},
       "The column \"height\" is named twice among the inputs."},
      {std::string(kPeople),
       {"size", {}, Activation::kSoftmax, {}, 50},
       "A softmax output needs classes, and the column \"size\" holds values."},
      {std::string(kPeople),
       {"size", {}, {}, mlp::Loss::kCrossEntropy, 50},
       "The column \"size\" holds 1.5 (data row 2); cross-entropy after a logistic output needs targets from "
       "0 to 1."},
      {many, {"b", {}, {}, {}, 50}, "The column \"b\" holds a single value; a target needs two at least."},
      {many,
       {"a", {"name"}, {}, {}, 50},
       "The column \"name\" holds 30 different texts; a text column is an input (one input a value) with at "
       "most 20 values."},
      {many,
       {"a", {"b", "name"}, {}, {}, 50},
       "The column \"name\" holds 30 different texts; a text column is an input (one input a value) with at "
       "most 20 values."},
      {"a,b\n1,2\n1,4\n",
       {"a", {"b"}, {}, {}, 50},
       "The column \"a\" holds a single value; a target needs two at least."},
      // A name from the file is shown harmlessly.
      {"\"\x1b[2J\",b\n1,2\n1,4\n",
       {"\x1b[2J", {}, {}, {}, 50},
       "The column \"\\e[2J\" holds a single value; a target needs two at least."},
      {far,
       {"cls", {}, {}, {}, 50},
       "The column \"x\" holds 3E+38 in data row 7, too far from the training rows' values (mean 5E-31, "
       "deviation 5E-31) to be standardised."},
  };
  for (const auto& c : cases) {
    CsvTable table = Read(c.csv);
    // The table written out as CSV serves as the snapshot, so that names, texts and numbers are
    // all compared after the refusal.
    const std::string before = WriteCsvTable(table);
    // Two generators with one seed: if the refused call leaves random where it was, its next
    // number equals the first one of the untouched copy. This matters most for the far table,
    // which can be judged only once the training rows are known.
    Random random(5), copy(5);
    std::string error;
    EXPECT_FALSE(MakeTableData(table, c.choice, random, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(WriteCsvTable(table), before) << c.error;
    EXPECT_EQ(random.Next(), copy.Next()) << c.error;
  }
  // Left out by default, and said.
  CsvTable table = Read(many);
  // An oversized text column is an error when it is named as an input, but only a notice when the
  // inputs are left to default. The constant column b stays as an input, although it was refused
  // as a target above.
  Random random(5);
  std::string error;
  const std::optional<TableData> data = MakeTableData(table, {"a", {}, {}, {}, 50}, random, error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(data->input_names, std::vector<std::string>{"b"});
  EXPECT_EQ(data->notices, std::vector<std::string>{
                               "The column \"name\" holds 30 different texts; a text column is an input "
                               "(one input a value) with at most 20 values. It is left out of the inputs."});
}

// A network trained a little on iris (tanh, logistic outputs, so that FANN can take it), folded and
// written as FANN writes networks, gives in libfann on the file's raw measurements what it gives here
// on the standardised ones.
TEST(TableDataTest, TheFoldedFannExportGivesTheSameOutputsOnRawValues) {
  std::optional<TableData> data = Make(Iris(), {"species", {}, Activation::kLogistic, {}, 50});
  ASSERT_TRUE(data);
  Random random(2);
  mlp::Model model = mlp::ZeroModel({{4, 6, 3}, {Activation::kTanh, Activation::kLogistic}});
  // The starting weights come from a generator with a fixed seed, which then goes on to the
  // trainer, so each run trains the same network.
  mlp::Initialize(model, random);
  std::string error;
  std::optional<mlp::Trainer> trainer = mlp::Trainer::Make(model, {mlp::Loss::kMse, {}, 0, {}, 0.1f, 10},
                                                           data->train, data->test, random, error);
  ASSERT_TRUE(trainer) << error;
  for (int e = 0; e < 20; ++e)
    trainer->TrainEpoch();
  // Folding returns a second model that takes raw measurements. The trainer's own model still
  // expects standardised inputs and is used that way below.
  const std::optional<mlp::Model> folded = mlp::FoldScaling(trainer->model(), data->scaling, error);
  ASSERT_TRUE(folded) << error;
  QString failure;
  const std::optional<QByteArray> text = WriteFannModel(*folded, failure);
  ASSERT_TRUE(text) << failure.toStdString();
  QTemporaryDir dir;
  QFile file(dir.filePath("iris.net"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(*text);
  // The file is closed before libfann opens it by name, since buffered bytes might not have
  // reached the disk yet.
  file.close();
  fann* ann = fann_create_from_file(file.fileName().toLocal8Bit().constData());
  ASSERT_NE(ann, nullptr);

  // The table is read again because the one given to Make has handed over its numbers.
  const CsvTable raw = Iris();
  mlp::Workspace ws;
  // At a share of 50 the test set has 75 of the 150 rows. The last entry holds the output layer,
  // three values a sample.
  const mlp::Floats ours = mlp::NeuronOutputs(trainer->model(), data->test->x.data(), 75, ws).back();
  std::vector<float> raw_x;
  for (std::size_t n = 0; n < 75; ++n) {
    std::vector<fann_type> in;
    // test_rows leads from a test sample back to its row in the file, so both networks see the
    // same flower. The four measurement columns have to be taken in the order in which they became
    // inputs.
    for (std::size_t c = 0; c < 4; ++c)
      in.push_back(raw.columns[c].numbers[data->test_rows[n]]);
    raw_x.insert(raw_x.end(), in.begin(), in.end());
    // libfann returns a pointer to outputs that the network itself holds and overwrites on its
    // next run, so they are compared before the loop goes on and are not freed here.
    const fann_type* out = fann_run(ann, in.data());
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(out[k], ours[n * 3 + k], 1e-5) << "row " << data->test_rows[n] + 1 << ", output " << k;
  }
  fann_destroy(ann);
  // Unfolded, the network is far off on raw values: the fold is what makes them agree.
  const mlp::Floats unfolded = mlp::NeuronOutputs(trainer->model(), raw_x.data(), 75, ws).back();
  float off = 0;
  for (std::size_t k = 0; k < ours.size(); ++k)
    off = std::max(off, std::abs(unfolded[k] - ours[k]));
  // One clearly different output is enough. Without this check, a scaling too slight to matter
  // would let the comparison above pass even if folding did nothing.
  EXPECT_GT(off, 0.1f);
}

}  // namespace
}  // namespace bw
