#include <QApplication>
#include <QIcon>

#include "app/options.h"
#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"

// The encoder workbench: one generator, one engine, one window.
int main(int argc, char** argv) {
  bw::Options options;
  if (const auto status = bw::HandleOptions(argc, argv, "encoder workbench (\"Vesko rev 5\")", options))
    return *status;
  int qt_argc = 1;  // the command line is ours; Qt's settings come from its environment variables
  QApplication app(qt_argc, argv);
  // Ties the window to its installed menu entry and icon (the desktop matches them by these names).
  QGuiApplication::setDesktopFileName("backprop.workbench.Encoder");
  QApplication::setWindowIcon(QIcon::fromTheme("backprop.workbench.Workbench"));
  bw::Random random;
  if (options.seed) random.Replay(*options.seed);
  bw::Network net(random);
  bw::frmVesko form(net, random);
  form.Show();
  return app.exec();
}
