/*
 * Checks that an XOR window can return to an earlier round and train on from there to equal
 * results, and that the store of past rounds keeps its numbering and its memory bound. The window
 * tests share a fixture with a fixed seed and clock, press the form's own buttons and compare
 * snapshots taken before and after a jump. The last test fills a bare XorTimeline with made-up
 * rounds, up to and past its capacity.
 */
#include "xor/xor_timeline.h"

#include <memory>

#include <gtest/gtest.h>

#include <QImage>

#include "engine/network.h"
#include "runtime/random.h"
#include "ui/program.h"
#include "xor/main_form.h"

namespace bw {
namespace {

// Every field of the three neurons, in order.
std::vector<float> Fields(const XorNetwork& x) {
  std::vector<float> v;
  for (const Neuron* n : {&x.XorHidden[0], &x.XorHidden[1], &x.XorOut}) {
    // Output is compared too, although the timeline does not keep it, so a jump must also have
    // evaluated the network again.
    v.insert(v.end(), {n->Bias, n->Output, n->Delta});
    v.insert(v.end(), n->Weights.begin(), n->Weights.end());
  }
  return v;
}

// Everything a learner sees and training depends on, to compare two moments of a window.
struct Seen {
  std::vector<float> xor_net;
  double learn_rate;
  QStringList labels;
  QStringList list;
  QImage chart, diagram, engine;
  long round;
  // Floats and pixels must match exactly, with no tolerance, so a rounding difference in one
  // weight fails the test.
  bool operator==(const Seen&) const = default;
};

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnded();
    SetEndHandler([] {});
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    SetEndHandler({});
    ResetEnded();
  }
  void Train(int rounds) {
    for (int i = 0; i < rounds; ++i)
      form->btnTrain->Press();
  }
  Seen Now() {
    Seen s{Fields(form->XorNet()),
           net.LearnRate, {}, {}, form->picError->Image(), form->picNetork->Image(), form->picNet->Image(),
           form->RoundCount()};
    for (Label* l : {form->lblNetOut[0], form->lblNetOut[1], form->lblNetOut[2], form->lblNetOut[3],
                     form->lblTotError, form->lblLearnRate})
      s.labels << l->Caption();
    for (int i = 0; i < form->List1->ListCount(); ++i)
      s.list << form->List1->List(i);
    return s;
  }

  // The order matters: net is built from random and the form from both, and destruction runs the
  // other way.
  Random random{7};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(TimelineTest, GoingBackAndTrainingAgainGivesTheSameFuture) {
  Train(150);
  const Seen at150 = Now();
  Train(50);
  const Seen at200 = Now();

  ASSERT_TRUE(form->CanGoBackTo(150));
  form->GoBackTo(150);
  EXPECT_TRUE(Now() == at150);  // weights, rate, labels, list, chart and both diagrams
  EXPECT_EQ(form->Timeline().Last(), 150);

  Train(50);
  EXPECT_TRUE(Now() == at200);

  // Undo takes a go back back, even after training on.
  form->GoBackTo(180);
  // Rounds 181 to 183 now stand where the old ones were, so undo must bring back round 200 and not
  // just drop these three.
  Train(3);
  form->UndoGoBack();
  EXPECT_TRUE(Now() == at200);
}

TEST_F(TimelineTest, TheChartOffersGoingBackToItsColumns) {
  Train(20);
  // The newest round sits in the rightmost column and each column to the left is one round older,
  // so five columns back from 20 is 15.
  const int newest = static_cast<int>(form->picError->ScaleWidth()) - 1;
  EXPECT_EQ(form->RoundInChartColumn(newest), 20);
  EXPECT_EQ(form->RoundInChartColumn(newest - 5), 15);
  EXPECT_EQ(form->RoundInChartColumn(0), std::nullopt);  // never plotted
  EXPECT_FALSE(form->CanGoBackTo(21));
  EXPECT_FALSE(form->CanGoBackTo(0));

  // Continuous stops first.
  form->continuous->Press();
  form->GoBackTo(10);
  EXPECT_FALSE(form->tmrContinuous->Enabled());
  EXPECT_EQ(form->RoundCount(), 10);
  EXPECT_EQ(form->RoundInChartColumn(newest), 10);
}

TEST_F(TimelineTest, EachKindOfStartBeginsARun) {
  Train(3);
  form->btnReset->Press();
  Train(2);
  form->Command1->Press();
  Train(1);
  form->GoBackTo(4);
  Train(1);
  form->RunAgainFromSameStart();
  Train(1);
  EXPECT_FALSE(form->SetFixedLearnRate(0.0001));
  EXPECT_FALSE(form->SetFixedLearnRate(std::numeric_limits<double>::quiet_NaN()));
  ASSERT_TRUE(form->SetFixedLearnRate(0.5));
  Train(1);
  EXPECT_EQ(net.LearnRate, 0.5);

  std::vector<std::string> starts;
  std::vector<std::int64_t> firsts;
  for (const Curves::Run& run : form->LearningCurvesData().Runs()) {
    starts.push_back(run.start);
    firsts.push_back(run.first_round);
  }
  // The refused rates add no run. "Run 4" counts from one: it is the run that went back, at index
  // 3 below.
  EXPECT_EQ(starts, (std::vector<std::string>{"load", "Reset Weights", "Create", "going back to round 4",
                                              "the same start as run 4", "fixed learning rate 0.5"}));
  EXPECT_EQ(firsts, (std::vector<std::int64_t>{1, 4, 6, 5, 6, 7}));
  // The run that went back trained round 5 again from what round 4 left: as the first time.
  EXPECT_EQ(form->LearningCurvesData().Runs()[3].errors[0], form->LearningCurvesData().Runs()[1].errors[1]);
}

TEST(XorTimelineTest, AHundredThousandRoundsFitInEightMegabytes) {
  XorTimeline timeline;
  XorRound round;
  for (long r = 1; r <= 100'050; ++r) {
    round.errors[0] = static_cast<float>(r);
    round.list_errors = round.errors;  // not what the round before left: every round an extra
    round.learn_rate = 0.3 + r;
    timeline.Add(r, round);
  }
  // 100,050 rounds into 100,000 slots push out the oldest 50.
  EXPECT_EQ(timeline.First(), 51);
  EXPECT_EQ(timeline.Last(), 100'050);
  EXPECT_EQ(timeline.Find(51)->errors[0], 51.0f);
  EXPECT_EQ(timeline.Find(100'050)->list_errors[0], 100'050.0f);
  EXPECT_FALSE(timeline.Find(50));

  XorTimeline usual;  // rounds whose list and rate follow from the round before
  for (long r = 1; r <= 100'000; ++r) {
    const XorRound before = round;
    round.list_errors = before.errors;
    round.errors[1] = static_cast<float>(r);
    round.learn_rate = 0.3 + r;
    usual.Add(r, round);
  }
  // A round takes 72 bytes, so 100,000 take 7.2 million, plus one map entry for round 1. Plain
  // doubling to 131,072 slots would pass the bound.
  EXPECT_LE(usual.Bytes(), 8'000'000u);
  // No list is stored for round 5000, so this is read from the closing errors of round 4999.
  EXPECT_EQ(usual.Find(5000)->list_errors[1], 4999.0f);
}

}  // namespace
}  // namespace bw
