// The XOR window's menu bar and status bar: chrome around the designed window, which keeps its pixels.
#include <QAction>
#include <QMenu>

#include "runtime/number_text.h"
#include "xor/main_form.h"
#include "ui/help_windows.h"

namespace bw {

void MainForm::MakeMenus() {
  AddBars("&Train");
  AddPictureCommands({{"XOR Network Diagram", picNetork}, {"Error Chart", picError}, {"Engine Network Diagram", picNet}});

  QAction* undo = EditMenu()->addAction("&Undo", this, &MainForm::Undo);
  undo->setShortcut(QKeySequence::Undo);
  EditMenu()->insertAction(EditMenu()->actions().front(), undo);
  picNetork->installEventFilter(this);
  picNet->installEventFilter(this);
  QAction* explain = ViewMenu()->addAction(QString::fromUtf8("&Explain Step\u2026"), this, &MainForm::OpenExplainStep);
  explain->setShortcut(QKeySequence("Ctrl+E"));

  QMenu* train = TrainMenu();
  train->addAction("&Train One Round", btnTrain, &CommandButton::Press);
  train->addAction("&Continuous On or Off", continuous, &CommandButton::Press);
  train->addAction("&Reset Weights", btnReset, &CommandButton::Press);
  train->addSeparator();
  train->addAction("&XOR Table", btnXOR, &CommandButton::Press);
  train->addAction("C&reate Engine Network", Command1, &CommandButton::Press);
  train->addAction("C&opy to Engine", Command2, &CommandButton::Press);
  AddHelpCommands(*this);
  SetStatusSource([this] { return StatusLine(); });
}

// "round 312 · learning rate .3151 · continuous"
QString MainForm::StatusLine() const {
  QString text = QString::fromUtf8("round %1 \u00b7 learning rate %2")
                     .arg(round_count_)
                     .arg(QString::fromStdString(FormatNumber(net_.LearnRate, "##.0000")));
  if (tmrContinuous->Enabled()) text += QString::fromUtf8(" \u00b7 continuous");
  return text;
}

}  // namespace bw
