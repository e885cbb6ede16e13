#pragma once

#include <array>

namespace bw {

// What one XOR round left behind, enough to show the window as it was right after it and to train
// on from there exactly: the network, the row errors of its two tests and the learning rate. The
// labels, the list and the neurons' outputs follow from these after a round (the outputs are those
// of the test's last pair). 88 bytes.
struct XorRound {
  std::array<float, 12> net{};         // hidden 1, hidden 2, output: bias, weight 1, weight 2, delta of each
  std::array<float, 4> errors{};       // the row errors of the round's closing test
  std::array<float, 4> list_errors{};  // the row errors the error list showed (the opening test)
  double learn_rate = 0;               // the learning rate the round left
};

// The total error a round shows for its row errors: the largest, as the test finds it.
[[nodiscard]] float TotalError(const std::array<float, 4>& errors);

}  // namespace bw
