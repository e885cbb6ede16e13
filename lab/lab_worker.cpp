/*
 * Trains a network on the worker thread's event loop and reports it in snapshots. Requests change
 * or replace the trainer and end in Send; while playing, Work trains in short slices and queues
 * itself again, so waiting requests run between two slices. Finished epochs gather in pending_
 * until SendNow moves them into a snapshot. A new trainer has to be in place, its losses measured,
 * before Start and Send, because these copy what stands at that moment.
 */
#include "lab/lab_worker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace bw {

namespace {

constexpr int kSliceMs = 10;     // training between two looks at the requests waiting
constexpr int kSnapshotMs = 17;  // at least this long between two snapshots: at most 60 a second

}  // namespace

// The timer is a child of the worker, so moveToThread takes it along and its timeout runs on the
// worker's thread.
LabWorker::LabWorker() : send_later_(this) {
  send_later_.setSingleShot(true);
  send_later_.setTimerType(Qt::PreciseTimer);
  connect(&send_later_, &QTimer::timeout, this, &LabWorker::SendNow);
}

void LabWorker::Took(std::uint64_t request) {
  request_ = std::max(request_, request);
}

void LabWorker::Start(const std::string& how) {
  ++starts_;
  start_how_ = how;
  start_epoch_ = trainer_->epoch();
  // Epochs of the old run may still wait to be sent: with 3 waiting and 2 trained after the start,
  // the snapshot carries 5 and before_start marks the first 3.
  before_start_ = pending_.size();
  checkpoints_.assign(1, *trainer_);
  spacing_ = 1;
}

void LabWorker::Configure(std::uint64_t request, const LabSettings& settings) {
  Took(request);
  if (trainer_ && SameStart(settings, settings_)) {
    if (settings == settings_) return Send();
    error_ = trainer_->SetSettings(LearningSettings(settings));
    if (!error_.empty()) return Send();
    settings_ = settings;
    // Checkpoints hold the settings they were taken with: a replay from one before the change
    // would learn with the old ones, so the line starts here.
    Start("new learning settings");
    return Send();
  }
  LabRun run = MakeLabRun(settings, error_);
  // Without a trainer the settings were refused: nothing has been replaced yet, so the old run
  // stands and the snapshot carries the error.
  if (!run.trainer) return Send();
  const bool first = !trainer_;
  settings_ = settings;
  sets_ = std::make_shared<const mlp::ProblemSets>(std::move(run.sets));
  trainer_ = std::move(run.trainer);
  diverged_ = false;
  MeasureLosses();
  Start(first ? "start" : "new settings");
  Send();
}

void LabWorker::Reset(std::uint64_t request) {
  Took(request);
  if (!trainer_) return Send();
  LabRun run = MakeLabRun(settings_, error_);
  if (!run.trainer) return Send();
  sets_ = std::make_shared<const mlp::ProblemSets>(std::move(run.sets));
  trainer_ = std::move(run.trainer);
  diverged_ = false;
  MeasureLosses();
  Start("Reset");
  Send();
}

void LabWorker::SetPlaying(std::uint64_t request, bool playing) {
  Took(request);
  playing_ = playing && trainer_ && !abort_;
  if (playing_) diverged_ = false;
  // Pausing and playing again before the queued Work has run must not queue a second one, or two
  // chains of slices would keep requeueing themselves.
  if (playing_ && !work_queued_) {
    work_queued_ = true;
    QMetaObject::invokeMethod(this, &LabWorker::Work, Qt::QueuedConnection);
  }
  Send();
}

void LabWorker::Step(std::uint64_t request) {
  Took(request);
  playing_ = false;
  if (trainer_) diverged_ = !TrainOne();
  Send();
}

void LabWorker::GoTo(std::uint64_t request, std::int64_t epoch) {
  Took(request);
  // The epochs not yet sent belong to the line the window has just left.
  pending_.clear();
  before_start_ = 0;
  if (!trainer_ || checkpoints_.empty() || epoch < checkpoints_.front().epoch()) return Send();
  // The first checkpoint past the epoch; the check above ensures that one lies before it. With
  // checkpoints at 0, 4 and 8 and a target of 6, nearest is 4: a trainer at 5 goes on from there,
  // one at 2 or 7 is replaced by the copy.
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), epoch,
                                      [](std::int64_t e, const mlp::Trainer& t) { return e < t.epoch(); });
  const mlp::Trainer& nearest = *(after - 1);
  if (trainer_->epoch() > epoch || trainer_->epoch() < nearest.epoch()) trainer_ = nearest;
  // The same line replayed: the epochs come out as they did, so the checkpoints past it still hold.
  while (trainer_->epoch() < epoch && !abort_) {
    if (trainer_->TrainEpoch().diverged) break;
    Checkpoint();
  }
  diverged_ = false;
  MeasureLosses();
  Send();
}

void LabWorker::Open(std::uint64_t request, const LabSession& session) {
  Resume(request, session, "load");
}

void LabWorker::Import(std::uint64_t request, const LabSession& session) {
  Resume(request, session, "imported network");
}

void LabWorker::Resume(std::uint64_t request, const LabSession& session, const std::string& how) {
  Took(request);
  LabRun run = ResumeLabRun(session, error_);
  if (!run.trainer) return Send();
  pending_.clear();
  before_start_ = 0;
  playing_ = false;
  settings_ = session.settings;
  sets_ = std::make_shared<const mlp::ProblemSets>(std::move(run.sets));
  trainer_ = std::move(run.trainer);
  diverged_ = false;
  MeasureLosses();
  Start(how);
  Send();
}

void LabWorker::Work() {
  work_queued_ = false;
  if (!playing_ || abort_) return;
  QElapsedTimer slice;
  slice.start();
  do {
    if (!TrainOne()) {
      diverged_ = true;
      playing_ = false;
    }
  } while (playing_ && !abort_ && slice.elapsed() < kSliceMs);
  Send();
  if (playing_ && !abort_) {
    work_queued_ = true;
    QMetaObject::invokeMethod(this, &LabWorker::Work, Qt::QueuedConnection);
  }
}

bool LabWorker::TrainOne() {
  if (trainer_->TrainEpoch().diverged) return false;
  MeasureLosses();
  pending_.push_back({trainer_->epoch(), train_loss_, test_loss_, trainer_->settings().rate});
  Checkpoint();
  return true;
}

void LabWorker::MeasureLosses() {
  train_loss_ = static_cast<float>(trainer_->TrainingLoss());
  test_loss_ = static_cast<float>(trainer_->TestLoss());
}

void LabWorker::Checkpoint() {
  const std::int64_t epoch = trainer_->epoch(), first = checkpoints_.front().epoch();
  // A replay after GoTo passes epochs that already have a checkpoint; skipping them keeps the list
  // strictly rising, as the binary search in GoTo needs.
  if ((epoch - first) % spacing_ != 0 || epoch <= checkpoints_.back().epoch()) return;
  checkpoints_.push_back(*trainer_);
  if (checkpoints_.size() <= kCheckpoints) return;
  // From a start at 0 with spacing 1, the checkpoint at epoch 64 is the 65th: the spacing becomes
  // 2 and the 33 even epochs stay. The first has offset 0, so it survives every thinning.
  spacing_ *= 2;
  std::erase_if(checkpoints_, [&](const mlp::Trainer& t) { return (t.epoch() - first) % spacing_ != 0; });
}

void LabWorker::Send() {
  if (!since_sent_.isValid() || since_sent_.elapsed() >= kSnapshotMs) return SendNow();
  // A timer already running is left alone, so frequent requests can't keep pushing the snapshot
  // back. If 5 ms have passed since the last one, it waits 12 more.
  if (!send_later_.isActive()) send_later_.start(static_cast<int>(kSnapshotMs - since_sent_.elapsed()));
}

void LabWorker::SendNow() {
  send_later_.stop();
  if (abort_) return;
  auto s = std::make_shared<LabSnapshot>();
  s->last_request = request_;
  s->starts = starts_;
  s->start_how = start_how_;
  s->start_epoch = start_epoch_;
  s->epochs = std::move(pending_);
  pending_.clear();
  s->before_start = std::min(before_start_, s->epochs.size());
  before_start_ = 0;
  if (trainer_) {
    // A copy, so that training can go on while the receiver reads the snapshot.
    s->trainer = std::make_shared<const mlp::Trainer>(*trainer_);
    s->epoch = trainer_->epoch();
  }
  s->settings = settings_;
  s->sets = sets_;
  s->train_loss = train_loss_;
  s->test_loss = test_loss_;
  s->playing = playing_;
  s->diverged = diverged_;
  s->error = error_;
  error_.clear();
  since_sent_.restart();
  emit Snapshot(std::move(s));
}

}  // namespace bw
