#include "encoder/code_map.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include "encoder/code_map_window.h"
#include "encoder/patterns.h"
#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/canvas.h"
#include "ui/program.h"
#include "ui/test_support.h"
#include "ui/value_map.h"

namespace bw {
namespace {

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameLayer(const std::vector<Neuron>& a, const std::vector<Neuron>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i].Bias, b[i].Bias) || !SameBits(a[i].Output, b[i].Output) ||
        !SameBits(a[i].Delta, b[i].Delta) || a[i].Weights != b[i].Weights)
      return false;
  }
  return true;
}

TEST(CodeMapTest, TheMapIsTheEnginesForwardPassForEachOneHotPosition) {
  Random random(5);
  Network net(random);
  net.DimensionNet(32, 10, 5);
  net.RandomizeNet();
  for (int step = 0; step < 300; ++step) {
    OneHotPattern(net, step % 31);
    net.LearnRate = 1;
    net.TrainStep();
  }
  Network work(net);
  CodeMap map;
  ComputeCodeMap(work, map);
  ASSERT_TRUE(map.valid);
  for (int p = 0; p < 32; ++p) {
    Network one(net);
    one.Inputs.assign(32, 0);
    one.Inputs[static_cast<std::size_t>(p)] = 1;
    one.ForwardPass();
    for (int m = 0; m < 5; ++m)
      EXPECT_TRUE(SameBits(map.outputs[static_cast<std::size_t>(p * 5 + m)],
                           one.OutputLayer[static_cast<std::size_t>(m)].Output));
    for (int k = 0; k < 10; ++k)
      EXPECT_TRUE(SameBits(map.hidden[static_cast<std::size_t>(p * 10 + k)],
                           one.HiddenLayer[static_cast<std::size_t>(k)].Output));
  }
  // The targets are the code position + 1, lowest bit first.
  const float code6[5] = {0, 1, 1, 0, 0}, code31[5] = {1, 1, 1, 1, 1}, code32[5] = {0, 0, 0, 0, 0};
  for (int m = 0; m < 5; ++m) {
    EXPECT_EQ(map.targets[static_cast<std::size_t>(5 * 5 + m)], code6[m]);
    EXPECT_EQ(map.targets[static_cast<std::size_t>(30 * 5 + m)], code31[m]);
    EXPECT_EQ(map.targets[static_cast<std::size_t>(31 * 5 + m)], code32[m]);
  }
  // Anything but a 32-10-5 network has no map.
  Network other(random);
  other.DimensionNet(2, 2, 1);
  ComputeCodeMap(other, map);
  EXPECT_FALSE(map.valid);
  other.EraseNet();
  ComputeCodeMap(other, map);
  EXPECT_FALSE(map.valid);
}

TEST(CodeMapTest, WrongSideMeansNotStrictlyOnTheTargetsSideOfOneHalf) {
  EXPECT_FALSE(WrongSide(0.51f, 1));
  EXPECT_TRUE(WrongSide(0.5f, 1));
  EXPECT_TRUE(WrongSide(0.5f, 0));
  EXPECT_FALSE(WrongSide(0.49f, 0));
  EXPECT_TRUE(WrongSide(0.9f, 0));
  EXPECT_TRUE(WrongSide(std::nanf(""), 0));
  EXPECT_TRUE(WrongSide(std::nanf(""), 1));
}

// The real window on a seeded generator and a clock that stands still, its timers stopped.
class CodeMapWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    random_.SetClock([] { return std::uint64_t{1'700'000'000'000ULL}; });
    form_.Show();
    form_.Timer1->SetEnabled(false);
    form_.Timer2->SetEnabled(false);
  }
  void TearDown() override { form_.close(); }
  CodeMapWindow* Map() { return form_.findChild<CodeMapWindow*>(); }

  Random random_{2024};
  Network net_{random_};
  frmVesko form_{net_, random_};
};

TEST_F(CodeMapWindowTest, WrongBitsAreFramedInRedAndCounted) {
  // Every hidden output is 0.5 and the outputs lean by their biases alone: output 1 to 1, the
  // others to 0, whatever the position. Output 1 is then wrong for the 16 even codes, and each of
  // outputs 2 to 5 for the 16 codes with its bit set: 80 wrong bits.
  for (Neuron& h : net_.HiddenLayer) {
    h.Bias = 0;
    std::fill(h.Weights.begin(), h.Weights.end(), 0.0f);
  }
  for (std::size_t m = 0; m < 5; ++m) {
    net_.OutputLayer[m].Bias = m == 0 ? 5.0f : -5.0f;
    std::fill(net_.OutputLayer[m].Weights.begin(), net_.OutputLayer[m].Weights.end(), 0.0f);
  }
  form_.ShowCodeMap();
  CodeMapWindow* map = Map();
  ASSERT_NE(map, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(map->Map().wrong_bits, 80);
  const CodeMapLayout& l = map->Layout();
  ASSERT_GT(l.cell, 2);
  const QImage& image = map->Picture()->Image();
  const auto corner = [&](int position, int output) {
    return image.pixel(l.outputs.left() + output * l.cell, l.outputs.top() + position * l.cell);
  };
  const auto centre = [&](int position, int output) {
    return image.pixel(l.outputs.left() + output * l.cell + l.cell / 2,
                       l.outputs.top() + position * l.cell + l.cell / 2);
  };
  EXPECT_NE(corner(0, 0), kWrongFrame);  // code 1: bit 1 set, output 1 right
  EXPECT_NE(corner(0, 1), kWrongFrame);
  EXPECT_EQ(corner(1, 0), kWrongFrame);  // code 2: bit 1 clear, output 1 wrong
  EXPECT_EQ(corner(1, 1), kWrongFrame);  // and bit 2 set, output 2 wrong
  EXPECT_EQ(corner(30, 4), kWrongFrame);
  EXPECT_EQ(centre(1, 0), ScaleRgb(map->Map().outputs[5]));
  // The target grid shows the bits.
  EXPECT_EQ(image.pixel(l.targets.left() + l.cell / 2, l.targets.top() + l.cell / 2), ScaleRgb(1.0f));
  EXPECT_EQ(image.pixel(l.targets.left() + l.cell + l.cell / 2, l.targets.top() + l.cell / 2),
            ScaleRgb(0.0f));

  const QString on_output =
      HoverAt(*map->Picture(), l.outputs.left() + l.cell + 1, l.outputs.top() + 5 * l.cell + 1);
  EXPECT_EQ(on_output, QString::fromUtf8("position 5 (code 6) \u2192 output 2 %1 \u00b7 target 1")
                           .arg(QString::number(static_cast<double>(map->Map().outputs[26]), 'f', 4)));
  const QString on_hidden = HoverAt(*map->Picture(), l.hidden.left() + 3 * l.cell + 1, l.hidden.top() + 1);
  EXPECT_EQ(on_hidden, QString::fromUtf8("position 0 (code 1) \u2192 hidden 4 0.5000"));
}

TEST_F(CodeMapWindowTest, TheMapFollowsEachBatchWithoutDisturbingTheEngine) {
  QAction* open = nullptr;
  for (QAction* action : form_.ViewMenu()->actions()) {
    if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_M)) open = action;
  }
  ASSERT_NE(open, nullptr);
  open->trigger();  // Ctrl+M
  CodeMapWindow* map = Map();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->isVisible());
  for (int batch = 0; batch < 3; ++batch) {
    form_.Command7->Press();
    // What the window shows is the map of the engine as the batch left it...
    Network copy(net_);
    CodeMap expected;
    ComputeCodeMap(copy, expected);
    EXPECT_EQ(map->Map().outputs, expected.outputs);
    EXPECT_EQ(map->Map().hidden, expected.hidden);
  }
  // ...and working it out leaves the engine's inputs, targets, outputs and deltas as they were.
  const std::vector<std::int32_t> inputs = net_.Inputs;
  const std::vector<float> targets = net_.Targets;
  const std::vector<Neuron> hidden = net_.HiddenLayer, output = net_.OutputLayer;
  form_.ShowCodeMap();
  map->Follow(net_);
  QApplication::processEvents();
  EXPECT_EQ(net_.Inputs, inputs);
  EXPECT_EQ(net_.Targets, targets);
  EXPECT_TRUE(SameLayer(net_.HiddenLayer, hidden));
  EXPECT_TRUE(SameLayer(net_.OutputLayer, output));
  // A fresh network shows as a fresh grid, at once and after its first batch; going back to a
  // batch shows that batch's network.
  const auto shows_the_engine = [&] {
    Network copy(net_);
    CodeMap expected;
    ComputeCodeMap(copy, expected);
    return map->Map().outputs == expected.outputs;
  };
  form_.Command1->Press();
  EXPECT_TRUE(shows_the_engine());
  form_.Command7->Press();
  EXPECT_TRUE(shows_the_engine());
  const long batch = form_.BatchCount();
  form_.Command7->Press();
  form_.GoBackTo(batch);
  ASSERT_EQ(form_.BatchCount(), batch);
  EXPECT_TRUE(shows_the_engine());
  form_.Undo();
  EXPECT_TRUE(shows_the_engine());
}

TEST_F(CodeMapWindowTest, ADivergedNetworkAndAnyWindowSizeDrawWithoutFault) {
  net_.HiddenLayer[3].Weights[0] = std::numeric_limits<float>::quiet_NaN();
  form_.ShowCodeMap();
  CodeMapWindow* map = Map();
  map->resize(420, 560);
  QApplication::processEvents();
  const CodeMapLayout& l = map->Layout();
  const QImage& image = map->Picture()->Image();
  // Position 0 is the hot input 1: hidden 4, and so every output, is not a number there.
  EXPECT_EQ(
      FromQColor(image.pixelColor(l.hidden.left() + 3 * l.cell + l.cell / 2, l.hidden.top() + l.cell / 2)),
      kDivergedColor);
  EXPECT_EQ(FromQColor(image.pixelColor(l.outputs.left() + l.cell / 2 + 1, l.outputs.top() + l.cell / 2)),
            kDivergedColor);
  EXPECT_TRUE(
      HoverAt(*map->Picture(), l.outputs.left() + 3, l.outputs.top() + 3).contains("output 1 diverged"));
  EXPECT_TRUE(
      HoverAt(*map->Picture(), l.hidden.left() + 3, l.hidden.top() + l.cell + 3).contains("hidden 1 0."));
  const QSize screen = QGuiApplication::primaryScreen()->size();
  for (QSize size : {QSize(1, 1), QSize(3, 500), QSize(500, 3), QSize(40, 40), screen, screen * 2}) {
    map->resize(size);
    form_.Command7->Press();
    QApplication::processEvents();
    (void)CodeMapHoverText(map->Layout(), map->Map(), size.width() / 2, size.height() / 2);
  }
  form_.close();  // the layers are freed: the map keeps its copy
  map->Follow(net_);
  EXPECT_FALSE(map->Map().valid);
}

}  // namespace
}  // namespace bw
