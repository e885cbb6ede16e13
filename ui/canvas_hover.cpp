// Hover values: the canvas asks its hover text for the pixel under a resting pointer and shows it in
// a live tooltip that follows the picture as it is redrawn.

#include <QEvent>
#include <QHelpEvent>

#include "ui/canvas.h"
#include "ui/live_tip.h"

namespace bw {

// Qt shows tooltips only over the active window unless the window asks for them always; the values
// under the pointer are worth reading while another window has the focus.
void Canvas::SetHoverText(HoverText text) {
  hover_text_ = std::move(text);
  if (hover_text_) window()->setAttribute(Qt::WA_AlwaysShowToolTips);
}

bool Canvas::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange && hover_text_) window()->setAttribute(Qt::WA_AlwaysShowToolTips);
  if (event->type() == QEvent::Hide && tip_) tip_->hide();
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();  // the focus mark
  if (event->type() != QEvent::ToolTip || !hover_text_) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  hover_at_ = help->pos();
  const QString text = hover_text_(hover_at_.x() - 2, hover_at_.y() - 2);
  if (text.isEmpty()) {
    if (tip_) tip_->hide();
    event->ignore();
  } else if (tip_ && tip_->isVisible() && text == tip_->Text()) {
    // The same text where the pointer rests now: the tip stays where it is.
  } else {
    if (!tip_) tip_ = new LiveTip(this);
    tip_->ShowAt(help->globalPos(), text);
  }
  return true;
}

QString Canvas::HoverShown() const {
  return tip_ && tip_->isVisible() ? tip_->Text() : QString();
}

QWidget* Canvas::HoverTip() const {
  return tip_;
}

void Canvas::RefreshHover() {
  if (!tip_ || !tip_->isVisible() || !hover_text_) return;
  const QString text = hover_text_(hover_at_.x() - 2, hover_at_.y() - 2);
  if (text.isEmpty()) {
    tip_->hide();
  } else {
    tip_->Update(text);  // in place: no move, no re-show
  }
}

}  // namespace bw
