/*
 * Checks the tic-tac-toe drawing and its two commands by reading pixels back from the canvas's
 * image, along with the board arrays, the turn and the network inputs. One fixture supplies the
 * canvas and a second adds the game state and network, so each test starts from fresh ones. Cells
 * are numbered 1 to 9 row by row and stored at index cell - 1. Messages are checked by printing
 * the same text on a bare canvas and comparing just the pure white pixels.
 */
#include "board/board_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include "board/board.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/canvas.h"
#include "ui/test_support.h"

namespace bw {
namespace {

// Drops the alpha channel, so the result compares directly with the colour constants.
Color At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return Rgb(qRed(p), qGreen(p), qBlue(p));
}

// A 154 × 154 picture box, so 150 × 150 inside, on black as the encoder window's board is.
class BoardCanvasTest : public ::testing::Test {
 protected:
  BoardCanvasTest() { canvas.SetBackColor(kBlack); }

  Canvas canvas{nullptr, QRect(3, 177, 154, 154)};
};

TEST_F(BoardCanvasTest, DrawBoardDrawsTheGridAndCentresTheMarks) {
  ASSERT_EQ(canvas.ScaleWidth(), 150);
  ASSERT_EQ(canvas.ScaleHeight(), 150);
  canvas.PSet(20, 20, kWhite);  // drawn over, not cleared
  Board board;
  board.BoardX[4] = 1;
  board.BoardO[8] = 1;
  DrawBoard(canvas, board);
  const QImage& image = canvas.Image();

  // The 150 inner pixels split into three cells of 50, which puts the lines at 50 and 100.
  for (int at : {50, 100}) {
    for (int along : {5, 30, 75, 140}) {
      EXPECT_EQ(At(image, at, along), kYellow) << "vertical line " << at << " at " << along;
      EXPECT_EQ(At(image, along, at), kYellow) << "horizontal line " << at << " at " << along;
    }
    // The pixels on either side must not be yellow, so a line is one pixel thick.
    EXPECT_NE(At(image, at - 1, 20), kYellow) << at;
    EXPECT_NE(At(image, at + 1, 20), kYellow) << at;
    EXPECT_NE(At(image, 20, at - 1), kYellow) << at;
    EXPECT_NE(At(image, 20, at + 1), kYellow) << at;
  }
  EXPECT_EQ(At(image, 20, 20), kWhite);
  EXPECT_EQ(At(image, 125, 25), kBlack);  // cell 3 is empty

  const Box cross = BoxOf(image, kRed);
  // Stops here if hardly any red was drawn, since the box's edges would then mean nothing.
  ASSERT_GT(cross.count, 20);
  EXPECT_GT(cross.left, 50);
  EXPECT_LT(cross.right, 100);
  EXPECT_GT(cross.top, 50);
  EXPECT_LT(cross.bottom, 100);
  EXPECT_NEAR(cross.CentreX(), 75, 4);
  EXPECT_NEAR(cross.CentreY(), 75, 5);
  EXPECT_GT(cross.right - cross.left, 12);  // font size 30, not the canvas's small default

  const Box nought = BoxOf(image, kGreen);
  ASSERT_GT(nought.count, 20);
  EXPECT_GT(nought.left, 100);
  EXPECT_GT(nought.top, 100);
  EXPECT_NEAR(nought.CentreX(), 125, 4);
  EXPECT_NEAR(nought.CentreY(), 125, 5);
}

// The hidden board commands of the encoder window, on its 32-input network.
class BoardCommandTest : public BoardCanvasTest {
 protected:
  BoardCommandTest() {
    random.SetClock([] { return std::uint64_t{42}; });
    net.DimensionNet(32, 10, 5);
    // A board cell holds 0 or 1, so a 7 marks an input that no command has written.
    for (int i = 1; i <= 32; ++i)
      net.SetInput(i, 7);
  }

  // The exactly white pixels that printing the text at (10, 10) in font size 14 gives on a bare canvas.
  QImage Printed(const QString& text) {
    Canvas reference(nullptr, QRect(0, 0, 154, 154));
    reference.SetBackColor(kBlack);
    reference.SetFontSize(14);
    reference.SetForeColor(kWhite);
    reference.CurrentX = 10;
    reference.CurrentY = 10;
    reference.Print(text);
    return WhiteMask(reference.Image());
  }

  // Pixels blended with the grid or marks beneath are not exactly white and drop out, so a message
  // over a drawn board can equal one on a bare canvas.
  static QImage WhiteMask(const QImage& image) {
    QImage mask(image.size(), QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x)
        mask.setPixel(x, y, At(image, x, y) == kWhite ? 1 : 0);
    }
    return mask;
  }

  void ExpectInputsUntouched() {
    for (int i = 1; i <= 32; ++i)
      EXPECT_EQ(net.Inputs[i - 1], 7) << i;
  }

  // Must stay declared before net, whose initialiser takes it: members are built in declaration
  // order.
  Random random{2024};
  Network net{random};
  Board board;
  // Zero is the state before any move; the first press treats it as X's turn and leaves 2.
  std::int32_t Turn = 0;
};

TEST_F(BoardCommandTest, FirstPressPlaysXAndCopiesTheBoard) {
  RandomMoveCommand(canvas, board, Turn, random, net);
  EXPECT_EQ(Turn, 2);
  int crosses = 0;
  for (int i = 0; i < 9; ++i) {
    crosses += board.BoardX[i];
    EXPECT_EQ(board.BoardO[i], 0);
  }
  EXPECT_EQ(crosses, 1);
  EXPECT_GT(BoxOf(canvas.Image(), kRed).count, 0);
  EXPECT_EQ(BoxOf(canvas.Image(), kWhite).count, 0);  // no message

  RandomMoveCommand(canvas, board, Turn, random, net);
  EXPECT_EQ(Turn, 1);
  for (int i = 1; i <= 9; ++i) {
    // X fills inputs 1 to 9 and O inputs 10 to 18: for cell 1 these are Inputs[0] and Inputs[9].
    EXPECT_EQ(net.Inputs[i - 1], board.BoardX[i - 1]) << i;
    EXPECT_EQ(net.Inputs[i + 8], board.BoardO[i - 1]) << i;
  }
  for (int i = 19; i <= 32; ++i)
    EXPECT_EQ(net.Inputs[i - 1], 7) << i;
  EXPECT_GT(BoxOf(canvas.Image(), kGreen).count, 0);
}

TEST_F(BoardCommandTest, FullBoardWithoutALinePrintsStalemate) {
  // The rows read XOX, XOO, OXX: no line for either side and no free cell, so the press can place
  // nothing.
  for (int cell : {1, 3, 4, 8, 9})
    board.BoardX[cell - 1] = 1;
  for (int cell : {2, 5, 6, 7})
    board.BoardO[cell - 1] = 1;
  const Board before = board;
  Turn = 1;
  RandomMoveCommand(canvas, board, Turn, random, net);
  EXPECT_EQ(Turn, 2);
  EXPECT_EQ(board.BoardX, before.BoardX);
  EXPECT_EQ(board.BoardO, before.BoardO);
  EXPECT_EQ(WhiteMask(canvas.Image()), Printed("Stalemate"));
  ExpectInputsUntouched();

  // The turn switches even when no mark could be played.
  RandomMoveCommand(canvas, board, Turn, random, net);
  EXPECT_EQ(Turn, 1);
}

TEST_F(BoardCommandTest, APressAfterXHasWonPrintsOneWon) {
  for (int cell : {1, 2, 3})
    board.BoardX[cell - 1] = 1;
  for (int cell : {4, 5})
    board.BoardO[cell - 1] = 1;
  // O still gets its move although X's top row is complete, hence three noughts below. If it lands
  // on cell 6, O has a full row as well, and the message must still name X.
  Turn = 2;
  RandomMoveCommand(canvas, board, Turn, random, net);
  EXPECT_EQ(Turn, 1);
  int noughts = 0;
  for (int v : board.BoardO)
    noughts += v;
  EXPECT_EQ(noughts, 3);
  const QImage printed = WhiteMask(canvas.Image());
  EXPECT_EQ(printed, Printed("1won"));
  // Shows the masks can tell the two messages apart; two blank masks would fail here.
  EXPECT_NE(printed, Printed("2won"));
  ExpectInputsUntouched();
}

TEST_F(BoardCommandTest, ClsEmptiesTheBoardAndLeavesTheGrid) {
  // Four presses give each side two marks, too few for a line, and take Turn through 2, 1, 2, 1.
  for (int press = 0; press < 4; ++press)
    RandomMoveCommand(canvas, board, Turn, random, net);
  // Puts white on the canvas, so the white count of zero below proves that text is cleared too.
  canvas.SetForeColor(kWhite);
  canvas.Print("left over");
  ClsCommand(canvas, board);
  EXPECT_EQ(Winner(board), 0);
  for (int i = 0; i < 9; ++i)
    EXPECT_TRUE(board.BoardX[i] == 0 && board.BoardO[i] == 0) << i + 1;
  const QImage& image = canvas.Image();
  EXPECT_EQ(BoxOf(image, kRed).count, 0);
  EXPECT_EQ(BoxOf(image, kGreen).count, 0);
  EXPECT_EQ(BoxOf(image, kWhite).count, 0);
  EXPECT_EQ(At(image, 50, 20), kYellow);
  EXPECT_EQ(At(image, 20, 100), kYellow);
  EXPECT_EQ(Turn, 1);  // cls leaves the turn alone
}

}  // namespace
}  // namespace bw
