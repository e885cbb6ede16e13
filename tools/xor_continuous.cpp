// The XOR workbench in continuous mode, for measuring it: shows the window as the executable does,
// presses Continuous once the event loop runs and goes on until it is closed or killed.
// Usage: xvfb-run -a xor-continuous   (tools/cpu-share runs it)
//
// With --rounds N it runs N rounds back to back instead of one a millisecond (each a whole round as
// the timer's, with its yield), printing the resident memory every 100,000 rounds, then exits:
//   QT_QPA_PLATFORM=offscreen xor-continuous --rounds 1000000
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <QApplication>
#include <QTimer>

#include "engine/network.h"
#include "runtime/random.h"
#include "xor/main_form.h"

namespace {

// VmRSS from /proc/self/status, in kB; 0 where there is none.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long rounds = 0;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::strtol(argv[2], nullptr, 10);
  QApplication app(argc, argv);
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  if (rounds <= 0) {
    QTimer::singleShot(0, [&] { form.continuous->Press(); });
    return app.exec();
  }
  std::printf("rounds,rss_kB,history_bytes\n");
  for (long r = 1; r <= rounds; ++r) {
    form.btnTrain->Press();
    if (r % 100'000 == 0 || r == rounds) {
      std::printf("%ld,%ld,%zu\n", r, ResidentKb(), form.History().Bytes());
      std::fflush(stdout);
    }
  }
  return 0;
}
