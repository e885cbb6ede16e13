// The Network Lab by keyboard alone: the tab order, the Run menu's keys from whichever control has
// the focus, Quit during training, and Help's page on the Lab's pictures.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "lab/lab_help.h"
#include "lab/lab_window.h"
#include "ui/canvas.h"
#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

QAction* Find(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

class LabReachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    window_ = std::make_unique<LabWindow>(LabSettings{});
    window_->Show();
    ASSERT_TRUE(WaitFor([&] { return window_->PicturesCurrent(); }));
    MakeActive(*window_);
  }
  void TearDown() override {
    window_.reset();
    SetMessageBoxHandler({});
  }
  // Gives the control the keyboard and presses the key there, as a user would.
  void Press(QWidget* control, QKeyCombination key) {
    control->setFocus();
    ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }));
    QTest::keyClick(control, key.key(), key.keyboardModifiers());
  }
  QMenu* RunMenu() const {
    for (QAction* a : window_->MenuBar()->actions()) {
      if (a->text() == "&Run") return a->menu();
    }
    return nullptr;
  }

  std::unique_ptr<LabWindow> window_;
};

// Tab walks the controls top to bottom as they stand, then the pictures, then Show test points.
TEST_F(LabReachTest, TabVisitsEveryControlInReadingOrder) {
  LabWindow& w = *window_;
  std::vector<QWidget*> expected{w.Problem, w.Points, w.Noise, w.TrainShare, w.Seed, w.Regenerate};
  expected.insert(expected.end(), w.Features.begin(), w.Features.end());
  expected.insert(expected.end(),
                  {w.Hidden, w.Activation, w.Output, w.LossChoice, w.Rate, w.Batch, w.Optimizer,
                   w.Regularization, w.RegRate, w.Play, w.Step, w.Reset, w.Diagram, w.OutputMap, w.ShowTest});
  w.Problem->setFocus();
  ASSERT_TRUE(WaitFor([&] { return w.Problem->hasFocus(); }));
  std::vector<QWidget*> visited{QApplication::focusWidget()};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(visited, expected);
  // And back again with Shift+Tab.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.OutputMap);
}

// Space plays and pauses whichever control has the keyboard, and the control itself is left as it
// was; in a number field it types a blank instead.
TEST_F(LabReachTest, SpacePlaysAndPausesExceptInANumberField) {
  LabWindow& w = *window_;
  QAction* play = Find(RunMenu(), "&Play/Pause");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->shortcut(), QKeySequence(Qt::Key_Space));
  for (QWidget* control : std::vector<QWidget*>{w.Step, w.Problem, w.Features[0], w.ShowTest, w.Diagram}) {
    SCOPED_TRACE(control->accessibleName().toStdString());
    const std::int64_t epoch = w.Shown()->epoch;
    Press(control, QKeyCombination(Qt::Key_Space));
    EXPECT_TRUE(w.Play->isChecked());
    EXPECT_EQ(w.Play->text(), "Pause");
    ASSERT_TRUE(WaitFor([&] { return w.Shown()->playing && w.Shown()->epoch > epoch; }));
    Press(control, QKeyCombination(Qt::Key_Space));
    EXPECT_FALSE(w.Play->isChecked());
    EXPECT_EQ(w.Play->text(), "Play");
    ASSERT_TRUE(WaitFor([&] { return !w.Shown()->playing; }));
  }
  EXPECT_TRUE(w.Features[0]->isChecked());
  EXPECT_FALSE(w.ShowTest->isChecked());
  EXPECT_EQ(w.Problem->currentText(), "circle");

  // Typing a blank, and the window then goes with the edited field still holding the keyboard.
  w.Rate->setFocus();
  ASSERT_TRUE(WaitFor([&] { return w.Rate->hasFocus(); }));
  w.Rate->end(false);
  QTest::keyClick(w.Rate, Qt::Key_Space);
  EXPECT_EQ(w.Rate->text(), "0.03 ");
  EXPECT_FALSE(w.Play->isChecked());
}

// A screen reader presses Play by its toggle action, which sets the button down without a click:
// the training starts and stops all the same.
TEST_F(LabReachTest, PlayToggledWithoutAClickTrains) {
  LabWindow& w = *window_;
  w.Play->toggle();
  EXPECT_EQ(w.Play->text(), "Pause");
  ASSERT_TRUE(WaitFor([&] { return w.Shown()->playing && w.Shown()->epoch > 0; }));
  w.Play->toggle();
  EXPECT_EQ(w.Play->text(), "Play");
  ASSERT_TRUE(WaitFor([&] { return !w.Shown()->playing; }));
}

// Step and Reset have keys of their own, named in the Run menu, that work from a number field too.
TEST_F(LabReachTest, StepAndResetHaveTheirKeys) {
  LabWindow& w = *window_;
  const struct {
    const char* command;
    QKeyCombination key;
    std::int64_t epoch;
  } cases[] = {
      {"&Step One Epoch", Qt::CTRL | Qt::Key_T, 1},
      {"&Step One Epoch", Qt::CTRL | Qt::Key_T, 2},
      {"&Reset", Qt::CTRL | Qt::Key_R, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    QAction* action = Find(RunMenu(), c.command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(c.key));
    Press(w.Rate, c.key);
    ASSERT_TRUE(WaitFor([&] { return w.Shown()->epoch == c.epoch && w.History().Round() == c.epoch; }));
    EXPECT_EQ(w.Rate->text(), "0.03");
  }
  EXPECT_EQ(w.LearningCurvesData().Runs().back().start, "Reset");
}

// Ctrl+Q while the network trains closes the window, stops the training thread, and the program's
// event loop ends with status 0.
TEST_F(LabReachTest, QuitDuringTrainingStopsTheWorkerAndEndsWithZero) {
  LabWindow& w = *window_;
  w.Play->click();
  ASSERT_TRUE(WaitFor([&] { return w.Shown()->playing && w.Shown()->epoch >= 3; }));
  QTimer::singleShot(0, &w, [&] { Press(w.Seed, Qt::CTRL | Qt::Key_Q); });
  QTimer::singleShot(20000, [] { QApplication::exit(99); });  // a guard, should Quit do nothing
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.WorkerRunning());
}

// Help ▸ Reading the Lab (F1) opens one page that explains each picture, with the maps' own colours.
TEST_F(LabReachTest, HelpReadsTheLabsPictures) {
  QAction* read = Find(window_->HelpMenu(), "&Reading the Lab");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->shortcut(), QKeySequence(QKeySequence::HelpContents));
  EXPECT_EQ(Find(window_->HelpMenu(), "&Reading the Pictures"), nullptr);  // the workbenches' page
  EXPECT_NE(Find(window_->HelpMenu(), "&About"), nullptr);
  EXPECT_EQ(window_->findChild<LabHelpWindow*>(), nullptr);  // made when first asked for

  read->trigger();
  auto* help = window_->findChild<LabHelpWindow*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "Reading the Lab");
  help->close();
  MakeActive(*window_);
  Press(window_->Points, QKeyCombination(Qt::Key_F1));
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(window_->findChildren<LabHelpWindow*>().size(), 1);

  QString text;
  for (const QLabel* label : help->findChildren<QLabel*>())
    text += label->text() + "\n";
  for (const char* named : {"The network diagram", "neuron map", "Lines", "green positive", "red negative",
                            "width", "The output map", "contour", "training points", "test points",
                            "Learning Curves", "training loss", "dashed", "test loss", "Go Back"})
    EXPECT_TRUE(text.contains(named)) << named;
  // The colour scale: orange at −1, white in the middle, blue at 1.
  const QImage& shades = help->shades->Image();
  ASSERT_EQ(shades.size(), QSize(240, 24));
  EXPECT_EQ(shades.pixel(0, 12), qRgb(245, 147, 34));
  EXPECT_EQ(shades.pixel(239, 12), qRgb(8, 119, 189));
  const QColor middle = shades.pixelColor(120, 12);
  EXPECT_GE(std::min({middle.red(), middle.green(), middle.blue()}), 250);
}

}  // namespace
}  // namespace bw
