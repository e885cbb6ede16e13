#pragma once

// For the tests of windows and drawings: where pixels of a colour lie, and pointing at a picture the
// way a user's resting pointer does.

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QString>

#include "ui/canvas.h"
#include "ui/color.h"

namespace bw {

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

// Holds the process's file-size limit at `bytes`, with SIGXFSZ ignored so that a write beyond it
// fails with EFBIG instead of ending the process: a full disk without root or a special filesystem.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace bw
