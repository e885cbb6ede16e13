#pragma once

// For the tests of windows and drawings: where pixels of a colour lie, and pointing at a picture the
// way a user's resting pointer does.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "session/file_size_limit.h"
#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

// Runs queued events until the condition holds or five seconds have passed.
template <class Condition>
bool WaitFor(Condition condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

// The bounding box of some pixels, and how many there are.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
};

// The box of the pixels of one colour, or of every pixel but that colour.
inline Box BoxOf(const QImage& image, Color color, bool matching = true) {
  Box box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((FromQColor(image.pixelColor(x, y)) == color) != matching) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
      ++box.count;
    }
  }
  return box;
}

// Makes the window the active one and waits until it is, as it is under a user's pointer: a
// tooltip closes when a window becomes active, so tests activate the window before they hover.
inline void MakeActive(QWidget& window) {
  window.activateWindow();
  for (int i = 0; i < 10 && QApplication::activeWindow() != &window; ++i)
    QApplication::processEvents();
}

// Parks the pointer over inner pixel (x, y) of the picture until its tooltip comes up, and gives
// the tooltip's text, empty when none shows.
inline QString HoverAt(Canvas& picture, int x, int y) {
  const QPoint at(x + 2, y + 2);  // inside the 2-pixel border
  QHelpEvent event(QEvent::ToolTip, at, picture.mapToGlobal(at));
  QApplication::sendEvent(&picture, &event);
  const QString shown = picture.HoverShown();
  if (!shown.isEmpty()) {
    EXPECT_TRUE(picture.HoverTip()->isVisible());
  }
  return shown;
}

// Moves the pointer onto inner pixel (x, y) of the picture as the platform does, with a spontaneous
// move, and lets Qt bring up the tooltip after its own delay; gives the tooltip's text, empty when
// none came within five seconds. Qt decides here whether a window that is not active shows one.
inline QString RestPointerAt(Canvas& picture, int x, int y) {
  const QPoint at(x + 2, y + 2);  // inside the 2-pixel border
  QMouseEvent move(QEvent::MouseMove, at, picture.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QSpontaneKeyEvent::setSpontaneous(&move);
  QApplication::instance()->notify(&picture, &move);
  for (int wait = 0; wait < 100 && picture.HoverShown().isEmpty(); ++wait) {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return picture.HoverShown();
}

// A tooltip is a window of its own: with the pointer parked on each picture at its place (inner
// pixels) and the tooltip up, and after `frame` ran, the window's pixels are what they were.
inline void ExpectParkedTipsMoveNoPixel(QWidget& window, const std::vector<std::pair<Canvas*, QPoint>>& parks,
                                        const std::function<void()>& frame) {
  QApplication::processEvents();
  const QImage before = window.grab().toImage();
  for (const auto& [picture, at] : parks) {
    SCOPED_TRACE(picture->PictureName().toStdString());
    ASSERT_FALSE(HoverAt(*picture, at.x(), at.y()).isEmpty());
    frame();
    QApplication::processEvents();
    ASSERT_TRUE(picture->HoverTip()->isVisible());
    EXPECT_EQ(window.grab().toImage(), before);
  }
}

// Runs `open`, which opens a popup menu (a right click, a click on a curve), and once the menu is up
// chooses its entry `pick` (none when empty) and closes it. Gives the menu's entries, a checked one
// written "[x] " first; none when no menu came up.
inline QStringList PickFromPopup(const std::function<void()>& open, const QString& pick = {}) {
  QStringList entries;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      entries << (action->isChecked() ? "[x] " : "") + action->text();
      if (action->text() == pick) chosen = action;
    }
    if (chosen) {
      menu->setActiveAction(chosen);
      chosen->trigger();
    }
    menu->close();
  });
  open();
  return entries;
}

}  // namespace bw
