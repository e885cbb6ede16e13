// A label draws its caption from kept glyphs; what reaches the screen must be what QLabel draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include "ui/controls.h"
#include "ui/program.h"
#include "ui/text_draw.h"

namespace bw {
namespace {

// Captions a round shows (digits, points, minus signs, blanks, words) and ones the glyph placing
// must leave to the full layout: a character the font lacks, a combining accent, a tab, a line break,
// rich text, a ligature candidate.
const char* const kCaptions[] = {
    ".1234", "1.9876", "-.0003", "12.3456", "4.300", "-17.250", "0", " .5 ", "1 2", "Infinity",
    "-Infinity", "NaN", "lblTotError", "AVAWAy Ty. To", "\u00fcber", "\u6f22\u5b57 3", "x\u0301y",
    "a\tb", "two\nlines", "<b>bold</b>", "fi fl ffi", ".5", "",
};

// Our label and a plain QLabel twin side by side in one window, dressed alike.
struct Twins {
  Twins(const QFont& font, Qt::Alignment align, const QSize& size) {
    window.resize(2 * size.width() + 10, size.height() + 4);
    ours = new Label(&window, "", QRect(QPoint(2, 2), size), align);
    plain = new QLabel(&window);
    plain->setGeometry(QRect(QPoint(size.width() + 8, 2), size));
    plain->setAlignment(align);
    ours->setFont(font);
    plain->setFont(font);
    window.show();
    QApplication::processEvents();
  }
  // The two labels' pixels as the window's backing store holds them after the pending paints.
  std::pair<QImage, QImage> OnScreen() const {
    QApplication::processEvents();
    QPaintDevice* device = window.backingStore()->paintDevice();
    if (device->devType() != QInternal::Image) return {};
    const QImage& held = *static_cast<QImage*>(device);
    return {held.copy(ours->geometry()).convertToFormat(QImage::Format_RGB32),
            held.copy(plain->geometry()).convertToFormat(QImage::Format_RGB32)};
  }
  QWidget window;
  Label* ours;
  QLabel* plain;
};

struct Case {
  const char* name;
  QFont font;
  Qt::Alignment align;
  QSize size;
};

TEST(LabelGlyphsTest, TheScreenShowsWhatQLabelDraws) {
  const Case cases[] = {
      {"row error", MakeFont("Tahoma", 8.25, false), Qt::AlignHCenter | Qt::AlignTop, {90, 15}},
      {"total error", MakeFont("Arial Narrow", 8.25), Qt::AlignHCenter | Qt::AlignTop, {93, 16}},
      {"table title", MakeFont("Arial", 9.75, true), Qt::AlignLeft | Qt::AlignTop, {151, 17}},
      {"right, middle", MakeFont("Arial", 8.25, true), Qt::AlignRight | Qt::AlignVCenter, {61, 21}},
      {"centre, bottom", MakeFont("Tahoma", 12, false), Qt::AlignHCenter | Qt::AlignBottom, {75, 25}},
      {"too narrow", MakeFont("Arial Narrow", 8.25), Qt::AlignHCenter | Qt::AlignVCenter, {21, 9}},
  };
  for (const Case& c : cases) {
    Twins twins(c.font, c.align, c.size);
    // Every caption after every other, so a repaint from one to the next leaves nothing stale.
    for (const char* before : kCaptions) {
      for (const char* utf8 : {before, "0.5", before}) {
        const QString caption = QString::fromUtf8(utf8);
        twins.ours->SetCaption(caption);
        twins.plain->setText(caption);
        const auto [ours, plain] = twins.OnScreen();
        ASSERT_FALSE(ours.isNull());
        ASSERT_EQ(ours, plain) << c.name << ": \"" << utf8 << "\" after \"" << before << "\"";
        // grab() paints the whole label afresh, also through the glyphs.
        ASSERT_EQ(twins.ours->grab().toImage(), twins.plain->grab().toImage()) << c.name << ": " << utf8;
      }
    }
  }
}

TEST(LabelGlyphsTest, ADisabledOrRecolouredLabelStillMatches) {
  Twins twins(MakeFont("Tahoma", 8.25, false), Qt::AlignHCenter | Qt::AlignTop, {90, 15});
  QPalette red = twins.ours->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  for (QLabel* l : {static_cast<QLabel*>(twins.ours), twins.plain}) {
    l->setPalette(red);
    l->setText("-1.2345");
  }
  auto [ours, plain] = twins.OnScreen();
  EXPECT_EQ(ours, plain);
  bool reddish = false;  // the caption is drawn in the label's own text colour
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x)
      reddish = reddish || (qRed(ours.pixel(x, y)) > 200 && qGreen(ours.pixel(x, y)) < 150);
  }
  EXPECT_TRUE(reddish);
  twins.ours->setEnabled(false);
  twins.plain->setEnabled(false);
  std::tie(ours, plain) = twins.OnScreen();
  EXPECT_EQ(ours, plain);
  twins.ours->setFont(MakeFont("Arial", 12, true));  // a new font makes new glyphs
  twins.plain->setFont(MakeFont("Arial", 12, true));
  twins.ours->setEnabled(true);
  twins.plain->setEnabled(true);
  std::tie(ours, plain) = twins.OnScreen();
  EXPECT_EQ(ours, plain);
}

// A list box draws its entries' texts from kept glyphs; the screen shows what a plain list shows.
TEST(ListGlyphsTest, TheScreenShowsWhatAPlainListDraws) {
  QWidget window;
  window.setFont(MakeFont("Arial Narrow", 8.25));
  window.resize(200, 100);
  auto* ours = new ListBox(&window, QRect(2, 2, 86, 82), true);
  auto* plain = new QListWidget(&window);
  plain->setGeometry(100, 2, 86, 82);
  plain->setSortingEnabled(true);
  plain->setUniformItemSizes(true);
  for (QWidget* list : {static_cast<QWidget*>(ours), static_cast<QWidget*>(plain)})
    list->setFocusPolicy(Qt::NoFocus);  // neither shows a focus frame
  window.show();
  QApplication::processEvents();
  const auto on_screen = [&](const QWidget* w) {
    for (int i = 0; i < 5; ++i)  // a refilled list lays its items out at a later turn of the loop
      QApplication::processEvents();
    QPaintDevice* device = window.backingStore()->paintDevice();
    if (device->devType() != QInternal::Image) return QImage();
    return static_cast<QImage*>(device)->copy(w->geometry()).convertToFormat(QImage::Format_RGB32);
  };
  // Rounds' entries, an entry too wide to fit (elided by the style), one that needs another font,
  // more entries than fit (a scroll bar), and fewer.
  const QStringList rounds[] = {
      {".1234 0", "1.9876 1", "-.0003 2", "12.3456 3"},
      {".9 0", ".05 1", "1.1 2", ".7 3"},
      {"NaN 0", "Infinity 1", "-Infinity 2", " 3"},
      {"a very long entry that cannot fit 0", ".5 1", "\u6f22 2", "x\u0301 3"},
      {".1 0", ".2 1", ".3 2", ".4 3", ".5 4", ".6 5", ".7 6"},
      {"1.5 0"},
  };
  for (const QStringList& entries : rounds) {
    ours->SetEntries(entries);
    plain->clear();
    plain->addItems(entries);
    const QImage shown = on_screen(ours);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, on_screen(plain)) << entries.join('|').toStdString();
    EXPECT_EQ(ours->grab().toImage(), plain->grab().toImage()) << entries.join('|').toStdString();
  }
  // A selected entry, in the list's highlight colours.
  ours->setCurrentRow(0);
  plain->setCurrentRow(0);
  EXPECT_EQ(on_screen(ours), on_screen(plain));
  EXPECT_EQ(ours->grab().toImage(), plain->grab().toImage());
}

// The figures of a round are placed from kept glyphs; what needs the full layout is refused.
TEST(GlyphLineTest, PlacesPlainTextAndRefusesWhatNeedsShaping) {
  GlyphLine line(MakeFont("Tahoma", 8.25, false));
  struct Row {
    const char* utf8;
    bool placed;
  };
  const Row rows[] = {
      {"-12.3456 7", true}, {"Inf", true}, {"NaN", true}, {"", true}, {"Infinity", false},  // an fi ligature
      {"x\u0301", false},   {"a\tb", false},    {"\u05d0", false},   {"\U0001F600", false},
  };
  for (const Row& row : rows) {
    const QString text = QString::fromUtf8(row.utf8);
    EXPECT_EQ(line.Place(text), row.placed) << row.utf8;
    EXPECT_EQ(line.Glyphs().size(), row.placed ? static_cast<std::size_t>(text.size()) : 0u) << row.utf8;
  }
  EXPECT_FALSE(line.Place("0.5", 2.0));  // a scaled screen places glyphs its own way
  ASSERT_TRUE(line.Place("10"));
  EXPECT_GT(line.Width(), 0);
  EXPECT_EQ(line.At()[0], QPointF(0, 0));
}

}  // namespace
}  // namespace bw
