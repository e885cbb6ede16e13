// The FANN network readers (networks of any shape, and both windows' shapes) with any bytes: they
// never crash or hang, and what they accept writes back to a file that reads the same.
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

// Any shape: what the reader accepts is a network the engine can build, and it writes back (every
// activation it reads, FANN has) to a file that reads to the same network.
void CheckModel(const QByteArray& bytes) {
  QString error;
  const auto model = bw::ReadFannModel(bytes, error);
  if (!model) {
    FUZZ_CHECK(!error.isEmpty());
    return;
  }
  FUZZ_CHECK(bw::mlp::CheckShape(model->shape).empty());
  FUZZ_CHECK(model->params.size() == model->shape.ParameterCount());
  FUZZ_CHECK(bw::mlp::CheckParameters(*model).empty());
  const auto written = bw::WriteFannModel(*model, error);
  FUZZ_CHECK(written);
  const auto again = bw::ReadFannModel(*written, error);
  FUZZ_CHECK(again && *again == *model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckNetwork(bytes, 2, 2, 1);
  CheckNetwork(bytes, 32, 10, 5);
  CheckModel(bytes);
  return 0;
}
