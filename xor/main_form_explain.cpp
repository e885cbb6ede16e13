// Explain Step beside the XOR window: the window is handed snapshots, never this window's storage.
#include <algorithm>

#include <QStringList>

#include "ui/program.h"
#include "xor/main_form.h"

namespace bw {

XorSnapshot MainForm::ExplainSnapshot() const {
  XorSnapshot s;
  s.network = {xor_.XorHidden[0], xor_.XorHidden[1], xor_.XorOut};
  s.learn_rate = net_.LearnRate == 0 ? 4 : net_.LearnRate;  // a round starts a reset network at 4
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
  last_sample_.what = QString("The last sample of round %1").arg(round_count_ + 1);
  kept_sample_ = true;
}

void MainForm::FollowExplain(bool after_round) {
  if (!explain_ || !explain_->isVisible()) return;
  if (after_round && kept_sample_) {
    // The other rows as they stand, so that another row can be chosen in the window.
    XorSnapshot s = ExplainSnapshot();
    s.network = last_sample_.network;
    s.learn_rate = last_sample_.learn_rate;
    s.row = last_sample_.row;
    s.what = last_sample_.what;
    explain_->Follow(s);
  } else {
    explain_->Follow(ExplainSnapshot());
  }
}

void MainForm::OpenExplainStep() {
  if (!explain_) {
    explain_ = new ExplainWindow(this);
    connect(explain_, &ExplainWindow::ApplyRequested, this, &MainForm::ApplyOneSample);
    connect(explain_, &ExplainWindow::EditRequested, this, &MainForm::EditFromExplain);
  }
  explain_->Follow(ExplainSnapshot(), true);
  ShowCompanion(*explain_);
}

void MainForm::ApplyOneSample(int row) {
  if (in_round_ || Ended() || row < 1 || row > 4) return;
  if (net_.LearnRate == 0) net_.LearnRate = 4;
  TrainRow(row - 1, 1);
  FinishRound(false);
  StatusChanged();
  FollowExplain(false);
  StartRun("one sample applied from Explain Step");
}

}  // namespace bw
