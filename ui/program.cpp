#include "ui/program.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "runtime/rounding.h"

namespace bw {

namespace {

// The program-wide run state: whether End has run, and what ending and message boxes do.
struct ProgramState {
  bool ended = false;
  std::function<void()> end_handler;
  std::function<void(const QString&, const QString&)> message_box_handler;
};

ProgramState& State() {
  static ProgramState state;
  return state;
}

}  // namespace

int PixelsFromTwips(double twips) {
  return RoundToInt32(twips / TwipsPerPixelX);
}

QFont MakeFont(const QString& family, double points, bool bold) {
  QFont font(family);
  // Points at 96 dots per inch; a size that rounds below one pixel (or NaN) still makes a font.
  font.setPixelSize(std::clamp(RoundToInt32(points * 96.0 / 72.0), 1, 4096));
  font.setBold(bold);
  return font;
}

bool DoEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !Ended();
}

void End() {
  ProgramState& state = State();
  if (state.ended) return;  // an Unload handler that ends the program again changes nothing
  state.ended = true;

  // Closing a form runs its Unload once; the timers of every window stop so nothing ticks again.
  QList<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    windows.append(window);
  for (const QPointer<QWidget>& window : windows) {
    if (window.isNull()) continue;
    for (QTimer* timer : window->findChildren<QTimer*>())
      timer->stop();
    window->close();
  }

  if (state.end_handler) {
    state.end_handler();
  } else {
    // exit leaves a running event loop; the queued quit also ends one that has not started yet.
    QCoreApplication::exit(0);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  }
}

bool Ended() {
  return State().ended;
}

void MsgBox(const QString& text, const QString& title) {
  const ProgramState& state = State();
  if (state.message_box_handler) {
    state.message_box_handler(text, title);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QCoreApplication::applicationName() : title, text,
                  QMessageBox::Ok);
  box.exec();
}

void SetEndHandler(std::function<void()> handler) {
  State().end_handler = std::move(handler);
}

void SetMessageBoxHandler(std::function<void(const QString& text, const QString& title)> handler) {
  State().message_box_handler = std::move(handler);
}

void ResetEnded() {
  State().ended = false;
}

}  // namespace bw
