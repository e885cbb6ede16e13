#include <QApplication>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"

// The encoder workbench: one generator, one engine, one window.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bw::Random random;
  bw::Network net(random);
  bw::frmVesko form(net, random);
  form.Show();
  return app.exec();
}
