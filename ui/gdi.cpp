#include "ui/gdi.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "ui/raster.h"

namespace bw {

namespace {

struct Brush {
  enum class Kind { Solid, Hatch, Pattern } kind = Kind::Solid;
  Color color = 0;  // solid colour, or the colour of the hatch lines
  QImage pattern;   // pattern brushes: the tile, anchored at the image's origin
};

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;  // rows of whole 16-bit words, highest bit first
};

// A region keeps its shape, and FillRgn turns it into pixels only on the rows and columns of the
// image it paints, so a region far larger than any image costs no more than the image.
struct Region {
  enum class Kind { Polygon, Ellipse } kind = Kind::Polygon;
  std::vector<POINT> points;  // polygon corners, within the 16-bit range
  bool winding = false;       // polygon fill rule: winding, else alternate
  RECT box;                   // ellipse bounding box, left <= right and top <= bottom
};

// A screen snapshot handed out by GetWindowDC; the DC points into the image beside it.
struct ScreenDc {
  QImage image;
  DeviceContext dc;
};

// The live objects by handle; screen DCs count as live until released.
struct ObjectTable {
  HGDIOBJ next = 1;
  std::map<HGDIOBJ, std::variant<Brush, Bitmap, Region>> objects;
  std::vector<std::unique_ptr<ScreenDc>> screens;
  std::function<QImage()> screen_source;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

template <class T>
HGDIOBJ Add(T object) {
  ObjectTable& table = Table();
  const HGDIOBJ handle = table.next++;
  table.objects.emplace(handle, std::move(object));
  return handle;
}

template <class T>
const T* Find(HGDIOBJ handle) {
  const auto& objects = Table().objects;
  const auto it = objects.find(handle);
  return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
}

bool Usable(HDC dc) {
  return dc != nullptr && dc->image != nullptr && !dc->image->isNull();
}

// Whoever owns the image learns of the change by comparing the count.
void Drawn(HDC dc) {
  ++dc->changes;
}

std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The part of [left, right) × [top, bottom) on the image; empty when the rectangle is.
QRect OnImage(const QImage& image, std::int64_t left, std::int64_t top, std::int64_t right,
              std::int64_t bottom) {
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, 0);
  right = std::min<std::int64_t>(right, image.width());
  bottom = std::min<std::int64_t>(bottom, image.height());
  if (left >= right || top >= bottom) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

QRect OnImage(const QImage& image, const RECT& r) {
  return OnImage(image, r.left, r.top, r.right, r.bottom);
}

// Horizontal hatching: one line in the brush colour every 8 rows (rows 0, 8, 16, … of the image);
// the rows between keep what they show, as on a canvas whose background mode is transparent.
constexpr int kHatchSpacing = 8;

// Pixels left..right − 1 of row y, which starts at row.
void PaintRun(QRgb* row, int y, int left, int right, const Brush& brush) {
  switch (brush.kind) {
    case Brush::Kind::Solid:
      FillRun(row + left, right - left, ToQColor(brush.color).rgb());
      break;
    case Brush::Kind::Hatch:
      if (y % kHatchSpacing == 0) FillRun(row + left, right - left, ToQColor(brush.color).rgb());
      break;
    case Brush::Kind::Pattern: {
      const int ph = brush.pattern.height();
      const int pw = brush.pattern.width();
      const auto* tile = reinterpret_cast<const QRgb*>(brush.pattern.constScanLine(y % ph));
      for (int x = left; x < right; ++x)
        row[x] = tile[x % pw];
      break;
    }
  }
}

void Paint(QImage& image, const QRect& area, const Brush& brush) {
  if (area.isEmpty()) return;
  const Raster raster(image);
  for (int y = area.top(); y <= area.bottom(); ++y)
    PaintRun(raster.Row(y), y, area.left(), area.right() + 1, brush);
}

void Invert(QImage& image, const QRect& area) {
  const Raster raster(image);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* row = raster.Row(y);
    for (int x = area.left(); x <= area.right(); ++x)
      row[x] ^= 0x00FFFFFFu;
  }
}

void HorizontalRun(QImage& image, std::int64_t y, std::int64_t x0, std::int64_t x1, Color color) {
  Paint(image, OnImage(image, x0, y, x1 + 1, y + 1), Brush{Brush::Kind::Solid, color, {}});
}

void VerticalRun(QImage& image, std::int64_t x, std::int64_t y0, std::int64_t y1, Color color) {
  Paint(image, OnImage(image, x, y0, x + 1, y1 + 1), Brush{Brush::Kind::Solid, color, {}});
}

// Region corners are kept within the 16-bit range, so a region never holds more than 65536 rows.
int RegionCoordinate(std::int32_t v) {
  return std::clamp<std::int32_t>(v, -32768, 32767);
}

// Pixels left..right − 1 of row y, clipped to the image.
void PaintClipped(const Raster& raster, std::int64_t y, std::int64_t left, std::int64_t right,
                  const Brush& brush) {
  std::int64_t last = right - 1;
  if (raster.Clip(y, left, last))
    PaintRun(raster.Row(y), static_cast<int>(y), static_cast<int>(left), static_cast<int>(last + 1), brush);
}

// Pixel (x, y) belongs to a polygon when the point (x, y) lies inside it by the fill rule. An edge
// counts on the rows from its upper end to just above its lower end and crosses each at the first
// pixel at or right of it, so pixels on left edges are inside and those on right edges are not.
// Only the image's rows are visited.
void FillPolygon(QImage& image, const Region& region, const Brush& brush) {
  const std::vector<POINT>& points = region.points;
  std::int64_t top = points.front().y;
  std::int64_t bottom = top;
  for (const POINT& p : points) {
    top = std::min<std::int64_t>(top, p.y);
    bottom = std::max<std::int64_t>(bottom, p.y);
  }
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, image.height());
  const Raster raster(image);
  std::vector<std::pair<std::int64_t, int>> crossings;  // x and direction, +1 downwards
  for (std::int64_t y = top; y < bottom; ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const POINT& p = points[i];
      const POINT& q = points[(i + 1) % points.size()];
      if (p.y == q.y) continue;
      const bool down = p.y < q.y;
      const POINT& upper = down ? p : q;
      const POINT& lower = down ? q : p;
      if (y < upper.y || y >= lower.y) continue;
      const std::int64_t x = upper.x + CeilDiv((y - upper.y) * (std::int64_t{lower.x} - upper.x),
                                               std::int64_t{lower.y} - upper.y);
      crossings.emplace_back(x, down ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += region.winding ? crossings[k].second : 1;
      const bool inside = region.winding ? winding != 0 : winding % 2 != 0;
      if (inside) PaintClipped(raster, y, crossings[k].first, crossings[k + 1].first, brush);
    }
  }
}

// Pixel (x, y) belongs to the ellipse inscribed in the box when the point (x, y) lies inside it, a
// point on its outline only on the left half. In doubled coordinates about the centre, X = 2x −
// (left + right) and Y = 2y − (top + bottom) with axes A = right − left and B = bottom − top, inside
// is X²B² + Y²A² ≤ A²B² (< for X ≥ 0); with 16-bit corners every term fits in 64 unsigned bits.
void FillEllipse(QImage& image, const RECT& box, const Brush& brush) {
  const std::int64_t a = std::int64_t{box.right} - box.left;
  const std::int64_t b = std::int64_t{box.bottom} - box.top;
  if (a == 0 || b == 0) return;
  const auto a2 = static_cast<std::uint64_t>(a * a);
  const auto b2 = static_cast<std::uint64_t>(b * b);
  const std::int64_t top = std::max<std::int64_t>(box.top, 0);
  const std::int64_t bottom = std::min<std::int64_t>(box.bottom, image.height());
  const Raster raster(image);
  for (std::int64_t y = top; y < bottom; ++y) {
    const std::int64_t yy = 2 * y - box.top - box.bottom;
    const auto y2 = static_cast<std::uint64_t>(yy * yy);
    if (y2 > b2) continue;
    const std::uint64_t room = a2 * (b2 - y2);  // X²B² must stay within it
    // Largest k >= 0 with k²B² <= room, that is k² <= room / B² rounded down (at most A²).
    const std::int64_t k = FloorSqrt(static_cast<std::int64_t>(room / b2));
    const std::int64_t right = static_cast<std::uint64_t>(k * k) * b2 == room ? k - 1 : k;  // strict side
    const std::int64_t sum = std::int64_t{box.left} + box.right;
    PaintClipped(raster, y, CeilDiv(sum - k, 2), FloorDiv(sum + right, 2) + 1, brush);
  }
}

QImage Rgb32(QImage image) {
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int LiveGdiObjects() {
  const ObjectTable& table = Table();
  return static_cast<int>(table.objects.size() + table.screens.size());
}

// The block is clipped against both images so that only pixels that exist on both sides move. On one
// image the rows are moved in the order that never reads a row already overwritten, and memmove
// handles the overlap within a row.
int BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop) {
  if (rop != SRCCOPY || !Usable(dest) || !Usable(src) || w <= 0 || h <= 0) return 0;
  QImage& to = *dest->image;
  const QImage& from = *src->image;
  // Clip in 64 bits: the source block shifted onto the destination, then both images.
  std::int64_t left = x, top = y, right = std::int64_t{x} + w, bottom = std::int64_t{y} + h;
  const std::int64_t shift_x = std::int64_t{sx} - x;
  const std::int64_t shift_y = std::int64_t{sy} - y;
  left = std::max(left, -shift_x);
  top = std::max(top, -shift_y);
  right = std::min<std::int64_t>(right, from.width() - shift_x);
  bottom = std::min<std::int64_t>(bottom, from.height() - shift_y);
  const QRect area = OnImage(to, left, top, right, bottom);
  if (area.isEmpty()) return 1;

  if (to.depth() != 32) return 0;
  const QImage converted = from.format() == to.format() ? QImage() : from.convertToFormat(to.format());
  const QImage& source = converted.isNull() ? from : converted;
  const int bytes = area.width() * 4;
  const Raster out(to);
  const auto copy_row = [&](int row) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(static_cast<int>(row + shift_y)));
    std::memmove(out.Row(row) + area.left(), in + area.left() + shift_x, static_cast<std::size_t>(bytes));
  };
  if (&from == &to && shift_y < 0) {
    for (int row = area.bottom(); row >= area.top(); --row)
      copy_row(row);
  } else {
    for (int row = area.top(); row <= area.bottom(); ++row)
      copy_row(row);
  }
  Drawn(dest);
  return 1;
}

// Lines break only at line feeds. The block of lines is placed in the rectangle by the flags (the
// vertical ones only with DT_SINGLELINE, as in the classic function), drawn clipped to the
// rectangle, and its height is returned.
int DrawTextA(HDC dc, std::string_view text, int count, RECT* rect, std::uint32_t format) {
  if (!Usable(dc) || rect == nullptr) return 0;
  if (count >= 0 && static_cast<std::size_t>(count) < text.size()) text = text.substr(0, count);
  QString all = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  all.remove(QLatin1Char('\r'));
  const bool single = (format & DT_SINGLELINE) != 0;
  const QStringList lines =
      single ? QStringList{all.replace(QLatin1Char('\n'), QLatin1Char(' '))} : all.split(QLatin1Char('\n'));

  QFont font = dc->font;
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font);
  const int line_height = metrics.height();
  const std::int64_t height = std::int64_t{line_height} * lines.size();

  std::int64_t top = rect->top;
  if (single && (format & DT_BOTTOM)) {
    top = std::int64_t{rect->bottom} - height;
  } else if (single && (format & DT_VCENTER)) {
    top = (std::int64_t{rect->top} + rect->bottom - height) / 2;
  }

  const QRect clip = OnImage(*dc->image, *rect);
  if (!clip.isEmpty()) {
    QPainter painter(dc->image);
    painter.setClipRect(clip);
    painter.setFont(font);
    painter.setPen(ToQColor(dc->text_color));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const std::int64_t width = metrics.horizontalAdvance(lines[i]);
      std::int64_t left = rect->left;
      if (format & DT_CENTER) {
        left = (std::int64_t{rect->left} + rect->right - width) / 2;
      } else if (format & DT_RIGHT) {
        left = std::int64_t{rect->right} - width;
      }
      const std::int64_t baseline = top + std::int64_t{line_height} * i + metrics.ascent();
      painter.drawText(QPointF(static_cast<double>(left), static_cast<double>(baseline)), lines[i]);
    }
  }
  Drawn(dc);
  return Saturate(height);
}

int SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return 0;
  *rect = {left, top, right, bottom};
  return 1;
}

int CopyRect(RECT* dest, const RECT* src) {
  if (dest == nullptr || src == nullptr) return 0;
  *dest = *src;
  return 1;
}

// Sides that would pass the 32-bit range stop at its ends.
int InflateRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return 0;
  rect->left = Saturate(std::int64_t{rect->left} - dx);
  rect->top = Saturate(std::int64_t{rect->top} - dy);
  rect->right = Saturate(std::int64_t{rect->right} + dx);
  rect->bottom = Saturate(std::int64_t{rect->bottom} + dy);
  return 1;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  const Brush* b = Find<Brush>(brush);
  if (!Usable(dc) || rect == nullptr || b == nullptr) return 0;
  Paint(*dc->image, OnImage(*dc->image, *rect), *b);
  Drawn(dc);
  return 1;
}

// A one-pixel border just inside the rectangle.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  const Brush* b = Find<Brush>(brush);
  if (!Usable(dc) || rect == nullptr || b == nullptr) return 0;
  const RECT& r = *rect;
  if (r.left >= r.right || r.top >= r.bottom) return 1;
  QImage& image = *dc->image;
  Paint(image, OnImage(image, r.left, r.top, r.right, std::int64_t{r.top} + 1), *b);
  Paint(image, OnImage(image, r.left, std::int64_t{r.bottom} - 1, r.right, r.bottom), *b);
  Paint(image,
        OnImage(image, r.left, std::int64_t{r.top} + 1, std::int64_t{r.left} + 1, std::int64_t{r.bottom} - 1),
        *b);
  Paint(
      image,
      OnImage(image, std::int64_t{r.right} - 1, std::int64_t{r.top} + 1, r.right, std::int64_t{r.bottom} - 1),
      *b);
  Drawn(dc);
  return 1;
}

int InvertRect(HDC dc, const RECT* rect) {
  if (!Usable(dc) || rect == nullptr) return 0;
  const QRect area = OnImage(*dc->image, *rect);
  if (!area.isEmpty()) Invert(*dc->image, area);
  Drawn(dc);
  return 1;
}

// Each ring that the edge names is drawn one pixel wide, the outer one on the rectangle's border and
// the inner one just inside it (a lone inner ring takes the border). The top and left sides come
// first and the bottom and right sides over them, so those own the top-right and bottom-left corners.
// A ring named both raised and sunken is not drawn. The caller's rectangle is left as it was.
int DrawEdge(HDC dc, RECT* rect, std::uint32_t edge, std::uint32_t flags) {
  if (!Usable(dc) || rect == nullptr) return 0;
  struct Ring {
    Color top_left;
    Color bottom_right;
  };
  std::vector<Ring> rings;
  const std::uint32_t outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
  const std::uint32_t inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
  if (outer == BDR_RAISEDOUTER) rings.push_back({SysColor::ButtonLight, SysColor::DarkShadow});
  if (outer == BDR_SUNKENOUTER) rings.push_back({SysColor::ButtonShadow, SysColor::ButtonHighlight});
  if (inner == BDR_RAISEDINNER) rings.push_back({SysColor::ButtonHighlight, SysColor::ButtonShadow});
  if (inner == BDR_SUNKENINNER) rings.push_back({SysColor::DarkShadow, SysColor::ButtonLight});

  QImage& image = *dc->image;
  std::int64_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
  for (const Ring& ring : rings) {
    if (left >= right || top >= bottom) break;
    if (flags & BF_TOP) HorizontalRun(image, top, left, right - 1, ring.top_left);
    if (flags & BF_LEFT) VerticalRun(image, left, top, bottom - 1, ring.top_left);
    if (flags & BF_BOTTOM) HorizontalRun(image, bottom - 1, left, right - 1, ring.bottom_right);
    if (flags & BF_RIGHT) VerticalRun(image, right - 1, top, bottom - 1, ring.bottom_right);
    if (flags & BF_LEFT) ++left;
    if (flags & BF_TOP) ++top;
    if (flags & BF_RIGHT) --right;
    if (flags & BF_BOTTOM) --bottom;
  }
  Drawn(dc);
  return 1;
}

// A dotted frame just inside the rectangle: every other pixel inverted (those where x + y is even),
// so drawing it twice restores the picture.
int DrawFocusRect(HDC dc, const RECT* rect) {
  if (!Usable(dc) || rect == nullptr) return 0;
  const RECT& r = *rect;
  if (r.left >= r.right || r.top >= r.bottom) return 1;
  QImage& image = *dc->image;
  const QRect on = OnImage(image, r);
  const Raster raster(image);
  const auto flip = [&](std::int64_t px, std::int64_t py) {
    if ((px + py) % 2 != 0 || !on.contains(static_cast<int>(px), static_cast<int>(py))) return;
    raster.Row(py)[px] ^= 0x00FFFFFFu;
  };
  const std::int64_t right = std::int64_t{r.right} - 1;
  const std::int64_t bottom = std::int64_t{r.bottom} - 1;
  if (!on.isEmpty()) {
    for (std::int64_t px = on.left(); px <= on.right(); ++px) {
      flip(px, r.top);
      if (bottom != r.top) flip(px, bottom);
    }
    for (std::int64_t py = std::max<std::int64_t>(on.top(), std::int64_t{r.top} + 1);
         py <= std::min<std::int64_t>(on.bottom(), bottom - 1); ++py) {
      flip(r.left, py);
      if (right != r.left) flip(right, py);
    }
  }
  Drawn(dc);
  return 1;
}

HDC GetWindowDC(int window) {
  if (window != 0) return nullptr;
  ObjectTable& table = Table();
  auto screen = std::make_unique<ScreenDc>();
  if (table.screen_source) {
    screen->image = Rgb32(table.screen_source());
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screen->image = Rgb32(primary->grabWindow(0).toImage());
  }
  screen->dc.image = &screen->image;
  table.screens.push_back(std::move(screen));
  return &table.screens.back()->dc;
}

int ReleaseDC(int window, HDC dc) {
  auto& screens = Table().screens;
  const auto it = std::find_if(screens.begin(), screens.end(), [&](const auto& s) { return &s->dc == dc; });
  if (it == screens.end()) return 0;
  screens.erase(it);
  return 1;
}

void SetScreenSource(std::function<QImage()> source) {
  Table().screen_source = std::move(source);
}

HBRUSH CreateSolidBrush(Color color) {
  return Add(Brush{Brush::Kind::Solid, color, {}});
}

// Only horizontal hatching is drawn; other styles make no brush.
HBRUSH CreateHatchBrush(int style, Color color) {
  if (style != HS_HORIZONTAL) return 0;
  return Add(Brush{Brush::Kind::Hatch, color, {}});
}

// Only one-bit, one-plane bitmaps up to 2048 × 2048 are made; bits may be null for an all-clear one.
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bits_per_pixel, const void* bits) {
  constexpr int kLargest = 2048;  // a pattern tile of at most 16 MB
  if (planes != 1 || bits_per_pixel != 1 || width <= 0 || height <= 0 || width > kLargest ||
      height > kLargest) {
    return 0;
  }
  Bitmap bitmap{width, height, {}};
  const std::size_t stride = static_cast<std::size_t>((width + 15) / 16) * 2;
  bitmap.bits.assign(stride * static_cast<std::size_t>(height), 0);
  if (bits != nullptr) std::memcpy(bitmap.bits.data(), bits, bitmap.bits.size());
  return Add(std::move(bitmap));
}

// The brush keeps its own copy of the pattern, so the bitmap may be deleted at once.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  const Bitmap* b = Find<Bitmap>(bitmap);
  if (b == nullptr) return 0;
  QImage tile(b->width, b->height, QImage::Format_RGB32);
  const std::size_t stride = static_cast<std::size_t>((b->width + 15) / 16) * 2;
  for (int y = 0; y < b->height; ++y) {
    for (int x = 0; x < b->width; ++x) {
      const std::uint8_t byte =
          b->bits[stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)];
      const bool set = (byte >> (7 - x % 8)) & 1;
      tile.setPixel(x, y, set ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
  }
  return Add(Brush{Brush::Kind::Pattern, 0, std::move(tile)});
}

// Winding or alternate fill; pixels inside the outline belong to the region, those on its right and
// bottom edges do not.
HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
  if (points == nullptr || count < 3) return 0;
  Region region;
  region.winding = fill_mode == WINDING;
  for (int i = 0; i < count; ++i)
    region.points.push_back({RegionCoordinate(points[i].x), RegionCoordinate(points[i].y)});
  return Add(std::move(region));
}

// The ellipse inside the bounding box left..right − 1, top..bottom − 1.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  left = RegionCoordinate(left);
  top = RegionCoordinate(top);
  right = RegionCoordinate(right);
  bottom = RegionCoordinate(bottom);
  Region region;
  region.kind = Region::Kind::Ellipse;
  region.box = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return Add(std::move(region));
}

int FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  const Region* r = Find<Region>(region);
  const Brush* b = Find<Brush>(brush);
  if (!Usable(dc) || r == nullptr || b == nullptr) return 0;
  if (r->kind == Region::Kind::Polygon) {
    FillPolygon(*dc->image, *r, *b);
  } else {
    FillEllipse(*dc->image, r->box, *b);
  }
  Drawn(dc);
  return 1;
}

int DeleteObject(HGDIOBJ object) {
  return Table().objects.erase(object) != 0 ? 1 : 0;
}

}  // namespace bw
