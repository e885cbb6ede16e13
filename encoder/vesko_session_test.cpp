#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "session/fann.h"
#include "session/session.h"
#include "ui/program.h"
#include "ui/test_support.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// One window of a repeatable run, its timers stopped so that the test presses the buttons.
struct Workbench {
  explicit Workbench(std::uint64_t seed) : net(random) {
    random.Replay(seed);
    form = std::make_unique<frmVesko>(net, random);
    form->Show();
    form->Timer1->SetEnabled(false);
    form->Timer2->SetEnabled(false);
  }
  // Batches as the timers run them: a frame of the diagram after every second batch.
  void Batches(int count) {
    for (int i = 0; i < count; ++i) {
      form->Command7->Press();
      if (i % 2 == 1) form->Command2->Press();
    }
  }
  Random random;
  Network net;
  std::unique_ptr<frmVesko> form;
};

void ExpectSameWindow(Workbench& a, Workbench& b) {
  ASSERT_EQ(a.net.HiddenLayer.size(), b.net.HiddenLayer.size());
  for (std::size_t i = 0; i < a.net.HiddenLayer.size(); ++i) {
    EXPECT_EQ(a.net.HiddenLayer[i].Weights, b.net.HiddenLayer[i].Weights);
    EXPECT_EQ(a.net.HiddenLayer[i].Bias, b.net.HiddenLayer[i].Bias);
  }
  for (std::size_t k = 0; k < a.net.OutputLayer.size(); ++k) {
    EXPECT_EQ(a.net.OutputLayer[k].Weights, b.net.OutputLayer[k].Weights);
    EXPECT_EQ(a.net.OutputLayer[k].Bias, b.net.OutputLayer[k].Bias);
  }
  EXPECT_EQ(a.net.LearnRate, b.net.LearnRate);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a.form->List1->List(i), b.form->List1->List(i));
  EXPECT_EQ(a.form->lblError->Caption(), b.form->lblError->Caption());
  EXPECT_TRUE(a.form->PicError->Image() == b.form->PicError->Image());
  EXPECT_TRUE(a.form->picNet->Image() == b.form->picNet->Image());
  const int right = a.form->PicError->Image().width() - 1;
  for (int x : {right, right - 5})
    EXPECT_EQ(HoverAt(*a.form->PicError, x, 5), HoverAt(*b.form->PicError, x, 5));
}

class VeskoSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([this](const QString& text, const QString&) { messages << text; });
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    SessionFile::SetSaveDialog([this](QWidget*, const QString&) { return save_as; });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    SessionFile::SetSaveDialog({});
  }

  QTemporaryDir dir;
  QStringList messages;
  QString save_as;
};

// Saved under a seed and opened in a run of another seed, the encoder trains on exactly as the
// first run does: the file holds the generator and its replay clock.
TEST_F(VeskoSessionTest, OpeningASavedSessionContinuesBitForBit) {
  Workbench a(21);
  a.Batches(60);
  save_as = dir.filePath("run.bwenc");
  ASSERT_TRUE(a.form->File().SaveAs());

  Workbench b(5);
  b.Batches(3);
  ASSERT_TRUE(b.form->File().Open(save_as)) << messages.join('\n').toStdString();
  ExpectSameWindow(a, b);

  a.Batches(50);
  b.Batches(50);
  ExpectSameWindow(a, b);
  a.form->Command1->Press();  // a new random network, drawn from the generator
  b.form->Command1->Press();
  a.Batches(10);
  b.Batches(10);
  ExpectSameWindow(a, b);
}

// A session saved while paused, at a speed and after a restart reopens as it was saved: paused (its
// timers stay off), at that speed, unmodified, with its restart note; and it trains on as the saved
// window does, value by value. Every run setting the Run menu changes goes through the file.
TEST_F(VeskoSessionTest, RunSettingsComeBackWithTheSession) {
  struct Case {
    const char* name;
    bool paused;
    int speed;
  };
  const Case cases[] = {{"paused at 5x", true, 5}, {"running at 2x", false, 2}, {"paused at 1x", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbench a(8);  // its first network learns and restarts at batch 268
    a.Batches(300);
    a.form->SetSpeed(c.speed);
    a.form->SetPaused(c.paused);
    a.form->Timer1->SetEnabled(false);  // the test runs the batches
    a.form->Timer2->SetEnabled(false);
    save_as = dir.filePath("run.bwenc");
    ASSERT_TRUE(a.form->File().SaveAs());

    Workbench b(3);
    b.form->Timer1->SetEnabled(true);  // a window running as usual, at speed 1
    b.form->Timer2->SetEnabled(true);
    ASSERT_TRUE(b.form->File().Open(save_as)) << messages.join('\n').toStdString();
    EXPECT_EQ(b.form->Paused(), c.paused);
    EXPECT_EQ(b.form->Timer1->Enabled(), !c.paused);
    EXPECT_EQ(b.form->Timer2->Enabled(), !c.paused);
    EXPECT_EQ(b.form->Speed(), c.speed);
    EXPECT_EQ(b.form->Timer1->Interval(), 100 / c.speed);
    EXPECT_EQ(b.form->StatusShown(),
              QString::fromUtf8("batch 300 \u00b7 restart 1 at batch 268%1 \u00b7 run.bwenc")
                  .arg(c.paused ? QString::fromUtf8(" \u00b7 paused") : QString()));
    if (c.paused) {
      // Paused, nothing runs: the window stays as opened, and unmodified.
      QEventLoop wait;
      QTimer::singleShot(300, &wait, &QEventLoop::quit);
      wait.exec();
      EXPECT_EQ(b.form->BatchCount(), 300);
      EXPECT_FALSE(b.form->File().Modified());
    }
    b.form->Timer1->SetEnabled(false);
    b.form->Timer2->SetEnabled(false);
    ASSERT_EQ(b.form->BatchCount(), 300);
    a.Batches(40);
    b.Batches(40);
    ExpectSameWindow(a, b);
    EXPECT_TRUE(SameSession(a.form->CaptureSession(), b.form->CaptureSession()));
  }
}

// Every command that changes what a session saves marks it modified; one that changes nothing
// saved leaves the mark off.
TEST_F(VeskoSessionTest, EveryChangeToWhatASessionSavesMarksItModified) {
  {
    Workbench other(99);
    other.Batches(4);
    QFile net(dir.filePath("other.net"));
    ASSERT_TRUE(net.open(QIODevice::WriteOnly));
    net.write(WriteFannNetwork(other.net.HiddenLayer, other.net.OutputLayer));
  }
  SessionFile::SetOpenDialog([this](QWidget*, const QString&) { return dir.filePath("other.net"); });
  const auto menu = [](frmVesko& f, const QString& text) {
    emit f.RunMenu()->aboutToShow();  // as opening the menu does
    for (QAction* a : f.RunMenu()->actions()) {
      if (a->text() == text) return a->trigger();
    }
    ADD_FAILURE() << text.toStdString();
  };
  struct Case {
    const char* name;
    std::function<void(Workbench&)> before;  // done before the save
    std::function<void(Workbench&)> command;
    bool marks;
  };
  const auto nothing = [](Workbench&) {};
  const std::vector<Case> cases = {
      {"a batch", nothing, [](Workbench& w) { w.Batches(1); }, true},
      {"Make Net", nothing, [&](Workbench& w) { menu(*w.form, "&Make Net"); }, true},
      {"Test Net", nothing, [&](Workbench& w) { menu(*w.form, "&Test Net"); }, true},
      {"Pause", nothing, [&](Workbench& w) { menu(*w.form, "&Pause"); }, true},
      {"Resume", [](Workbench& w) { w.form->SetPaused(true); },
       [&](Workbench& w) { menu(*w.form, "&Pause"); }, true},
      {"Step One Batch", [](Workbench& w) { w.form->SetPaused(true); },
       [&](Workbench& w) { menu(*w.form, "&Step One Batch"); }, true},
      {"Speed", nothing, [](Workbench& w) { w.form->SetSpeed(10); }, true},
      {"the speed it has already", nothing, [](Workbench& w) { w.form->SetSpeed(1); }, false},
      {"Go Back", nothing, [](Workbench& w) { w.form->GoBackTo(4); }, true},
      {"Undo", [](Workbench& w) { w.form->GoBackTo(4); }, [](Workbench& w) { w.form->Undo(); }, true},
      {"Run Again", nothing, [](Workbench& w) { w.form->RunAgainFromSameStart(); }, true},
      {"Import network", nothing, [](Workbench& w) { w.form->File().ImportMenu->actions()[0]->trigger(); },
       true},
      {"Learning Curves opened", nothing, [](Workbench& w) { w.form->ShowLearningCurves(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbench w(6);
    w.Batches(8);
    c.before(w);
    w.form->Timer1->SetEnabled(false);  // the test runs the batches
    w.form->Timer2->SetEnabled(false);
    save_as = dir.filePath("marked.bwenc");
    ASSERT_TRUE(w.form->File().SaveAs());
    ASSERT_FALSE(w.form->File().Modified());
    c.command(w);
    EXPECT_EQ(w.form->File().Modified(), c.marks);
  }
  SessionFile::SetOpenDialog({});
}

TEST_F(VeskoSessionTest, AnXorSessionIsRefusedNamingItsWindow) {
  Workbench a(1);
  a.Batches(4);
  const QByteArray before = WriteEncoderSession(a.form->CaptureSession());
  XorSession x;
  for (Neuron& n : x.xor_net)
    n.Weights = {0, 0};
  x.engine = {{Neuron{0, {0, 0}, 0, 0}, Neuron{0, {0, 0}, 0, 0}}, {Neuron{0, {0, 0}, 0, 0}}, {0, 0}, {0}};
  x.chart.height = 1;
  QFile file(dir.filePath("xor.bwxor"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(WriteXorSession(x));
  file.close();
  EXPECT_FALSE(a.form->File().Open(file.fileName()));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(
      messages[0].endsWith(": it is an XOR workbench session: open it in the XOR workbench (xor-workbench)."))
      << messages[0].toStdString();
  EXPECT_EQ(WriteEncoderSession(a.form->CaptureSession()), before);
}

}  // namespace
}  // namespace bw
