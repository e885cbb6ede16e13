// The encoder workbench with its Code Map open, for measuring it: shows the window as the executable
// does, opens View ▸ Code Map once the event loop runs and goes on until it is closed or killed.
// Usage: xvfb-run -a encoder-code-map   (tools/cpu-share --code-map runs it)
#include <QApplication>
#include <QTimer>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bw::Random random;
  bw::Network net(random);
  bw::frmVesko form(net, random);
  form.Show();
  QTimer::singleShot(0, [&] { form.ShowCodeMap(); });
  return app.exec();
}
