#include "engine/listings.h"

#include <algorithm>

#include <QListWidget>
#include <QString>

#include "engine/network.h"
#include "runtime/number_text.h"

namespace bw {

void ListOutputs(const Network& net, QListWidget& list) {
  list.clear();
  for (const Neuron& o : net.OutputLayer)
    list.addItem(QString::fromStdString(SingleText(o.Output)));
}

void ListOutputErrors(const Network& net, QListWidget& list) {
  list.clear();
  // A target vector shorter than the output layer (a misshapen engine) ends the list early.
  const std::size_t count = std::min(net.OutputLayer.size(), net.Targets.size());
  for (std::size_t m = 0; m < count; ++m) {
    // e = |Output − Target|, held in single precision
    float e = net.OutputLayer[m].Output - net.Targets[m];
    if (e < 0) e = -e;
    list.addItem(QString::fromStdString(FormatNumber(e, " 0.00000")));
  }
}

}  // namespace bw
