#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/curves.h"

namespace bw {

// A window's run: the rounds it has trained (an XOR round, an encoder batch), kept for going back;
// the changes a user can take back; the round of each chart column; the Learning Curves runs; and
// the rule that nothing changes the network while a round runs. What is kept of a round and of the
// window at any moment, how the window takes it and how it is put back belong to the window
// (SnapshotHistory below).
//
// Rounds go into one ring of `capacity` slots. Going back copies nothing: the rounds it leaves stay
// in the ring, and undoing it finds them there until the ring reuses their slots. The window as it
// stood before each change Undo can take back goes into a second, small ring of kUndoDepth slots,
// and the run's start into one more slot. The bookkeeping is a stretch (24 bytes) for each unbroken
// run of kept rounds that some line still reaches, at most one a kept round. So the memory is
// bounded by the two rings and 24 bytes a kept round; without Go Backs it is a few hundred bytes.
class RunHistory {
 public:
  static constexpr std::size_t kUndoDepth = 100;
  // Chart columns whose rounds are known: wider than any screen.
  static constexpr std::size_t kMaxColumns = 8192;

  explicit RunHistory(std::size_t capacity);
  virtual ~RunHistory();
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // Rounds counted since the window opened (or as an opened session counted them).
  [[nodiscard]] std::int64_t Round() const { return round_; }
  // The round running is counted: Round() goes up by one.
  void CountRound() { ++round_; }
  // Keeps the window as it stands as round Round(), the newest of the current line of rounds.
  void KeepRound();
  // Whether a round of the current line is still kept, and the oldest one that is.
  [[nodiscard]] bool Holds(std::int64_t round) const;
  [[nodiscard]] std::int64_t FirstHeld() const;

  // The chart's newest column is round Round()'s.
  void AddColumn();
  // The chart's newest column is no round's. The chart is worked out from here on with `shown`, the
  // values of the columns it now shows, oldest first; the rounds before are no longer gone back to,
  // and the changes before can no longer be taken back.
  void AddColumnOfNoRound(std::vector<float> shown);
  // The round of the column `age` columns left of the newest, if it has one.
  [[nodiscard]] std::optional<std::int64_t> ColumnRound(std::int64_t age) const;
  // The values of the chart's last `width` columns as they stood right after round, oldest first;
  // none when some of them can no longer be worked out (their rounds are no longer kept).
  [[nodiscard]] std::optional<std::vector<float>> ColumnValues(std::int64_t round, std::size_t width) const;

  // Going back to a round of the current line: it must be kept, with the rounds its chart shows.
  [[nodiscard]] bool CanGoBackTo(std::int64_t round, std::size_t width) const;
  // Keeps the window for Undo ("Go Back"), then puts it back as round left it; the line ends there.
  void GoBackTo(std::int64_t round);

  // Keeps the window as it stands for Undo, before a change: `what` names the change in the menu
  // ("Undo Hand Edit"), `run` the run undoing it starts ("undoing a hand edit").
  void KeepForUndo(std::string what, std::string run);
  // Whether the latest change can be taken back: it can unless taking it back moves the round or the
  // line and the rounds its chart shows are no longer kept. Names it, empty when it cannot.
  [[nodiscard]] bool CanUndo(std::size_t width) const;
  [[nodiscard]] std::string UndoWhat(std::size_t width) const;
  // Puts the window back as it stood before the latest change. Gives the run's name, and whether the
  // round or the line moved (the chart must be drawn again); none, and forgets every step, when the
  // change can no longer be taken back.
  struct Undone {
    std::string run;
    bool moved = false;
  };
  std::optional<Undone> Undo(std::size_t width);

  // Starts afresh at round (an opened session): nothing kept to go back to or undo; the chart's
  // columns are `columns` (their values, oldest first), which belong to no round kept.
  void Restart(std::int64_t round, std::vector<float> columns);

  // The Learning Curves runs; the first run names the seed of a repeatable run.
  [[nodiscard]] const Curves& Runs() const { return curves_; }
  void SetSeed(std::uint64_t seed) { seed_ = seed; }
  // A new run starts with the next point; the window as it stands is kept as the run's start. note
  // says what the run trains with beyond the window's own way ("fixed learning rate 0.5").
  void StartRun(const std::string& how, std::string note = {});
  void AddPoint(float error, double learn_rate) { curves_.Add(error, learn_rate); }
  // With the run's second series (the Lab's test loss).
  void AddPoint(float error, double learn_rate, float second) { curves_.Add(error, learn_rate, second); }
  // Puts the window back as the current run started.
  void PutBackRunStart();

  // The gate. A round may let other events run (the XOR round's yield); a change asked for then
  // waits for the round's end, so that no round trains one network and shows another.
  [[nodiscard]] bool Running() const { return running_; }
  // False, changing nothing, when a round runs already (a tick or click during its yield).
  [[nodiscard]] bool BeginRound();
  // Ends the round, then makes the changes that waited for it, unless told not to (the program ended).
  // A change that begins a round (BeginRound) leaves the changes after it waiting for that round.
  void EndRound(bool make_waiting_changes);
  // Makes the change now, or when the running round has ended.
  void WhenIdle(std::function<void()> change);

  // Bytes held: the rings, the run's start and the bookkeeping.
  [[nodiscard]] virtual std::size_t Bytes() const;

 protected:
  [[nodiscard]] std::size_t Capacity() const { return capacity_; }
  // A round kept in a slot of the ring (0 to capacity - 1), put back from one, and the value it
  // charted (none for a round without a column).
  virtual void KeepRoundIn(std::size_t slot) = 0;
  virtual void PutBackRound(std::size_t slot) = 0;
  [[nodiscard]] virtual std::optional<float> ColumnIn(std::size_t slot) const = 0;
  // The window as it stands kept in a slot of the small ring (0 to kUndoDepth - 1 for undo steps,
  // kUndoDepth for the run's start), and put back from one.
  virtual void KeepMomentIn(std::size_t slot) = 0;
  virtual void PutBackMoment(std::size_t slot) = 0;
  // The ring slot of a round of the current line that is still kept.
  [[nodiscard]] std::optional<std::size_t> SlotOfRound(std::int64_t round) const;

 private:
  // Rounds first_round to first_round + count - 1, kept as round snapshots seq to seq + count - 1.
  struct Stretch {
    std::int64_t first_round = 0;
    std::int64_t seq = 0;
    std::int64_t count = 0;
    friend bool operator==(const Stretch&, const Stretch&) = default;
  };
  using Line = std::vector<Stretch>;
  struct UndoStep {
    std::string what;    // the change, for the menu
    std::string run;     // the run undoing it starts
    std::int64_t round;  // the round before the change
    std::int64_t cut;    // the line before the change was the line's rounds up to cut,
    Line tail;           // then these (the rounds a Go Back left)
  };

  // Takes the next round into the ring and gives its number.
  std::int64_t Take();
  // Whether round snapshot seq is still in the ring.
  [[nodiscard]] bool Live(std::int64_t seq) const {
    return seq >= 0 && seq < next_seq_ && next_seq_ - seq <= Size();
  }
  [[nodiscard]] std::int64_t Size() const { return static_cast<std::int64_t>(capacity_); }
  [[nodiscard]] std::optional<std::int64_t> SeqOf(const Line& line, std::int64_t round) const;
  [[nodiscard]] std::optional<std::vector<float>> ValuesOn(const Line& line, std::int64_t round,
                                                           std::size_t width) const;
  // The line as it stood before the step's change, and whether the window stands there now: the
  // same round on the same line.
  [[nodiscard]] Line LineBefore(const UndoStep& step) const;
  [[nodiscard]] bool AtStepsPlace(const UndoStep& step) const;
  // Ends the line at round; gives the stretches that followed.
  static Line CutAfter(Line& line, std::int64_t round);
  // The rounds of the chart's columns worked out again from the line, after it moved.
  void FindColumns();
  void Forget(Line& line) const;  // drops stretches no longer kept

  std::size_t capacity_;              // ring slots
  std::int64_t next_seq_ = 0;         // rounds taken so far; round snapshot s lives in slot s % capacity_
  std::int64_t round_ = 0;            // rounds counted
  Line line_;                         // the current line's rounds, oldest first
  std::deque<UndoStep> undo_;         // the latest last, at most kUndoDepth
  std::size_t first_moment_ = 0;      // the small ring's slot of undo_.front(); the others follow it
  std::deque<std::int64_t> columns_;  // each chart column's round, oldest first; -1 for none
  std::int64_t base_round_ = 0;       // the round the line starts after: its chart columns are base_columns_
  std::vector<float> base_columns_;   // the columns charted before the line's first round, oldest first
  Curves curves_;
  std::optional<std::uint64_t> seed_;           // the seed of a repeatable run
  bool running_ = false;                        // a round is running
  std::vector<std::function<void()>> waiting_;  // changes asked for while it runs, in order
};

// A run history that keeps each round as a RoundSnapshot value and the window at any moment as a
// MomentSnapshot value, in place (a slot's buffers are reused). The window gives how it takes each,
// how it is put back to each, and what a round charted. A window whose moments are its rounds gives
// the round's functions alone.
template <class RoundSnapshot, class MomentSnapshot = RoundSnapshot>
class SnapshotHistory final : public RunHistory {
 public:
  struct Functions {
    std::function<void(RoundSnapshot&)> keep_round;
    std::function<void(const RoundSnapshot&)> show_round;
    std::function<std::optional<float>(const RoundSnapshot&)> column;
    std::function<void(MomentSnapshot&)> keep_moment = {};  // unset when the two are one: the round's
    std::function<void(const MomentSnapshot&)> show_moment = {};
  };

  SnapshotHistory(std::size_t capacity, Functions functions)
      : RunHistory(capacity), f_(std::move(functions)) {
    if constexpr (std::is_same_v<RoundSnapshot, MomentSnapshot>) {
      if (!f_.keep_moment) f_.keep_moment = f_.keep_round;
      if (!f_.show_moment) f_.show_moment = f_.show_round;
    }
  }

  // The snapshot of a round of the current line, while it is kept.
  [[nodiscard]] const RoundSnapshot* Find(std::int64_t round) const {
    const std::optional<std::size_t> slot = SlotOfRound(round);
    return slot ? &rounds_[*slot] : nullptr;
  }

  [[nodiscard]] std::size_t Bytes() const override {
    std::size_t bytes = RunHistory::Bytes() + rounds_.capacity() * sizeof(RoundSnapshot) +
                        (moments_.capacity() + 1) * sizeof(MomentSnapshot);
    if constexpr (requires(const RoundSnapshot& r) { HeapBytes(r); }) {
      for (const RoundSnapshot& r : rounds_)
        bytes += HeapBytes(r);
    }
    if constexpr (requires(const MomentSnapshot& m) { HeapBytes(m); }) {
      for (const MomentSnapshot& m : moments_)
        bytes += HeapBytes(m);
      bytes += HeapBytes(run_start_);
    }
    return bytes;
  }

 private:
  void KeepRoundIn(std::size_t slot) override {
    if (slot == rounds_.size()) {
      // Grown by hand so that a full ring holds exactly its capacity, no more.
      if (rounds_.size() == rounds_.capacity())
        rounds_.reserve(std::min(Capacity(), std::max<std::size_t>(1024, 2 * rounds_.capacity())));
      rounds_.emplace_back();
    }
    f_.keep_round(rounds_[slot]);
  }
  void PutBackRound(std::size_t slot) override { f_.show_round(rounds_[slot]); }
  [[nodiscard]] std::optional<float> ColumnIn(std::size_t slot) const override {
    return f_.column(rounds_[slot]);
  }
  void KeepMomentIn(std::size_t slot) override {
    if (slot == kUndoDepth) return f_.keep_moment(run_start_);
    if (slot >= moments_.size()) moments_.resize(slot + 1);  // as far as Undo has reached
    f_.keep_moment(moments_[slot]);
  }
  void PutBackMoment(std::size_t slot) override {
    f_.show_moment(slot == kUndoDepth ? run_start_ : moments_[slot]);
  }

  Functions f_;
  std::vector<RoundSnapshot> rounds_;    // grows to the capacity, then slots are reused
  std::vector<MomentSnapshot> moments_;  // the undo steps' windows
  MomentSnapshot run_start_{};           // the window as the current run started
};

}  // namespace bw
