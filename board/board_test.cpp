/*
 * Checks the board rules on hand-built positions and on boards filled by seeded generators.
 * MakeBoard and FullDrawnBoard supply the positions and MarkCount measures what a call added, so
 * the random tests can assert totals and invariants instead of particular cells. Two tests also
 * freeze the generator's clock, since the code under test reseeds from it.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {
namespace {

// Takes cell numbers from 1 to 9 and does not check them. A cell may appear in both lists, as
// nothing here keeps the players apart.
Board MakeBoard(std::initializer_list<int> x, std::initializer_list<int> o) {
  Board board;
  for (int cell : x)
    board.BoardX[cell - 1] = 1;
  for (int cell : o)
    board.BoardO[cell - 1] = 1;
  return board;
}

// A cell marked by both players counts twice, so a total of 9 alone does not prove that every cell
// is taken.
int MarkCount(const Board& board) {
  int count = 0;
  for (int i = 0; i < 9; ++i)
    count += (board.BoardX[i] == 1) + (board.BoardO[i] == 1);
  return count;
}

// X O X / X O O / O X X: full, and nobody owns a line.
Board FullDrawnBoard() {
  return MakeBoard({1, 3, 4, 8, 9}, {2, 5, 6, 7});
}

TEST(BoardTest, WinnerLooksAtXBeforeO) {
  struct Case {
    const char* name;
    Board board;
    std::int32_t winner;
  };
  Board two_is_no_mark = MakeBoard({1, 2}, {});
  // Index 2 is cell 3, so the top row reads 1, 1, 2. A test for merely nonzero values would
  // wrongly give X the line.
  two_is_no_mark.BoardX[2] = 2;
  const Case cases[] = {
      {"empty", Board{}, 0},
      {"X diagonal from the top right", MakeBoard({3, 5, 7}, {}), 1},
      {"O diagonal from the top left", MakeBoard({2, 4}, {1, 5, 9}), 2},
      {"both own a line", MakeBoard({7, 8, 9}, {1, 2, 3}), 1},
      {"O right column", MakeBoard({1, 5}, {3, 6, 9}), 2},
      {"X left column", MakeBoard({1, 4, 7}, {}), 1},
      {"full without a line", FullDrawnBoard(), 0},
      {"a cell holding 2 is no mark", two_is_no_mark, 0},
      {"line split between players", MakeBoard({1, 2}, {3}), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Winner(c.board), c.winner) << c.name;
}

TEST(BoardTest, FreeCells) {
  Board board;
  EXPECT_TRUE(AnyCellFree(board));
  board.BoardX[4] = 2;  // only 1 counts as a mark
  EXPECT_TRUE(CellIsFree(board, 5));
  board.BoardO[4] = 1;
  EXPECT_FALSE(CellIsFree(board, 5));
  EXPECT_FALSE(CellIsFree(board, 0));
  EXPECT_FALSE(CellIsFree(board, 10));
  EXPECT_FALSE(AnyCellFree(FullDrawnBoard()));

  // Cell 5 holds a 2 for X and a 1 for O at this point, so clearing must reset values that are not
  // marks too. MarkCount would overlook a leftover 2, hence the separate check of BoardX.
  ClearBoard(board);
  EXPECT_EQ(MarkCount(board), 0);
  EXPECT_EQ(board.BoardX[4], 0);
}

TEST(BoardTest, RandomMoveOnAFullBoardChangesNothing) {
  Random random(7);
  Board board = FullDrawnBoard();
  const Board before = board;
  RandomMove(board, random, 1);
  RandomMove(board, random, 2);
  EXPECT_EQ(board.BoardX, before.BoardX);
  EXPECT_EQ(board.BoardO, before.BoardO);
}

TEST(BoardTest, RandomMoveFindsTheOneFreeCell) {
  Random random(11);
  for (int free_cell = 1; free_cell <= 9; ++free_cell) {
    for (int player = 1; player <= 2; ++player) {
      Board board;
      for (int cell = 1; cell <= 9; ++cell) {
        // The other eight cells go to O, so a total of 9 after the move means exactly one mark was
        // added, and the two checks before it show where and for whom.
        if (cell != free_cell) board.BoardO[cell - 1] = 1;
      }
      RandomMove(board, random, player);
      EXPECT_EQ(board.BoardX[free_cell - 1], player == 1 ? 1 : 0) << free_cell;
      EXPECT_EQ(board.BoardO[free_cell - 1], player == 2 ? 1 : 0) << free_cell;
      EXPECT_EQ(MarkCount(board), 9);
    }
  }
}

// RandomMove reseeds before every draw, so with a constant clock the draws must still vary between
// reseeds. If each reseed led to the same cell, the second move would never find a free one and
// the test would hang.
TEST(BoardTest, RandomMoveProgressesWithAFrozenClock) {
  Random random(3);
  random.SetClock([] { return std::uint64_t{123456789}; });
  Board board;
  for (int move = 1; move <= 9; ++move) {
    RandomMove(board, random, move % 2 == 1 ? 1 : 2);
    EXPECT_EQ(MarkCount(board), move);
  }
  EXPECT_FALSE(AnyCellFree(board));
  int crosses = 0;
  for (int v : board.BoardX)
    crosses += v;
  // X plays the odd moves 1, 3, 5, 7 and 9, which makes five crosses.
  EXPECT_EQ(crosses, 5);
}

TEST(BoardTest, RandomMoveIgnoresAPlayerOtherThanXOrO) {
  Random random(5);
  Board board;
  for (int player : {0, 3, -1}) {
    RandomMove(board, random, player);
    EXPECT_EQ(MarkCount(board), 0) << player;
  }
}

TEST(BoardTest, RandomFillMarksEachCellOnceAtMost) {
  Random random(9);
  random.SetClock([] { return std::uint64_t{1}; });
  Board board;
  RandomFill(board, random);
  const int marks = MarkCount(board);
  // The first attempt meets an empty board, so at least one mark is certain whatever the seed.
  EXPECT_GT(marks, 0);
  EXPECT_LE(marks, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_FALSE(board.BoardX[i] == 1 && board.BoardO[i] == 1) << i + 1;
    EXPECT_TRUE(board.BoardX[i] == 0 || board.BoardX[i] == 1);
    EXPECT_TRUE(board.BoardO[i] == 0 || board.BoardO[i] == 1);
  }
}

TEST(BoardTest, SetInPutsCopiesXThenO) {
  Random random(1);
  Network net(random);
  net.DimensionNet(32, 10, 5);
  // Fills every input with 7, a value the board never supplies, so that inputs 19 to 32 reveal any
  // write beyond the eighteen board inputs.
  for (int i = 1; i <= 32; ++i)
    net.SetInput(i, 7);
  SetInPuts(MakeBoard({5}, {1}), net);
  for (int i = 1; i <= 18; ++i)
    EXPECT_EQ(net.Inputs[i - 1], (i == 5 || i == 10) ? 1 : 0) << i;
  for (int i = 19; i <= 32; ++i)
    EXPECT_EQ(net.Inputs[i - 1], 7) << i;
}

}  // namespace
}  // namespace bw
