#include "xor/output_map.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include "engine/network.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/program.h"
#include "ui/test_support.h"
#include "xor/main_form.h"
#include "xor/output_map_window.h"
#include "xor/xor_network.h"

namespace bw {
namespace {

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameNeuron(const Neuron& a, const Neuron& b) {
  return SameBits(a.Bias, b.Bias) && SameBits(a.Output, b.Output) && SameBits(a.Delta, b.Delta) &&
         a.Weights.size() == b.Weights.size() &&
         std::memcmp(a.Weights.data(), b.Weights.data(), a.Weights.size() * sizeof(float)) == 0;
}

// An XOR network holding the snapshot's weights, for XorForward.
void Load(const MapSnapshot& s, XorNetwork& xor_net) {
  const auto set = [](Neuron& n, const MapSnapshot::Unit& u) {
    n.Bias = u.bias;
    n.Weights = {u.w1, u.w2};
  };
  set(xor_net.XorHidden[0], s.hidden1);
  set(xor_net.XorHidden[1], s.hidden2);
  set(xor_net.XorOut, s.out);
}

MapSnapshot Snapshot(MapSnapshot::Unit h1, MapSnapshot::Unit h2, MapSnapshot::Unit out) {
  MapSnapshot s;
  s.hidden1 = h1;
  s.hidden2 = h2;
  s.out = out;
  return s;
}

TEST(OutputMapTest, EveryCellIsXorForwardAtItsCentreBitForBit) {
  Random random(7);
  Network engine(random);
  XorNetwork reference(engine);
  std::vector<MapSnapshot> nets;
  for (int i = 0; i < 4; ++i) {
    const auto draw = [&] { return static_cast<float>(random.Next() * 40 - 20); };
    nets.push_back(Snapshot({draw(), draw(), draw()}, {draw(), draw(), draw()}, {draw(), draw(), draw()}));
  }
  nets.push_back(Snapshot({}, {}, {}));  // all zero: 0.5 everywhere
  nets.push_back(
      Snapshot({800, -900, 3}, {-1e30f, 2, 1}, {5, -7, 2}));  // sums beyond the exponential's range
  // Terms that cancel exactly only when added in XorForward's order: at x1 = 1 hidden 1's sum is x2.
  nets.push_back(Snapshot({0x1p40f, -0x1p40f, 1}, {1, 0x1p40f, -0x1p40f}, {0.5f, 1, -1}));
  for (const MapSnapshot& net : nets) {
    Load(net, reference);
    for (int cells : {2, 7, 202}) {
      OutputGrid grid;
      ComputeOutputGrid(net, cells, grid);
      ASSERT_EQ(grid.out.size(), static_cast<std::size_t>(cells * cells));
      for (int row = 0; row < cells; ++row) {
        for (int col = 0; col < cells; ++col) {
          const std::size_t at = static_cast<std::size_t>(row * cells + col);
          const auto out = static_cast<float>(
              reference.XorForward(CellCentre(col, cells), CellCentre(cells - 1 - row, cells)));
          ASSERT_TRUE(SameBits(grid.out[at], out)) << row << " " << col;
          ASSERT_TRUE(SameBits(grid.hidden1[at], reference.XorHidden[0].Output));
          ASSERT_TRUE(SameBits(grid.hidden2[at], reference.XorHidden[1].Output));
        }
      }
    }
  }
}

TEST(OutputMapTest, CellsOfAGridTwoMoreThanAMultipleOfFourAreCentredOnZeroAndOne) {
  EXPECT_EQ(CellCentre(50, 202), 0.0);
  EXPECT_EQ(CellCentre(151, 202), 1.0);
  EXPECT_EQ(CellCentre(0, 202), -0.5 + 1.0 / 202);
  EXPECT_EQ(CellCentre(0, 2), 0.0);
  EXPECT_EQ(CellCentre(1, 2), 1.0);
  for (int w : {1, 3, 20, 100, 640, 1920, 4000}) {
    const OutputMapLayout l = LayoutOutputMap(QSize(w, w * 2 / 3));
    if (l.cells == 0) continue;
    EXPECT_EQ(l.cells % 4, 2) << w;
    EXPECT_LE(l.cells, kMaxMapCells);
    EXPECT_EQ(l.out.width() % l.cells, 0) << w;  // square cells of whole pixels
    EXPECT_EQ(l.out.width(), l.out.height());
    EXPECT_LE(l.hidden2_bar.right() + kScaleLabelsWidth, w);
  }
  EXPECT_EQ(LayoutOutputMap(QSize(1, 1)).cells, 0);
}

// The output's map has its axes: x1 across and x2 up, each with ticks at the inputs 0 and 1, where
// the training rows are marked, and labelled.
TEST(OutputMapTest, TheOutputsMapHasAxesX1AndX2WithTicksAtZeroAndOne) {
  QImage image(620, 400, QImage::Format_RGB32);
  const OutputMapLayout l = LayoutOutputMap(image.size());
  ASSERT_GT(l.cells, 0);
  DrawOutputMapFrame(image, l);
  const double side = l.out.width();
  const int x0 = l.out.left() + RoundToInt32(0.5 / 2 * (side - 1));
  const int x1 = l.out.left() + RoundToInt32(1.5 / 2 * (side - 1));
  const int y1 = l.out.top() + RoundToInt32(0.5 / 2 * (side - 1));  // x2 = 1 is the upper tick
  const int y0 = l.out.top() + RoundToInt32(1.5 / 2 * (side - 1));
  const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  for (int x : {x0, x1}) {
    EXPECT_TRUE(dark(x, l.out.bottom() + 1)) << x;
    EXPECT_TRUE(dark(x, l.out.bottom() + 3)) << x;
    EXPECT_FALSE(dark(x + 1, l.out.bottom() + 2)) << "a tick, one pixel wide";
  }
  for (int y : {y0, y1}) {
    EXPECT_TRUE(dark(l.out.left() - 1, y)) << y;
    EXPECT_TRUE(dark(l.out.left() - 3, y)) << y;
  }
  // The labels: "0", "x1" and "1" on the line below, "1", "x2" and "0" left; ink in each place.
  const auto ink = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        n += dark(x, y);
    return n;
  };
  const int below = l.out.bottom() + 5;
  for (int x : {x0, l.out.center().x(), x1})
    EXPECT_GT(ink(QRect(x - 6, below, 13, 12)), 3) << x;
  EXPECT_EQ(ink(QRect((x0 + l.out.center().x()) / 2 - 4, below, 9, 12)), 0);  // nothing between
  for (int y : {y0, l.out.center().y(), y1})
    EXPECT_GT(ink(QRect(0, y - 6, l.out.left() - 4, 13)), 3) << y;
  EXPECT_GE(image.height() - 1, below + 11);  // the labels fit in the picture
}

TEST(OutputMapTest, TheBoundaryLiesOnTheLineWhereTheOutputIsOneHalf) {
  // Hidden 1 is 0.5 on x1 + x2 = 1 and the output is 0.5 where hidden 1 is: the boundary is that line.
  const MapSnapshot net = Snapshot({-10, 10, 10}, {0, 0, 0}, {-5, 10, 0});
  OutputGrid grid;
  ComputeOutputGrid(net, 202, grid);
  const std::vector<ContourSegment> pieces = Contour(grid.out.data(), 202, 202, 0.5f);
  ASSERT_GT(pieces.size(), 150u);
  double low = 9, high = -9;
  for (const ContourSegment& s : pieces) {
    for (auto [gx, gy] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
      const double x1 = (2 * gx + 1) / 202 + kPlaneLow;
      const double x2 = kPlaneHigh - (2 * gy + 1) / 202;
      EXPECT_NEAR(x1 + x2, 1.0, 1e-3);
      low = std::min(low, x1);
      high = std::max(high, x1);
    }
  }
  EXPECT_LT(low, -0.45);
  EXPECT_GT(high, 1.45);

  // In the picture: the boundary's pixels lie on that line, and on every row of the map it crosses.
  QImage image(640, 420, QImage::Format_RGB32);
  const OutputMapLayout layout = LayoutOutputMap(image.size());
  DrawOutputMap(image, layout, net, grid);
  const double side = layout.out.width();
  int on_line = 0;
  for (int y = layout.out.top(); y <= layout.out.bottom(); ++y) {
    for (int x = layout.out.left(); x <= layout.out.right(); ++x) {
      if (FromQColor(image.pixelColor(x, y)) != kContourColor) continue;
      // x1 + x2 = 1 runs from (−0.5, 1.5), the top left corner, to (1.5, −0.5), the bottom right.
      const double fx = (x - layout.out.left() + 0.5) / side, fy = (y - layout.out.top() + 0.5) / side;
      EXPECT_NEAR(fx, fy, 3.0 / side) << x << " " << y;
      ++on_line;
    }
  }
  EXPECT_GT(on_line, layout.out.height());
}

// The boundary is the output's own: on a network whose hidden neurons cross 0.5 along other lines
// (x1 = 0.3 and x2 = 0.6) and whose output crosses it where 8·h1 + 4·h2 = 6, a curve, every black
// pixel of the output's map lies within 1.5 pixels of where the output crosses 0.5, and every
// pixel row the crossing passes holds one within 2 pixels of it. Cells are 4 pixels here, so a
// contour traced on a hidden map's grid, or half a cell off, fails.
TEST(OutputMapTest, TheBoundaryIsTheOutputsOwnCurveToWithinAPixel) {
  const MapSnapshot net = Snapshot({-3, 10, 0}, {-6, 0, 10}, {-6, 8, 4});
  QImage image(1100, 700, QImage::Format_RGB32);
  const OutputMapLayout layout = LayoutOutputMap(image.size());
  ASSERT_EQ(layout.out.width() / layout.cells, 4);
  OutputGrid grid;
  DrawOutputMap(image, layout, net, grid);
  const int n = layout.cells;
  const double cell = static_cast<double>(layout.out.width()) / n;
  // The output at a point of the image, in pixels: the plane's cell centres lie at cell centres.
  const auto output_at = [&](double x, double y) {
    const double gx = (x - layout.out.left()) / cell - 0.5, gy = (y - layout.out.top()) / cell - 0.5;
    return ForwardAt(net, kPlaneLow + (2 * gx + 1) / n, kPlaneHigh - (2 * gy + 1) / n)[2];
  };
  // Whether the output crosses 0.5 within `reach` pixels of (x, y).
  const auto near_crossing = [&](double x, double y, double reach) {
    float low = output_at(x, y), high = low;
    for (int k = 0; k < 16; ++k) {
      const double a = k * 3.14159265358979 / 8;
      const float v = output_at(x + reach * std::cos(a), y + reach * std::sin(a));
      low = std::min(low, v);
      high = std::max(high, v);
    }
    return low <= 0.5f && high >= 0.5f;
  };
  const auto black = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)) == kContourColor; };
  int drawn = 0;
  for (int y = layout.out.top(); y <= layout.out.bottom(); ++y) {
    for (int x = layout.out.left(); x <= layout.out.right(); ++x) {
      if (!black(x, y)) continue;
      ++drawn;
      EXPECT_TRUE(near_crossing(x + 0.5, y + 0.5, 1.5)) << x << " " << y;
    }
  }
  EXPECT_GT(drawn, layout.out.height());
  int rows_crossed = 0;
  for (int y = layout.out.top() + 4; y <= layout.out.bottom() - 4; ++y) {
    for (int x = layout.out.left() + 4; x < layout.out.right() - 4; ++x) {
      if ((output_at(x + 0.5, y + 0.5) < 0.5f) == (output_at(x + 1.5, y + 0.5) < 0.5f)) continue;
      ++rows_crossed;
      bool found = false;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 3; ++dx)
          found = found || black(x + dx, y + dy);
      }
      EXPECT_TRUE(found) << "no boundary near " << x << " " << y;
    }
  }
  EXPECT_GT(rows_crossed, layout.out.height() / 2);
}

TEST(OutputMapTest, ADivergedNetworkPaintsItsCellsInTheDivergedColourAndSaysSo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const MapSnapshot net = Snapshot({nan, 1, 1}, {0, 1, -1}, {0, 1, 1});
  QImage image(500, 330, QImage::Format_RGB32);
  OutputGrid grid;
  const OutputMapLayout layout = LayoutOutputMap(image.size());
  DrawOutputMap(image, layout, net, grid);
  EXPECT_EQ(FromQColor(image.pixelColor(layout.out.center())), kDivergedColor);
  EXPECT_EQ(FromQColor(image.pixelColor(layout.hidden1.center())), kDivergedColor);
  EXPECT_NE(FromQColor(image.pixelColor(layout.hidden2.center())), kDivergedColor);
  const QString text = OutputMapHoverText(layout, grid, layout.out.center().x(), layout.out.center().y());
  EXPECT_TRUE(text.contains("output diverged")) << text.toStdString();
  EXPECT_TRUE(text.contains("hidden 1 diverged"));
  EXPECT_FALSE(text.contains("hidden 2 diverged"));
}

class OutputMapWindowTest : public ::testing::Test {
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
  OutputMapWindow* Map() { return form->findChild<OutputMapWindow*>(); }

  Random random{11};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(OutputMapWindowTest, TheMapShowsTheRoundsNetworkWithoutTouchingIt) {
  for (int i = 0; i < 40; ++i)
    form->btnTrain->Press();
  XorNetwork& x = form->XorNet();
  const Neuron h1 = x.XorHidden[0], h2 = x.XorHidden[1], out = x.XorOut;
  const std::vector<Neuron> engine_hidden = net.HiddenLayer, engine_out = net.OutputLayer;
  form->ShowOutputMap();
  OutputMapWindow* map = Map();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(WaitFor([&] { return map->isVisible() && map->Drawings() > 0; }));
  map->resize(700, 450);
  QApplication::processEvents();
  EXPECT_TRUE(SameNeuron(x.XorHidden[0], h1));
  EXPECT_TRUE(SameNeuron(x.XorHidden[1], h2));
  EXPECT_TRUE(SameNeuron(x.XorOut, out));
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_TRUE(SameNeuron(net.HiddenLayer[i], engine_hidden[i]));
  EXPECT_TRUE(SameNeuron(net.OutputLayer[0], engine_out[0]));

  // At the corners the cells hold exactly what the round's test computes there.
  const OutputGrid& grid = map->Grid();
  const int n = grid.cells;
  ASSERT_EQ(n % 4, 2);
  const int zero = (n - 2) / 4, one = (3 * n - 2) / 4;
  XorNetwork copy(net);
  copy.XorHidden = x.XorHidden;
  copy.XorOut = x.XorOut;
  constexpr double kPairs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto& pair : kPairs) {
    const int col = pair[0] == 0 ? zero : one;
    const int row = n - 1 - (pair[1] == 0 ? zero : one);
    EXPECT_TRUE(SameBits(grid.out[static_cast<std::size_t>(row * n + col)],
                         static_cast<float>(copy.XorForward(pair[0], pair[1]))));
  }

  // The hover names the cell under the pointer: the centre of cell (zero, n - 1 - one) is (0, 1).
  const OutputMapLayout& l = map->Layout();
  const int cell = l.out.width() / n;
  const QString text =
      HoverAt(*map->Picture(), l.out.left() + zero * cell, l.out.top() + (n - 1 - one) * cell);
  const auto v = [&](const std::vector<float>& g) {
    return QString::number(static_cast<double>(g[static_cast<std::size_t>((n - 1 - one) * n + zero)]), 'f',
                           4);
  };
  EXPECT_EQ(text, QString::fromUtf8("x1 0.00, x2 1.00 \u2192 output %1 \u00b7 hidden 1 %2 \u00b7 hidden 2 %3")
                      .arg(v(grid.out), v(grid.hidden1), v(grid.hidden2)));
}

TEST_F(OutputMapWindowTest, TheMapFollowsRoundsAndDrawsOnlyWhenTheNetworkChanged) {
  // View ▸ Output Map (Ctrl+M) opens it, and again shows the same window.
  QAction* open = nullptr;
  for (QAction* action : form->ViewMenu()->actions()) {
    if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_M)) open = action;
  }
  ASSERT_NE(open, nullptr);
  open->trigger();
  OutputMapWindow* map = Map();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->isVisible());
  map->close();
  open->trigger();
  EXPECT_EQ(form->findChildren<OutputMapWindow*>().size(), 1);
  EXPECT_TRUE(map->isVisible());
  ASSERT_TRUE(WaitFor([&] { return map->Drawings() > 0; }));
  QApplication::processEvents();
  const long before = map->Drawings();
  // The same network again: no drawing.
  map->Follow(MakeMapSnapshot(form->XorNet(), form->TrainData));
  map->Follow(MakeMapSnapshot(form->XorNet(), form->TrainData));
  QApplication::processEvents();
  EXPECT_EQ(map->Drawings(), before);
  // Ten rounds at once make at most a drawing now and one when the frame is over.
  for (int i = 0; i < 10; ++i)
    form->btnTrain->Press();
  ASSERT_TRUE(WaitFor([&] { return map->Drawings() > before; }));
  XorNetwork& x = form->XorNet();
  const MapSnapshot now = MakeMapSnapshot(x, form->TrainData);
  ASSERT_TRUE(WaitFor([&] {
    OutputGrid expected;
    ComputeOutputGrid(now, map->Grid().cells, expected);
    return expected.out == map->Grid().out;
  }));
  EXPECT_LE(map->Drawings(), before + 10);
  // New random weights show too.
  form->btnReset->Press();
  const MapSnapshot reset = MakeMapSnapshot(x, form->TrainData);
  ASSERT_TRUE(WaitFor([&] {
    OutputGrid expected;
    ComputeOutputGrid(reset, map->Grid().cells, expected);
    return expected.out == map->Grid().out;
  }));
}

TEST_F(OutputMapWindowTest, TheTrainingRowsAreMarkedFilledByTheirTarget) {
  for (int i = 0; i < 5; ++i)
    form->btnTrain->Press();
  form->ShowOutputMap();
  OutputMapWindow* map = Map();
  ASSERT_TRUE(WaitFor([&] { return map->Drawings() > 0; }));
  const OutputMapLayout& l = map->Layout();
  const QImage& image = map->Picture()->Image();
  const double side = l.out.width();
  // Row 2 of the XOR table, (0, 1) → 0.9; row 1, (0, 0) → 0.1.
  const auto marker = [&](double x1, double x2) {
    return image.pixel(l.out.left() + RoundToInt32((x1 + 0.5) / 2 * (side - 1)),
                       l.out.top() + RoundToInt32((1.5 - x2) / 2 * (side - 1)));
  };
  EXPECT_EQ(marker(0, 1), ScaleRgb(0.9f));
  EXPECT_EQ(marker(0, 0), ScaleRgb(0.1f));
  // A row whose cell is not a number is not marked.
  form->TrainData[1]->SetText("x");
  form->btnTrain->Press();
  ASSERT_TRUE(WaitFor([&] { return marker(0, 0) != ScaleRgb(0.1f); }));
}

TEST_F(OutputMapWindowTest, AnyWindowSizeFromOnePixelToTheScreenDrawsWithoutFault) {
  form->ShowOutputMap();
  OutputMapWindow* map = Map();
  const QSize screen = QGuiApplication::primaryScreen()->size();
  for (QSize size :
       {QSize(1, 1), QSize(2, 40), QSize(60, 3), QSize(90, 60), QSize(300, 120), screen, screen * 2}) {
    map->resize(size);
    form->btnTrain->Press();
    QApplication::processEvents();
    const OutputMapLayout& l = map->Layout();
    const QImage& image = map->Picture()->Image();
    EXPECT_TRUE(image.isNull() || QRect(QPoint(), image.size()).contains(l.out.united(l.hidden2_bar)) ||
                l.cells == 0)
        << size.width() << "x" << size.height();
    for (QPoint p : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2), QPoint(size.width(), 5)})
      (void)OutputMapHoverText(l, map->Grid(), p.x(), p.y());
  }
  // The picture copies as it stands.
  map->resize(400, 300);
  QApplication::processEvents();
  map->Picture()->CopyPicture();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            map->Picture()->Image().convertToFormat(QImage::Format_RGB32));
}

}  // namespace
}  // namespace bw
