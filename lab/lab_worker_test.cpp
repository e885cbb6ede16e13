#include "lab/lab_worker.h"

#include <chrono>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace bw {
namespace {

// The worker on a thread of its own, as the window runs it, with every snapshot kept as it is sent.
class LabWorkerTest : public ::testing::Test {
 protected:
  struct Sent {
    std::chrono::steady_clock::time_point at;
    LabSnapshotPtr snapshot;
  };

  void SetUp() override {
    qRegisterMetaType<LabSnapshotPtr>();
    qRegisterMetaType<LabSettings>();
    worker_ = new LabWorker;
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // Direct: recorded on the worker's thread when it sends, not when the window would take it.
    QObject::connect(
        worker_, &LabWorker::Snapshot, worker_,
        [this](const LabSnapshotPtr& s) {
          const std::lock_guard lock(mutex_);
          sent_.push_back({std::chrono::steady_clock::now(), s});
        },
        Qt::DirectConnection);
    thread_.start();
  }
  void TearDown() override {
    worker_->Abort();
    thread_.quit();
    thread_.wait();
  }
  std::vector<Sent> SentSoFar() {
    const std::lock_guard lock(mutex_);
    return sent_;
  }
  // Waits up to five seconds for a snapshot that answers request and satisfies the condition.
  template <class Condition>
  bool WaitForAnswer(std::uint64_t request, Condition condition) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
      for (const Sent& s : SentSoFar()) {
        if (s.snapshot->last_request >= request && condition(*s.snapshot)) return true;
      }
      QThread::msleep(5);
    }
    return false;
  }

  QThread thread_;
  LabWorker* worker_ = nullptr;
  std::mutex mutex_;
  std::vector<Sent> sent_;
};

// Playing, the worker sends at most 60 snapshots a second, and between them every epoch it trained,
// each once and in order; paused, it sends no more epochs.
TEST_F(LabWorkerTest, SendsEveryEpochOnceAtMostSixtyTimesASecond) {
  QMetaObject::invokeMethod(worker_, [w = worker_] { w->Configure(1, LabSettings{}); });
  QMetaObject::invokeMethod(worker_, [w = worker_] { w->SetPlaying(2, true); });
  QThread::msleep(400);
  QMetaObject::invokeMethod(worker_, [w = worker_] { w->SetPlaying(3, false); });
  ASSERT_TRUE(WaitForAnswer(3, [](const LabSnapshot& s) { return !s.playing; }));
  QThread::msleep(100);
  const std::vector<Sent> sent = SentSoFar();
  ASSERT_GT(sent.size(), 5u);
  std::int64_t next = 1;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i > 0) {
      const double gap = std::chrono::duration<double, std::milli>(sent[i].at - sent[i - 1].at).count();
      EXPECT_GE(gap, 1000.0 / 60) << "snapshot " << i;
    }
    for (const LabEpoch& e : sent[i].snapshot->epochs)
      EXPECT_EQ(e.epoch, next++);
    EXPECT_EQ(sent[i].snapshot->epoch, next - 1);
  }
  EXPECT_GT(next, 20);  // it trained meanwhile
  EXPECT_FALSE(sent.back().snapshot->playing);
  // A snapshot is never changed once sent: the first still holds the untrained network.
  EXPECT_EQ(sent.front().snapshot->epoch, 0);
  EXPECT_TRUE(sent.front().snapshot->epochs.empty());
}

// Settings that the engine refuses leave the run as it was and say why.
TEST_F(LabWorkerTest, RefusedSettingsKeepTheRun) {
  QMetaObject::invokeMethod(worker_, [w = worker_] {
    w->Configure(1, LabSettings{});
    w->Step(2);
  });
  ASSERT_TRUE(WaitForAnswer(2, [](const LabSnapshot& s) { return s.epoch == 1; }));
  LabSettings bad;
  bad.output = mlp::Activation::kSoftmax;
  bad.loss = mlp::Loss::kMse;
  QMetaObject::invokeMethod(worker_, [w = worker_, bad] { w->Configure(3, bad); });
  ASSERT_TRUE(WaitForAnswer(3, [](const LabSnapshot& s) { return !s.error.empty(); }));
  const LabSnapshotPtr last = SentSoFar().back().snapshot;
  EXPECT_EQ(last->epoch, 1);
  EXPECT_TRUE(last->settings == LabSettings{});
  EXPECT_NE(last->error.find("softmax"), std::string::npos) << last->error;
}

}  // namespace
}  // namespace bw
