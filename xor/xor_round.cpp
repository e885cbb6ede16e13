/*
 * Scans a round's four row errors once and returns the largest.
 */
#include "xor/xor_round.h"

namespace bw {

float TotalError(const std::array<float, 4>& errors) {
  float total = errors[0];
  for (int r = 1; r < 4; ++r) {
    if (errors[r] > total) total = errors[r];
  }
  return total;
}

}  // namespace bw
