// The encoder window's menu bar, status bar and run controls: chrome around the designed window,
// which keeps its pixels and its docking.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "encoder/encoder_explain.h"
#include "encoder/vesko_form.h"
#include "ui/help_windows.h"

namespace bw {

void frmVesko::MakeMenus() {
  AddBars("&Run");
  AddPictureCommands({{"Network Diagram", picNet}, {"Error Chart", PicError}});
  QAction* explain = ViewMenu()->addAction(QString::fromUtf8("&Explain Step\u2026"), this, &frmVesko::OpenExplainStep);
  explain->setShortcut(QKeySequence("Ctrl+E"));
  QMenu* run = RunMenu();
  QAction* pause = run->addAction("&Pause", this, [this] { SetPaused(!paused_); });
  pause->setShortcut(QKeySequence("Ctrl+P"));
  pause->setCheckable(true);
  QAction* step = run->addAction("&Step One Batch", this, &frmVesko::StepOneBatch);
  step->setShortcut(QKeySequence("Ctrl+T"));
  step->setEnabled(false);
  connect(run, &QMenu::aboutToShow, this, [this, pause, step] {
    pause->setChecked(paused_);
    step->setEnabled(paused_);
  });
  QMenu* speed = run->addMenu("S&peed");
  auto* speeds = new QActionGroup(speed);
  for (int times : {1, 2, 5, 10}) {
    QAction* a = speed->addAction(QString::fromUtf8("%1\u00d7").arg(times), this, [this, times] { SetSpeed(times); });
    a->setCheckable(true);
    a->setChecked(times == 1);
    speeds->addAction(a);
  }
  run->addSeparator();
  run->addAction("&Make Net", Command1, &CommandButton::Press);
  run->addAction("&Test Net", Command3, &CommandButton::Press);
  // The shortcuts work with the menu closed, so Step checks for itself that the run is paused.
  AddHelpCommands(*this);
  SetStatusSource([this] { return StatusLine(); });
}

void frmVesko::SetPaused(bool paused) {
  paused_ = paused;
  if (Loaded()) {
    Timer1->SetEnabled(!paused);
    Timer2->SetEnabled(!paused);
  }
  StatusChanged();
}

void frmVesko::StepOneBatch() {
  if (!paused_ || !Loaded()) return;
  Command7->Press();
  Command2->Press();
}

void frmVesko::SetSpeed(int times) {
  if (times != 1 && times != 2 && times != 5 && times != 10) return;
  speed_ = times;
  Timer1->SetInterval(100 / times);
}

void frmVesko::OpenExplainStep() {
  if (!explain_) {
    explain_ = new QWidget(this, Qt::Window);
    explain_->setWindowTitle("Explain Step");
    explain_text_ = new QPlainTextEdit(explain_);
    explain_text_->setReadOnly(true);
    explain_text_->setAccessibleName("the last sample of the last batch, worked out");
    explain_text_->setPlainText("The next batch's last sample will show here.");
    auto* copy = new QPushButton("&Copy as Text", explain_);
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(explain_text_->toPlainText()); });
    auto* layout = new QVBoxLayout(explain_);
    layout->addWidget(explain_text_, 1);
    layout->addWidget(copy, 0, Qt::AlignRight);
    explain_->resize(520, 560);
  }
  ShowCompanion(*explain_);
  ShowExplain();
}

void frmVesko::ShowExplain() {
  if (!explain_ || !explain_->isVisible() || last_position_ < 0) return;
  explain_text_->setPlainText(QString::fromStdString(ExplainEncoderStep(last_sample_, last_position_)));
}

QString frmVesko::ExplainShown() const {
  return explain_text_ && last_position_ >= 0 ? explain_text_->toPlainText() : QString();
}

// "batch 4120 · restart 9 at batch 3874 · paused"
QString frmVesko::StatusLine() const {
  QString text = QString("batch %1").arg(batch_count_);
  if (restart_count_ > 0)
    text += QString::fromUtf8(" \u00b7 restart %1 at batch %2").arg(restart_count_).arg(restart_batch_);
  if (paused_) text += QString::fromUtf8(" \u00b7 paused");
  return text;
}

}  // namespace bw
