#pragma once

#include <cstdint>

namespace bw {

class Canvas;
class Network;
class Random;
struct Board;

// The grid in yellow and the marks (red X, green O, font size 30) over what the canvas shows.
void DrawBoard(Canvas& canvas, const Board& board);

// The "Random Move" command: plays Turn (X first), draws, switches Turn, then prints "1won", "2won"
// or "Stalemate" in white at (10, 10), or else copies the board into the engine's inputs.
void RandomMoveCommand(Canvas& picTTT, Board& board, std::int32_t& Turn, Random& random, Network& net);

// The "cls" command: clears the canvas and the board and draws the empty grid.
void ClsCommand(Canvas& picTTT, Board& board);

}  // namespace bw
