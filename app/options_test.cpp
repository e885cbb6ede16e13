/*
 * Checks ParseOptions and the text of UsageText on plain vectors of strings, without a program
 * name, a window or any output. Accepted command lines are recognized by an empty error and the
 * fields they set, refused ones by the exact error text and by fields that are back at their
 * defaults. The messages are repeated here word for word, so changing one in the parser means
 * changing it here as well.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw {
namespace {

TEST(OptionsTest, NoArgumentsChangeNothing) {
  const Options options = ParseOptions({});
  EXPECT_FALSE(options.help);
  EXPECT_FALSE(options.version);
  EXPECT_FALSE(options.seed);
  EXPECT_EQ(options.error, "");
}

// Both forms of the option are read to the same number. Leading zeros are accepted and the text is
// read as decimal, so "007" gives 7. The large values cover the upper half of the unsigned range,
// where a signed 64-bit reading would fail: 9223372036854775808 is 2^63.
TEST(OptionsTest, SeedsThatAreRead) {
  const struct {
    std::vector<std::string> args;
    std::uint64_t seed;
  } cases[] = {
      {{"--seed", "7"}, 7},
      {{"--seed=0"}, 0},
      {{"--seed", "0"}, 0},
      {{"--seed", "18446744073709551615"}, 18446744073709551615ULL},
      {{"--seed=18446744073709551615"}, 18446744073709551615ULL},
      {{"--seed", "007"}, 7},
      // The first digit and the last one of the range: 9 is a digit like any other.
      {{"--seed", "9"}, 9},
      {{"--seed=90"}, 90},
      {{"--seed", "9223372036854775808"}, 9223372036854775808ULL},  // beyond the signed range
      {{"--seed", "9999999999999999999"}, 9999999999999999999ULL},
      {{"--seed", "18446744073709551614"}, 18446744073709551614ULL},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.error, "") << c.args[0];
    // ASSERT rather than EXPECT: it leaves the test when there is no seed, so the next line does
    // not dereference an empty optional.
    ASSERT_TRUE(options.seed) << c.args[0];
    EXPECT_EQ(*options.seed, c.seed);
  }
}

// "-1" is taken as the value of --seed although it starts with a dash, so the message is about the
// number and not about an unknown argument. "9x" and "1e3" begin with digits and are refused for
// what follows them.
TEST(OptionsTest, ErrorsNameWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"-platform", "offscreen"}, "unknown argument '-platform'"},
      {{"a.bwxor", "b.bwxor"}, "only one session file can be opened, not also 'b.bwxor'"},
      {{"--seed", "1", "a.bwxor"},
       "--seed cannot be used with a session file: the file holds the generator's state"},
      {{"a.bwenc", "--seed=1"},
       "--seed cannot be used with a session file: the file holds the generator's state"},
      {{"--seed"}, "--seed needs a number"},
      {{"--seed", "x"}, "--seed takes a whole number from 0 to 18446744073709551615, not 'x'"},
      {{"--seed", "-1"}, "--seed takes a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"--seed", "+1"}, "--seed takes a whole number from 0 to 18446744073709551615, not '+1'"},
      {{"--seed", "1e3"}, "--seed takes a whole number from 0 to 18446744073709551615, not '1e3'"},
      {{"--seed", " 1"}, "--seed takes a whole number from 0 to 18446744073709551615, not ' 1'"},
      {{"--seed", "99999999999999999999"},
       "--seed takes a whole number from 0 to 18446744073709551615, not '99999999999999999999'"},
      {{"--seed", "18446744073709551616"},  // one beyond the range
       "--seed takes a whole number from 0 to 18446744073709551615, not '18446744073709551616'"},
      {{"--seed=18446744073709551616"},
       "--seed takes a whole number from 0 to 18446744073709551615, not '18446744073709551616'"},
      {{"--seed", "9x"}, "--seed takes a whole number from 0 to 18446744073709551615, not '9x'"},
      {{"--seed="}, "--seed takes a whole number from 0 to 18446744073709551615, not ''"},
      {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.error, c.error);
    // Holds even for the rows that first read a good seed, such as "--seed 1 --seed 2", because a
    // failure returns a new Options.
    EXPECT_FALSE(options.seed);
    EXPECT_FALSE(options.help);
  }
}

// Follows the switch that "--" makes: before it a leading dash marks an option, after it the same
// text is a file name. "--" by itself sets no file and is no error.
TEST(OptionsTest, ASessionFileIsTheOneArgumentWithoutADashOrAnyAfterTwo) {
  EXPECT_EQ(ParseOptions({"/home/me/run 1.bwxor"}).file, "/home/me/run 1.bwxor");
  EXPECT_EQ(ParseOptions({"run.bwenc"}).error, "");
  EXPECT_TRUE(ParseOptions({}).file.empty());
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"--", "-odd.bwxor"}, "-odd.bwxor"}, {{"--", "--seed"}, "--seed"},           {{"--", "--"}, "--"},
      {{"--help", "--", "-h"}, "-h"},       {{"--", "plain.bwxor"}, "plain.bwxor"}, {{"--"}, ""},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.error, "") << c.file;
    EXPECT_EQ(options.file, c.file);
  }
  // The --help before "--" counts as an option while the -h after it is the file, so both fields
  // are set.
  EXPECT_TRUE(ParseOptions({"--help", "--", "-h"}).help);
  // After "--" the fault in "-b" is that it is a second file, not that it is unknown.
  EXPECT_EQ(ParseOptions({"--", "-a", "-b"}).error, "only one session file can be opened, not also '-b'");
  // An empty name is refused, since an empty file field already means that no file was given.
  EXPECT_EQ(ParseOptions({"--", ""}).error, "unknown argument ''");
  EXPECT_EQ(ParseOptions({"--seed", "1", "--", "-a"}).error,
            "--seed cannot be used with a session file: the file holds the generator's state");
}

// A row is exactly one character from '1' to '4', so "1.0" and " 1" fail by their length and "0"
// and "5" by their value.
TEST(OptionsTest, ExplainTakesARowFromOneToFour) {
  const Options three = ParseOptions({"--explain", "3", "--seed", "7"});
  EXPECT_EQ(three.error, "");
  // An optional without a value is unequal to 3, so this also checks that the row was set.
  EXPECT_EQ(three.explain_row, 3);
  EXPECT_EQ(three.seed, 7u);
  EXPECT_FALSE(ParseOptions({}).explain_row);
  for (const char* bad : {"0", "5", "-1", "1.0", " 1", "", "one"}) {
    const Options options = ParseOptions({"--explain", bad});
    EXPECT_EQ(options.error, std::string("--explain takes a training row from 1 to 4, not '") + bad + "'");
    // A bad row is reported without the usage text; the clash with a file, checked further down,
    // keeps it.
    EXPECT_TRUE(options.error_alone);
    EXPECT_FALSE(options.explain_row);
  }
  // The repetition is found before the second row is looked at, so it is reported whatever
  // follows.
  EXPECT_EQ(ParseOptions({"--explain", "1", "--explain", "2"}).error, "--explain is given twice");
  // The worked step is of the start table: a file beside it would be ignored.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--explain", "1", "run.bwxor"},
                                               {"run.bwxor", "--explain", "1"},
                                               {"--explain", "1", "--", "-run.bwxor"}}) {
    const Options options = ParseOptions(args);
    EXPECT_EQ(options.error,
              "--explain cannot be used with a session file: it works on the start table's network");
    EXPECT_FALSE(options.error_alone);
    EXPECT_FALSE(options.explain_row);
  }
}

TEST(OptionsTest, HelpAndVersion) {
  EXPECT_TRUE(ParseOptions({"--help"}).help);
  EXPECT_TRUE(ParseOptions({"-h"}).help);
  EXPECT_TRUE(ParseOptions({"--version"}).version);
  // The usage line names every option, and the text explains each.
  const std::string xor_usage = UsageText("xor-workbench", "XOR workbench", true);
  // Cuts the text at its first newline, which leaves the line with the synopsis.
  EXPECT_EQ(xor_usage.substr(0, xor_usage.find('\n')),
            "usage: xor-workbench [--seed N] [--explain ROW] [--help] [--version] [--] [FILE]");
  const std::string encoder_usage = UsageText("encoder-workbench", "encoder workbench", false);
  EXPECT_EQ(encoder_usage.substr(0, encoder_usage.find('\n')),
            "usage: encoder-workbench [--seed N] [--help] [--version] [--] [FILE]");
  EXPECT_NE(xor_usage.find("Opens the XOR workbench"), std::string::npos);
  // The newline and the two blanks in front tie each match to the start of an explaining line, so
  // the mention in the synopsis alone does not satisfy it.
  for (const char* option :
       {"\n  --seed N ", "\n  --explain ROW ", "\n  --help, -h ", "\n  --version ", "\n  -- "})
    EXPECT_NE(xor_usage.find(option), std::string::npos) << option;
  // Without an explainer the option has to be missing from the synopsis and from the explanations
  // alike.
  EXPECT_EQ(encoder_usage.find("--explain"), std::string::npos);
}

// The escape and newline bytes must come back as visible text, "\e" and "\n", so that a quoted
// argument can neither control the terminal nor break the message into two lines. The two forms of
// --seed and the unknown argument build their messages from different pieces of the input, so each
// is tried.
TEST(OptionsTest, ArgumentsInErrorsAreOneHarmlessLine) {
  EXPECT_EQ(ParseOptions({"--seed", "\x1b[2J\n"}).error,
            "--seed takes a whole number from 0 to 18446744073709551615, not '\\e[2J\\n'");
  EXPECT_EQ(ParseOptions({"--seed=\x1b[2J"}).error,
            "--seed takes a whole number from 0 to 18446744073709551615, not '\\e[2J'");
  EXPECT_EQ(ParseOptions({"--\x1b[31mred"}).error, "unknown argument '--\\e[31mred'");
}

}  // namespace
}  // namespace bw
