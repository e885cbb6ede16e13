#pragma once

#include <functional>

#include <QLabel>
#include <QString>

class QWidget;

namespace bw {

// What screen readers find of the toolkit's windows, installed once by the first Form: a form is a
// frame whose hidden controls are not among its children; a picture is an image and a label static
// text, and either can carry a spoken name (below).
void InstallAccessibility();

// A widget with this property set to true holds a form's designed controls: it is read as a pane
// whose hidden controls are not among its children, as the form is.
inline constexpr char kAreaProperty[] = "bw_area";
// A widget with this property set to true is a status line read as its spoken name (below).
inline constexpr char kStatusProperty[] = "bw_status";

// The name a screen reader hears for a control whose reading changes, such as "total error: .0151".
// The control's accessible interface gives the newest text whenever it is read. A change is
// announced at most once a second, and the last one always: as a name change, which makes clients
// that keep names read it again, and on the focused control also as a change of its value (a count
// of its readings), which Orca answers by speaking the control again. Qt 6.4 sends name and
// description changes without their text, so Orca cannot speak those.
void SetSpokenName(QWidget& control, const QString& name);
// The spoken name set for the control; empty when none was set.
[[nodiscard]] QString SpokenName(const QWidget& control);

// A label read by its spoken name rather than its text, for a text that changes many times a
// second. Give it an accessible name as well: a label without one announces every change of text.
class SpokenLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
};

// Tests replace what an announcement does (the events above, sent only while assistive technology
// listens) with a recorder, which hears every announcement; an empty function restores the events.
using Announcer = std::function<void(QWidget& control, bool focused)>;
void SetAnnouncer(Announcer announcer);

}  // namespace bw
