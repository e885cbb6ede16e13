/*
 * Pins down how ParseLabOptions turns argument strings into a LabOptions, and which interval
 * ReportEvery gives for a number of epochs. The parsing tests pass a plain vector of strings,
 * without a program name, and compare the fields or the error text that comes back. An empty error
 * stands for a command line that was accepted. Error texts are compared whole, so a word or a
 * range changed in a message has to be changed here too. The tests declare no state in common, so
 * each can be run by itself.
 */
#include "app/lab_options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace bw {
namespace {

using mlp::Activation;

// An empty argument list is a usable command line: the error stays empty and the fields keep their
// starting values. They are spelled out one by one so that a changed default shows up as a
// failure.
TEST(LabOptionsTest, DefaultsAreThePlaygroundsAndTheWindowNeedsNoOption) {
  const LabOptions o = ParseLabOptions({});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.problem, mlp::Problem::kCircle);
  EXPECT_EQ(o.points, 500);
  EXPECT_EQ(o.train_share, 50);
  // Features are flags joined with |, so the order in which a list names them leaves no trace in
  // the result.
  EXPECT_EQ(o.features, mlp::kX1 | mlp::kX2);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(o.layers, (std::vector<int>{4, 2}));
  EXPECT_EQ(o.activation, Activation::kTanh);
  EXPECT_FALSE(o.output);
  EXPECT_FALSE(o.loss);
  // The comparison is exact, hence the f: the double 0.03 and the float nearest to it are
  // different numbers.
  EXPECT_EQ(o.rate, 0.03f);
  EXPECT_EQ(o.batch, 10);
  EXPECT_EQ(o.optimizer, mlp::Optimizer::kSgd);
  EXPECT_FALSE(o.epochs);
  EXPECT_EQ(o.seed, 1u);
}

// One long command line mixes the two forms, --name value and --name=value, with --quiet, which
// takes no value. Several values sit on the edge of their range, such as a training share of 100,
// a width of 4096, a regularization rate of 0 and the largest seed, so a limit that is off by one
// fails here.
TEST(LabOptionsTest, EveryOptionIsReadInBothForms) {
  const LabOptions p = ParseLabOptions({"--problem",
                                        "multi-gaussian",
                                        "--points=2000",
                                        "--noise",
                                        "12.5",
                                        "--train-share=100",
                                        "--features",
                                        "x1^2,sin-x2,x1x2",
                                        "--layers",
                                        "8,4096,1",
                                        "--activation=leaky-relu",
                                        "--output",
                                        "logistic",
                                        "--loss",
                                        "cross-entropy",
                                        "--regularization=l1",
                                        "--reg-rate",
                                        "0",
                                        "--rate",
                                        "1e-3",
                                        "--batch=all",
                                        "--optimizer",
                                        "adam",
                                        "--epochs",
                                        "0",
                                        "--seed=18446744073709551615",
                                        "--save-net=out.net",
                                        "--save-data",
                                        "d.csv",
                                        "--quiet"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.problem, mlp::Problem::kMultiGaussian);
  EXPECT_EQ(p.points, 2000);
  // 12.5 has an exact binary form, so this holds for a float as well as for a double.
  EXPECT_EQ(p.noise, 12.5);
  EXPECT_EQ(p.train_share, 100);
  EXPECT_EQ(p.features, mlp::kX1Squared | mlp::kSinX2 | mlp::kX1X2);
  EXPECT_EQ(p.layers, (std::vector<int>{8, 4096, 1}));
  EXPECT_EQ(p.activation, Activation::kLeakyRelu);
  EXPECT_EQ(p.output, Activation::kLogistic);
  EXPECT_EQ(p.loss, mlp::Loss::kCrossEntropy);
  EXPECT_EQ(p.regularization, mlp::Regularization::kL1);
  EXPECT_EQ(p.reg_rate, 0.0f);
  EXPECT_EQ(p.rate, 1e-3f);
  // The word "all" becomes the largest signed 64-bit value. That is far above 2147483647, the
  // largest batch that can be given as a number, so the two cannot be confused.
  EXPECT_EQ(p.batch, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(p.optimizer, mlp::Optimizer::kAdam);
  EXPECT_EQ(p.epochs, 0);
  // This is 2^64 - 1, which needs an unsigned 64-bit field; one more is refused in the table of
  // faults.
  EXPECT_EQ(p.seed, 18446744073709551615u);
  EXPECT_EQ(p.save_net, "out.net");
  EXPECT_EQ(p.save_data, "d.csv");
  EXPECT_TRUE(p.quiet);
  // A lone 0 means no hidden layers and gives an empty list. As one item among others, as in
  // "4,0", it is refused as a width.
  EXPECT_EQ(ParseLabOptions({"--layers", "0"}).layers, std::vector<int>{});
  EXPECT_EQ(ParseLabOptions({"--open-net=in.net", "--epochs", "3"}).open_net, "in.net");
  // A network option such as --layers may stand beside --data, whereas --problem and --save-data
  // are refused there.
  const LabOptions data = ParseLabOptions({"--data", "p.csv", "--target", "label", "--layers", "16"});
  EXPECT_EQ(data.error, "");
  EXPECT_EQ(data.data, "p.csv");
  EXPECT_EQ(data.target, "label");
  // Leaving out --inputs is no error; the list just stays empty.
  EXPECT_TRUE(data.inputs.empty());
  // Blanks around a column's name are not part of it, as in a file's header; inside they are.
  const LabOptions inputs =
      ParseLabOptions({"--data=p.csv", "--target=petal width", "--inputs", " sepal_length,petal length ,x"});
  // The list is split at its commas first: " sepal_length" then loses its leading blank and "petal
  // length " its trailing one.
  EXPECT_EQ(inputs.error, "");
  EXPECT_EQ(inputs.target, "petal width");
  EXPECT_EQ(inputs.inputs, (std::vector<std::string>{"sepal_length", "petal length", "x"}));
}

// A session file opens in the window; after "--" even a name that starts with '-'.
TEST(LabOptionsTest, ASessionFileIsTheOneArgumentThatIsNoOption) {
  // In the last row the first "--" ends the options and the second is taken as a name. The first
  // row has no arguments at all and expects an empty name.
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{}, ""},
      {{"/home/me/run 1.bwlab"}, "/home/me/run 1.bwlab"},
      {{"--", "-odd.bwlab"}, "-odd.bwlab"},
      {{"--", "--"}, "--"},
  };
  for (const auto& c : cases) {
    const LabOptions options = ParseLabOptions(c.args);
    // The expected name labels a failing row, because the first row has no args[0] to print.
    EXPECT_EQ(options.error, "") << c.file;
    EXPECT_EQ(options.file, c.file);
  }
}

// Covers single bad values, repeated options and options that exclude or need each other. A bad
// item in --features or --layers is quoted alone, so "x1,x3" reports 'x3' and "4," reports the
// empty item after the comma, while --inputs quotes its whole value. Control characters are shown
// as escapes: the ESC byte comes out as \e.
TEST(LabOptionsTest, FaultsAreNamedOnOneLine) {
  // Many rows sit just past a limit: 9 and 101 for a share of 10 to 100, 4097 for a width, 17
  // layers where 16 are allowed, and 2^64 for the seed. The rate 1e39 is finite as a double but
  // above the largest float, about 3.4e38, and is refused like inf.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"a.bwlab", "b.bwlab"}, "only one session file can be opened, not also 'b.bwlab'"},
      {{"--seed", "3", "run.bwlab"},
       "--seed cannot be used with a session file: the file holds the Lab's settings and run"},
      {{"run.bwlab", "--epochs", "5"},
       "--epochs cannot be used with a session file: the file holds the Lab's settings and run"},
      {{"--epochs"}, "--epochs needs a value"},
      {{"--epochs", "5", "--epochs=6"}, "--epochs is given twice"},
      {{"--quiet", "--quiet"}, "--quiet is given twice"},
      {{"--problem", "moons"},
       "--problem takes circle, xor, gaussians, spiral, plane or multi-gaussian, not 'moons'"},
      {{"--points", "9"}, "--points takes a whole number from 10 to 1000000, not '9'"},
      {{"--points", "1e3"}, "--points takes a whole number from 10 to 1000000, not '1e3'"},
      {{"--noise", "50.5"}, "--noise takes a percentage from 0 to 50, not '50.5'"},
      {{"--noise", "nan"}, "--noise takes a percentage from 0 to 50, not 'nan'"},
      {{"--train-share", "9"}, "--train-share takes a whole percentage from 10 to 100, not '9'"},
      {{"--train-share", "101"}, "--train-share takes a whole percentage from 10 to 100, not '101'"},
      {{"--features", "x1,x3"},
       "--features takes a list of x1, x2, x1^2, x2^2, x1x2, sin-x1 and sin-x2, not 'x3'"},
      {{"--features", ""}, "--features takes a list of x1, x2, x1^2, x2^2, x1x2, sin-x1 and sin-x2, not ''"},
      {{"--features", "x1,x1"}, "--features names 'x1' twice"},
      {{"--layers", "4,0"},
       "--layers takes hidden widths from 1 to 4096 separated by commas (or 0 for none), not '0'"},
      {{"--layers", "4097"},
       "--layers takes hidden widths from 1 to 4096 separated by commas (or 0 for none), not '4097'"},
      {{"--layers", "4,"},
       "--layers takes hidden widths from 1 to 4096 separated by commas (or 0 for none), not ''"},
      {{"--layers", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"}, "--layers takes at most 16 hidden layers"},
      {{"--activation", "softmax"},
       "--activation takes logistic, tanh, relu, leaky-relu, linear, not 'softmax' (softmax is for --output "
       "only)"},
      {{"--output", "sigmoid"},
       "--output takes logistic, tanh, relu, leaky-relu, linear or softmax, not 'sigmoid'"},
      {{"--loss", "mae"}, "--loss takes mse or cross-entropy, not 'mae'"},
      {{"--regularization", "l3"}, "--regularization takes none, l1 or l2, not 'l3'"},
      {{"--reg-rate", "-0.1"}, "--reg-rate takes a number of 0 or more, not '-0.1'"},
      {{"--rate", "0"}, "--rate takes a number above 0, not '0'"},
      {{"--rate", "1e39"}, "--rate takes a number above 0, not '1e39'"},
      {{"--rate", "inf"}, "--rate takes a number above 0, not 'inf'"},
      {{"--batch", "0"}, "--batch takes a whole number from 1 to 2147483647 or all, not '0'"},
      {{"--batch", "everything"},
       "--batch takes a whole number from 1 to 2147483647 or all, not 'everything'"},
      {{"--optimizer", "rmsprop"}, "--optimizer takes sgd, momentum or adam, not 'rmsprop'"},
      {{"--epochs", "-1"}, "--epochs takes a whole number from 0 to 1000000000, not '-1'"},
      {{"--seed", "18446744073709551616"},
       "--seed takes a whole number from 0 to 18446744073709551615, not '18446744073709551616'"},
      {{"--save-net="}, "--save-net needs a file name"},
      {{"--rate", "\x1b[2J"}, "--rate takes a number above 0, not '\\e[2J'"},
      {{"--data", "p.csv"}, "--data needs --target COLUMN: the column the network learns"},
      {{"--target", "y"}, "--target names a column of --data F, which is not given"},
      {{"--inputs", "a,b"}, "--inputs names columns of --data F, which is not given"},
      {{"--data", "p.csv", "--target="}, "--target needs a column name"},
      {{"--data", "p.csv", "--target", "y", "--inputs", "a,,b"},
       "--inputs takes column names separated by commas, not 'a,,b'"},
      {{"--data", "p.csv", "--target", "y", "--inputs", "a, "},
       "--inputs takes column names separated by commas, not 'a, '"},
      {{"--data", "p.csv", "--target", "y", "--problem", "xor"}, "--problem cannot be used with --data"},
      {{"--data", "p.csv", "--target", "y", "--save-data", "d.csv"},
       "--save-data cannot be used with --data"},
      {{"--open-net", "a.net", "--activation", "relu"},
       "--activation cannot be used with --open-net: the file gives the network"},
      {{"--problem", "plane", "--output", "softmax"},
       "--output softmax needs classes, and plane is a regression"},
  };
  for (const auto& c : cases) {
    const LabOptions o = ParseLabOptions(c.args);
    // The first argument labels a failing row, so a new row needs at least one argument.
    EXPECT_EQ(o.error, c.error) << c.args[0];
  }
}

// The expected values fit a tenth of the epochs, rounded down but not below 1.
TEST(LabOptionsTest, ReportsComeTenTimesARunAndAfterTheLastEpoch) {
  // Even a run of no epochs gives 1, so the interval can be used as a divisor.
  EXPECT_EQ(ReportEvery(0), 1);
  EXPECT_EQ(ReportEvery(9), 1);
  EXPECT_EQ(ReportEvery(10), 1);
  // 25 / 10 is rounded down to 2, and 25 is no multiple of 2: the last epoch does not fall on the
  // interval.
  EXPECT_EQ(ReportEvery(25), 2);
  EXPECT_EQ(ReportEvery(500), 50);
}

}  // namespace
}  // namespace bw
