#include <string>

#include "app/workbench.h"
#include "xor/explain_step.h"
#include "xor/main_form.h"
#include "xor/xor_network.h"

namespace {

// --explain ROW: the first round's sample of that row of the XOR table, on the network the window
// starts with (drawn as its load draws it), at the first round's learning rate 4.
std::string ExplainedStep(const bw::Options& options) {
  bw::Random random;
  if (options.seed) random.Replay(*options.seed);
  bw::Network net(random);
  bw::XorNetwork xor_net(net);
  xor_net.RandomizeXor();  // the load's draw, which Reset Weights then replaces
  xor_net.RandomizeXor();
  constexpr double kTable[4][3] = {{0, 0, 0.1}, {0, 1, 0.9}, {1, 0, 0.9}, {1, 1, 0.1}};
  const int row = *options.explain_row;
  const double* cells = kTable[row - 1];
  const bw::ExplainedSample sample = bw::ExplainSample({xor_net.XorHidden[0], xor_net.XorHidden[1], xor_net.XorOut},
                                                       bw::RoundLearnRate(net.LearnRate), row, cells[0], cells[1], cells[2]);
  return bw::ExplainText(sample);
}

}  // namespace

// The XOR workbench.
int main(int argc, char** argv) {
  return bw::RunWorkbench<bw::MainForm>(argc, argv, "XOR workbench (\"Basic Neural Network\")",
                                        "backprop.workbench.Xor", ExplainedStep);
}
