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
    EXPECT_FALSE(options.seed);
    EXPECT_FALSE(options.help);
  }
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
