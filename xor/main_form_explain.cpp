// Explain Step beside the XOR window: the window is handed snapshots, never this window's storage.
#include <algorithm>

#include <QStringList>

#include "ui/program.h"
#include "xor/main_form.h"

namespace bw {

XorSnapshot MainForm::ExplainSnapshot() const {
  XorSnapshot s;
  s.network = {xor_.XorHidden[0], xor_.XorHidden[1], xor_.XorOut};
  s.learn_rate = RoundLearnRate(net_.LearnRate);
  for (int r = 0; r < 4; ++r)
    s.rows[r] = ReadRow(r).Numbers();
  // The next round trains first the row whose list entry sorts last.
  XorNetwork probe = xor_;
  std::array<float, 4> errors{};
  for (int r = 0; r < 4; ++r)
    errors[r] = RowError(probe, r);
  const QStringList entries = ListEntries(errors);
  const QString worst = *std::max_element(entries.begin(), entries.end());
  s.row = worst.back().digitValue() + 1;
  s.what = QString("The sample the next round trains first");
  return s;
}

void MainForm::KeepLastSample(int row, const double cells[3]) {
  last_sample_.network = {xor_.XorHidden[0], xor_.XorHidden[1], xor_.XorOut};
  last_sample_.learn_rate = net_.LearnRate;
  last_sample_.rows = {};
  last_sample_.rows[row] = std::array<double, 3>{cells[0], cells[1], cells[2]};
  last_sample_.row = row + 1;
  last_sample_.what = QString("The last sample of round %1").arg(RoundCount() + 1);
  kept_sample_ = true;
}

void MainForm::FollowExplain(bool at_once) {
  XorSnapshot s = ExplainSnapshot();
  if (RoundRunning() && kept_sample_) {
    // At a round's end: its last sample, with the other rows as they stand, so that another row
    // can be chosen in the window.
    s.network = last_sample_.network;
    s.learn_rate = last_sample_.learn_rate;
    s.row = last_sample_.row;
    s.what = last_sample_.what;
  }
  explain_->Follow(s, at_once);
}

void MainForm::FollowExplainAtOnce() {
  // A network from a file is a new start: an open Explain Step shows it without waiting a frame.
  if (explain_ && explain_->isVisible()) FollowExplain(true);
}

void MainForm::ApplyOneSample(int row) {
  if (row < 1 || row > 4) return;
  Change("Applied Sample", "one sample applied from Explain Step", "undoing an applied sample", [this, row] {
    net_.LearnRate = RoundLearnRate(net_.LearnRate);
    TrainRow(row - 1, 1);
    FinishRound(false);
  });
}

}  // namespace bw
