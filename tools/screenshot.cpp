// Makes the documentation's pictures of the two windows, headless and the same every time:
//   screenshot xor OUT.png      the XOR workbench after 200 training rounds
//   screenshot encoder OUT.png  the encoder workbench after 100 batches, the diagram redrawn
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QPixmap>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

namespace {

bool Save(QWidget& window, const char* path) {
  QApplication::processEvents();
  if (window.grab().save(QString::fromLocal8Bit(path), "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", path);
  return false;
}

bool XorPicture(const char* path) {
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 200; ++round)
    form.btnTrain->Press();
  return Save(form, path);
}

bool EncoderPicture(const char* path) {
  // A seeded generator and a clock that moves 100 ms a batch.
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
  return Save(form, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "xor") != 0 && std::strcmp(argv[1], "encoder") != 0)) {
    std::fprintf(stderr, "usage: screenshot xor|encoder OUT.png\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool saved = std::strcmp(argv[1], "xor") == 0 ? XorPicture(argv[2]) : EncoderPicture(argv[2]);
  return saved ? 0 : 1;
}
