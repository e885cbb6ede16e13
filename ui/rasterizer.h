#pragma once

#include <cstdint>

#include <QRgb>

#include "ui/raster.h"

// The pixels of the canvas's lines and circles, written into a Raster: no widget, no painter.

namespace bw {

// Every coordinate and radius given below lies within ±kFar, so that every product the drawing
// forms fits in 64 bits; nothing that far out can reach an image anyway.
inline constexpr std::int64_t kFar = std::int64_t{1} << 29;

// The image and the colour one drawing call paints in.
struct Pen {
  Raster raster;
  QRgb rgb;
};

// A one-pixel line: one pixel per step along the longer axis, the other coordinate rounded from the
// exact line (halves upwards), both end points included. Only the steps that can land on the clip
// are visited.
void ThinLine(const Pen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// A line of width ≥ 2: every pixel whose sample point lies within width / 2 of the segment, with
// round caps. The sample point is the pixel itself for odd widths and its lower-right corner for even
// ones, so a level or upright line covers exactly width rows or columns, whichever way it is drawn.
void WideLine(const Pen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int width);

// A circle outline centred on (cx, cy): the pixels whose distance from the centre, rounded to whole
// pixels, lies within radius ± width / 2 (never below 0), so radius r at width 2r is the whole disc
// of radius 2r.
void Ring(const Pen& pen, std::int64_t cx, std::int64_t cy, std::int64_t radius, int width);

}  // namespace bw
