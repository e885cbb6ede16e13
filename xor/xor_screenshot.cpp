// Makes the picture of the XOR workbench for the documentation: the window after 200 training rounds,
// drawn headless and saved as PNG. Usage: xor-screenshot OUT.png
#include <cstdio>

#include <QApplication>

#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 200; ++round)
    form.btnTrain->Press();
  QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
