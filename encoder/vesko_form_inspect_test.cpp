#include "encoder/vesko_form.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/net_diagram.h"
#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

// The real window on a replayed generator, its timers stopped so that each test runs the batches
// and frames itself, and active, as it is under a user's pointer (a tooltip closes when its window
// becomes active).
class VeskoInspectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    random_.Replay(2024);
    form_.Show();
    form_.Timer1->SetEnabled(false);
    form_.Timer2->SetEnabled(false);
    MakeActive(form_);
  }
  void TearDown() override {
    form_.close();
    SetMessageBoxHandler({});
  }

  // Diagram geometry as drawn on picNet.
  std::int32_t W() const { return RoundToInt32(form_.picNet->ScaleWidth()); }
  std::int32_t H() const { return RoundToInt32(form_.picNet->ScaleHeight()); }

  Random random_;
  Network net_{random_};
  frmVesko form_{net_, random_};
};

TEST_F(VeskoInspectTest, DiagramTooltipTakesTheNewWeightWithTheFrameThatDrawsIt) {
  form_.Command7->Press();
  form_.Command2->Press();
  // Three tenths of the way from hidden 2 to output 4 (the outputs' lines do not cross there).
  const double xh = LayerX(1, 0, W());
  const double xo = LayerX(2, 0, W());
  const double yh = NeuronY(net_, 1, 1, 0, H());
  const double yo = NeuronY(net_, 2, 3, 0, H());
  const int x = RoundToInt32(xh + 0.3 * (xo - xh));
  const int y = RoundToInt32(yh + 0.3 * (yo - yh));
  const auto text = [this] {
    return QString::fromUtf8("hidden 2 \u2192 output 4: weight ") +
           QString::fromStdString(SingleText(net_.OutputLayer[3].Weights[1]));
  };
  const QString before = text();
  EXPECT_EQ(HoverAt(*form_.picNet, x, y), before);

  // A batch changes the weight; the tooltip keeps the value of the picture under it until the frame.
  form_.Command7->Press();
  ASSERT_NE(text(), before);
  EXPECT_EQ(form_.picNet->HoverShown(), before);
  EXPECT_EQ(HoverAt(*form_.picNet, x, y), before) << "the pointer moving meanwhile reads the picture too";
  form_.Command2->Press();
  EXPECT_EQ(form_.picNet->HoverShown(), text()) << "in the same pass as the redraw, no events run";
  EXPECT_TRUE(form_.picNet->HoverTip()->isVisible());

  // On a neuron: its bias, error term and output.
  const Neuron& h2 = net_.HiddenLayer[1];
  EXPECT_EQ(HoverAt(*form_.picNet, RoundToInt32(xh), RoundToInt32(yh)).toStdString(),
            "hidden 2: bias " + SingleText(h2.Bias) + ", delta " + SingleText(h2.Delta) + ", output " +
                SingleText(h2.Output));
}

TEST_F(VeskoInspectTest, ChartTooltipGivesTheAverageErrorAndItsAge) {
  for (int batch = 0; batch < 3; ++batch)
    form_.Command7->Press();
  const int newest = RoundToInt32(form_.PicError->ScaleWidth()) - 1;
  const QRegularExpression form(
      "^average output error \\d\\.\\d{5}, (the latest batch|\\d+ batch(es)? ago)$");
  const QString latest = HoverAt(*form_.PicError, newest, 40);
  EXPECT_TRUE(form.match(latest).hasMatch()) << latest.toStdString();
  EXPECT_TRUE(latest.endsWith(", the latest batch"));
  EXPECT_TRUE(HoverAt(*form_.PicError, newest - 1, 40).endsWith(", 1 batch ago"));
  EXPECT_TRUE(HoverAt(*form_.PicError, newest - 2, 40).endsWith(", 2 batches ago"));
  EXPECT_EQ(HoverAt(*form_.PicError, newest - 3, 40), "");
}

TEST_F(VeskoInspectTest, EnterOnTheFocusedTestNetButtonListsTheOutputs) {
  form_.Command3->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form_.Command3, &press);
  EXPECT_EQ(form_.List1->ListCount(), 5);
}

TEST_F(VeskoInspectTest, AParkedPointerAndItsTooltipMoveNoPixelOfTheWindow) {
  for (int batch = 0; batch < 10; ++batch)
    form_.Command7->Press();
  form_.Command2->Press();
  const QPoint hidden_1(LayerX(1, 0, W()), NeuronY(net_, 1, 0, 0, H()));
  const QPoint newest_column(RoundToInt32(form_.PicError->ScaleWidth()) - 1, 10);
  // A frame with the tooltip up.
  ExpectParkedTipsMoveNoPixel(form_, {{form_.picNet, hidden_1}, {form_.PicError, newest_column}},
                              [this] { form_.Command2->Press(); });
}

// The encoder window's two pictures after 50 batches and a frame on a generator replaying seed.
std::vector<QImage> EncoderRun(std::uint64_t seed) {
  Random random;
  random.Replay(seed);
  Network net(random);
  frmVesko form(net, random);
  form.Show();
  form.Timer1->SetEnabled(false);
  form.Timer2->SetEnabled(false);
  for (int batch = 0; batch < 50; ++batch)
    form.Command7->Press();
  form.Command2->Press();
  std::vector<QImage> pictures{form.picNet->Image(), form.PicError->Image()};
  form.close();
  return pictures;
}

TEST(VeskoReplayTest, TheSameSeedGivesTheSamePictures) {
  const std::vector<QImage> first = EncoderRun(7);
  EXPECT_EQ(EncoderRun(7), first);
  const std::vector<QImage> other = EncoderRun(8);
  EXPECT_NE(other[0], first[0]);
  EXPECT_NE(other[1], first[1]);
}

}  // namespace
}  // namespace bw
