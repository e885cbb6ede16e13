#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace bw {

// Every round's error since a window opened, split into runs: a run starts whenever the network
// starts over or jumps (load, Reset Weights, a hand edit, going back, a restart), so each curve is
// one unbroken stretch of training. No Qt: the Learning Curves window draws it, tests read it.
class Curves {
 public:
  static constexpr std::size_t kMaxRuns = 50;           // older runs are dropped first
  static constexpr std::size_t kMaxPoints = 1'000'000;  // over all runs; the current run's oldest
                                                        // tenth goes when it alone is over

  struct Run {
    std::int32_t number = 0;            // 1 for the first run the window made, counting dropped ones
    std::string start;                  // how it started: "load", "Reset Weights", "going back", …
    std::string note;                   // what it trains with beyond the window's own way, such as
                                        // "fixed learning rate 0.5"; empty when nothing
    std::optional<std::uint64_t> seed;  // the generator's seed, for a repeatable run
    std::int64_t begin_round = 0;       // its first round; stays when its oldest rounds are dropped
    std::int64_t first_round = 0;       // the round of errors[0]; round numbers run on from it
    std::vector<float> errors;          // one per round, as the round computed it
    std::vector<float> second;          // a second value per round (the Lab's test loss), NaN where a
                                        // round has none; empty when the run has none at all
    std::vector<double> learn_rates;    // the learning rate the round left, one per round
    [[nodiscard]] std::int64_t LastRound() const {
      return first_round + static_cast<std::int64_t>(errors.size()) - 1;
    }
  };

  // Starts a new run whose first round will be first_round; an earlier run left empty is replaced.
  void StartRun(std::string start, std::optional<std::uint64_t> seed, std::int64_t first_round,
                std::string note = {});
  // Adds the next round of the current run (starting a run "load" at round 1 when there is none),
  // with or without a value of the second series.
  void Add(float error, double learn_rate);
  void Add(float error, double learn_rate, float second);
  // Whether some run held has a second series.
  [[nodiscard]] bool HasSecond() const;

  [[nodiscard]] const std::deque<Run>& Runs() const { return runs_; }
  // Runs dropped to stay within the limits, oldest first.
  [[nodiscard]] std::int32_t DroppedRuns() const { return dropped_; }
  [[nodiscard]] std::size_t Points() const { return points_; }
  // Bumped on every change, so a view redraws only when something changed.
  [[nodiscard]] std::uint64_t Version() const { return version_; }

  // One line per round, "run,round,error,learning rate" with a header that names the round by
  // `unit` ("run,batch,…"), every number in its shortest round-trip form; a non-finite error is
  // written as nan or inf. When some run has a second series, a fifth column named `second` holds
  // it, empty for the rounds of runs without one.
  [[nodiscard]] std::string Csv(const std::string& unit = "round",
                                const std::string& second = "second") const;

 private:
  void DropOldest();
  void Added();

  std::deque<Run> runs_;       // oldest first; the last one is current
  std::int32_t dropped_ = 0;   // runs dropped to keep within the limits
  std::int32_t started_ = 0;   // runs ever started, for numbering
  std::size_t points_ = 0;     // errors held over all runs
  std::uint64_t version_ = 0;  // changes so far
};

// Tick positions for an axis from lo to hi: multiples of 1, 2 or 5 × 10^k, about `count` of them.
[[nodiscard]] std::vector<double> LinearTicks(double lo, double hi, int count);

// Ticks of a logarithmic axis from lo to hi (both > 0): every power of ten in range, and 2 and 5
// times each when fewer than three powers fall in range.
[[nodiscard]] std::vector<double> LogTicks(double lo, double hi);

// The text of a tick or value: shortest form, "1e-05" style for very small or large numbers.
[[nodiscard]] std::string TickText(double value);

}  // namespace bw
