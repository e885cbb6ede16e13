#include "ui/net_diagram.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>

#include "engine/network.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

namespace {


// Pen widths are 16-bit: a wider one saturates, so a huge weight costs no more than a wide line.
std::int16_t PenWidth(std::int64_t width) {
  return static_cast<std::int16_t>(
      std::clamp<std::int64_t>(width, 1, std::numeric_limits<std::int16_t>::max()));
}

// Magnitude of a scaled value, 1 for 0, in 64 bits so that |INT32_MIN| fits.
std::int64_t DiscRadius(std::int32_t value) {
  const std::int64_t r = value < 0 ? -static_cast<std::int64_t>(value) : value;
  return r == 0 ? 1 : r;
}

// An outer circle in black and an inner one in fill, both at pen width 2r: a disc of radius 2r
// with a one-pixel black rim.
void DrawRimmedDisc(Canvas& canvas, std::int64_t r, std::int32_t x, std::int32_t y, Color fill) {
  canvas.SetDrawWidth(PenWidth(2 * r));
  canvas.Circle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(r + 1), kBlack);
  canvas.Circle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(r), fill);
}

// Neuron count of layer 0 (inputs), 1 (hidden) or 2 (outputs); 0 for any other layer.
std::int32_t LayerCount(const Network& net, std::int32_t layer) {
  std::size_t n = 0;
  if (layer == 0 && !net.HiddenLayer.empty()) n = net.HiddenLayer.front().Weights.size();
  if (layer == 1) n = net.HiddenLayer.size();
  if (layer == 2) n = net.OutputLayer.size();
  return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// A line in the pen colour between two whole-pixel points.
void LineBetween(Canvas& canvas, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  canvas.Line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

// A single-precision value times a scale, rounded half to even and saturated (NaN gives 0).
std::int32_t Scaled(float v, double scale) {
  return RoundToInt32(static_cast<double>(v) * scale);
}

}  // namespace

std::int32_t LayerX(std::int32_t layer, std::int32_t left, std::int32_t width) {
  const float s = static_cast<float>(static_cast<double>(width) / 3.0);
  const std::int32_t first = RoundToInt32(static_cast<double>(left) + static_cast<double>(s) * 0.5);
  return RoundToInt32(static_cast<double>(first) + static_cast<double>(layer) * static_cast<double>(s));
}

std::int32_t NeuronY(const Network& net, std::int32_t layer, std::int32_t index, std::int32_t top,
                     std::int32_t height) {
  const std::int32_t n = LayerCount(net, layer);
  if (n == 0) return top;  // no such layer, or an unsized one: nothing to space out
  const float s = static_cast<float>(static_cast<double>(height) / static_cast<double>(n));
  const std::int32_t first = RoundToInt32(static_cast<double>(top) + static_cast<double>(s) * 0.5);
  return RoundToInt32(static_cast<double>(first) + static_cast<double>(index) * static_cast<double>(s));
}

void SetWeightPen(Canvas& canvas, std::int32_t value) {
  if (value < 0) {
    canvas.SetForeColor(kGreen);
    canvas.SetDrawWidth(PenWidth(-static_cast<std::int64_t>(value)));
  } else if (value > 0) {
    canvas.SetForeColor(kRed);
    canvas.SetDrawWidth(PenWidth(value));
  } else {
    canvas.SetForeColor(kBlue);
    canvas.SetDrawWidth(1);
  }
}

void DrawDeltaCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y) {
  DrawRimmedDisc(canvas, DiscRadius(value), x, y, kGrey);
}

void DrawBiasCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y) {
  canvas.SetForeColor(value < 0 ? kGreen : value > 0 ? kRed : kBlue);
  DrawRimmedDisc(canvas, DiscRadius(value), x, y, canvas.ForeColor());
}

void DrawNet(Canvas& canvas, const Network& net, std::int32_t left, std::int32_t width, std::int32_t top,
             std::int32_t height) {
  if (!net.HasShape()) return;  // an unsized or misshapen engine has nothing to draw
  const auto inputs = static_cast<std::int32_t>(net.HiddenLayer.front().Weights.size());
  const auto hidden = static_cast<std::int32_t>(net.HiddenLayer.size());
  const auto outputs = static_cast<std::int32_t>(net.OutputLayer.size());

  // Error terms first, so that the lines cover them.
  std::int32_t x = LayerX(2, left, width);
  for (std::int32_t k = 0; k < outputs; ++k) {
    DrawDeltaCircle(canvas, Scaled(net.OutputLayer[k].Delta, -450), x, NeuronY(net, 2, k, top, height));
  }
  x = LayerX(1, left, width);
  for (std::int32_t j = 0; j < hidden; ++j) {
    DrawDeltaCircle(canvas, Scaled(net.HiddenLayer[j].Delta, -3000), x, NeuronY(net, 1, j, top, height));
  }

  // Each hidden neuron's lines in and out, then its bias disc over them.
  for (std::int32_t c = 0; c < hidden; ++c) {
    const Neuron& h = net.HiddenLayer[c];
    const std::int32_t xh = LayerX(1, left, width);
    const std::int32_t yh = NeuronY(net, 1, c, top, height);
    const std::int32_t xi = LayerX(0, left, width);
    for (std::int32_t n = 0; n < inputs; ++n) {
      SetWeightPen(canvas, Scaled(h.Weights[n], -2));
      LineBetween(canvas, xh, yh, xi, NeuronY(net, 0, n, top, height));
    }
    const std::int32_t xo = LayerX(2, left, width);
    for (std::int32_t n = 0; n < outputs; ++n) {
      SetWeightPen(canvas, Scaled(net.OutputLayer[n].Weights[c], -1));
      LineBetween(canvas, xh, yh, xo, NeuronY(net, 2, n, top, height));
    }
    DrawBiasCircle(canvas, Scaled(h.Bias, -4), xh, yh);
  }

  // Output biases lie over everything.
  x = LayerX(2, left, width);
  for (std::int32_t k = 0; k < outputs; ++k) {
    DrawBiasCircle(canvas, Scaled(net.OutputLayer[k].Bias, -2), x, NeuronY(net, 2, k, top, height));
  }
}

void DrawXorNet(Canvas& canvas, const Neuron& hidden1, const Neuron& hidden2, const Neuron& out) {
  assert(hidden1.Weights.size() >= 2 && hidden2.Weights.size() >= 2 && out.Weights.size() >= 2);
  const double w = canvas.ScaleWidth();
  const double h = canvas.ScaleHeight();
  const std::int32_t inX = RoundToInt32(w * 0.1);
  const std::int32_t hiddenX = RoundToInt32(w * 0.55);
  const std::int32_t outX = RoundToInt32(w * 0.85);
  const std::int32_t topY = RoundToInt32(h * 0.15);
  const std::int32_t bottomY = RoundToInt32(h * 0.85);
  const std::int32_t outY = RoundToInt32(h * 0.5);

  canvas.Cls();

  DrawDeltaCircle(canvas, Scaled(hidden1.Delta, -2000), hiddenX, topY);
  DrawDeltaCircle(canvas, Scaled(hidden2.Delta, -2000), hiddenX, bottomY);
  DrawDeltaCircle(canvas, Scaled(out.Delta, -300), outX, outY);

  // Weight j of a neuron sits on the line from input (or hidden neuron) j into it.
  SetWeightPen(canvas, Scaled(hidden2.Weights[0], -2));
  LineBetween(canvas, inX, topY, hiddenX, bottomY);
  SetWeightPen(canvas, Scaled(hidden1.Weights[0], -2));
  LineBetween(canvas, inX, topY, hiddenX, topY);
  SetWeightPen(canvas, Scaled(hidden1.Weights[1], -2));
  LineBetween(canvas, inX, bottomY, hiddenX, topY);
  SetWeightPen(canvas, Scaled(hidden2.Weights[1], -2));
  LineBetween(canvas, inX, bottomY, hiddenX, bottomY);
  SetWeightPen(canvas, Scaled(out.Weights[0], -2));
  LineBetween(canvas, hiddenX, topY, outX, outY);
  SetWeightPen(canvas, Scaled(out.Weights[1], -2));
  LineBetween(canvas, hiddenX, bottomY, outX, outY);

  DrawBiasCircle(canvas, Scaled(hidden1.Bias, -2), hiddenX, topY);
  DrawBiasCircle(canvas, Scaled(hidden2.Bias, -2), hiddenX, bottomY);
  DrawBiasCircle(canvas, Scaled(out.Bias, -2), outX, outY);
}

}  // namespace bw
