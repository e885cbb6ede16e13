#include "xor/main_form.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/color.h"
#include "ui/error_chart.h"
#include "ui/net_diagram.h"
#include "ui/program.h"

namespace bw {
namespace {

const char* const kXorTable[12] = {"0", "0", "0.1", "0", "1", "0.9", "1", "0", "0.9", "1", "1", "0.1"};

bool SameNeuron(const Neuron& a, const Neuron& b) {
  return a.Bias == b.Bias && a.Weights == b.Weights && a.Output == b.Output && a.Delta == b.Delta;
}

// Runs the event loop for about ms milliseconds, so that timers tick.
void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnded();
    SetEndHandler([this] { ++ends; });
    SetMessageBoxHandler([this](const QString&, const QString&) { ++boxes; });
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

  XorNetwork& Xor() { return form->XorNet(); }

  // A fresh canvas of picture's size with the given drawing, to compare whole images with.
  template <class Draw>
  QImage Reference(const Canvas& picture, Draw draw) {
    Canvas canvas(nullptr, picture.geometry());
    canvas.SetBackColor(picture.BackColor());
    canvas.SetForeColor(picture.ForeColor());
    draw(canvas);
    return canvas.Image();
  }

  QImage XorDiagram() {
    return Reference(*form->picNetork, [this](Canvas& c) {
      DrawXorNet(c, Xor().XorHidden[0], Xor().XorHidden[1], Xor().XorOut);
    });
  }

  QImage EngineDiagram(const Network& engine) {
    return Reference(*form->picNet, [&](Canvas& c) {
      c.Cls();
      DrawNet(c, engine, 0, RoundToInt32(c.ScaleWidth()), 0, RoundToInt32(c.ScaleHeight()));
    });
  }

  // A second engine and XOR network that replay training by hand, starting from the form's network.
  struct Replica {
    explicit Replica(const XorNetwork& from) : xn(engine) {
      engine.DimensionNet(2, 2, 1);
      xn.XorHidden = from.XorHidden;
      xn.XorOut = from.XorOut;
    }
    void Train(int times, double x1, double x2, double target) {
      for (int i = 0; i < times; ++i)
        xn.XorTrainSample(x1, x2, target);
    }
    bool SameWeights(const XorNetwork& other) const {
      for (int i = 0; i < 2; ++i) {
        if (xn.XorHidden[i].Weights != other.XorHidden[i].Weights) return false;
        if (xn.XorHidden[i].Bias != other.XorHidden[i].Bias) return false;
      }
      return xn.XorOut.Weights == other.XorOut.Weights && xn.XorOut.Bias == other.XorOut.Bias;
    }
    Random random{1};
    Network engine{random};
    XorNetwork xn;
  };

  std::vector<std::string> ListEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i < form->List1->ListCount(); ++i)
      entries.push_back(form->List1->List(i).toStdString());
    return entries;
  }

  Random random{2024};
  Network net{random};
  std::unique_ptr<MainForm> form;
  int ends = 0;
  int boxes = 0;
};

TEST_F(MainFormTest, LoadLeavesTheStartState) {
  EXPECT_EQ(form->windowTitle(), "Basic Neural Network");
  EXPECT_EQ(form->OuterWidthTwips(), 702 * 15);
  EXPECT_EQ(form->OuterHeightTwips(), 520 * 15);
  // The designed client area keeps its size and its place on the screen between the menu bar and the
  // status bar; the window grows by their heights.
  EXPECT_EQ(form->Area()->size(), QSize(694, 492));
  EXPECT_EQ(form->Area()->mapToGlobal(QPoint(0, 0)), QPoint(3, 22));
  EXPECT_EQ(form->size(), QSize(694, 492 + form->MenuBar()->height() + form->StatusBar()->height()));
  EXPECT_EQ(form->Area()->y(), form->MenuBar()->height());
  EXPECT_GT(form->MenuBar()->height(), 0);
  EXPECT_GT(form->StatusBar()->height(), 0);
  EXPECT_EQ(form->minimumSize(), form->maximumSize());  // the user cannot resize it
  EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  for (int cell = 0; cell < 12; ++cell)
    EXPECT_EQ(form->TrainData[cell]->Text(), kXorTable[cell]) << cell;
  for (Label* l : form->lblNetOut)
    EXPECT_EQ(l->Caption(), "");
  EXPECT_EQ(form->lblTotError->Caption(), "lblTotError");
  EXPECT_EQ(form->lblLearnRate->Caption(), "lblLearnRate");
  EXPECT_EQ(form->List1->ListCount(), 0);
  EXPECT_EQ(form->continuous->Caption(), "Continuous");
  EXPECT_FALSE(form->tmrContinuous->Enabled());
  EXPECT_EQ(form->tmrContinuous->Interval(), 1);
  EXPECT_FALSE(form->btnTest->isVisible());
  EXPECT_EQ(form->btnTrain->Caption(), "Train");
  EXPECT_EQ(form->btnReset->Caption(), "Reset Weights");
  EXPECT_EQ(form->btnXOR->Caption(), "XOR");
  EXPECT_EQ(form->Command1->Caption(), "Create");
  EXPECT_EQ(form->Command2->Caption(), "Copy");
  EXPECT_EQ(form->Label26->Caption(), "Training Data Table");
  EXPECT_EQ(form->Label27->Caption(), "Output Data Table");
  EXPECT_EQ(form->Label9->Caption(), "Train 4");

  // The chart shows only its background.
  const QImage& chart = form->picError->Image();
  for (int x = 0; x < chart.width(); x += 7) {
    for (int y = 0; y < chart.height(); y += 5) {
      ASSERT_EQ(FromQColor(chart.pixelColor(x, y)), Rgb(192, 192, 192)) << x << "," << y;
    }
  }

  // The engine is 2-2-1 with zeros, the network random with zero deltas, the learning rate 0.
  EXPECT_EQ(net.LearnRate, 0);
  ASSERT_EQ(net.HiddenLayer.size(), 2u);
  ASSERT_EQ(net.OutputLayer.size(), 1u);
  Neuron zero;
  zero.Weights = {0, 0};
  for (const Neuron& n : net.HiddenLayer)
    EXPECT_TRUE(SameNeuron(n, zero));
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], zero));
  EXPECT_EQ(net.Inputs, (std::vector<std::int32_t>{0, 0}));
  for (const Neuron* n : {&Xor().XorHidden[0], &Xor().XorHidden[1], &Xor().XorOut}) {
    EXPECT_EQ(n->Delta, 0);
    EXPECT_NE(n->Weights, zero.Weights);
  }
  EXPECT_EQ(form->picNetork->Image(), XorDiagram());
  EXPECT_EQ(form->picNet->Image(), EngineDiagram(net));

  // The Train button has the focus, and the tab order runs through the table to Copy.
  EXPECT_EQ(form->focusWidget(), form->btnTrain);
  form->activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), form.get());
  EXPECT_EQ(QApplication::focusWidget(), form->btnTrain);
  std::vector<QWidget*> order{form->btnTrain};
  order.insert(order.end(), form->TrainData.begin(), form->TrainData.end());
  order.insert(order.end(), {form->btnXOR, form->btnTest, form->btnReset, form->picNetork, form->picError,
                             form->continuous, form->List1, form->picNet, form->Command1, form->Command2});
  // Walk the focus chain once round, keeping only these controls (a list box's inner parts also sit in it).
  std::vector<QWidget*> chain;
  QWidget* w = form->btnTrain;
  do {
    if (std::find(order.begin(), order.end(), w) != order.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != form->btnTrain);
  EXPECT_EQ(chain, order);
  for (QWidget* stop : order)
    EXPECT_NE(stop->focusPolicy() & Qt::TabFocus, 0) << stop->metaObject()->className();
}

TEST_F(MainFormTest, ControlsSitWhereTheDesignPutsThem) {
  EXPECT_EQ(form->picNetork->geometry(), QRect(6, 9, 393, 203));
  EXPECT_EQ(form->picError->geometry(), QRect(6, 211, 292, 61));
  EXPECT_EQ(form->picNet->geometry(), QRect(304, 252, 393, 202));
  EXPECT_EQ(form->btnTrain->geometry(), QRect(175, 274, 67, 31));
  EXPECT_EQ(form->TrainData[0]->geometry(), QRect(95, 368, 25, 22));
  EXPECT_EQ(form->TrainData[5]->geometry(), QRect(173, 394, 25, 22));
  EXPECT_EQ(form->TrainData[10]->geometry(), QRect(130, 444, 25, 22));
  EXPECT_EQ(form->TrainData[11]->geometry(), QRect(173, 443, 25, 22));
  EXPECT_EQ(form->lblNetOut[2]->geometry(), QRect(486, 146, 90, 15));
  EXPECT_EQ(form->List1->geometry(), QRect(575, 94, 86, 82));
  EXPECT_EQ(form->picNetork->BackColor(), SysColor::InactiveBorder);
  EXPECT_TRUE(form->picNetork->AutoRedraw);
  EXPECT_EQ(form->picError->BackColor(), Rgb(192, 192, 192));
  EXPECT_EQ(form->picError->ForeColor(), Rgb(64, 64, 64));
  EXPECT_FALSE(form->picError->AutoRedraw);
  EXPECT_TRUE(form->picNet->AutoRedraw);
  EXPECT_TRUE(form->Label26->font().bold());
  EXPECT_TRUE(form->TrainData[3]->font().bold());
  EXPECT_FALSE(form->lblNetOut[0]->font().bold());
  EXPECT_EQ(form->Label24->Caption(), "1");
  EXPECT_EQ(form->Label23->Caption(), "0");
  EXPECT_EQ(FromQColor(form->Label19->palette().color(QPalette::Window)), SysColor::Window);
}

TEST_F(MainFormTest, XorRestoresTheTableAfterEdits) {
  for (int cell = 0; cell < 12; ++cell)
    form->TrainData[cell]->SetText(QString("edit %1").arg(cell));
  form->btnXOR->Press();
  for (int cell = 0; cell < 12; ++cell)
    EXPECT_EQ(form->TrainData[cell]->Text(), kXorTable[cell]) << cell;
}

TEST_F(MainFormTest, ResetWeightsZeroesRateAndDeltasAndRedrawsOnlyTheDiagram) {
  form->btnTrain->Press();
  ASSERT_NE(Xor().XorOut.Delta, 0);
  const XorNetwork before = Xor();
  const Network engine_before = net;
  const QString total = form->lblTotError->Caption();
  const QImage chart = form->picError->Image();

  form->btnReset->Press();
  EXPECT_EQ(net.LearnRate, 0);
  for (const Neuron* n : {&Xor().XorHidden[0], &Xor().XorHidden[1], &Xor().XorOut}) {
    EXPECT_EQ(n->Delta, 0);
    for (float w : n->Weights) {
      EXPECT_GE(w, -0.5f);
      EXPECT_LT(w, 0.5f);
    }
  }
  EXPECT_NE(Xor().XorOut.Weights, before.XorOut.Weights);
  EXPECT_EQ(Xor().XorOut.Output, before.XorOut.Output);  // outputs stay
  EXPECT_EQ(form->picNetork->Image(), XorDiagram());
  // Engine, labels, list and chart stay as they were.
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], engine_before.OutputLayer[0]));
  EXPECT_EQ(form->lblTotError->Caption(), total);
  EXPECT_EQ(form->List1->ListCount(), 4);
  EXPECT_EQ(form->picError->Image(), chart);
}

TEST_F(MainFormTest, CreateDrawsTheAllZeroNetworkAndCopyReplacesIt) {
  form->btnTrain->Press();
  form->btnTrain->Press();
  form->Command1->Press();
  Neuron zero;
  zero.Weights = {0, 0};
  for (const Neuron& n : net.HiddenLayer)
    EXPECT_TRUE(SameNeuron(n, zero));
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], zero));
  EXPECT_EQ(form->picNet->Image(), EngineDiagram(net));
  // All zero: every line blue at width 1 and blue bias discs (inner 389 x 198: columns 65, 195, 324).
  const QImage& img = form->picNet->Image();
  EXPECT_EQ(FromQColor(img.pixelColor(130, 50)), Rgb(0, 0, 255));        // input 1 to hidden 1
  EXPECT_EQ(FromQColor(img.pixelColor(130, 51)), SysColor::ButtonFace);  // one pixel wide
  EXPECT_EQ(FromQColor(img.pixelColor(195, 149)), Rgb(0, 0, 255));       // hidden 2's bias disc
  EXPECT_EQ(FromQColor(img.pixelColor(324, 99)), Rgb(0, 0, 255));        // the output's bias disc

  form->btnTrain->Press();
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], Xor().XorOut));
  EXPECT_EQ(form->picNet->Image(), EngineDiagram(net));
}

TEST_F(MainFormTest, CopyBeforeAnyRoundDrawsTheStartNetwork) {
  form->Command2->Press();
  EXPECT_TRUE(SameNeuron(net.HiddenLayer[0], Xor().XorHidden[0]));
  EXPECT_TRUE(SameNeuron(net.HiddenLayer[1], Xor().XorHidden[1]));
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], Xor().XorOut));
  EXPECT_EQ(form->picNet->Image(), EngineDiagram(net));
  // The line from input 1 to hidden 1 shows the sign of that weight, as in the XOR diagram.
  const std::int32_t scaled = RoundToInt32(Xor().XorHidden[0].Weights[0] * -2.0);
  const Color expected = scaled < 0 ? Rgb(0, 255, 0) : scaled > 0 ? Rgb(255, 0, 0) : Rgb(0, 0, 255);
  EXPECT_EQ(FromQColor(form->picNet->Image().pixelColor(130, 50)), expected);
  const int x = RoundToInt32(form->picNetork->ScaleWidth() * 0.3);  // between input 1 and hidden 1
  const int y = RoundToInt32(form->picNetork->ScaleHeight() * 0.15);
  EXPECT_EQ(FromQColor(form->picNetork->Image().pixelColor(x, y)), expected);
}

// All outputs 0.5: every row error is .8000, so rows 3 and 2 train, 32 and 24 times, at the rate 4.
TEST_F(MainFormTest, FirstRoundTrainsTheTwoLastRowsAtRateFour) {
  Xor().ClearXor();
  Replica replica(Xor());
  replica.engine.LearnRate = 4;
  replica.Train(32, 1, 1, 0.1);
  replica.Train(24, 1, 0, 0.9);

  form->btnTrain->Press();
  EXPECT_EQ(ListEntries(), (std::vector<std::string>{".8000 0", ".8000 1", ".8000 2", ".8000 3"}));
  EXPECT_TRUE(replica.SameWeights(Xor()));
  EXPECT_EQ(form->RoundCount(), 1);

  // The second test's errors are shown; the rate is the total read back plus the single 0.3.
  const double total = LeadingNumber(form->lblTotError->Caption().toStdString());
  EXPECT_GT(total, 0);
  EXPECT_EQ(net.LearnRate, total + 0.30000001192092896);
  EXPECT_EQ(form->lblLearnRate->Caption().toStdString(), FormatNumber(net.LearnRate, "###.000"));
  double worst = 0;
  for (int r = 0; r < 4; ++r)
    worst = std::max(worst, LeadingNumber(form->lblNetOut[r]->Caption().toStdString()));
  EXPECT_EQ(worst, total);
  EXPECT_EQ(form->picNetork->Image(), XorDiagram());
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], Xor().XorOut));  // the Copy ran
  // The chart gained a column at its right edge.
  const QImage& chart = form->picError->Image();
  EXPECT_NE(FromQColor(chart.pixelColor(chart.width() - 1, chart.height() - 1)), Rgb(192, 192, 192));
  EXPECT_EQ(FromQColor(chart.pixelColor(chart.width() - 2, chart.height() - 1)), Rgb(192, 192, 192));

  // The next round trains at that rate, not at 4: its test puts rows 3 and 0 last.
  Replica next(Xor());
  next.engine.LearnRate = net.LearnRate;
  next.Train(32, 1, 1, 0.1);
  next.Train(24, 0, 0, 0.1);
  form->btnTrain->Press();
  EXPECT_EQ(ListEntries(), (std::vector<std::string>{".0449 1", ".0474 2", "1.5490 0", "1.5586 3"}));
  EXPECT_TRUE(next.SameWeights(Xor()));
}

// Rounds redraw only what changed in the two diagrams. After every round both show what a fresh
// drawing of the networks shows, pen included: across a reset, an emptied engine, and pictures
// drawn on from elsewhere in between.
TEST_F(MainFormTest, EveryRoundsDiagramsEqualFreshDrawings) {
  const auto same_pen = [](const Canvas& a, const Canvas& b) {
    return a.ForeColor() == b.ForeColor() && a.DrawWidth() == b.DrawWidth();
  };
  for (int round = 0; round < 200; ++round) {
    if (round == 40) form->btnReset->Press();
    if (round == 190) {
      form->picNetork->Line(0, 0, 60, 40);
      form->picNet->Cls();
    }
    if (round == 90) form->Command1->Press();
    form->btnTrain->Press();
    ASSERT_EQ(form->picNetork->Image(), XorDiagram()) << "round " << round;
    ASSERT_EQ(form->picNet->Image(), EngineDiagram(net)) << "round " << round;
    Canvas xor_pen(nullptr, form->picNetork->geometry());
    DrawXorNet(xor_pen, Xor().XorHidden[0], Xor().XorHidden[1], Xor().XorOut);
    ASSERT_TRUE(same_pen(*form->picNetork, xor_pen)) << "round " << round;
    Canvas engine_pen(nullptr, form->picNet->geometry());
    DrawNet(engine_pen, net, 0, RoundToInt32(engine_pen.ScaleWidth()), 0, RoundToInt32(engine_pen.ScaleHeight()));
    ASSERT_TRUE(same_pen(*form->picNet, engine_pen)) << "round " << round;
  }
}

// Errors of 10 or more sort by their text, so 12.0000 comes before 9.0000 and row 2 counts as worst.
TEST_F(MainFormTest, ErrorsSortByTheirText) {
  Xor().ClearXor();
  form->TrainData[5]->SetText("6.5");  // row 1: |6.5 - 0.5| x 2 = 12
  form->TrainData[8]->SetText("5");    // row 2: 9
  Replica replica(Xor());
  replica.engine.LearnRate = 4;
  replica.Train(32, 1, 0, 5);
  replica.Train(24, 0, 1, 6.5);

  form->btnTrain->Press();
  EXPECT_EQ(ListEntries(), (std::vector<std::string>{".8000 0", ".8000 3", "12.0000 1", "9.0000 2"}));
  EXPECT_TRUE(replica.SameWeights(Xor()));
}

// Row 0's inputs changed to 1 and 1 and its target to 5: the test still evaluates (0, 0) for row 0,
// while the round trains row 0 with (1, 1).
TEST_F(MainFormTest, TestIgnoresInputCellsWhileTheRoundTrainsWithThem) {
  Xor().ClearXor();
  form->TrainData[0]->SetText("1");
  form->TrainData[1]->SetText("1");
  form->TrainData[2]->SetText("5");
  Replica replica(Xor());
  replica.engine.LearnRate = 4;
  replica.Train(32, 1, 1, 5);    // "9.0000 0" sorts last
  replica.Train(24, 1, 1, 0.1);  // then ".8000 3"

  form->btnTrain->Press();
  EXPECT_EQ(ListEntries(), (std::vector<std::string>{".8000 1", ".8000 2", ".8000 3", "9.0000 0"}));
  EXPECT_TRUE(replica.SameWeights(Xor()));
  const double out = Xor().XorForward(0, 0);
  EXPECT_EQ(form->lblNetOut[0]->Caption().toStdString(),
            FormatNumber(ToSingle(std::fabs(5 - out) * 2), "##.0000"));
}

TEST_F(MainFormTest, LettersOnlyTargetCountsAsZeroInTheTest) {
  form->TrainData[5]->SetText("abc");
  form->btnTest->Press();
  const double out = Xor().XorForward(0, 1);
  EXPECT_EQ(form->lblNetOut[1]->Caption().toStdString(), FormatNumber(ToSingle(out * 2), "##.0000"));
  // A leading number counts as itself.
  form->TrainData[5]->SetText("0.9xyz");
  form->btnTest->Press();
  EXPECT_EQ(form->lblNetOut[1]->Caption().toStdString(),
            FormatNumber(ToSingle(std::fabs(0.9 - out) * 2), "##.0000"));
}

// A row with a cell that is not a number is skipped by a round, and the cell is marked until it holds a
// number.
TEST_F(MainFormTest, RowWithACellThatIsNotANumberIsSkippedAndMarked) {
  Xor().ClearXor();
  const QPalette normal = form->TrainData[11]->palette();
  form->TrainData[11]->SetText("abc");  // row 3's error is then 1.0000: trained first
  form->TrainData[9]->SetText(" ");
  Replica replica(Xor());
  replica.engine.LearnRate = 4;
  replica.Train(24, 1, 0, 0.9);  // only row 2 trains

  form->btnTrain->Press();
  EXPECT_EQ(ListEntries().back(), "1.0000 3");
  EXPECT_TRUE(replica.SameWeights(Xor()));
  EXPECT_EQ(form->RoundCount(), 1);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(form->TrainData[11]->toolTip(),
            "Train 4, target: \"abc\" is not a number, so this row is not trained");
  EXPECT_EQ(form->TrainData[9]->toolTip(), "Train 4, input 1: the cell is empty, so this row is not trained");
  EXPECT_TRUE(form->TrainData[10]->toolTip().isEmpty());
  EXPECT_EQ(form->TrainData[11]->palette().color(QPalette::Text), QColor(Qt::red));

  form->TrainData[11]->SetText("0.x");  // still marked while the cell is not a number
  EXPECT_FALSE(form->TrainData[11]->toolTip().isEmpty());
  form->TrainData[11]->SetText("0.1");
  EXPECT_TRUE(form->TrainData[11]->toolTip().isEmpty());
  EXPECT_EQ(form->TrainData[11]->palette().color(QPalette::Text), normal.color(QPalette::Text));
  form->btnXOR->Press();
  EXPECT_TRUE(form->TrainData[9]->toolTip().isEmpty());
}

// A total error that is not a number is charted as the worst one, never as a perfect 0.
TEST_F(MainFormTest, InfiniteTotalErrorIsChartedAsTheWorst) {
  form->TrainData[2]->SetText("3e38");  // twice its distance from any output is beyond single precision
  form->btnTrain->Press();
  EXPECT_EQ(form->lblTotError->Caption(), "Infinity");
  const QImage& chart = form->picError->Image();
  ASSERT_EQ(chart.size(), QSize(288, 57));
  for (int y = 0; y < 57; ++y)
    EXPECT_EQ(FromQColor(chart.pixelColor(287, y)), Rgb(255, 0, 60)) << y;
  // The learning rate still follows the label's text, which reads as 0.
  EXPECT_EQ(form->lblLearnRate->Caption(), ".300");
  EXPECT_EQ(net.LearnRate, static_cast<double>(0.3f));
}

// A target no output can reach is marked amber as soon as it is typed; a network gone to NaN says so
// on the total error until Reset Weights.
TEST_F(MainFormTest, UnreachableTargetIsAmberAndDivergenceIsSaid) {
  const QColor normal = form->TrainData[2]->palette().color(QPalette::Text);
  form->TrainData[2]->SetText("10");
  EXPECT_EQ(form->TrainData[2]->palette().color(QPalette::Text), QColor(210, 130, 0));
  EXPECT_EQ(form->TrainData[2]->toolTip(),
            "Train 1, target: an output lies between 0 and 1, so the target 10 can never be reached and "
            "pushes the weights without bound");
  EXPECT_TRUE(form->lblTotError->toolTip().isEmpty());
  for (int i = 0; i < 20; ++i)
    form->btnTrain->Press();
  EXPECT_EQ(form->lblTotError->Caption(), "NaN");
  EXPECT_EQ(form->lblTotError->toolTip(),
            "The network has diverged: its weights are no longer finite numbers. Reset Weights starts it "
            "again.");

  form->btnReset->Press();
  EXPECT_TRUE(form->lblTotError->toolTip().isEmpty());
  EXPECT_EQ(form->TrainData[2]->palette().color(QPalette::Text), QColor(210, 130, 0));  // still 10
  form->btnTrain->Press();
  EXPECT_NE(form->lblTotError->Caption(), "NaN");
  EXPECT_TRUE(form->lblTotError->toolTip().isEmpty());

  form->btnXOR->Press();
  EXPECT_TRUE(form->TrainData[2]->toolTip().isEmpty());
  EXPECT_EQ(form->TrainData[2]->palette().color(QPalette::Text), normal);
}

// Only a target cell holding a number outside [0, 1] is amber; a cell that is not a number is red.
TEST_F(MainFormTest, AmberMarksFollowTheCellText) {
  const QColor amber(210, 130, 0);
  const QColor normal = form->TrainData[0]->palette().color(QPalette::Text);
  const QColor red(Qt::red);
  struct Case {
    int cell;
    const char* text;
    QColor colour;
  };
  const Case cases[] = {
      {2, "-8", amber},      {2, "1.0001", amber}, {2, "1e30", amber}, {2, "1", normal},
      {2, "0", normal},      {2, "-0", normal},    {2, "10x", red},  // not a number: red, not amber
      {0, "10", normal},                                             // an input may be any number
      {11, " -0.5 ", amber},
  };
  for (const Case& c : cases) {
    form->TrainData[c.cell]->SetText(c.text);
    EXPECT_EQ(form->TrainData[c.cell]->palette().color(QPalette::Text), c.colour) << c.text;
    EXPECT_EQ(form->TrainData[c.cell]->toolTip().isEmpty(), c.colour == normal) << c.text;
  }
  form->TrainData[11]->SetText("abc");
  EXPECT_EQ(form->TrainData[11]->palette().color(QPalette::Text), red);
  form->TrainData[11]->SetText("2");
  EXPECT_EQ(form->TrainData[11]->palette().color(QPalette::Text), amber);
}

// Marks follow each cell's text whenever it changes, in every row, whether a round trains the row
// or not: no mark outlives the text it was made for.
TEST_F(MainFormTest, MarksFollowTheTextOfEveryRow) {
  const QColor normal = form->TrainData[0]->palette().color(QPalette::Text);
  const auto tip = [&](int r) { return form->TrainData[3 * r + 2]->toolTip(); };
  const auto colour = [&](int r) { return form->TrainData[3 * r + 2]->palette().color(QPalette::Text); };
  for (int r = 0; r < 4; ++r)
    form->TrainData[3 * r + 2]->SetText("abc");
  form->btnTrain->Press();  // only the two worst rows try to train
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(colour(r), QColor(Qt::red)) << r;
    EXPECT_EQ(tip(r),
              QString("Train %1, target: \"abc\" is not a number, so this row is not trained").arg(r + 1));
  }
  // Emptied, a cell says so instead of naming the text it no longer holds.
  for (int r = 0; r < 4; ++r) {
    form->TrainData[3 * r + 2]->SetText("");
    EXPECT_EQ(tip(r), QString("Train %1, target: the cell is empty, so this row is not trained").arg(r + 1));
  }
  for (int r = 0; r < 4; ++r) {
    form->TrainData[3 * r + 2]->SetText(kXorTable[3 * r + 2]);
    EXPECT_EQ(colour(r), normal) << r;
    EXPECT_TRUE(tip(r).isEmpty()) << r;
  }
  form->TrainData[4]->SetText("1 1");  // an input cell too
  EXPECT_EQ(form->TrainData[4]->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(form->TrainData[4]->toolTip(),
            "Train 2, input 2: \"1 1\" is not a number, so this row is not trained");
  form->btnTrain->Press();
  form->TrainData[4]->SetText("1");
  EXPECT_EQ(form->TrainData[4]->palette().color(QPalette::Text), normal);
  EXPECT_TRUE(form->TrainData[4]->toolTip().isEmpty());
}

// Save Picture As offers each picture under a name that says which window and picture it is.
TEST_F(MainFormTest, PicturesAreOfferedUnderNamesAUserKnows) {
  QStringList offered;
  Canvas::SetSaveDialog([&](QWidget*, const QString& suggested) {
    offered << QFileInfo(suggested).fileName();
    return QString();
  });
  for (Canvas* picture : {form->picNetork, form->picError, form->picNet})
    picture->SavePictureAs();
  Canvas::SetSaveDialog({});
  EXPECT_EQ(offered, (QStringList{"xor-network.png", "xor-error-chart.png", "xor-engine-network.png"}));
}

TEST_F(MainFormTest, ContinuousTogglesTimerAndCaption) {
  form->continuous->Press();
  EXPECT_TRUE(form->tmrContinuous->Enabled());
  EXPECT_EQ(form->continuous->Caption(), "stop");
  RunEventsFor(200);
  EXPECT_GT(form->RoundCount(), 0);
  EXPECT_FALSE(form->RoundRunning());
  form->continuous->Press();
  EXPECT_FALSE(form->tmrContinuous->Enabled());
  EXPECT_EQ(form->continuous->Caption(), "Continuous");
  const long rounds = form->RoundCount();
  RunEventsFor(50);
  EXPECT_EQ(form->RoundCount(), rounds);
}

// A Train click handled during the round's yield does not start a round inside it.
TEST_F(MainFormTest, TrainClickDuringTheYieldIsDropped) {
  QMetaObject::invokeMethod(form->btnTrain, "click", Qt::QueuedConnection);
  form->btnTrain->Press();
  EXPECT_EQ(form->RoundCount(), 1);
  QApplication::processEvents();
  EXPECT_EQ(form->RoundCount(), 1);
}

// A timer tick that falls due during the yield is dropped too (a zero interval makes it fall due).
TEST_F(MainFormTest, TickDuringTheYieldIsDropped) {
  form->continuous->Press();
  form->tmrContinuous->SetInterval(0);
  form->btnTrain->Press();
  EXPECT_EQ(form->RoundCount(), 1);
  form->continuous->Press();
}

// Reset during the yield: the rest of the round tests, draws and copies the new random network.
TEST_F(MainFormTest, ResetDuringTheYieldGivesTheRestOfTheRoundANewNetwork) {
  QMetaObject::invokeMethod(form->btnReset, "click", Qt::QueuedConnection);
  form->btnTrain->Press();
  EXPECT_EQ(form->RoundCount(), 1);
  for (const Neuron* n : {&Xor().XorHidden[0], &Xor().XorHidden[1], &Xor().XorOut})
    EXPECT_EQ(n->Delta, 0);
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], Xor().XorOut));
  EXPECT_TRUE(SameNeuron(net.HiddenLayer[1], Xor().XorHidden[1]));
  EXPECT_EQ(form->picNetork->Image(), XorDiagram());
  const double total = LeadingNumber(form->lblTotError->Caption().toStdString());
  EXPECT_EQ(net.LearnRate, total + 0.30000001192092896);
  const double out = Xor().XorForward(1, 1);  // the shown errors are the new network's
  EXPECT_EQ(form->lblNetOut[3]->Caption().toStdString(),
            FormatNumber(ToSingle(std::fabs(0.1 - out) * 2), "##.0000"));

  // Reset between rounds: the next round trains at 4 again.
  form->btnReset->Press();
  Replica replica(Xor());
  replica.engine.LearnRate = 4;
  form->btnTest->Press();
  form->List1->Clear();
  for (int r = 0; r < 4; ++r)
    form->List1->AddItem(form->lblNetOut[r]->Caption() + " " + QString::number(r));
  const int worst = form->List1->List(3).back().digitValue();
  const int second = form->List1->List(2).back().digitValue();
  const double targets[4] = {0.1, 0.9, 0.9, 0.1};
  replica.Train(32, worst >> 1, worst & 1, targets[worst]);
  replica.Train(24, second >> 1, second & 1, targets[second]);
  form->btnTrain->Press();
  EXPECT_TRUE(replica.SameWeights(Xor()));
}

// Closing the window while a continuous round yields ends the program; that round does not finish.
TEST_F(MainFormTest, CloseDuringContinuousModeEndsAtOnce) {
  form->continuous->Press();
  QMetaObject::invokeMethod(form.get(), "close", Qt::QueuedConnection);
  form->btnTrain->Press();
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(form->RoundCount(), 0);
  EXPECT_EQ(form->List1->ListCount(), 4);  // the round had begun
  EXPECT_EQ(form->lblLearnRate->Caption(), "lblLearnRate");
  EXPECT_EQ(FromQColor(form->picError->Image().pixelColor(form->picError->Image().width() - 1, 0)),
            Rgb(192, 192, 192));
  EXPECT_FALSE(form->tmrContinuous->Enabled());
  EXPECT_FALSE(form->isVisible());
  // Nothing runs after the end, not even a click that was still queued.
  form->btnTrain->Press();
  EXPECT_EQ(form->RoundCount(), 0);
  EXPECT_EQ(ends, 1);
}

// Cell texts a user can type. Every round must end and every label stay a readable number text.
class HostileCellTest : public MainFormTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileCellTest, RoundsEndAndLabelsStayReadable) {
  const QString text = GetParam();
  const QRegularExpression readable(R"(^(-?\d*\.\d+|-?Infinity|NaN)$)");
  auto expect_readable = [&](const Label* l) {
    EXPECT_TRUE(readable.match(l->Caption()).hasMatch()) << l->Caption().toStdString();
    EXPECT_LT(l->Caption().size(), 60);
  };
  auto check = [&] {
    for (const Label* l : form->lblNetOut)
      expect_readable(l);
    expect_readable(form->lblTotError);
    expect_readable(form->lblLearnRate);
    EXPECT_FALSE(form->RoundRunning());
    EXPECT_EQ(form->List1->ListCount(), 4);
  };
  for (int cell : {2, 7, 11}) {  // a target, an input, another target
    form->TrainData[cell]->SetText(text);
    for (int i = 0; i < 5; ++i)
      form->btnTrain->Press();
    check();
  }
  EXPECT_EQ(form->RoundCount(), 15);
  form->continuous->Press();
  RunEventsFor(100);
  form->continuous->Press();
  EXPECT_GT(form->RoundCount(), 15);
  check();
  form->btnXOR->Press();
  form->btnTrain->Press();  // the table is back to numbers: every row trains again
  check();
  for (TextBox* cell : form->TrainData)
    EXPECT_TRUE(cell->toolTip().isEmpty());
  // Diagrams and chart still draw what the network holds.
  EXPECT_EQ(form->picNetork->Image(), XorDiagram());
  EXPECT_EQ(form->picNet->Image(), EngineDiagram(net));
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(ends, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileCellTest,
                         ::testing::Values("", " ", "abc", "1,5", "nan", "inf", "1e999", "1e30", "-1e30",
                                           "1e300"));

}  // namespace
}  // namespace bw
