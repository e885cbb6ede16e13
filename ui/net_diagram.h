#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/color.h"

namespace bw {

class Canvas;
class Network;
struct Neuron;

// The engine's network in three columns: inputs left, hidden middle, outputs right. Lines are
// coloured by the sign of their weight and as wide as its scaled size; error terms are grey discs,
// biases discs in the colour of their sign. Does not clear the canvas. Values scaled beyond the
// 16-bit pen range saturate (NaN counts as 0), so any network draws in bounded time.
void DrawNet(Canvas& canvas, const Network& net, std::int32_t left, std::int32_t width, std::int32_t top,
             std::int32_t height);

// What the pointer is over in a network diagram. Layers are numbered as in LayerX (0 inputs,
// 1 hidden, 2 outputs) and neurons from 0 within their layer.
struct DiagramHit {
  enum class Kind { Nothing, Line, Disc };
  Kind kind = Kind::Nothing;
  std::int32_t layer = 0;  // a disc's layer, or the layer a line leads into (1 or 2)
  std::int32_t index = 0;  // the neuron of the disc, or the one the line leads into
  std::int32_t from = 0;   // a line's neuron in the layer below
  friend bool operator==(const DiagramHit&, const DiagramHit&) = default;
};

// One element of a network diagram. What decides its pixels: a line from (x1, y1) to (x2, y2) in the
// pen of a scaled weight (SetWeightPen), or a rimmed disc centred at (x1, y1) for a scaled error term
// (DrawDeltaCircle) or bias (DrawBiasCircle). And what it shows, for the hover text: the connection
// or the neuron, with the single-precision values it was drawn from.
struct NetElement {
  enum class Kind : std::int32_t { Line, DeltaDisc, BiasDisc };
  Kind kind = Kind::Line;
  std::int32_t value = 0;
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DiagramHit shows;                       // a line's connection (kind Line) or a disc's neuron (Disc)
  float weight = 0;                       // a line's weight
  float bias = 0, delta = 0, output = 0;  // a disc's neuron
};

// Whether two elements paint the same pixels: the same kind, scaled value and ends.
[[nodiscard]] bool SamePixels(const NetElement& a, const NetElement& b);

// DrawNet's elements in drawing order, into out (its buffer reused); none for an unsized or
// misshapen network.
void NetElements(const Network& net, std::int32_t left, std::int32_t width, std::int32_t top,
                 std::int32_t height, std::vector<NetElement>& out);

// Draws the elements in order; the canvas keeps the pen of the last one.
void DrawNetElements(Canvas& canvas, const std::vector<NetElement>& elements);

// Brings a canvas that shows `shown` on its background colour and nothing else (drawn by
// DrawNetElements on the cleared canvas, or by this function) to what drawing `now` there gives,
// pixels and pen alike: only the areas where an element changed are cleared and drawn again. When
// the lists differ in length or the changes cover much of the picture, it clears and draws it all.
void RedrawNet(Canvas& canvas, const std::vector<NetElement>& shown, const std::vector<NetElement>& now);

// x of a layer's column (0 inputs, 1 hidden, 2 outputs): at 1/6, 1/2 and 5/6 of the width.
[[nodiscard]] std::int32_t LayerX(std::int32_t layer, std::int32_t left, std::int32_t width);

// y of the neuron at index (from 0) in a layer: the middle of its band among the layer's neurons.
[[nodiscard]] std::int32_t NeuronY(const Network& net, std::int32_t layer, std::int32_t index,
                                   std::int32_t top, std::int32_t height);

// The pen of a scaled weight: green and −value wide below 0, red and value wide above 0, blue and 1
// wide at 0; widths saturate at the 16-bit pen range.
struct WeightPenStyle {
  Color color;
  std::int16_t width;
};
[[nodiscard]] WeightPenStyle WeightPen(std::int32_t value);
// Sets the canvas's pen to WeightPen(value).
void SetWeightPen(Canvas& canvas, std::int32_t value);

// The scaled value of a weight's line into a hidden neuron (and every line of the XOR diagram): the
// weight times kWeightLineScale, rounded half to even and saturated (NaN gives 0).
inline constexpr double kWeightLineScale = -2;
[[nodiscard]] std::int32_t WeightLineValue(float weight);

// A grey disc of radius 2r (r = |value|, 1 for 0) with a black rim; the pen colour is kept.
void DrawDeltaCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y);

// A disc of radius 2r in the colour of value's sign (blue for 0, r = 1) with a black rim.
void DrawBiasCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y);

// The XOR workbench's own 2-2-1 network at fixed fractions of the canvas; clears it first.
void DrawXorNet(Canvas& canvas, const Neuron& hidden1, const Neuron& hidden2, const Neuron& out);

// DrawXorNet's elements in drawing order for a canvas of the given inner size, into out (its buffer
// reused). Each neuron needs at least two weights.
void XorNetElements(float scale_width, float scale_height, const Neuron& hidden1, const Neuron& hidden2,
                    const Neuron& out, std::vector<NetElement>& elements);

// A network diagram kept on a canvas: the elements it shows in drawing order, each with what it
// shows and the values it was drawn from. A new drawing redraws only the areas where an element's
// pixels changed (RedrawNet); when something else has drawn on the canvas since, or its size or
// colours changed, the canvas is cleared and the list drawn whole, as Cls and DrawNetElements would.
// The pixels and the pen come out the same either way. Hovering walks the same list, so what the
// pointer finds is what was drawn.
class NetPicture {
 public:
  // The engine's network on the whole canvas, as Cls and DrawNet(canvas, net, 0, ScaleWidth, 0,
  // ScaleHeight) draw it. A network with the weights, biases, error terms and outputs last shown, at
  // the same size, keeps the elements it has: its drawing is not worked out again.
  void ShowNet(Canvas& canvas, const Network& net);
  // The XOR network as DrawXorNet draws it; each neuron needs at least two weights.
  void ShowXorNet(Canvas& canvas, const Neuron& hidden1, const Neuron& hidden2, const Neuron& out);

  // The element at inner pixel (x, y), with the drawing's own places, pen widths and reaches: a
  // bias disc (rim included), the later drawn first; otherwise the nearest line whose edge lies
  // within 3 pixels, the later drawn on a tie; otherwise an error-term disc, the later drawn first;
  // else nothing.
  [[nodiscard]] DiagramHit HitAt(int x, int y) const;
  // The hover text there, values in the single-precision text form: "input 3 → hidden 7: weight
  // -0.4213" or "hidden 7: bias 0.1183, delta -0.0021, output 0.8731", neurons numbered from 1; the
  // XOR diagram's single output has no number ("hidden 1 → output: weight 2.5"). Empty over
  // nothing, and when the canvas no longer shows this picture (cleared or drawn on since).
  [[nodiscard]] std::string HoverText(const Canvas& canvas, int x, int y) const;

  // The elements shown, in drawing order.
  [[nodiscard]] const std::vector<NetElement>& Elements() const { return shown_; }

 private:
  enum class Diagram { None, Layered, Xor };
  // Brings the canvas from shown_ to next (shown_ itself when the elements stand) and keeps next.
  void Show(Canvas& canvas, std::vector<NetElement>& next);
  [[nodiscard]] bool Untouched(const Canvas& canvas) const;
  // Whether the shown layered diagram holds exactly the network's values.
  [[nodiscard]] bool ShowsValuesOf(const Network& net) const;
  [[nodiscard]] const NetElement* ElementAt(int x, int y) const;

  std::vector<NetElement> shown_;                       // what the canvas shows, in drawing order
  std::vector<NetElement> next_;                        // the next drawing's elements, worked out in place
  Diagram diagram_ = Diagram::None;                     // which drawing shown_ is
  std::int32_t inputs_ = 0, hidden_ = 0, outputs_ = 0;  // the layered diagram's network shape
  bool drawn_ = false;                                  // whether Show has drawn yet
  std::int64_t image_key_ = 0;  // the canvas's image, size and colours after the last Show
  float width_ = 0, height_ = 0;
  std::uint32_t back_ = 0, fore_ = 0;
  std::int16_t pen_width_ = 0;
};

}  // namespace bw
