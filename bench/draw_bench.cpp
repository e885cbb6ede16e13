// Cost of the two drawings that run on timers: one frame of the encoder window's network diagram
// and one column of an error chart, headless; and of the hover values: finding what lies under the
// pointer, and a frame that updates a tooltip shown over the diagram.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QString>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/error_chart.h"
#include "ui/net_diagram.h"

namespace {

// A random 32-10-5 network after a few training steps, so the error-term discs are not all empty.
void MakeTrainedNet(bw::Network& net) {
  net.DimensionNet(32, 10, 5);
  net.RandomizeNet();
  net.LearnRate = 1;
  for (int step = 0; step < 3; ++step) {
    for (int i = 1; i <= 32; ++i)
      net.SetInput(i, i == step + 1 ? 1 : 0);
    for (int k = 1; k <= 5; ++k)
      net.SetTarget(k, ((step + 1) >> (k - 1)) & 1);
    net.TrainStep();
  }
}

// Clear and draw, as the encoder window's redraw timer does, on its 439 × 295 picture.
void BM_DrawNetFrame(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  MakeTrainedNet(net);
  bw::Canvas canvas(nullptr, QRect(0, 0, 439, 295));
  canvas.SetBackColor(bw::Rgb(0, 0, 0));
  const std::int32_t width = bw::RoundToInt32(canvas.ScaleWidth());
  const std::int32_t height = bw::RoundToInt32(canvas.ScaleHeight());
  for (auto _ : state) {
    canvas.Cls();
    bw::DrawNet(canvas, net, 0, width, 0, height);
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_DrawNetFrame);

// The frame after one batch of the encoder window (20 steps) on a network that has trained for a
// while, redrawn where it changed, and back: what most of the window's diagram frames cost.
void BM_RedrawNetAfterBatch(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  MakeTrainedNet(net);
  const auto batch = [&net](int first) {
    for (int step = first; step < first + 20; ++step) {
      const int hot = step * 7 % 31;  // positions 0 to 30, as the window's patterns
      for (int i = 1; i <= 32; ++i)
        net.SetInput(i, i == hot + 1 ? 1 : 0);
      for (int k = 1; k <= 5; ++k)
        net.SetTarget(k, ((hot + 1) >> (k - 1)) & 1);
      net.TrainStep();
    }
  };
  for (int b = 0; b < static_cast<int>(state.range(0)); ++b)
    batch(20 * b);
  bw::Canvas canvas(nullptr, QRect(0, 0, 439, 295));
  canvas.SetBackColor(bw::Rgb(0, 0, 0));
  const std::int32_t width = bw::RoundToInt32(canvas.ScaleWidth());
  const std::int32_t height = bw::RoundToInt32(canvas.ScaleHeight());
  std::vector<bw::NetElement> before, after;
  bw::NetElements(net, 0, width, 0, height, before);
  batch(20 * static_cast<int>(state.range(0)));
  bw::NetElements(net, 0, width, 0, height, after);
  bw::DrawNetElements(canvas, before);
  for (auto _ : state) {
    bw::RedrawNet(canvas, before, after);
    bw::RedrawNet(canvas, after, before);
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_RedrawNetAfterBatch)->Arg(50)->Arg(500);

// For comparison in the same run: the same frame through Qt's own non-antialiased lines and
// ellipses with one painter for the whole frame (its thick-pen circles are the costly part).
void BM_QtPainterFrame(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  MakeTrainedNet(net);
  QImage image(435, 291, QImage::Format_RGB32);
  const int width = image.width();
  const int height = image.height();
  const auto pen = [](QPainter& p, QColor color, std::int64_t w) {
    p.setPen(QPen(color, static_cast<double>(std::min<std::int64_t>(w, 32767))));
  };
  const auto disc = [&](QPainter& p, std::int32_t value, int x, int y, QColor fill) {
    const std::int64_t r = value == 0 ? 1 : std::abs(static_cast<std::int64_t>(value));
    pen(p, Qt::black, 2 * r);
    p.drawEllipse(QPointF(x, y), static_cast<double>(r + 1), static_cast<double>(r + 1));
    pen(p, fill, 2 * r);
    p.drawEllipse(QPointF(x, y), static_cast<double>(r), static_cast<double>(r));
  };
  const auto weight_pen = [&](QPainter& p, std::int32_t v) {
    if (v == 0)
      pen(p, Qt::blue, 1);
    else
      pen(p, v < 0 ? Qt::green : Qt::red, std::abs(static_cast<std::int64_t>(v)));
  };
  const QColor grey(176, 176, 176);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter p(&image);
    const int xo = bw::LayerX(2, 0, width), xh = bw::LayerX(1, 0, width), xi = bw::LayerX(0, 0, width);
    for (int k = 0; k < 5; ++k)
      disc(p, bw::RoundToInt32(net.OutputLayer[k].Delta * -450.0), xo, bw::NeuronY(net, 2, k, 0, height),
           grey);
    for (int j = 0; j < 10; ++j)
      disc(p, bw::RoundToInt32(net.HiddenLayer[j].Delta * -3000.0), xh, bw::NeuronY(net, 1, j, 0, height),
           grey);
    for (int c = 0; c < 10; ++c) {
      const int yh = bw::NeuronY(net, 1, c, 0, height);
      for (int n = 0; n < 32; ++n) {
        weight_pen(p, bw::RoundToInt32(net.HiddenLayer[c].Weights[n] * -2.0));
        p.drawLine(xh, yh, xi, bw::NeuronY(net, 0, n, 0, height));
      }
      for (int n = 0; n < 5; ++n) {
        weight_pen(p, bw::RoundToInt32(net.OutputLayer[n].Weights[c] * -1.0));
        p.drawLine(xh, yh, xo, bw::NeuronY(net, 2, n, 0, height));
      }
      const std::int32_t b = bw::RoundToInt32(net.HiddenLayer[c].Bias * -4.0);
      disc(p, b, xh, yh, b < 0 ? Qt::green : b > 0 ? Qt::red : Qt::blue);
    }
    for (int k = 0; k < 5; ++k) {
      const std::int32_t b = bw::RoundToInt32(net.OutputLayer[k].Bias * -2.0);
      disc(p, b, xo, bw::NeuronY(net, 2, k, 0, height), b < 0 ? Qt::green : b > 0 ? Qt::red : Qt::blue);
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_QtPainterFrame);

// One chart column on the encoder window's 607 × 97 chart.
void BM_PlotError(benchmark::State& state) {
  bw::Canvas canvas(nullptr, QRect(0, 0, 607, 97));
  canvas.SetBackColor(bw::Rgb(0, 0, 0));
  float error = 0;
  for (auto _ : state) {
    bw::PlotError(canvas, error);
    error = error > 0.25f ? 0.0f : error + 0.01f;
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_PlotError);

// What lies under the pointer on the encoder window's diagram, averaged over a grid of pointer
// places that covers the whole picture: discs, lines, crossings and empty space.
void BM_HitAt(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  MakeTrainedNet(net);
  bw::Canvas canvas(nullptr, QRect(0, 0, 439, 295));
  bw::NetPicture picture;
  picture.ShowNet(canvas, net);
  const int width = static_cast<int>(canvas.ScaleWidth());
  const int height = static_cast<int>(canvas.ScaleHeight());
  int x = 0;
  int y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture.HitAt(x, y));
    x += 37;
    if (x >= width) {
      x -= width;
      y = (y + 13) % height;
    }
  }
}
BENCHMARK(BM_HitAt);

// One frame of the encoder diagram drawn whole: clear, draw, refresh the hover text, run the
// resulting paints. Kept out of line so that a profiler can count instructions per frame.
[[gnu::noinline]] void EncoderFrame(bw::Canvas& canvas, bw::NetPicture& picture, const bw::Network& net) {
  canvas.Cls();
  picture.ShowNet(canvas, net);  // after the clearing it draws every element
  QApplication::processEvents();
  benchmark::DoNotOptimize(canvas.Image().constBits());
}

// Encoder frames without a tooltip (0) and with one shown over a line whose weight changes every
// frame (1), so the shown text is replaced every time; and (2) as the window runs, the weight
// changing with each batch, every 100 ms, while a frame comes every 40 ms: the text changes on two
// frames in five.
void BM_EncoderFrameTooltip(benchmark::State& state) {
  bw::Random random(2024);
  bw::Network net(random);
  MakeTrainedNet(net);
  bw::Canvas canvas(nullptr, QRect(0, 0, 439, 295));
  canvas.SetBackColor(bw::Rgb(0, 0, 0));
  bw::NetPicture picture;
  canvas.SetHoverText(
      [&](int px, int py) { return QString::fromStdString(picture.HoverText(canvas, px, py)); });
  picture.ShowNet(canvas, net);
  canvas.show();
  canvas.activateWindow();
  for (int i = 0; i < 10; ++i)
    QApplication::processEvents();
  // Hidden 2 to output 4, three tenths of the way.
  const int width = static_cast<int>(canvas.ScaleWidth());
  const int height = static_cast<int>(canvas.ScaleHeight());
  const double xh = bw::LayerX(1, 0, width);
  const double xo = bw::LayerX(2, 0, width);
  const double yh = bw::NeuronY(net, 1, 1, 0, height);
  const double yo = bw::NeuronY(net, 2, 3, 0, height);
  const QPoint at(bw::RoundToInt32(xh + 0.3 * (xo - xh)) + 2, bw::RoundToInt32(yh + 0.3 * (yo - yh)) + 2);
  const bool tip = state.range(0) != 0;
  if (tip) {
    QHelpEvent event(QEvent::ToolTip, at, canvas.mapToGlobal(at));
    QApplication::sendEvent(&canvas, &event);
    if (canvas.HoverShown().isEmpty()) state.SkipWithError("no tooltip came up");
  }
  float& weight = net.OutputLayer[3].Weights[1];
  const float base = weight;
  int frame = 0;
  for (auto _ : state) {
    // Batch number at this frame: one per frame, or one per 100 ms at 40 ms a frame.
    const int batch = state.range(0) == 2 ? frame * 2 / 5 : frame;
    ++frame;
    weight = base + 1e-4f * static_cast<float>(batch % 50);
    EncoderFrame(canvas, picture, net);
  }
  if (tip && canvas.HoverShown().isEmpty()) state.SkipWithError("the tooltip closed during the run");
}
BENCHMARK(BM_EncoderFrameTooltip)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
