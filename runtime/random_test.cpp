#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace bw {
namespace {

std::vector<float> Draw(Random& random, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i)
    values.push_back(random.Next());
  return values;
}

// The seed whose next draw is exactly k × 2^-24: the generator's mixing step undone by hand.
std::uint64_t SeedForDraw(std::uint32_t k) {
  auto unshift = [](std::uint64_t y, int s) {
    std::uint64_t x = y;
    for (int shift = s; shift < 64; shift += s)
      x ^= y >> shift;
    return x;
  };
  auto inverse = [](std::uint64_t c) {  // of an odd number, modulo 2^64 (Newton's iteration)
    std::uint64_t x = c;
    for (int i = 0; i < 5; ++i)
      x *= 2 - c * x;
    return x;
  };
  std::uint64_t z = static_cast<std::uint64_t>(k) << 40;
  z = unshift(z, 31) * inverse(0x94d049bb133111ebULL);
  z = unshift(z, 27) * inverse(0xbf58476d1ce4e5b9ULL);
  z = unshift(z, 30);
  return z - 0x9e3779b97f4a7c15ULL;
}

TEST(RandomTest, ValuesAreExactMultiplesOfTwoToTheMinus24InUnitInterval) {
  Random random(42);
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const float u = random.Next();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    const double scaled = static_cast<double>(u) * 16777216.0;
    ASSERT_EQ(scaled, std::floor(scaled));
    sum += u;
  }
  EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

TEST(RandomTest, SameSeedReplaysTheSequence) {
  Random a(7);
  Random b(7);
  EXPECT_EQ(Draw(a, 50), Draw(b, 50));
  Random c(8);
  Random d(7);
  EXPECT_NE(Draw(c, 50), Draw(d, 50));

  Random e(1);
  const std::vector<float> first = Draw(e, 20);
  Draw(e, 5);
  e.Seed(1);
  EXPECT_EQ(Draw(e, 20), first);
}

TEST(RandomTest, ReseedsWithAFrozenClockStillDiffer) {
  Random random(3);
  random.SetClock([] { return std::uint64_t{123456789}; });
  random.Reseed();
  const std::vector<float> first = Draw(random, 10);
  random.Reseed();
  const std::vector<float> second = Draw(random, 10);
  EXPECT_NE(first, second);

  // Reseed, draw, reseed, draw, as a loop of random moves does: the draws keep moving.
  std::vector<float> singles;
  for (int i = 0; i < 20; ++i) {
    random.Reseed();
    singles.push_back(random.Next());
  }
  for (std::size_t i = 1; i < singles.size(); ++i)
    EXPECT_NE(singles[i], singles[i - 1]);
}

TEST(RandomTest, ReseedMixesTheClockIntoTheState) {
  std::uint64_t now = 1000;
  Random a(5);
  Random b(5);
  a.SetClock([&now] { return now; });
  b.SetClock([&now] { return now; });
  a.Reseed();
  b.Reseed();
  EXPECT_EQ(Draw(a, 10), Draw(b, 10));  // the same state and clock replay exactly

  Random c(5);
  Random d(5);
  c.SetClock([] { return std::uint64_t{1000}; });
  d.SetClock([] { return std::uint64_t{1001}; });
  c.Reseed();
  d.Reseed();
  EXPECT_NE(Draw(c, 10), Draw(d, 10));  // a different clock reading gives another sequence

  Random e(5);
  Random f(6);
  e.SetClock([] { return std::uint64_t{1000}; });
  f.SetClock([] { return std::uint64_t{1000}; });
  e.Reseed();
  f.Reseed();
  EXPECT_NE(Draw(e, 10), Draw(f, 10));  // and so does another state at the same reading
}

TEST(RandomTest, ReplayRepeatsDrawsAndReseedsFromRunToRun) {
  Random a(1);
  Random b(2);
  a.Replay(7);
  b.Replay(7);
  for (int i = 0; i < 3; ++i) {  // draws and reseeds interleaved, as the windows do
    EXPECT_EQ(Draw(a, 5), Draw(b, 5));
    a.Reseed();
    b.Reseed();
  }
  Random c;
  c.Replay(8);
  Random d;
  d.Replay(7);
  EXPECT_NE(Draw(c, 10), Draw(d, 10));
}

// A saved state continues exactly where the run stood: draws, and reseeds from the replay clock.
TEST(RandomTest, SetStateContinuesTheRunItCameFrom) {
  Random a;
  a.Replay(7);
  (void)Draw(a, 3);
  a.Reseed();
  a.Reseed();
  const Random::State saved = a.GetState();
  EXPECT_EQ(saved.replay_tick, std::uint64_t{2});

  Random b(99);
  b.SetClock([] { return std::uint64_t{5}; });
  b.SetState(saved);
  EXPECT_EQ(b.GetState(), saved);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Draw(a, 4), Draw(b, 4));
    a.Reseed();
    b.Reseed();
  }

  // Outside a repeatable run there is no tick, and setting such a state ends the replay.
  Random c(5);
  EXPECT_FALSE(c.GetState().replay_tick);
  b.SetState(c.GetState());
  EXPECT_FALSE(b.GetState().replay_tick);
  EXPECT_EQ(Draw(b, 4), Draw(c, 4));
}

// floor(u × n) + 1 on either side of the exact steps k / n, and at the ends of [0, 1).
TEST(RandomTest, OneToStepsUpExactlyAtEachMultipleOfOneNth) {
  struct Case {
    std::int32_t n;
    std::uint32_t k;  // u = k × 2^-24
    std::int32_t drawn;
  };
  constexpr std::uint32_t kLast = 16777215;  // the largest u, 1 − 2^-24
  for (const Case& c : std::vector<Case>{{1, 0, 1},
                                         {1, kLast, 1},
                                         {2, 8388607, 1},
                                         {2, 8388608, 2},  // u = 0.5
                                         {4, 4194303, 1},
                                         {4, 4194304, 2},  // u = 0.25
                                         {4, 12582911, 3},
                                         {4, 12582912, 4},  // u = 0.75
                                         {4, kLast, 4},
                                         {9, 0, 1},
                                         {9, 14913080, 8},  // just below 8 / 9
                                         {9, 14913081, 9},
                                         {31, 0, 1},
                                         {31, 16236015, 30},  // just below 30 / 31
                                         {31, 16236016, 31},
                                         {31, kLast, 31}}) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", u " << c.k << " x 2^-24");
    Random random(SeedForDraw(c.k));
    Random same(SeedForDraw(c.k));
    ASSERT_EQ(same.Next(), static_cast<float>(c.k) * 0x1p-24f);
    EXPECT_EQ(random.OneTo(c.n), c.drawn);
    EXPECT_EQ(random.Next(), same.Next());  // one draw taken, no more
  }
}

}  // namespace
}  // namespace bw
