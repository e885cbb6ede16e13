#pragma once

#include <cstdint>
#include <string_view>

#include "ui/gdi.h"

namespace bw {

// Draws UTF-8 text in the rectangle through DrawTextA, placed by a keypad-style code: 7 8 9 top,
// 4 5 6 middle, 1 2 3 bottom, left to right; any other code draws nothing. The text goes over in the
// single-byte Latin-1 code page with its number of characters, so "é" draws one glyph; a character
// outside that page draws as "?".
void DrawTextAligned(HDC dc, RECT& rect, std::string_view text, std::int32_t code);

}  // namespace bw
