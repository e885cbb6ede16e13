#include "ui/form.h"

#include <algorithm>
#include <cmath>

#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimerEvent>

#include "ui/accessible.h"
#include "ui/canvas.h"
#include "ui/program.h"

namespace bw {

namespace {

constexpr int kFrameWidth = 8;    // left and right borders
constexpr int kFrameHeight = 28;  // title bar and top and bottom borders

// A File menu whose Quit stays last: an action added later goes before Quit and its separator.
class LastQuitMenu : public QMenu {
 public:
  LastQuitMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    separator_ = addSeparator();
    quit_ = addAction("&Quit");
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setShortcutContext(Qt::WindowShortcut);
    if (quit_->shortcut().isEmpty()) quit_->setShortcut(QKeySequence("Ctrl+Q"));
  }
  [[nodiscard]] QAction* Quit() const { return quit_; }

 protected:
  void actionEvent(QActionEvent* event) override {
    QMenu::actionEvent(event);
    if (event->type() != QEvent::ActionAdded || moving_ || !quit_) return;
    const QList<QAction*> all = actions();
    if (all.size() < 2 || all.back() == quit_) return;
    moving_ = true;
    removeAction(separator_);
    removeAction(quit_);
    addAction(separator_);
    addAction(quit_);
    moving_ = false;
  }

 private:
  QAction* separator_ = nullptr;
  QAction* quit_ = nullptr;
  bool moving_ = false;  // moving Quit back to the end
};

}  // namespace

// The status bar's text, drawn by itself: a new text every round asks for a repaint, not a layout.
class StatusText : public QWidget {
 public:
  explicit StatusText(QWidget* parent) : QWidget(parent) {
    setProperty(kStatusProperty, true);  // before anything asks for its accessible interface
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(fontMetrics().height() + 2);
  }
  // Asked for before each paint, to bring in a text that is worked out only when it is shown.
  std::function<void()> before_paint;

  void SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    SetSpokenName(*this, text);  // a screen reader hears it at most once a second, the last always
    if (!painting_) update();
  }
  [[nodiscard]] const QString& Text() const { return text_; }
  [[nodiscard]] QSize sizeHint() const override { return {0, fontMetrics().height() + 2}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (before_paint) {
      painting_ = true;
      before_paint();
      painting_ = false;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  bool painting_ = false;
};

namespace {

// Esc closes a companion window, when no control in it took the key for itself (an open editor
// cancels with it).
class EscapeCloses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        static_cast<QWidget*>(watched)->close();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void ShowCompanion(QWidget& window) {
  if (!window.property("bw_close_keys").toBool()) {
    window.setProperty("bw_close_keys", true);
    // At its first showing a companion fits the screen, with room for its title bar, whatever the
    // scale: a window taller than the screen would hide its bottom.
    if (const QScreen* screen = window.screen()) {
      const QSize room = screen->availableGeometry().size() - QSize(16, 48);
      if (room.isValid()) window.resize(window.size().boundedTo(room));
    }
    window.installEventFilter(new EscapeCloses(&window));
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window, &window, &QWidget::close);
    close->setContext(Qt::WindowShortcut);
  }
  window.show();
  window.raise();
  window.activateWindow();
}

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
  FitScreen();
  show();
}

// The screen's free area less the room the companions leave for a title bar and borders. The form
// keeps its designed size wherever it fits, so the scroll area exists only on a screen too small.
void Form::FitScreen() {
  if (!area_ || scroll_ || shown_ || border_ != Border::Fixed) return;
  const QScreen* on = screen();
  if (!on) return;
  const QSize room = on->availableGeometry().size() - QSize(16, 48);
  if (!room.isValid() || (width() <= room.width() && height() <= room.height())) return;
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidget(area_);  // not resizable: the area keeps its designed size
  scroll_->show();
  setFixedSize(size().boundedTo(room));  // its outer-size setters may have fixed the larger size
  PlaceBars();
}

int Form::OuterWidthTwips() const {
  return (width() + kFrameWidth) * TwipsPerPixelX;
}
int Form::OuterHeightTwips() const {
  return (height() - BarsHeight() + kFrameHeight) * TwipsPerPixelY;
}

int Form::BarsHeight() const {
  return menu_bar_ ? menu_bar_->height() + status_bar_->height() : 0;
}

void Form::AddBars(const QString& command_menu) {
  if (area_) return;
  const QRect place = geometry();  // the client area as designed
  area_ = new QWidget(this);
  area_->setProperty(kAreaProperty, true);  // before anything asks for its accessible interface
  area_->setAutoFillBackground(true);
  area_->setAccessibleName("window contents");
  // The controls move into the area at the same places; those hidden on purpose stay hidden.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == area_ || w->isWindow()) continue;
    const bool hidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
    const QRect at = w->geometry();
    w->setParent(area_);
    w->setGeometry(at);
    w->setVisible(!hidden);
  }

  // The bars are standard chrome, in the desktop's font and colours rather than the form's.
  menu_bar_ = new QMenuBar(this);
  status_bar_ = new QStatusBar(this);
  for (QWidget* bar : {static_cast<QWidget*>(menu_bar_), static_cast<QWidget*>(status_bar_)}) {
    bar->setFont(QApplication::font());
    bar->setPalette(QApplication::palette());
    bar->setAutoFillBackground(true);
  }
  menu_bar_->setAccessibleName("menu bar");
  status_bar_->setAccessibleName("status bar");
  menus_[0] = new LastQuitMenu("&File", menu_bar_);
  menu_bar_->addMenu(menus_[0]);
  connect(static_cast<LastQuitMenu*>(menus_[0])->Quit(), &QAction::triggered, this, &QWidget::close);
  menus_[1] = menu_bar_->addMenu("&Edit");
  menus_[2] = menu_bar_->addMenu("&View");
  menus_[3] = menu_bar_->addMenu(command_menu);
  menus_[4] = menu_bar_->addMenu("&Help");
  status_ = new StatusText(status_bar_);
  status_->before_paint = [this] { RefreshStatus(); };
  status_bar_->addWidget(status_, 1);
  status_bar_->setSizeGripEnabled(border_ == Border::Sizable);

  const int top = menu_bar_->sizeHint().height();
  const int bottom = status_bar_->sizeHint().height();
  menu_bar_->resize(place.width(), top);
  status_bar_->resize(place.width(), bottom);
  setGeometry(place.x(), place.y() - top, place.width(), place.height() + top + bottom);
  PlaceBars();
}

void Form::PlaceBars() {
  if (!area_) return;
  const int top = menu_bar_->height();
  const int bottom = status_bar_->height();
  menu_bar_->setGeometry(0, 0, width(), top);
  QWidget* middle = scroll_ ? static_cast<QWidget*>(scroll_) : area_;
  middle->setGeometry(0, top, width(), std::max(height() - top - bottom, 0));
  status_bar_->setGeometry(0, top + middle->height(), width(), bottom);
}

void Form::SetStatusSource(std::function<QString()> source) {
  status_source_ = std::move(source);
  StatusChanged();
}

void Form::SetStatusExtra(const QString& text) {
  status_extra_ = text;
  StatusChanged();
}

void Form::StatusChanged() {
  status_stale_ = true;
  if (!status_) return;
  constexpr int kStatusMs = 250;
  if (!status_shown_.isValid() || status_shown_.elapsed() >= kStatusMs) {
    status_due_.stop();
    status_->update();  // the text is worked out when it paints, with whatever else changed
  } else {
    // Each change puts this off again: it fires only once the changes stop, so a running window
    // is woken by no timer of its own.
    status_due_.start(kStatusMs, this);
  }
}

QString Form::StatusShown() const {
  const QString own = status_source_ ? status_source_() : QString();
  if (status_extra_.isEmpty()) return own;
  if (own.isEmpty()) return status_extra_;
  return own + QString::fromUtf8(" \u00b7 ") + status_extra_;
}

void Form::RefreshStatus() {
  if (!status_stale_) return;
  status_stale_ = false;
  status_shown_.start();
  if (status_) status_->SetText(StatusShown());
}

void Form::AddPictureCommands(const std::vector<std::pair<QString, Canvas*>>& pictures) {
  if (!area_) return;
  QMenu* copy = EditMenu()->addMenu("Copy &Picture");
  QMenu* save = new QMenu(QString::fromUtf8("Save &Picture As\u2026"), FileMenu());
  for (const auto& [name, picture] : pictures) {
    copy->addAction(name, picture, &Canvas::CopyPicture);
    save->addAction(name + QString::fromUtf8("\u2026"), picture, &Canvas::SavePictureAs);
  }
  FileMenu()->addMenu(save);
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
  const int client = std::max(PixelsFromTwips(twips) - kFrameHeight, 0) + BarsHeight();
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
  QRect free = Area()->rect();  // what the controls docked so far leave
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
  PlaceBars();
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
  if (event->timerId() == status_due_.timerId()) {
    status_due_.stop();
    if (status_) status_->update();
    return;
  }
  if (event->timerId() != frame_due_.timerId()) return QWidget::timerEvent(event);
  frame_due_.stop();
  last_paint_.start();
  QEvent request(QEvent::UpdateRequest);
  QWidget::event(&request);
}

}  // namespace bw
