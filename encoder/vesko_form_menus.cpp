// The encoder window's shell and Run menu: chrome around the designed window, which keeps its
// pixels and its docking.
#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "encoder/code_map_window.h"
#include "encoder/encoder_explain_window.h"
#include "encoder/vesko_form.h"
#include "session/session.h"

namespace bw {

void frmVesko::MakeMenus() {
  // The chart's column of a batch says when it is the first of a network a restart made.
  const auto restart_here = [this](std::int64_t batch) {
    const BatchRecord* kept = history_.Find(batch);
    return kept && kept->fresh ? QString::fromUtf8(" \u00b7 restart here") : QString();
  };
  Setup setup{.names = {"batch", "batches", "Encoder", "&Run", "average error"},
              .pictures = {{"Network Diagram", picNet}, {"Error Chart", PicError}},
              .chart = {PicError, "average output error", "0.00000", restart_here},
              .status = [this] { return StatusLine(); },
              .stop = {},  // the batches run on when going back
              .explain = {QString::fromUtf8("&Explain Step\u2026"), QKeySequence("Ctrl+E"),
                          [this] { return explain_ = new EncoderExplainWindow(this); },
                          [this](bool) {
                            if (last_position_ >= 0) explain_->Follow(last_sample_, last_position_);
                          }},
              .map = {"&Code Map", QKeySequence(Qt::CTRL | Qt::Key_M),
                      [this] { return code_map_ = new CodeMapWindow(this); },
                      [this](bool) { code_map_->Follow(net_); }},
              .session = {"encoder workbench session", "bwenc", "recent/encoder"}};
  MakeShell(
      std::move(setup), history_,
      SessionReader(ReadEncoderSession, [this](const EncoderSession& session) { RestoreSession(session); }),
      [this] { return WriteEncoderSession(CaptureSession()); });
  MakeRunMenu();
}

void frmVesko::MakeRunMenu() {
  QMenu* run = RunMenu();
  QAction* pause = run->addAction("&Pause", this, [this] { SetPaused(!paused_); });
  pause->setShortcut(QKeySequence("Ctrl+P"));
  pause->setCheckable(true);
  // The shortcuts work with the menu closed, so Step checks for itself that the run is paused.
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
    QAction* a =
        speed->addAction(QString::fromUtf8("%1\u00d7").arg(times), this, [this, times] { SetSpeed(times); });
    a->setCheckable(true);
    a->setChecked(times == 1);
    a->setData(times);
    speeds->addAction(a);
  }
  // An opened session sets the speed too.
  connect(speed, &QMenu::aboutToShow, this, [this, speeds] {
    for (QAction* a : speeds->actions())
      a->setChecked(a->data().toInt() == speed_);
  });
  run->addSeparator();
  run->addAction("&Make Net", Command1, &CommandButton::Press);
  run->addAction("&Test Net", Command3, &CommandButton::Press);
}

void frmVesko::SetPaused(bool paused) {
  if (paused != paused_) File().SetModified();  // a session keeps the pause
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
  if (times != speed_) File().SetModified();  // and the speed
  speed_ = times;
  Timer1->SetInterval(100 / times);
}

QString frmVesko::ExplainShown() const {
  return explain_ ? explain_->Shown() : QString();
}

// " · restart 9 at batch 3874 · paused", after "batch 4120"
QString frmVesko::StatusLine() const {
  QString text;
  if (restarts_ > 0)
    text += QString::fromUtf8(" \u00b7 restart %1 at batch %2").arg(restarts_).arg(last_restart_);
  if (paused_) text += QString::fromUtf8(" \u00b7 paused");
  return text;
}

}  // namespace bw
