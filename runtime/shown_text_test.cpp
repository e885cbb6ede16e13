#include "runtime/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace bw {
namespace {

TEST(ShownTextTest, TextsInMessagesAreOneHarmlessLine) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain-Ärger", "plain-Ärger"},
      {"\x1b[2J\x1b]0;title\x07", "\\e[2J\\e]0;title\\x07"},
      {"1\nxor-workbench: forged", "1\\nxor-workbench: forged"},
      {"a\tb\rc\x7f\\d", "a\\tb\\rc\\x7f\\\\d"},
      {std::string("a\0b", 3), "a\\x00b"},  // a NUL, as a cell of a file can hold
      {"\xc2\x9b"
       "2J",
       "\\u{9b}2J"},                                             // the one-character CSI
      {"x\xe2\x80\xa8y\xe2\x80\xaez", "x\\u{2028}y\\u{202e}z"},  // line separator, direction override
      {"\xff\xc0\xaf\xed\xa0\x80\xe2\x82", "\\xff\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82"},  // not UTF-8
      {std::string(60, 'x'), std::string(60, 'x')},
      {std::string(61, 'x'), std::string(57, 'x') + "..."},
      {std::string(56, 'x') + "\x1b[2J", std::string(56, 'x') + "..."},  // an escape is never split
      {std::string(30, '\a'), "\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07\\x07..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
  // 60 characters of which most take two or three bytes are still 60 characters.
  std::string wide;
  for (int i = 0; i < 60; ++i)
    wide += "\xe2\x82\xac";  // €
  EXPECT_EQ(ShownText(wide), wide);
}

}  // namespace
}  // namespace bw
