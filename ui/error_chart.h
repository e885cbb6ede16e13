#pragma once

namespace bw {

class Canvas;

// Moves the canvas's picture one pixel to the left.
void ScrollChartLeft(Canvas& canvas);

// Scrolls the chart left and draws error (never negative) as the newest column at the right edge:
// the pen colour below the error's height, a green-to-red colour at and above it.
// An infinite or NaN error fills the whole column with the red of the largest error.
void PlotError(Canvas& canvas, float error);

}  // namespace bw
