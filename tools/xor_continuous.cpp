// The XOR workbench in continuous mode, for measuring it: shows the window as the executable does,
// presses Continuous once the event loop runs and goes on until it is closed or killed.
// Usage: xvfb-run -a xor-continuous   (tools/cpu-share runs it)
#include <QApplication>
#include <QTimer>

#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  QTimer::singleShot(0, [&] { form.continuous->Press(); });
  return app.exec();
}
