#include "ui/text_draw.h"

#include <algorithm>
#include <climits>

#include <QByteArray>
#include <QString>

namespace bw {

namespace {

// The DrawTextA format for a keypad code, or -1 for a code that is not on the keypad. The top row
// carries no single-line flag.
std::int64_t FormatOf(std::int32_t code) {
  switch (code) {
    case 7:
      return DT_TOP | DT_LEFT;
    case 8:
      return DT_CENTER;
    case 9:
      return DT_RIGHT;
    case 4:
      return DT_SINGLELINE | DT_VCENTER;
    case 5:
      return DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    case 6:
      return DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    case 1:
      return DT_SINGLELINE | DT_BOTTOM;
    case 2:
      return DT_SINGLELINE | DT_BOTTOM | DT_CENTER;
    case 3:
      return DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
    default:
      return -1;
  }
}

}  // namespace

void DrawTextAligned(HDC dc, RECT& rect, std::string_view text, std::int32_t code) {
  const std::int64_t format = FormatOf(code);
  if (format < 0) return;
  const QByteArray ansi = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLatin1();
  DrawTextA(dc, std::string_view(ansi.constData(), static_cast<std::size_t>(ansi.size())),
            static_cast<int>(std::min<qsizetype>(ansi.size(), INT_MAX)), &rect, static_cast<std::uint32_t>(format));
}

}  // namespace bw
