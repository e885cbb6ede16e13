// Counts the XOR workbench's rounds per second in continuous mode on a real (or virtual) display:
// shows the window, presses Continuous and counts the rounds that end within five seconds.
// Usage: xvfb-run -a xor-round-rate [--curves] [--map] [--explain]
//   with Learning Curves, the Output Map or Explain Step open (and following the rounds)
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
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
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--curves") == 0) form.ShowLearningCurves();
    if (std::strcmp(argv[i], "--map") == 0) form.ShowOutputMap();
    if (std::strcmp(argv[i], "--explain") == 0) form.OpenExplainStep();
  }
  constexpr int kMs = 5000;
  QElapsedTimer clock;
  long first = 0;
  QTimer::singleShot(500, [&] {  // let the window settle on the screen first
    form.continuous->Press();
    first = form.RoundCount();
    clock.start();
    QTimer::singleShot(kMs, [&] {
      const double seconds = clock.nsecsElapsed() / 1e9;
      const long rounds = form.RoundCount() - first;
      std::printf("%s: %ld rounds in %.2f s = %.0f rounds per second\n", qPrintable(app.platformName()),
                  rounds, seconds, rounds / seconds);
      QApplication::quit();
    });
  });
  return app.exec();
}
