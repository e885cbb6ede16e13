#pragma once

#include <string>

#include <QApplication>
#include <QFile>
#include <QIcon>

#include "app/options.h"
#include "engine/network.h"
#include "runtime/random.h"

namespace bw {

// The whole program of a workbench: reads the command line, then makes the one generator, the one
// engine and the window, and runs until the window closes. `window` names it in the usage text;
// `desktop_name` is its installed menu entry without ".desktop".
//
// `explain`, when given, gives the text --explain ROW prints instead of opening the window (no
// application object, no display); a workbench without it refuses --explain.
template <class Window>
int RunWorkbench(int argc, char** argv, const std::string& window, const char* desktop_name,
                 const Explainer& explain = {}) {
  Options options;
  if (const auto status = HandleOptions(argc, argv, window, options, explain)) return *status;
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
  if (!options.file.empty()) form.File().Open(QFile::decodeName(QByteArray::fromStdString(options.file)));
  return app.exec();
}

}  // namespace bw
