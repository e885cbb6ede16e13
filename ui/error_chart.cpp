#include "ui/error_chart.h"

#include <cstdint>

#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

// The picture copied onto itself one pixel to the left; the canvas moves what the screen shows too,
// so that only the newest column is sent to the screen.
void ScrollChartLeft(Canvas& canvas) {
  canvas.ScrollLeft(1);
}

void PlotError(Canvas& canvas, float error) {
  float e = static_cast<float>(5.0 * static_cast<double>(error));
  ScrollChartLeft(canvas);
  const float ChartX = canvas.ScaleWidth() - 1;  // x of the newest column
  const double h = canvas.ScaleHeight();

  // 34 pixels per unit of e; the 0.01 lifts an error of 0 to a third of a pixel.
  const std::int32_t y = RoundToInt32(h - (static_cast<double>(e) + 0.01) * 34.0);
  const auto yf = static_cast<float>(y);
  canvas.Line(ChartX, yf, ChartX, static_cast<float>(h));

  // The colour runs from green at 0 to red at L; larger errors keep the colour just below L.
  const float L = 1.1f;
  if (e > L) e = static_cast<float>(static_cast<double>(L) - 0.001);
  const double share = static_cast<double>(e) / static_cast<double>(L) * 255.0;
  const Color color = Rgb(RoundToInt32(share), RoundToInt32(255.0 - share), 60);
  canvas.Line(ChartX, yf, ChartX, -1, color);

  // A second series would add a white point here, but no value feeds it, so nothing is plotted.
}

}  // namespace bw
