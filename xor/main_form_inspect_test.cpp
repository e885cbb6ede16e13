/*
 * Checks what the XOR window tells a user who points at it or presses a key: hover texts on the
 * chart and both diagrams, the divergence tooltip, Enter on the Train button and reproducible
 * pictures. The fixture builds a shown, active window on its own generator and engine network.
 * Tests mostly press the window's buttons, then compare a tooltip with text built from the values
 * the networks hold at that moment. The last test leaves the fixture's window alone and compares
 * runs of separate windows.
 */
#include "xor/main_form.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

// Expected values go through SingleText, so the tests compare text with text and need no rounding
// tolerance.
QString Single(float v) {
  return QString::fromStdString(SingleText(v));
}

class MainFormInspectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ended state and the handlers are shared by the whole program, so they are set before the
    // window exists and put back in TearDown.
    ResetEnded();
    SetEndHandler([] {});
    SetMessageBoxHandler([](const QString&, const QString&) {});
    // A constant clock keeps the time of day out of whatever the generator takes from it.
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
    MakeActive(*form);
  }
  void TearDown() override {
    // The window goes first, while the handlers set for the test are still in place.
    form.reset();
    SetEndHandler({});
    SetMessageBoxHandler({});
    ResetEnded();
  }

  // Order matters: net is built on random and the window on both, and members are destroyed in
  // reverse order.
  Random random{7};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(MainFormInspectTest, ChartHoverGivesEachRoundsTotalErrorAndAge) {
  std::vector<QString> totals;
  for (int round = 0; round < 5; ++round) {
    form->btnTrain->Press();
    // The label's caption is kept after each round because the chart's tooltip must quote the same
    // text.
    totals.push_back(form->lblTotError->Caption());
  }
  // picError is 288 pixels wide inside: the newest column at x = 287.
  EXPECT_EQ(HoverAt(*form->picError, 287, 30), "total error " + totals[4] + ", the latest round");
  // Each round takes one column and pushes the older ones left, so x = 287 - 1 holds the round
  // before the newest.
  EXPECT_EQ(HoverAt(*form->picError, 286, 10), "total error " + totals[3] + ", 1 round ago");
  // 287 - 4 = 283 is the first of the five rounds, totals[0]; x = 282 would need a sixth.
  EXPECT_EQ(HoverAt(*form->picError, 283, 50), "total error " + totals[0] + ", 4 rounds ago");
  EXPECT_EQ(HoverAt(*form->picError, 282, 30), "") << "a column never plotted";
}

TEST_F(MainFormInspectTest, DiagramHoverNamesTheLineOrDiscAndFollowsEveryRound) {
  // picNetork is 389 × 199 inside: input 1 at (39, 30), hidden 1 at (214, 30).
  const XorNetwork& x = form->XorNet();
  // x = 126 is about midway between the discs at 39 and 214, so only the line can answer.
  EXPECT_EQ(HoverAt(*form->picNetork, 126, 30),
            QString::fromUtf8("input 1 \u2192 hidden 1: weight ") + Single(x.XorHidden[0].Weights[0]));
  const QString old = form->picNetork->HoverShown();
  QApplication::processEvents();
  form->btnTrain->Press();
  // Right after the round, without running events, the shown tooltip already has the new weight.
  EXPECT_EQ(form->picNetork->HoverShown().toStdString(),
            (QString::fromUtf8("input 1 \u2192 hidden 1: weight ") + Single(x.XorHidden[0].Weights[0]))
                .toStdString());
  // Without this check, a round that left the weight unchanged would let a stale tooltip pass the
  // comparison above.
  EXPECT_NE(form->picNetork->HoverShown(), old);

  // Hidden 2 mirrors hidden 1 from the bottom edge: 199 - 30 = 169.
  EXPECT_EQ(HoverAt(*form->picNetork, 214, 169), "hidden 2: bias " + Single(x.XorHidden[1].Bias) +
                                                     ", delta " + Single(x.XorHidden[1].Delta) + ", output " +
                                                     Single(x.XorHidden[1].Output));
  // Left of the inputs nothing is drawn, so there is no text.
  EXPECT_EQ(HoverAt(*form->picNetork, 5, 100), "");

  // The engine's copy in picNet (389 × 198 inside): hidden 1 sits at (194, 50).
  EXPECT_EQ(HoverAt(*form->picNet, 194, 50), "hidden 1: bias " + Single(net.HiddenLayer[0].Bias) +
                                                 ", delta " + Single(net.HiddenLayer[0].Delta) + ", output " +
                                                 Single(net.HiddenLayer[0].Output));
}

TEST_F(MainFormInspectTest, EnterOnTheFocusedTrainButtonRunsOneRound) {
  form->btnTrain->setFocus();
  const long before = form->RoundCount();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with the keypad
    // modifier; both must work.
    QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::sendEvent(form->btnTrain, &press);
  }
  EXPECT_EQ(form->RoundCount(), before + 2);
  // Two rounds still leave four entries, one for each row: a round refills the list instead of
  // adding to it.
  EXPECT_EQ(form->List1->ListCount(), 4);
}

TEST_F(MainFormInspectTest, AParkedPointerAndItsTooltipMoveNoPixelOfTheWindow) {
  for (int round = 0; round < 20; ++round)
    form->btnTrain->Press();
  ExpectParkedTipsMoveNoPixel(
      *form, {{form->picNetork, {214, 30}}, {form->picError, {287, 30}}, {form->picNet, {194, 50}}}, [] {});
}

// The pointer resting on a diagram brings up its values while another window is the active one.
TEST_F(MainFormInspectTest, DiagramHoverShowsOverAWindowThatIsNotActive) {
  form->btnTrain->Press();
  QWidget other;
  // Placed to the right of the XOR window, so that it takes the activation without covering the
  // diagram.
  other.setGeometry(720, 22, 60, 60);
  other.show();
  MakeActive(other);
  ASSERT_NE(QApplication::activeWindow(), form.get());
  const XorNetwork& x = form->XorNet();
  EXPECT_EQ(RestPointerAt(*form->picNetork, 126, 30),
            QString::fromUtf8("input 1 \u2192 hidden 1: weight ") + Single(x.XorHidden[0].Weights[0]));
}

// The total error's tooltip says the network has diverged whenever one of its weights or biases is
// no longer a finite number, the output's as well as the hidden neurons'.
TEST_F(MainFormInspectTest, ANonFiniteValueAnywhereIsCalledDivergence) {
  const QString diverged(
      "The network has diverged: its weights are no longer finite numbers. Reset Weights starts it again.");
  // Being constexpr lets the lambdas below use these constants without a capture, which they need
  // in order to convert to plain function pointers.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    void (*spoil)(XorNetwork&);
  } cases[] = {
      {"an output weight", [](XorNetwork& x) { x.XorOut.Weights[1] = kInf; }},
      {"the output's bias", [](XorNetwork& x) { x.XorOut.Bias = -kInf; }},
      {"a hidden weight", [](XorNetwork& x) { x.XorHidden[1].Weights[0] = kNaN; }},
      {"a hidden bias", [](XorNetwork& x) { x.XorHidden[0].Bias = kNaN; }},
  };
  for (const auto& c : cases) {
    form->btnReset->Press();
    // Proves that Reset Weights cleared the previous case's message; otherwise a leftover tooltip
    // could satisfy the check below.
    ASSERT_TRUE(form->lblTotError->toolTip().isEmpty()) << c.what;
    c.spoil(form->XorNet());
    // The values were changed behind the window's back; Test evaluates the network again without
    // training it, so the spoiled value stays where it was put.
    form->btnTest->Press();
    EXPECT_EQ(form->lblTotError->toolTip(), diverged) << c.what;
  }
}

// The canvases of the XOR workbench after 50 rounds on a generator replaying seed.
std::vector<QImage> XorRun(std::uint64_t seed) {
  Random random;
  // The seed must be set before the window is built, since loading it already draws the random
  // start weights.
  random.Replay(seed);
  Network net(random);
  MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 50; ++round)
    form.btnTrain->Press();
  return {form.picNetork->Image(), form.picError->Image(), form.picNet->Image()};
}

TEST_F(MainFormInspectTest, TheSameSeedGivesTheSamePictures) {
  const std::vector<QImage> first = XorRun(7);
  EXPECT_EQ(XorRun(7), first);
  // Only the XOR diagram is compared here, to show that the seed really reaches the weights.
  EXPECT_NE(XorRun(8)[0], first[0]);
}

}  // namespace
}  // namespace bw
