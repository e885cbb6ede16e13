/*
 * Each kept round gets the next snapshot number; a line of stretches maps rounds to those numbers,
 * and the number modulo the capacity gives the ring slot. KeepRound extends the line, CutAfter
 * splits it for GoBackTo and LineBefore joins it again for Undo, so ring snapshots stay where they
 * are. ValuesOn and FindColumns walk the line backwards to rebuild the chart, stopping at
 * base_round_. CountRound has to come before AddColumn and KeepRound, which both read round_.
 */
#include "ui/run_history.h"

#include <iterator>

namespace bw {

// At least one slot, because snapshot numbers are taken modulo the capacity.
RunHistory::RunHistory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

RunHistory::~RunHistory() = default;

// Numbers are not reset by Restart or a Go Back, so slots fill in order before wrapping round, as
// SnapshotHistory's growing vector needs. With 100 slots, number 100 overwrites number 0.
std::int64_t RunHistory::Take() {
  const std::int64_t seq = next_seq_;
  KeepRoundIn(static_cast<std::size_t>(seq % Size()));
  ++next_seq_;
  return seq;
}

// Numbers rise along a line, so dead stretches are all at its front. A stretch whose last round is
// live stays whole, which is why SeqOf checks Live again.
void RunHistory::Forget(Line& line) const {
  const auto gone =
      std::find_if(line.begin(), line.end(), [this](const Stretch& s) { return Live(s.seq + s.count - 1); });
  line.erase(line.begin(), gone);
}

void RunHistory::KeepRound() {
  // A line runs forward: a round kept again replaces itself and what came after it.
  while (!line_.empty() && line_.back().first_round >= round_)
    line_.pop_back();
  if (!line_.empty()) {
    Stretch& last = line_.back();
    last.count = std::min(last.count, round_ - last.first_round);
  }
  const std::int64_t seq = Take();
  // Round and number must both follow on for a stretch to grow. After 30 rounds and a Go Back to
  // 12, the new round 13 gets number 30, not 12, and opens a stretch of its own; round 14 with
  // number 31 then extends it.
  if (!line_.empty() && line_.back().seq + line_.back().count == seq &&
      line_.back().first_round + line_.back().count == round_) {
    ++line_.back().count;
  } else {
    line_.push_back({round_, seq, 1});
  }
  Forget(line_);
}

std::optional<std::int64_t> RunHistory::SeqOf(const Line& line, std::int64_t round) const {
  for (auto s = line.rbegin(); s != line.rend(); ++s) {
    if (round >= s->first_round + s->count) return std::nullopt;  // after this stretch, before the next
    if (round >= s->first_round) {
      const std::int64_t seq = s->seq + (round - s->first_round);
      return Live(seq) ? std::optional(seq) : std::nullopt;
    }
  }
  return std::nullopt;
}

bool RunHistory::Holds(std::int64_t round) const {
  return SeqOf(line_, round).has_value();
}

// With 100 slots and rounds 1 to 1010 in one stretch from number 0, the oldest live number is 910,
// which is round 911. When nothing is held, the result lies just past Round().
std::int64_t RunHistory::FirstHeld() const {
  for (const Stretch& s : line_) {
    const std::int64_t oldest = std::max(s.seq, next_seq_ - Size());
    if (oldest < s.seq + s.count) return s.first_round + (oldest - s.seq);
  }
  return round_ + 1;
}

std::optional<std::size_t> RunHistory::SlotOfRound(std::int64_t round) const {
  const std::optional<std::int64_t> seq = SeqOf(line_, round);
  if (!seq) return std::nullopt;
  return static_cast<std::size_t>(*seq % Size());
}

void RunHistory::AddColumn() {
  columns_.push_back(round_);
  if (columns_.size() > kMaxColumns) columns_.pop_front();
}

void RunHistory::AddColumnOfNoRound(std::vector<float> shown) {
  columns_.push_back(-1);
  if (columns_.size() > kMaxColumns) columns_.pop_front();
  base_round_ = round_;
  base_columns_ = std::move(shown);
  undo_.clear();
}

std::optional<std::int64_t> RunHistory::ColumnRound(std::int64_t age) const {
  if (age < 0 || age >= static_cast<std::int64_t>(columns_.size())) return std::nullopt;
  const std::int64_t round = columns_[columns_.size() - 1 - static_cast<std::size_t>(age)];
  return round < 0 ? std::nullopt : std::optional(round);
}

// Collects newest first and reverses at the end. Rounds that charted nothing use up no width: if
// round 10 has no column, round 12 at width 4 reads 12, 11, 9 and 8.
std::optional<std::vector<float>> RunHistory::ValuesOn(const Line& line, std::int64_t round,
                                                       std::size_t width) const {
  std::vector<float> values;
  for (std::int64_t r = round; values.size() < width; --r) {
    // Tested before SeqOf, since the base round itself need not be kept.
    if (r == base_round_) {
      // The columns charted before the line's first round, as many of the newest as there is room for.
      const std::size_t take = std::min(width - values.size(), base_columns_.size());
      values.insert(values.end(), base_columns_.rbegin(),
                    base_columns_.rbegin() + static_cast<std::ptrdiff_t>(take));
      break;
    }
    const std::optional<std::int64_t> seq = SeqOf(line, r);
    if (!seq) return std::nullopt;
    if (const std::optional<float> value = ColumnIn(static_cast<std::size_t>(*seq % Size())))
      values.push_back(*value);
  }
  std::reverse(values.begin(), values.end());
  return values;
}

std::optional<std::vector<float>> RunHistory::ColumnValues(std::int64_t round, std::size_t width) const {
  return ValuesOn(line_, round, width);
}

bool RunHistory::CanGoBackTo(std::int64_t round, std::size_t width) const {
  // The line starts after base_round_, whose chart may hold a column that came after it.
  return round > base_round_ && Holds(round) && ValuesOn(line_, round, width).has_value();
}

// A stretch that straddles round is split: {1, 0, 30} cut after 12 leaves {1, 0, 12} and gives
// {13, 12, 18}.
RunHistory::Line RunHistory::CutAfter(Line& line, std::int64_t round) {
  Line after;
  while (!line.empty() && line.back().first_round > round) {
    after.insert(after.begin(), line.back());
    line.pop_back();
  }
  if (!line.empty()) {
    Stretch& last = line.back();
    const std::int64_t keep = std::min(last.count, round - last.first_round + 1);
    if (keep < last.count) after.insert(after.begin(), {round + 1, last.seq + keep, last.count - keep});
    last.count = keep;
  }
  return after;
}

void RunHistory::GoBackTo(std::int64_t round) {
  // Has to come first: it saves the window and round_ before they change, and adds the step filled
  // in below.
  KeepForUndo("Go Back", "undoing going back");
  undo_.back().cut = round;
  undo_.back().tail = CutAfter(line_, round);
  round_ = round;
  if (const std::optional<std::size_t> slot = SlotOfRound(round)) PutBackRound(*slot);
  FindColumns();
}

void RunHistory::KeepForUndo(std::string what, std::string run) {
  if (undo_.size() == kUndoDepth) {
    undo_.pop_front();  // its slot of the small ring is the one the new step takes
    first_moment_ = (first_moment_ + 1) % kUndoDepth;
  }
  // The size before the push is the new step's place. With 100 steps from slot 0, the oldest goes,
  // first_moment_ becomes 1, and (1 + 99) % 100 is slot 0 again.
  KeepMomentIn((first_moment_ + undo_.size()) % kUndoDepth);
  Forget(line_);
  undo_.push_back({std::move(what), std::move(run), round_, round_, {}});
  // A step's rounds that the ring no longer holds need no keeping.
  for (UndoStep& step : undo_)
    Forget(step.tail);
}

RunHistory::Line RunHistory::LineBefore(const UndoStep& step) const {
  // Later changes that moved the line were taken back first: up to the cut it is as it was.
  Line line = line_;
  CutAfter(line, step.cut);
  line.insert(line.end(), step.tail.begin(), step.tail.end());
  Forget(line);
  return line;
}

// An equal round number is not enough: after 30 rounds, a Go Back to 12 and 18 new rounds, round_
// is 30 again but on other snapshots. Both lines are trimmed by Forget so that dead stretches make
// no difference.
bool RunHistory::AtStepsPlace(const UndoStep& step) const {
  if (step.round != round_) return false;
  Line now = line_;
  Forget(now);
  return LineBefore(step) == now;
}

bool RunHistory::CanUndo(std::size_t width) const {
  if (undo_.empty()) return false;
  const UndoStep& step = undo_.back();
  return AtStepsPlace(step) || ValuesOn(LineBefore(step), step.round, width).has_value();
}

std::string RunHistory::UndoWhat(std::size_t width) const {
  return CanUndo(width) ? undo_.back().what : std::string();
}

std::optional<RunHistory::Undone> RunHistory::Undo(std::size_t width) {
  if (!CanUndo(width)) {
    undo_.clear();  // the older steps lie further back still
    return std::nullopt;
  }
  UndoStep step = std::move(undo_.back());
  undo_.pop_back();
  // Worked out before line_ and round_ are overwritten, as it compares the step with them.
  const bool moved = !AtStepsPlace(step);
  line_ = LineBefore(step);
  round_ = step.round;
  // With the step popped, the size is again the place KeepForUndo gave it.
  PutBackMoment((first_moment_ + undo_.size()) % kUndoDepth);
  if (moved) FindColumns();
  return Undone{std::move(step.run), moved};
}

// Unlike ValuesOn, a missing round does not fail the walk: the newer columns found so far stay,
// and ColumnRound gives none for older ones.
void RunHistory::FindColumns() {
  columns_.clear();
  for (std::int64_t r = round_; columns_.size() < kMaxColumns; --r) {
    if (r == base_round_) {
      const std::size_t take = std::min(kMaxColumns - columns_.size(), base_columns_.size());
      columns_.insert(columns_.begin(), take, -1);
      break;
    }
    const std::optional<std::int64_t> seq = SeqOf(line_, r);
    if (!seq) break;  // the rounds of older columns are no longer known
    if (ColumnIn(static_cast<std::size_t>(*seq % Size()))) columns_.push_front(r);
  }
}

void RunHistory::Restart(std::int64_t round, std::vector<float> columns) {
  line_.clear();
  undo_.clear();
  round_ = round;
  base_round_ = round;
  base_columns_ = std::move(columns);
  columns_.assign(std::min(base_columns_.size(), kMaxColumns), -1);
}

void RunHistory::StartRun(const std::string& how, std::string note) {
  // Only the window's first run starts from the seed; later ones go on from where it has got to.
  const std::deque<Curves::Run>& runs = curves_.Runs();
  // A single run without points still counts as the first, so starting again before any point is
  // added keeps the seed.
  const bool first = runs.empty() || (runs.size() == 1 && runs[0].errors.empty());
  curves_.StartRun(how, first ? seed_ : std::nullopt, round_ + 1, std::move(note));
  KeepMomentIn(kUndoDepth);
}

void RunHistory::PutBackRunStart() {
  PutBackMoment(kUndoDepth);
}

bool RunHistory::BeginRound() {
  if (running_) return false;
  running_ = true;
  return true;
}

void RunHistory::EndRound(bool make_waiting_changes) {
  running_ = false;
  std::vector<std::function<void()>> waiting;
  // Moved out first, because a change may itself call WhenIdle and add to waiting_ while the loop
  // runs.
  waiting.swap(waiting_);
  if (!make_waiting_changes) return;
  for (std::size_t k = 0; k < waiting.size(); ++k) {
    if (running_) {
      // A change began a round of its own (one that runs elsewhere and ends later): the changes after
      // it wait for that round, still in the order they were asked for.
      waiting_.insert(waiting_.begin(), std::make_move_iterator(waiting.begin() + static_cast<std::ptrdiff_t>(k)),
                      std::make_move_iterator(waiting.end()));
      return;
    }
    waiting[k]();
  }
}

void RunHistory::WhenIdle(std::function<void()> change) {
  if (running_) {
    waiting_.push_back(std::move(change));
  } else {
    change();
  }
}

// Counts the bookkeeping alone; SnapshotHistory adds its rings and the run's start.
std::size_t RunHistory::Bytes() const {
  std::size_t bytes = sizeof(*this) + line_.capacity() * sizeof(Stretch) +
                      columns_.size() * sizeof(std::int64_t) + base_columns_.capacity() * sizeof(float) +
                      undo_.size() * sizeof(UndoStep);
  for (const UndoStep& step : undo_)
    bytes += step.tail.capacity() * sizeof(Stretch) + step.what.capacity() + step.run.capacity();
  return bytes;
}

}  // namespace bw
