#include "ui/accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QTimerEvent>
#include <QWidget>

namespace bw {

namespace {

constexpr qint64 kGapMs = 1000;  // at most one announcement a second per control

Announcer& AnnouncerHook() {
  static Announcer announcer;
  return announcer;
}

// A control's spoken name and its announcements; a child object of the control.
class Speech : public QObject {
  Q_OBJECT

 public:
  explicit Speech(QWidget* control) : QObject(control), control_(control) {}

  void Set(const QString& text) {
    if (text == text_) return;
    text_ = text;
    ++readings_;
    if (due_.isActive() || (!QAccessible::isActive() && !AnnouncerHook())) return;  // held back, or unheard
    const qint64 since = announced_.isValid() ? announced_.elapsed() : kGapMs;
    if (since >= kGapMs) {
      Announce();
    } else {
      due_.start(static_cast<int>(kGapMs - since), this);
    }
  }
  [[nodiscard]] const QString& Text() const { return text_; }
  [[nodiscard]] double Readings() const { return static_cast<double>(readings_); }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != due_.timerId()) return QObject::timerEvent(event);
    due_.stop();
    Announce();
  }

 private:
  void Announce() {
    announced_.start();
    if (AnnouncerHook()) return AnnouncerHook()(*control_, control_->hasFocus());
    QAccessibleEvent name(control_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    if (control_->hasFocus()) {
      QAccessibleValueChangeEvent value(control_, Readings());
      QAccessible::updateAccessibility(&value);
    }
  }

  QWidget* control_;
  QString text_;
  quint64 readings_ = 0;     // how often the text changed: the value that makes Orca speak again
  QElapsedTimer announced_;  // since the last announcement
  QBasicTimer due_;          // the next announcement, while one is held back
};

Speech* SpeechOf(const QWidget& control) {
  return control.findChild<Speech*>(QString(), Qt::FindDirectChildrenOnly);
}

// A form (a frame) or the area of its designed controls (a pane): its children are the controls it
// shows or will show when it is shown, never those hidden on purpose.
class AccessibleForm : public QAccessibleWidget {
 public:
  AccessibleForm(QWidget* form, QAccessible::Role role) : QAccessibleWidget(form, role) {}

  int childCount() const override { return static_cast<int>(Controls().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> controls = Controls();
    return index >= 0 && index < controls.size() ? QAccessible::queryAccessibleInterface(controls[index])
                                                 : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() && child->object()->isWidgetType()
               ? static_cast<int>(Controls().indexOf(static_cast<QWidget*>(child->object())))
               : -1;
  }

 private:
  // The children Qt lists, less the controls hidden on purpose.
  QList<QWidget*> Controls() const {
    QList<QWidget*> controls;
    for (QObject* o : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && !w->isWindow() && !w->isHidden() && !qobject_cast<QMenu*>(w)) controls.append(w);
    }
    return controls;
  }
};

// A picture or a label: its spoken name when it has one, and the count of its readings as value.
class AccessibleSpoken : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  AccessibleSpoken(QWidget* control, QAccessible::Role role) : QAccessibleWidget(control, role) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      if (const Speech* speech = SpeechOf(*widget())) return speech->Text();
      if (const auto* label = qobject_cast<const QLabel*>(widget());
          label && widget()->accessibleName().isEmpty())
        return label->text();
    }
    return QAccessibleWidget::text(t);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface && SpeechOf(*widget()))
      return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QVariant currentValue() const override {
    const Speech* speech = SpeechOf(*widget());
    return speech ? speech->Readings() : 0.0;
  }
  void setCurrentValue(const QVariant&) override {}  // read only
  QVariant maximumValue() const override { return currentValue(); }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 1.0; }
};

QAccessibleInterface* MakeInterface(const QString& key, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (key == QLatin1String("bw::Form")) return new AccessibleForm(widget, QAccessible::Window);
  if (widget->property(kStatusProperty).toBool()) return new AccessibleSpoken(widget, QAccessible::StatusBar);
  if (key == QLatin1String("QWidget") && widget->property(kAreaProperty).toBool())
    return new AccessibleForm(widget, QAccessible::Pane);
  if (key == QLatin1String("bw::Canvas")) return new AccessibleSpoken(widget, QAccessible::Graphic);
  if (key == QLatin1String("bw::Label")) return new AccessibleSpoken(widget, QAccessible::StaticText);
  if (key == QLatin1String("bw::SpokenLabel")) return new AccessibleSpoken(widget, QAccessible::StaticText);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeInterface);
    return true;
  }();
  (void)installed;
}

void SetSpokenName(QWidget& control, const QString& name) {
  Speech* speech = SpeechOf(control);
  if (!speech) speech = new Speech(&control);
  speech->Set(name);
}

void SetAnnouncer(Announcer announcer) {
  AnnouncerHook() = std::move(announcer);
}

QString SpokenName(const QWidget& control) {
  const Speech* speech = SpeechOf(control);
  return speech ? speech->Text() : QString();
}

}  // namespace bw

#include "accessible.moc"
