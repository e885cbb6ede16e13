#pragma once

#include <cstdint>
#include <functional>

namespace bw {

// The program's uniform pseudo-random generator: single-precision values in [0, 1). One per program,
// made in main and handed out by reference; tests make their own and seed it.
class Random {
 public:
  // The clock that Reseed mixes in; any number that changes with time will do.
  using Clock = std::function<std::uint64_t()>;

  explicit Random(std::uint64_t seed = 0x853c49e6748fea9bULL);

  // The next value u in [0, 1), a multiple of 2^-24 so that it is exact in single precision.
  [[nodiscard]] float Next();

  // A whole number from 1 to n: floor(u × n) + 1 for the next u, computed in double precision, where
  // it is exact. n is at least 1; a smaller n gives floor(u × n) + 1 all the same, at most 1.
  [[nodiscard]] std::int32_t OneTo(std::int32_t n);

  // Sets the state outright: the same seed replays the same sequence.
  void Seed(std::uint64_t seed);

  // Mixes the clock into the current state. Two reseeds in a row give different sequences even when
  // the clock has not moved between them.
  void Reseed();

  // Replaces the clock (the default reads the system's steady clock in nanoseconds).
  void SetClock(Clock clock);

  // A repeatable run: starts from the seed and replaces the clock with the fixed sequence 1, 2, 3, …
  // so that every later reseed, too, is the same from run to run.
  void Replay(std::uint64_t seed);

 private:
  std::uint64_t state_;  // generator state, advanced by every draw and every reseed
  Clock clock_;          // source of the reseeds
};

}  // namespace bw
