/*
 * Checks the drawing helpers pixel by pixel on a small canvas whose background colour marks what
 * was not painted. The fixture makes a new canvas for each test and compares the count of live
 * drawing objects before and after, so a brush, bitmap or region left behind fails the test that
 * made it. Edge routines are compared with a picture that DrawEdge draws directly, the others with
 * colours and pixel counts worked out by hand. Message boxes and the screen are replaced through
 * handlers, which a test must set back before it ends, since they outlive the fixture.
 */
#include "helpers/rect_helpers.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/program.h"

namespace bw {
namespace {

// A pixel painted in exactly this colour would count as untouched, so no test may draw with it.
// Its inverse, 245, 235, 225, is different as well.
constexpr Color kBack = Rgb(10, 20, 30);

// A canvas with a background that no routine draws in, and a check that every routine leaves the
// live object count as it found it.
class RectHelpersTest : public ::testing::Test {
 protected:
  // The count is taken before the canvas exists, yet it is compared while the canvas is still
  // there. That works as long as a canvas adds nothing to the count.
  void SetUp() override {
    live_ = LiveGdiObjects();
    canvas_ = MakeCanvas();
  }
  // canvas_ is a member and is destroyed after this runs, so a test has to delete its own brushes
  // and regions before its body ends.
  void TearDown() override {
    EXPECT_EQ(LiveGdiObjects(), live_) << "a brush, bitmap or region was left alive";
  }

  static std::unique_ptr<Canvas> MakeCanvas() {
    auto canvas = std::make_unique<Canvas>(nullptr, QRect(0, 0, 84, 84));  // 80 × 80 inside
    // The colour has to be set before Cls, which paints the canvas with it.
    canvas->SetBackColor(kBack);
    canvas->Cls();
    return canvas;
  }
  HDC dc() { return canvas_->hDC(); }
  // The pixel goes through QColor into the same Color form that Rgb and the named colours have, so
  // the two can be compared with ==.
  Color At(int x, int y) const { return FromQColor(QColor(canvas_->Image().pixel(x, y))); }
  // The pixels inside the rectangle (right and bottom exclusive) that differ from the background.
  int ChangedIn(const RECT& r) const {
    int changed = 0;
    // The coordinates go straight to the image, so the rectangle must lie within 0 to 80. An empty
    // one, such as RECT{}, runs no pass and gives 0.
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (At(x, y) != kBack) ++changed;
      }
    }
    return changed;
  }
  bool Untouched() const { return ChangedIn(RECT{0, 0, 80, 80}) == 0; }

  int live_ = 0;
  std::unique_ptr<Canvas> canvas_;
};

TEST_F(RectHelpersTest, BrushesAreHandedToTheCaller) {
  // Each lambda has a type of its own; std::function gives them a common one so that they fit in
  // one array.
  const std::function<HBRUSH()> makers[] = {[] { return SolidBrush(kRed); }, [] { return HatchBrush(kRed); },
                                            [] { return CheckerBrush(); }};
  for (const auto& make : makers) {
    const HBRUSH brush = make();
    EXPECT_NE(brush, 0u);
    // Only the brush itself stays alive: CheckerBrush has already deleted its bitmap.
    EXPECT_EQ(LiveGdiObjects(), live_ + 1);
    // Deleting inside the loop brings the count back to live_, from which the next maker is
    // measured.
    DeleteObject(brush);
  }
}

TEST_F(RectHelpersTest, SolidAndHatchBrushesPaint) {
  const HBRUSH solid = SolidBrush(kRed);
  const RECT rect{0, 0, 10, 10};
  FillRect(dc(), &rect, solid);
  DeleteObject(solid);
  // Right and bottom are exclusive: a fill to 10 ends at pixel 9, and column 10 keeps the
  // background.
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(9, 9), kRed);
  EXPECT_EQ(At(10, 9), kBack);

  // Horizontal hatching: whole rows in the colour, with rows between them that are not.
  const HBRUSH hatch = HatchBrush(kBlue);
  // The band starts at x = 20, clear of the red square, and is 20 pixels wide, so a row has either
  // 0 or 20 blue pixels.
  const RECT band{20, 0, 40, 16};
  FillRect(dc(), &band, hatch);
  DeleteObject(hatch);
  int coloured_rows = 0;
  for (int y = 0; y < 16; ++y) {
    int coloured = 0;
    for (int x = 20; x < 40; ++x)
      coloured += At(x, y) == kBlue ? 1 : 0;
    EXPECT_TRUE(coloured == 0 || coloured == 20) << "row " << y;
    if (coloured == 20) ++coloured_rows;
  }
  // The distance between hatch lines is left open; it is enough that some of the 16 rows are
  // coloured and some are not.
  EXPECT_GT(coloured_rows, 0);
  EXPECT_LT(coloured_rows, 16);
}

TEST_F(RectHelpersTest, CheckerIsWhereXPlusYIsEven) {
  // 16 × 16 pixels hold two cells each way, so the repetition is checked too: (8, 0) must be white
  // like (0, 0), and (7, 8), with the sum 15, black.
  FillChecker(dc(), RECT{0, 0, 16, 16});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(At(x, y), (x + y) % 2 == 0 ? kWhite : kBlack) << x << ", " << y;
    }
  }
  EXPECT_EQ(At(16, 0), kBack);
  EXPECT_EQ(At(0, 16), kBack);
}

TEST_F(RectHelpersTest, FillSolidAndInvert) {
  FillSolid(dc(), RECT{2, 3, 12, 8}, kRed);
  // 10 columns by 5 rows make 50. The same count over the whole canvas shows that nothing outside
  // was painted.
  EXPECT_EQ(ChangedIn(RECT{2, 3, 12, 8}), 50);
  EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), 50);
  EXPECT_EQ(At(2, 3), kRed);
  EXPECT_EQ(At(11, 7), kRed);

  // The inverted square overlaps the red one at (2, 3) and (3, 3). Red 255, 0, 0 turns into 0,
  // 255, 255 and the background into 245, 235, 225, while (4, 4) lies just outside and stays red.
  InvertRectangle(dc(), RECT{0, 0, 4, 4});
  EXPECT_EQ(At(2, 3), Rgb(0, 255, 255));
  EXPECT_EQ(At(0, 0), Rgb(245, 235, 225));
  EXPECT_EQ(At(4, 4), kRed);
}

TEST_F(RectHelpersTest, FrameSolidDrawsOneOrTwoFrames) {
  // -1 and 5 must both give two frames, since any flag other than 0 asks for the second one.
  for (std::int16_t double_frame : {-1, 0, 5}) {
    canvas_->Cls();
    FrameSolid(dc(), RECT{0, 0, 10, 10}, kRed, double_frame);
    const bool two_frames = double_frame != 0;
    for (int i = 0; i < 10; ++i) {
      // The outer frame on all four sides.
      EXPECT_EQ(At(i, 0), kRed);
      EXPECT_EQ(At(i, 9), kRed);
      EXPECT_EQ(At(0, i), kRed);
      EXPECT_EQ(At(9, i), kRed);
    }
    for (int i = 1; i < 9; ++i) {
      const Color inner = two_frames ? kRed : kBack;
      EXPECT_EQ(At(i, 1), inner) << double_frame;
      EXPECT_EQ(At(i, 8), inner) << double_frame;
      EXPECT_EQ(At(1, i), inner) << double_frame;
      EXPECT_EQ(At(8, i), inner) << double_frame;
    }
    // Nothing inside the frames and nothing outside the rectangle.
    EXPECT_EQ(ChangedIn(RECT{2, 2, 8, 8}), 0);
    // A one-pixel frame of a 10 × 10 square has 4 × 10 - 4 = 36 pixels, the corners counted once;
    // the one inside it, 8 × 8, has 4 × 8 - 4 = 28.
    EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), two_frames ? 36 + 28 : 36);
  }
}

TEST_F(RectHelpersTest, FillFramed) {
  FillFramed(dc(), RECT{5, 5, 15, 15}, kBlue, kRed);
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(14, 10), kRed);
  EXPECT_EQ(At(6, 6), kBlue);
  EXPECT_EQ(At(13, 13), kBlue);
  // The fill and its frame together cover the 10 × 10 square and nothing more, so the frame lies
  // inside the rectangle.
  EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), 100);
}

TEST_F(RectHelpersTest, FillLabelDrawsTheTextOverTheFill) {
  // The text takes the canvas's ForeColor, which has to differ from the fill for its pixels to be
  // counted.
  canvas_->SetForeColor(kWhite);
  RECT rect{0, 0, 60, 30};
  FillLabel(dc(), rect, "Hello", 5, kBlue);
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(59, 29), kBlue);
  // The number of text pixels depends on the font, so the test asks for more than none and names
  // no exact count.
  int text = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x)
      text += At(x, y) != kBlue ? 1 : 0;
  }
  EXPECT_GT(text, 0);
  EXPECT_EQ(ChangedIn(RECT{60, 0, 80, 80}), 0);

  // An unknown code fills and draws no text.
  FillLabel(dc(), rect, "Hello", 0, kRed);
  EXPECT_EQ(ChangedIn(rect), 60 * 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(At(x, y), kRed);
  }
}

TEST_F(RectHelpersTest, FillFramedTextKeepsTheRectangleAndTheMargins) {
  canvas_->SetForeColor(kWhite);
  // These codes put the text at the left or right side, where it would run into the frame if the
  // margin were missing.
  for (std::int32_t code : {4, 6, 7, 9, 1, 3}) {
    canvas_->Cls();
    RECT rect{10, 10, 70, 40};
    FillFramedText(dc(), rect, "WWWWWWWWWWWWWWWWWWWW", code, kBlue, kRed);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 70);
    EXPECT_EQ(rect.bottom, 40);
    EXPECT_EQ(At(10, 25), kRed);
    EXPECT_EQ(At(69, 25), kRed);
    // The text, wider than the rectangle, is clipped 2 pixels in from each side: the column next to
    // the frame keeps the fill.
    for (int y = 11; y < 39; ++y) {
      EXPECT_EQ(At(11, y), kBlue) << code << " row " << y;
      EXPECT_EQ(At(68, y), kBlue) << code << " row " << y;
    }
    // Columns 12 to 67 are what the margins leave of 10 to 69. Some text must show there, or the
    // clean columns beside the frame would prove nothing.
    int text = 0;
    for (int y = 11; y < 39; ++y) {
      for (int x = 12; x < 68; ++x)
        text += At(x, y) == kWhite ? 1 : 0;
    }
    EXPECT_GT(text, 0) << code;
    EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 10}), 0);
  }
}

TEST_F(RectHelpersTest, FocusInsetDrawsInsideTheRectangle) {
  FocusInset(dc(), RECT{0, 0, 20, 20}, 3);
  // The dotted frame lies on (3, 3, 17, 17) and nowhere else.
  EXPECT_GT(ChangedIn(RECT{3, 3, 17, 4}), 0);
  // Top, bottom, left and right are looked at as strips one pixel thick, so a missing side cannot
  // hide behind the other three.
  EXPECT_GT(ChangedIn(RECT{3, 16, 17, 17}), 0);
  EXPECT_GT(ChangedIn(RECT{3, 3, 4, 17}), 0);
  EXPECT_GT(ChangedIn(RECT{16, 3, 17, 17}), 0);
  EXPECT_EQ(ChangedIn(RECT{4, 4, 16, 16}), 0);
  // The dots make an exact count awkward; equal counts on the frame's area and on the whole canvas
  // show that nothing lies outside it.
  const int on_frame = ChangedIn(RECT{3, 3, 17, 17});
  EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), on_frame);
}

TEST_F(RectHelpersTest, ShowRectangleListsTheSides) {
  std::vector<std::pair<QString, QString>> boxes;
  // The handler holds a reference to boxes, so it has to be removed before this function returns.
  SetMessageBoxHandler([&](const QString& text, const QString& title) { boxes.emplace_back(text, title); });
  ShowRectangle(RECT{10, 20, 110, 70});
  ShowRectangle(RECT{0, 0, 0, 0});
  // 2147483648 does not fit a 32-bit int, so the smallest value is written as a difference.
  ShowRectangle(RECT{-5, -2147483647 - 1, 2147483647, 3});
  SetMessageBoxHandler({});
  // This has to stop the test on failure, because the lines below index three entries.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].first, "Left=10 Top=20 Right=110 Bottom=70");
  EXPECT_EQ(boxes[0].second, "The Rectangle specs are");
  EXPECT_EQ(boxes[1].first, "Left=0 Top=0 Right=0 Bottom=0");
  EXPECT_EQ(boxes[2].first, "Left=-5 Top=-2147483648 Right=2147483647 Bottom=3");
}

TEST_F(RectHelpersTest, CopyRectangle) {
  RECT destination{1, 2, 3, 4};
  // The four values all differ, so a swapped or skipped side would show.
  CopyRectangle(RECT{-7, 8, 90, 100}, destination);
  EXPECT_EQ(destination.left, -7);
  EXPECT_EQ(destination.top, 8);
  EXPECT_EQ(destination.right, 90);
  EXPECT_EQ(destination.bottom, 100);
}

// The same drawing made by DrawEdge directly on a fresh canvas.
QImage DirectEdge(const RECT& r, std::uint32_t edge, std::uint32_t flags) {
  // Size and background match MakeCanvas, so the whole images can be compared, not just the edge.
  Canvas canvas(nullptr, QRect(0, 0, 84, 84));
  canvas.SetBackColor(kBack);
  canvas.Cls();
  // DrawEdge takes a pointer to a rectangle it may write to, hence the copy of the const argument.
  RECT copy = r;
  DrawEdge(canvas.hDC(), &copy, edge, flags);
  // The image is returned by value and stays valid after the local canvas is destroyed.
  return canvas.Image();
}

TEST_F(RectHelpersTest, EdgesPickTheirKindAndDrawNothingForOtherStyles) {
  // An edge of 0 can mark "nothing drawn" because no edge kind used in the table is 0.
  struct Row {
    const char* name;
    std::function<void(HDC, RECT&)> draw;
    std::uint32_t edge;  // 0: nothing drawn
    std::uint32_t flags;
  };
  const Row rows[] = {
      {"raised 0", [](HDC d, RECT& r) { RaisedEdge(d, r, 0); }, BDR_RAISEDOUTER, BF_RECT},
      {"raised 1", [](HDC d, RECT& r) { RaisedEdge(d, r, 1); }, BDR_RAISEDINNER, BF_RECT},
      {"raised 2", [](HDC d, RECT& r) { RaisedEdge(d, r, 2); }, EDGE_RAISED, BF_RECT},
      {"raised 3", [](HDC d, RECT& r) { RaisedEdge(d, r, 3); }, 0, 0},
      {"raised -1", [](HDC d, RECT& r) { RaisedEdge(d, r, -1); }, 0, 0},
      {"sunken 0", [](HDC d, RECT& r) { SunkenEdge(d, r, 0); }, BDR_SUNKENOUTER, BF_RECT},
      {"sunken 1", [](HDC d, RECT& r) { SunkenEdge(d, r, 1); }, BDR_SUNKENINNER, BF_RECT},
      {"sunken 2", [](HDC d, RECT& r) { SunkenEdge(d, r, 2); }, EDGE_SUNKEN, BF_RECT},
      {"sunken 3", [](HDC d, RECT& r) { SunkenEdge(d, r, 3); }, 0, 0},
      {"etched frame -1", [](HDC d, RECT& r) { EtchedFrame(d, r, -1); }, EDGE_ETCHED, BF_RECT},
      {"etched frame 0", [](HDC d, RECT& r) { EtchedFrame(d, r, 0); }, EDGE_BUMP, BF_RECT},
      {"etched frame 1", [](HDC d, RECT& r) { EtchedFrame(d, r, 1); }, 0, 0},
      {"etched edge left -1", [](HDC d, RECT& r) { EtchedEdge(d, r, BF_LEFT, -1); }, EDGE_ETCHED, BF_LEFT},
      {"etched edge top+bottom 0", [](HDC d, RECT& r) { EtchedEdge(d, r, BF_TOP | BF_BOTTOM, 0); }, EDGE_BUMP,
       BF_TOP | BF_BOTTOM},
      {"etched edge 2", [](HDC d, RECT& r) { EtchedEdge(d, r, BF_RECT, 2); }, 0, 0},
  };
  // The place is 40 wide and 30 high and starts at different x and y, so mixed-up sides would give
  // a different picture.
  const RECT place{5, 6, 45, 36};
  for (const Row& row : rows) {
    canvas_->Cls();
    // The routines take the rectangle by non-const reference, so each row starts from a new copy.
    RECT rect = place;
    row.draw(dc(), rect);
    if (row.edge == 0) {
      EXPECT_TRUE(Untouched()) << row.name;
    } else {
      // Without this, two blank pictures would compare as equal and the row would pass with
      // nothing drawn.
      EXPECT_FALSE(Untouched()) << row.name;
      EXPECT_EQ(canvas_->Image(), DirectEdge(place, row.edge, row.flags)) << row.name;
    }
  }
}

TEST_F(RectHelpersTest, DividersAreTwoPixelEdges) {
  VerticalDivider(dc(), 10, 0, 50, -1);
  EXPECT_EQ(canvas_->Image(), DirectEdge(RECT{10, 0, 12, 50}, BDR_SUNKENOUTER, BF_RECT));
  // Shadow on the left, highlight on the right, nothing beside or below.
  EXPECT_EQ(At(10, 25), SysColor::ButtonShadow);
  EXPECT_EQ(At(11, 25), SysColor::ButtonHighlight);
  // Two columns of 50 rows make 100 pixels. Both counts are the same, so the line is exactly two
  // pixels wide and stays between top and bottom.
  EXPECT_EQ(ChangedIn(RECT{10, 0, 12, 50}), 100);
  EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), 100);

  canvas_->Cls();
  VerticalDivider(dc(), 10, 0, 50, 0);
  EXPECT_EQ(canvas_->Image(), DirectEdge(RECT{10, 0, 12, 50}, BDR_RAISEDINNER, BF_RECT));
  EXPECT_EQ(At(10, 25), SysColor::ButtonHighlight);
  EXPECT_EQ(At(11, 25), SysColor::ButtonShadow);
  EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), 100);

  canvas_->Cls();
  // 5 is neither true nor false for this flag, so the canvas stays blank and the next divider can
  // be drawn without another Cls.
  VerticalDivider(dc(), 10, 0, 50, 5);
  EXPECT_TRUE(Untouched());

  HorizontalDivider(dc(), 20, 4, 64, -1);
  EXPECT_EQ(canvas_->Image(), DirectEdge(RECT{4, 20, 64, 22}, BDR_SUNKENOUTER, BF_RECT));
  EXPECT_EQ(At(30, 20), SysColor::ButtonShadow);
  EXPECT_EQ(At(30, 21), SysColor::ButtonHighlight);
  // 60 columns, 4 to 63, by 2 rows make 120.
  EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), 120);

  canvas_->Cls();
  HorizontalDivider(dc(), 20, 4, 64, 0);
  EXPECT_EQ(canvas_->Image(), DirectEdge(RECT{4, 20, 64, 22}, BDR_RAISEDINNER, BF_RECT));

  canvas_->Cls();
  HorizontalDivider(dc(), 20, 4, 64, 1);
  EXPECT_TRUE(Untouched());
}

// The smallest value lies one further from 0 than the largest, so negating it does not fit 32
// bits; that is what the focus cases with kMin are about.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Arguments at the ends of the 32-bit range: the sanitizer build aborts on any overflow, nothing is
// drawn that the arguments do not reach, and the caller's rectangle comes back as it went in.
TEST_F(RectHelpersTest, ExtremeArgumentsDrawOnlyWhatTheyReach) {
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    RECT changed;  // the pixels that differ from the background afterwards, all of them
    int count;
  };
  // A divider at x = 78 over the whole height paints columns 78 and 79 of 80 rows, so 160 pixels.
  // Insetting {1, 1, 79, 79} by -1 gives {0, 0, 80, 80}, whose border has 4 × 80 - 4 = 316 pixels,
  // of which the dotted line changes half, 158. With inset kMin, {0, 0, 20, 20} grows to the ends
  // of the range: 0 + kMin is kMin, and 20 - kMin stops at kMax, so the frame runs far outside the
  // canvas and changes nothing.
  const Case cases[] = {
      {"vertical divider at the right end", [](HDC d) { VerticalDivider(d, kMax - 1, 0, 50, -1); }, {}, 0},
      {"vertical divider at the very end", [](HDC d) { VerticalDivider(d, kMax, kMin, kMax, 0); }, {}, 0},
      {"vertical divider from far left", [](HDC d) { VerticalDivider(d, kMin, kMin, kMax, -1); }, {}, 0},
      {"vertical divider over the whole height", [](HDC d) { VerticalDivider(d, 78, kMin, kMax, -1); },
       {78, 0, 80, 80}, 160},
      {"horizontal divider at the bottom end", [](HDC d) { HorizontalDivider(d, kMax - 1, 0, 50, -1); }, {}, 0},
      {"horizontal divider at the very end", [](HDC d) { HorizontalDivider(d, kMax, kMin, kMax, 0); }, {}, 0},
      {"horizontal divider over the whole width", [](HDC d) { HorizontalDivider(d, 0, kMin, kMax, 0); },
       {0, 0, 80, 2}, 160},
      {"focus inset by the smallest", [](HDC d) { FocusInset(d, RECT{0, 0, 20, 20}, kMin); }, {}, 0},
      {"focus inset by the largest", [](HDC d) { FocusInset(d, RECT{0, 0, 20, 20}, kMax); }, {}, 0},
      {"focus inset into the canvas", [](HDC d) { FocusInset(d, RECT{kMin, kMin, kMax, kMax}, kMin); }, {}, 0},
      {"focus inset out of a far rectangle", [](HDC d) { FocusInset(d, RECT{kMax, kMax, kMin, kMin}, kMin); },
       {}, 0},
      {"focus inset out to the canvas", [](HDC d) { FocusInset(d, RECT{1, 1, 79, 79}, -1); }, {0, 0, 80, 80}, 158},
      {"double frame of the whole range", [](HDC d) { FrameSolid(d, RECT{kMin, kMin, kMax, kMax}, kRed, -1); },
       {}, 0},
  };
  for (const Case& c : cases) {
    canvas_->Cls();
    c.draw(dc());
    EXPECT_EQ(ChangedIn(RECT{0, 0, 80, 80}), c.count) << c.name;
    // Together with the count over the whole canvas, this shows that the changed pixels all lie
    // inside c.changed. For {} both must be 0.
    EXPECT_EQ(ChangedIn(c.changed), c.count) << c.name;
  }

  // These are sides that shrinking by 2 would stop or cross. In the first, kMax + 2 stops at kMax
  // and growing back by 2 would leave 2147483645; in the last, -1 and 1 become 1 and -1.
  const RECT texts[] = {{kMax, 4, 21, 46}, {kMin, 4, kMax, 46}, {kMin + 1, kMin, kMin, kMax},
                        {kMax - 1, kMax, kMax, kMin}, {-1, 0, 1, 0}};
  canvas_->SetForeColor(kWhite);
  for (const RECT& original : texts) {
    canvas_->Cls();
    RECT rect = original;
    FillFramedText(dc(), rect, "extreme", 5, kBlue, kRed);
    EXPECT_EQ(rect.left, original.left);
    EXPECT_EQ(rect.top, original.top);
    EXPECT_EQ(rect.right, original.right);
    EXPECT_EQ(rect.bottom, original.bottom);
  }
  // The rectangle reaching across the whole width: fill, frame rows, and no frame columns.
  canvas_->Cls();
  // The frame's left column lies at kMin and its right one at kMax - 1, both far from the canvas.
  // Of the frame just rows 4 and 45 are visible, and columns 0 and 79 between them show the fill.
  RECT wide{kMin, 4, kMax, 46};
  FillFramedText(dc(), wide, "", 5, kBlue, kRed);
  EXPECT_EQ(At(0, 4), kRed);
  EXPECT_EQ(At(79, 45), kRed);
  EXPECT_EQ(At(0, 20), kBlue);
  EXPECT_EQ(At(79, 20), kBlue);
  EXPECT_EQ(At(40, 3), kBack);
  EXPECT_EQ(At(40, 46), kBack);
}

TEST_F(RectHelpersTest, RegionsFillTheirShape) {
  // The slanted side is the line x + y = 40: (10, 20) has the sum 30 and is inside, (30, 30) has
  // 60 and is outside.
  const HRGN triangle = TriangleRegion(0, 0, 40, 0, 0, 40);
  EXPECT_EQ(LiveGdiObjects(), live_ + 1);
  FillRegion(*canvas_, triangle, kRed);
  EXPECT_EQ(LiveGdiObjects(), live_ + 1);  // the brush is gone again
  EXPECT_EQ(At(2, 2), kRed);
  EXPECT_EQ(At(10, 20), kRed);
  EXPECT_EQ(At(30, 30), kBack);
  EXPECT_EQ(At(45, 5), kBack);

  // Filling the same region again shows that FillRegion left it alive; the test deletes it after
  // this.
  FillRegionBlack(*canvas_, triangle);
  EXPECT_EQ(At(2, 2), kBlack);
  EXPECT_EQ(At(30, 30), kBack);
  DeleteObject(triangle);

  const HRGN ellipse = EllipseRegion(40, 40, 80, 60);
  EXPECT_EQ(LiveGdiObjects(), live_ + 1);
  FillRegion(*canvas_, ellipse, kBlue);
  DeleteObject(ellipse);
  // The box's centre is (60, 50). (41, 50) lies near the left tip of the long axis and is inside,
  // while the box corner (41, 41) is outside the curve.
  EXPECT_EQ(At(60, 50), kBlue);
  EXPECT_EQ(At(41, 50), kBlue);
  EXPECT_EQ(At(41, 41), kBack);
  EXPECT_EQ(At(60, 39), kBack);
  EXPECT_EQ(At(60, 61), kBack);
}

TEST_F(RectHelpersTest, SavePictureImageReportsTheOutcome) {
  FillSolid(dc(), RECT{0, 0, 5, 5}, kRed);
  // The directory and the files in it are removed when dir goes out of scope.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("picture.bmp");
  EXPECT_TRUE(SavePictureImage(*canvas_, path));
  // Naming the format makes the load fail for a file that is not a bitmap.
  const QImage saved(path, "BMP");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), canvas_->Image().size());
  EXPECT_EQ(FromQColor(QColor(saved.pixel(0, 0))), kRed);
  EXPECT_EQ(FromQColor(QColor(saved.pixel(10, 10))), kBack);

  // Exactly the path given: no extension is added.
  const QString plain = dir.filePath("picture");
  EXPECT_TRUE(SavePictureImage(*canvas_, plain));
  EXPECT_TRUE(QFile::exists(plain));

  // The subdirectory does not exist, so the file cannot be created and the result must be false.
  EXPECT_FALSE(SavePictureImage(*canvas_, dir.filePath("missing/picture.bmp")));
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/picture.bmp")));
}

// A screen whose every pixel tells where it is: red = x mod 256, green = y mod 256, blue = x / 256.
QImage FakeScreen() {
  // 640 columns are more than red can tell apart, so blue carries the multiple of 256: x = 299
  // gives red 43 and blue 1. Green repeats from row 256 on, which the rows captured here, around
  // 100 to 185, do not reach.
  QImage screen(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x)
      screen.setPixel(x, y, qRgb(x % 256, y % 256, x / 256));
  }
  return screen;
}

TEST_F(RectHelpersTest, CaptureScreenAreaCopiesTheSourceArea) {
  SetScreenSource(FakeScreen);
  // A widget without a parent is a window, so the capture takes its frame geometry. It is never
  // shown, and the expected numbers count no extra frame.
  QWidget source;
  source.setGeometry(200, 100, 100, 80);
  // 200 pixels are 3000 twips, so 15 to the pixel. The sizes expected below rest on this, hence
  // ASSERT.
  ASSERT_EQ(LeftTwips(source), 3000);
  ASSERT_EQ(TopTwips(source), 1500);
  ASSERT_EQ(WidthTwips(source), 1500);
  ASSERT_EQ(HeightTwips(source), 1200);

  Canvas target(nullptr, QRect(0, 0, 30, 30));
  target.SetBackColor(kBack);
  FillSolid(target.hDC(), RECT{0, 0, 26, 26}, kRed);  // the capture clears this first
  CaptureScreenArea(source, target);
  SetScreenSource({});

  // 105 × 85 pixels, the target sized to match.
  EXPECT_EQ(WidthTwips(target), 1575);
  EXPECT_EQ(HeightTwips(target), 1275);
  const QImage& image = target.Image();
  ASSERT_EQ(static_cast<float>(image.width()), target.ScaleWidth());
  // The farthest pixel read below is (100, 80), which needs an image of at least 101 × 81.
  ASSERT_GE(image.width(), 101);
  ASSERT_GE(image.height(), 81);
  const auto at = [&](int x, int y) { return FromQColor(QColor(image.pixel(x, y))); };
  // Screen (200, 100) lands at (1, 1); row 0 and column 0 keep the background.
  EXPECT_EQ(at(1, 1), Rgb(200, 100, 0));
  EXPECT_EQ(at(2, 1), Rgb(201, 100, 0));
  EXPECT_EQ(at(1, 2), Rgb(200, 101, 0));
  // Because of the offset of 1, target pixel (100, 80) comes from screen pixel (200 + 99, 100 +
  // 79) = (299, 179), the last one of the source proper.
  EXPECT_EQ(at(100, 80), Rgb(299 % 256, 179, 1));
  EXPECT_EQ(at(0, 0), kBack);
  EXPECT_EQ(at(0, 40), kBack);
  EXPECT_EQ(at(50, 0), kBack);
}

// A shown form is captured with its frame: the area starts at the frame's top-left corner on the
// screen and is the frame's size plus 5 pixels.
TEST_F(RectHelpersTest, CaptureScreenAreaOfAFormTakesItsFrame) {
  SetScreenSource(FakeScreen);
  Form form(Form::Border::Sizable);
  form.Show();
  // The frame's size is known once the window system's events have been handled, so they are
  // processed before the geometry is read, and again after the move.
  QCoreApplication::processEvents();
  const QRect client = form.geometry();
  const QRect frame = form.frameGeometry();
  ASSERT_TRUE(frame.contains(client));
  // setGeometry places the client area, not the frame, so the frame's thickness has to be taken
  // off. With a left side of 4, a top of 24 and 8 and 28 pixels of frame in all, the call would be
  // (204, 124, 92, 52), and the frame would be 100 × 80 at (200, 100).
  const int left = client.x() - frame.x();
  const int top = client.y() - frame.y();
  ASSERT_GT(left + top, 0) << "the platform shows no frame";
  // The frame at 3000, 1500 twips, 1500 × 1200 twips in all.
  form.setGeometry(200 + left, 100 + top, 100 - (frame.width() - client.width()),
                   80 - (frame.height() - client.height()));
  QCoreApplication::processEvents();
  // If the window system placed or sized the form differently, the colours below would mean
  // nothing, so the test stops here.
  ASSERT_EQ(form.frameGeometry(), QRect(200, 100, 100, 80));

  Canvas target(nullptr, QRect(0, 0, 30, 30));
  target.SetBackColor(kBack);
  CaptureScreenArea(form, target);
  SetScreenSource({});

  EXPECT_EQ(WidthTwips(target), 1575);
  EXPECT_EQ(HeightTwips(target), 1275);
  const QImage& image = target.Image();
  const auto at = [&](int x, int y) { return FromQColor(QColor(image.pixel(x, y))); };
  EXPECT_EQ(at(1, 1), Rgb(200, 100, 0));  // the frame's corner, not the client area's
  // The client area's corner lies left and top pixels further in. The plain red value holds while
  // left is below 56, since 256 would start again at 0.
  EXPECT_EQ(at(1 + left, 1 + top), Rgb(200 + left, 100 + top, 0));
  EXPECT_EQ(at(100, 80), Rgb(299 % 256, 179, 1));
  EXPECT_EQ(at(0, 0), kBack);
}

}  // namespace
}  // namespace bw
