#include "xor/xor_timeline.h"

#include <algorithm>

namespace bw {

float TotalError(const std::array<float, 4>& errors) {
  float total = errors[0];
  for (int r = 1; r < 4; ++r) {
    if (errors[r] > total) total = errors[r];
  }
  return total;
}

void XorTimeline::Add(std::int64_t round, const XorRound& state) {
  if (size_ > 0 && round != Last() + 1) Clear();
  if (size_ == 0) first_ = round;
  const bool follows = size_ > 0 && At(Last()).errors == state.list_errors;
  const Kept kept{state.net, state.errors, state.learn_rate};
  if (size_ < kCapacity) {
    const std::size_t slot = (head_ + size_) % kCapacity;  // the ring wraps only once full
    if (slot == ring_.size()) {
      // Grown by hand so that a full ring holds exactly kCapacity rounds, no more.
      if (ring_.size() == ring_.capacity())
        ring_.reserve(std::min(kCapacity, std::max<std::size_t>(1024, 2 * ring_.capacity())));
      ring_.push_back(kept);
    } else {
      ring_[slot] = kept;
    }
    ++size_;
  } else {
    ring_[head_] = kept;  // the oldest goes
    head_ = (head_ + 1) % kCapacity;
    ++first_;
    while (!lists_.empty() && lists_.begin()->first < first_)
      lists_.erase(lists_.begin());
  }
  if (!follows) lists_[round] = state.list_errors;
}

const XorTimeline::Kept& XorTimeline::At(std::int64_t round) const {
  return ring_[(head_ + static_cast<std::size_t>(round - first_)) % ring_.size()];
}

std::optional<XorRound> XorTimeline::Find(std::int64_t round) const {
  if (!Holds(round)) return std::nullopt;
  const Kept& kept = At(round);
  XorRound state;
  state.net = kept.net;
  state.errors = kept.errors;
  state.learn_rate = kept.learn_rate;
  const auto list = lists_.find(round);
  // A round whose list is not kept always has a round before it.
  state.list_errors = list != lists_.end() ? list->second : At(round - 1).errors;
  return state;
}

void XorTimeline::DropAfter(std::int64_t round) {
  if (round < first_) {
    Clear();
    return;
  }
  if (round >= Last()) return;
  size_ = static_cast<std::size_t>(round - first_ + 1);
  lists_.erase(lists_.upper_bound(round), lists_.end());
}

void XorTimeline::Clear() {
  ring_.clear();
  head_ = 0;
  size_ = 0;
  lists_.clear();
}

std::size_t XorTimeline::Bytes() const {
  // A map node: the key, the value and about four pointers of bookkeeping.
  return ring_.capacity() * sizeof(Kept) + lists_.size() * (sizeof(std::int64_t) + sizeof(std::array<float, 4>) + 4 * sizeof(void*));
}

}  // namespace bw
