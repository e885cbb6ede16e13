// What a screen reader hears of the two windows: every control's name, and pictures and value
// labels whose names follow what they show, announced at most once a second. Read through
// QAccessible, as assistive technology reads them (desktop/atspi_test.py reads them over AT-SPI).
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "lab/lab_window.h"
#include "runtime/random.h"
#include "ui/accessible.h"
#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/program.h"
#include "ui/test_support.h"
#include "xor/main_form.h"

namespace bw {
namespace {

QString Heard(QWidget* control, QAccessible::Text what) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  return face ? face->text(what) : QString("<no interface>");
}
QString Name(QWidget* control) {
  return Heard(control, QAccessible::Name);
}

// The window is a frame; its accessible children are exactly its controls that are not hidden, and
// every one has a name.
void ExpectFrameOfNamedShownControls(QWidget& window) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Window);
  std::vector<QObject*> heard;
  for (int i = 0; i < face->childCount(); ++i) {
    QAccessibleInterface* child = face->child(i);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(face->indexOfChild(child), i);
    heard.push_back(child->object());
    EXPECT_FALSE(child->text(QAccessible::Name).trimmed().isEmpty())
        << child->object()->metaObject()->className();
  }
  std::vector<QObject*> shown;
  for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isHidden()) shown.push_back(control);
  }
  EXPECT_EQ(heard, shown);
}

// The names of a list's entries as a screen reader hears them.
QStringList EntryNames(QWidget* list) {
  QStringList names;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
  for (int i = 0; face && i < face->childCount(); ++i)
    names << face->child(i)->text(QAccessible::Name);
  return names;
}

// Every control placed on the window (not the inner parts of a list) has a name, and so have the
// menu bar, the status bar and the area that holds the controls. A window laid out in boxes (the
// Lab) is searched to the bottom: every control there that Tab reaches or that shows something to
// read (a text, a picture, a group, a scrolling pane) has a name too.
void ExpectEveryControlNamed(Form& window, bool nested = false) {
  for (QWidget* parent : {static_cast<QWidget*>(&window), window.Area()}) {
    for (QWidget* control : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (nested && control->metaObject() == &QWidget::staticMetaObject) continue;  // a plain box
      EXPECT_FALSE(Name(control).trimmed().isEmpty())
          << control->metaObject()->className() << " at " << control->x() << ", " << control->y();
    }
  }
  if (!nested) return;
  int seen = 0;
  for (QWidget* control : window.Area()->findChildren<QWidget*>()) {
    if (control->window() != &window) continue;  // a list's popup
    const bool tabbed = (control->focusPolicy() & Qt::TabFocus) != 0;
    const bool read = qobject_cast<QLabel*>(control) || qobject_cast<Canvas*>(control) ||
                      qobject_cast<QGroupBox*>(control) || control->inherits("QScrollArea");
    if (!tabbed && !read) continue;
    ++seen;
    EXPECT_FALSE(Name(control).trimmed().isEmpty())
        << control->metaObject()->className() << " " << control->objectName().toStdString() << " in "
        << control->parentWidget()->metaObject()->className();
  }
  EXPECT_GT(seen, 0);
}

// Records the announcements a screen reader would be sent: the control, its name then, and whether
// it had the focus.
struct Announcements {
  struct Heard {
    QWidget* control;
    QString name;
    bool focused;
  };
  Announcements() {
    SetAnnouncer([this](QWidget& control, bool focused) {
      heard.push_back({&control, Name(&control), focused});
    });
  }
  ~Announcements() { SetAnnouncer({}); }
  [[nodiscard]] std::vector<Heard> Of(QWidget* control) const {
    std::vector<Heard> of;
    std::copy_if(heard.begin(), heard.end(), std::back_inserter(of),
                 [&](const Heard& h) { return h.control == control; });
    return of;
  }
  // Runs the event loop until the control's name has gone out as it reads now, for at most five seconds.
  bool WaitForLast(QWidget* control) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
      const std::vector<Heard> of = Of(control);
      if (!of.empty() && of.back().name == Name(control)) return true;
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return false;
  }

  std::vector<Heard> heard;
};

class XorAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEndHandler([] {});
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    SetEndHandler({});
    ResetEnded();
  }

  Random random{7};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(XorAccessibilityTest, EveryControlHasAName) {
  ExpectFrameOfNamedShownControls(*form);
  ExpectEveryControlNamed(*form);
  const struct {
    QWidget* control;
    const char* name;
  } cases[] = {
      {form->btnTrain, "Train"},
      {form->btnReset, "Reset Weights"},
      {form->continuous, "Continuous"},
      {form->btnXOR, "XOR"},
      {form->Command1, "Create"},
      {form->Command2, "Copy"},
      {form->TrainData[0], "input 1 of row 1"},
      {form->TrainData[3], "input 1 of row 2"},
      {form->TrainData[4], "input 2 of row 2"},
      {form->TrainData[5], "target of row 2"},
      {form->TrainData[11], "target of row 4"},
      {form->List1, "row errors"},
      {form->lblNetOut[1], "output column of row 2: not computed yet"},
      {form->lblTotError, "total error: not computed yet"},
      {form->lblLearnRate, "learning rate: not computed yet"},
      {form->Label21, "test input 2 of row 2: 1"},
      {form->Label26, "Training Data Table"},
      {form->Label2, "Inputs, columns 1 and 2 of the training table"},
      {form->Label4, "input 1, column 1 of the training table"},
      {form->Label16, "Output, column 3 of the output table"},
      {form->Label1, "input 2, column 2 of the output table"},
      {form->Label6, "Train 1, row 1 of the training table"},
      {form->picNetork, "XOR network diagram: new random weights"},
      {form->picError, "error chart: empty until the first round"},
      {form->picNet, "engine network diagram: every weight and bias zero"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Name(c.control), c.name);
  // A cell is heard with what it holds; the screen keeps the start captions a listener need not hear.
  EXPECT_EQ(Heard(form->TrainData[5], QAccessible::Value), "0.9");
  EXPECT_EQ(form->lblTotError->Caption(), "lblTotError");
  EXPECT_EQ(form->lblLearnRate->Caption(), "lblLearnRate");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->picNetork)->role(), QAccessible::Graphic);
}

TEST_F(XorAccessibilityTest, NamesFollowTheRounds) {
  form->btnTrain->Press();
  const QString total = form->lblTotError->Caption();
  ASSERT_TRUE(QRegularExpression("^\\d*\\.\\d{4}$").match(total).hasMatch()) << total.toStdString();
  EXPECT_EQ(Name(form->picError), "error chart: total error " + total + " after 1 round");
  EXPECT_EQ(Name(form->picNetork), "XOR network diagram: total error " + total + " after 1 round");
  EXPECT_EQ(Name(form->picNet), "engine network diagram: a copy of the XOR network");
  EXPECT_EQ(Name(form->lblTotError), "total error: " + total + ", the largest row error");
  EXPECT_EQ(Name(form->lblLearnRate), "learning rate: " + form->lblLearnRate->Caption());
  EXPECT_EQ(Name(form->lblNetOut[3]), "output column of row 4: " + form->lblNetOut[3]->Caption() +
                                          ", twice the distance from the target");
  // Entries such as ".0179 2" are heard as "row 3: error .0179".
  QStringList expected;
  for (int i = 0; i < form->List1->ListCount(); ++i) {
    const QString entry = form->List1->List(i);
    expected << QString("row %1: error %2").arg(entry.right(1).toInt() + 1).arg(entry.chopped(2));
  }
  EXPECT_EQ(expected.size(), 4);
  EXPECT_EQ(EntryNames(form->List1), expected);

  for (int i = 0; i < 2; ++i)
    form->btnTrain->Press();
  EXPECT_EQ(Name(form->picError),
            "error chart: total error " + form->lblTotError->Caption() + " after 3 rounds");

  form->btnReset->Press();
  EXPECT_EQ(Name(form->picNetork), "XOR network diagram: new random weights");
  form->Command1->Press();
  EXPECT_EQ(Name(form->picNet), "engine network diagram: every weight and bias zero");

  // The Continuous button is heard by the caption it shows, in its case.
  form->continuous->Press();
  EXPECT_EQ(Name(form->continuous), "stop");
  form->continuous->Press();
  EXPECT_EQ(Name(form->continuous), "Continuous");
}

// Rounds as fast as continuous mode runs them: each changing name goes out once, then once more
// with its last value. The focused picture's announcements say it has the focus (Orca speaks those).
TEST_F(XorAccessibilityTest, ChangesAreAnnouncedAtMostOnceASecondAndTheLastAlways) {
  form->activateWindow();
  for (int i = 0; i < 10 && QApplication::activeWindow() != form.get(); ++i)
    QApplication::processEvents();
  form->picNetork->setFocus();
  ASSERT_TRUE(form->picNetork->hasFocus());
  Announcements heard;
  for (int i = 0; i < 20; ++i)
    form->btnTrain->Press();
  for (QWidget* control :
       std::vector<QWidget*>{form->picNetork, form->picError, form->lblTotError, form->lblNetOut[0]}) {
    EXPECT_TRUE(heard.WaitForLast(control)) << Name(control).toStdString();
    // The first change at once, the last after a second: far fewer than the 20 rounds.
    EXPECT_LE(heard.Of(control).size(), 4u) << Name(control).toStdString();
  }
  for (const Announcements::Heard& h : heard.heard)
    EXPECT_EQ(h.focused, h.control == form->picNetork) << h.name.toStdString();
  // A name that did not change is not announced again.
  EXPECT_TRUE(heard.Of(form->Label2).empty());
  EXPECT_LE(heard.Of(form->picNet).size(), 1u);
}

// A focused picture shows a focus mark on its border, as other controls show focus; the picture
// itself and an unfocused picture's border do not change.
TEST_F(XorAccessibilityTest, AFocusedPictureShowsAFocusMark) {
  form->activateWindow();
  for (int i = 0; i < 10 && QApplication::activeWindow() != form.get(); ++i)
    QApplication::processEvents();
  Canvas& picture = *form->picNetork;
  const QImage unfocused = picture.grab().toImage();
  picture.setFocus();
  ASSERT_TRUE(picture.hasFocus());
  const QImage focused = picture.grab().toImage();
  const QColor mark = picture.palette().color(QPalette::Highlight);
  for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(200, 0), QPoint(392, 202), QPoint(391, 100)})
    EXPECT_EQ(focused.pixelColor(p), mark) << p.x() << ", " << p.y();
  EXPECT_EQ(unfocused.pixelColor(0, 0), ToQColor(SysColor::ButtonShadow));
  EXPECT_EQ(unfocused.pixelColor(392, 202), ToQColor(SysColor::ButtonHighlight));
  EXPECT_EQ(focused.copy(2, 2, 389, 199), unfocused.copy(2, 2, 389, 199));
  form->btnTrain->setFocus();
  EXPECT_EQ(picture.grab().toImage(), unfocused);
}

class EncoderAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    random.SetClock([] { return std::uint64_t{1'700'000'000'000ULL}; });
    form.Show();
    form.Timer1->SetEnabled(false);
    form.Timer2->SetEnabled(false);
  }
  void TearDown() override { form.close(); }

  Random random{2024};
  Network net{random};
  frmVesko form{net, random};
};

TEST_F(EncoderAccessibilityTest, EveryControlHasAName) {
  ExpectFrameOfNamedShownControls(form);
  ExpectEveryControlNamed(form);
  const struct {
    QWidget* control;
    const char* name;
  } cases[] = {
      {form.Command1, "make net"},
      {form.Command2, "draw net"},
      {form.Command3, "Test Net"},
      {form.Label1, "Outputs Error"},
      {form.List1, "output errors"},
      {form.lblError, "average output error times ten: not computed yet"},
      {form.picNet, "network diagram: 32-10-5 network with new random weights"},
      {form.PicError, "error chart: empty until the first batch"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Name(c.control), c.name);
  EXPECT_EQ(form.lblError->Caption(), "Avg Error");
}

// The pictures take the focus by Tab after the controls that had it, diagram first.
TEST_F(EncoderAccessibilityTest, TabReachesThePicturesAfterTheOtherControls) {
  form.activateWindow();
  for (int i = 0; i < 10 && QApplication::activeWindow() != &form; ++i)
    QApplication::processEvents();
  form.Command1->setFocus();
  std::vector<QWidget*> visited{QApplication::focusWidget()};
  for (int i = 0; i < 6; ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    visited.push_back(QApplication::focusWidget());
  }
  const std::vector<QWidget*> expected{form.Command1, form.Command2, form.Command3, form.List1,
                                       form.picNet,   form.PicError, form.Command1};
  EXPECT_EQ(visited, expected);
}

TEST_F(EncoderAccessibilityTest, NamesFollowTheBatchesAndTheRestarts) {
  form.Command7->Press();  // a fresh network is far from trained, so the batch adds a chart column
  const QRegularExpressionMatch said =
      QRegularExpression("^network diagram: average output error (0\\.\\d{4})$").match(Name(form.picNet));
  ASSERT_TRUE(said.hasMatch()) << Name(form.picNet).toStdString();
  EXPECT_EQ(Name(form.PicError), "error chart: latest average output error " + said.captured(1));
  // The caption shows ten times the same average, to three decimals.
  EXPECT_EQ(Name(form.lblError), "average output error times ten: " + form.lblError->Caption());
  EXPECT_NEAR(form.lblError->Caption().toDouble(), said.captured(1).toDouble() * 10, 0.0051);
  // Entries such as " 0.57690" are heard with their output's number.
  QStringList errors;
  for (int i = 0; i < 5; ++i)
    errors << QString("output %1 error %2").arg(i + 1).arg(form.List1->List(i).trimmed());
  EXPECT_EQ(EntryNames(form.List1), errors);
  form.Command3->Press();  // Test Net lists the outputs instead
  EXPECT_TRUE(EntryNames(form.List1).front().startsWith("output 1 value 0."))
      << EntryNames(form.List1).front().toStdString();

  form.Command1->Press();
  EXPECT_EQ(Name(form.picNet), "network diagram: 32-10-5 network with new random weights");
}

class LabAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    window.Show();
    ASSERT_TRUE(WaitFor([&] { return window.PicturesCurrent(); }));
  }
  void TearDown() override {
    window.close();
    SetMessageBoxHandler({});
  }
  // The status bar's text, read as a status line.
  QWidget* StatusLine() {
    for (QWidget* w : window.StatusBar()->findChildren<QWidget*>()) {
      if (w->property(kStatusProperty).toBool()) return w;
    }
    return nullptr;
  }

  LabWindow window{LabSettings{}};
};

TEST_F(LabAccessibilityTest, EveryControlAndPictureIsNamedInWords) {
  ExpectFrameOfNamedShownControls(window);
  ExpectEveryControlNamed(window, true);
  const struct {
    QWidget* control;
    QString name;
  } cases[] = {
      {window.Problem, "problem"},
      {window.Points, "number of points"},
      {window.Noise, "noise in percent"},
      {window.TrainShare, "training share in percent"},
      {window.Seed, "seed"},
      {window.Features[0], "feature x1"},
      {window.Features[3], "feature x2 squared"},
      {window.Features[4], "feature x1 times x2"},
      {window.Features[6], "feature sine of x2"},
      {window.Hidden, "hidden layers"},
      {window.Output, "output activation"},
      {window.Rate, "learning rate"},
      {window.RegRate, "regularisation rate"},
      {window.Play, "Play"},
      {window.Step, "step"},
      {window.Reset, "reset"},
      {window.ShowTest, "Show test points"},
      {window.Diagram, "network diagram"},
      {window.OutputMap, "output map"},
      {window.EpochText, "epoch: 0"},
      {window.LossText, "training loss " + window.LossText->text().mid(14, 6) + ", test loss " +
                            window.LossText->text().right(6)},
      {window.Message, "no message"},
  };
  for (const auto& c : cases) {
    // A list box is heard by the item it shows (Qt's way on Linux), and its name by its label.
    if (qobject_cast<QComboBox*>(c.control)) {
      EXPECT_EQ(c.control->accessibleName(), c.name);
      EXPECT_EQ(Name(c.control), static_cast<QComboBox*>(c.control)->currentText());
    } else {
      EXPECT_EQ(Name(c.control), c.name);
    }
  }
  EXPECT_TRUE(QRegularExpression("^training loss \\d\\.\\d{4}, test loss \\d\\.\\d{4}$")
                  .match(Name(window.LossText))
                  .hasMatch())
      << Name(window.LossText).toStdString();
  // What a name does not say is in the description.
  for (QWidget* c : std::vector<QWidget*>{window.Diagram, window.OutputMap, window.Hidden, window.Play})
    EXPECT_GE(Heard(c, QAccessible::Description).size(), 10) << Name(c).toStdString();
  EXPECT_TRUE(Heard(window.Diagram, QAccessible::Description).contains("neuron"));
  EXPECT_TRUE(Heard(window.OutputMap, QAccessible::Description).contains("contour"));
  // A refused value is heard as the message says it.
  window.Points->setText("many");
  emit window.Points->editingFinished();
  EXPECT_EQ(Name(window.Message), window.Message->text());
  EXPECT_TRUE(Name(window.Message).startsWith("Points takes a number"));
}

// Training sends a new loss many times a second; the loss and the status line are heard at most
// once a second, and the last always.
TEST_F(LabAccessibilityTest, TheLossIsAnnouncedAtMostOnceASecondAndTheLastAlways) {
  QWidget* status = StatusLine();
  ASSERT_NE(status, nullptr);
  Announcements heard;
  QElapsedTimer played;
  played.start();
  window.Play->click();
  ASSERT_TRUE(WaitFor([&] { return window.Shown()->epoch >= 100; }));
  while (played.elapsed() < 2500)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  window.Play->click();
  ASSERT_TRUE(WaitFor([&] { return !window.Shown()->playing; }));
  const std::int64_t epochs = window.Shown()->epoch;
  const double seconds = static_cast<double>(played.elapsed()) / 1000;
  for (QWidget* control : std::vector<QWidget*>{window.LossText, window.EpochText, status}) {
    EXPECT_TRUE(heard.WaitForLast(control)) << Name(control).toStdString();
    const std::size_t times = heard.Of(control).size();
    // One at once, then one a second, and the last: far fewer than the epochs.
    EXPECT_GE(times, 2u) << Name(control).toStdString();
    EXPECT_LE(static_cast<double>(times), seconds + 2) << Name(control).toStdString();
    EXPECT_LT(static_cast<std::int64_t>(times) * 20, epochs);
  }
  EXPECT_TRUE(Name(status).contains("training loss " + window.LossText->text().mid(14, 6)))
      << Name(status).toStdString();
  EXPECT_EQ(Name(window.EpochText), QString("epoch: %1").arg(epochs));
  // Names that did not change are not announced.
  EXPECT_TRUE(heard.Of(window.Message).empty());
  EXPECT_TRUE(heard.Of(window.Diagram).empty());
}

}  // namespace
}  // namespace bw
