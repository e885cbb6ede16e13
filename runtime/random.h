#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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

  // Everything that decides the values to come, for saving a run and continuing it later.
  struct State {
    std::uint64_t state = 0;                   // the generator's state
    std::optional<std::uint64_t> replay_tick;  // in a repeatable run: the replay clock's last tick
    bool operator==(const State&) const = default;
  };
  [[nodiscard]] State GetState() const;
  // Continues from a state GetState gave: with a replay tick the replay clock goes on from it;
  // without one the reseeds read the system's clock again.
  void SetState(const State& state);

 private:
  std::uint64_t state_;                       // generator state, advanced by every draw and every reseed
  Clock clock_;                               // source of the reseeds outside a repeatable run
  std::optional<std::uint64_t> replay_tick_;  // a repeatable run's clock: the last tick it gave
};

}  // namespace bw
