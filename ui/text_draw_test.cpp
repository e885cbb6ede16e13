#include "ui/text_draw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/test_support.h"

namespace bw {
namespace {

// A 150 × 150 black picture with white text at font size 14.
class TextDrawTest : public ::testing::Test {
 protected:
  TextDrawTest() {
    canvas.SetBackColor(kBlack);
    canvas.SetFontSize(14);
    canvas.SetForeColor(kWhite);
  }

  Canvas canvas{nullptr, QRect(3, 177, 154, 154)};
  RECT rect{0, 0, 150, 150};
};

TEST_F(TextDrawTest, PlacesTextByKeypadCode) {
  struct Case {
    std::int32_t code;
    int column;  // third of the rectangle the text's centre lies in
    int row;
  };
  const Case cases[] = {{7, 0, 0}, {8, 1, 0}, {9, 2, 0}, {4, 0, 1}, {5, 1, 1},
                        {6, 2, 1}, {1, 0, 2}, {2, 1, 2}, {3, 2, 2}};
  for (const Case& c : cases) {
    canvas.Cls();
    DrawTextAligned(canvas.hDC(), rect, "Xy", c.code);
    const Box text = BoxOf(canvas.Image(), kWhite);
    ASSERT_GT(text.count, 0) << c.code;
    EXPECT_EQ(static_cast<int>(text.CentreX()) / 50, c.column) << c.code;
    EXPECT_EQ(static_cast<int>(text.CentreY()) / 50, c.row) << c.code;
    if (c.column == 0) {
      EXPECT_LE(text.left, 5) << c.code;
    }
    if (c.column == 2) {
      EXPECT_GE(text.right, 144) << c.code;
    }
    if (c.row == 0) {
      EXPECT_LE(text.top, 10) << c.code;
    }
    if (c.row == 2) {
      EXPECT_GE(text.bottom, 138) << c.code;
    }
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 150);
  }
}

TEST_F(TextDrawTest, IgnoresOtherCodes) {
  const QImage before = canvas.Image().copy();
  for (std::int32_t code : {0, 10, -5, 37, INT32_MIN, INT32_MAX}) {
    DrawTextAligned(canvas.hDC(), rect, "X", code);
    EXPECT_EQ(canvas.Image(), before) << code;
  }
}

// The text reaches DrawTextA in the single-byte page, one byte per character: an accented letter
// is one glyph, not the two that its UTF-8 bytes would show, and what the page lacks shows as "?".
TEST_F(TextDrawTest, SendsOneByteACharacter) {
  struct Case {
    const char* text;      // UTF-8, as the program holds its texts
    const char* ansi;      // what DrawTextA should be handed
    const char* not_ansi;  // the raw UTF-8 bytes, which drew the wrong glyphs
  };
  const Case cases[] = {{"\xC3\xA9", "\xE9", "\xC3\xA9"},              // é
                        {"a\xC3\xA9z", "a\xE9z", "a\xC3\xA9z"},        // aéz
                        {"\xC3\x85rhus", "\xC5rhus", "\xC3\x85rhus"},  // Århus
                        {"\xE2\x82\xAC", "?", "\xE2\x82\xAC"}};        // € lies outside Latin-1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    canvas.Cls();
    DrawTextAligned(canvas.hDC(), rect, c.text, 5);
    const QImage drawn = canvas.Image().copy();
    ASSERT_GT(BoxOf(drawn, kWhite).count, 0);

    canvas.Cls();
    RECT plain = rect;
    DrawTextA(canvas.hDC(), c.ansi, -1, &plain, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(drawn, canvas.Image());

    canvas.Cls();
    DrawTextA(canvas.hDC(), c.not_ansi, -1, &plain, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_NE(drawn, canvas.Image());
  }
}

}  // namespace
}  // namespace bw
