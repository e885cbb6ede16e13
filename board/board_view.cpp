/*
 * Draws the board on a canvas and carries out the window's move and clear commands. A move goes
 * through the board rules first, then the drawing, then the result text, and an undecided position
 * is passed on to the network. Board and Turn belong to the caller and carry the game from one
 * command to the next.
 */
#include "board/board_view.h"

#include <QString>

#include "board/board.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/text_draw.h"

namespace bw {

namespace {

constexpr Color kGrid = kYellow;
constexpr Color kCross = kRed;
constexpr Color kNought = kGreen;

}  // namespace

// Draws over what the canvas already shows without erasing it, so marks that have gone need a Cls
// first.
void DrawBoard(Canvas& canvas, const Board& board) {
  // A width of 300 gives 99.9, which puts the lines at 100 and 200.
  const float cw = static_cast<float>(static_cast<double>(canvas.ScaleWidth()) * 0.333);
  for (int k = 1; k <= 2; ++k) {
    const auto x = static_cast<float>(RoundToInt32(k * static_cast<double>(cw)));
    canvas.Line(x, 0, x, canvas.ScaleHeight(), kGrid);
  }
  const float ch = static_cast<float>(static_cast<double>(canvas.ScaleHeight()) * 0.333);
  for (int j = 1; j <= 2; ++j) {
    const auto y = static_cast<float>(RoundToInt32(j * static_cast<double>(ch)));
    canvas.Line(0, y, canvas.ScaleWidth(), y, kGrid);
  }
  canvas.SetFontSize(30);
  for (std::int32_t i = 1; i <= 9; ++i) {
    const std::int32_t r = (i - 1) / 3;
    const std::int32_t c = (i - 1) % 3;
    const std::int32_t left = RoundToInt32(c * static_cast<double>(cw));
    const std::int32_t right = RoundToInt32(left + static_cast<double>(cw));
    const std::int32_t top = RoundToInt32(r * static_cast<double>(ch));
    const std::int32_t bottom = RoundToInt32(top + static_cast<double>(ch));
    RECT rect;
    SetRect(&rect, left, top, right, bottom);
    if (board.BoardX[i - 1] == 1) {
      canvas.SetForeColor(kCross);
      DrawTextAligned(canvas.hDC(), rect, "X", 5);
    }
    if (board.BoardO[i - 1] == 1) {
      canvas.SetForeColor(kNought);
      DrawTextAligned(canvas.hDC(), rect, "O", 5);
    }
  }
}

void RandomMoveCommand(Canvas& picTTT, Board& board, std::int32_t& Turn, Random& random, Network& net) {
  // Zero means nobody has moved yet, so X begins.
  if (Turn == 0) Turn = 1;
  RandomMove(board, random, Turn);
  DrawBoard(picTTT, board);
  Turn = (Turn == 1) ? 2 : 1;
  const std::int32_t w = Winner(board);
  // DrawBoard leaves its own font size and possibly a mark's colour behind, so both are set again
  // for the message.
  picTTT.SetFontSize(14);
  picTTT.SetForeColor(kWhite);
  if (w > 0) {
    picTTT.CurrentX = 10;
    picTTT.CurrentY = 10;
    picTTT.Print(QString::number(w) + "won");
  } else if (!AnyCellFree(board)) {
    picTTT.CurrentX = 10;
    picTTT.CurrentY = 10;
    picTTT.Print("Stalemate");
  } else {
    SetInPuts(board, net);
  }
}

void ClsCommand(Canvas& picTTT, Board& board) {
  picTTT.Cls();
  ClearBoard(board);
  DrawBoard(picTTT, board);
}

}  // namespace bw
