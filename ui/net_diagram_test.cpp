#include "ui/net_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/network.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {
namespace {

// A canvas whose inner area is width × height, cleared to white.
std::unique_ptr<Canvas> MakeCanvas(int width, int height) {
  auto canvas = std::make_unique<Canvas>(nullptr, QRect(0, 0, width + 4, height + 4));
  canvas->SetBackColor(kWhite);
  canvas->Cls();
  return canvas;
}

Color PixelAt(const Canvas& canvas, int x, int y) {
  return FromQColor(canvas.Image().pixelColor(x, y));
}

// How many pixels of column x have the colour.
int CountInColumn(const Canvas& canvas, int x, Color color) {
  int count = 0;
  for (int y = 0; y < canvas.Image().height(); ++y)
    count += PixelAt(canvas, x, y) == color ? 1 : 0;
  return count;
}

class NetDiagramTest : public ::testing::Test {
 protected:
  Random random_{12345};
  Network net_{random_};
};

TEST_F(NetDiagramTest, LayerXPutsColumnsAtSixths) {
  EXPECT_EQ(LayerX(0, 0, 600), 100);
  EXPECT_EQ(LayerX(1, 0, 600), 300);
  EXPECT_EQ(LayerX(2, 0, 600), 500);
  // s = 145 (435 / 3), first = round(72.5) = 72: halves go to even.
  EXPECT_EQ(LayerX(0, 0, 435), 72);
  EXPECT_EQ(LayerX(2, 0, 435), 362);
  EXPECT_EQ(LayerX(1, 10, 600), 310);
}

TEST_F(NetDiagramTest, NeuronYCentresNeuronsInEqualBands) {
  net_.DimensionNet(32, 10, 5);
  const int inputs[] = {6, 18, 31, 44, 56, 68, 81, 94};  // s = 12.5, halves to even
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(NeuronY(net_, 0, i, 0, 400), inputs[i]) << "input " << i;
  EXPECT_EQ(NeuronY(net_, 0, 31, 0, 400), 394);
  for (int j = 0; j < 10; ++j)
    EXPECT_EQ(NeuronY(net_, 1, j, 0, 400), 20 + 40 * j) << "hidden " << j;
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(NeuronY(net_, 2, k, 0, 400), 40 + 80 * k) << "output " << k;
  EXPECT_EQ(NeuronY(net_, 2, 1, 7, 400), 127);
}

TEST_F(NetDiagramTest, SetWeightPenFollowsSignOfScaledWeight) {
  auto canvas = MakeCanvas(50, 50);
  struct Case {
    std::int32_t value;
    Color color;
    std::int16_t width;
  };
  const Case cases[] = {
      {RoundToInt32(0.25 * -2), kBlue, 1},     // round(-0.5) = 0
      {RoundToInt32(0.3f * -2.0), kGreen, 1},  // round(-0.6) = -1
      {RoundToInt32(-0.75 * -2), kRed, 2},     // round(1.5) = 2
      {RoundToInt32(0.5 * -1), kBlue, 1},      // an output weight of 0.5
      {-7, kGreen, 7},
      {40000, kRed, 32767},
      {std::numeric_limits<std::int32_t>::min(), kGreen, 32767},
      {std::numeric_limits<std::int32_t>::max(), kRed, 32767},
  };
  for (const Case& c : cases) {
    SetWeightPen(*canvas, c.value);
    EXPECT_EQ(canvas->ForeColor(), c.color) << c.value;
    EXPECT_EQ(canvas->DrawWidth(), c.width) << c.value;
    EXPECT_EQ(WeightPen(c.value).color, c.color) << c.value;  // the pen other pictures take
    EXPECT_EQ(WeightPen(c.value).width, c.width) << c.value;
  }
  // A line's value: the weight times -2, halves to even, NaN as 0.
  EXPECT_EQ(WeightLineValue(0.25f), 0);
  EXPECT_EQ(WeightLineValue(0.3f), -1);
  EXPECT_EQ(WeightLineValue(-0.75f), 2);
  EXPECT_EQ(WeightLineValue(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(WeightLineValue(std::numeric_limits<float>::infinity()), std::numeric_limits<std::int32_t>::min());
}

TEST_F(NetDiagramTest, DeltaCircleIsGreyDiscWithBlackRimAndKeepsPen) {
  auto canvas = MakeCanvas(60, 60);
  canvas->SetForeColor(kRed);
  DrawDeltaCircle(*canvas, 0, 15, 15);   // r = 1: disc of radius 2, rim out to 3
  DrawDeltaCircle(*canvas, -3, 40, 40);  // r = 3: disc of radius 6, rim out to 7
  EXPECT_EQ(canvas->ForeColor(), kRed);
  EXPECT_EQ(PixelAt(*canvas, 15, 15), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 17, 15), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 15, 13), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 18, 15), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 12, 15), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 15, 19), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 40, 40), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 46, 40), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 40, 34), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 47, 40), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 40, 33), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 48, 40), kWhite);
}

// Every pixel of a rimmed disc by its distance from the centre, rounded: the fill out to the pen's
// reach, the black rim one pixel beyond, nothing further out. A pen wider than 32767 saturates and
// leaves a hole in the middle; its rim still lies one pixel beyond the fill. The centres sit near
// and far off the canvas, so the rim also crosses it as an arc.
TEST_F(NetDiagramTest, RimmedDiscsByRoundedDistance) {
  struct Case {
    std::int32_t value;  // scaled value: r = |value|, 1 for 0
    int cx, cy;
    int fill_from, fill_to;  // rounded distances painted grey
  };
  const Case cases[] = {
      {0, 10, 10, 0, 2},
      {1, 30, 20, 0, 2},
      {-2, 0, 39, 0, 4},
      {7, 25, 20, 0, 14},
      {-20, 70, -10, 0, 40},
      {16383, 30, -32750, 0, 32766},
      {16384, 30, -32745, 1, 32767},
      {-20000, -36370, 20, 3617, 36383},
  };
  auto canvas = MakeCanvas(60, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    canvas->Cls();
    DrawDeltaCircle(*canvas, c.value, c.cx, c.cy);
    int grey = 0, black = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        const double d = std::nearbyint(std::hypot(x - c.cx, y - c.cy));
        const Color want = d >= c.fill_from && d <= c.fill_to ? kGrey : d == c.fill_to + 1 ? kBlack : kWhite;
        ASSERT_EQ(PixelAt(*canvas, x, y), want) << x << "," << y;
        grey += want == kGrey;
        black += want == kBlack;
      }
    }
    EXPECT_GT(grey, 0);  // every case shows some of its fill and of its rim
    EXPECT_GT(black, 0);
  }
}

TEST_F(NetDiagramTest, BiasCircleTakesColourOfSign) {
  auto canvas = MakeCanvas(100, 40);
  DrawBiasCircle(*canvas, 0, 15, 20);
  EXPECT_EQ(canvas->ForeColor(), kBlue);
  DrawBiasCircle(*canvas, -2, 50, 20);
  EXPECT_EQ(canvas->ForeColor(), kGreen);
  DrawBiasCircle(*canvas, 3, 80, 20);
  EXPECT_EQ(canvas->ForeColor(), kRed);
  EXPECT_EQ(PixelAt(*canvas, 15, 20), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 17, 20), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 18, 20), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 19, 20), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 50, 24), kGreen);
  EXPECT_EQ(PixelAt(*canvas, 50, 25), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 80, 20), kRed);
  EXPECT_EQ(PixelAt(*canvas, 74, 20), kRed);
  EXPECT_EQ(PixelAt(*canvas, 73, 20), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 72, 20), kWhite);
}

// 2-2-1 on 300 × 200: columns at 50, 150, 250; inputs and hidden at y 50 and 150; the output at 100.
TEST_F(NetDiagramTest, ZeroNetworkDrawsBlueHairlinesAndSmallBlueDiscs) {
  net_.DimensionNet(2, 2, 1);
  auto canvas = MakeCanvas(300, 200);
  DrawNet(*canvas, net_, 0, 300, 0, 200);
  // Lines: hidden 1 to input 1 (horizontal), hidden 1 to input 2, hidden 2 to the output.
  EXPECT_EQ(PixelAt(*canvas, 100, 50), kBlue);
  EXPECT_EQ(CountInColumn(*canvas, 100, kBlue), 3);  // four input lines; the diagonals cross at y 100
  EXPECT_EQ(PixelAt(*canvas, 100, 49), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 100, 51), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 100, 100), kBlue);  // where the two crossing input lines meet
  EXPECT_EQ(PixelAt(*canvas, 200, 75), kBlue);
  EXPECT_EQ(CountInColumn(*canvas, 200, kBlue), 2);
  // Bias discs of radius 2 with a black rim over the grey error-term discs of the same size.
  for (const auto& [x, y] : {std::pair{150, 50}, std::pair{150, 150}, std::pair{250, 100}}) {
    EXPECT_EQ(PixelAt(*canvas, x, y), kBlue) << x << "," << y;
    EXPECT_EQ(PixelAt(*canvas, x, y - 2), kBlue) << x << "," << y;
    EXPECT_EQ(PixelAt(*canvas, x, y - 3), kBlack) << x << "," << y;
    EXPECT_EQ(PixelAt(*canvas, x + 3, y), kBlack) << x << "," << y;
    EXPECT_EQ(PixelAt(*canvas, x, y - 4), kWhite) << x << "," << y;
  }
  // Inputs get no disc: the horizontal line simply ends there.
  EXPECT_EQ(PixelAt(*canvas, 50, 50), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 50, 47), kWhite);
  EXPECT_EQ(CountInColumn(*canvas, 150, kGrey), 0);
}

// 3-1-1 on 600 × 300: inputs at (100, 50), (100, 150), (100, 250); hidden (300, 150); output (500, 150).
TEST_F(NetDiagramTest, LinesTakeColourAndWidthFromWeights) {
  net_.DimensionNet(3, 1, 1);
  net_.HiddenLayer[0].Weights = {0.25f, 0.3f, -0.75f};
  net_.OutputLayer[0].Weights = {0.5f};
  auto canvas = MakeCanvas(600, 300);
  DrawNet(*canvas, net_, 0, 600, 0, 300);
  EXPECT_EQ(PixelAt(*canvas, 200, 100), kBlue);   // 0.25: round(-0.5) = 0
  EXPECT_EQ(PixelAt(*canvas, 200, 150), kGreen);  // 0.3: round(-0.6) = -1
  EXPECT_EQ(PixelAt(*canvas, 200, 200), kRed);    // -0.75: round(1.5) = 2
  EXPECT_EQ(CountInColumn(*canvas, 200, kBlue), 1);
  EXPECT_EQ(CountInColumn(*canvas, 200, kGreen), 1);
  EXPECT_GE(CountInColumn(*canvas, 200, kRed), 2);
  EXPECT_LE(CountInColumn(*canvas, 200, kRed), 3);
  EXPECT_EQ(PixelAt(*canvas, 400, 150), kBlue);  // output weight 0.5: round(-0.5) = 0
  EXPECT_EQ(CountInColumn(*canvas, 400, kBlue), 1);
}

// Weight c of output n belongs to the line from hidden neuron c. 1-2-2 on 600 × 400: hidden and
// outputs at y 100 and 300.
TEST_F(NetDiagramTest, OutputWeightsIndexTheHiddenNeuron) {
  net_.DimensionNet(1, 2, 2);
  net_.OutputLayer[0].Weights = {0.0f, 1.0f};  // hidden 2 -> output 1 green
  auto canvas = MakeCanvas(600, 400);
  DrawNet(*canvas, net_, 0, 600, 0, 400);
  EXPECT_EQ(PixelAt(*canvas, 350, 250), kGreen);  // hidden 2 -> output 1
  EXPECT_EQ(PixelAt(*canvas, 350, 150), kBlue);   // hidden 1 -> output 2
  EXPECT_EQ(PixelAt(*canvas, 350, 100), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 350, 300), kBlue);
}

// Error terms go under the lines, a hidden bias disc over its own lines, output biases over all.
TEST_F(NetDiagramTest, DrawingOrderLayersDiscsAndLines) {
  net_.DimensionNet(1, 1, 1);            // on 300 × 100: input (50, 50), hidden (150, 50), output (250, 50)
  net_.HiddenLayer[0].Delta = 0.001f;    // round(-3): grey disc of radius 6
  net_.OutputLayer[0].Delta = -0.01f;    // round(4.5) = 4: radius 8
  net_.HiddenLayer[0].Weights = {1.0f};  // round(-2): green, width 2
  net_.OutputLayer[0].Weights = {1.0f};  // round(-1): green, width 1
  net_.HiddenLayer[0].Bias = 0.5f;       // round(-2): green disc of radius 4
  net_.OutputLayer[0].Bias = -1.0f;      // round(2): red disc of radius 4
  auto canvas = MakeCanvas(300, 100);
  DrawNet(*canvas, net_, 0, 300, 0, 100);
  EXPECT_EQ(PixelAt(*canvas, 150, 56), kGrey);   // hidden error term, outside bias disc and lines
  EXPECT_EQ(PixelAt(*canvas, 150, 57), kBlack);  // its rim
  EXPECT_EQ(PixelAt(*canvas, 144, 50), kGreen);  // the input line over the error-term disc
  EXPECT_EQ(PixelAt(*canvas, 150, 53), kGreen);  // the bias disc, radius 4, over the lines
  EXPECT_EQ(PixelAt(*canvas, 150, 55), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 150, 50), kGreen);
  EXPECT_EQ(PixelAt(*canvas, 250, 57), kGrey);  // output error term, radius 8
  EXPECT_EQ(PixelAt(*canvas, 250, 59), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 246, 50), kRed);  // output bias over the incoming line
  EXPECT_EQ(PixelAt(*canvas, 250, 50), kRed);
  EXPECT_EQ(PixelAt(*canvas, 241, 50), kGreen);  // the line over the output's error term
}

// Redrawing only what changed gives the picture and the pen of a whole new drawing, for changes
// small and large: one disc or line, a disc at the picture's edge, values that saturate, all of the
// error terms at once, every value, and a network of another shape.
TEST_F(NetDiagramTest, RedrawNetMatchesAWholeDrawing) {
  const struct {
    const char* name;
    void (*change)(Network&);
  } cases[] = {
      {"nothing", [](Network&) {}},
      {"an output error term", [](Network& n) { n.OutputLayer[2].Delta += 0.05f; }},
      {"the top hidden error term", [](Network& n) { n.HiddenLayer[0].Delta = -0.02f; }},
      {"a hidden weight", [](Network& n) { n.HiddenLayer[4].Weights[17] = 3.5f; }},
      {"an output weight to zero", [](Network& n) { n.OutputLayer[1].Weights[6] = 0; }},
      {"the bottom output bias", [](Network& n) { n.OutputLayer[4].Bias = 9; }},
      {"two discs far apart",
       [](Network& n) {
         n.OutputLayer[0].Delta = 0.01f;
         n.HiddenLayer[9].Bias += 1;
       }},
      {"a NaN and an infinity",
       [](Network& n) {
         n.HiddenLayer[9].Bias = std::numeric_limits<float>::quiet_NaN();
         n.OutputLayer[0].Weights[0] = std::numeric_limits<float>::infinity();
       }},
      {"every error term",
       [](Network& n) {
         for (Neuron& h : n.HiddenLayer)
           h.Delta *= 1.5f;
         for (Neuron& o : n.OutputLayer)
           o.Delta -= 0.01f;
       }},
      {"every value",
       [](Network& n) {
         for (auto* layer : {&n.HiddenLayer, &n.OutputLayer}) {
           for (Neuron& neuron : *layer) {
             neuron.Bias = -neuron.Bias;
             for (float& w : neuron.Weights)
               w = -w;
           }
         }
       }},
      {"another shape", [](Network& n) { n.DimensionNet(8, 3, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net_.DimensionNet(32, 10, 5);
    net_.RandomizeNet();
    for (Neuron& h : net_.HiddenLayer)
      h.Delta = 0.004f;
    for (Neuron& o : net_.OutputLayer)
      o.Delta = -0.02f;
    std::vector<NetElement> shown, now;
    NetElements(net_, 0, 435, 0, 291, shown);
    c.change(net_);
    NetElements(net_, 0, 435, 0, 291, now);

    auto redrawn = MakeCanvas(435, 291);
    redrawn->SetBackColor(kBlack);
    DrawNetElements(*redrawn, shown);
    RedrawNet(*redrawn, shown, now);
    auto whole = MakeCanvas(435, 291);
    whole->SetBackColor(kBlack);
    DrawNet(*whole, net_, 0, 435, 0, 291);
    EXPECT_EQ(redrawn->Image(), whole->Image());
    EXPECT_EQ(redrawn->ForeColor(), whole->ForeColor());
    EXPECT_EQ(redrawn->DrawWidth(), whole->DrawWidth());
  }
}

// A NetPicture redraws only what changed when the canvas still shows its last drawing, and the
// whole picture when anything else has happened to the canvas since: either way the canvas ends as
// a fresh drawing of the new network leaves it.
TEST_F(NetDiagramTest, NetPictureEndsAsAFreshDrawing) {
  const struct {
    const char* name;
    void (*meanwhile)(Canvas&);
  } cases[] = {
      {"nothing", [](Canvas&) {}},
      {"a line from elsewhere", [](Canvas& c) { c.Line(0, 0, 300, 200, kBlack); }},
      {"cleared from elsewhere", [](Canvas& c) { c.Cls(); }},
      {"text printed", [](Canvas& c) { c.Print("x"); }},
      {"a new background", [](Canvas& c) { c.SetBackColor(Rgb(10, 20, 30)); }},
      {"a new pen colour", [](Canvas& c) { c.SetForeColor(kBlack); }},
      {"a new pen width", [](Canvas& c) { c.SetDrawWidth(7); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net_.DimensionNet(32, 10, 5);
    net_.RandomizeNet();
    auto shown = MakeCanvas(435, 291);
    NetPicture picture;
    picture.ShowNet(*shown, net_);
    net_.OutputLayer[2].Delta = 0.01f;  // one small disc changes
    // The same network is shown twice: the second time nothing is left to redraw, but the pen too
    // must be the drawing's.
    for (int time = 1; time <= 2; ++time) {
      SCOPED_TRACE(time);
      c.meanwhile(*shown);
      picture.ShowNet(*shown, net_);
      auto fresh = MakeCanvas(435, 291);
      fresh->SetBackColor(shown->BackColor());
      DrawNet(*fresh, net_, 0, 435, 0, 291);
      EXPECT_EQ(shown->Image(), fresh->Image());
      EXPECT_EQ(shown->ForeColor(), fresh->ForeColor());
      EXPECT_EQ(shown->DrawWidth(), fresh->DrawWidth());
    }
  }
}

// An element whose pen width alone changes (same place, same colour) is drawn again, wider or
// narrower, and so is one whose colour alone changes.
TEST_F(NetDiagramTest, NetPictureRedrawsAChangeOfWidthAlone) {
  const struct {
    const char* name;
    float before, after;
  } cases[] = {
      {"red 2 to 3", -1.0f, -1.5f}, {"red 3 to 2", -1.5f, -1.0f},       {"green 1 to 6", 0.5f, 3.0f},
      {"green 6 to 1", 3.0f, 0.5f}, {"blue 1 to green 1", 0.25f, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Neuron h1, h2, out;
    for (Neuron* n : {&h1, &h2, &out})
      n->Weights.assign(2, 0.0f);
    auto shown = MakeCanvas(400, 200);
    NetPicture picture;
    h1.Weights[0] = c.before;  // input 1 → hidden 1, level at y = 30
    picture.ShowXorNet(*shown, h1, h2, out);
    h1.Weights[0] = c.after;
    picture.ShowXorNet(*shown, h1, h2, out);
    auto fresh = MakeCanvas(400, 200);
    DrawXorNet(*fresh, h1, h2, out);
    EXPECT_EQ(shown->Image(), fresh->Image());
  }
}

// The encoder's diagram timer ticks more often than the network changes: a network showing the
// same values draws nothing at all, while one whose values changed without a pixel (a weight too
// small to round differently, an output) still gives the new values to the hover text.
TEST_F(NetDiagramTest, NetPictureKeepsItsDrawingAndFollowsTheValues) {
  net_.DimensionNet(32, 10, 5);
  auto canvas = MakeCanvas(600, 400);
  NetPicture picture;
  picture.ShowNet(*canvas, net_);
  const qint64 drawn = canvas->Image().cacheKey();
  picture.ShowNet(*canvas, net_);
  EXPECT_EQ(canvas->Image().cacheKey(), drawn) << "the same values drew something";

  // One value at a time: each alone must reach the text.
  net_.OutputLayer[2].Output = 0.75f;
  picture.ShowNet(*canvas, net_);
  EXPECT_EQ(picture.HoverText(*canvas, 500, 200), "output 3: bias 0, delta 0, output 0.75");
  net_.HiddenLayer[2].Weights[4] = 0.1f;  // input 5 → hidden 3 stays blue and 1 wide
  picture.ShowNet(*canvas, net_);
  EXPECT_EQ(picture.HoverText(*canvas, 200, 78), "input 5 \u2192 hidden 3: weight 0.1");
  EXPECT_EQ(canvas->Image().cacheKey(), drawn) << "no pixel changed, yet something was drawn";
}

TEST_F(NetDiagramTest, XorDiagramSitsAtFixedFractions) {
  auto canvas = MakeCanvas(400, 200);
  Neuron h1, h2, out;
  h1.Weights = h2.Weights = out.Weights = {0.0f, 0.0f};
  canvas->PSet(5, 5, kRed);
  canvas->PSet(395, 195, kRed);
  DrawXorNet(*canvas, h1, h2, out);
  EXPECT_EQ(PixelAt(*canvas, 5, 5), kWhite);  // cleared first
  EXPECT_EQ(PixelAt(*canvas, 395, 195), kWhite);
  for (const auto& [x, y] : {std::pair{220, 30}, std::pair{220, 170}, std::pair{340, 100}}) {
    EXPECT_EQ(PixelAt(*canvas, x, y), kBlue) << x << "," << y;
    for (const auto& [dx, dy] : {std::pair{3, 0}, std::pair{-3, 0}, std::pair{0, 3}, std::pair{0, -3}}) {
      EXPECT_EQ(PixelAt(*canvas, x + dx, y + dy), kBlack) << x + dx << "," << y + dy;
    }
  }
  // The inputs are where the horizontal lines start.
  EXPECT_EQ(PixelAt(*canvas, 40, 30), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 39, 30), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 40, 170), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 39, 170), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 40, 29), kWhite);
}

TEST_F(NetDiagramTest, XorDiagramColoursEachLineByItsOwnWeight) {
  auto canvas = MakeCanvas(400, 200);
  Neuron h1, h2, out;
  h1.Weights = {0.25f, 0.3f};  // input 1 -> hidden 1 blue, input 2 -> hidden 1 green
  h2.Weights = {-1.2f, 0.0f};  // input 1 -> hidden 2 red at width 2, input 2 -> hidden 2 blue
  out.Weights = {-1.0f, 1.0f};
  h1.Delta = 0.002f;  // round(-4): grey disc of radius 8 under the lines
  out.Bias = 1.0f;    // round(-2): green disc of radius 4
  DrawXorNet(*canvas, h1, h2, out);
  EXPECT_EQ(PixelAt(*canvas, 130, 30), kBlue);
  EXPECT_EQ(PixelAt(*canvas, 130, 170), kBlue);
  EXPECT_EQ(CountInColumn(*canvas, 70, kGreen), 1);  // input 2 -> hidden 1, near y 147
  EXPECT_GE(CountInColumn(*canvas, 70, kRed), 2);    // input 1 -> hidden 2, near y 53
  EXPECT_EQ(PixelAt(*canvas, 70, 53), kRed);
  EXPECT_EQ(PixelAt(*canvas, 70, 147), kGreen);
  EXPECT_EQ(PixelAt(*canvas, 130, 100), kGreen);      // line 3 is drawn after line 1 where they cross
  EXPECT_GE(CountInColumn(*canvas, 280, kRed), 2);    // hidden 1 -> output: round(2), width 2
  EXPECT_GE(CountInColumn(*canvas, 280, kGreen), 2);  // hidden 2 -> output: round(-2), width 2
  EXPECT_EQ(PixelAt(*canvas, 220, 35), kGrey);
  EXPECT_EQ(PixelAt(*canvas, 220, 39), kBlack);
  EXPECT_EQ(PixelAt(*canvas, 215, 30), kBlue);  // the line lies over the error-term disc
  EXPECT_EQ(PixelAt(*canvas, 340, 100), kGreen);
  EXPECT_EQ(PixelAt(*canvas, 340, 104), kGreen);
  EXPECT_EQ(PixelAt(*canvas, 340, 105), kBlack);
}

// Huge, infinite and NaN values saturate (NaN counts as 0): the drawing finishes and stays defined.
TEST_F(NetDiagramTest, HostileValuesStillDraw) {
  const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e30f,
                           -1e30f,
                           3e38f};
  net_.DimensionNet(32, 10, 5);
  int i = 0;
  const auto next = [&] { return hostile[i++ % 6]; };
  for (Neuron& h : net_.HiddenLayer) {
    h.Bias = next();
    h.Delta = next();
    for (float& w : h.Weights)
      w = next();
  }
  for (Neuron& o : net_.OutputLayer) {
    o.Bias = next();
    o.Delta = next();
    for (float& w : o.Weights)
      w = next();
  }
  auto canvas = MakeCanvas(435, 291);
  DrawNet(*canvas, net_, 0, 435, 0, 291);
  EXPECT_GE(canvas->DrawWidth(), 1);

  Neuron h1, h2, out;
  h1.Weights = {hostile[0], hostile[1]};
  h2.Weights = {hostile[2], hostile[3]};
  out.Weights = {hostile[4], hostile[5]};
  h1.Delta = h1.Bias = hostile[1];
  h2.Delta = h2.Bias = hostile[2];
  out.Delta = out.Bias = hostile[0];  // NaN counts as 0: a blue bias disc of radius 2
  DrawXorNet(*canvas, h1, h2, out);
  const int x = RoundToInt32(canvas->ScaleWidth() * 0.85);
  const int y = RoundToInt32(canvas->ScaleHeight() * 0.5);
  EXPECT_EQ(PixelAt(*canvas, x, y), kBlue);
}

TEST_F(NetDiagramTest, UnsizedNetworkDrawsNothing) {
  auto canvas = MakeCanvas(100, 100);
  DrawNet(*canvas, net_, 0, 100, 0, 100);
  EXPECT_EQ(PixelAt(*canvas, 50, 50), kWhite);
}

}  // namespace

void PrintTo(const DiagramHit& hit, std::ostream* os) {
  *os << "{kind " << static_cast<int>(hit.kind) << ", layer " << hit.layer << ", index " << hit.index
      << ", from " << hit.from << "}";
}

namespace {

// The two diagrams as their pictures show them, for hovering. The layered one: a sized 32-10-5
// network of zeros on 600 × 400, so every line is 1 wide and every disc reaches 3 pixels from its
// centre, with a few values set to change that. Columns at x = 100, 300, 500; inputs at y = 6, 18,
// 31, 44, 56, …; hidden at 20, 60, …, 380; outputs at 40, 120, 200, 280, 360. The XOR one on
// 400 × 200, all values 0: inputs at (40, 30) and (40, 170), hidden at (220, 30) and (220, 170),
// the output at (340, 100).
class DiagramHoverTest : public NetDiagramTest {
 protected:
  DiagramHoverTest() {
    net_.DimensionNet(32, 10, 5);
    for (Neuron* n : {&h1_, &h2_, &out_})
      n->Weights.assign(2, 0.0f);
  }
  void Show() {
    layered_.ShowNet(*layered_canvas_, net_);
    xor_.ShowXorNet(*xor_canvas_, h1_, h2_, out_);
  }

  Neuron h1_, h2_, out_;
  std::unique_ptr<Canvas> layered_canvas_ = MakeCanvas(600, 400);
  std::unique_ptr<Canvas> xor_canvas_ = MakeCanvas(400, 200);
  NetPicture layered_;
  NetPicture xor_;
};

// Each picture finds what it drew under the pointer: bias discs over lines, the nearest line within
// 3 pixels of its edge (the later drawn on a tie), error-term discs under the lines.
TEST_F(DiagramHoverTest, HitAtFindsTheDrawnElementUnderThePointer) {
  net_.HiddenLayer[6].Bias = -1;        // bias disc of hidden 7 reaches 9 pixels
  net_.HiddenLayer[0].Weights[0] = -5;  // input 1 → hidden 1 is 10 pixels wide
  net_.OutputLayer[4].Delta = 0.02f;    // error-term disc of output 5 reaches 19 pixels
  Show();
  using K = DiagramHit::Kind;
  const struct {
    const char* what;
    const NetPicture& picture;
    int x, y;
    DiagramHit expected;
  } cases[] = {
      {"midpoint of input 5 → hidden 3", layered_, 200, 78, {K::Line, 1, 2, 4}},
      {"three tenths along hidden 2 → output 5", layered_, 360, 150, {K::Line, 2, 4, 1}},
      {"crossing of hidden 1 → output 4 and hidden 7 → output 1: the later drawn",
       layered_,
       400,
       150,
       {K::Line, 2, 0, 6}},
      {"disc centre of hidden 7, 37 lines under it", layered_, 300, 260, {K::Disc, 1, 6, 0}},
      {"disc centre of output 3", layered_, 500, 200, {K::Disc, 2, 2, 0}},
      {"8 px right of hidden 7: still its wide disc", layered_, 308, 260, {K::Disc, 1, 6, 0}},
      {"its black rim, 9 px right", layered_, 309, 260, {K::Disc, 1, 6, 0}},
      {"8 px right of hidden 6: its small disc ends, a line", layered_, 308, 220, {K::Line, 2, 2, 5}},
      {"between hidden 5 and 6 → output 3, nearer the upper", layered_, 480, 199, {K::Line, 2, 2, 4}},
      {"between hidden 5 and 6 → output 3, nearer the lower", layered_, 480, 201, {K::Line, 2, 2, 5}},
      {"7 px above the middle of the wide line", layered_, 200, 6, {K::Line, 1, 0, 0}},
      {"error-term disc of output 5 beyond the lines' ends", layered_, 515, 360, {K::Disc, 2, 4, 0}},
      {"empty space left of the inputs", layered_, 50, 200, {}},
      {"empty space right of output 1", layered_, 560, 40, {}},
      {"outside the canvas", layered_, -40, -40, {}},
      {"midpoint of input 1 → hidden 1", xor_, 130, 30, {K::Line, 1, 0, 0}},
      {"midpoint of input 2 → hidden 2", xor_, 130, 170, {K::Line, 1, 1, 1}},
      {"crossing of input 1 → hidden 2 and input 2 → hidden 1: the later drawn",
       xor_,
       130,
       100,
       {K::Line, 1, 0, 1}},
      {"midpoint of hidden 1 → output", xor_, 280, 65, {K::Line, 2, 0, 0}},
      {"between the output's two lines, nearer hidden 1's", xor_, 334, 99, {K::Line, 2, 0, 0}},
      {"between the output's two lines, nearer hidden 2's", xor_, 334, 101, {K::Line, 2, 0, 1}},
      {"disc centre of hidden 1, lines under it", xor_, 220, 30, {K::Disc, 1, 0, 0}},
      {"disc centre of hidden 2", xor_, 220, 170, {K::Disc, 1, 1, 0}},
      {"disc centre of the output", xor_, 340, 100, {K::Disc, 2, 0, 0}},
      {"empty space left of the inputs", xor_, 10, 100, {}},
      {"empty space top right", xor_, 380, 20, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.picture.HitAt(c.x, c.y), c.expected) << c.what;
  }
  // The disc's reach is what the drawing covers: its black rim ends 9 pixels right of the centre.
  EXPECT_EQ(PixelAt(*layered_canvas_, 308, 260), kRed);
  EXPECT_EQ(PixelAt(*layered_canvas_, 309, 260), kBlack);
  EXPECT_NE(PixelAt(*layered_canvas_, 310, 260), kBlack);
  EXPECT_NE(layered_.HitAt(311, 255).kind, K::Disc);
  // The same 7 px beside a line 1 pixel wide is beyond the 3 pixels' reach.
  net_.HiddenLayer[0].Weights[0] = 0;
  Show();
  EXPECT_EQ(layered_.HitAt(200, 6), DiagramHit{}) << "7 px above a thin line";
}

// A line is found up to 3 pixels beyond its edge and not a pixel further, above it and below it,
// whatever its width: input 1 → hidden 1 of the XOR diagram lies level at y = 30.
TEST_F(DiagramHoverTest, ALineReachesExactlyThreePixelsBeyondItsEdge) {
  const struct {
    float weight;
    int half_width;  // from the centre line to the edge, in half pixels
  } widths[] = {{0.0f, 1}, {-1.0f, 2}, {-2.0f, 4}, {3.5f, 7}};
  const DiagramHit line{DiagramHit::Kind::Line, 1, 0, 0};
  for (const auto& w : widths) {
    h1_.Weights[0] = w.weight;
    Show();
    // The farthest whole pixel whose distance from the edge is at most 3.
    const int reach = (6 + w.half_width) / 2;
    for (const int side : {-1, 1}) {
      SCOPED_TRACE(testing::Message() << "weight " << w.weight << ", side " << side);
      EXPECT_EQ(xor_.HitAt(130, 30 + side * reach), line);
      EXPECT_EQ(xor_.HitAt(130, 30 + side * (reach + 1)), DiagramHit{});
    }
  }
}

TEST_F(DiagramHoverTest, AnUnsizedNetworkShowsNothingToHit) {
  Network unsized(random_);
  layered_.ShowNet(*layered_canvas_, unsized);
  EXPECT_EQ(layered_.HitAt(300, 200), DiagramHit{});
  EXPECT_EQ(layered_.HoverText(*layered_canvas_, 300, 200), "");
}

// The texts name the element and give the single-precision values it was drawn from; a canvas that
// no longer shows the picture gives none.
TEST_F(DiagramHoverTest, HoverTextsNameTheElementAndGiveItsSingleValues) {
  net_.HiddenLayer[2].Weights[4] = -0.4213f;
  Neuron& h7 = net_.HiddenLayer[6];
  h7.Bias = 0.1183f;
  h7.Delta = -0.0021f;
  h7.Output = 0.8731f;
  net_.OutputLayer[4].Weights[9] = 1.234567e-5f;  // small, but never rounded away
  h2_.Weights[0] = 2.5f;
  out_.Weights[1] = -0.75f;
  out_.Bias = 0.3f;
  Show();
  const struct {
    const NetPicture& picture;
    const Canvas& canvas;
    int x, y;
    const char* text;
  } cases[] = {
      {layered_, *layered_canvas_, 200, 78, "input 5 \u2192 hidden 3: weight -0.4213"},
      {layered_, *layered_canvas_, 300, 260, "hidden 7: bias 0.1183, delta -0.0021, output 0.8731"},
      {layered_, *layered_canvas_, 400, 370, "hidden 10 \u2192 output 5: weight 1.234567E-05"},
      {layered_, *layered_canvas_, 500, 40, "output 1: bias 0, delta 0, output 0"},
      {layered_, *layered_canvas_, 50, 200, ""},
      {xor_, *xor_canvas_, 85, 65, "input 1 \u2192 hidden 2: weight 2.5"},
      {xor_, *xor_canvas_, 280, 135, "hidden 2 \u2192 output: weight -0.75"},
      {xor_, *xor_canvas_, 340, 100, "output: bias 0.3, delta 0, output 0"},
      {xor_, *xor_canvas_, 10, 100, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.picture.HoverText(c.canvas, c.x, c.y), c.text) << c.x << "," << c.y;
  }
  // Values that change without a pixel still reach the text, frame by frame.
  h2_.Weights[0] = 2.4f;  // round(-4.8) = -5, as 2.5 gave
  xor_.ShowXorNet(*xor_canvas_, h1_, h2_, out_);
  EXPECT_EQ(xor_.HoverText(*xor_canvas_, 85, 65), "input 1 \u2192 hidden 2: weight 2.4");

  xor_canvas_->Cls();
  EXPECT_EQ(xor_.HoverText(*xor_canvas_, 340, 100), "") << "the canvas was cleared since";
  EXPECT_EQ(layered_.HoverText(*xor_canvas_, 300, 260), "") << "another canvas";
}

}  // namespace
}  // namespace bw
