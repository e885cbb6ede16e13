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

TEST(OptionsTest, ASessionFileIsTheOneArgumentWithoutADash) {
  EXPECT_EQ(ParseOptions({"/home/me/run 1.bwxor"}).file, "/home/me/run 1.bwxor");
  EXPECT_EQ(ParseOptions({"run.bwenc"}).error, "");
  EXPECT_TRUE(ParseOptions({}).file.empty());
}

TEST(OptionsTest, HelpAndVersion) {
  EXPECT_TRUE(ParseOptions({"--help"}).help);
  EXPECT_TRUE(ParseOptions({"-h"}).help);
  EXPECT_TRUE(ParseOptions({"--version"}).version);
  const std::string usage = UsageText("xor-workbench", "XOR workbench");
  EXPECT_EQ(usage.substr(0, usage.find('\n')), "usage: xor-workbench [--seed N] [--help] [--version] [FILE]");
  EXPECT_NE(usage.find("XOR workbench"), std::string::npos);
}

}  // namespace
}  // namespace bw
