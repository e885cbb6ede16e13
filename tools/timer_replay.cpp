// Replays a window's work headless, so that instruction counts can compare versions on a busy
// machine: the XOR window's rounds, or ten seconds of the encoder window's timer ticks (a batch every
// 100 ms, a diagram every 40 ms, events run every 20 ms). A warm-up comes first; only Measured counts.
// Usage: QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --toggle-collect='Measured*'
//          build/tools/timer-replay xor|encoder
#include <cstdio>
#include <cstring>

#include <QApplication>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

namespace {

void Rounds(bw::MainForm& form, int rounds) {
  for (int i = 0; i < rounds; ++i)
    form.btnTrain->Press();
}

void Ticks(bw::frmVesko& form, int ms) {
  for (int t = 1; t <= ms; ++t) {
    if (t % 100 == 0) form.Command7->Press();
    if (t % 40 == 0) form.Command2->Press();
    if (t % 20 == 0) QCoreApplication::processEvents();
  }
}

}  // namespace

// Kept out of line so that a profiler can count this call alone.
__attribute__((noinline)) void Measured(bw::MainForm* xor_form, bw::frmVesko* encoder_form) {
  if (xor_form) Rounds(*xor_form, 200);
  if (encoder_form) Ticks(*encoder_form, 10000);
}

int main(int argc, char** argv) {
  const bool encoder = argc == 2 && std::strcmp(argv[1], "encoder") == 0;
  if (argc != 2 || (!encoder && std::strcmp(argv[1], "xor") != 0)) {
    std::fprintf(stderr, "usage: timer-replay xor|encoder\n");
    return 2;
  }
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  bw::Random random;
  random.Replay(7);  // every reseed takes a fixed sequence: each version trains the same networks
  bw::Network net(random);
  if (encoder) {
    bw::frmVesko form(net, random);
    form.Show();
    form.Timer1->SetEnabled(false);
    form.Timer2->SetEnabled(false);
    Ticks(form, 2000);
    Measured(nullptr, &form);
  } else {
    bw::MainForm form(net, random);
    form.Show();
    Rounds(form, 30);
    Measured(&form, nullptr);
  }
  return 0;
}
