// The XOR window's menu bar, status bar and Explain Step, driven through the real window.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/random.h"
#include "ui/accessible.h"
#include "ui/color.h"
#include "ui/help_windows.h"
#include "ui/learning_curves.h"
#include "ui/net_diagram.h"
#include "ui/program.h"
#include "ui/test_support.h"
#include "xor/explain_step.h"
#include "xor/main_form.h"
#include "xor/output_map_window.h"

namespace bw {
namespace {

QStringList Titles(const QList<QAction*>& actions) {
  QStringList titles;
  for (const QAction* a : actions) {
    if (!a->isSeparator()) titles << a->text();
  }
  return titles;
}

QAction* Find(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

class ExplainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnded();
    SetEndHandler([] {});
    SetMessageBoxHandler([](const QString&, const QString&) {});
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    SetEndHandler({});
    SetMessageBoxHandler({});
    ResetEnded();
  }

  XorNeurons Network() { return {form->XorNet().XorHidden[0], form->XorNet().XorHidden[1], form->XorNet().XorOut}; }

  Random random{2024};
  bw::Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(ExplainWindowTest, MenusAndStatusBar) {
  EXPECT_EQ(Titles(form->MenuBar()->actions()), (QStringList{"&File", "&Edit", "&View", "&Train", "&Help"}));
  for (QMenu* menu : {form->FileMenu(), form->EditMenu(), form->ViewMenu(), form->TrainMenu(), form->HelpMenu()})
    ASSERT_NE(menu, nullptr);
  // Quit stays last in File, whatever is added later.
  form->FileMenu()->addAction("Open Session");
  QAction* quit = form->FileMenu()->actions().back();
  EXPECT_EQ(quit->text(), "&Quit");
  EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(Find(form->ViewMenu(), QString::fromUtf8("&Explain Step\u2026"))->shortcut(), QKeySequence("Ctrl+E"));

  EXPECT_EQ(form->StatusShown(), QString::fromUtf8("round 0 \u00b7 learning rate 4.0000"));
  form->btnTrain->Press();
  const QString rate = QString::fromStdString(FormatNumber(net.LearnRate, "##.0000"));
  EXPECT_EQ(form->StatusShown(), QString::fromUtf8("round 1 \u00b7 learning rate %1").arg(rate));
  form->continuous->Press();
  form->SetStatusExtra("xor.session");
  EXPECT_EQ(form->StatusShown(),
            QString::fromUtf8("round 1 \u00b7 learning rate %1 \u00b7 continuous \u00b7 xor.session").arg(rate));
  form->continuous->Press();

  // The bars lie beside the designed area, not over it: the window shows the area's own pixels.
  QApplication::processEvents();
  // The status bar works its text out when it paints: what it shows and says is what is read.
  QWidget* status = nullptr;
  for (QWidget* w : form->StatusBar()->findChildren<QWidget*>()) {
    if (w->property(kStatusProperty).toBool()) status = w;
  }
  ASSERT_NE(status, nullptr);
  const QString expected = QString::fromUtf8("round 1 \u00b7 learning rate %1 \u00b7 xor.session").arg(rate);
  EXPECT_TRUE(QTest::qWaitFor([&] { return SpokenName(*status) == expected; }, 2000))
      << SpokenName(*status).toStdString();
  const QImage whole = form->grab().toImage();
  const QImage area = form->Area()->grab().toImage();
  EXPECT_EQ(whole.copy(form->Area()->geometry()), area);

  // Copy Picture for each picture from the Edit menu.
  QMenu* copy = Find(form->EditMenu(), "Copy &Picture")->menu();
  ASSERT_NE(copy, nullptr);
  Find(copy, "Error Chart")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), form->picError->Image());
}

TEST_F(ExplainWindowTest, OpensOnTheNextRoundsFirstSampleWithTheEnginesNumbers) {
  // Before the first round every row errs by twice |target − output|; the worst sorts last.
  form->btnTest->Press();
  int worst = 0;
  for (int r = 1; r < 4; ++r) {
    if (form->lblNetOut[r]->Caption() + QString::number(r) >= form->lblNetOut[worst]->Caption() + QString::number(worst))
      worst = r;
  }
  const XorNeurons start = Network();
  form->OpenExplainStep();
  ExplainWindow* w = form->ExplainStep();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Row(), worst + 1);
  const double cells[4][3] = {{0, 0, 0.1}, {0, 1, 0.9}, {1, 0, 0.9}, {1, 1, 0.1}};
  const double* c = cells[worst];
  // The learning rate 0 of a reset network trains at 4, as the first round does.
  EXPECT_EQ(w->WorkedText().toStdString(), ExplainText(ExplainSample(start, 4, worst + 1, c[0], c[1], c[2])));
  EXPECT_EQ(w->StageCount(), 13);

  // Next, Back and the arrow keys move through the stages; the diagram lights the stage's elements.
  EXPECT_FALSE(w->back->isEnabled());
  w->next->click();
  EXPECT_EQ(w->Stage(), 1);
  w->activateWindow();
  w->lines->setFocus();
  QApplication::processEvents();
  QTest::keyClick(w->lines, Qt::Key_Right);
  EXPECT_EQ(w->Stage(), 2);
  w->SetStage(5);  // the error: the output's bias disc alone is lit
  const Box lit = BoxOf(w->diagram->Image(), kYellow);
  ASSERT_GT(lit.count, 0);
  EXPECT_NEAR(lit.CentreX(), std::round(w->diagram->ScaleWidth() * 0.85), 2);
  EXPECT_NEAR(lit.CentreY(), std::round(w->diagram->ScaleHeight() * 0.5), 2);
  w->back->click();
  EXPECT_EQ(w->Stage(), 4);
  QTest::keyClick(w->lines, Qt::Key_Left);
  EXPECT_EQ(w->Stage(), 3);

  // Another row, chosen by hand.
  w->SetRow(2);
  EXPECT_EQ(w->WorkedText().toStdString(), ExplainText(ExplainSample(start, 4, 2, 0, 1, 0.9)));
  w->copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w->WorkedText());
}

TEST_F(ExplainWindowTest, FollowsTheRoundsAndAppliesOneSample) {
  form->OpenExplainStep();
  ExplainWindow* w = form->ExplainStep();
  form->btnTrain->Press();
  w->ShowPending();
  // It shows the last sample of the round, which leaves the network as the round left it.
  ASSERT_TRUE(w->Sample());
  const XorNeurons now = Network();
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(w->Sample()->after[n].Weights, now[n].Weights) << n;
    EXPECT_EQ(w->Sample()->after[n].Bias, now[n].Bias) << n;
    EXPECT_EQ(w->Sample()->after[n].Delta, now[n].Delta) << n;
  }
  EXPECT_TRUE(w->heading->text().startsWith("The last sample of round 1"));

  // Apply trains exactly one sample of the row shown: a replica does the same.
  const int row = w->Row();
  const double cells[4][3] = {{0, 0, 0.1}, {0, 1, 0.9}, {1, 0, 0.9}, {1, 1, 0.1}};
  bw::Network engine(random);
  engine.DimensionNet(2, 2, 1);
  engine.LearnRate = net.LearnRate;
  XorNetwork replica(engine);
  replica.XorHidden = form->XorNet().XorHidden;
  replica.XorOut = form->XorNet().XorOut;
  replica.XorTrainSample(cells[row - 1][0], cells[row - 1][1], cells[row - 1][2]);
  const QImage chart = form->picError->Image();
  w->apply->click();
  EXPECT_EQ(form->XorNet().XorOut.Weights, replica.XorOut.Weights);
  EXPECT_EQ(form->XorNet().XorHidden[0].Bias, replica.XorHidden[0].Bias);
  EXPECT_EQ(form->RoundCount(), 1);
  EXPECT_EQ(form->picError->Image(), chart);  // no chart column
  // Tested and drawn again as the end of a round: the learning rate follows the total error.
  EXPECT_EQ(net.LearnRate, LeadingNumber(form->lblTotError->Caption().toStdString()) + static_cast<double>(0.3f));
}

TEST_F(ExplainWindowTest, ARowThatIsNoNumberAndADivergedNetwork) {
  for (int cell : {2, 5, 8, 11})
    form->TrainData[cell]->SetText("x");
  form->OpenExplainStep();
  ExplainWindow* w = form->ExplainStep();
  EXPECT_FALSE(w->Sample());
  EXPECT_FALSE(w->apply->isEnabled());
  EXPECT_TRUE(w->heading->text().contains("cannot be trained"));
  EXPECT_EQ(w->WorkedText(), "");

  form->btnXOR->Press();
  form->XorNet().XorOut.Bias = std::numeric_limits<float>::infinity();
  form->btnReset->Press();  // a fresh network for the table...
  form->XorNet().XorOut.Bias = std::numeric_limits<float>::infinity();
  form->OpenExplainStep();  // ...then one that has gone to infinity
  EXPECT_TRUE(w->WorkedText().contains("The network has diverged"));
  EXPECT_TRUE(w->WorkedText().contains("Infinity"));
}

TEST_F(ExplainWindowTest, HandEditsSetRefuseAndUndo) {
  int messages = 0;
  SetMessageBoxHandler([&messages](const QString&, const QString&) { ++messages; });
  const DiagramHit weight{DiagramHit::Kind::Line, 1, 0, 1};  // input 2 → hidden 1
  const float old = form->XorNet().XorHidden[0].Weights[1];
  EXPECT_TRUE(form->SetHandValue(weight, "0.75"));
  EXPECT_EQ(form->XorNet().XorHidden[0].Weights[1], 0.75f);
  for (const char* bad : {"abc", "", "nan", "inf", "-Infinity", "1e999", "0.5x"}) {
    EXPECT_FALSE(form->SetHandValue(weight, bad)) << bad;
    EXPECT_EQ(form->XorNet().XorHidden[0].Weights[1], 0.75f) << bad;
  }
  EXPECT_EQ(messages, 7);

  // A double-click on the output's bias disc opens the editor; Escape cancels, Enter sets.
  const int x = static_cast<int>(std::round(form->picNetork->ScaleWidth() * 0.85));
  const int y = static_cast<int>(std::round(form->picNetork->ScaleHeight() * 0.5));
  const float bias = form->XorNet().XorOut.Bias;
  form->activateWindow();
  QTest::mouseDClick(form->picNetork, Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, y + 2));
  ASSERT_NE(form->HandEditor(), nullptr);
  EXPECT_EQ(form->HandEditor()->text().toStdString(), SingleText(bias));
  QTest::keyClick(form->HandEditor(), Qt::Key_Escape);
  EXPECT_EQ(form->HandEditor(), nullptr);
  EXPECT_EQ(form->XorNet().XorOut.Bias, bias);
  QTest::mouseDClick(form->picNetork, Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, y + 2));
  ASSERT_NE(form->HandEditor(), nullptr);
  form->HandEditor()->setText("-1.5");
  QTest::keyClick(form->HandEditor(), Qt::Key_Return);
  EXPECT_EQ(form->XorNet().XorOut.Bias, -1.5f);
  // The diagram is drawn again: a negative bias is a red disc.
  EXPECT_EQ(FromQColor(form->picNetork->Image().pixelColor(x, y)), kRed);

  // Undo takes the edits back one at a time.
  form->Undo();
  EXPECT_EQ(form->XorNet().XorOut.Bias, bias);
  form->Undo();
  EXPECT_EQ(form->XorNet().XorHidden[0].Weights[1], old);
  form->Undo();  // nothing left: nothing changes
  EXPECT_EQ(form->XorNet().XorHidden[0].Weights[1], old);
}

// Enter on a line of Explain Step that works out a weight or bias edits that value of the window's
// network, as a double-click on the diagram does.
TEST_F(ExplainWindowTest, EnterOnAValueInExplainStepSetsIt) {
  form->OpenExplainStep();
  ExplainWindow* w = form->ExplainStep();
  while (w->Stage() + 1 < w->StageCount() && w->Sample() && ExplainStages(*w->Sample())[w->Stage()].title != "Output weights")
    w->SetStage(w->Stage() + 1);
  ASSERT_EQ(ExplainStages(*w->Sample())[w->Stage()].title, "Output weights");
  // The heading line names no value: Enter does nothing.
  w->lines->setFocus();
  w->lines->setCurrentRow(0);
  QTest::keyClick(w->lines, Qt::Key_Return);
  EXPECT_EQ(form->HandEditor(), nullptr);
  // The bias line: the editor shows the network's value; Escape cancels, Enter sets.
  const int bias_line = 3;
  ASSERT_TRUE(w->lines->item(bias_line)->text().startsWith("bias = "));
  EXPECT_EQ(w->ValueOfLine(bias_line), (DiagramHit{DiagramHit::Kind::Disc, 2, 0, 0}));
  const float bias = form->XorNet().XorOut.Bias;
  w->lines->setCurrentRow(bias_line);
  QTest::keyClick(w->lines, Qt::Key_Return);
  ASSERT_NE(form->HandEditor(), nullptr);
  EXPECT_EQ(form->HandEditor()->parentWidget(), w->lines->viewport());
  EXPECT_EQ(form->HandEditor()->text().toStdString(), SingleText(bias));
  QTest::keyClick(form->HandEditor(), Qt::Key_Escape);
  EXPECT_EQ(form->HandEditor(), nullptr);
  EXPECT_EQ(form->XorNet().XorOut.Bias, bias);
  EXPECT_TRUE(w->isVisible()) << "Escape closed the editor, not the window";
  QTest::keyClick(w->lines, Qt::Key_Return);
  ASSERT_NE(form->HandEditor(), nullptr);
  form->HandEditor()->setText("nan");  // refused: the editor stays and nothing changes
  QTest::keyClick(form->HandEditor(), Qt::Key_Return);
  ASSERT_NE(form->HandEditor(), nullptr);
  EXPECT_EQ(form->XorNet().XorOut.Bias, bias);
  form->HandEditor()->setText("-1.25");
  QTest::keyClick(form->HandEditor(), Qt::Key_Return);
  EXPECT_EQ(form->HandEditor(), nullptr);
  EXPECT_EQ(form->XorNet().XorOut.Bias, -1.25f);
  // The window works the step out again from the edited network, on the same stage and line.
  w->ShowPending();
  EXPECT_EQ(w->Sample()->before[2].Bias, -1.25f);
  EXPECT_EQ(w->lines->currentRow(), bias_line);
  form->Undo();
  EXPECT_EQ(form->XorNet().XorOut.Bias, bias);
}

// Esc and Ctrl+W close Help and every companion window, from whichever control has the keyboard.
TEST_F(ExplainWindowTest, EscapeAndCtrlWCloseHelpAndEveryCompanion) {
  struct Case {
    const char* name;
    std::function<QWidget*()> open;
  };
  const std::vector<Case> cases = {
      {"Explain Step",
       [&] {
         form->OpenExplainStep();
         return form->ExplainStep();
       }},
      {"Output Map",
       [&] {
         Find(form->ViewMenu(), "&Output Map")->trigger();
         return static_cast<QWidget*>(form->findChild<OutputMapWindow*>());
       }},
      {"Learning Curves",
       [&] {
         form->ShowLearningCurves();
         return static_cast<QWidget*>(form->LearningCurvesWindow());
       }},
      {"Reading the Pictures",
       [&] {
         Find(form->HelpMenu(), "&Reading the Pictures")->trigger();
         return static_cast<QWidget*>(form->findChild<LegendWindow*>());
       }},
  };
  for (const Case& c : cases) {
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
      SCOPED_TRACE(std::string(c.name) + " " + QKeySequence(key).toString().toStdString());
      QWidget* w = c.open();
      ASSERT_NE(w, nullptr);
      ASSERT_NE(w, form.get());
      MakeActive(*w);
      ASSERT_TRUE(w->isVisible());
      QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
      QTest::keyClick(focus, key.key(), key.keyboardModifiers());
      EXPECT_FALSE(w->isVisible());
      EXPECT_TRUE(form->isVisible());
    }
  }
}

// Every shortcut of the window's menus works while a training cell has the keyboard: the cell's own
// editing keys (Ctrl+E moves to the line's end) give way. Ctrl+Z undoes the cell's own typing first.
TEST_F(ExplainWindowTest, EveryWindowShortcutWorksFromATrainingCell) {
  QTemporaryDir dir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
  QStringList dialogs;
  SessionFile::SetOpenDialog([&](QWidget*, const QString&) {
    dialogs << "open";
    return QString();
  });
  SessionFile::SetSaveDialog([&](QWidget*, const QString&) {
    dialogs << "save";
    return QString();
  });
  bool ended = false;
  SetEndHandler([&] { ended = true; });
  form->btnTrain->Press();
  ASSERT_TRUE(form->SetHandValue(DiagramHit{DiagramHit::Kind::Disc, 2, 0, -1}, "0.25"));
  struct Case {
    QKeyCombination key;
    std::function<bool()> happened;
  };
  const std::vector<Case> cases = {
      {Qt::CTRL | Qt::Key_E, [&] { return form->ExplainStep() && form->ExplainStep()->isVisible(); }},
      {Qt::CTRL | Qt::Key_M, [&] { return form->findChild<OutputMapWindow*>() != nullptr; }},
      {Qt::CTRL | Qt::Key_L,
       [&] { return form->LearningCurvesWindow() && form->LearningCurvesWindow()->isVisible(); }},
      {QKeyCombination(Qt::Key_F1), [&] { return form->findChild<LegendWindow*>() != nullptr; }},
      {Qt::CTRL | Qt::Key_Z, [&] { return form->XorNet().XorOut.Bias != 0.25f; }},
      {Qt::CTRL | Qt::Key_O, [&] { return dialogs == QStringList{"open"}; }},
      {Qt::CTRL | Qt::Key_S,
       [&] {
         return dialogs == QStringList{"open", "save"};
       }},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_S,
       [&] {
         return dialogs == QStringList{"open", "save", "save"};
       }},
      {Qt::CTRL | Qt::Key_Q, [&] { return ended || !form->isVisible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    MakeActive(*form);
    TextBox* cell = form->TrainData[4];
    cell->setFocus();
    ASSERT_TRUE(WaitFor([&] { return cell->hasFocus(); }));
    QTest::keyClick(cell, c.key.key(), c.key.keyboardModifiers());
    EXPECT_TRUE(c.happened());
    EXPECT_EQ(cell->text(), "1");
  }
  // Typing in a cell, then Ctrl+Z: the cell's own undo.
  ResetEnded();
  form->Show();
  MakeActive(*form);
  TextBox* cell = form->TrainData[2];
  cell->setFocus();
  ASSERT_TRUE(WaitFor([&] { return cell->hasFocus(); }));
  cell->selectAll();
  QTest::keyClicks(cell, "0.3");
  ASSERT_TRUE(form->SetHandValue(DiagramHit{DiagramHit::Kind::Disc, 2, 0, -1}, "0.5"));
  QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cell->text(), "0.1");
  EXPECT_EQ(form->XorNet().XorOut.Bias, 0.5f);
  SessionFile::SetOpenDialog({});
  SessionFile::SetSaveDialog({});
}

TEST_F(ExplainWindowTest, HelpReadsThePicturesWithTheDiagramsOwnDrawing) {
  QAction* read = Find(form->HelpMenu(), "&Reading the Pictures");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->shortcut(), QKeySequence(QKeySequence::HelpContents));
  EXPECT_NE(Find(form->HelpMenu(), "&About"), nullptr);
  EXPECT_EQ(form->findChild<LegendWindow*>(), nullptr);  // made when first asked for
  read->trigger();
  LegendWindow* legend = form->findChild<LegendWindow*>();
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->isVisible());
  legend->close();
  read->trigger();  // the same window again
  EXPECT_EQ(form->findChildren<LegendWindow*>().size(), 1);
  EXPECT_TRUE(legend->isVisible());
  // Lines in all three pen colours, grey error-term discs, and the chart from green to red.
  for (Color c : {kGreen, kRed, kBlue})
    EXPECT_GT(BoxOf(legend->lines->Image(), c).count, 0) << c;
  EXPECT_GT(BoxOf(legend->discs->Image(), kGrey).count, 0);
  const QImage& chart = legend->chart->Image();
  EXPECT_EQ(FromQColor(chart.pixelColor(0, 0)), Rgb(0, 255, 60));
  EXPECT_GT(RedOf(FromQColor(chart.pixelColor(chart.width() - 1, 0))), 240);
  // The sorted list is read as what it is: the errors before the round's training.
  QString text;
  for (const QLabel* label : legend->findChildren<QLabel*>())
    text += label->text() + "\n";
  EXPECT_TRUE(
      text.contains("A round sorts it from the errors before its training, then trains the last "
                    "entry's row (the worst then) 32 times and the entry before it 24 times"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("which the next round trains first"));
}

}  // namespace
}  // namespace bw
