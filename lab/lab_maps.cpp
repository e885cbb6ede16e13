/*
 * Turns a network into pictures. ComputeMaps runs the network once over a grid of input points,
 * and the drawing functions then only look values up in the LabMaps it returns. NeuronShades
 * brings a neuron's values to −1 … 1 and Shade makes them colours, for the large output map and
 * the diagram's small maps alike. DrawDiagram also fills a list of boxes, layer by layer, which
 * DiagramSpotAt searches for the neuron or line under a point and SpotText puts into words. Maps,
 * boxes and model must therefore belong to the same network, and the boxes to the latest drawing.
 */
#include "lab/lab_maps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QPainter>

#include "runtime/number_text.h"
#include "ui/color.h"
#include "ui/net_diagram.h"

namespace bw {

namespace {

// The keyboard test checks this colour and the next by value at the ends of the help page's scale,
// and the help text names them, so a change here has to be made there too.
constexpr QRgb kNegative = qRgb(245, 147, 34);  // orange: −1, class 0
constexpr QRgb kPositive = qRgb(8, 119, 189);   // blue: 1, class 1
constexpr QRgb kContour = qRgb(40, 40, 40);

// Goes from one channel value to another by share, which must lie in 0 … 1 for the result to stay
// between the two.
int Channel(int from, int to, float share) {
  return static_cast<int>(std::lround(from + (to - from) * share));
}

// The output shown of a network: its only one, or softmax's second class.
int ShownOutput(const mlp::Model& model) {
  return model.shape.Outputs() == 2 ? 1 : 0;
}

}  // namespace

// The half cell added moves the sample from the cell's edge to its centre: on the plane from −6 to
// 6 with 50 cells a step is 0.24, so column 0 lies at −5.88 and column 49 at 5.88.
float CellX1(int c, int cells) {
  return -mlp::kDomain + (static_cast<float>(c) + 0.5f) * (2 * mlp::kDomain / static_cast<float>(cells));
}

// Counts down from the top, since image rows grow downwards while x2 grows upwards: row 0 of 50
// lies at 5.88.
float CellX2(int r, int cells) {
  return mlp::kDomain - (static_cast<float>(r) + 0.5f) * (2 * mlp::kDomain / static_cast<float>(cells));
}

LabMaps ComputeMaps(const mlp::Model& model, mlp::Features features, int cells, mlp::Workspace& ws) {
  const int inputs = mlp::FeatureCount(features);
  LabMaps maps;
  maps.cells = cells;
  // Features that don't fit the network's inputs, or an empty grid, give maps without layers. The
  // drawing functions test for that and leave their image white.
  if (inputs != model.shape.Inputs() || cells <= 0) return maps;
  const std::size_t n = static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells);
  // One sample after another, each with its feature values side by side: with 3 inputs and 50
  // cells a side, cell (1, 2) is sample 52 and starts at x[156].
  std::vector<float> x(n * static_cast<std::size_t>(inputs));
  for (int r = 0; r < cells; ++r) {
    for (int c = 0; c < cells; ++c)
      mlp::FeatureValues(features, CellX1(c, cells), CellX2(r, cells),
                         &x[(static_cast<std::size_t>(r) * cells + c) * inputs]);
  }
  maps.layers = mlp::NeuronOutputs(model, x.data(), n, ws);
  return maps;
}

float Centred(mlp::Activation f, float v) {
  // NaN has to go first: std::clamp would pass it on, and rounding it to a colour channel has no
  // defined result.
  if (std::isnan(v)) return 0;
  // Moves the middle from 0.5 to 0, so that the sign alone tells the side of the boundary: 0.75
  // becomes 0.5, and 0.25 becomes −0.5.
  if (f == mlp::Activation::kLogistic || f == mlp::Activation::kSoftmax) v = 2 * v - 1;
  return std::clamp(v, -1.0f, 1.0f);
}

// Mixes white with one end colour by the value's size. At 0 the share is 0, so either end would
// give white. For −0.5 the result is halfway to orange: (250, 201, 145).
QRgb Shade(float centred) {
  const QRgb to = centred < 0 ? kNegative : kPositive;
  const float share = std::min(std::abs(centred), 1.0f);
  return qRgb(Channel(255, qRed(to), share), Channel(255, qGreen(to), share), Channel(255, qBlue(to), share));
}

QImage DrawOutputPicture(const OutputPicture& picture, int width, int height, QRect& plane) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  // An image of 324 × 316 leaves a plane of 300 × 300. In one too small for the axes the side
  // stays at 1, so the plane is never empty.
  const int side = std::max(1, std::min(width - kAxisLeft, height - kAxisBelow));
  plane = QRect(kAxisLeft, 0, side, side);
  QPainter painter(&image);
  painter.drawImage(plane.topLeft(), DrawOutputMap(picture, side, side));
  painter.setPen(Qt::black);
  QFont font = painter.font();
  font.setPixelSize(10);
  painter.setFont(font);
  // With a side of 300 the tick −3 stands 75 pixels from the plane's left edge and, for x2, 225
  // pixels below its top.
  for (const int tick : {-6, -3, 0, 3, 6}) {
    const QString text = tick < 0 ? QString::fromUtf8("\u2212%1").arg(-tick) : QString::number(tick);
    const int x =
        plane.left() + static_cast<int>(std::lround((tick + mlp::kDomain) / (2 * mlp::kDomain) * side));
    const int y = static_cast<int>(std::lround((mlp::kDomain - tick) / (2 * mlp::kDomain) * side));
    // The end ticks are aligned inwards, so that their text doesn't run past the ends of the
    // plane; the others are centred on their place.
    const int align = tick == -6 ? Qt::AlignLeft : tick == 6 ? Qt::AlignRight : Qt::AlignHCenter;
    painter.drawText(QRect(align == Qt::AlignLeft    ? x
                           : align == Qt::AlignRight ? x - 40
                                                     : x - 20,
                           plane.bottom() + 2, 40, kAxisBelow - 2),
                     align | Qt::AlignTop, text);
    const int valign = tick == 6 ? Qt::AlignTop : tick == -6 ? Qt::AlignBottom : Qt::AlignVCenter;
    painter.drawText(QRect(0,
                           valign == Qt::AlignTop      ? y
                           : valign == Qt::AlignBottom ? y - 20
                                                       : y - 10,
                           kAxisLeft - 3, 20),
                     Qt::AlignRight | valign, text);
  }
  // Three eighths of the side is halfway between two ticks: −3 at a quarter and 0 at a half. For
  // x2, counted from the top, it is halfway between 3 and 0.
  painter.drawText(QRect(plane.left() + side * 3 / 8 - 20, plane.bottom() + 2, 40, kAxisBelow - 2),
                   Qt::AlignHCenter | Qt::AlignTop, "x1");
  painter.drawText(QRect(0, side * 3 / 8 - 10, kAxisLeft - 3, 20), Qt::AlignRight | Qt::AlignVCenter, "x2");
  return image;
}

// The maps must have been computed for this model, with layers present, because the layer's width
// from the model is the stride used to read them.
std::vector<float> NeuronShades(const mlp::Model& model, const LabMaps& maps, int layer, int neuron) {
  const int n = model.shape.widths[static_cast<std::size_t>(layer)];
  const int count = maps.cells * maps.cells;
  std::vector<float> shades(static_cast<std::size_t>(count));
  float scale = 1;
  if (layer == 0) {
    float largest = 0;
    for (int c = 0; c < count; ++c)
      largest = std::max(largest, std::abs(maps.At(0, neuron, n, c)));
    // A feature that is 0 in every cell keeps the scale 1 instead of dividing by 0. If the largest
    // size is 5.88, a value of 2.94 becomes 0.5.
    scale = largest > 0 ? 1 / largest : 1;
  }
  for (int c = 0; c < count; ++c) {
    const float v = maps.At(layer, neuron, n, c);
    // Activations start at the first layer after the inputs, hence layer − 1; inputs have none and
    // take the scaled branch.
    shades[static_cast<std::size_t>(c)] =
        layer == 0 ? std::clamp(v * scale, -1.0f, 1.0f)
                   : Centred(model.shape.activations[static_cast<std::size_t>(layer - 1)], v);
  }
  return shades;
}

QImage DrawOutputMap(const OutputPicture& p, int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  // The maps pointer is followed before any check, so the caller has to set it; only sets may be
  // null, which leaves out the points.
  const LabMaps& maps = *p.maps;
  if (maps.layers.empty() || width <= 0 || height <= 0) return image;
  const int cells = maps.cells;
  const std::vector<float> shades =
      p.layer >= 0 ? NeuronShades(*p.model, maps, p.layer, p.neuron)
                   : NeuronShades(*p.model, maps, p.model->shape.Layers(), ShownOutput(*p.model));
  // Maps a pixel to its cell in integers: at a width of 300 with 50 cells each column covers 6
  // pixels, so x = 13 falls in column 2.
  auto cell_of = [&](int x, int y) {
    return std::min(y * cells / height, cells - 1) * cells + std::min(x * cells / width, cells - 1);
  };
  auto value = [&](int cell) { return shades[static_cast<std::size_t>(cell)]; };
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int cell = cell_of(x, y);
      // Exactly 0 counts as the upper side. The comparisons below use the same rule, so two
      // neighbouring cells at 0 have no contour between them.
      const bool side = value(cell) >= 0;
      // The middle: where this cell's side differs from the next cell right or below.
      const bool edge =
          (x + 1 < width && cell_of(x + 1, y) != cell && (value(cell_of(x + 1, y)) >= 0) != side) ||
          (y + 1 < height && cell_of(x, y + 1) != cell && (value(cell_of(x, y + 1)) >= 0) != side);
      row[x] = edge ? kContour : Shade(value(cell));
    }
  }
  if (!p.sets) return image;
  QPainter painter(&image);
  auto draw = [&](const std::vector<std::uint32_t>& which, QColor rim) {
    painter.setPen(rim);
    for (const std::uint32_t i : which) {
      const mlp::Point& point = p.sets->points[i];
      // For classes only the label's sign counts, giving full orange or full blue; a regression
      // label keeps its own shade within ±1.
      const float label =
          p.regression ? std::clamp(point.label, -1.0f, 1.0f) : (point.label > 0 ? 1.0f : -1.0f);
      painter.setBrush(QColor(Shade(label)));
      const double px = (point.x1 + mlp::kDomain) / (2 * mlp::kDomain) * width;
      const double py = (mlp::kDomain - point.x2) / (2 * mlp::kDomain) * height;
      painter.drawEllipse(QPointF(px, py), 3.5, 3.5);
    }
  };
  // Test points are drawn last and so lie over training points at the same place.
  draw(p.sets->split.train, Qt::white);
  if (p.show_test) draw(p.sets->split.test, Qt::black);
  return image;
}

QImage DrawDiagram(const mlp::Model& model, const LabMaps& maps, mlp::Features features, int width,
                   int height, std::vector<NeuronBox>& boxes) {
  // Cleared before the early return, so that a diagram that isn't drawn leaves no old squares to
  // be found by DiagramSpotAt.
  boxes.clear();
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  const mlp::Shape& s = model.shape;
  if (maps.layers.size() != s.widths.size() || width < 80 || height < 20) return image;
  const int layers = static_cast<int>(s.widths.size()), labels = 44, margin = 8;
  int side = 32;
  // The fullest layer sets the size for all: a square takes at most four fifths of a neuron's
  // share of the height. At height 216 with 8 neurons that is 200 · 4 / 40 = 20 pixels out of 25.
  // A layer of width 0 would divide by zero.
  for (const int n : s.widths)
    side = std::min(side, (height - 2 * margin) * 4 / (5 * n));
  side = std::max(side, 3);
  // The strip of 44 pixels at the left is kept for the inputs' names. At width 452 with 4 layers
  // each column gets 100 pixels, and the inputs are centred at 94.
  const double column = static_cast<double>(width - labels - margin) / layers;
  for (int l = 0; l < layers; ++l) {
    const int n = s.widths[static_cast<std::size_t>(l)];
    const int x = labels + static_cast<int>(std::lround(column * (l + 0.5))) - side / 2;
    for (int j = 0; j < n; ++j) {
      const int y =
          margin + static_cast<int>(std::lround((height - 2.0 * margin) * (j + 0.5) / n)) - side / 2;
      boxes.push_back({l, j, QRect(x, y, side, side)});
    }
  }
  // first is the index in boxes of the lower layer's first neuron. With widths 2, 3, 1 the layers
  // start at 0, 2 and 5, so for l = 2 first is 2 and the output is box 2 + 3 + 0.
  QPainter painter(&image);
  // Lines first, under the neurons: from a neuron's right edge to the next layer's left edges.
  std::size_t first = 0;
  for (int l = 1; l < layers; ++l) {
    const int below = s.widths[static_cast<std::size_t>(l - 1)], n = s.widths[static_cast<std::size_t>(l)];
    for (int i = 0; i < below; ++i) {
      const QRect& from = boxes[first + static_cast<std::size_t>(i)].rect;
      for (int o = 0; o < n; ++o) {
        const QRect& to = boxes[first + static_cast<std::size_t>(below + o)].rect;
        const WeightPenStyle pen = WeightPen(WeightLineValue(model.Weight(l, i, o)));
        painter.setPen(QPen(ToQColor(pen.color), std::clamp<int>(pen.width, 1, kMaxLinePixels)));
        painter.drawLine(from.right() + 1, from.center().y(), to.left() - 1, to.center().y());
      }
    }
    first += static_cast<std::size_t>(below);
  }
  // Each neuron's map.
  const int cells = maps.cells;
  // Comes after the lines because the map's pixels overwrite whatever is there. Each pixel takes
  // the one cell it falls on, without averaging, so a 32-pixel square skips some of the 50
  // columns.
  for (const NeuronBox& box : boxes) {
    const std::vector<float> shades = NeuronShades(model, maps, box.layer, box.neuron);
    for (int py = 0; py < box.rect.height(); ++py) {
      QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(box.rect.top() + py));
      const int r = std::min(py * cells / box.rect.height(), cells - 1);
      for (int px = 0; px < box.rect.width(); ++px) {
        const int c = std::min(px * cells / box.rect.width(), cells - 1);
        row[box.rect.left() + px] = Shade(shades[static_cast<std::size_t>(r * cells + c)]);
      }
    }
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(Qt::NoBrush);
    // Grown by one pixel at the left and top, the frame lies just outside the map's pixels and
    // hides none of them.
    painter.drawRect(box.rect.adjusted(-1, -1, 0, 0));
  }
  // The inputs' names left of them.
  painter.setPen(Qt::black);
  int feature = 0;
  // The loop below takes one box for each feature switched on, so the count must equal the number
  // of inputs for the names to meet their own squares.
  if (mlp::FeatureCount(features) != s.Inputs()) return image;
  for (std::size_t bit = 0; bit < mlp::kFeatureNames.size(); ++bit) {
    if (!(features & (1u << bit))) continue;
    const QRect& at = boxes[static_cast<std::size_t>(feature++)].rect;
    painter.drawText(QRect(0, at.top(), at.left() - 4, at.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromLatin1(mlp::kFeatureNames[bit].data(),
                                         static_cast<qsizetype>(mlp::kFeatureNames[bit].size())));
  }
  return image;
}

// Neurons are tried first, so a square wins over a line passing close by.
DiagramSpot DiagramSpotAt(const mlp::Shape& shape, const std::vector<NeuronBox>& boxes, int x, int y) {
  DiagramSpot spot;
  for (const NeuronBox& box : boxes) {
    if (box.rect.adjusted(-1, -1, 0, 0).contains(x, y))
      return {DiagramSpot::Kind::kNeuron, box.layer, box.neuron, 0};
  }
  // The index arithmetic below needs one box for every neuron of this shape; an empty list or one
  // from another network finds no line.
  if (boxes.size() != static_cast<std::size_t>(std::accumulate(shape.widths.begin(), shape.widths.end(), 0)))
    return spot;
  double nearest = 3.5;  // pixels from the line's middle
  std::size_t first = 0;
  for (int l = 1; l < static_cast<int>(shape.widths.size()); ++l) {
    const int below = shape.widths[static_cast<std::size_t>(l - 1)],
              n = shape.widths[static_cast<std::size_t>(l)];
    for (int i = 0; i < below; ++i) {
      const QRect& from = boxes[first + static_cast<std::size_t>(i)].rect;
      const double x1 = from.right() + 1, y1 = from.center().y();
      for (int o = 0; o < n; ++o) {
        const QRect& to = boxes[first + static_cast<std::size_t>(below + o)].rect;
        const double x2 = to.left() - 1, y2 = to.center().y();
        if (x < x1 || x > x2) continue;
        // The distance from (x, y) to the segment, which runs left to right.
        const double dx = x2 - x1, dy = y2 - y1;
        // t is how far along the line the nearest point lies, from 0 to 1. For a line from (100,
        // 50) to (200, 150) and the point (150, 104), t is 0.52, the nearest point (152, 102) and
        // the distance about 2.8, near enough to count.
        const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double d = std::hypot(x1 + t * dx - x, y1 + t * dy - y);
        if (d <= nearest) {
          nearest = d;
          spot = {DiagramSpot::Kind::kLine, l, o, i};
        }
      }
    }
    first += static_cast<std::size_t>(below);
  }
  return spot;
}

std::string SpotText(const mlp::Model& model, mlp::Features features, const DiagramSpot& spot) {
  const int layers = model.shape.Layers();
  auto name = [&](int layer, int neuron) -> std::string {
    if (layer == 0) {
      int seen = 0;
      for (std::size_t bit = 0; bit < mlp::kFeatureNames.size(); ++bit) {
        // seen advances only on features switched on, because && skips the increment otherwise:
        // with bits 0 and 3 set, neuron 1 takes the name at bit 3.
        if ((features & (1u << bit)) && seen++ == neuron) return std::string(mlp::kFeatureNames[bit]);
      }
      return "input " + std::to_string(neuron + 1);
    }
    if (layer == layers)
      return model.shape.Outputs() == 1 ? std::string("output") : "output " + std::to_string(neuron + 1);
    // Neurons are stored from 0 and shown from 1, while hidden layers already count from 1 since
    // layer 0 is the inputs: layer 1, neuron 2 reads "hidden 1.3".
    return "hidden " + std::to_string(layer) + "." + std::to_string(neuron + 1);
  };
  switch (spot.kind) {
    case DiagramSpot::Kind::kNothing:
      return {};
    case DiagramSpot::Kind::kNeuron:
      if (spot.layer == 0) return "input " + name(0, spot.neuron);
      return name(spot.layer, spot.neuron) + ": bias " + SingleText(model.Bias(spot.layer, spot.neuron));
    case DiagramSpot::Kind::kLine:
      return name(spot.layer - 1, spot.from) + " \u2192 " + name(spot.layer, spot.neuron) + ": weight " +
             SingleText(model.Weight(spot.layer, spot.from, spot.neuron));
  }
  return {};
}

}  // namespace bw
