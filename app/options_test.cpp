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

TEST(OptionsTest, SeedsThatAreRead) {
  const struct {
    std::vector<std::string> args;
    std::uint64_t seed;
  } cases[] = {
      {{"--seed", "7"}, 7},
      {{"--seed=0"}, 0},
      {{"--seed", "18446744073709551615"}, 18446744073709551615ULL},
      {{"--seed", "007"}, 7},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.error, "") << c.args[0];
    ASSERT_TRUE(options.seed) << c.args[0];
    EXPECT_EQ(*options.seed, c.seed);
  }
}

TEST(OptionsTest, ErrorsNameWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"-platform", "offscreen"}, "unknown argument '-platform'"},
      {{"extra"}, "unknown argument 'extra'"},
      {{"--seed"}, "--seed needs a number"},
      {{"--seed", "x"}, "--seed takes a whole number from 0 to 18446744073709551615, not 'x'"},
      {{"--seed", "-1"}, "--seed takes a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"--seed", "+1"}, "--seed takes a whole number from 0 to 18446744073709551615, not '+1'"},
      {{"--seed", "1e3"}, "--seed takes a whole number from 0 to 18446744073709551615, not '1e3'"},
      {{"--seed", " 1"}, "--seed takes a whole number from 0 to 18446744073709551615, not ' 1'"},
      {{"--seed", "99999999999999999999"},
       "--seed takes a whole number from 0 to 18446744073709551615, not '99999999999999999999'"},
      {{"--seed="}, "--seed takes a whole number from 0 to 18446744073709551615, not ''"},
      {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.error, c.error);
    EXPECT_FALSE(options.seed);
    EXPECT_FALSE(options.help);
  }
}

TEST(OptionsTest, ExplainTakesARowFromOneToFour) {
  const Options three = ParseOptions({"--explain", "3", "--seed", "7"});
  EXPECT_EQ(three.error, "");
  EXPECT_EQ(three.explain_row, 3);
  EXPECT_EQ(three.seed, 7u);
  EXPECT_FALSE(ParseOptions({}).explain_row);
  for (const char* bad : {"0", "5", "-1", "1.0", " 1", "", "one"}) {
    const Options options = ParseOptions({"--explain", bad});
    EXPECT_EQ(options.error, std::string("--explain takes a training row from 1 to 4, not '") + bad + "'");
    EXPECT_TRUE(options.error_alone);
    EXPECT_FALSE(options.explain_row);
  }
  EXPECT_EQ(ParseOptions({"--explain", "1", "--explain", "2"}).error, "--explain is given twice");
}

TEST(OptionsTest, HelpAndVersion) {
  EXPECT_TRUE(ParseOptions({"--help"}).help);
  EXPECT_TRUE(ParseOptions({"-h"}).help);
  EXPECT_TRUE(ParseOptions({"--version"}).version);
  const std::string usage = UsageText("xor-workbench", "XOR workbench");
  EXPECT_EQ(usage.substr(0, usage.find('\n')), "usage: xor-workbench [--seed N] [--help] [--version]");
  EXPECT_NE(usage.find("XOR workbench"), std::string::npos);
}

}  // namespace
}  // namespace bw
