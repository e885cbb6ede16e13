#include "engine/listings.h"

#include <algorithm>

#include "engine/network.h"
#include "runtime/number_text.h"

namespace bw {

std::vector<std::string> ListOutputs(const Network& net) {
  std::vector<std::string> entries;
  entries.reserve(net.OutputLayer.size());
  for (const Neuron& o : net.OutputLayer)
    entries.push_back(SingleText(o.Output));
  return entries;
}

std::vector<std::string> ListOutputErrors(const Network& net) {
  // A target vector shorter than the output layer (a misshapen engine) ends the list early.
  const std::size_t count = std::min(net.OutputLayer.size(), net.Targets.size());
  std::vector<std::string> entries;
  entries.reserve(count);
  for (std::size_t m = 0; m < count; ++m) {
    // e = |Output − Target|, held in single precision
    float e = net.OutputLayer[m].Output - net.Targets[m];
    if (e < 0) e = -e;
    entries.push_back(FormatNumber(e, " 0.00000"));
  }
  return entries;
}

}  // namespace bw
