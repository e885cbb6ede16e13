// The encoder window's Run menu: pause, one batch at a time, speed, and restarts told.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimerEvent>

#include "encoder/code_map_window.h"
#include "encoder/encoder_explain_window.h"
#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "ui/help_windows.h"
#include "ui/learning_curves.h"
#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

// Fixture for a shown form over a seeded network. The tests drive the form through its methods,
// its buttons and hand-delivered timer events, then read back its counters, status text and
// pictures.
class VeskoRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    // Each reading moves the clock on by the same 100'000'000, so what the generator reads does
    // not depend on the machine or on how fast the test runs.
    random_.SetClock([this] { return now_ += 100'000'000; });
    form_.Show();
  }
  void TearDown() override {
    // The form closes while the silent handler is still set, so a message raised during closing is
    // swallowed as well.
    form_.close();
    SetMessageBoxHandler(nullptr);
  }

  // One tick of a running timer, as its interval elapsing would deliver it.
  static void Tick(Timer* timer) {
    // A failed ASSERT here returns from Tick only; the calling test goes on.
    ASSERT_TRUE(timer->Enabled());
    QTimerEvent tick(timer->timerId());
    // sendEvent delivers the event before it returns, so the tick's work is done when Tick ends
    // and no real time has to pass.
    QCoreApplication::sendEvent(timer, &tick);
  }

  // Declaration order matters: the clock lambda writes now_, net_ takes random_, and form_ takes
  // both. Each is built after what it uses and destroyed before it.
  std::uint64_t now_ = 0;
  Random random_{2024};
  Network net_{random_};
  frmVesko form_{net_, random_};
};

TEST_F(VeskoRunTest, PauseStopsBothTimersAndStepRunsOneBatchAndOneDrawing) {
  EXPECT_FALSE(form_.Paused());
  form_.StepOneBatch();  // only while paused
  EXPECT_EQ(form_.BatchCount(), 0);

  form_.SetPaused(true);
  EXPECT_FALSE(form_.Timer1->Enabled());
  EXPECT_FALSE(form_.Timer2->Enabled());
  // Gives a timer event still waiting its chance to arrive; the count must stay 0 even then.
  QApplication::processEvents();
  EXPECT_EQ(form_.BatchCount(), 0);
  EXPECT_TRUE(form_.StatusShown().endsWith(QString::fromUtf8(" \u00b7 paused")));

  const QImage before = form_.picNet->Image();
  form_.StepOneBatch();
  EXPECT_EQ(form_.BatchCount(), 1);
  EXPECT_EQ(form_.List1->ListCount(), 5);
  EXPECT_FALSE(form_.picNet->Image() == before);  // drawn once, after the batch
  EXPECT_EQ(form_.StatusShown(), QString::fromUtf8("batch 1 \u00b7 paused"));

  form_.SetPaused(false);
  EXPECT_TRUE(form_.Timer1->Enabled());
  EXPECT_TRUE(form_.Timer2->Enabled());
  EXPECT_EQ(form_.StatusShown(), "batch 1");

  // The shortcuts of the Run menu.
  QAction* pause = nullptr;
  for (QAction* a : form_.RunMenu()->actions()) {
    if (a->text() == "&Pause") pause = a;
  }
  // The lookup is by exact text, ampersand included, so a renamed entry leaves pause null and must
  // stop the test before it is dereferenced.
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->shortcut(), QKeySequence("Ctrl+P"));
  pause->trigger();
  EXPECT_TRUE(form_.Paused());
}

TEST_F(VeskoRunTest, SpeedMultipliesTheBatchesOfASecondAndLeavesTheDrawingPace) {
  for (int speed : {1, 2, 5, 10}) {
    form_.SetSpeed(speed);
    // The drawing timer keeps its 40 at every speed; only the interval of Timer1 shrinks.
    EXPECT_EQ(form_.Timer2->Interval(), 40);
    // One simulated second of the batch timer at its interval.
    const long before = form_.BatchCount();
    // A tick counts only if its whole interval fits into the 1000. At speed 5 the interval is 20,
    // which gives 50 ticks and so 10 * 5 batches.
    for (int elapsed = 0; elapsed + form_.Timer1->Interval() <= 1000; elapsed += form_.Timer1->Interval())
      Tick(form_.Timer1);
    EXPECT_EQ(form_.BatchCount() - before, 10 * speed) << speed;
  }
  form_.SetSpeed(3);  // not offered: nothing changes
  EXPECT_EQ(form_.Speed(), 10);
}

TEST_F(VeskoRunTest, ARestartShowsInTheStatusBarAndOnTheChart) {
  form_.SetPaused(true);
  // The limit of 20000 batches turns a network that never restarts into a failure at the next
  // ASSERT instead of an endless loop.
  while (form_.RestartCount() == 0 && form_.BatchCount() < 20000)
    form_.Command7->Press();
  ASSERT_EQ(form_.RestartCount(), 1);
  const long at = form_.BatchCount();
  for (int i = 0; i < 3; ++i)
    form_.Command7->Press();
  // A second restart within these three batches would move the noted batch and the marked column,
  // so the checks below would no longer fit.
  ASSERT_EQ(form_.RestartCount(), 1);
  // With a restart at batch 268, for example, this reads "batch 271 · restart 1 at batch 268 ·
  // paused".
  EXPECT_EQ(form_.StatusShown(),
            QString::fromUtf8("batch %1 \u00b7 restart 1 at batch %2 \u00b7 paused").arg(at + 3).arg(at));
  // The newest column is at the right edge; the first of the new network is two columns left of it.
  const int newest = static_cast<int>(form_.PicError->ScaleWidth()) - 1;
  // The newest column is batch at + 3, so newest - 2 is at + 1, and newest - 3 is the old
  // network's last batch.
  EXPECT_TRUE(HoverAt(*form_.PicError, newest - 2, 10).endsWith(QString::fromUtf8(" \u00b7 restart here")));
  EXPECT_FALSE(HoverAt(*form_.PicError, newest - 3, 10).contains("restart"));
  EXPECT_FALSE(HoverAt(*form_.PicError, newest - 1, 10).contains("restart"));
}

TEST_F(VeskoRunTest, ExplainStepWritesOutTheLastSampleOfTheLastBatch) {
  form_.SetPaused(true);
  form_.OpenExplainStep();
  EXPECT_EQ(form_.ExplainShown(), "");
  form_.StepOneBatch();
  const QString text = form_.ExplainShown();
  ASSERT_TRUE(text.startsWith("The last sample of the last batch: position "));
  // The numbers are those the engine's step left: its outputs and deltas, before the update.
  for (std::size_t k = 0; k < 10; ++k) {
    // The closing newline pins the whole number; without it 0.5 would also be found in 0.57.
    EXPECT_TRUE(text.contains(QString("  hidden %1: %2\n").arg(k + 1).arg(QString::fromStdString(SingleText(net_.HiddenLayer[k].Output)))))
        << k;
  }
  const Neuron& out = net_.OutputLayer[0];
  EXPECT_TRUE(text.contains(QString("  output 1: %1 (target %2, delta %3)\n")
                                .arg(QString::fromStdString(SingleText(out.Output)),
                                     QString::fromStdString(SingleText(net_.Targets[0])),
                                     QString::fromStdString(SingleText(out.Delta)))));
  // Without the heading, section gives an empty string, and the count of ten lines fails.
  const QString changes = text.section("The ten largest weight changes:\n", 1);
  EXPECT_EQ(changes.count('\n'), 10);
  EXPECT_FALSE(text.contains("diverged"));
}

// Esc and Ctrl+W close Help and every companion window of the encoder too.
TEST_F(VeskoRunTest, EscapeAndCtrlWCloseHelpAndEveryCompanion) {
  const std::vector<std::pair<const char*, std::function<QWidget*()>>> companions = {
      {"Explain Step",
       [&] {
         form_.OpenExplainStep();
         return static_cast<QWidget*>(form_.findChild<EncoderExplainWindow*>());
       }},
      {"Code Map",
       [&] {
         form_.ShowCodeMap();
         return static_cast<QWidget*>(form_.findChild<CodeMapWindow*>());
       }},
      {"Learning Curves",
       [&] {
         form_.ShowLearningCurves();
         return static_cast<QWidget*>(form_.LearningCurvesWindow());
       }},
      {"Reading the Pictures",
       [&] {
         for (QAction* a : form_.HelpMenu()->actions()) {
           if (a->text() == "&Reading the Pictures") a->trigger();
         }
         return static_cast<QWidget*>(form_.findChild<LegendWindow*>());
       }},
  };
  for (const auto& [name, open] : companions) {
    // Every window is opened once per key, so the second pass also shows that it can be reopened
    // after Esc closed it.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
      SCOPED_TRACE(std::string(name) + " " + QKeySequence(key).toString().toStdString());
      QWidget* w = open();
      ASSERT_NE(w, nullptr);
      MakeActive(*w);
      ASSERT_TRUE(w->isVisible());
      // The key goes to the widget with the focus, as a real key press would, so a child that
      // swallowed it would fail the test.
      QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key.key(), key.keyboardModifiers());
      EXPECT_FALSE(w->isVisible());
      EXPECT_TRUE(form_.isVisible());
    }
  }
}

}  // namespace
}  // namespace bw
