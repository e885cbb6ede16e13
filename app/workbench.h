#pragma once

#include <cstdio>
#include <string>

#include <QApplication>
#include <QIcon>

#include "app/options.h"
#include "engine/network.h"
#include "runtime/random.h"

namespace bw {

// The whole program of a workbench: reads the command line, then makes the one generator, the one
// engine and the window, and runs until the window closes. `window` names it in the usage text;
// `desktop_name` is its installed menu entry without ".desktop".
//
// `explain`, when given, runs --explain ROW instead of the window (no application object, no display)
// and gives the exit status; a workbench without it refuses --explain.
template <class Window>
int RunWorkbench(int argc, char** argv, const std::string& window, const char* desktop_name,
                 int (*explain)(const Options&) = nullptr) {
  Options options;
  if (const auto status = HandleOptions(argc, argv, window, options)) return *status;
  if (options.explain_row) {
    if (explain) return explain(options);
    const std::string name = argc > 0 && argv[0] ? std::string(argv[0]) : std::string("workbench");
    std::fprintf(stderr, "%s: --explain is an option of the XOR workbench only\n",
                 name.substr(name.find_last_of('/') + 1).c_str());
    return 2;
  }
  int qt_argc = 1;  // the command line is ours; Qt's settings come from its environment variables
  QApplication app(qt_argc, argv);
  // Ties the window to its installed menu entry and icon (the desktop matches them by these names).
  QGuiApplication::setDesktopFileName(desktop_name);
  QApplication::setWindowIcon(QIcon::fromTheme("backprop.workbench.Workbench"));
  Random random;
  if (options.seed) random.Replay(*options.seed);
  Network net(random);
  Window form(net, random);
  if (options.seed) form.SetSeed(*options.seed);  // named in the learning curves' legend
  form.Show();
  // A file that cannot be opened is said so in a message; the window stays, as at any start.
  if (!options.file.empty()) form.File().Open(QString::fromLocal8Bit(options.file.c_str()));
  return app.exec();
}

}  // namespace bw
