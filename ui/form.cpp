#include "ui/form.h"

#include <algorithm>

#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "ui/program.h"

namespace bw {

namespace {

constexpr int kFrameWidth = 8;    // left and right borders
constexpr int kFrameHeight = 28;  // title bar and top and bottom borders

}  // namespace

Form::Form(Border border) : QWidget(nullptr), border_(border) {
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

}  // namespace bw
