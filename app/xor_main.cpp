#include <QApplication>
#include <QIcon>

#include "app/options.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

// The XOR workbench: one generator, one engine, one window.
int main(int argc, char** argv) {
  bw::Options options;
  if (const auto status = bw::HandleOptions(argc, argv, "XOR workbench (\"Basic Neural Network\")", options))
    return *status;
  int qt_argc = 1;  // the command line is ours; Qt's settings come from its environment variables
  QApplication app(qt_argc, argv);
  // Ties the window to its installed menu entry and icon (the desktop matches them by these names).
  QGuiApplication::setDesktopFileName("backprop.workbench.Xor");
  QApplication::setWindowIcon(QIcon::fromTheme("backprop.workbench.Workbench"));
  bw::Random random;
  if (options.seed) random.Replay(*options.seed);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  return app.exec();
}
