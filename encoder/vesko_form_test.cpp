#include "encoder/vesko_form.h"

#include <cmath>
#include <vector>
#include <functional>
#include <limits>
#include <tuple>

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include "engine/listings.h"
#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/error_chart.h"
#include "ui/net_diagram.h"
#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

QStringList Entries(const QListWidget& list) {
  QStringList entries;
  for (int i = 0; i < list.count(); ++i)
    entries << list.item(i)->text();
  return entries;
}

void CopyEngine(const Network& from, Network& to) {
  to.HiddenLayer = from.HiddenLayer;
  to.OutputLayer = from.OutputLayer;
  to.Inputs = from.Inputs;
  to.Targets = from.Targets;
  to.LearnRate = from.LearnRate;
}

bool SameWeights(const std::vector<Neuron>& a, const std::vector<Neuron>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Bias != b[i].Bias || a[i].Weights != b[i].Weights) return false;
  }
  return true;
}

// Pixels that are not black, on every third row and column.
int NonBlackPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3)
      count += image.pixelColor(x, y) != QColor(0, 0, 0);
  }
  return count;
}

// The real window on a seeded generator and a clock that stands still; its running timers are
// stopped after the first showing so that each test presses the buttons itself.
class VeskoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([this](const QString& text, const QString&) { messages_ << text; });
    random_.SetClock([this] { return now_; });
    form_.Show();
    form_.Timer1->SetEnabled(false);
    form_.Timer2->SetEnabled(false);
  }
  void TearDown() override {
    form_.close();
    SetMessageBoxHandler(nullptr);
  }

  // The designed client area, between the menu bar and the status bar.
  QWidget& Area() { return *form_.Area(); }
  void ResizeArea(int width, int height) {
    form_.resize(width, height + form_.height() - Area().height());
  }

  // What one encoder batch lists, from a copy of the engine and of the generator as they stand.
  QStringList ExpectedBatchErrors() {
    Random random = random_;
    Network net(random);
    CopyEngine(net_, net);
    for (int i = 0; i < 20; ++i) {
      random.Reseed();
      OneHotPattern(net, static_cast<std::int32_t>(std::floor(static_cast<double>(random.Next()) * 31)));
      net.TrainStep();
    }
    QStringList entries;
    for (const std::string& entry : ListOutputErrors(net))
      entries << QString::fromStdString(entry);
    return entries;
  }

  // A network that already knows the code and keeps it: hidden neuron k copies bit k of the hot
  // position's code (weights of ±40), output k leans by `lean` towards hidden neuron k's side, and
  // LearnRate is 0. Every output then misses its target by sigmoid(−lean).
  void KnowTheCode(float lean) {
    for (std::int32_t k = 0; k < 10; ++k) {
      Neuron& h = net_.HiddenLayer[k];
      h.Bias = 0;
      for (std::int32_t i = 0; i < 32; ++i)
        h.Weights[i] = k < 5 && BitOf(i + 1, static_cast<std::int16_t>(k + 1)) ? 40.0f : -40.0f;
    }
    for (std::int32_t m = 0; m < 5; ++m) {
      Neuron& o = net_.OutputLayer[m];
      o.Bias = -lean;
      for (std::int32_t k = 0; k < 10; ++k)
        o.Weights[k] = k == m ? 2 * lean : 0.0f;
    }
    net_.LearnRate = 0;
  }

  std::uint64_t now_ = 1'700'000'000'000ULL;
  QStringList messages_;
  Random random_{2024};
  Network net_{random_};
  frmVesko form_{net_, random_};
};

TEST_F(VeskoFormTest, LoadMakesARandom32_10_5NetworkAndLeavesTheListEmpty) {
  EXPECT_EQ(form_.windowTitle(), "Vesko rev 5");
  EXPECT_EQ(form_.List1->ListCount(), 0);
  EXPECT_EQ(form_.lblError->Caption(), "Avg Error");
  EXPECT_EQ(net_.LearnRate, 1);
  EXPECT_EQ(net_.Inputs.size(), 32u);
  EXPECT_EQ(net_.Targets.size(), 5u);
  ASSERT_EQ(net_.HiddenLayer.size(), 10u);
  ASSERT_EQ(net_.OutputLayer.size(), 5u);
  for (const Neuron& h : net_.HiddenLayer)
    EXPECT_EQ(h.Weights.size(), 32u);
  for (const Neuron& o : net_.OutputLayer)
    EXPECT_EQ(o.Weights.size(), 10u);

  // The first 385 draws of the generator, unseeded by the window.
  Random replica_random(2024);
  Network replica(replica_random);
  replica.DimensionNet(32, 10, 5);
  replica.RandomizeNet();
  EXPECT_TRUE(SameWeights(net_.HiddenLayer, replica.HiddenLayer));
  EXPECT_TRUE(SameWeights(net_.OutputLayer, replica.OutputLayer));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(VeskoFormTest, ControlsHaveTheirCaptionsPlacesAndSettings) {
  struct Expected {
    QWidget* control;
    QString caption;
    QRect place;
    bool hidden;
  };
  for (const Expected& e : std::vector<Expected>{
           {form_.Command1, "make net", {9, 9, 67, 21}, false},
           {form_.Command2, "draw net", {9, 34, 67, 18}, false},
           {form_.Command3, "Test Net", {9, 56, 65, 18}, false},
           {form_.Label1, "Outputs Error", {95, 12, 67, 17}, false},
           {form_.List1, "", {90, 28, 75, 121}, false},
           {form_.lblError, "Avg Error", {91, 154, 73, 15}, false},
           {form_.Command5, "cls", {50, 85, 26, 21}, true},
           {form_.Command4, "Random Move", {5, 111, 81, 24}, true},
           {form_.Command6, "Learn !", {8, 145, 69, 25}, true},
           {form_.Command7, "Command7", {82, 167, 81, 33}, true},
       }) {
    SCOPED_TRACE(e.caption.toStdString());
    if (auto* button = qobject_cast<CommandButton*>(e.control)) {
      EXPECT_EQ(button->Caption(), e.caption);
    }
    if (auto* label = qobject_cast<Label*>(e.control)) {
      EXPECT_EQ(label->Caption(), e.caption);
    }
    EXPECT_EQ(e.control->geometry(), e.place);
    EXPECT_EQ(e.control->isHidden(), e.hidden);
  }
  EXPECT_FALSE(form_.List1->isSortingEnabled());
  EXPECT_TRUE(form_.lblError->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(form_.picTTT->isHidden());
  EXPECT_EQ(form_.picTTT->BackColor(), SysColor::MenuText);
  EXPECT_EQ(form_.picNet->BackColor(), SysColor::MenuText);
  EXPECT_TRUE(form_.picNet->AutoRedraw);
  EXPECT_EQ(form_.PicError->BackColor(), Rgb(0, 0, 0));
  EXPECT_TRUE(form_.PicError->AutoRedraw);
  EXPECT_EQ(form_.PicError->ForeColor(), SysColor::ButtonText);
  EXPECT_EQ(Area().size(), QSize(607, 392));
  EXPECT_EQ(Area().mapToGlobal(QPoint(0, 0)), QPoint(83, 120));  // the client area's corner on the screen
  EXPECT_EQ(form_.palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(form_.Timer1->Interval(), 100);
  EXPECT_EQ(form_.Timer2->Interval(), 40);
  EXPECT_EQ(form_.Timer3->Interval(), 30000);
  EXPECT_FALSE(form_.Timer3->Enabled());

  // The chart spans the bottom, the diagram the right edge above it.
  EXPECT_EQ(form_.PicError->geometry(), QRect(0, Area().height() - 97, Area().width(), 97));
  EXPECT_EQ(form_.picNet->geometry().right(), Area().width() - 1);
  EXPECT_EQ(form_.picNet->geometry().top(), 0);
  EXPECT_EQ(form_.picNet->geometry().bottom(), form_.PicError->geometry().top() - 1);
}

TEST(VeskoFormTimersTest, TimersTrainAndDrawAndTheThirdRestarts) {
  Random random(5);
  Network net(random);
  frmVesko form(net, random);
  form.Show();
  EXPECT_TRUE(form.Timer1->Enabled());
  EXPECT_TRUE(form.Timer2->Enabled());
  EXPECT_FALSE(form.Timer3->Enabled());
  // Timer1 runs batches, Timer2 draws the diagram on the black canvas.
  EXPECT_TRUE(WaitFor([&] { return form.List1->ListCount() == 5; }));
  EXPECT_NE(form.lblError->Caption(), "Avg Error");
  EXPECT_TRUE(WaitFor([&] { return NonBlackPixels(form.picNet->Image()) > 100; }));

  form.Timer1->SetEnabled(false);
  form.Timer2->SetEnabled(false);
  net.LearnRate = 0.5;
  form.Timer3->SetInterval(1);
  form.Timer3->SetEnabled(true);
  EXPECT_TRUE(WaitFor([&] { return net.LearnRate == 1; }));  // "make net" ran
  form.close();
}

TEST_F(VeskoFormTest, ABatchListsTheLastSamplesErrorsAndShowsTenTimesTheirAverage) {
  const QStringList expected = ExpectedBatchErrors();
  form_.PicError->PSet(300, 10, Rgb(255, 255, 255));  // a mark to watch the chart scroll
  form_.Command7->Press();

  EXPECT_EQ(Entries(*form_.List1), expected);
  ASSERT_EQ(form_.List1->ListCount(), 5);
  float sum = 0;
  for (const QString& entry : expected) {
    EXPECT_TRUE(QRegularExpression("^ \\d\\.\\d{5}$").match(entry).hasMatch()) << entry.toStdString();
    sum = static_cast<float>(sum + LeadingNumber(entry.toStdString()));
  }
  const auto average = static_cast<float>(sum / 5.0);
  ASSERT_GE(average * 10.0, 0.3);  // a fresh network is far from trained
  EXPECT_EQ(form_.lblError->Caption().toStdString(), FormatNumber(average * 10.0, "0.###"));

  // One chart column of the average itself: the chart moved one pixel left, and its newest column
  // is the one that PlotError draws for that value on a fresh chart.
  const QImage& chart = form_.PicError->Image();
  EXPECT_EQ(chart.pixelColor(299, 10), QColor(255, 255, 255));
  EXPECT_EQ(chart.pixelColor(300, 10), QColor(0, 0, 0));
  Canvas replica(nullptr, form_.PicError->geometry());
  replica.SetBackColor(Rgb(0, 0, 0));
  PlotError(replica, average);
  ASSERT_EQ(replica.Image().size(), chart.size());
  for (int y = 0; y < chart.height(); ++y) {
    ASSERT_EQ(chart.pixel(chart.width() - 1, y), replica.Image().pixel(chart.width() - 1, y)) << "row " << y;
  }

  // The next batch goes on from where the engine and the generator stand.
  const QStringList second = ExpectedBatchErrors();
  form_.Command7->Press();
  EXPECT_EQ(Entries(*form_.List1), second);
  EXPECT_EQ(form_.PicError->Image().pixelColor(298, 10), QColor(255, 255, 255));
}

TEST_F(VeskoFormTest, ABatchBelowTheThresholdStartsOverWithoutAChartColumn) {
  // A network that already knows the code, leaning 20 each way, so every error rounds to 0.00000.
  KnowTheCode(20);
  const std::vector<Neuron> trained = net_.HiddenLayer;
  const QImage chart_before = form_.PicError->Image();
  form_.picNet->Line(0, 0, 50, 50, Rgb(255, 255, 255));

  form_.Command7->Press();

  EXPECT_EQ(Entries(*form_.List1), QStringList(5, " 0.00000"));
  EXPECT_EQ(form_.lblError->Caption(), "0.");
  EXPECT_TRUE(form_.PicError->Image() == chart_before);
  // "make net" ran: a fresh random network with LearnRate 1 and a cleared diagram.
  EXPECT_EQ(net_.LearnRate, 1);
  EXPECT_FALSE(SameWeights(net_.HiddenLayer, trained));
  ASSERT_EQ(net_.HiddenLayer.size(), 10u);
  for (const Neuron& h : net_.HiddenLayer) {
    for (float w : h.Weights) {
      EXPECT_GE(w, -0.5f);
      EXPECT_LT(w, 0.5f);
    }
  }
  EXPECT_EQ(form_.picNet->Image().pixelColor(25, 25), QColor(0, 0, 0));
}

// The restart threshold on worked averages. Hidden neuron k copies bit k of the hot position's code and
// output k leans the same way by x, so every output misses its target by sigmoid(−x) = error, whatever
// the positions drawn. LearnRate 0 keeps the network as it is through the batch.
TEST_F(VeskoFormTest, AnAverageErrorBelowThreeHundredthsRestartsAndAnyOtherPlots) {
  struct Case {
    float error;
    const char* entry;
    const char* caption;
    bool restarts;
  };
  for (const Case& c : std::vector<Case>{{0.0412f, " 0.04120", "0.412", false},
                                         {0.025f, " 0.02500", "0.25", true},
                                         {0.03001f, " 0.03001", "0.3", false},
                                         {0.02999f, " 0.02999", "0.3", true}}) {
    SCOPED_TRACE(c.entry);
    form_.Command1->Press();
    const auto x = static_cast<float>(std::log(1 / static_cast<double>(c.error) - 1));
    KnowTheCode(x);
    const std::vector<Neuron> set = net_.OutputLayer;
    const QImage chart_before = form_.PicError->Image();

    form_.Command7->Press();

    EXPECT_EQ(Entries(*form_.List1), QStringList(5, c.entry));
    EXPECT_EQ(form_.lblError->Caption(), c.caption);
    if (c.restarts) {
      EXPECT_EQ(net_.LearnRate, 1);  // "make net" ran
      EXPECT_FALSE(SameWeights(net_.OutputLayer, set));
      EXPECT_TRUE(form_.PicError->Image() == chart_before);
    } else {
      EXPECT_EQ(net_.LearnRate, 0);
      EXPECT_TRUE(SameWeights(net_.OutputLayer, set));
      // The newest column is the one the chart draws for the average itself.
      Canvas replica(nullptr, form_.PicError->geometry());
      replica.SetBackColor(Rgb(0, 0, 0));
      PlotError(replica, c.error);
      const QImage& chart = form_.PicError->Image();
      const int last = chart.width() - 1;
      for (int y = 0; y < chart.height(); ++y)
        ASSERT_EQ(chart.pixel(last, y), replica.Image().pixel(last, y)) << "row " << y;
      EXPECT_FALSE(chart == chart_before);
    }
  }
}

TEST_F(VeskoFormTest, TestNetListsTheOutputsInPlaceOfTheErrors) {
  form_.Command7->Press();
  ASSERT_EQ(form_.List1->ListCount(), 5);
  const QString caption = form_.lblError->Caption();
  const std::vector<Neuron> hidden = net_.HiddenLayer;
  form_.List1->AddItem("old 6");
  form_.List1->AddItem("old 7");

  form_.Command3->Press();

  QStringList expected;
  for (const Neuron& o : net_.OutputLayer)
    expected << QString::fromStdString(SingleText(o.Output));
  EXPECT_EQ(Entries(*form_.List1), expected);
  EXPECT_EQ(expected.indexOf(QRegularExpression("^ ")), -1);
  EXPECT_EQ(form_.lblError->Caption(), caption);
  EXPECT_TRUE(SameWeights(net_.HiddenLayer, hidden));  // a forward pass only
}

TEST_F(VeskoFormTest, DrawNetDrawsTheEngineOnTheClearedDiagram) {
  form_.picNet->Line(0, 0, 3, 3, Rgb(255, 255, 255));
  form_.Command2->Press();
  const QImage& image = form_.picNet->Image();
  EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 0));
  EXPECT_GT(NonBlackPixels(image), 100);
}

// Pressed again, "draw net" shows what a fresh drawing of the engine as it stands shows, also after
// other drawing on the picture, a change of the network or a change of the pen.
TEST_F(VeskoFormTest, DrawNetAgainShowsTheEngineAsItStands) {
  const auto fresh = [this] {
    Canvas reference(nullptr, form_.picNet->geometry());
    reference.SetBackColor(SysColor::MenuText);
    DrawNet(reference, net_, 0, RoundToInt32(reference.ScaleWidth()), 0, RoundToInt32(reference.ScaleHeight()));
    return std::tuple{reference.Image().copy(), reference.ForeColor(), reference.DrawWidth()};
  };
  const auto shown = [this] {
    return std::tuple{form_.picNet->Image().copy(), form_.picNet->ForeColor(), form_.picNet->DrawWidth()};
  };
  const struct {
    const char* name;
    std::function<void(frmVesko&, Network&)> between;
  } cases[] = {
      {"nothing", [](frmVesko&, Network&) {}},
      {"a point drawn", [](frmVesko& f, Network&) { f.picNet->PSet(1, 1, Rgb(255, 255, 255)); }},
      {"a hidden weight", [](frmVesko&, Network& n) { n.HiddenLayer[3].Weights[30] = 0.9f; }},
      {"an output bias", [](frmVesko&, Network& n) { n.OutputLayer[4].Bias = -0.7f; }},
      {"an error term", [](frmVesko&, Network& n) { n.HiddenLayer[0].Delta = 0.01f; }},
      {"a NaN weight, twice",
       [](frmVesko&, Network& n) { n.OutputLayer[0].Weights[0] = std::numeric_limits<float>::quiet_NaN(); }},
      {"the pen", [](frmVesko& f, Network&) { f.picNet->SetDrawWidth(7); }},
      {"the window's width", [](frmVesko& f, Network&) { f.resize(700, 392); }},
  };
  form_.Command2->Press();
  ASSERT_EQ(shown(), fresh());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.between(form_, net_);
    form_.Command2->Press();
    EXPECT_EQ(shown(), fresh());  // the picture, and the pen the drawing leaves
  }
}

// A frame that finds the network as the last one drew it draws nothing again; any value the diagram
// shows that changes in between, or a shape that no longer holds, is noticed.
TEST_F(VeskoFormTest, DrawNetNoticesEachDrawnValueChangedBetweenFrames) {
  const auto fresh = [this] {
    Canvas reference(nullptr, form_.picNet->geometry());
    reference.SetBackColor(SysColor::MenuText);
    DrawNet(reference, net_, 0, RoundToInt32(reference.ScaleWidth()), 0, RoundToInt32(reference.ScaleHeight()));
    return reference.Image().copy();
  };
  const struct {
    const char* name;
    void (*change)(Network&);
  } cases[] = {
      {"an output error term", [](Network& n) { n.OutputLayer[3].Delta = -0.04f; }},
      {"a hidden bias", [](Network& n) { n.HiddenLayer[9].Bias = 2.6f; }},
      {"an output weight", [](Network& n) { n.OutputLayer[2].Weights[7] = -3.2f; }},
      {"an output only", [](Network& n) { n.OutputLayer[1].Output = 0.5f; }},
      {"a target too many", [](Network& n) { n.Targets.push_back(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.Command1->Press();
    form_.Command2->Press();
    const qint64 drawn = form_.picNet->Image().cacheKey();
    form_.Command2->Press();
    EXPECT_EQ(form_.picNet->Image().cacheKey(), drawn);  // nothing changed: nothing drawn
    c.change(net_);
    form_.Command2->Press();
    EXPECT_EQ(form_.picNet->Image(), fresh());
  }
}

// As the window runs, a frame after every batch and now and then one more: each frame shows what a
// fresh drawing of the engine shows, whether the batch changed a little or much of the picture.
TEST_F(VeskoFormTest, EveryFrameOfALongRunShowsAFreshDrawing) {
  const auto fresh = [this] {
    Canvas reference(nullptr, form_.picNet->geometry());
    reference.SetBackColor(SysColor::MenuText);
    DrawNet(reference, net_, 0, RoundToInt32(reference.ScaleWidth()), 0,
            RoundToInt32(reference.ScaleHeight()));
    return std::tuple{reference.Image().copy(), reference.ForeColor(), reference.DrawWidth()};
  };
  const auto shown = [this] {
    return std::tuple{form_.picNet->Image().copy(), form_.picNet->ForeColor(), form_.picNet->DrawWidth()};
  };
  for (int batch = 0; batch < 120; ++batch) {
    form_.Command7->Press();
    form_.Command2->Press();
    ASSERT_EQ(shown(), fresh()) << "batch " << batch;
    if (batch % 4 == 0) {
      form_.Command2->Press();
      ASSERT_EQ(shown(), fresh()) << "batch " << batch << ", second frame";
    }
  }
}

TEST_F(VeskoFormTest, ResizeSetsTheDiagramAndBoardWidthsFromTheOuterWidth) {
  form_.SetOuterWidthTwips(9000);
  QCoreApplication::processEvents();
  ASSERT_EQ(form_.OuterWidthTwips(), 9000);
  EXPECT_EQ(WidthTwips(*form_.picNet), 6300);
  EXPECT_EQ(WidthTwips(*form_.picTTT), 2520);
  EXPECT_EQ(HeightTwips(*form_.picTTT), 2520);
  // Still docked: the diagram keeps the right edge, the chart the full width.
  EXPECT_EQ(form_.picNet->geometry().right(), Area().width() - 1);
  EXPECT_EQ(form_.PicError->width(), Area().width());

  form_.SetOuterHeightTwips(9000);
  QCoreApplication::processEvents();
  EXPECT_EQ(form_.OuterHeightTwips(), 9000);
  EXPECT_EQ(Area().height(), 600 - 28);
  EXPECT_EQ(form_.picNet->geometry().bottom(), form_.PicError->geometry().top() - 1);
  EXPECT_EQ(form_.PicError->geometry().bottom(), Area().height() - 1);
}

// However large the window, each canvas holds at most a screen's worth of image; the controls keep
// their full size and what lies beyond the screen is simply not drawn.
TEST_F(VeskoFormTest, AHugeWindowKeepsItsCanvasImagesWithinTheScreen) {
  form_.resize(16000, 16000);
  QCoreApplication::processEvents();
  ASSERT_EQ(form_.size(), QSize(16000, 16000));
  form_.Command2->Press();  // draws the network
  PlotError(*form_.PicError, 0.1f);
  const QSize screen = form_.screen()->size();
  for (const Canvas* c : {form_.picNet, form_.PicError, form_.picTTT}) {
    EXPECT_LE(c->Image().width(), screen.width());
    EXPECT_LE(c->Image().height(), screen.height());
  }
  EXPECT_EQ(form_.PicError->ScaleWidth(), 15996.0f);
  form_.picNet->Line(0, 0, 3, 3, Rgb(255, 255, 255));  // the part on the screen still draws
  EXPECT_EQ(form_.picNet->Image().pixelColor(1, 1), QColor(255, 255, 255));

  form_.resize(607, 392);  // back to the designed size: the images follow
  QCoreApplication::processEvents();
  const Canvas& chart = *form_.PicError;
  EXPECT_EQ(chart.Image().size(),
            QSize(static_cast<int>(chart.ScaleWidth()), static_cast<int>(chart.ScaleHeight())));
}

TEST_F(VeskoFormTest, TheChartKeepsItsHeightAndEveryColumnWhenTheWindowIsShortForAWhile) {
  // A mark in every column, on the chart's top and bottom inner rows (the inner area is 603 x 93).
  Canvas& chart = *form_.PicError;
  for (int x = 0; x < 603; ++x) {
    chart.PSet(static_cast<float>(x), 0, Rgb(255, 255, 255));
    chart.PSet(static_cast<float>(x), 92, Rgb(x % 256, 128, 255));
  }
  const QImage drawn = chart.Image();

  ResizeArea(607, 60);
  QCoreApplication::processEvents();
  ASSERT_EQ(Area().height(), 60);
  // The bottom edge of the window cuts into the chart; the chart itself is as tall as ever.
  EXPECT_EQ(chart.geometry(), QRect(0, 60 - 97, 607, 97));
  EXPECT_EQ(form_.picNet->height(), 0);

  ResizeArea(607, 392);
  QCoreApplication::processEvents();
  EXPECT_EQ(chart.geometry(), QRect(0, 295, 607, 97));
  EXPECT_EQ(form_.picNet->geometry(), QRect(607 - form_.picNet->width(), 0, form_.picNet->width(), 295));
  ASSERT_EQ(chart.Image().size(), QSize(603, 93));
  EXPECT_TRUE(chart.Image() == drawn);
}

TEST_F(VeskoFormTest, UnloadFreesTheLayersAndKeepsTheVectors) {
  form_.Command7->Press();
  const std::vector<std::int32_t> inputs = net_.Inputs;
  const std::vector<float> targets = net_.Targets;
  form_.close();
  EXPECT_TRUE(net_.HiddenLayer.empty());
  EXPECT_TRUE(net_.OutputLayer.empty());
  EXPECT_EQ(net_.Inputs, inputs);
  EXPECT_EQ(net_.Targets, targets);
  EXPECT_EQ(net_.LearnRate, 1);
  EXPECT_FALSE(form_.Timer1->Enabled());
  EXPECT_FALSE(form_.Timer2->Enabled());

  // Shown again, the window loads again: a fresh network and running timers.
  form_.Show();
  EXPECT_EQ(net_.HiddenLayer.size(), 10u);
  EXPECT_EQ(net_.OutputLayer.size(), 5u);
  EXPECT_TRUE(form_.Timer1->Enabled());
  EXPECT_TRUE(form_.Timer2->Enabled());
  form_.Timer1->SetEnabled(false);
  form_.Timer2->SetEnabled(false);
}

TEST_F(VeskoFormTest, TheLogicBatchWritesOnlyInputs1To4AndTargets1To5) {
  for (std::int32_t i = 1; i <= 32; ++i)
    net_.SetInput(i, i % 2);
  net_.LearnRate = 0;  // keeps the random network, so the batch does not start over
  // The last of the ten rows, from a copy of the generator: one reseed, then two draws a step.
  Random replica = random_;
  replica.Reseed();
  std::int32_t first = 0, second = 0;
  for (int i = 0; i < 10; ++i) {
    first = static_cast<std::int32_t>(std::floor(static_cast<double>(replica.Next()) * 4)) + 1;
    second = static_cast<std::int32_t>(std::floor(static_cast<double>(replica.Next()) * 4)) + 1;
  }
  const QImage chart_before = form_.PicError->Image();

  form_.Command6->Press();

  ASSERT_EQ(net_.LearnRate, 0) << "the batch started over";
  const std::int32_t a = (first - 1) / 2, b = (first - 1) % 2, c = (second - 1) / 2, d = (second - 1) % 2;
  EXPECT_EQ(net_.Inputs[0], a);
  EXPECT_EQ(net_.Inputs[1], b);
  EXPECT_EQ(net_.Inputs[2], c);
  EXPECT_EQ(net_.Inputs[3], d);
  for (std::int32_t i = 5; i <= 32; ++i)
    EXPECT_EQ(net_.Inputs[i - 1], i % 2) << "input " << i;
  const auto truth = [](bool v) { return v ? 0.9f : 0.1f; };
  EXPECT_EQ(net_.Targets,
            (std::vector<float>{truth(a != b), truth(a == b), truth(a && b), truth(a || b), truth(c == d)}));
  EXPECT_EQ(form_.List1->ListCount(), 5);
  EXPECT_NE(form_.lblError->Caption(), "Avg Error");
  EXPECT_TRUE(form_.PicError->Image() != chart_before);
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(VeskoFormTest, TheBoardCommandsPlayOnTheHiddenBoardAndCopyItIntoTheInputs) {
  for (std::int32_t i = 1; i <= 32; ++i)
    net_.SetInput(i, 5);
  form_.Command4->Press();  // X plays first
  EXPECT_EQ(form_.Turn, 2);
  std::int32_t x_marks = 0;
  for (std::int32_t i = 1; i <= 9; ++i)
    x_marks += net_.Inputs[i - 1];
  EXPECT_EQ(x_marks, 1);
  for (std::int32_t i = 10; i <= 18; ++i)
    EXPECT_EQ(net_.Inputs[i - 1], 0);
  EXPECT_EQ(net_.Inputs[18], 5);

  form_.Command5->Press();  // cls empties the board, Turn stays
  EXPECT_EQ(form_.Turn, 2);
  form_.SetInPuts();
  for (std::int32_t i = 1; i <= 18; ++i)
    EXPECT_EQ(net_.Inputs[i - 1], 0);
  form_.SetTargets();
  EXPECT_TRUE(form_.picTTT->isHidden());
}

}  // namespace
}  // namespace bw
