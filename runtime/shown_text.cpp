#include "runtime/shown_text.h"

#include <algorithm>

namespace bw {
namespace {

// The length of the well-formed UTF-8 sequence that text starts with, and its code point in cp; 0
// when the first byte starts none (a stray continuation byte, an overlong form, a surrogate).
std::size_t Utf8Length(std::string_view text, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  if (first < 0x80) {
    cp = first;
    return 1;
  } else if (first >= 0xc2 && first <= 0xdf) {
    length = 2, cp = first & 0x1f;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3, cp = first & 0x0f;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4, cp = first & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (byte(k) & 0x3f);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return length;
}

// Characters that move the cursor, end a line or reorder what follows them on a terminal.
bool DrivesTheTerminal(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x200e && cp <= 0x200f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string Hex(unsigned value, int digits) {
  std::string text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    text += "0123456789abcdef"[(value >> shift) & 0xf];
  return text;
}

// One character of a text as ShownText writes it.
std::string ShownCharacter(char32_t cp, std::string_view bytes) {
  switch (cp) {
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case 0x1b:
      return "\\e";
    default:
      break;
  }
  if (cp < 0x20 || cp == 0x7f) return "\\x" + Hex(static_cast<unsigned>(cp), 2);
  if (DrivesTheTerminal(cp)) {
    std::string digits = Hex(static_cast<unsigned>(cp), 4);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 2));
    return "\\u{" + digits + "}";
  }
  return std::string(bytes);
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t limit) {
  const std::size_t kLimit = std::max<std::size_t>(limit, 3);
  std::string shown;
  std::size_t width = 0;  // characters in shown
  std::size_t cut = 0;    // shown's length where "..." would go
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Utf8Length(text.substr(i), cp);
    const std::string_view bytes = text.substr(i, std::max<std::size_t>(length, 1));
    const std::string piece =
        length == 0 ? "\\x" + Hex(static_cast<unsigned char>(text[i]), 2) : ShownCharacter(cp, bytes);
    const std::size_t piece_width = piece == bytes ? 1 : piece.size();  // an escape is all ASCII
    if (width + piece_width <= kLimit - 3) cut = shown.size() + piece.size();
    if (width + piece_width > kLimit) return shown.substr(0, cut) + "...";
    shown += piece;
    width += piece_width;
    i += bytes.size();
  }
  return shown;
}

}  // namespace bw
