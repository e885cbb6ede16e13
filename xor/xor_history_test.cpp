// The XOR window's run history: going back, undoing, the runs of the curves, the ring of rounds,
// and the rule that a change waits for the running round's end.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "engine/network.h"
#include "runtime/random.h"
#include "session/fann.h"
#include "session/session.h"
#include "ui/learning_curves.h"
#include "ui/program.h"
#include "xor/main_form.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// Every field of the three neurons, in order.
std::vector<float> Fields(const XorNetwork& x) {
  std::vector<float> v;
  for (const Neuron* n : {&x.XorHidden[0], &x.XorHidden[1], &x.XorOut}) {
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
  bool operator==(const Seen&) const = default;
};

Seen Now(MainForm& form, const Network& net) {
  Seen s{Fields(form.XorNet()), net.LearnRate,    {}, {}, form.picError->Image(), form.picNetork->Image(),
         form.picNet->Image(),  form.RoundCount()};
  for (Label* l : {form.lblNetOut[0], form.lblNetOut[1], form.lblNetOut[2], form.lblNetOut[3],
                   form.lblTotError, form.lblLearnRate})
    s.labels << l->Caption();
  for (int i = 0; i < form.List1->ListCount(); ++i)
    s.list << form.List1->List(i);
  return s;
}

void Rounds(MainForm& form, int rounds) {
  for (int i = 0; i < rounds; ++i)
    form.btnTrain->Press();
}

class XorHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnded();
    SetEndHandler([] {});
    SetMessageBoxHandler([](const QString&, const QString&) {});
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    SetEndHandler({});
    SetMessageBoxHandler({});
    ResetEnded();
  }
  void Train(int rounds) { Rounds(*form, rounds); }
  Seen Now() { return bw::Now(*form, net); }

  Random random{7};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(XorHistoryTest, GoingBackAndTrainingAgainGivesTheSameFuture) {
  Train(150);
  const Seen at150 = Now();
  Train(50);
  const Seen at200 = Now();

  ASSERT_TRUE(form->CanGoBackTo(150));
  form->GoBackTo(150);
  EXPECT_TRUE(Now() == at150);  // weights, rate, labels, list, chart and both diagrams
  EXPECT_FALSE(form->History().Holds(151));
  EXPECT_EQ(form->UndoCommand(), "&Undo Go Back");

  Train(50);
  EXPECT_TRUE(Now() == at200);

  // Undo takes a go back back, even after training on.
  form->GoBackTo(180);
  Train(3);
  form->Undo();
  EXPECT_TRUE(Now() == at200);
}

TEST_F(XorHistoryTest, TheChartOffersGoingBackToItsColumns) {
  Train(20);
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

TEST_F(XorHistoryTest, EachKindOfStartBeginsARun) {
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
  EXPECT_EQ(starts, (std::vector<std::string>{"load", "Reset Weights", "Create", "going back to round 4",
                                              "the same start as run 4", "fixed learning rate 0.5"}));
  EXPECT_EQ(firsts, (std::vector<std::int64_t>{1, 4, 6, 5, 6, 7}));
  // The run that went back trained round 5 again from what round 4 left: as the first time.
  EXPECT_EQ(form->LearningCurvesData().Runs()[3].errors[0], form->LearningCurvesData().Runs()[1].errors[1]);
}

// The curves hold the total error as the round computed it, where the label (and the chart, as
// designed) round it to four decimals; the CSV exports it so.
TEST_F(XorHistoryTest, TheCurvesHoldTheErrorAsTheRoundComputedIt) {
  Train(1000);
  const Curves::Run& run = form->LearningCurvesData().Runs().back();
  EXPECT_EQ(form->lblTotError->Caption(), ".0000");
  EXPECT_EQ(run.errors.back(), 4.7016143e-05f);
  EXPECT_EQ(run.errors[899], 4.7954916e-05f);  // still improving, where the label says nothing
  const std::string csv = form->LearningCurvesData().Csv();
  EXPECT_EQ(csv.substr(csv.rfind('\n', csv.size() - 2) + 1), "1,1000,4.7016143e-05,0.30000001192092896\n");
  form->ShowLearningCurves();
  EXPECT_EQ(form->LearningCurvesWindow()->Text().axis, "total error");
}

// A run trained with a fixed learning rate says so in the curves, also when Reset Weights, a hand
// edit or a Go Back started it.
TEST_F(XorHistoryTest, ARunWithAFixedRateNamesItWhateverStartedIt) {
  ASSERT_TRUE(form->SetFixedLearnRate(0.5));
  Train(5);
  form->btnReset->Press();
  Train(2);
  ASSERT_TRUE(form->SetHandValue(DiagramHit{DiagramHit::Kind::Disc, 2, 0, -1}, "0.25"));
  Train(2);
  form->GoBackTo(6);
  Train(1);
  ASSERT_TRUE(form->SetFixedLearnRate(std::nullopt));
  Train(1);
  QStringList hover;
  const Curves& curves = form->LearningCurvesData();
  for (std::size_t k = 0; k < curves.Runs().size(); ++k) {
    const Curves::Run& run = curves.Runs()[k];
    hover
        << CurvePointText(curves, CurvePoint{k, run.first_round, run.errors[0]}, "round").section(':', 0, 0);
  }
  EXPECT_EQ(hover.join('\n').toStdString(),
            "run 1 (load, fixed learning rate 0.5), round 1\n"
            "run 2 (Reset Weights, fixed learning rate 0.5), round 6\n"
            "run 3 (hand edit, fixed learning rate 0.5), round 8\n"
            "run 4 (going back to round 6, fixed learning rate 0.5), round 7\n"
            "run 5 (adaptive learning rate), round 8");
}

// Undo takes back hand edits, an applied sample and a Go Back, the latest first, each to the window
// exactly as it stood; its command names what it takes back.
TEST_F(XorHistoryTest, UndoPutsTheWindowBackAsItStoodBeforeEachChange) {
  EXPECT_EQ(form->UndoCommand(), "&Undo");
  const Seen at_load = Now();                                // the start captions, an empty list
  const DiagramHit weight{DiagramHit::Kind::Line, 1, 0, 1};  // input 2 → hidden 1
  ASSERT_TRUE(form->SetHandValue(weight, "0.75"));
  EXPECT_EQ(form->UndoCommand(), "&Undo Hand Edit");
  Train(30);
  const Seen at30 = Now();
  form->ApplyOneSample(2);
  EXPECT_EQ(form->UndoCommand(), "&Undo Applied Sample");
  form->GoBackTo(12);
  ASSERT_TRUE(form->SetHandValue(weight, "-2"));

  form->Undo();
  EXPECT_EQ(form->XorNet().XorHidden[0].Weights[1], form->KeptRound(12)->net[2]);
  form->Undo();
  EXPECT_EQ(form->RoundCount(), 30);
  form->Undo();
  EXPECT_TRUE(Now() == at30);
  form->Undo();  // back before the first edit, and before the rounds trained since
  EXPECT_TRUE(Now() == at_load);
  EXPECT_EQ(form->UndoCommand(), "&Undo");
  const std::vector<std::string> last_starts = {form->LearningCurvesData().Runs().back().start};
  EXPECT_EQ(last_starts[0], "undoing a hand edit");
}

// The rounds a window keeps: a hundred thousand, each with the list its own round showed, in 8.8 MB.
TEST(XorRingTest, AHundredThousandRoundsFitInNineMegabytesAndTheOldestKeepsItsOwnList) {
  XorRound now;
  SnapshotHistory<XorRound, XorMoment> history(
      MainForm::kRoundsKept,
      {[&now](XorRound& kept) { kept = now; }, [&now](const XorRound& kept) { now = kept; },
       [](const XorRound& kept) { return std::optional(kept.errors[0]); }, [](XorMoment&) {},
       [](const XorMoment&) {}});
  for (long r = 1; r <= 100'010; ++r) {
    // As rounds usually are: the list shows the errors the round before closed with.
    now.list_errors = now.errors;
    now.errors[1] = static_cast<float>(r);
    now.learn_rate = 0.3 + static_cast<double>(r);
    history.CountRound();
    history.KeepRound();
  }
  EXPECT_EQ(history.FirstHeld(), 11);
  EXPECT_FALSE(history.Holds(10));
  // The oldest round held has its own errors and its own list, those round 10 closed with.
  EXPECT_EQ(history.Find(11)->errors[1], 11.0f);
  EXPECT_EQ(history.Find(11)->list_errors[1], 10.0f);
  EXPECT_EQ(history.Find(100'010)->list_errors[1], 100'009.0f);
  EXPECT_EQ(history.Find(50'000)->learn_rate, 50'000.3);
  EXPECT_EQ(sizeof(XorRound), 88u);
  EXPECT_LE(history.Bytes(), 9'000'000u);
}

// Every command that changes the network or its settings, given while a round lets other events
// run, waits for that round's end: the round trains, tests, charts and leaves the learning rate as
// it would without the command, which then takes effect.
class XorGateTest : public ::testing::Test {
 protected:
  struct Window {
    explicit Window(std::uint64_t seed) {
      random.Replay(seed);
      form = std::make_unique<MainForm>(net, random);
      form->Show();
    }
    Random random;
    Network net{random};
    std::unique_ptr<MainForm> form;
  };

  void SetUp() override {
    ResetEnded();
    SetEndHandler([] {});
    SetMessageBoxHandler([](const QString&, const QString&) {});
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    SessionFile::SetOpenDialog([this](QWidget*, const QString&) { return open; });
    // Files to open: another window's session, network and training table.
    Window other(99);
    Rounds(*other.form, 60);
    other.form->TrainData[2]->SetText("0.5");
    Write("other.bwxor", WriteXorSession(other.form->CaptureSession()));
    Write("other.net",
          WriteFannNetwork({other.form->XorNet().XorHidden[0], other.form->XorNet().XorHidden[1]},
                           {other.form->XorNet().XorOut}));
    Write("other.csv", "0,0,0.5\n0,1,0.5\n1,0,0.5\n1,1,0.5\n");
    other_net = Fields(other.form->XorNet());
    other_out = other.form->XorNet().XorOut.Weights;
  }
  void TearDown() override {
    SessionFile::SetOpenDialog({});
    SetEndHandler({});
    SetMessageBoxHandler({});
    ResetEnded();
  }
  void Write(const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  void Import(MainForm& form, const char* name, int command) {
    open = dir.filePath(name);
    form.File().ImportMenu->actions()[command]->trigger();
  }

  QTemporaryDir dir;
  QString open;
  std::vector<float> other_net;
  std::vector<float> other_out;  // its output neuron's weights
};

// The curve's point of a round: what the round charted and the learning rate it left.
std::pair<float, double> PointOf(const MainForm& form, std::int64_t round) {
  for (const Curves::Run& run : form.LearningCurvesData().Runs()) {
    if (round >= run.first_round && round <= run.LastRound())
      return {run.errors[round - run.first_round], run.learn_rates[round - run.first_round]};
  }
  return {-1, -1};
}

TEST_F(XorGateTest, EveryCommandThatChangesTheNetworkWaitsForTheRoundsEnd) {
  const DiagramHit weight{DiagramHit::Kind::Line, 1, 0, 1};  // input 2 → hidden 1
  struct Case {
    const char* name;
    std::function<void(MainForm&)> before;  // done to both windows before the round
    std::function<void(MainForm&)> command;
    std::function<void(MainForm& form, Network& net, const std::vector<float>& start)> after;
  };
  const auto nothing = [](MainForm&) {};
  const std::vector<Case> cases = {
      {"Open", nothing, [this](MainForm& f) { f.File().Open(dir.filePath("other.bwxor")); },
       [this](MainForm& f, Network&, const std::vector<float>&) {
         EXPECT_EQ(Fields(f.XorNet()), other_net);
         EXPECT_EQ(f.RoundCount(), 60);
         EXPECT_FALSE(f.File().Modified());
       }},
      {"Import network", nothing, [this](MainForm& f) { Import(f, "other.net", 0); },
       [this](MainForm& f, Network&, const std::vector<float>&) {
         EXPECT_EQ(f.XorNet().XorOut.Weights, other_out);
       }},
      {"Import table", nothing, [this](MainForm& f) { Import(f, "other.csv", 1); },
       [](MainForm& f, Network&, const std::vector<float>&) { EXPECT_EQ(f.TrainData[11]->Text(), "0.5"); }},
      {"hand edit", nothing, [&](MainForm& f) { EXPECT_TRUE(f.SetHandValue(weight, "0.75")); },
       [](MainForm& f, Network&, const std::vector<float>&) {
         EXPECT_EQ(f.XorNet().XorHidden[0].Weights[1], 0.75f);
       }},
      {"Undo", [&](MainForm& f) { EXPECT_TRUE(f.SetHandValue(weight, "0.75")); },
       [](MainForm& f) { f.Undo(); },
       [](MainForm& f, Network&, const std::vector<float>&) {
         EXPECT_EQ(f.RoundCount(), 3);  // back before the edit
         EXPECT_NE(f.XorNet().XorHidden[0].Weights[1], 0.75f);
       }},
      {"Run Again", nothing, [](MainForm& f) { f.RunAgainFromSameStart(); },
       [](MainForm& f, Network&, const std::vector<float>& start) { EXPECT_EQ(Fields(f.XorNet()), start); }},
      {"fixed learning rate", nothing, [](MainForm& f) { f.SetFixedLearnRate(2.0); },
       [](MainForm& f, Network& net, const std::vector<float>&) {
         EXPECT_EQ(net.LearnRate, 2.0);
         EXPECT_EQ(f.FixedLearnRate(), 2.0);
       }},
      {"Apply", nothing, [](MainForm& f) { f.ApplyOneSample(1); },
       [](MainForm& f, Network&, const std::vector<float>&) {
         EXPECT_EQ(f.LearningCurvesData().Runs().back().start, "one sample applied from Explain Step");
       }},
      {"Go Back", nothing, [](MainForm& f) { f.GoBackTo(2); },
       [](MainForm& f, Network&, const std::vector<float>&) { EXPECT_EQ(f.RoundCount(), 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(5), control(5);
    const std::vector<float> start = Fields(window.form->XorNet());
    for (Window* w : {&window, &control}) {
      Rounds(*w->form, 3);
      c.before(*w->form);
    }
    bool inside = false;
    QTimer::singleShot(0, window.form.get(), [&] {
      inside = window.form->RoundRunning();
      c.command(*window.form);
    });
    window.form->btnTrain->Press();
    control.form->btnTrain->Press();
    ASSERT_TRUE(inside) << "the command came during the round's yield";
    EXPECT_EQ(PointOf(*window.form, 4), PointOf(*control.form, 4));
    c.after(*window.form, window.net, start);
  }
}

// A change outside a round (a hand edit, its Undo, an import, an applied sample) runs the test, so
// the output column and the total error show the network as it stands; the sorted list and the chart
// wait for the next round.
TEST_F(XorGateTest, AfterAChangeOutsideARoundTheLabelsShowTheNetworkAsItStands) {
  const DiagramHit weight{DiagramHit::Kind::Line, 1, 0, 1};  // input 2 → hidden 1
  // A network whose every weight and bias is 0 answers 0.5 to every pair: each row misses its
  // target (0.1 or 0.9) by 0.4, twice that is .8000.
  Write("zero.net", WriteFannNetwork({Neuron{0, {0, 0}}, Neuron{0, {0, 0}}}, {Neuron{0, {0, 0}}}));
  struct Case {
    const char* name;
    std::function<void(MainForm&)> command;
    const char* total;  // the total error expected, when known without the window's arithmetic
  };
  const std::vector<Case> cases = {
      {"hand edit", [&](MainForm& f) { ASSERT_TRUE(f.SetHandValue(weight, "-6")); }, nullptr},
      {"its Undo",
       [&](MainForm& f) {
         ASSERT_TRUE(f.SetHandValue(weight, "-6"));
         f.TrainData[2]->SetText("0.5");  // a target typed meanwhile counts too
         f.Undo();
       },
       nullptr},
      {"Import network", [this](MainForm& f) { Import(f, "zero.net", 0); }, ".8000"},
      {"Import table", [this](MainForm& f) { Import(f, "other.csv", 1); }, nullptr},
      {"Apply", [](MainForm& f) { f.ApplyOneSample(1); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(5);
    MainForm& f = *window.form;
    Rounds(f, 3);
    const QImage chart = f.picError->Image();
    QStringList list;
    for (int i = 0; i < 4; ++i)
      list << f.List1->List(i);
    QStringList before;
    for (Label* l : {f.lblNetOut[0], f.lblNetOut[1], f.lblNetOut[2], f.lblNetOut[3], f.lblTotError})
      before << l->Caption();
    c.command(f);
    QStringList shown;
    for (Label* l : {f.lblNetOut[0], f.lblNetOut[1], f.lblNetOut[2], f.lblNetOut[3], f.lblTotError})
      shown << l->Caption();
    EXPECT_NE(shown, before);
    if (c.total) {
      EXPECT_EQ(shown, (QStringList{".8000", ".8000", ".8000", ".8000", c.total}));
    }
    // What the window's own test says of the network now.
    f.btnTest->Press();
    QStringList tested;
    for (Label* l : {f.lblNetOut[0], f.lblNetOut[1], f.lblNetOut[2], f.lblNetOut[3], f.lblTotError})
      tested << l->Caption();
    EXPECT_EQ(shown, tested);
    QStringList list_now;
    for (int i = 0; i < 4; ++i)
      list_now << f.List1->List(i);
    EXPECT_EQ(list_now, list);
    EXPECT_TRUE(f.picError->Image() == chart);
  }
}

// An open Explain Step shows an imported or opened network at once, not a frame later.
TEST_F(XorGateTest, ExplainStepFollowsANetworkFromAFileAtOnce) {
  Write("zero.net", WriteFannNetwork({Neuron{0, {0, 0}}, Neuron{0, {0, 0}}}, {Neuron{0, {0, 0}}}));
  Window window(5);
  MainForm& f = *window.form;
  Rounds(f, 3);
  f.OpenExplainStep();
  Import(f, "zero.net", 0);
  ASSERT_TRUE(f.ExplainStep()->Sample().has_value());
  EXPECT_EQ(f.ExplainStep()->Sample()->before[2].Weights, (std::vector<float>{0, 0}));
  f.File().Open(dir.filePath("other.bwxor"));
  EXPECT_EQ(f.ExplainStep()->Sample()->before[2].Weights, other_out);
}

// The status bar names the round the window shows and the rate its next round trains with: 4 before
// the first round, and the rate a round left after going back to it.
TEST_F(XorHistoryTest, TheStatusBarFollowsGoingBackAndNamesTheNextRoundsRate) {
  EXPECT_EQ(form->StatusShown(), QString::fromUtf8("round 0 \u00b7 learning rate 4.0000"));
  Train(10);
  const QString at10 = form->StatusShown();
  Train(10);
  ASSERT_NE(form->StatusShown(), at10);
  form->GoBackTo(10);
  EXPECT_EQ(form->StatusShown(), at10);
  Train(10);
  form->ShowLearningCurves();
  form->LearningCurvesWindow()->GoBack(10);  // a click on the curve's point
  EXPECT_EQ(form->StatusShown(), at10);
  Train(1);
  EXPECT_TRUE(form->StatusShown().startsWith("round 11 "));
  form->btnReset->Press();
  EXPECT_EQ(form->StatusShown(), QString::fromUtf8("round 11 \u00b7 learning rate 4.0000"));
}

// Edit ▸ Undo names what it takes back, and is greyed while there is nothing to take back.
TEST_F(XorHistoryTest, UndoIsGreyedWhenEmptyAndNamesItsChange) {
  QAction* undo = nullptr;
  for (QAction* a : form->EditMenu()->actions()) {
    if (a->shortcut() == QKeySequence::Undo) undo = a;
  }
  ASSERT_NE(undo, nullptr);
  const auto shown = [&] {
    emit form->EditMenu()->aboutToShow();
    return std::pair{undo->text(), undo->isEnabled()};
  };
  EXPECT_EQ(shown(), std::pair(QString("&Undo"), false));
  Train(5);
  EXPECT_EQ(shown(), std::pair(QString("&Undo"), false));
  ASSERT_TRUE(form->SetHandValue(DiagramHit{DiagramHit::Kind::Disc, 2, 0, -1}, "0.25"));
  EXPECT_EQ(shown(), std::pair(QString("&Undo Hand Edit"), true));
  form->GoBackTo(3);
  EXPECT_EQ(shown(), std::pair(QString("&Undo Go Back"), true));
  undo->trigger();
  undo->trigger();
  EXPECT_EQ(shown(), std::pair(QString("&Undo"), false));
}

}  // namespace
}  // namespace bw
