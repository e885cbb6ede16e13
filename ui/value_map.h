#pragma once

#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "ui/color.h"

namespace bw {

// Pictures of values between 0 and 1 on a grid of cells, shared by the XOR output map and the
// encoder's code map.

// A value as the maps write it: four decimals, or "diverged" when it is not finite.
[[nodiscard]] QString ValueText(float v);
// The maps' font for labels and titles: 8-point Arial without smoothing.
[[nodiscard]] QFont PictureFont();

// The colour of a value that is not a number: the error chart's colour of its largest error, which
// it also gives an error that is not finite.
inline constexpr Color kDivergedColor = Rgb(255, 0, 60);

// A diverging scale from 0 (dark purple) through 0.5 (light grey) to 1 (dark orange): ColorBrewer's
// eleven-class PuOr, interpolated, so equal steps of value look like equal steps of colour. Values
// outside [0, 1] take the nearer end; NaN and infinities take kDivergedColor.
[[nodiscard]] QRgb ScaleRgb(float value);

// Fills area of the image with a grid of cols × rows values (row 0 at the top, row-major): each
// pixel takes the colour of the cell it lies in, cell floor(x · cols / width), so an area a whole
// multiple of the grid gives every cell the same square block, and a smaller one samples the
// nearest cells. Pixels outside the image are skipped.
void PaintGrid(QImage& image, const QRect& area, const float* values, int cols, int rows);

// The image pixels that area, given in the image's own units (window pixels: a QPainter on the image
// counts them), covers at its device pixel ratio: area itself at ratio 1, each edge scaled and
// rounded otherwise, so neighbouring areas still meet.
[[nodiscard]] QRect OnDevice(const QImage& image, const QRect& area);

// The scale as an upright bar in area (in the image's own units), 1 at the top and 0 at the bottom, framed,
// with the labels "1", "0.5" and "0" to its right (in labels_width pixels). Nothing is drawn in a bar under 2
// pixels.
void DrawScaleBar(QImage& image, const QRect& area);
// Room the labels of DrawScaleBar take right of the bar.
inline constexpr int kScaleLabelsWidth = 24;

// One straight piece of a contour, in grid coordinates: x counts columns and y rows, from the
// centre of cell (0, 0).
struct ContourSegment {
  double x1, y1, x2, y2;
};

// The contour where the grid's values cross level, by marching squares over the cell centres:
// between two neighbouring centres on either side of the level the crossing is placed by linear
// interpolation; a square whose four corners disagree pairwise is split by the mean of the four. A
// square with a value that is not a number has no piece. Values equal to the level count as above.
[[nodiscard]] std::vector<ContourSegment> Contour(const float* values, int cols, int rows, float level);

}  // namespace bw
