/*
 * Drives the real encoder window with a repeatable generator and checks its history of batches.
 * Each test presses the batch button a set number of times, then compares snapshots of engine,
 * generator and display, or asks which batches can still be reached.
 */
#include "encoder/encoder_timeline.h"

#include <memory>

#include <gtest/gtest.h>

#include <QImage>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/program.h"

namespace bw {
namespace {

// Every field of a layer, in order.
std::vector<float> Fields(const std::vector<Neuron>& layer) {
  std::vector<float> v;
  for (const Neuron& n : layer) {
    v.insert(v.end(), {n.Bias, n.Output, n.Delta});
    v.insert(v.end(), n.Weights.begin(), n.Weights.end());
  }
  return v;
}

// What a learner sees and what the batches to come depend on.
struct Seen {
  std::vector<float> hidden, output;
  std::vector<std::int32_t> inputs;
  Random::State random;
  QStringList list;
  QString error;
  QImage chart;
  long batch;
  // Compares every member, the chart image included, so one differing weight or pixel makes two
  // snapshots unequal.
  bool operator==(const Seen&) const = default;
};

// A repeatable run of the real window whose timers the test stands in for.
class EncoderTimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    random_.Replay(8);  // its first network learns and restarts at batch 268
    form_ = std::make_unique<frmVesko>(net_, random_);
    form_->Show();
    // With the timers off, batches come only from the button presses in Batches, which keeps their
    // number exact.
    for (Timer* t : {form_->Timer1, form_->Timer2, form_->Timer3})
      t->SetEnabled(false);
  }
  void TearDown() override {
    // The window goes first, while the message handler is still in place.
    form_.reset();
    SetMessageBoxHandler({});
  }
  void Batches(int n) {
    for (int i = 0; i < n; ++i)
      form_->Command7->Press();
  }
  Seen Now() {
    // The values follow the order of Seen's members; the empty braces stand for the list, which
    // the loop below fills.
    Seen s{Fields(net_.HiddenLayer), Fields(net_.OutputLayer), net_.Inputs, random_.GetState(), {},
           form_->lblError->Caption(), form_->PicError->Image(), form_->BatchCount()};
    for (int i = 0; i < form_->List1->ListCount(); ++i)
      s.list << form_->List1->List(i);
    return s;
  }
  long Restarts() const {
    long n = 0;
    for (const Curves::Run& run : form_->LearningCurvesData().Runs())
      n += run.start == "restart";
    return n;
  }

  // The order matters: the network is built on the generator and the window on both, and
  // destruction runs in reverse.
  Random random_;
  Network net_{random_};
  std::unique_ptr<frmVesko> form_;
};

TEST_F(EncoderTimelineTest, GoingBackAndRunningOnGivesTheSameBatchesThroughARestart) {
  Batches(200);
  const Seen at200 = Now();
  const long restarts_before = Restarts();
  Batches(100);
  const Seen at300 = Now();
  // Without a restart in between, the comparisons below would not cover going back across one.
  ASSERT_GT(Restarts(), restarts_before) << "the run should restart between batches 200 and 300";

  ASSERT_TRUE(form_->CanGoBackTo(200));
  form_->GoBackTo(200);
  EXPECT_TRUE(Now() == at200);  // engine, generator, list, label and chart
  Batches(100);
  EXPECT_TRUE(Now() == at300);

  // Running on to batch 257 replaces the line that led to 300, so the undo has to bring back the
  // state from before the jump.
  form_->GoBackTo(250);
  Batches(7);
  form_->UndoGoBack();
  EXPECT_TRUE(Now() == at300);
}

TEST_F(EncoderTimelineTest, OnlyChartedBatchesStillHeldAreOffered) {
  Batches(1010);
  // With 1010 batches run and 1000 kept, the ten oldest are gone and 11 is the first left.
  EXPECT_EQ(form_->Timeline().First(), 11);
  EXPECT_FALSE(form_->CanGoBackTo(10));
  const int newest = static_cast<int>(form_->PicError->ScaleWidth()) - 1;
  const std::optional<long> batch = form_->BatchInChartColumn(newest);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(form_->CanGoBackTo(*batch));
  // Allows an average of 3000 bytes for each of the 1000 batches.
  EXPECT_LE(form_->Timeline().Bytes(), 3'000'000u);
}

}  // namespace
}  // namespace bw
