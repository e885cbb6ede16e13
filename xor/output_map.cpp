#include "xor/output_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <QPainter>

#include "engine/sigmoid.h"
#include "engine/network.h"
#include "runtime/rounding.h"
#include "ui/controls.h"
#include "ui/program.h"
#include "ui/raster.h"
#include "xor/training_cells.h"
#include "xor/xor_network.h"

namespace bw {

namespace {

MapSnapshot::Unit UnitOf(const Neuron& n) {
  return {n.Bias, n.Weights.size() > 0 ? n.Weights[0] : 0.0f, n.Weights.size() > 1 ? n.Weights[1] : 0.0f};
}

// Round-half-to-even pixel positions, for the markers.
int Px(double v) {
  return RoundToInt32(v);
}

// A piece of the contour `thick` pixels thick (two window pixels), from (x1, y1) to (x2, y2): a block
// of thick × thick pixels at every half pixel along it. Pieces are short (a cell or two), so a few
// steps each.
void ContourPiece(const Raster& raster, int thick, double x1, double y1, double x2, double y2) {
  const QRgb rgb = ToQColor(kContourColor).rgb();
  const double dx = x2 - x1, dy = y2 - y1;
  const int steps = std::max(1, RoundToInt32(2 * std::max(std::fabs(dx), std::fabs(dy))));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // The block's top-left pixel is the one whose lower-right corner is nearest the point.
    const std::int64_t x = RoundToInt32(x1 + t * dx) - thick / 2, y = RoundToInt32(y1 + t * dy) - thick / 2;
    for (int row = 0; row < thick; ++row)
      raster.Span(y + row, x, x + thick - 1, rgb);
  }
}

// Room around the maps, a map's title row and a bar with its labels.
constexpr int kMargin = 6;
constexpr int kTitle = 14;
constexpr int kBar = 10;
constexpr int kBarRoom = 4 + kBar + kScaleLabelsWidth;
// The output map's axes: a tick and a line of labels below it, a tick and labels left of it.
constexpr int kTick = 3;
constexpr int kAxisBelow = kTick + 13;
constexpr int kAxisLeft = kTick + 16;

// The pixel of input v along a map `side` pixels wide, where the training rows are marked.
int AlongMap(double v, int side) {
  return Px((v - kPlaneLow) / (kPlaneHigh - kPlaneLow) * (side - 1));
}

}  // namespace

MapSnapshot MakeMapSnapshot(const XorNetwork& net, const std::array<TextBox*, 12>& cells) {
  MapSnapshot s;
  s.hidden1 = UnitOf(net.XorHidden[0]);
  s.hidden2 = UnitOf(net.XorHidden[1]);
  s.out = UnitOf(net.XorOut);
  for (int r = 0; r < 4; ++r) {
    std::string texts[3];
    for (int c = 0; c < 3; ++c) {
      if (const TextBox* box = cells[static_cast<std::size_t>(3 * r + c)]) texts[c] = box->Text().toStdString();
    }
    // The row as training reads it.
    if (const auto v = ReadTrainingRow(r, {texts[0], texts[1], texts[2]}).Numbers())
      s.rows[static_cast<std::size_t>(r)] = {true, (*v)[0], (*v)[1], (*v)[2]};
  }
  return s;
}

bool SameSnapshot(const MapSnapshot& a, const MapSnapshot& b) {
  const auto same_unit = [](const MapSnapshot::Unit& p, const MapSnapshot::Unit& q) {
    return std::memcmp(&p, &q, sizeof p) == 0;
  };
  const auto same_row = [](const MapSnapshot::Row& p, const MapSnapshot::Row& q) {
    return p.numbers == q.numbers && std::memcmp(&p.x1, &q.x1, sizeof p.x1) == 0 &&
           std::memcmp(&p.x2, &q.x2, sizeof p.x2) == 0 &&
           std::memcmp(&p.target, &q.target, sizeof p.target) == 0;
  };
  return same_unit(a.hidden1, b.hidden1) && same_unit(a.hidden2, b.hidden2) && same_unit(a.out, b.out) &&
         std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), same_row);
}

double CellCentre(int i, int cells) {
  // (2i + 1) / cells is exact at 0.5 and 1.5, so the centres at 0 and 1 are exactly 0 and 1.
  return static_cast<double>(2 * i + 1) / cells + kPlaneLow;
}

void ComputeOutputGrid(const MapSnapshot& net, int cells, OutputGrid& grid) {
  const int n = std::max(cells, 0);
  const auto count = static_cast<std::size_t>(n);
  grid.cells = n;
  grid.out.resize(count * count);
  grid.hidden1.resize(count * count);
  grid.hidden2.resize(count * count);
  std::vector<double> x1(count), sums(count);
  for (std::size_t i = 0; i < count; ++i)
    x1[i] = CellCentre(static_cast<int>(i), n);
  // Row by row, each layer's sums first, then their sigmoids several at a time; every sum is the one
  // XorForward forms, in its order, so every value is the one it stores.
  for (std::size_t r = 0; r < count; ++r) {
    const double x2 = CellCentre(n - 1 - static_cast<int>(r), n);
    float* h1 = grid.hidden1.data() + r * count;
    float* h2 = grid.hidden2.data() + r * count;
    float* o = grid.out.data() + r * count;
    const auto hidden = [&](const MapSnapshot::Unit& u, float* h) {
      // h = sigmoid(b + w1·x1 + w2·x2)
      for (std::size_t i = 0; i < count; ++i)
        sums[i] =
            static_cast<double>(u.bias) + static_cast<double>(u.w1) * x1[i] + static_cast<double>(u.w2) * x2;
      SigmoidsToSingle(sums.data(), h, count);
    };
    hidden(net.hidden1, h1);
    hidden(net.hidden2, h2);
    // o = sigmoid(b + w1·h1 + w2·h2)
    for (std::size_t i = 0; i < count; ++i)
      sums[i] = static_cast<double>(net.out.bias) +
                static_cast<double>(net.out.w1) * static_cast<double>(h1[i]) +
                static_cast<double>(net.out.w2) * static_cast<double>(h2[i]);
    SigmoidsToSingle(sums.data(), o, count);
  }
}

std::array<float, 3> ForwardAt(const MapSnapshot& net, double x1, double x2) {
  const auto hidden = [&](const MapSnapshot::Unit& u) {
    return ToSingle(Sigmoid(static_cast<double>(u.bias) + static_cast<double>(u.w1) * x1 +
                            static_cast<double>(u.w2) * x2));
  };
  const float h1 = hidden(net.hidden1);
  const float h2 = hidden(net.hidden2);
  const float o = ToSingle(Sigmoid(static_cast<double>(net.out.bias) +
                                   static_cast<double>(net.out.w1) * static_cast<double>(h1) +
                                   static_cast<double>(net.out.w2) * static_cast<double>(h2)));
  return {h1, h2, o};
}

OutputMapLayout LayoutOutputMap(QSize size) {
  OutputMapLayout l;
  // Across: margin, map, bar, two margins, half map, bar, margin. Down: margin, title, map, margin;
  // the half maps stack with their titles in the same height.
  const int across = size.width() - 4 * kMargin - 2 * kBarRoom - kAxisLeft;
  const int down = size.height() - 2 * kMargin - kTitle - kAxisBelow;
  const int side = std::min((2 * across + kTitle + kMargin) / 3, down);
  if (side < 2) return l;
  // Whole pixels per cell, at most kMaxMapCells cells, and cells = 2 mod 4 so that 0 and 1 are centres.
  const int pixels = (side + kMaxMapCells - 1) / kMaxMapCells;
  int cells = side / pixels;
  cells -= (cells + 2) % 4;
  if (cells < 2) return l;
  l.cells = cells;
  const int big = cells * pixels;
  l.out = QRect(kMargin + kAxisLeft, kMargin + kTitle, big, big);
  l.out_bar = QRect(l.out.right() + 5, l.out.top(), kBar, big);
  const int small = (big - kTitle - kMargin) / 2;
  if (small >= 2) {
    const int left = l.out_bar.right() + 1 + kScaleLabelsWidth + 2 * kMargin;
    l.hidden1 = QRect(left, l.out.top(), small, small);
    l.hidden2 = QRect(left, l.hidden1.bottom() + 1 + kMargin + kTitle, small, small);
    l.hidden1_bar = QRect(l.hidden1.right() + 5, l.hidden1.top(), kBar, small);
    l.hidden2_bar = QRect(l.hidden2.right() + 5, l.hidden2.top(), kBar, small);
  }
  return l;
}

void DrawOutputMap(QImage& image, const OutputMapLayout& layout, const MapSnapshot& net, OutputGrid& grid) {
  DrawOutputMapFrame(image, layout);
  UpdateOutputMap(image, layout, net, grid);
}

void DrawOutputMapFrame(QImage& image, const OutputMapLayout& layout) {
  if (image.isNull()) return;
  image.fill(Qt::white);
  if (layout.cells == 0) return;
  DrawScaleBar(image, layout.out_bar);
  QPainter painter(&image);
  painter.setFont(PictureFont());
  painter.setPen(Qt::black);
  const int below_title = painter.fontMetrics().descent() + 2;
  painter.drawText(layout.out.left(), layout.out.top() - below_title, "output");
  // The axes of the output's map: x1 across, x2 up, with ticks at the inputs 0 and 1.
  const QRect& out = layout.out;
  const QFontMetrics metrics = painter.fontMetrics();
  const int baseline = out.bottom() + kTick + 1 + metrics.ascent();
  const auto centred = [&](const QString& text, int x, int y) {
    painter.drawText(x - metrics.horizontalAdvance(text) / 2, y, text);
  };
  for (const double v : {0.0, 1.0}) {
    const int x = out.left() + AlongMap(v, out.width());
    const int y = out.top() + AlongMap(kPlaneHigh + kPlaneLow - v, out.height());
    painter.drawLine(x, out.bottom() + 1, x, out.bottom() + kTick);
    painter.drawLine(out.left() - kTick, y, out.left() - 1, y);
    const QString tick = v == 0 ? "0" : "1";
    centred(tick, x, baseline);
    painter.drawText(out.left() - kTick - 1 - metrics.horizontalAdvance(tick), y + metrics.ascent() / 2,
                     tick);
  }
  centred("x1", out.left() + out.width() / 2, baseline);
  painter.drawText(out.left() - kTick - 1 - metrics.horizontalAdvance("x2"),
                   out.top() + out.height() / 2 + metrics.ascent() / 2, "x2");
  if (!layout.hidden1.isEmpty()) {
    painter.drawText(layout.hidden1.left(), layout.hidden1.top() - below_title, "hidden 1");
    painter.drawText(layout.hidden2.left(), layout.hidden2.top() - below_title, "hidden 2");
    painter.end();
    DrawScaleBar(image, layout.hidden1_bar);
    DrawScaleBar(image, layout.hidden2_bar);
  }
}

void UpdateOutputMap(QImage& image, const OutputMapLayout& layout, const MapSnapshot& net, OutputGrid& grid) {
  if (image.isNull() || layout.cells == 0) {
    grid.cells = 0;
    return;
  }
  ComputeOutputGrid(net, layout.cells, grid);
  const int n = grid.cells;
  const QRect out = OnDevice(image, layout.out);
  PaintGrid(image, out, grid.out.data(), n, n);
  if (!layout.hidden1.isEmpty()) {
    PaintGrid(image, OnDevice(image, layout.hidden1), grid.hidden1.data(), n, n);
    PaintGrid(image, OnDevice(image, layout.hidden2), grid.hidden2.data(), n, n);
  }

  // The decision boundary: the output's 0.5 contour, from cell centres to image pixels.
  const double cell = static_cast<double>(out.width()) / n;
  const int thick = std::max(2, RoundToInt32(2 * image.devicePixelRatio()));
  const Raster raster(image, out);
  for (const ContourSegment& s : Contour(grid.out.data(), n, n, 0.5f)) {
    ContourPiece(raster, thick, out.left() + (s.x1 + 0.5) * cell, out.top() + (s.y1 + 0.5) * cell,
                 out.left() + (s.x2 + 0.5) * cell, out.top() + (s.y2 + 0.5) * cell);
  }

  QPainter painter(&image);
  painter.setFont(PictureFont());
  painter.setClipRect(layout.out);

  // The training rows at their inputs, filled by their target, with the output there.
  const double side = layout.out.width();
  const double span = kPlaneHigh - kPlaneLow;
  const int radius = std::clamp(layout.out.width() / 40, 3, 9);
  for (const MapSnapshot::Row& row : net.rows) {
    if (!row.numbers) continue;
    const double fx = (row.x1 - kPlaneLow) / span, fy = (kPlaneHigh - row.x2) / span;
    if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1)) continue;
    const QPoint at(layout.out.left() + Px(fx * (side - 1)), layout.out.top() + Px(fy * (side - 1)));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor::fromRgb(ScaleRgb(ToSingle(row.target))));
    painter.drawEllipse(at, radius, radius);
    const QString label = ValueText(ForwardAt(net, row.x1, row.x2)[2]);
    const int w = painter.fontMetrics().horizontalAdvance(label);
    // Inside the map: right of the marker on the left half, left of it on the right half.
    const int x = fx < 0.5 ? at.x() + radius + 2 : at.x() - radius - 2 - w;
    const int y = fy < 0.5 ? at.y() + radius + painter.fontMetrics().ascent() : at.y() - radius - 2;
    const QRect box(x - 1, y - painter.fontMetrics().ascent() - 1, w + 2, painter.fontMetrics().height() + 1);
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.drawText(x, y, label);
  }
}

QString OutputMapHoverText(const OutputMapLayout& layout, const OutputGrid& grid, int x, int y) {
  const int n = grid.cells;
  if (n == 0 || layout.cells != n) return {};
  for (const QRect& map : {layout.out, layout.hidden1, layout.hidden2}) {
    if (map.isEmpty() || !map.contains(x, y)) continue;
    const int col = static_cast<int>(static_cast<std::int64_t>(x - map.left()) * n / map.width());
    const int row = static_cast<int>(static_cast<std::int64_t>(y - map.top()) * n / map.height());
    const std::size_t at =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(n) + static_cast<std::size_t>(col);
    const double x1 = CellCentre(col, n);
    const double x2 = CellCentre(n - 1 - row, n);
    return QString::fromUtf8("x1 %1, x2 %2 \u2192 output %3 \u00b7 hidden 1 %4 \u00b7 hidden 2 %5")
        .arg(QString::number(x1, 'f', 2), QString::number(x2, 'f', 2), ValueText(grid.out[at]),
             ValueText(grid.hidden1[at]), ValueText(grid.hidden2[at]));
  }
  return {};
}

}  // namespace bw
