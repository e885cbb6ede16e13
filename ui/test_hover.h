#pragma once

// For the window tests: pointing at a picture the way a user's resting pointer does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QString>

#include "ui/canvas.h"

namespace bw {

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

}  // namespace bw
