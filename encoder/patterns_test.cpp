/*
 * Checks the bit test and the training patterns against expected values held here. Each pattern
 * case pairs a call with the entries it should write, and one loop runs them all on a network
 * filled with marker values, so a missing write and a stray write both fail. The random variant is
 * checked separately, by predicting its draws with a second generator that has the same seed and
 * clock.
 */
#include "encoder/patterns.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {
namespace {

TEST(BitOfTest, TestsOneBitCountingFromOne) {
  struct Case {
    std::int32_t value;
    std::int16_t bit;
    std::int16_t expected;
  };
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The value -1 has every bit set, so a 0 for it shows that the mask itself is 0, as with bits 0
  // and below. The smallest integer has the sign bit alone, which tells the mask of bit 32 from
  // those of bits 31 and 33.
  for (const Case& c : std::vector<Case>{{5, 1, 1},
                                         {5, 2, 0},
                                         {5, 3, 1},
                                         {-1, 32, 1},
                                         {kMin, 32, 1},
                                         {1, 32, 0},
                                         {kMax, 32, 0},
                                         {7, 0, 0},
                                         {-1, 0, 0},
                                         {-1, -5, 0},
                                         {-1, std::numeric_limits<std::int16_t>::min(), 0},
                                         {kMin, 31, 0},
                                         {1 << 30, 31, 1},
                                         {kMax, 31, 1},
                                         // Beyond 32 the mask saturates to 0x7FFFFFFF.
                                         {kMin, 33, 0},
                                         {1, 33, 1},
                                         {1, 32767, 1}}) {
    EXPECT_EQ(BitOf(c.value, c.bit), c.expected) << "value " << c.value << " bit " << c.bit;
  }
}

// Every input and target starts at a value that no pattern writes, so a test sees exactly which
// entries a pattern touched.
constexpr std::int32_t kOldInput = 7;
constexpr float kOldTarget = 0.77f;

// One call and its full expected effect. An index absent from a map must keep its marker value, so
// empty maps mean that the pattern writes nothing.
struct PatternCase {
  std::string name;
  std::function<void(Network&, const ShowMessage&)> run;
  std::map<std::int32_t, std::int32_t> inputs;  // index -> value written
  std::map<std::int32_t, float> targets;
  bool shows_error = false;
};

// Counts from 1 as SetInput does, so a hot index of 0 matches no entry and gives 32 zeros, the
// result for a position out of range.
std::map<std::int32_t, std::int32_t> OneHot(std::int32_t hot) {
  std::map<std::int32_t, std::int32_t> inputs;
  for (std::int32_t i = 1; i <= 32; ++i)
    inputs[i] = i == hot ? 1 : 0;
  return inputs;
}

// Numbers the values consecutively from first: Targets(1, {0, 1, 1, 0, 0}) expects 1 at targets 2
// and 3, the code 6 with its lowest bit first.
std::map<std::int32_t, float> Targets(std::int32_t first, std::vector<float> values) {
  std::map<std::int32_t, float> targets;
  for (float v : values)
    targets[first++] = v;
  return targets;
}

// As with OneHot, 0 gives all zeros, here over the 16 decoder targets.
std::map<std::int32_t, float> DecoderTargets(std::int32_t hot) {
  std::map<std::int32_t, float> targets;
  for (std::int32_t i = 1; i <= 16; ++i)
    targets[i] = i == hot ? 1.0f : 0.0f;
  return targets;
}

// The fixed entries cover the edges: codes whose low bits are all 0 (position 31 has the code 32,
// position 15 the code 16), positions and case numbers out of range up to the integer limits, and
// case 0 with its message. The loop at the end adds the valid rows of three truth tables.
std::vector<PatternCase> Cases() {
  std::vector<PatternCase> cases = {
      {"OneHot(0)", [](Network& n, const ShowMessage&) { OneHotPattern(n, 0); }, OneHot(1),
       Targets(1, {1, 0, 0, 0, 0})},
      {"OneHot(5)", [](Network& n, const ShowMessage&) { OneHotPattern(n, 5); }, OneHot(6),
       Targets(1, {0, 1, 1, 0, 0})},
      {"OneHot(30)", [](Network& n, const ShowMessage&) { OneHotPattern(n, 30); }, OneHot(31),
       Targets(1, {1, 1, 1, 1, 1})},
      {"OneHot(31)", [](Network& n, const ShowMessage&) { OneHotPattern(n, 31); }, OneHot(32),
       Targets(1, {0, 0, 0, 0, 0})},
      {"OneHot(40)", [](Network& n, const ShowMessage&) { OneHotPattern(n, 40); }, OneHot(0), {}},
      {"OneHot(-1)", [](Network& n, const ShowMessage&) { OneHotPattern(n, -1); }, OneHot(0), {}},
      {"OneHot(max)",
       [](Network& n, const ShowMessage&) { OneHotPattern(n, std::numeric_limits<std::int32_t>::max()); },
       OneHot(0),
       {}},
      {"Xnor(2, 3, 4, 5)",
       [](Network& n, const ShowMessage& s) { XnorPattern(n, 2, 3, 4, 5, s); },
       {{3, 0}, {4, 1}},
       {{5, 0.1f}}},
      {"Xnor(1, 1, 2, 2)",
       [](Network& n, const ShowMessage& s) { XnorPattern(n, 1, 1, 2, 2, s); },
       {{1, 0}, {2, 0}},
       {{2, 0.9f}}},
      {"Xnor(4, 3, 4, 5)",
       [](Network& n, const ShowMessage& s) { XnorPattern(n, 4, 3, 4, 5, s); },
       {{3, 1}, {4, 1}},
       {{5, 0.9f}}},
      {"Or(5)", [](Network& n, const ShowMessage& s) { OrPattern(n, 5, s); }, {}, {}},
      {"Xor(-1)", [](Network& n, const ShowMessage& s) { XorPattern(n, -1, s); }, {}, {}},
      {"And(min)",
       [](Network& n, const ShowMessage& s) { AndPattern(n, std::numeric_limits<std::int32_t>::min(), s); },
       {},
       {}},
      {"Or(0)", [](Network& n, const ShowMessage& s) { OrPattern(n, 0, s); }, {}, {}, true},
      {"Xor(0)", [](Network& n, const ShowMessage& s) { XorPattern(n, 0, s); }, {}, {}, true},
      {"And(0)", [](Network& n, const ShowMessage& s) { AndPattern(n, 0, s); }, {}, {}, true},
      {"Xnor(0, 3, 4, 5)",
       [](Network& n, const ShowMessage& s) { XnorPattern(n, 0, 3, 4, 5, s); },
       {},
       {},
       true},
      {"Decoder(2)",
       [](Network& n, const ShowMessage&) { DecoderPattern(n, 2); },
       {{1, 1}, {2, 1}, {3, 0}, {4, 0}},
       DecoderTargets(3)},
      {"Decoder(15)",
       [](Network& n, const ShowMessage&) { DecoderPattern(n, 15); },
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
       DecoderTargets(16)},
      {"Decoder(16)", [](Network& n, const ShowMessage&) { DecoderPattern(n, 16); }, {}, DecoderTargets(0)},
  };
  // The four truth tables, case by case: inputs 1 and 2 take the row, one target the value.
  const std::int32_t first[] = {0, 0, 1, 1};
  const std::int32_t second[] = {0, 1, 0, 1};
  const float xor_values[] = {0.1f, 0.9f, 0.9f, 0.1f};
  const float and_values[] = {0.1f, 0.1f, 0.1f, 0.9f};
  const float or_values[] = {0.1f, 0.9f, 0.9f, 0.9f};
  for (std::int32_t c = 1; c <= 4; ++c) {
    // Case 3 reads index 2 of the arrays, so it expects inputs 1 and 0, with 0.9 for xor, 0.1 for
    // and, 0.9 for or.
    const std::map<std::int32_t, std::int32_t> row = {{1, first[c - 1]}, {2, second[c - 1]}};
    // The lambda captures c by value because it runs only after this loop has ended.
    cases.push_back({"Xor(" + std::to_string(c) + ")",
                     [c](Network& n, const ShowMessage& s) { XorPattern(n, c, s); },
                     row,
                     {{1, xor_values[c - 1]}}});
    cases.push_back({"And(" + std::to_string(c) + ")",
                     [c](Network& n, const ShowMessage& s) { AndPattern(n, c, s); },
                     row,
                     {{3, and_values[c - 1]}}});
    cases.push_back({"Or(" + std::to_string(c) + ")",
                     [c](Network& n, const ShowMessage& s) { OrPattern(n, c, s); },
                     row,
                     {{4, or_values[c - 1]}}});
  }
  return cases;
}

TEST(PatternsTest, WriteExactlyTheirEntriesAndNothingElse) {
  Random random(1);
  Network net(random);
  for (const PatternCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // 32 inputs and 16 targets hold the highest indexes that the cases write: input 32 of the
    // encoder and target 16 of the decoder.
    net.DimensionNet(32, 1, 16);
    // The markers are written again for each case, since otherwise the entries left by the case
    // before could pass for writes of this one.
    for (std::int32_t i = 1; i <= 32; ++i)
      net.SetInput(i, kOldInput);
    for (std::int32_t i = 1; i <= 16; ++i)
      net.SetTarget(i, kOldTarget);
    std::vector<std::string> shown;
    c.run(net, [&shown](std::string_view text) { shown.emplace_back(text); });

    for (std::int32_t i = 1; i <= 32; ++i) {
      const auto it = c.inputs.find(i);
      // SetInput counts from 1 while the Inputs vector counts from 0, hence i - 1. An index that
      // the case does not list must still hold the marker.
      EXPECT_EQ(net.Inputs[i - 1], it == c.inputs.end() ? kOldInput : it->second) << "input " << i;
    }
    for (std::int32_t i = 1; i <= 16; ++i) {
      const auto it = c.targets.find(i);
      // Exact comparison of floats is enough here, as a pattern stores its constants without
      // calculating.
      EXPECT_EQ(net.Targets[i - 1], it == c.targets.end() ? kOldTarget : it->second) << "target " << i;
    }
    // Comparing the whole list also catches a message shown twice, or one shown where none is due.
    EXPECT_EQ(shown, c.shows_error ? std::vector<std::string>{"error"} : std::vector<std::string>{});
  }
}

// The replica repeats the steps expected of RandomXorPattern, one reseed and then one draw. If the
// pattern reseeded after drawing, or drew more than once, the two generators would be expected to
// drift apart and the predicted case to miss.
TEST(PatternsTest, RandomXorPatternReseedsThenDrawsACase) {
  std::uint64_t now = 1000;
  // Captures now by reference, so both generators see the time that the loop moves on.
  const auto clock = [&now] { return now; };
  Random random(42), replica(42);
  random.SetClock(clock);
  replica.SetClock(clock);
  Network net(random);
  net.DimensionNet(2, 1, 1);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 200; ++i, now += 17) {
    replica.Reseed();
    // Turns the draw into a case from 1 to 4: a draw of 0.5 gives floor(2.0) + 1 = 3, so the
    // inputs should be 1 and 0 and the target 0.9.
    const auto c = static_cast<std::int32_t>(std::floor(static_cast<double>(replica.Next()) * 4)) + 1;
    seen.insert(c);
    // An empty message function will do, because a case from 1 to 4 never reaches the call that
    // shows a message.
    RandomXorPattern(net, random, nullptr);
    ASSERT_EQ(net.Inputs, (std::vector<std::int32_t>{c >= 3 ? 1 : 0, c % 2 == 0 ? 1 : 0})) << "case " << c;
    ASSERT_EQ(net.Targets[0], c == 2 || c == 3 ? 0.9f : 0.1f);
  }
  // Matching the replica would not reveal a generator stuck on one case, so the 200 rounds must
  // also have produced all four.
  EXPECT_EQ(seen, (std::set<std::int32_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace bw
