// The encoder window's run history: going back through restarts, what a restart leaves behind,
// and the Learning Curves in batches.
#include <algorithm>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/learning_curves.h"
#include "ui/program.h"
#include "ui/test_support.h"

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
  QString status;
  bool operator==(const Seen&) const = default;
};

// A repeatable run of the real window whose timers the test stands in for.
class EncoderHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    random_.Replay(8);  // its first network learns and restarts at batch 268
    form_ = std::make_unique<frmVesko>(net_, random_);
    form_->Show();
    for (Timer* t : {form_->Timer1, form_->Timer2, form_->Timer3})
      t->SetEnabled(false);
  }
  void TearDown() override {
    form_.reset();
    SetMessageBoxHandler({});
  }
  void Batches(int n) {
    for (int i = 0; i < n; ++i)
      form_->Command7->Press();
  }
  Seen Now() {
    Seen s{Fields(net_.HiddenLayer),   Fields(net_.OutputLayer), net_.Inputs,         random_.GetState(),  {},
           form_->lblError->Caption(), form_->PicError->Image(), form_->BatchCount(), form_->StatusShown()};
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
  // The hover text of the chart's column of a batch, counted back from the newest.
  QString ColumnOf(long batch) {
    const int newest = static_cast<int>(form_->PicError->ScaleWidth()) - 1;
    for (int x = newest; x >= 0; --x) {
      if (form_->RoundInChartColumn(x) == batch) return HoverAt(*form_->PicError, x, 10);
    }
    return {};
  }

  Random random_;
  Network net_{random_};
  std::unique_ptr<frmVesko> form_;
};

TEST_F(EncoderHistoryTest, GoingBackAndRunningOnGivesTheSameBatchesThroughARestart) {
  Batches(200);
  const Seen at200 = Now();
  const long restarts_before = Restarts();
  Batches(100);
  const Seen at300 = Now();
  ASSERT_GT(Restarts(), restarts_before) << "the run should restart between batches 200 and 300";

  ASSERT_TRUE(form_->CanGoBackTo(200));
  form_->GoBackTo(200);
  EXPECT_TRUE(Now() == at200);  // engine, generator, list, label, chart and status
  Batches(100);
  EXPECT_TRUE(Now() == at300);

  form_->GoBackTo(250);
  Batches(7);
  form_->Undo();
  EXPECT_TRUE(Now() == at300);
}

// A batch is kept as the positions it drew, trained again from its stretch's start when gone back
// to: every batch comes back exactly, whichever place it has in its stretch, across a restart and
// after the hidden logic trainer changed the network between batches.
TEST_F(EncoderHistoryTest, EveryKeptBatchComesBackExactlyWhereverItLiesInItsStretch) {
  const std::vector<long> wanted = {35, 57, 63, 64, 65, 96, 267, 268, 269, 270, 301, 305, 320};
  std::map<long, Seen> seen;
  while (form_->BatchCount() < 320) {
    Batches(1);
    if (form_->BatchCount() == 300) form_->Command6->Press();  // "Learn !": a column of no batch
    if (std::find(wanted.begin(), wanted.end(), form_->BatchCount()) != wanted.end())
      seen.emplace(form_->BatchCount(), Now());
  }
  // Newest first: going back ends the line at the batch, the older ones stay on it.
  for (auto b = wanted.rbegin(); b != wanted.rend(); ++b) {
    SCOPED_TRACE(*b);
    if (*b <= 300) {
      EXPECT_FALSE(form_->CanGoBackTo(*b)) << "the logic trainer's column came after it";
      continue;
    }
    ASSERT_TRUE(form_->CanGoBackTo(*b));
    form_->GoBackTo(*b);
    EXPECT_TRUE(Now() == seen.at(*b));
  }
  // Without the logic trainer every one of them can be gone back to.
  Random random;
  random.Replay(8);
  Network net(random);
  frmVesko other(net, random);
  other.Show();
  for (Timer* t : {other.Timer1, other.Timer2, other.Timer3})
    t->SetEnabled(false);
  for (int i = 0; i < 300; ++i)
    other.Command7->Press();
  for (auto b = wanted.rbegin(); b != wanted.rend(); ++b) {
    if (*b > 300) continue;
    SCOPED_TRACE(*b);
    ASSERT_TRUE(other.CanGoBackTo(*b));
    other.GoBackTo(*b);
    EXPECT_EQ(Fields(net.HiddenLayer), seen.at(*b).hidden);
    EXPECT_EQ(Fields(net.OutputLayer), seen.at(*b).output);
    EXPECT_EQ(random.GetState(), seen.at(*b).random);
    EXPECT_EQ(other.lblError->Caption(), seen.at(*b).error);
  }
}

// The restart count, the last restart and the chart's restart mark are those of the batch gone
// back to, so the same batches again restart at the same batch, counted once.
TEST_F(EncoderHistoryTest, RestartsGoBackWithTheirBatches) {
  Batches(300);
  EXPECT_EQ(form_->StatusShown(), QString::fromUtf8("batch 300 \u00b7 restart 1 at batch 268"));
  EXPECT_TRUE(ColumnOf(269).endsWith(QString::fromUtf8(" \u00b7 restart here")));
  EXPECT_FALSE(ColumnOf(270).contains("restart"));

  form_->GoBackTo(200);
  EXPECT_EQ(form_->StatusShown(), "batch 200");
  EXPECT_EQ(form_->RestartCount(), 0);
  Batches(100);
  EXPECT_EQ(form_->RestartCount(), 1);
  EXPECT_EQ(form_->StatusShown(), QString::fromUtf8("batch 300 \u00b7 restart 1 at batch 268"));
  EXPECT_TRUE(ColumnOf(269).endsWith(QString::fromUtf8(" \u00b7 restart here")));

  form_->GoBackTo(290);  // after the restart: it stays
  EXPECT_EQ(form_->StatusShown(), QString::fromUtf8("batch 290 \u00b7 restart 1 at batch 268"));
  form_->Undo();
  EXPECT_EQ(form_->StatusShown(), QString::fromUtf8("batch 300 \u00b7 restart 1 at batch 268"));
}

TEST_F(EncoderHistoryTest, OnlyChartedBatchesStillHeldAreOffered) {
  Batches(1010);
  EXPECT_EQ(form_->History().FirstHeld(), 11);
  EXPECT_FALSE(form_->CanGoBackTo(10));
  const int newest = static_cast<int>(form_->PicError->ScaleWidth()) - 1;
  const std::optional<std::int64_t> batch = form_->RoundInChartColumn(newest);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(form_->CanGoBackTo(*batch));
  // A thousand batches as their positions, a whole network every 32 of them.
  EXPECT_LE(form_->History().Bytes(), 400'000u);
}

// The curves count batches: their window offers to go back to a batch, and their export (through
// the session's file commands, without opening the window) names the batch in its header.
TEST_F(EncoderHistoryTest, TheCurvesNameTheBatchAndExportWithoutTheirWindow) {
  QTemporaryDir dir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
  Batches(3);
  const QString path = dir.filePath("curves.csv");
  SessionFile::SetSaveDialog([&](QWidget*, const QString& suggested) {
    EXPECT_TRUE(suggested.endsWith("learning-curves.csv"));
    return path;
  });
  QAction* csv = nullptr;
  for (QAction* a : form_->File().ExportMenu->actions()) {
    if (a->text().startsWith("&Learning Curves")) csv = a;
  }
  ASSERT_NE(csv, nullptr);
  csv->trigger();
  SessionFile::SetSaveDialog({});
  EXPECT_EQ(form_->LearningCurvesWindow(), nullptr);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readLine().startsWith("run,batch,error,learning rate"));
  EXPECT_TRUE(file.readLine().startsWith("1,1,"));

  form_->ShowLearningCurves();
  ASSERT_NE(form_->LearningCurvesWindow(), nullptr);
  EXPECT_EQ(form_->LearningCurvesWindow()->GoBackCommand(2), "&Go Back to Batch 2");
  EXPECT_EQ(form_->LearningCurvesWindow()->windowTitle(),
            QString::fromUtf8("Learning Curves \u2014 Encoder"));
  EXPECT_EQ(form_->LearningCurvesWindow()->Text().axis, "average error");
  EXPECT_EQ(form_->LearningCurvesWindow()->Text().Units(), "batches");
}

}  // namespace
}  // namespace bw
