// Writes a picture of the encoder workbench after 100 batches, headless: encoder-screenshot FILE.png

#include <cstdio>

#include <QApplication>
#include <QPixmap>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: encoder-screenshot FILE.png\n");
    return 2;
  }
  // A seeded generator and a clock that moves 100 ms a batch, so the picture is the same every time.
  bw::Random random(2024);
  std::uint64_t now = 0;
  random.SetClock([&now] { return now; });
  bw::Network net(random);
  bw::frmVesko form(net, random);
  form.Show();
  form.Timer1->SetEnabled(false);
  form.Timer2->SetEnabled(false);
  for (int batch = 0; batch < 100; ++batch, now += 100'000'000)
    form.Command7->Press();
  form.Command2->Press();
  QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
