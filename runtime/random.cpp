#include "runtime/random.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace bw {
namespace {

// splitmix64's finaliser: a bijection of 64-bit values that spreads every input bit over the output.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ULL;

std::uint64_t SteadyNanoseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

Random::Random(std::uint64_t seed) : state_(seed), clock_(SteadyNanoseconds) {}

float Random::Next() {
  state_ += kGoldenGamma;
  // The top 24 bits, scaled by 2^-24, are exact in single precision and stay below 1.
  return static_cast<float>(Mix(state_) >> 40) * 0x1p-24f;
}

std::int32_t Random::OneTo(std::int32_t n) {
  // u × n is exact in double precision for any n below 2^29 (u has 24 significant bits). For every
  // n it lies in [0, n), or in (n, 0] for a negative one, so the sum always fits 32 bits.
  return static_cast<std::int32_t>(std::floor(static_cast<double>(Next()) * n)) + 1;
}

void Random::Seed(std::uint64_t seed) {
  state_ = seed;
}

void Random::Reseed() {
  // Mixing the clock into the state, not replacing the state by it, keeps two reseeds at the same
  // clock reading apart.
  const std::uint64_t now = replay_tick_ ? ++*replay_tick_ : clock_ ? clock_() : 0;
  state_ = Mix(state_ ^ Mix(now));
}

void Random::SetClock(Clock clock) {
  clock_ = std::move(clock);
  replay_tick_.reset();
}

void Random::Replay(std::uint64_t seed) {
  Seed(seed);
  replay_tick_ = 0;
}

Random::State Random::GetState() const {
  return State{state_, replay_tick_};
}

void Random::SetState(const State& state) {
  state_ = state.state;
  replay_tick_ = state.replay_tick;
  if (!replay_tick_) clock_ = SteadyNanoseconds;
}

}  // namespace bw
