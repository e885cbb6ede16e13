#include "ui/form.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimerEvent>

#include "ui/accessible.h"
#include "ui/program.h"

namespace bw {

namespace {

constexpr int kFrameWidth = 8;    // left and right borders
constexpr int kFrameHeight = 28;  // title bar and top and bottom borders

}  // namespace

Form::Form(Border border) : QWidget(nullptr), border_(border) {
  InstallAccessibility();
  // The classic default is an 8-point sans serif whose captions fit controls sized for it; the
  // narrow face keeps that size here ("Reset Weights" in a 67-pixel button), where the regular one
  // would have to shrink to 9 pixels.
  setFont(MakeFont("Arial Narrow", 8.25));
  if (border_ == Border::Fixed) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
  }
}

void Form::Show() {
  if (!loaded_) {
    loaded_ = true;
    Load();
    if (Ended()) return;  // Load ended the program: nothing is shown
  }
  show();
}

int Form::OuterWidthTwips() const {
  return (width() + kFrameWidth) * TwipsPerPixelX;
}
int Form::OuterHeightTwips() const {
  return (height() + kFrameHeight) * TwipsPerPixelY;
}

void Form::SetOuterWidthTwips(double twips) {
  const int client = std::max(PixelsFromTwips(twips) - kFrameWidth, 0);
  if (border_ == Border::Fixed) {
    setFixedWidth(client);
  } else {
    resize(client, height());
  }
}

void Form::SetOuterHeightTwips(double twips) {
  const int client = std::max(PixelsFromTwips(twips) - kFrameHeight, 0);
  if (border_ == Border::Fixed) {
    setFixedHeight(client);
  } else {
    resize(width(), client);
  }
}

void Form::DockControl(QWidget* control, Dock edge) {
  docked_.push_back({control, edge});
  ApplyDocking();
}

void Form::ApplyDocking() {
  // A docked control keeps its own extent across its edge, even where the form is too small to show
  // it all: the form's edge then cuts it off, and it shows whole again once the form is large enough.
  QRect free = rect();  // what the controls docked so far leave
  for (const Docked& d : docked_) {
    if (d.edge == Dock::Bottom) {
      const int h = d.control->height();
      d.control->setGeometry(free.left(), free.top() + free.height() - h, free.width(), h);
      free.setHeight(free.height() - std::clamp(h, 0, std::max(free.height(), 0)));
    } else {
      const int w = d.control->width();
      d.control->setGeometry(free.left() + free.width() - w, free.top(), w, free.height());
      free.setWidth(free.width() - std::clamp(w, 0, std::max(free.width(), 0)));
    }
  }
}

// Resize runs once when the form is first shown and then on every change of size. The size events
// that Qt delivers before that first showing are not counted, so Resize never runs twice for it.
void Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  if (border_ == Border::Fixed) setFixedSize(size());  // the user cannot resize it
  ApplyDocking();
  Resize();
}

void Form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyDocking();
  if (shown_) Resize();
}

// Unload runs once per load; a form shown again afterwards loads again, like a classic form.
void Form::closeEvent(QCloseEvent* event) {
  event->accept();
  if (!loaded_) return;
  loaded_ = false;
  shown_ = false;
  Unload();
}

void Form::SetPaintPaced(bool paced) {
  paint_paced_ = paced;
  if (!paced && frame_due_.isActive()) {
    frame_due_.stop();
    QEvent request(QEvent::UpdateRequest);
    QWidget::event(&request);  // what was held back is painted now
  }
}

// Qt asks a window to paint its changed widgets with one update request, sent again only after the
// window has painted. A paced form that painted less than a frame ago keeps the request back until
// the frame is due; the changes made meanwhile are painted together then.
bool Form::event(QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || !paint_paced_) return QWidget::event(event);
  if (frame_due_.isActive()) return true;  // already waiting for the frame
  const QScreen* on = screen();
  const double rate = on ? on->refreshRate() : 0.0;
  const double frame_ms = rate >= 1 && rate <= 1000 ? 1000.0 / rate : 1000.0 / 60;
  const double since_ms = last_paint_.isValid() ? last_paint_.nsecsElapsed() / 1e6 : frame_ms;
  if (since_ms < frame_ms) {
    frame_due_.start(std::max(1, static_cast<int>(std::ceil(frame_ms - since_ms))), Qt::PreciseTimer, this);
    return true;
  }
  last_paint_.start();
  return QWidget::event(event);
}

void Form::timerEvent(QTimerEvent* event) {
  if (event->timerId() != frame_due_.timerId()) return QWidget::timerEvent(event);
  frame_due_.stop();
  last_paint_.start();
  QEvent request(QEvent::UpdateRequest);
  QWidget::event(&request);
}

}  // namespace bw
