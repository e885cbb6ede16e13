/*
 * Holds the rules of a noughts-and-crosses board as free functions over a Board the caller owns.
 * CellIsFree is the gate for the random functions: they draw a cell, ask it, and only then call
 * Mark, which itself checks nothing. Winner reads the marks and changes nothing, and SetInPuts
 * hands the position to the network.
 */
#include "board/board.h"

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {

namespace {

// The eight lines in the order Winner looks at them.
constexpr std::int32_t kLines[8][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7},
                                       {2, 5, 8}, {3, 6, 9}, {3, 5, 7}, {1, 5, 9}};

bool OwnsLine(const std::array<std::int32_t, 9>& cells, const std::int32_t (&line)[3]) {
  return cells[line[0] - 1] == 1 && cells[line[1] - 1] == 1 && cells[line[2] - 1] == 1;
}

// The caller must have checked the cell, since neither its range nor an existing mark is tested
// here.
void Mark(Board& board, std::int32_t player, std::int32_t cell) {
  if (player == 1) board.BoardX[cell - 1] = 1;
  if (player == 2) board.BoardO[cell - 1] = 1;
}

}  // namespace

bool CellIsFree(const Board& board, std::int32_t cell) {
  // This range test has to come first, because cell 0 would otherwise read index -1.
  if (cell < 1 || cell > 9) return false;
  return board.BoardX[cell - 1] != 1 && board.BoardO[cell - 1] != 1;
}

bool AnyCellFree(const Board& board) {
  for (std::int32_t cell = 1; cell <= 9; ++cell) {
    if (CellIsFree(board, cell)) return true;
  }
  return false;
}

void ClearBoard(Board& board) {
  for (std::int32_t cell = 1; cell <= 9; ++cell) {
    board.BoardX[cell - 1] = 0;
    board.BoardO[cell - 1] = 0;
  }
}

void RandomMove(Board& board, Random& random, std::int32_t player) {
  if (!AnyCellFree(board)) return;
  // Any other player would never place a mark, and the loop below would spin for ever.
  if (player != 1 && player != 2) return;
  // Draws until a free cell turns up; the two guards above ensure that one exists and that Mark
  // fills it.
  for (;;) {
    random.Reseed();
    const std::int32_t cell = random.OneTo(9);
    if (CellIsFree(board, cell)) {
      Mark(board, player, cell);
      return;
    }
  }
}

std::int32_t Winner(const Board& board) {
  for (const auto& line : kLines) {
    if (OwnsLine(board.BoardX, line)) return 1;
  }
  for (const auto& line : kLines) {
    if (OwnsLine(board.BoardO, line)) return 2;
  }
  return 0;
}

void RandomFill(Board& board, Random& random) {
  random.Reseed();
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::int32_t player = random.OneTo(2);
    const std::int32_t cell = random.OneTo(9);
    if (CellIsFree(board, cell)) Mark(board, player, cell);
  }
}

void SetInPuts(const Board& board, Network& net) {
  for (std::int32_t cell = 1; cell <= 9; ++cell)
    net.SetInput(cell, board.BoardX[cell - 1]);
  // The offset of 9 puts O's cell 1 at input 10.
  for (std::int32_t cell = 1; cell <= 9; ++cell)
    net.SetInput(cell + 9, board.BoardO[cell - 1]);
}

}  // namespace bw
