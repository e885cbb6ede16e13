#include <QApplication>

#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

// The XOR workbench: one generator, one engine, one window.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  return app.exec();
}
