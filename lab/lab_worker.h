#pragma once

// The Lab's training thread, as Qt's Mandelbrot example renders: one worker object, moved to a
// thread of its own, owns the trainer. The window asks through queued signals and gets immutable
// snapshots back through a queued signal, at most 60 a second; the worker touches no widget.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QTimer>

#include "mlp/lab_settings.h"
#include "mlp/problems.h"
#include "mlp/trainer.h"
#include "session/lab_session.h"

namespace bw {

// One epoch's losses over the whole training and test sets; the test loss is NaN without a test set.
struct LabEpoch {
  std::int64_t epoch = 0;
  float train_loss = 0;
  float test_loss = 0;
  float rate = 0;  // the learning rate it trained with
};

// What the window draws and counts, as the worker stood when it made it. Never changed once sent.
struct LabSnapshot {
  std::uint64_t last_request = 0;  // the number of the latest request the worker had taken
  std::uint64_t starts = 0;        // runs started (a reset, new settings), so the window sees a new one
  std::string start_how;           // how the latest one started: "Reset", "new learning settings"
  std::int64_t start_epoch = 0;    // the epoch it started at
  std::vector<LabEpoch> epochs;    // the epochs trained since the last snapshot, oldest first
  std::size_t before_start = 0;    // how many of them came before the latest start
  std::shared_ptr<const mlp::Trainer> trainer;  // the whole run as it stands (none before the first)
  LabSettings settings;                          // what made the network and its data, and how it learns
  std::shared_ptr<const mlp::ProblemSets> sets;  // its points, their split and the two sets
  std::int64_t epoch = 0;
  float train_loss = 0;
  float test_loss = 0;
  bool playing = false;
  bool diverged = false;  // the last epoch tried gave a loss or weight that is not finite: it was
                          // undone and the run paused
  std::string error;      // the settings refused, and why; the run before them goes on

  // The network as it stands (the last finite one); an empty one before the first run.
  [[nodiscard]] const mlp::Model& model() const {
    static const mlp::Model kNone;
    return trainer ? trainer->model() : kNone;
  }
};
using LabSnapshotPtr = std::shared_ptr<const LabSnapshot>;

class LabWorker : public QObject {
  Q_OBJECT

 public:
  // Checkpoints kept for going back: when they are more, every other one goes and the spacing
  // doubles, so a replay trains at most about epoch × 2 / kCheckpoints epochs.
  static constexpr std::size_t kCheckpoints = 64;

  LabWorker();

  // Asked from any thread: the worker stops training at the next epoch's end and starts nothing more.
  void Abort() { abort_ = true; }

 public slots:
  // Each request carries the window's number for it, echoed in the snapshots.
  // New settings: a new run from the seed when the data or the network differ, else the run goes on
  // learning with them.
  void Configure(std::uint64_t request, const bw::LabSettings& settings);
  void Reset(std::uint64_t request);
  void SetPlaying(std::uint64_t request, bool playing);
  void Step(std::uint64_t request);
  // Puts the run back (or forward) to an epoch of its line since its latest start: from the nearest
  // checkpoint, replayed, so the network and everything after comes out bit for bit as before.
  void GoTo(std::uint64_t request, std::int64_t epoch);
  // Goes on from a session file's run: its data made again from its seed, its trainer where the
  // file left it; the line to go back on starts there. Paused.
  void Open(std::uint64_t request, const bw::LabSession& session);
  // The same for a network taken in from a file: a new run from its weights, named so in the curves.
  void Import(std::uint64_t request, const bw::LabSession& session);

 signals:
  void Snapshot(bw::LabSnapshotPtr snapshot);

 private:
  void Took(std::uint64_t request);
  void Resume(std::uint64_t request, const LabSession& session, const std::string& how);
  void Start(const std::string& how);
  void Work();
  // One epoch and its losses; false when it diverged (the trainer stands as before it).
  bool TrainOne();
  // The losses over the whole training and test sets, as the trainer stands.
  void MeasureLosses();
  void Checkpoint();
  // Sends a snapshot now, or as soon as a sixtieth of a second has passed since the last.
  void Send();
  void SendNow();

  LabSettings settings_;
  std::shared_ptr<const mlp::ProblemSets> sets_;
  std::optional<mlp::Trainer> trainer_;
  std::vector<mlp::Trainer> checkpoints_;  // the line since the latest start, by epoch; [0] is its start
  std::int64_t spacing_ = 1;               // epochs between the checkpoints after the first
  std::vector<LabEpoch> pending_;          // epochs not yet sent
  std::size_t before_start_ = 0;           // of them, how many came before the latest start
  std::uint64_t request_ = 0, starts_ = 0;
  std::string start_how_, error_;
  std::int64_t start_epoch_ = 0;
  float train_loss_ = 0, test_loss_ = 0;
  bool playing_ = false, diverged_ = false;
  bool work_queued_ = false;  // a Work call is queued
  std::atomic<bool> abort_{false};
  QElapsedTimer since_sent_;  // since the last snapshot
  QTimer send_later_;         // sends the snapshot held back
};

}  // namespace bw

Q_DECLARE_METATYPE(bw::LabSnapshotPtr)
Q_DECLARE_METATYPE(bw::LabSettings)
Q_DECLARE_METATYPE(bw::LabSession)
