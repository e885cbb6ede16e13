/*
 * Drives whole XOR windows through saving, opening, dropping, importing and exporting, and checks
 * that what comes back matches what went out. The tests build Workbench objects, train them by
 * pressing the Train button, pass files through SessionFile and then compare the windows with each
 * other, or the bytes of WriteXorSession before and after. The fixture puts its own lambdas behind
 * the program-wide dialog, question and message hooks. A test therefore steers the next dialog by
 * setting save_as or answer before the call that opens it, and reads messages and questions
 * afterwards; both lists keep growing through a test.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "engine/network.h"
#include "runtime/random.h"
#include "session/fann.h"
#include "session/file_io.h"
#include "session/session.h"
#include "ui/program.h"
#include "ui/test_support.h"
#include "xor/main_form.h"

// GoogleTest finds this by the argument's namespace. QString lives in the global one, so the
// function has to stand outside bw; inside it, failed comparisons would no longer print readable
// text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// One window with its own engine and generator, as a run of the program has.
struct Workbench {
  // The seed is set before the form is built, so what the form draws from the generator depends on
  // the seed alone. Two workbenches with different seeds are therefore different runs.
  explicit Workbench(std::uint64_t seed) : net(random) {
    random.Replay(seed);
    form = std::make_unique<MainForm>(net, random);
    form->Show();
  }
  // The order of these members matters: net is constructed from random, and form, declared last,
  // is destroyed first, while the network and generator it was given still exist.
  Random random;
  Network net;
  std::unique_ptr<MainForm> form;
};

// What the user sees and what decides what comes next.
void ExpectSameWindow(MainForm& a, MainForm& b) {
  // Weights, biases and deltas are compared with exact equality, not within a tolerance: a session
  // has to bring back the same floats, since a tiny difference would grow over further rounds.
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(a.XorNet().XorHidden[n].Weights, b.XorNet().XorHidden[n].Weights);
    EXPECT_EQ(a.XorNet().XorHidden[n].Bias, b.XorNet().XorHidden[n].Bias);
    EXPECT_EQ(a.XorNet().XorHidden[n].Delta, b.XorNet().XorHidden[n].Delta);
  }
  EXPECT_EQ(a.XorNet().XorOut.Weights, b.XorNet().XorOut.Weights);
  EXPECT_EQ(a.XorNet().XorOut.Bias, b.XorNet().XorOut.Bias);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(a.lblNetOut[r]->Caption(), b.lblNetOut[r]->Caption());
  EXPECT_EQ(a.lblTotError->Caption(), b.lblTotError->Caption());
  EXPECT_EQ(a.lblLearnRate->Caption(), b.lblLearnRate->Caption());
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(a.List1->List(i), b.List1->List(i));
  for (int c = 0; c < 12; ++c)
    EXPECT_EQ(a.TrainData[c]->Text(), b.TrainData[c]->Text());
  EXPECT_EQ(a.RoundCount(), b.RoundCount());
  // The images are compared inside EXPECT_TRUE, so a failure reports the mismatch without trying
  // to print an image.
  EXPECT_TRUE(a.picError->Image() == b.picError->Image());
  EXPECT_TRUE(a.picNetork->Image() == b.picNetork->Image());
  EXPECT_TRUE(a.picNet->Image() == b.picNet->Image());
  // What hovering reports is not part of the picture, so two equal images could still differ here.
  // Three places on the chart and one on the XOR diagram are sampled.
  for (int x : {287, 280, 250})
    EXPECT_EQ(HoverAt(*a.picError, x, 10), HoverAt(*b.picError, x, 10));
  EXPECT_EQ(HoverAt(*a.picNetork, 200, 100), HoverAt(*b.picNetork, 200, 100));
}

// A drop as the window's file hears of it (offscreen, Qt delivers drops only during a real drag).
void Drop(MainForm& form, QDropEvent* drop) {
  // The call goes through QObject, where eventFilter is public, and the virtual call still reaches
  // the file object's own filter.
  static_cast<QObject&>(form.File()).eventFilter(&form, drop);
}

// Presses the button rather than calling the training code, so whatever is connected to the click
// runs too, the modified mark included. One press is one round: 60 presses and then 5 more bring a
// window to round 65.
void Rounds(MainForm& form, int count) {
  for (int i = 0; i < count; ++i)
    form.btnTrain->Press();
}

// Gives each test its own folder, its own settings and scripted answers to the dialogs. The hooks
// are static while the lambdas hold this fixture's address, so what SetUp installs TearDown must
// take out again.
class XorSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnded();
    // Closing a window ends the program through this handler; one that does nothing lets the test
    // carry on after a close.
    SetEndHandler([] {});
    SetMessageBoxHandler([this](const QString& text, const QString&) { messages << text; });
    // User settings in the native format go below the temporary folder, so a test neither reads
    // nor changes those of the person running it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    SessionFile::SetSaveDialog([this](QWidget*, const QString&) { return save_as; });
    // Records the question, then returns the scripted answer. The size of the list is how tests
    // prove that a question was asked, or was not.
    SessionFile::SetQuestion([this](QWidget*, const QString& text) {
      questions << text;
      return answer;
    });
  }
  // Empties the hooks before the fixture goes away; a handler left in place would write into a
  // destroyed object when a later test reached it.
  void TearDown() override {
    SetEndHandler({});
    SetMessageBoxHandler({});
    SessionFile::SetSaveDialog({});
    SessionFile::SetQuestion({});
    ResetEnded();
  }

  QTemporaryDir dir;
  QStringList messages;
  QStringList questions;
  // The path the save dialog returns. It is read at the moment of the call, so it can change
  // between two saves.
  QString save_as;
  // The button the question returns: 0 is Save, 1 is Discard, 2 is Cancel. It starts at Cancel, so
  // an open or close that asks unexpectedly is refused and the test notices.
  int answer = 2;
};

// The main promise: a saved session, opened in another run, goes on exactly as the first run
// does, through rounds, a new random network and an edited table.
TEST_F(XorSessionTest, OpeningASavedSessionContinuesBitForBit) {
  Workbench a(11);
  Rounds(*a.form, 40);
  // Draws new weights in the middle of the run, so the saved state can't be reproduced from the
  // seed's first network alone.
  a.form->btnReset->Press();
  Rounds(*a.form, 7);
  // Cells run row by row, three to a row: 5 is 1 * 3 + 2, the target of the second row.
  a.form->TrainData[5]->SetText("0.8");
  // Given without an extension on purpose: the path checked below shows that SaveAs adds .bwxor
  // itself.
  save_as = dir.filePath("run");
  ASSERT_TRUE(a.form->File().SaveAs());
  EXPECT_EQ(a.form->File().Path(), dir.filePath("run.bwxor"));
  EXPECT_EQ(a.form->File().StatusText(), "run.bwxor");

  Workbench b(999);  // another seed: the file brings the generator's state
  // Gives b a network, chart and error list of its own, which opening has to replace. As b was
  // never saved, opening asks nothing about these rounds.
  Rounds(*b.form, 3);
  ASSERT_TRUE(b.form->File().Open(dir.filePath("run.bwxor"))) << messages.join('\n').toStdString();
  EXPECT_TRUE(messages.isEmpty());
  // Compared once before any further training, so a value restored wrongly shows up here and not
  // as a drift many rounds later.
  ExpectSameWindow(*a.form, *b.form);
  EXPECT_FALSE(b.form->File().Modified());

  // Both windows take the same steps. The new network after the reset can agree only if the
  // generator's state came back too, since b started from another seed.
  for (Workbench* run : {&a, &b}) {
    Rounds(*run->form, 25);
    run->form->btnReset->Press();  // draws from the generator
    Rounds(*run->form, 10);
  }
  ExpectSameWindow(*a.form, *b.form);
  EXPECT_EQ(b.form->File().StatusText(), "run.bwxor (modified)");
}

// Every setting the Train menu changes goes through the file: save, reopen in another run, train on,
// and both windows agree value by value with the one that never saved.
TEST_F(XorSessionTest, EveryMenuSettingComesBackWithTheSession) {
  // Finds the entry by its exact text, the mnemonic's ampersand included. A text that matches
  // nothing fails the test, so a renamed entry can't turn a case into one that does nothing.
  const auto menu = [](MainForm& f, const QString& text) {
    for (QAction* a : f.TrainMenu()->actions()) {
      if (a->text() == text) return a->trigger();
    }
    ADD_FAILURE() << text.toStdString();
  };
  struct Case {
    const char* name;
    std::function<void(MainForm&)> set;
  };
  // Each case changes one setting or a short chain of them, after 20 rounds and before the save.
  // An ASSERT inside a lambda leaves just that lambda, and the case then runs on with its failure
  // recorded.
  const std::vector<Case> cases = {
      {"fixed learning rate", [](MainForm& f) { ASSERT_TRUE(f.SetFixedLearnRate(0.5)); }},
      {"fixed, then adaptive again",
       [](MainForm& f) {
         // Trains at a fixed rate first and then goes back to adaptive, for which std::nullopt
         // stands. The file must bring back both the mode and the rate that those three rounds
         // left.
         ASSERT_TRUE(f.SetFixedLearnRate(7));
         Rounds(f, 3);
         ASSERT_TRUE(f.SetFixedLearnRate(std::nullopt));
       }},
      {"XOR Table",
       [&](MainForm& f) {
         // Changes the first row's target, so that the XOR Table command has something to put
         // back.
         f.TrainData[2]->SetText("0.4");
         Rounds(f, 2);
         menu(f, "&XOR Table");
       }},
      {"Reset Weights", [&](MainForm& f) { menu(f, "&Reset Weights"); }},
      {"Create Engine Network", [&](MainForm& f) { menu(f, "C&reate Engine Network"); }},
      {"Copy to Engine",
       [&](MainForm& f) {
         menu(f, "C&reate Engine Network");
         menu(f, "C&opy to Engine");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbench a(11);
    Rounds(*a.form, 20);
    c.set(*a.form);
    save_as = dir.filePath("settings.bwxor");
    ASSERT_TRUE(a.form->File().SaveAs());
    Workbench b(77);
    // Moves b away from its starting state, so a value that the file failed to bring would show as
    // a difference.
    Rounds(*b.form, 5);
    ASSERT_TRUE(b.form->File().Open(save_as)) << messages.join('\n').toStdString();
    EXPECT_EQ(b.form->FixedLearnRate(), a.form->FixedLearnRate());
    EXPECT_EQ(b.form->StatusShown(),
              a.form->StatusShown().replace("settings.bwxor (modified)", "settings.bwxor"));
    for (Workbench* run : {&a, &b})
      Rounds(*run->form, 30);
    ExpectSameWindow(*a.form, *b.form);
    // Goes beyond what the window shows: the captured sessions also hold the engine's inputs and
    // targets and the generator's state.
    EXPECT_TRUE(SameSession(a.form->CaptureSession(), b.form->CaptureSession()));
    EXPECT_EQ(b.form->LearningCurvesData().Runs().back().note,
              a.form->LearningCurvesData().Runs().back().note);
  }
}

// A file of the first version holds no rate mode: it opens with the adaptive rate.
TEST_F(XorSessionTest, AFileWithoutTheRateModeOpensAdaptive) {
  Workbench a(11);
  ASSERT_TRUE(a.form->SetFixedLearnRate(0.5));
  Rounds(*a.form, 4);
  // Starts from a session written in the current format and takes out the rate mode, so the file
  // differs from a current one just in that key and in the version number.
  QJsonObject top = QJsonDocument::fromJson(WriteXorSession(a.form->CaptureSession())).object();
  top.remove("fixed_learn_rate");
  top["version"] = 1;
  QFile file(dir.filePath("old.bwxor"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(top).toJson());
  file.close();
  Workbench b(3);
  // The window has a fixed rate of its own before it opens the file. Were the absent key simply
  // skipped, this 2 would survive and the next check would fail.
  ASSERT_TRUE(b.form->SetFixedLearnRate(2));
  ASSERT_TRUE(b.form->File().Open(file.fileName())) << messages.join('\n').toStdString();
  EXPECT_EQ(b.form->FixedLearnRate(), std::nullopt);
  Rounds(*b.form, 1);
  // One adaptive round must move the rate off the 0.5 at which the saved run was held. The empty
  // note below says the same for the curves: the run is not labelled with a fixed rate.
  EXPECT_NE(b.net.LearnRate, 0.5);
  EXPECT_EQ(b.form->LearningCurvesData().Runs().back().note, "");
}

// An opened session is where Undo starts: a change made to the window before it never comes back
// into the session's network.
TEST_F(XorSessionTest, UndoReachesNoChangeMadeBeforeTheSessionWasOpened) {
  Workbench a(12);
  Rounds(*a.form, 10);
  save_as = dir.filePath("base.bwxor");
  ASSERT_TRUE(a.form->File().SaveAs());

  Workbench b(13);
  Rounds(*b.form, 4);
  const DiagramHit weight{DiagramHit::Kind::Line, 1, 0, 1};  // input 2 → hidden 1
  // Puts a hand edit on b's undo list before the file is opened; this is the change that must not
  // come back.
  ASSERT_TRUE(b.form->SetHandValue(weight, "0.75"));
  ASSERT_TRUE(b.form->File().Open(save_as));
  // The plain caption names no change, so there is nothing left to undo. Calling Undo all the same
  // must alter neither the window nor the modified mark.
  EXPECT_EQ(b.form->UndoCommand(), "&Undo");
  b.form->Undo();
  ExpectSameWindow(*a.form, *b.form);
  EXPECT_FALSE(b.form->File().Modified());
}

// Takes the written session as a snapshot and compares it after each refusal. Equal bytes mean
// that no part of the refused file was applied, which looking at a few captions would not show.
TEST_F(XorSessionTest, AFileThatCannotBeOpenedLeavesTheWindowAsItWas) {
  Workbench a(3);
  Rounds(*a.form, 5);
  const QByteArray before = WriteXorSession(a.form->CaptureSession());
  const QImage chart = a.form->picError->Image();

  QFile bad(dir.filePath("bad.bwxor"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(before.left(before.size() - 40));  // cut short
  bad.close();
  EXPECT_FALSE(a.form->File().Open(bad.fileName()));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Cannot open " + QDir::toNativeSeparators(bad.fileName()) +
                             ": the file ends before its JSON does (it is empty or cut short).");
  EXPECT_EQ(WriteXorSession(a.form->CaptureSession()), before);
  EXPECT_TRUE(a.form->picError->Image() == chart);
  // A refused file must not become the window's file either, or the next Save would write over it.
  EXPECT_TRUE(a.form->File().Path().isEmpty());

  // An encoder session dropped on the window: refused, naming the window that opens it.
  EncoderSession encoder;
  // The sizes agree with each other: 32 inputs give each of the 10 hidden neurons 32 weights, and
  // those 10 give each of the 5 outputs 10 weights. The refusal is then about the kind of session
  // and not about a malformed one.
  encoder.engine.hidden.assign(10, Neuron{0, std::vector<float>(32, 0.0f), 0, 0});
  encoder.engine.output.assign(5, Neuron{0, std::vector<float>(10, 0.0f), 0, 0});
  encoder.engine.inputs.assign(32, 0);
  encoder.engine.targets.assign(5, 0.0f);
  encoder.chart.height = 1;
  QFile other(dir.filePath("other.bwenc"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write(WriteEncoderSession(encoder));
  other.close();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(other.fileName())});
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  Drop(*a.form, &drop);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[1].endsWith(
      ": it is an encoder workbench session: open it in the encoder workbench (encoder-workbench)."));
  EXPECT_EQ(WriteXorSession(a.form->CaptureSession()), before);
}

// Covers the way in by mouse: the dropped URL has to lead to the same result as the Open command,
// including the entry at the head of the recent files.
TEST_F(XorSessionTest, ADroppedSessionOpens) {
  Workbench a(5);
  Rounds(*a.form, 4);
  save_as = dir.filePath("dropped.bwxor");
  ASSERT_TRUE(a.form->File().Save());  // never saved: Save asks for a name
  Workbench b(6);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(save_as)});
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  Drop(*b.form, &drop);
  EXPECT_TRUE(messages.isEmpty());
  ExpectSameWindow(*a.form, *b.form);
  EXPECT_EQ(b.form->File().RecentFiles().first(), save_as);
}

// Walks one window through Cancel, Save and Discard. The count of questions runs on through the
// test, from 1 after Cancel to 2 after Save and 3 after Discard, so a close that asked twice would
// show.
TEST_F(XorSessionTest, ClosingAsksOnlyAboutChangesToASavedSession) {
  {
    Workbench never(1);
    Rounds(*never.form, 2);
    EXPECT_TRUE(never.form->close());
    EXPECT_TRUE(questions.isEmpty()) << "a window never saved does not ask";
  }
  Workbench a(1);
  save_as = dir.filePath("kept.bwxor");
  ASSERT_TRUE(a.form->File().SaveAs());
  EXPECT_TRUE(a.form->close()) << "nothing changed since the save";
  EXPECT_TRUE(questions.isEmpty());

  ResetEnded();  // closing ended the program; the test goes on with the same window
  a.form->Show();
  Rounds(*a.form, 1);
  EXPECT_TRUE(a.form->File().Modified());
  answer = 2;  // Cancel
  EXPECT_FALSE(a.form->close());
  EXPECT_EQ(questions.size(), 1);
  EXPECT_TRUE(a.form->isVisible());

  answer = 0;  // Save
  EXPECT_TRUE(a.form->close());
  EXPECT_FALSE(a.form->File().Modified());
  QString error;
  // Read back from the disk and kept as the reference: it must equal the window now, and the file
  // must still equal it after the discarded change below.
  const std::optional<QByteArray> saved = ReadSmallFile(save_as, error);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, WriteXorSession(a.form->CaptureSession()));

  ResetEnded();
  a.form->Show();
  // A typed cell marks the session through its textChanged signal, without a round being trained.
  a.form->TrainData[0]->SetText("1");
  answer = 1;  // Discard
  EXPECT_TRUE(a.form->close());
  EXPECT_EQ(questions.size(), 3);
  EXPECT_EQ(*ReadSmallFile(save_as, error), *saved) << "discarded: the file is as it was";
}

// Every command that changes what a session saves marks it modified, so closing asks before the
// change is lost; a command that changes nothing saved leaves the mark off.
TEST_F(XorSessionTest, EveryChangeToWhatASessionSavesMarksItModified) {
  const DiagramHit weight{DiagramHit::Kind::Line, 1, 0, 1};  // input 2 → hidden 1
  const auto menu = [](MainForm& f, const QString& text) {
    for (QAction* a : f.TrainMenu()->actions()) {
      if (a->text() == text) return a->trigger();
    }
    ADD_FAILURE() << text.toStdString();
  };
  {
    // Makes the files to import from a window with another seed, so the imported weights differ
    // from those of the window under test.
    Workbench other(99);
    Rounds(*other.form, 7);
    QFile net(dir.filePath("other.net"));
    ASSERT_TRUE(net.open(QIODevice::WriteOnly));
    net.write(WriteFannNetwork({other.form->XorNet().XorHidden[0], other.form->XorNet().XorHidden[1]},
                               {other.form->XorNet().XorOut}));
    QFile csv(dir.filePath("other.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // Four rows of two inputs and a target. A target of 0.5 in each row sets the table apart from
    // the XOR one.
    csv.write("0,0,0.5\n0,1,0.5\n1,0,0.5\n1,1,0.5\n");
  }
  QString import;
  // The lambda refers to a local variable, so the hook must be emptied before this test returns;
  // the fixture's TearDown does not cover the open dialog.
  SessionFile::SetOpenDialog([&](QWidget*, const QString&) { return import; });
  // What before does goes into the saved file, so the mark seen after command can come from
  // command alone. Undo, for example, needs an edit to take back, and that edit is already saved.
  struct Case {
    const char* name;
    std::function<void(MainForm&)> before;  // done before the save
    std::function<void(MainForm&)> command;
    bool marks;
  };
  const auto nothing = [](MainForm&) {};
  const std::vector<Case> cases = {
      {"Train", nothing, [](MainForm& f) { f.btnTrain->Press(); }, true},
      {"a typed cell", nothing, [](MainForm& f) { f.TrainData[5]->SetText("0.7"); }, true},
      {"hand edit", nothing, [&](MainForm& f) { ASSERT_TRUE(f.SetHandValue(weight, "0.5")); }, true},
      {"Undo", [&](MainForm& f) { ASSERT_TRUE(f.SetHandValue(weight, "0.5")); },
       [](MainForm& f) { f.Undo(); }, true},
      {"Go Back", nothing, [](MainForm& f) { f.GoBackTo(3); }, true},
      {"Run Again", nothing, [](MainForm& f) { f.RunAgainFromSameStart(); }, true},
      {"fixed learning rate", nothing, [](MainForm& f) { ASSERT_TRUE(f.SetFixedLearnRate(0.5)); }, true},
      {"adaptive learning rate", [](MainForm& f) { ASSERT_TRUE(f.SetFixedLearnRate(0.5)); },
       [](MainForm& f) { ASSERT_TRUE(f.SetFixedLearnRate(std::nullopt)); }, true},
      {"the rate it has already", nothing,
       [](MainForm& f) { ASSERT_TRUE(f.SetFixedLearnRate(std::nullopt)); }, false},
      {"Apply", nothing, [](MainForm& f) { f.ApplyOneSample(2); }, true},
      {"Import network", nothing,
       [&](MainForm& f) {
         import = dir.filePath("other.net");
         // Import entries stand in the order in which they were added: the network is 0, the
         // training table is 1.
         f.File().ImportMenu->actions()[0]->trigger();
       },
       true},
      {"Import table", nothing,
       [&](MainForm& f) {
         import = dir.filePath("other.csv");
         f.File().ImportMenu->actions()[1]->trigger();
       },
       true},
      {"Reset Weights", nothing, [&](MainForm& f) { menu(f, "&Reset Weights"); }, true},
      {"XOR Table", [](MainForm& f) { f.TrainData[2]->SetText("0.3"); },
       [&](MainForm& f) { menu(f, "&XOR Table"); }, true},
      {"Create", nothing, [&](MainForm& f) { menu(f, "C&reate Engine Network"); }, true},
      {"Copy", nothing, [&](MainForm& f) { menu(f, "C&opy to Engine"); }, true},
      {"Explain Step opened", nothing, [](MainForm& f) { f.OpenExplainStep(); }, false},
      {"Learning Curves opened", nothing, [](MainForm& f) { f.ShowLearningCurves(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbench a(4);
    Rounds(*a.form, 6);
    c.before(*a.form);
    save_as = dir.filePath("marked.bwxor");
    ASSERT_TRUE(a.form->File().SaveAs());
    // The save has to clear the mark first. Otherwise a command that marks nothing would still
    // pass as one that does.
    ASSERT_FALSE(a.form->File().Modified());
    c.command(*a.form);
    // Checked in both directions: opening a tool window or setting the rate already in force must
    // leave the mark off, or closing would ask about nothing.
    EXPECT_EQ(a.form->File().Modified(), c.marks);
    EXPECT_EQ(a.form->File().StatusText(), c.marks ? "marked.bwxor (modified)" : "marked.bwxor");
  }
  SessionFile::SetOpenDialog({});
}

// A file that cannot be opened is read before anything is asked: the unsaved work is kept, and so
// is its mark, whatever the answer would have been.
TEST_F(XorSessionTest, ARefusedFileAsksNothingAndKeepsTheModifiedMark) {
  Workbench a(3);
  save_as = dir.filePath("work.bwxor");
  ASSERT_TRUE(a.form->File().SaveAs());
  // Trained after the save, so there is unsaved work at stake when the bad files are opened.
  Rounds(*a.form, 5);
  ASSERT_TRUE(a.form->File().Modified());
  const QByteArray before = WriteXorSession(a.form->CaptureSession());
  QFile bad(dir.filePath("bad.bwxor"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(before.left(before.size() / 2));
  bad.close();
  answer = 1;  // Discard, were it asked
  // One file is cut in half and the other does not exist. Both must fail before the question,
  // since asking first would let Discard give up the work for a file that can't be opened.
  for (const QString& path : {bad.fileName(), dir.filePath("missing.bwxor")}) {
    EXPECT_FALSE(a.form->File().Open(path));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(a.form->File().Modified());
    EXPECT_EQ(a.form->File().Path(), dir.filePath("work.bwxor"));
    EXPECT_EQ(WriteXorSession(a.form->CaptureSession()), before);
  }
  EXPECT_EQ(messages.size(), 2);
  // Quitting now still asks about the rounds.
  answer = 2;
  EXPECT_FALSE(a.form->close());
  EXPECT_EQ(questions.size(), 1);

  // A readable file is asked about once, and Discard opens it.
  Workbench other(8);
  Rounds(*other.form, 3);
  save_as = dir.filePath("other.bwxor");
  ASSERT_TRUE(other.form->File().SaveAs());
  answer = 1;
  // The same answer as before, but now with a good file: the count goes from 1 to 2, so the
  // question came exactly once.
  EXPECT_TRUE(a.form->File().Open(save_as));
  EXPECT_EQ(questions.size(), 2);
  ExpectSameWindow(*a.form, *other.form);
  EXPECT_FALSE(a.form->File().Modified());
}

// Continuous runs, the user presses Ctrl+O during a round and discards the work: the running round
// ends on the network it trained, then the file opens exactly as saved, at rest and unmodified.
TEST_F(XorSessionTest, OpeningDuringContinuousOpensTheFileAsSaved) {
  Workbench saved(8);
  Rounds(*saved.form, 3);
  // A fixed rate in the saved session shows later whether the running window's own adaptive mode
  // leaked into what was opened.
  ASSERT_TRUE(saved.form->SetFixedLearnRate(0.75));
  save_as = dir.filePath("three.bwxor");
  ASSERT_TRUE(saved.form->File().SaveAs());

  Workbench a(3);
  save_as = dir.filePath("running.bwxor");
  // Gives the window a file of its own. Without one it would count as never saved, and opening
  // would ask no question.
  ASSERT_TRUE(a.form->File().SaveAs());
  SessionFile::SetOpenDialog([&](QWidget*, const QString&) { return dir.filePath("three.bwxor"); });
  answer = 1;  // Discard
  a.form->continuous->Press();
  bool inside = false;
  // The next round's yield is where the key press is handled.
  ASSERT_TRUE(WaitFor([&] { return a.form->RoundCount() >= 2; }));
  // A timer with interval 0 fires whenever events are handled, so it also fires while a round
  // yields to the event loop, which is the moment this test needs.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (inside || !a.form->RoundRunning()) return;
    // Set before the trigger, because the action may handle events itself and the timer could then
    // fire again and open the file a second time.
    inside = true;
    a.form->File().OpenAction->trigger();  // what Ctrl+O runs
  });
  probe.start(0);
  // Waits for the path as well as the flag: the file is not taken until the running round has
  // ended, which may be after the trigger has returned.
  ASSERT_TRUE(WaitFor([&] { return inside && a.form->File().Path() == dir.filePath("three.bwxor"); }));
  probe.stop();
  SessionFile::SetOpenDialog({});
  // Lets events still queued run, so that a leftover continuous round would disturb the
  // comparisons below.
  QApplication::processEvents();
  EXPECT_EQ(questions.size(), 1);
  EXPECT_FALSE(a.form->tmrContinuous->Enabled());
  EXPECT_EQ(a.form->continuous->Caption(), "Continuous");
  EXPECT_FALSE(a.form->File().Modified());
  EXPECT_EQ(a.form->File().StatusText(), "three.bwxor");
  ExpectSameWindow(*a.form, *saved.form);
  EXPECT_EQ(a.form->FixedLearnRate(), 0.75);
  EXPECT_TRUE(SameSession(a.form->CaptureSession(), saved.form->CaptureSession()));
}

// In a window opened from a file, the chart offers going back to every round trained since, from
// the first; the file's own columns belong to no round kept and offer nothing.
TEST_F(XorSessionTest, GoBackIsOfferedForEveryRoundTrainedSinceTheFileOpened) {
  Workbench a(5);
  Rounds(*a.form, 60);
  save_as = dir.filePath("sixty.bwxor");
  ASSERT_TRUE(a.form->File().SaveAs());
  Workbench b(6);
  ASSERT_TRUE(b.form->File().Open(save_as));
  Rounds(*b.form, 5);
  // The newest round is drawn in the rightmost column, and each column to the left is one round
  // older.
  const int newest = static_cast<int>(b.form->picError->ScaleWidth()) - 1;
  // Sends a context menu event to the chart at column x and returns the entries of the menu that
  // opens, choosing the one named by pick if there is one.
  const auto chart_menu = [&](int x, const QString& pick = {}) {
    return PickFromPopup(
        [&] {
          const QPoint at(x + 2, 20);  // inside the border
          QContextMenuEvent event(QContextMenuEvent::Mouse, at, b.form->picError->mapToGlobal(at));
          QApplication::sendEvent(b.form->picError, &event);
        },
        pick);
  };
  const QString go_back = "&Go Back to This Round";
  // Ages 0 to 4 stand for rounds 65 down to 61, the five trained after the file was opened.
  for (int age = 0; age < 5; ++age) {
    SCOPED_TRACE(age);
    EXPECT_EQ(b.form->RoundInChartColumn(newest - age), 65 - age);
    EXPECT_TRUE(chart_menu(newest - age).contains(go_back));
  }
  EXPECT_FALSE(chart_menu(newest - 5).contains(go_back));  // round 60's column, from the file
  // Column newest - 4 holds round 65 - 4 = 61, the oldest round that can be gone back to.
  chart_menu(newest - 4, go_back);
  EXPECT_EQ(b.form->RoundCount(), 61);
  EXPECT_EQ(b.form->StatusShown().left(9), "round 61 ");
}

TEST_F(XorSessionTest, AFailedSaveKeepsTheFileAndSaysWhy) {
  Workbench a(2);
  save_as = dir.filePath("kept.bwxor");
  ASSERT_TRUE(a.form->File().SaveAs());
  Rounds(*a.form, 1);
  // The folder doesn't exist, so the file can't be created there.
  save_as = dir.filePath("no-such-folder/x.bwxor");
  EXPECT_FALSE(a.form->File().SaveAs());
  ASSERT_EQ(messages.size(), 1);
  // Only the beginning is fixed; the reason after the colon is left open.
  EXPECT_TRUE(messages[0].startsWith("Cannot save " + QDir::toNativeSeparators(save_as) + ": "));
  EXPECT_EQ(a.form->File().Path(), dir.filePath("kept.bwxor"));
  EXPECT_TRUE(a.form->File().Modified());
  // Lists plain files directly in the folder, so the settings folder does not count.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.bwxor"}) << "no temporary file";
}

TEST_F(XorSessionTest, NetworksAndTablesGoOutAndComeBackThroughTheExportAndImportCommands) {
  Workbench a(8);
  Rounds(*a.form, 20);
  SessionFile& file = a.form->File();
  // Export: Learning Curves, Network for FANN, Training Table; Import: the last two.
  ASSERT_EQ(file.ExportMenu->actions().size(), 3);
  ASSERT_EQ(file.ImportMenu->actions().size(), 2);
  save_as = dir.filePath("xor.net");
  file.ExportMenu->actions()[1]->trigger();
  save_as = dir.filePath("table.csv");
  // The same command runs twice and the extension chooses the format: .csv gives comma-separated
  // values, anything else FANN training data.
  file.ExportMenu->actions()[2]->trigger();
  save_as = dir.filePath("table.data");
  file.ExportMenu->actions()[2]->trigger();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  Workbench b(9);
  QString open;
  SessionFile::SetOpenDialog([&](QWidget*, const QString&) { return open; });
  open = dir.filePath("xor.net");
  b.form->File().ImportMenu->actions()[0]->trigger();
  // The numbers went through a text file and must still be the same floats, so exact equality is
  // asked for here as well.
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(b.form->XorNet().XorHidden[n].Weights, a.form->XorNet().XorHidden[n].Weights);
    EXPECT_EQ(b.form->XorNet().XorHidden[n].Bias, a.form->XorNet().XorHidden[n].Bias);
  }
  EXPECT_EQ(b.form->XorNet().XorOut.Weights, a.form->XorNet().XorOut.Weights);
  // An import brings weights and biases but no error terms, so the delta starts at 0 whatever b
  // had before.
  EXPECT_EQ(b.form->XorNet().XorOut.Delta, 0.0f);
  EXPECT_TRUE(b.form->File().Modified());

  for (const char* name : {"table.csv", "table.data"}) {
    // Overwrites the whole table first, so a cell that the import skipped would still read 7.
    for (TextBox* cell : b.form->TrainData)
      cell->SetText("7");
    open = dir.filePath(name);
    b.form->File().ImportMenu->actions()[1]->trigger();
    for (int c = 0; c < 12; ++c)
      EXPECT_EQ(b.form->TrainData[c]->Text(), a.form->TrainData[c]->Text()) << name;
  }

  // A cell that is no number: refused with its row and column, the table as it was.
  QFile bad(dir.filePath("bad.csv"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("0,0,0.1\n0,1,0.9\n1,0,x\n1,1,0.1\n");
  bad.close();
  open = bad.fileName();
  // The bad number stands in the third row, after two good ones. This 5 shows that the good rows
  // were not applied before the error was found.
  b.form->TrainData[0]->SetText("5");
  b.form->File().ImportMenu->actions()[1]->trigger();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0],
            "Cannot open " + QDir::toNativeSeparators(open) + ": row 3, target: \"x\" is not a number.");
  EXPECT_EQ(b.form->TrainData[0]->Text(), "5");
  // Cell 8 is 2 * 3 + 2, so the message has to name row 3 and its target, counting rows from 1.
  b.form->TrainData[8]->SetText("oops");
  save_as = dir.filePath("fails.csv");
  b.form->File().ExportMenu->actions()[2]->trigger();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], "Cannot export to " + QDir::toNativeSeparators(save_as) +
                             ": row 3, target: \"oops\" is not a number.");
  // A refused export must leave no file behind, not even an empty one.
  EXPECT_FALSE(QFile::exists(save_as));
  SessionFile::SetOpenDialog({});
}

// Ten saves leave s9 down to s2, with s1 and s0 pushed out. Opening s4 moves it to the front and
// does not add it twice: s4, s9, s8, s7, s6, s5, s3, s2. That is why s2 is still last at index 7.
TEST_F(XorSessionTest, RecentFilesKeepTheLastEightNewestFirst) {
  Workbench a(4);
  for (int i = 0; i < 10; ++i) {
    save_as = dir.filePath(QString("s%1.bwxor").arg(i));
    ASSERT_TRUE(a.form->File().SaveAs());
  }
  ASSERT_TRUE(a.form->File().Open(dir.filePath("s4.bwxor")));
  const QStringList recent = a.form->File().RecentFiles();
  ASSERT_EQ(recent.size(), 8);
  EXPECT_EQ(recent[0], dir.filePath("s4.bwxor"));
  EXPECT_EQ(recent[1], dir.filePath("s9.bwxor"));
  EXPECT_EQ(recent[7], dir.filePath("s2.bwxor"));
  EXPECT_EQ(a.form->File().RecentMenu->actions().size(), 8);
  EXPECT_EQ(a.form->File().RecentMenu->actions()[0]->text(), "&1 s4.bwxor");
}

}  // namespace
}  // namespace bw
