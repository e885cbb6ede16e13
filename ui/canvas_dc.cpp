// The canvas's device context: the classic drawing functions of ui/gdi.h draw on the canvas's image
// through it, and the canvas shows what they drew.

#include <QMetaObject>

#include "ui/canvas.h"

namespace bw {

HDC Canvas::hDC() {
  FitImage();
  dc_.image = &image_;
  dc_.font = font_;
  dc_.text_color = fore_color_;
  // The caller draws before the event loop turns again; a look then finds what it drew.
  TakeDcChanges();
  if (!dc_check_queued_) {
    dc_check_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          dc_check_queued_ = false;
          TakeDcChanges();
        },
        Qt::QueuedConnection);
  }
  return &dc_;
}

// The functions count their drawing calls in the context and know nothing of the canvas.
void Canvas::TakeDcChanges() {
  if (dc_.changes == dc_changes_seen_) return;
  dc_changes_seen_ = dc_.changes;
  Changed();
}

}  // namespace bw
