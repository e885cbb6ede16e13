#pragma once

#include <array>
#include <cstdint>

namespace bw {

class Network;
class Random;

// The noughts-and-crosses board. Cells 1 to 9 run row by row from the top left and are stored at
// index cell − 1. Only the value 1 counts as a mark.
struct Board {
  std::array<std::int32_t, 9> BoardX{};  // 1 where X (player 1) has marked the cell
  std::array<std::int32_t, 9> BoardO{};  // 1 where O (player 2) has marked the cell
};

// True when neither player has marked the cell (1 to 9; any other cell is not free).
[[nodiscard]] bool CellIsFree(const Board& board, std::int32_t cell);
[[nodiscard]] bool AnyCellFree(const Board& board);
void ClearBoard(Board& board);

// Marks one random free cell for the player (1 or 2), reseeding the generator from the clock before
// every draw. Does nothing when the board is full or the player is neither 1 nor 2.
void RandomMove(Board& board, Random& random, std::int32_t player);

// 1 when X owns a line, else 2 when O owns one, else 0.
[[nodiscard]] std::int32_t Winner(const Board& board);

// Twenty attempts, each a random player and a random cell, marking the cell when it is free.
void RandomFill(Board& board, Random& random);

// Engine inputs 1 to 9 from BoardX, 10 to 18 from BoardO.
void SetInPuts(const Board& board, Network& net);

}  // namespace bw
