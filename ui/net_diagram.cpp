#include "ui/net_diagram.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/network.h"
#include "runtime/number_text.h"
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
// with a one-pixel black rim. The fill covers all of the black circle but its outermost ring, so
// only that ring is drawn in black, at pen width 1; radii beyond single precision's whole numbers
// take the two circles as they are.
void DrawRimmedDisc(Canvas& canvas, std::int64_t r, std::int32_t x, std::int32_t y, Color fill) {
  const std::int16_t width = PenWidth(2 * r);
  const std::int64_t rim = r + 1 + width / 2;
  if (rim < (std::int64_t{1} << 24)) {
    canvas.SetDrawWidth(1);
    canvas.Circle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(rim), kBlack);
    canvas.SetDrawWidth(width);
  } else {
    canvas.SetDrawWidth(width);
    canvas.Circle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(r + 1), kBlack);
  }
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

// Pen width of SetWeightPen for a scaled weight.
std::int64_t WeightWidth(std::int32_t value) {
  return PenWidth(value < 0 ? -static_cast<std::int64_t>(value) : value);
}

// How far from its centre a rimmed disc of the scaled value reaches: the outer circle's radius r + 1
// plus half its pen width 2r.
double DiscReach(std::int32_t value) {
  const std::int64_t r = DiscRadius(value);
  return static_cast<double>(r + 1 + PenWidth(2 * r) / 2);
}

// True when (x, y) lies on the disc of the scaled value centred at (cx, cy); the canvas takes a
// pixel whose distance rounds to at most the reach.
bool OnDisc(std::int32_t value, double cx, double cy, double x, double y) {
  const double reach = DiscReach(value) + 0.5;
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= reach * reach;
}

// Distance from (x, y) to the segment from (x1, y1) to (x2, y2).
double SegmentDistance(double x, double y, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / length2, 0.0, 1.0) : 0.0;
  const double ex = x - (x1 + t * dx);
  const double ey = y - (y1 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

DiagramHit Disc(std::int32_t layer, std::int32_t index) {
  return {DiagramHit::Kind::Disc, layer, index, 0};
}
DiagramHit LineInto(std::int32_t layer, std::int32_t index, std::int32_t from) {
  return {DiagramHit::Kind::Line, layer, index, from};
}

// A disc of the neuron for a scaled error term or bias, with the neuron's values.
NetElement DiscOf(NetElement::Kind kind, std::int32_t value, std::int32_t x, std::int32_t y, const Neuron& n,
                  DiagramHit shows) {
  NetElement e{kind, value, x, y, 0, 0, shows};
  e.bias = n.Bias;
  e.delta = n.Delta;
  e.output = n.Output;
  return e;
}

// The line of a weight, in the pen of the weight times scale.
NetElement LineOf(float weight, double scale, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2, DiagramHit shows) {
  NetElement e{NetElement::Kind::Line, Scaled(weight, scale), x1, y1, x2, y2, shows};
  e.weight = weight;
  return e;
}

// The five places of the XOR diagram, from the canvas's inner size.
struct XorPlaces {
  std::int32_t in_x, hidden_x, out_x, top_y, bottom_y, out_y;
};

XorPlaces XorPlacesFor(double w, double h) {
  return {RoundToInt32(w * 0.1),  RoundToInt32(w * 0.55), RoundToInt32(w * 0.85),
          RoundToInt32(h * 0.15), RoundToInt32(h * 0.85), RoundToInt32(h * 0.5)};
}

std::string LayerName(std::int32_t layer, std::int32_t index, bool numbered_output) {
  if (layer == 0) return "input " + std::to_string(index + 1);
  if (layer == 1) return "hidden " + std::to_string(index + 1);
  return numbered_output ? "output " + std::to_string(index + 1) : std::string("output");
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

WeightPenStyle WeightPen(std::int32_t value) {
  if (value < 0) return {kGreen, PenWidth(-static_cast<std::int64_t>(value))};
  if (value > 0) return {kRed, PenWidth(value)};
  return {kBlue, 1};
}

void SetWeightPen(Canvas& canvas, std::int32_t value) {
  const WeightPenStyle pen = WeightPen(value);
  canvas.SetForeColor(pen.color);
  canvas.SetDrawWidth(pen.width);
}

std::int32_t WeightLineValue(float weight) {
  return Scaled(weight, kWeightLineScale);
}

void DrawDeltaCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y) {
  DrawRimmedDisc(canvas, DiscRadius(value), x, y, kGrey);
}

void DrawBiasCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y) {
  canvas.SetForeColor(value < 0 ? kGreen : value > 0 ? kRed : kBlue);
  DrawRimmedDisc(canvas, DiscRadius(value), x, y, canvas.ForeColor());
}

void NetElements(const Network& net, std::int32_t left, std::int32_t width, std::int32_t top,
                 std::int32_t height, std::vector<NetElement>& out) {
  out.clear();
  if (!net.HasShape()) return;  // an unsized or misshapen engine has nothing to draw
  const auto inputs = static_cast<std::int32_t>(net.HiddenLayer.front().Weights.size());
  const auto hidden = static_cast<std::int32_t>(net.HiddenLayer.size());
  const auto outputs = static_cast<std::int32_t>(net.OutputLayer.size());
  const std::int32_t xi = LayerX(0, left, width);
  const std::int32_t xh = LayerX(1, left, width);
  const std::int32_t xo = LayerX(2, left, width);
  std::vector<std::int32_t> input_y(static_cast<std::size_t>(inputs));
  for (std::int32_t n = 0; n < inputs; ++n)
    input_y[n] = NeuronY(net, 0, n, top, height);
  std::vector<std::int32_t> hidden_y(static_cast<std::size_t>(hidden));
  for (std::int32_t n = 0; n < hidden; ++n)
    hidden_y[n] = NeuronY(net, 1, n, top, height);
  std::vector<std::int32_t> output_y(static_cast<std::size_t>(outputs));
  for (std::int32_t n = 0; n < outputs; ++n)
    output_y[n] = NeuronY(net, 2, n, top, height);
  using Kind = NetElement::Kind;

  // Error terms first, so that the lines cover them.
  for (std::int32_t k = 0; k < outputs; ++k) {
    const Neuron& o = net.OutputLayer[k];
    out.push_back(DiscOf(Kind::DeltaDisc, Scaled(o.Delta, -450), xo, output_y[k], o, Disc(2, k)));
  }
  for (std::int32_t j = 0; j < hidden; ++j) {
    const Neuron& h = net.HiddenLayer[j];
    out.push_back(DiscOf(Kind::DeltaDisc, Scaled(h.Delta, -3000), xh, hidden_y[j], h, Disc(1, j)));
  }

  // Each hidden neuron's lines in and out, then its bias disc over them.
  for (std::int32_t c = 0; c < hidden; ++c) {
    const Neuron& h = net.HiddenLayer[c];
    const std::int32_t yh = hidden_y[c];
    for (std::int32_t n = 0; n < inputs; ++n)
      out.push_back(LineOf(h.Weights[n], kWeightLineScale, xh, yh, xi, input_y[n], LineInto(1, c, n)));
    for (std::int32_t n = 0; n < outputs; ++n)
      out.push_back(LineOf(net.OutputLayer[n].Weights[c], -1, xh, yh, xo, output_y[n], LineInto(2, n, c)));
    out.push_back(DiscOf(Kind::BiasDisc, Scaled(h.Bias, -4), xh, yh, h, Disc(1, c)));
  }

  // Output biases lie over everything.
  for (std::int32_t k = 0; k < outputs; ++k) {
    const Neuron& o = net.OutputLayer[k];
    out.push_back(DiscOf(Kind::BiasDisc, Scaled(o.Bias, -2), xo, output_y[k], o, Disc(2, k)));
  }
}

namespace {

void DrawElement(Canvas& canvas, const NetElement& e) {
  switch (e.kind) {
    case NetElement::Kind::Line:
      SetWeightPen(canvas, e.value);
      LineBetween(canvas, e.x1, e.y1, e.x2, e.y2);
      break;
    case NetElement::Kind::DeltaDisc:
      DrawDeltaCircle(canvas, e.value, e.x1, e.y1);
      break;
    case NetElement::Kind::BiasDisc:
      DrawBiasCircle(canvas, e.value, e.x1, e.y1);
      break;
  }
}

// A rectangle holding every pixel the element can paint: the ends widened by the pen, or the disc's
// reach, with a pixel to spare; kept within ±2^30, far beyond any canvas.
QRect Reach(const NetElement& e) {
  const std::int64_t spare =
      (e.kind == NetElement::Kind::Line ? WeightWidth(e.value)
                                        : static_cast<std::int64_t>(DiscReach(e.value))) +
      1;
  const std::int64_t x2 = e.kind == NetElement::Kind::Line ? e.x2 : e.x1;
  const std::int64_t y2 = e.kind == NetElement::Kind::Line ? e.y2 : e.y1;
  static constexpr std::int64_t kFar = std::int64_t{1} << 30;
  const auto side = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); };
  return QRect(
      QPoint(side(std::min<std::int64_t>(e.x1, x2) - spare), side(std::min<std::int64_t>(e.y1, y2) - spare)),
      QPoint(side(std::max<std::int64_t>(e.x1, x2) + spare), side(std::max<std::int64_t>(e.y1, y2) + spare)));
}

// Whether the element can paint inside the area, given its Reach. A line's box is most of the
// picture while the line itself crosses few areas: it paints only within its pen width and a pixel
// of the segment, so it is passed over unless the segment meets the area widened by the same spare
// as its Reach, and a pixel more for rounding.
bool Meets(const NetElement& e, const QRect& reach, const QRect& area) {
  if (!reach.intersects(area)) return false;
  // Beyond single precision's whole numbers the canvas moves the ends; the box alone decides there.
  constexpr std::int32_t kExact = std::int32_t{1} << 24;
  const auto exact = [](std::int32_t v) { return v > -kExact && v < kExact; };
  if (e.kind != NetElement::Kind::Line || !exact(e.x1) || !exact(e.y1) || !exact(e.x2) || !exact(e.y2))
    return true;
  const double spare = static_cast<double>(WeightWidth(e.value)) + 2;
  // The part of the segment x1 + t dx, y1 + t dy (0 <= t <= 1) within each pair of sides.
  const double x1 = e.x1, y1 = e.y1, dx = e.x2 - x1, dy = e.y2 - y1;
  double t0 = 0, t1 = 1;
  const auto within = [&](double p, double q) {  // keeps the t with p t <= q
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    return t0 <= t1;
  };
  return within(-dx, x1 - (area.left() - spare)) && within(dx, area.right() + spare - x1) &&
         within(-dy, y1 - (area.top() - spare)) && within(dy, area.bottom() + spare - y1);
}

// Joins overlapping rectangles until none overlap, so no area is drawn twice.
void JoinOverlaps(std::vector<QRect>& areas) {
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < areas.size() && !joined; ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        if (areas[i].intersects(areas[j])) {
          areas[i] |= areas[j];
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
      }
    }
  }
}

}  // namespace

bool SamePixels(const NetElement& a, const NetElement& b) {
  return a.kind == b.kind && a.value == b.value && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
         a.y2 == b.y2;
}

void DrawNetElements(Canvas& canvas, const std::vector<NetElement>& elements) {
  for (const NetElement& e : elements)
    DrawElement(canvas, e);
}

void RedrawNet(Canvas& canvas, const std::vector<NetElement>& shown, const std::vector<NetElement>& now) {
  const QRect picture(0, 0, static_cast<int>(canvas.ScaleWidth()), static_cast<int>(canvas.ScaleHeight()));
  // Many changed elements cover much of the picture anyway: they are not looked at one by one.
  constexpr std::size_t kFewChanges = 32;
  std::vector<QRect> areas;
  bool few = shown.size() == now.size();
  for (std::size_t i = 0; few && i < now.size(); ++i) {
    if (SamePixels(shown[i], now[i])) continue;
    const QRect area = (Reach(shown[i]) | Reach(now[i])) & picture;
    if (!area.isEmpty()) areas.push_back(area);
    few = areas.size() <= kFewChanges;
  }
  if (few) JoinOverlaps(areas);
  std::int64_t changed = 0;
  for (const QRect& area : areas)
    changed += std::int64_t{area.width()} * area.height();
  // Lines crossing the areas are drawn once for each, so past a fifth of the picture one drawing
  // of it all costs less.
  if (!few || changed * 5 > std::int64_t{picture.width()} * picture.height()) {
    canvas.Cls();
    DrawNetElements(canvas, now);
    return;
  }
  std::vector<QRect> reach(now.size());
  for (std::size_t i = 0; i < now.size(); ++i)
    reach[i] = Reach(now[i]);
  for (const QRect& area : areas) {
    canvas.Redraw(area, [&] {
      for (std::size_t i = 0; i < now.size(); ++i) {
        // Each element sets its whole pen, so those outside the area can be passed over; the last
        // is always drawn, so that the canvas keeps its pen.
        if (i + 1 == now.size() || Meets(now[i], reach[i], area)) DrawElement(canvas, now[i]);
      }
    });
  }
  if (areas.empty() && !now.empty()) DrawElement(canvas, now.back());  // the pen, as a drawing leaves it
}

void DrawNet(Canvas& canvas, const Network& net, std::int32_t left, std::int32_t width, std::int32_t top,
             std::int32_t height) {
  std::vector<NetElement> elements;
  NetElements(net, left, width, top, height, elements);
  DrawNetElements(canvas, elements);
}

void XorNetElements(float scale_width, float scale_height, const Neuron& hidden1, const Neuron& hidden2,
                    const Neuron& out, std::vector<NetElement>& elements) {
  assert(hidden1.Weights.size() >= 2 && hidden2.Weights.size() >= 2 && out.Weights.size() >= 2);
  const XorPlaces p = XorPlacesFor(scale_width, scale_height);
  using Kind = NetElement::Kind;
  elements.clear();
  elements.push_back(
      DiscOf(Kind::DeltaDisc, Scaled(hidden1.Delta, -2000), p.hidden_x, p.top_y, hidden1, Disc(1, 0)));
  elements.push_back(
      DiscOf(Kind::DeltaDisc, Scaled(hidden2.Delta, -2000), p.hidden_x, p.bottom_y, hidden2, Disc(1, 1)));
  elements.push_back(DiscOf(Kind::DeltaDisc, Scaled(out.Delta, -300), p.out_x, p.out_y, out, Disc(2, 0)));
  // Weight j of a neuron is the line from input or hidden neuron j into it.
  elements.push_back(
      LineOf(hidden2.Weights[0], kWeightLineScale, p.in_x, p.top_y, p.hidden_x, p.bottom_y, LineInto(1, 1, 0)));
  elements.push_back(LineOf(hidden1.Weights[0], kWeightLineScale, p.in_x, p.top_y, p.hidden_x, p.top_y, LineInto(1, 0, 0)));
  elements.push_back(
      LineOf(hidden1.Weights[1], kWeightLineScale, p.in_x, p.bottom_y, p.hidden_x, p.top_y, LineInto(1, 0, 1)));
  elements.push_back(
      LineOf(hidden2.Weights[1], kWeightLineScale, p.in_x, p.bottom_y, p.hidden_x, p.bottom_y, LineInto(1, 1, 1)));
  elements.push_back(LineOf(out.Weights[0], kWeightLineScale, p.hidden_x, p.top_y, p.out_x, p.out_y, LineInto(2, 0, 0)));
  elements.push_back(LineOf(out.Weights[1], kWeightLineScale, p.hidden_x, p.bottom_y, p.out_x, p.out_y, LineInto(2, 0, 1)));
  elements.push_back(
      DiscOf(Kind::BiasDisc, Scaled(hidden1.Bias, -2), p.hidden_x, p.top_y, hidden1, Disc(1, 0)));
  elements.push_back(
      DiscOf(Kind::BiasDisc, Scaled(hidden2.Bias, -2), p.hidden_x, p.bottom_y, hidden2, Disc(1, 1)));
  elements.push_back(DiscOf(Kind::BiasDisc, Scaled(out.Bias, -2), p.out_x, p.out_y, out, Disc(2, 0)));
}

void DrawXorNet(Canvas& canvas, const Neuron& hidden1, const Neuron& hidden2, const Neuron& out) {
  std::vector<NetElement> elements;
  XorNetElements(canvas.ScaleWidth(), canvas.ScaleHeight(), hidden1, hidden2, out, elements);
  canvas.Cls();
  DrawNetElements(canvas, elements);
}

void NetPicture::ShowNet(Canvas& canvas, const Network& net) {
  // The encoder's diagram timer ticks more often than its network changes: the same values at the
  // same size make the same elements.
  if (diagram_ == Diagram::Layered && canvas.ScaleWidth() == width_ && canvas.ScaleHeight() == height_ &&
      ShowsValuesOf(net)) {
    Show(canvas, shown_);
    return;
  }
  NetElements(net, 0, RoundToInt32(canvas.ScaleWidth()), 0, RoundToInt32(canvas.ScaleHeight()), next_);
  diagram_ = Diagram::Layered;
  const bool sized = net.HasShape();
  inputs_ = sized ? static_cast<std::int32_t>(net.HiddenLayer.front().Weights.size()) : 0;
  hidden_ = sized ? static_cast<std::int32_t>(net.HiddenLayer.size()) : 0;
  outputs_ = sized ? static_cast<std::int32_t>(net.OutputLayer.size()) : 0;
  Show(canvas, next_);
}

void NetPicture::ShowXorNet(Canvas& canvas, const Neuron& hidden1, const Neuron& hidden2, const Neuron& out) {
  XorNetElements(canvas.ScaleWidth(), canvas.ScaleHeight(), hidden1, hidden2, out, next_);
  diagram_ = Diagram::Xor;
  Show(canvas, next_);
}

bool NetPicture::ShowsValuesOf(const Network& net) const {
  if (!net.HasShape(inputs_, hidden_, outputs_)) return false;
  // Every element's tag names a neuron of this shape.
  for (const NetElement& e : shown_) {
    const Neuron& n = (e.shows.layer == 1 ? net.HiddenLayer : net.OutputLayer)[e.shows.index];
    if (e.kind == NetElement::Kind::Line ? e.weight != n.Weights[e.shows.from]
                                         : e.bias != n.Bias || e.delta != n.Delta || e.output != n.Output)
      return false;
  }
  return true;
}

void NetPicture::Show(Canvas& canvas, std::vector<NetElement>& next) {
  const bool same_list = &next == &shown_;
  if (!Untouched(canvas)) {
    canvas.Cls();
    DrawNetElements(canvas, next);
  } else if (!same_list && !std::equal(shown_.begin(), shown_.end(), next.begin(), next.end(), SamePixels)) {
    RedrawNet(canvas, shown_, next);
  } else if (canvas.ForeColor() != fore_ || canvas.DrawWidth() != pen_width_) {
    RedrawNet(canvas, next, next);  // nothing to redraw but the pen the drawing leaves
  }
  if (!same_list) shown_.swap(next);
  drawn_ = true;
  image_key_ = canvas.Image().cacheKey();
  width_ = canvas.ScaleWidth();
  height_ = canvas.ScaleHeight();
  back_ = canvas.BackColor();
  fore_ = canvas.ForeColor();
  pen_width_ = canvas.DrawWidth();
  canvas.RefreshHover();  // a tooltip shown over the picture takes the new values
}

bool NetPicture::Untouched(const Canvas& canvas) const {
  // Any drawing changes the image's key; Print moves the current position away from 0.
  return drawn_ && canvas.Image().cacheKey() == image_key_ && canvas.ScaleWidth() == width_ &&
         canvas.ScaleHeight() == height_ && canvas.BackColor() == back_ && canvas.CurrentX == 0 &&
         canvas.CurrentY == 0;
}

const NetElement* NetPicture::ElementAt(int x, int y) const {
  const double px = x;
  const double py = y;
  // Bias discs lie over the lines, the later drawn over the earlier.
  for (auto e = shown_.rbegin(); e != shown_.rend(); ++e) {
    if (e->kind == NetElement::Kind::BiasDisc && OnDisc(e->value, e->x1, e->y1, px, py)) return &*e;
  }
  // The nearest line whose edge lies within 3 pixels; in drawing order, so that on a tie the later
  // line, drawn on top, wins.
  constexpr double kReach = 3.0;
  const NetElement* nearest = nullptr;
  double nearest_edge = 0;
  for (const NetElement& e : shown_) {
    if (e.kind != NetElement::Kind::Line) continue;
    const double half = static_cast<double>(WeightWidth(e.value)) / 2.0;
    // Most lines pass far away: their box, widened by the pen and the reach, leaves them out cheaply.
    const double margin = half + kReach;
    if (px < std::min(e.x1, e.x2) - margin || px > std::max(e.x1, e.x2) + margin ||
        py < std::min(e.y1, e.y2) - margin || py > std::max(e.y1, e.y2) + margin)
      continue;
    const double edge = std::max(0.0, SegmentDistance(px, py, e.x1, e.y1, e.x2, e.y2) - half);
    if (edge <= kReach && (!nearest || edge <= nearest_edge)) {
      nearest = &e;
      nearest_edge = edge;
    }
  }
  if (nearest) return nearest;
  // Error-term discs lie under the lines.
  for (auto e = shown_.rbegin(); e != shown_.rend(); ++e) {
    if (e->kind == NetElement::Kind::DeltaDisc && OnDisc(e->value, e->x1, e->y1, px, py)) return &*e;
  }
  return nullptr;
}

DiagramHit NetPicture::HitAt(int x, int y) const {
  const NetElement* e = ElementAt(x, y);
  return e ? e->shows : DiagramHit{};
}

std::string NetPicture::HoverText(const Canvas& canvas, int x, int y) const {
  if (!Untouched(canvas)) return {};
  const NetElement* e = ElementAt(x, y);
  if (!e) return {};
  const bool numbered = diagram_ != Diagram::Xor;
  const DiagramHit& hit = e->shows;
  const std::string name = LayerName(hit.layer, hit.index, numbered);
  if (e->kind == NetElement::Kind::Line)
    return LayerName(hit.layer - 1, hit.from, numbered) + " \u2192 " + name + ": weight " +
           SingleText(e->weight);
  return name + ": bias " + SingleText(e->bias) + ", delta " + SingleText(e->delta) + ", output " +
         SingleText(e->output);
}

}  // namespace bw
