#pragma once

#include <cstdint>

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

// x of a layer's column (0 inputs, 1 hidden, 2 outputs): at 1/6, 1/2 and 5/6 of the width.
[[nodiscard]] std::int32_t LayerX(std::int32_t layer, std::int32_t left, std::int32_t width);

// y of the neuron at index (from 0) in a layer: the middle of its band among the layer's neurons.
[[nodiscard]] std::int32_t NeuronY(const Network& net, std::int32_t layer, std::int32_t index, std::int32_t top,
                                   std::int32_t height);

// Pen green and −value wide below 0, red and value wide above 0, blue and 1 wide at 0.
void SetWeightPen(Canvas& canvas, std::int32_t value);

// A grey disc of radius 2r (r = |value|, 1 for 0) with a black rim; the pen colour is kept.
void DrawDeltaCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y);

// A disc of radius 2r in the colour of value's sign (blue for 0, r = 1) with a black rim.
void DrawBiasCircle(Canvas& canvas, std::int32_t value, std::int32_t x, std::int32_t y);

// The XOR workbench's own 2-2-1 network at fixed fractions of the canvas; clears it first.
void DrawXorNet(Canvas& canvas, const Neuron& hidden1, const Neuron& hidden2, const Neuron& out);

}  // namespace bw
