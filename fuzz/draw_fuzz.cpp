// The drawing and rectangle helpers with any 32-bit coordinates: nothing is drawn outside the target
// area, what is drawn there is what the helper promises, the caller's rectangle comes back as it was,
// and no brush, bitmap or region is left alive.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QImage>

#include "fuzz/fuzz_check.h"
#include "helpers/rect_helpers.h"
#include "ui/canvas.h"
#include "ui/gdi.h"

namespace bw {
namespace {

// Runs up to six operations per input on one 24 by 20 image, judging each against a snapshot taken
// just before it. OneOperation reads a rectangle and two colours, calls the helper its switch
// picks, and compares pixels through UnchangedOutside and InsideIs. Expected areas are worked out
// in 64 bits, so the oracle does not overflow on coordinates at the 32-bit ends. Later operations
// draw over what earlier ones left, so the snapshot, not the background, is the baseline. The
// application object must exist before the first operation, which takes its font from it.
constexpr int kWidth = 24;
constexpr int kHeight = 20;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A half-open area in 64 bits, so no side of it can overflow.
struct Area {
  std::int64_t left, top, right, bottom;
  // An empty or inverted area contains no pixel: with left 10 and right 5 no x passes.
  // UnchangedOutside then demands that the whole image stayed as it was, and InsideIs checks
  // nothing.
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Area Of(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Mostly near the image, where drawing shows; sometimes any 32-bit value, the ends included.
std::int32_t Coordinate(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return in.ConsumeIntegral<std::int32_t>();
    case 1:
      return in.ConsumeBool() ? kMin + in.ConsumeIntegralInRange(0, 3)
                              : kMax - in.ConsumeIntegralInRange(0, 3);
    default:
      // Reaches past both edges of the image, so rectangles that are partly clipped come up often.
      return in.ConsumeIntegralInRange(-4, 28);
  }
}

// The sides are drawn independently and not sorted, so empty and inverted rectangles reach the
// helpers too.
RECT AnyRect(FuzzedDataProvider& in) {
  RECT r;
  r.left = Coordinate(in);
  r.top = Coordinate(in);
  r.right = Coordinate(in);
  r.bottom = Coordinate(in);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// QColor::rgb() gives an alpha of 255, as pixel() does for an RGB32 image, so the two can be
// compared as whole values.
QRgb Pixel(Color c) {
  return ToQColor(c).rgb();
}

// Every pixel outside the area is as it was.
void UnchangedOutside(const QImage& before, const QImage& after, const Area& area) {
  // The loops follow the size of after, so before must have the same size.
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (!area.Contains(x, y)) FUZZ_CHECK(before.pixel(x, y) == after.pixel(x, y));
    }
  }
}

// Calls expected only for pixels that lie both in the area and in the image, so the callback may
// index a snapshot of the same size without its own bounds check.
template <class Expected>
void InsideIs(const QImage& image, const Area& area, Expected expected) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (area.Contains(x, y)) FUZZ_CHECK(image.pixel(x, y) == expected(x, y));
    }
  }
}

// Red and green alone identify the position, so a pixel copied from the wrong place shows: (3, 2)
// is red 30, green 24, blue 47. Red ends at 230 and green at 228; only blue wraps.
QImage Background() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      image.setPixel(x, y, qRgb(x * 10, y * 12, (x * 7 + y * 13) & 255));
  }
  return image;
}

std::int64_t Clamp16(std::int64_t v) {
  return std::clamp<std::int64_t>(v, -32768, 32767);
}

void OneOperation(FuzzedDataProvider& in, QImage& image, Canvas& canvas) {
  DeviceContext context;
  context.image = &image;
  context.font = QApplication::font();
  const HDC dc = &context;
  const int live = LiveGdiObjects();
  // A deep copy, since the helpers draw into image through the pointer in the context.
  const QImage before = image.copy();
  const Color color = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
  const Color other = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
  RECT rect = AnyRect(in);
  // Kept apart from rect, as is area, so a helper that alters its argument cannot move the
  // expected result along with it.
  const RECT given = rect;
  const Area area = Of(rect);
  bool within_rect = true;  // the operation may draw only inside rect

  switch (in.ConsumeIntegralInRange(0, 13)) {
    case 0:
      FillSolid(dc, rect, color);
      InsideIs(image, area, [&](int, int) { return Pixel(color); });
      break;
    case 1:
      FillChecker(dc, rect);
      // The pattern is tied to the image's coordinates, not to the rectangle's corner: (0, 0) is
      // white and (1, 0) black wherever the rectangle starts.
      InsideIs(image, area,
               [](int x, int y) { return (x + y) % 2 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
      break;
    case 2:
      InvertRectangle(dc, rect);
      // The mask flips the three colour channels and leaves alpha at 255.
      InsideIs(image, area, [&](int x, int y) { return before.pixel(x, y) ^ 0x00FFFFFFu; });
      break;
    case 3: {
      const auto double_frame = in.ConsumeIntegral<std::int16_t>();
      FrameSolid(dc, rect, color, double_frame);
      // Only the one or two outermost rings of the rectangle change, and only to the colour.
      const int rings = double_frame != 0 ? 2 : 1;
      // With two rings, sides 2 and 10 leave 4 to 8 untouched. Sides 2 and 5 give 4 to 3, which is
      // empty, so a narrow rectangle may be all frame.
      const Area inside{area.left + rings, area.top + rings, area.right - rings, area.bottom - rings};
      InsideIs(image, inside, [&](int x, int y) { return before.pixel(x, y); });
      // Accepts the old pixel or the frame colour; a third value fails.
      InsideIs(image, area, [&](int x, int y) {
        return image.pixel(x, y) == before.pixel(x, y) ? before.pixel(x, y) : Pixel(color);
      });
      break;
    }
    case 4:
      FillFramed(dc, rect, color, other);
      InsideIs(image, area,
               [&](int x, int y) { return image.pixel(x, y) == Pixel(other) ? Pixel(other) : Pixel(color); });
      break;
    case 5:
      FillLabel(dc, rect, in.ConsumeRandomLengthString(12), in.ConsumeIntegralInRange(0, 10), color);
      break;
    case 6: {
      within_rect = false;
      const RECT kept = rect;
      FillFramedText(dc, rect, in.ConsumeRandomLengthString(12), in.ConsumeIntegralInRange(0, 10), color,
                     other);
      FUZZ_CHECK(SameRect(rect, kept));
      UnchangedOutside(before, image, Of(kept));
      rect = given;
      break;
    }
    case 7: {
      within_rect = false;
      // The dotted frame is drawn by inverting, so a second one takes it away again.
      const std::int32_t inset = Coordinate(in);
      FocusInset(dc, rect, inset);
      // A negative inset moves the frame outside rect, which is why the common area check is off
      // here: sides 5 and 10 with inset -3 give 2 to 13.
      const Area framed{area.left + inset, area.top + inset, area.right - inset, area.bottom - inset};
      UnchangedOutside(before, image, framed);
      FocusInset(dc, rect, inset);
      FUZZ_CHECK(image == before);
      break;
    }
    case 8: {
      const auto flags = in.ConsumeIntegral<std::int32_t>();
      // About half the draws give 0 or -1, the rest any 16-bit value.
      const std::int16_t etched = in.ConsumeBool() ? -in.ConsumeIntegralInRange<std::int16_t>(0, 1)
                                                   : in.ConsumeIntegral<std::int16_t>();
      EtchedEdge(dc, rect, flags, etched);
      EtchedFrame(dc, rect, etched);
      break;
    }
    case 9: {
      const std::int32_t style =
          in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 3) : in.ConsumeIntegral<std::int32_t>();
      RaisedEdge(dc, rect, style);
      SunkenEdge(dc, rect, style);
      break;
    }
    case 10: {
      within_rect = false;
      const std::int16_t sunken = in.ConsumeBool() ? -in.ConsumeIntegralInRange<std::int16_t>(0, 1)
                                                   : in.ConsumeIntegral<std::int16_t>();
      // The rectangle only carries numbers here: left is the divider's position, top and bottom
      // are its two ends, and right is not used.
      const std::int32_t at = rect.left;
      if (in.ConsumeBool()) {
        VerticalDivider(dc, at, rect.top, rect.bottom, sunken);
        // The divider may touch a strip two pixels wide. The position is widened before 2 is added
        // because it can be the largest 32-bit value.
        UnchangedOutside(before, image, {at, area.top, std::int64_t{at} + 2, area.bottom});
      } else {
        HorizontalDivider(dc, at, rect.top, rect.bottom, sunken);
        // Same strip with the axes exchanged: top and bottom now serve as x coordinates.
        UnchangedOutside(before, image, {area.top, at, area.bottom, std::int64_t{at} + 2});
      }
      break;
    }
    case 11: {
      // Starts with unrelated values, so a copy that leaves a side unwritten is noticed.
      RECT copy = AnyRect(in);
      CopyRectangle(rect, copy);
      FUZZ_CHECK(SameRect(copy, rect));
      const int dx = Coordinate(in), dy = Coordinate(in);
      InflateRect(&copy, dx, dy);
      // Sides must stop at the 32-bit ends instead of wrapping: a right side of 2147483646
      // inflated by 3 becomes 2147483647.
      const auto saturate = [](std::int64_t v) { return std::clamp<std::int64_t>(v, kMin, kMax); };
      FUZZ_CHECK(copy.left == saturate(std::int64_t{rect.left} - dx) &&
                 copy.right == saturate(std::int64_t{rect.right} + dx));
      FUZZ_CHECK(copy.top == saturate(std::int64_t{rect.top} - dy) &&
                 copy.bottom == saturate(std::int64_t{rect.bottom} + dy));
      break;
    }
    case 12: {
      within_rect = false;
      // Regions fill only their bounding box (corners held to 16 bits), only in the colour.
      Area box{};
      HRGN region = 0;
      if (in.ConsumeBool()) {
        const std::int32_t x3 = Coordinate(in), y3 = Coordinate(in);
        region = TriangleRegion(rect.left, rect.top, rect.right, rect.bottom, x3, y3);
        // Corners come in any order, so the box takes the smallest and largest of them: x values
        // 5, 40000 and -2 give -2 to 32767.
        box = {Clamp16(std::min({rect.left, rect.right, x3})), Clamp16(std::min({rect.top, rect.bottom, y3})),
               Clamp16(std::max({rect.left, rect.right, x3})),
               Clamp16(std::max({rect.top, rect.bottom, y3}))};
      } else {
        region = EllipseRegion(rect.left, rect.top, rect.right, rect.bottom);
        box = {Clamp16(std::min(rect.left, rect.right)), Clamp16(std::min(rect.top, rect.bottom)),
               Clamp16(std::max(rect.left, rect.right)), Clamp16(std::max(rect.top, rect.bottom))};
      }
      // Creation may give 0; the live count must rise by one exactly when it does not. The
      // deletion below must bring it back before the final check.
      FUZZ_CHECK(LiveGdiObjects() == live + (region != 0 ? 1 : 0));
      // The canvas is shared by all operations of an input, so it is cleared first and the blank
      // copy is taken before the fill.
      canvas.Cls();
      const QImage blank = canvas.Image().copy();
      FillRegion(canvas, region, color);
      DeleteObject(region);
      UnchangedOutside(blank, canvas.Image(), box);
      InsideIs(canvas.Image(), box, [&](int x, int y) {
        return canvas.Image().pixel(x, y) == blank.pixel(x, y) ? blank.pixel(x, y) : Pixel(color);
      });
      break;
    }
    default: {
      within_rect = false;
      // A block copy changes only the destination block, to the source's pixels where it has them.
      QImage source = Background().mirrored(true, false);
      DeviceContext from;
      const bool self = in.ConsumeBool();
      from.image = self ? &image : &source;
      // When the image is copied onto itself, the expected pixels come from the snapshot:
      // overlapping blocks must behave as if the source were read in full before writing.
      const QImage& original = self ? before : source;
      const int w = Coordinate(in), h = Coordinate(in), sx = Coordinate(in), sy = Coordinate(in);
      BitBlt(dc, rect.left, rect.top, w, h, &from, sx, sy, SRCCOPY);
      // A zero or negative width or height makes the block empty, so nothing may change.
      const Area block{rect.left, rect.top, std::int64_t{rect.left} + w, std::int64_t{rect.top} + h};
      UnchangedOutside(before, image, block);
      InsideIs(image, block, [&](int x, int y) {
        // Maps a destination pixel back to its source: with left 2 and sx 5, x 4 reads column 7.
        // Where that falls outside the source, the old pixel must remain.
        const std::int64_t fx = x - std::int64_t{rect.left} + sx, fy = y - std::int64_t{rect.top} + sy;
        const bool there = fx >= 0 && fy >= 0 && fx < original.width() && fy < original.height();
        return there ? original.pixel(static_cast<int>(fx), static_cast<int>(fy)) : before.pixel(x, y);
      });
      break;
    }
  }
  // These checks follow every case. Cases that clear within_rect have already compared against an
  // area of their own.
  FUZZ_CHECK(SameRect(rect, given));
  if (within_rect) UnchangedOutside(before, image, area);
  FUZZ_CHECK(LiveGdiObjects() == live);
}

}  // namespace
}  // namespace bw

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Uses Qt's offscreen platform unless the environment names one, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(*argc, *argv);  // lives as long as the process; fonts and widgets need it
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Image and canvas are made anew for each input, so a failure can be replayed from that input
  // alone.
  QImage image = bw::Background();
  bw::Canvas canvas(nullptr, QRect(0, 0, bw::kWidth + 4, bw::kHeight + 4));
  // Bytes may run out in the middle of an operation; the provider then returns the low end of each
  // range, and the operation still completes.
  for (int i = 0; i < 6 && in.remaining_bytes() > 0; ++i)
    bw::OneOperation(in, image, canvas);
  return 0;
}
