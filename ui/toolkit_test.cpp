#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QBackingStore>
#include <QKeyEvent>
#include <QPainter>
#include <QThread>
#include <QScreen>
#include <QStatusBar>

#include "ui/accessible.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/program.h"
#include "ui/test_support.h"

namespace bw {
namespace {

// Ends and message boxes are recorded instead of carried out.
class ToolkitTest : public ::testing::Test {
 protected:
  ToolkitTest() {
    SetEndHandler([this] { ++ends; });
    SetMessageBoxHandler([this](const QString& text, const QString& title) {
      boxes.push_back({text, title});
    });
    ResetEnded();
  }
  ~ToolkitTest() override {
    SetEndHandler({});
    SetMessageBoxHandler({});
    ResetEnded();
  }
  int ends = 0;
  std::vector<std::pair<QString, QString>> boxes;
};

TEST(TwipsTest, PixelsFromTwipsRoundsHalfToEvenAndSaturates) {
  EXPECT_EQ(PixelsFromTwips(10530), 702);
  EXPECT_EQ(PixelsFromTwips(7.5), 0);   // 0.5 -> 0
  EXPECT_EQ(PixelsFromTwips(22.5), 2);  // 1.5 -> 2
  EXPECT_EQ(PixelsFromTwips(37.5), 2);  // 2.5 -> 2
  EXPECT_EQ(PixelsFromTwips(-37.5), -2);
  EXPECT_EQ(PixelsFromTwips(1e300), 2147483647);
  EXPECT_EQ(PixelsFromTwips(NAN), 0);
}

// Rows of the picture that hold dark ink, as first and last row; (-1, -1) when there is none.
std::pair<int, int> InkRows(const QImage& image) {
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 100) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// Controls without a font of their own take the form's small default, in which the windows'
// captions fit: "Reset Weights" within a 67-pixel button's frame and margins, "Outputs Error" on one
// line of a 67-pixel label. Labels keep a caption on one line unless it has a line break.
TEST(FormFontTest, DefaultFontFitsTheCaptionsAndLabelsDoNotWrap) {
  Form form(Form::Border::Fixed);
  const CommandButton reset(&form, "Reset Weights", QRect(24, 274, 67, 31));
  const Label outputs(&form, "Outputs Error", QRect(95, 12, 67, 17));
  Canvas canvas(&form, QRect(0, 0, 40, 40));
  Label own(&form, "Train 1", QRect(35, 369, 53, 15));
  own.setFont(MakeFont("Arial", 8.25, true));
  EXPECT_EQ(form.font().pixelSize(), 11);  // 8.25 points
  EXPECT_EQ(reset.font(), form.font());
  EXPECT_EQ(outputs.font(), form.font());
  EXPECT_EQ(canvas.hDC()->font.family(), form.font().family());
  EXPECT_TRUE(own.font().bold());
  EXPECT_LE(QFontMetrics(reset.font()).horizontalAdvance(reset.Caption()), 67 - 8);
  EXPECT_LE(QFontMetrics(outputs.font()).horizontalAdvance(outputs.Caption()), 67);

  const int line_height = QFontMetrics(form.font()).height();
  Label long_one(&form, "Outputs Error Outputs Error", QRect(0, 0, 67, 60));
  const auto [top, bottom] = InkRows(long_one.grab().toImage());
  ASSERT_GE(top, 0);
  EXPECT_LT(bottom - top, line_height);  // clipped, not wrapped
  Label two_lines(&form, "Outputs\nError", QRect(0, 0, 67, 60));
  const auto [top2, bottom2] = InkRows(two_lines.grab().toImage());
  ASSERT_GE(top2, 0);
  EXPECT_GE(bottom2 - top2, line_height);
}

TEST(ListBoxTest, SortedListKeepsAscendingCharacterOrder) {
  ListBox list(nullptr, QRect(575, 94, 86, 82), true);
  for (const char* entry : {".8000 3", "1.2000 0", ".0500 1"})
    list.AddItem(entry);
  ASSERT_EQ(list.ListCount(), 3);
  EXPECT_EQ(list.List(0), ".0500 1");
  EXPECT_EQ(list.List(1), ".8000 3");
  EXPECT_EQ(list.List(2), "1.2000 0");
  EXPECT_EQ(list.List(3), "");
  EXPECT_EQ(list.List(-1), "");

  // Character order, not number order; a space comes before a point and a point before digits.
  list.Clear();
  for (const char* entry : {"9.0000 2", "12.0000 1", " 5", ".5"})
    list.AddItem(entry);
  EXPECT_EQ(list.List(0), " 5");
  EXPECT_EQ(list.List(1), ".5");
  EXPECT_EQ(list.List(2), "12.0000 1");
  EXPECT_EQ(list.List(3), "9.0000 2");

  ListBox plain(nullptr, QRect(0, 0, 50, 50), false);
  for (const char* entry : {" 0.5", " 0.1", " 0.3"})
    plain.AddItem(entry);
  EXPECT_EQ(plain.List(0), " 0.5");
  EXPECT_EQ(plain.List(2), " 0.3");
}

// SetEntries leaves the list as Clear and AddItem would; items whose text stays are the same items,
// so the list is not laid out and drawn again for them, and a list of as many entries as before
// keeps its items with new texts.
TEST(ListBoxTest, SetEntriesGivesTheListClearAndAddItemGiveAndKeepsWhatStays) {
  const struct {
    const char* name;
    bool sorted;
    QStringList before, after;
    bool select;       // the user has selected the first entry before
    int kept;          // how many of the old items are still there, as objects
  } cases[] = {
      {"same texts", false, {" 0.1", " 0.2", " 0.3"}, {" 0.1", " 0.2", " 0.3"}, false, 3},
      {"one text changes", false, {" 0.1", " 0.2", " 0.3"}, {" 0.1", " 0.25", " 0.3"}, false, 3},
      {"longer list", false, {" 0.1", " 0.2"}, {" 0.1", " 0.2", " 0.3"}, false, 0},
      {"shorter list", false, {" 0.1", " 0.2"}, {" 0.1"}, false, 0},
      {"to empty", false, {" 0.1"}, {}, false, 0},
      {"selected", false, {" 0.1", " 0.2"}, {" 0.1", " 0.2"}, true, 0},
      {"sorted, same texts in another order", true, {".5 1", ".2 0", "1.0 2"}, {"1.0 2", ".5 1", ".2 0"}, false, 3},
      {"sorted, one text changes", true, {".5 1", ".2 0"}, {".5 1", ".9 0"}, false, 2},
      {"sorted, new texts in a new order", true, {".5 1", ".2 0", ".7 3", "1.1 2"},
       {".9 1", ".1 0", ".05 3", "1.1 2"}, false, 4},
      {"sorted, longer list", true, {".5 1"}, {".5 1", ".2 0"}, false, 0},
      {"sorted, same texts, selected", true, {".5 1", ".2 0"}, {".5 1", ".2 0"}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListBox list(nullptr, QRect(0, 0, 80, 80), c.sorted);
    ListBox expected(nullptr, QRect(0, 0, 80, 80), c.sorted);
    for (const QString& entry : c.before)
      list.AddItem(entry);
    if (c.select) list.setCurrentRow(0);
    for (int i = 0; i < list.ListCount(); ++i)
      list.item(i)->setData(Qt::UserRole, "old");  // marks the items that exist now

    list.SetEntries(c.after);
    for (const QString& entry : c.after)
      expected.AddItem(entry);

    ASSERT_EQ(list.ListCount(), expected.ListCount());
    for (int i = 0; i < list.ListCount(); ++i)
      EXPECT_EQ(list.List(i), expected.List(i)) << "entry " << i;
    EXPECT_EQ(list.currentRow(), -1);  // a refilled list has no current entry
    int kept = 0;
    for (int i = 0; i < list.ListCount(); ++i)
      kept += list.item(i)->data(Qt::UserRole) == "old" ? 1 : 0;
    EXPECT_EQ(kept, c.kept);
  }
  ListBox utf8(nullptr, QRect(0, 0, 80, 80), false);
  utf8.SetEntries(std::vector<std::string>{"0,5 \xc2\xb5s", "1"});
  EXPECT_EQ(utf8.List(0), QString::fromUtf8("0,5 \xc2\xb5s"));
  EXPECT_EQ(utf8.ListCount(), 2);
}

TEST(ControlsTest, ACaptionSetAgainChangesNothing) {
  Label label(nullptr, "Avg Error", QRect(0, 0, 73, 15));
  label.SetCaption("1.25");
  EXPECT_EQ(label.Caption(), "1.25");
  label.SetCaption("1.25");
  EXPECT_EQ(label.Caption(), "1.25");
  label.SetCaption("");
  EXPECT_EQ(label.Caption(), "");
}

TEST(ControlsTest, CaptionsTextsAndTwips) {
  QWidget parent;
  CommandButton button(&parent, "Train", QRect(175, 274, 67, 31));
  Label label(&parent, "lblTotError", QRect(483, 190, 93, 16), Qt::AlignCenter);
  TextBox box(&parent, QRect(95, 368, 25, 22));
  button.SetCaption("Stop");
  label.SetCaption(" 0.00123");
  box.SetText("0.1");
  EXPECT_EQ(button.Caption(), "Stop");
  EXPECT_EQ(label.Caption(), " 0.00123");
  EXPECT_EQ(label.alignment(), Qt::AlignCenter);
  EXPECT_EQ(box.Text(), "0.1");
  EXPECT_EQ(LeftTwips(button), 175 * 15);
  EXPECT_EQ(TopTwips(button), 274 * 15);
  EXPECT_EQ(WidthTwips(button), 67 * 15);
  EXPECT_EQ(HeightTwips(button), 31 * 15);
  SetWidthTwips(button, 6300);
  SetHeightTwips(button, 2527.5);  // 168.5 pixels -> 168
  EXPECT_EQ(button.width(), 420);
  EXPECT_EQ(button.height(), 168);
}

TEST(ControlsTest, PressRunsTheHandlerAtOnceEvenWhenHiddenOrDisabled) {
  QWidget parent;
  CommandButton button(&parent, "Test", QRect(569, 58, 76, 35));
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  button.hide();
  button.Press();
  EXPECT_EQ(clicks, 1);
  button.show();
  button.setEnabled(false);
  button.Press();
  EXPECT_EQ(clicks, 2);
}

TEST(ControlsTest, EnterPressesTheFocusedButtonAsSpaceDoes) {
  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool enabled;
    int clicks;
  };
  const Case cases[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, true, 1},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, 1},
      {"Return on a disabled button", Qt::Key_Return, Qt::NoModifier, false, 0},
      {"Ctrl+Return is not a press", Qt::Key_Return, Qt::ControlModifier, true, 0},
      {"a letter", Qt::Key_A, Qt::NoModifier, true, 0},
  };
  for (const Case& c : cases) {
    QWidget parent;
    CommandButton button(&parent, "Train", QRect(175, 274, 67, 31));
    button.setEnabled(c.enabled);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(&button, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

TEST_F(ToolkitTest, PressInsideATimerTickRunsTheWholeHandler) {
  QWidget form;
  CommandButton batch(&form, "Command7", QRect(82, 167, 81, 33));
  batch.hide();
  Timer tick(&form, 1, true);
  std::vector<int> order;
  QObject::connect(&batch, &QPushButton::clicked, [&] {
    order.push_back(1);
    QCoreApplication::processEvents();  // even a yield inside the press stays inside the tick
    order.push_back(2);
  });
  QObject::connect(&tick, &QTimer::timeout, [&] {
    tick.SetEnabled(false);
    order.push_back(0);
    batch.Press();
    order.push_back(3);  // the press has returned only after the whole handler ran
  });
  ASSERT_TRUE(WaitFor([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(TimerTest, EnabledIntervalAndPrecision) {
  Timer idle(nullptr, 30000, false);
  EXPECT_FALSE(idle.Enabled());
  EXPECT_EQ(idle.Interval(), 30000);
  EXPECT_EQ(idle.timerType(), Qt::PreciseTimer);

  Timer fast(nullptr, 1, true);
  EXPECT_TRUE(fast.Enabled());
  int ticks = 0;
  QObject::connect(&fast, &QTimer::timeout, [&] { ++ticks; });
  ASSERT_TRUE(WaitFor([&] { return ticks >= 5; }));
  fast.SetEnabled(false);
  EXPECT_FALSE(fast.Enabled());
  const int stopped = ticks;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 30)
    QCoreApplication::processEvents();
  EXPECT_EQ(ticks, stopped);
  fast.SetInterval(40);
  fast.SetEnabled(true);
  EXPECT_TRUE(fast.Enabled());
  EXPECT_EQ(fast.Interval(), 40);
}

// A form that records its events.
class RecordingForm : public Form {
 public:
  explicit RecordingForm(Border border) : Form(border) { setGeometry(83, 120, 607, 392); }
  std::vector<QString> events;
  int resize_width = 0;
  bool end_on_unload = false;
  double load_outer_width_twips = 0;

 protected:
  void Load() override {
    events.push_back(QString("Load visible=%1").arg(isVisible()));
    if (load_outer_width_twips > 0) {
      SetOuterWidthTwips(load_outer_width_twips);
      SetOuterHeightTwips(520 * 15);
    }
  }
  void Resize() override {
    events.push_back("Resize");
    resize_width = width();
  }
  void Unload() override {
    events.push_back("Unload");
    if (end_on_unload) End();
  }
};

TEST_F(ToolkitTest, FormLoadsBeforeShowingAndResizesOnShowAndOnEveryChange) {
  RecordingForm form(Form::Border::Sizable);
  EXPECT_FALSE(form.Loaded());
  form.Show();
  EXPECT_TRUE(form.Loaded());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.events, (std::vector<QString>{"Load visible=0", "Resize"}));
  form.SetOuterWidthTwips(9000);
  EXPECT_EQ(form.width(), 592);
  EXPECT_EQ(form.OuterWidthTwips(), 9000);
  EXPECT_EQ(form.resize_width, 592);
  EXPECT_EQ(form.events.size(), 3u);
  form.Show();  // already loaded: no second Load
  EXPECT_EQ(form.events.size(), 3u);
  form.close();
  EXPECT_EQ(form.events.back(), "Unload");
  EXPECT_EQ(form.events.size(), 4u);
}

// A control that counts its paints and shows the number it was last given.
class Counter : public QWidget {
 public:
  Counter(QWidget* parent, const QRect& place) : QWidget(parent) { setGeometry(place); }
  void Set(int value) {
    value_ = value;
    update();
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).drawText(rect(), Qt::AlignCenter, QString::number(value_));
  }

 private:
  int value_ = 0;
};

// The pixels of a form's backing store under a control, after the pending events.
QImage ShownOf(const QWidget& window, const QWidget& control) {
  QPaintDevice* device = window.backingStore()->paintDevice();
  if (device->devType() != QInternal::Image) return {};
  return static_cast<QImage*>(device)->copy(control.geometry()).convertToFormat(QImage::Format_RGB32);
}

// A control changed every millisecond: paced, the form paints it about once per screen frame and
// the screen ends up showing its last state; unpaced, every turn of the event loop paints it.
TEST_F(ToolkitTest, APacedFormPaintsOncePerFrameAndEndsShowingTheLastChange) {
  for (const bool paced : {true, false}) {
    RecordingForm form(Form::Border::Fixed);
    form.SetPaintPaced(paced);
    Counter* counter = new Counter(&form, QRect(10, 10, 60, 20));
    form.Show();
    ASSERT_TRUE(WaitFor([&] { return counter->paints > 0; }));
    QCoreApplication::processEvents();
    const double frame_ms = 1000.0 / form.screen()->refreshRate();
    const int before = counter->paints;
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 150) {
      counter->Set(++changes);
      QCoreApplication::processEvents();
      QThread::usleep(1000);
    }
    const int paints_while_changing = counter->paints - before;
    const qint64 elapsed = clock.elapsed();
    if (paced) {
      EXPECT_GE(paints_while_changing, 2);
      EXPECT_LE(paints_while_changing, elapsed / frame_ms + 2) << changes << " changes";
      EXPECT_LT(paints_while_changing, changes);
    } else {
      EXPECT_EQ(paints_while_changing, changes);
    }
    // Once the frame is due, the screen shows the last value.
    const QImage last = counter->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(WaitFor([&] { return ShownOf(form, *counter) == last; })) << paced;
    form.close();
  }
}

// A status that changes ten times a second is shown about four times a second, by the paints of
// the changes themselves; once the changes stop, the last one shows within a quarter second.
TEST_F(ToolkitTest, TheStatusBarShowsAChangingStatusFourTimesASecondAndEndsWithTheLast) {
  RecordingForm form(Form::Border::Fixed);
  form.AddBars("&Run");
  int count = 0, worked_out = 0;
  form.SetStatusSource([&] {
    ++worked_out;
    return QString("batch %1").arg(count);
  });
  form.Show();
  ASSERT_TRUE(WaitFor([&] { return worked_out > 0; }));
  const int before = worked_out;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) {
    ++count;
    form.StatusChanged();
    const qint64 next = clock.elapsed() + 100;
    while (clock.elapsed() < next)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_LE(worked_out - before, 6) << count << " changes";
  EXPECT_GE(worked_out - before, 3);
  QWidget* status = nullptr;
  for (QWidget* w : form.StatusBar()->findChildren<QWidget*>()) {
    if (w->property(kStatusProperty).toBool()) status = w;
  }
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(WaitFor([&] { return SpokenName(*status) == QString("batch %1").arg(count); }));
  EXPECT_EQ(form.StatusShown(), QString("batch %1").arg(count));  // read when asked, whenever
  form.close();
}

TEST_F(ToolkitTest, UnpacingAFormPaintsWhatItHeldBackAtOnce) {
  RecordingForm form(Form::Border::Fixed);
  form.SetPaintPaced(true);
  Counter* counter = new Counter(&form, QRect(10, 10, 60, 20));
  form.Show();
  ASSERT_TRUE(WaitFor([&] { return counter->paints > 0; }));
  // Changes right after a paint are held back until the frame is due.
  int held = -1;
  for (int value = 1; value < 100 && held < 0; ++value) {
    const int paints = counter->paints;
    counter->Set(value);
    QCoreApplication::processEvents();
    if (counter->paints == paints) held = paints;
  }
  ASSERT_GE(held, 0);
  form.SetPaintPaced(false);
  EXPECT_EQ(counter->paints, held + 1);
  EXPECT_EQ(ShownOf(form, *counter), counter->grab().toImage().convertToFormat(QImage::Format_RGB32));
  form.close();
}

TEST_F(ToolkitTest, FixedFormTakesItsSizeFromLoadAndCannotBeResized) {
  RecordingForm form(Form::Border::Fixed);
  form.load_outer_width_twips = 702 * 15;
  form.Show();
  EXPECT_EQ(form.size(), QSize(694, 492));
  EXPECT_EQ(form.OuterWidthTwips(), 702 * 15);
  EXPECT_EQ(form.OuterHeightTwips(), 520 * 15);
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.events, (std::vector<QString>{"Load visible=0", "Resize"}));
  EXPECT_EQ(form.resize_width, 694);
  form.resize(800, 600);
  EXPECT_EQ(form.size(), QSize(694, 492));
}

TEST_F(ToolkitTest, DockedControlsSpanTheirEdges) {
  RecordingForm form(Form::Border::Sizable);
  Canvas picNet(&form, QRect(168, 0, 439, 295));
  Canvas picError(&form, QRect(0, 295, 607, 97));
  form.DockControl(&picError, Form::Dock::Bottom);
  form.DockControl(&picNet, Form::Dock::Right);
  form.Show();
  EXPECT_EQ(picError.geometry(), QRect(0, 295, 607, 97));
  EXPECT_EQ(picNet.geometry(), QRect(168, 0, 439, 295));
  form.resize(700, 500);
  EXPECT_EQ(picError.geometry(), QRect(0, 403, 700, 97));
  EXPECT_EQ(picNet.geometry(), QRect(261, 0, 439, 403));
  picNet.resize(300, picNet.height());
  form.ApplyDocking();
  EXPECT_EQ(picNet.geometry(), QRect(400, 0, 300, 403));
  EXPECT_EQ(picNet.ScaleHeight(), 399);
}

TEST_F(ToolkitTest, EndClosesEveryFormOnceAndDoEventsReportsIt) {
  auto first = new RecordingForm(Form::Border::Fixed);
  auto second = new RecordingForm(Form::Border::Sizable);
  first->end_on_unload = true;  // like the XOR window: unloading ends the program
  first->Show();
  second->Show();
  auto tick = new Timer(second, 1, true);  // owned by the form
  EXPECT_TRUE(DoEvents());

  first->close();  // the user closes the window: Unload ends the program
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(DoEvents());
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(tick->Enabled());
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(std::count(first->events.begin(), first->events.end(), "Unload"), 1);
  EXPECT_EQ(std::count(second->events.begin(), second->events.end(), "Unload"), 1);
  End();  // a second end changes nothing
  EXPECT_EQ(ends, 1);
  delete first;
  delete second;
}

TEST_F(ToolkitTest, EndInsideAYieldStopsTheInterruptedHandler) {
  CommandButton closer(nullptr, "close", QRect(0, 0, 10, 10));
  QObject::connect(&closer, &QPushButton::clicked, [] { End(); });
  int steps = 0;
  Timer round(nullptr, 1, true);
  QObject::connect(&round, &QTimer::timeout, [&] {
    ++steps;
    QMetaObject::invokeMethod(
        &closer, [&] { closer.Press(); }, Qt::QueuedConnection);
    if (!DoEvents()) return;  // the queued press ends the program while we yield
    ++steps;
  });
  ASSERT_TRUE(WaitFor([&] { return Ended(); }));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(ToolkitTest, MessageBoxRecorderGetsTextAndTitle) {
  MsgBox("error");
  MsgBox("Left=0 Top=0 Right=0 Bottom=0", "The Rectangle specs are");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "error");
  EXPECT_EQ(boxes[0].second, "");
  EXPECT_EQ(boxes[1].second, "The Rectangle specs are");
}

}  // namespace
}  // namespace bw
