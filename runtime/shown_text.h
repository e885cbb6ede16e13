#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bw {

// A text from outside (an argument, a cell, a name in a file) as a message shows it: on one line and harmless
// to a terminal. Control characters are escaped ("\e", "\n", "\t", "\r", others "\x07"), as are a backslash
// ("\\"), bytes that are not UTF-8 ("\xff") and the characters that break or reorder a line (C1 controls,
// line separators, direction overrides: "\u{2028}"); beyond `limit` characters (60 unless given, a
// path wants more) the text is cut after whole characters and ends in "...".
[[nodiscard]] std::string ShownText(std::string_view text, std::size_t limit = 60);

}  // namespace bw
