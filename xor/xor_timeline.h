#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace bw {

// What one XOR round left behind, enough to show the window as it was right after it and to train
// on from there exactly: the network, the row errors of its two tests and the learning rate.
struct XorRound {
  // hidden 1, hidden 2, output: bias, weight 1, weight 2, delta of each. Outputs are not kept: they
  // are those of the test's last pair, which evaluating the network again gives back exactly.
  std::array<float, 12> net{};
  std::array<float, 4> errors{};       // the row errors of the round's closing test
  std::array<float, 4> list_errors{};  // the row errors the error list showed (the opening test)
  double learn_rate = 0;               // the learning rate the round left
};

// The last rounds of an XOR window, oldest first, numbered as the window counts them. A round costs
// 16 floats and a double; its list errors cost nothing when they are the errors the round before
// closed with (as they are, but for the first round and rounds after an edit or a reset).
class XorTimeline {
 public:
  static constexpr std::size_t kCapacity = 100'000;

  // Adds the round after the last one held (the oldest goes once kCapacity are held). A round whose
  // number does not follow the last one starts the timeline afresh.
  void Add(std::int64_t round, const XorRound& state);
  [[nodiscard]] std::optional<XorRound> Find(std::int64_t round) const;
  [[nodiscard]] bool Holds(std::int64_t round) const { return round >= first_ && round < first_ + Size(); }
  [[nodiscard]] std::int64_t First() const { return first_; }
  [[nodiscard]] std::int64_t Last() const { return first_ + Size() - 1; }
  // Forgets every round after this one.
  void DropAfter(std::int64_t round);
  void Clear();
  // Bytes held for the rounds, for the memory bound.
  [[nodiscard]] std::size_t Bytes() const;

 private:
  struct Kept {
    std::array<float, 12> net;
    std::array<float, 4> errors;
    double learn_rate;
  };
  [[nodiscard]] std::int64_t Size() const { return static_cast<std::int64_t>(size_); }
  [[nodiscard]] const Kept& At(std::int64_t round) const;

  std::vector<Kept> ring_;                  // grows to kCapacity, then wraps
  std::size_t head_ = 0;                    // slot of the oldest round
  std::size_t size_ = 0;                    // rounds held
  std::int64_t first_ = 1;                  // number of the oldest round held
  std::map<std::int64_t, std::array<float, 4>> lists_;  // list errors that do not follow from the round before
};

// The total error a round shows for its row errors: the largest, as the test finds it.
[[nodiscard]] float TotalError(const std::array<float, 4>& errors);

}  // namespace bw
