/*
 * Collects training errors round by round into runs, holds the total within two limits and writes
 * the result as CSV text. StartRun opens a run at the back of the deque; both Add overloads append
 * to that run and end in Added, which counts the point, trims the oldest data and raises the
 * version. The tick functions and TickText use no stored state.
 */
#include "ui/curves.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/rounding.h"

namespace bw {

namespace {

// T stays as passed: 0.1f is written as 0.1, but widened to double first it would give
// 0.10000000149011612.
template <typename T>
void AppendShortest(std::string& out, T value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace

void Curves::StartRun(std::string start, std::optional<std::uint64_t> seed, std::int64_t first_round,
                      std::string note) {
  // An empty run does not use up its number: if run 2 has no rounds yet, the new run is number 2
  // again.
  if (!runs_.empty() && runs_.back().errors.empty()) {
    runs_.pop_back();  // a run that never trained says nothing; the new start replaces it
  } else {
    ++started_;
  }
  Run run;
  run.number = started_;
  run.start = std::move(start);
  run.note = std::move(note);
  run.seed = seed;
  run.begin_round = first_round;
  run.first_round = first_round;
  runs_.push_back(std::move(run));
  while (runs_.size() > kMaxRuns)
    DropOldest();
  ++version_;
}

void Curves::Add(float error, double learn_rate) {
  if (runs_.empty()) StartRun("load", std::nullopt, 1);
  Run& run = runs_.back();
  run.errors.push_back(error);
  // second is either empty or as long as errors, so once the series exists a round without a value
  // gets NaN.
  if (!run.second.empty()) run.second.push_back(std::numeric_limits<float>::quiet_NaN());
  run.learn_rates.push_back(learn_rate);
  Added();
}

void Curves::Add(float error, double learn_rate, float second) {
  if (runs_.empty()) StartRun("load", std::nullopt, 1);
  Run& run = runs_.back();
  // Rounds added without a second value have none.
  run.second.resize(run.errors.size(), std::numeric_limits<float>::quiet_NaN());
  // Comes after the resize, which pads second for the earlier rounds only; otherwise second would
  // end one longer than errors.
  run.errors.push_back(error);
  run.second.push_back(second);
  run.learn_rates.push_back(learn_rate);
  Added();
}

void Curves::Added() {
  // Stays valid across DropOldest: pop_front on a deque keeps references to the other elements,
  // and the loop spares the last run.
  Run& run = runs_.back();
  ++points_;
  // The current run is never dropped; when it alone is over the limit its oldest rounds go.
  while (points_ > kMaxPoints && runs_.size() > 1)
    DropOldest();
  if (points_ > kMaxPoints) {
    // A tenth goes at once, so that a run of millions of rounds moves its values only now and then.
    const std::size_t excess = std::min(points_ - kMaxPoints + kMaxPoints / 10, run.errors.size());
    // With 1,000,001 points in one run, excess is 1 + 100,000, so 900,000 stay and first_round
    // moves on by 100,001.
    const auto cut = static_cast<std::ptrdiff_t>(excess);
    run.errors.erase(run.errors.begin(), run.errors.begin() + cut);
    if (!run.second.empty()) run.second.erase(run.second.begin(), run.second.begin() + cut);
    run.learn_rates.erase(run.learn_rates.begin(), run.learn_rates.begin() + cut);
    run.first_round += static_cast<std::int64_t>(excess);
    points_ -= excess;
  }
  ++version_;
}

bool Curves::HasSecond() const {
  return std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return !run.second.empty(); });
}

void Curves::DropOldest() {
  // Counted before the pop destroys the run; version_ is left to the callers.
  points_ -= runs_.front().errors.size();
  runs_.pop_front();
  ++dropped_;
}

std::string Curves::Csv(const std::string& unit, const std::string& second) const {
  const bool two = HasSecond();
  std::string out = "run," + unit + ",error,learning rate" + (two ? "," + second : std::string()) + "\n";
  out.reserve(out.size() + points_ * (two ? 44 : 32));
  for (const Run& run : runs_) {
    for (std::size_t i = 0; i < run.errors.size(); ++i) {
      AppendShortest(out, run.number);
      out += ',';
      AppendShortest(out, run.first_round + static_cast<std::int64_t>(i));
      out += ',';
      AppendShortest(out, run.errors[i]);
      out += ',';
      AppendShortest(out, run.learn_rates[i]);
      if (two) {
        out += ',';
        if (!run.second.empty()) AppendShortest(out, run.second[i]);
      }
      out += '\n';
    }
  }
  return out;
}

std::vector<double> LinearTicks(double lo, double hi, int count) {
  std::vector<double> ticks;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || count < 1) return ticks;
  const double rough = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  // For 1 to 1000 with count 5, rough is 199.8 and power 100, so m = 2 gives step 200 and the
  // first tick is 200.
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= rough) break;
  }
  // hi - lo can overflow to infinity, as for -1e308 to 1e308, and a tiny range can round the step
  // to 0.
  if (!std::isfinite(step) || !(step > 0)) return ticks;
  // At most count + 2 ticks fit; the count also ends the loop where doubles are too far apart for
  // the next multiple to differ from this one (rounds near 2^53).
  const double first = std::ceil(lo / step);
  for (int k = 0; k <= count + 1; ++k) {
    // Multiplied afresh for each tick, so rounding errors do not add up.
    const double t = (first + k) * step;
    if (!(t <= hi + step * 1e-9) || (!ticks.empty() && !(t > ticks.back()))) break;
    ticks.push_back(t == 0 ? 0.0 : t);  // no "-0"
  }
  return ticks;
}

std::vector<double> LogTicks(double lo, double hi) {
  std::vector<double> ticks;
  if (!(lo > 0) || !(hi > lo) || !std::isfinite(hi)) return ticks;
  const int first = RoundToInt32(std::floor(std::log10(lo)));
  const int last = RoundToInt32(std::ceil(std::log10(hi)));
  // 0.02 to 0.5 spans exponents -2 to 0, so 2 and 5 are included; 0.001 to 1 spans three decades
  // and gets powers only.
  const bool fine = last - first < 3;
  for (int p = first; p <= last; ++p) {
    const double power = std::pow(10.0, p);
    for (const double m : {1.0, 2.0, 5.0}) {
      if (m != 1.0 && !fine) continue;
      const double t = m * power;
      // The outer powers may lie outside the range; the tolerance keeps a tick that rounding put
      // just past an end.
      if (t >= lo * (1 - 1e-9) && t <= hi * (1 + 1e-9)) ticks.push_back(t);
    }
  }
  return ticks;
}

// Rounds to six significant digits, so a tick computed as 0.6000000000000001 reads 0.6.
std::string TickText(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
  return std::string(buffer, end);
}

}  // namespace bw
