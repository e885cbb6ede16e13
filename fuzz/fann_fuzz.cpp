// The FANN network reader, in both windows' shapes, with any bytes: it never crashes or hangs, and
// what it accepts writes back to a file that reads the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

#include "fuzz/fuzz_check.h"
#include "session/fann.h"

namespace {

bool SameLayer(const std::vector<bw::Neuron>& a, const std::vector<bw::Neuron>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].Bias != b[k].Bias || a[k].Weights != b[k].Weights) return false;
  }
  return true;
}

void CheckNetwork(const QByteArray& bytes, int inputs, int hidden, int outputs) {
  QString error;
  const auto net = bw::ReadFannNetwork(bytes, inputs, hidden, outputs, "the window", error);
  if (!net) {
    FUZZ_CHECK(!error.isEmpty());
    return;
  }
  FUZZ_CHECK(net->hidden.size() == static_cast<std::size_t>(hidden));
  FUZZ_CHECK(net->output.size() == static_cast<std::size_t>(outputs));
  for (const bw::Neuron& n : net->hidden)
    FUZZ_CHECK(n.Weights.size() == static_cast<std::size_t>(inputs) && std::isfinite(n.Bias));
  const auto again = bw::ReadFannNetwork(bw::WriteFannNetwork(net->hidden, net->output), inputs, hidden,
                                         outputs, "the window", error);
  FUZZ_CHECK(again);
  FUZZ_CHECK(SameLayer(net->hidden, again->hidden) && SameLayer(net->output, again->output));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckNetwork(bytes, 2, 2, 1);
  CheckNetwork(bytes, 32, 10, 5);
  return 0;
}
