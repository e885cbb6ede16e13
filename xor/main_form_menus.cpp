// The XOR window's shell and Train menu: chrome around the designed window, which keeps its pixels.
#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "session/session.h"
#include "ui/program.h"
#include "xor/main_form.h"
#include "xor/output_map.h"
#include "xor/output_map_window.h"

namespace bw {

// Hands the shell the two companion windows, the pictures, the status text and the session reader
// and writer, then adds this window's own filters and Train menu entries.
void MainForm::MakeMenus() {
  Companion explain{QString::fromUtf8("&Explain Step\u2026"), QKeySequence("Ctrl+E"),
                    [this] {
                      // The pointer is kept in explain_ because FollowExplain and EditFromExplain
                      // work through it; the signals are connected here, once for each window
                      // made.
                      explain_ = new ExplainWindow(this);
                      connect(explain_, &ExplainWindow::ApplyRequested, this, &MainForm::ApplyOneSample);
                      connect(explain_, &ExplainWindow::EditRequested, this, &MainForm::EditFromExplain);
                      // The opening flag becomes FollowExplain's at_once argument.
                      return explain_;
                    },
                    [this](bool opening) { FollowExplain(opening); }};
  Companion map{"&Output Map", QKeySequence(Qt::CTRL | Qt::Key_M),
                [this] { return output_map_ = new OutputMapWindow(this); },
                [this](bool) { output_map_->Follow(MakeMapSnapshot(xor_, TrainData)); }};
  // Designated initializers have to stay in the order in which Setup declares its members.
  Setup setup{.names = {"round", "rounds", "XOR", "&Train", "total error"},
              .pictures = {{"XOR Network Diagram", picNetork},
                           {"Error Chart", picError},
                           {"Engine Network Diagram", picNet}},
              .chart = {picError, "total error", "##.0000"},
              .status = [this] { return StatusLine(); },
              .stop =
                  [this] {
                    // continuous_Click toggles, so calling it with the timer off would start the
                    // rounds instead of stopping them.
                    if (tmrContinuous->Enabled()) continuous_Click();
                  },
              .run_note = [this] { return RateNote(); },
              .explain = std::move(explain),
              .map = std::move(map),
              .session = {"XOR workbench session", "bwxor", "recent/xor"}};
  // Reading and writing mirror each other: a session that is read goes to RestoreSession, and
  // CaptureSession supplies the one that is written.
  MakeShell(std::move(setup), history_,
            SessionReader(ReadXorSession, [this](const XorSession& session) { RestoreSession(session); }),
            [this] { return WriteXorSession(CaptureSession()); });
  // Double clicks on the two diagrams reach eventFilter this way and open the hand editor; the
  // error chart has no values to edit and gets no filter.
  picNetork->installEventFilter(this);
  picNet->installEventFilter(this);
  MakeTrainMenu();
}

void MainForm::MakeTrainMenu() {
  QMenu* train = TrainMenu();
  // The entries press the window's own buttons, so a menu choice takes the same path as a click.
  train->addAction("&Train One Round", btnTrain, &CommandButton::Press);
  train->addAction("&Continuous On or Off", continuous, &CommandButton::Press);
  train->addAction("&Reset Weights", btnReset, &CommandButton::Press);
  train->addSeparator();
  train->addAction("&XOR Table", btnXOR, &CommandButton::Press);
  train->addAction("C&reate Engine Network", Command1, &CommandButton::Press);
  train->addAction("C&opy to Engine", Command2, &CommandButton::Press);
  train->addSeparator();
  train->addAction("Run &Again from the Same Start", this, &MainForm::RunAgainFromSameStart);
  QMenu* rate = train->addMenu("&Learning Rate");
  auto* rates = new QActionGroup(rate);
  // An empty optional means no fixed rate, which is the adaptive mode.
  QAction* adaptive = rate->addAction("&Adaptive", this, [this] { SetFixedLearnRate(std::nullopt); });
  QAction* fixed = rate->addAction(QString::fromUtf8("&Fixed\u2026"), this, [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "Fixed Learning Rate",
                                               "Learning rate (0.001 to 100):", QLineEdit::Normal, "1", &ok);
    // Cancel leaves the rate alone, whatever was typed.
    if (!ok) return;
    const std::optional<double> value = StrictNumber(text.trimmed().toStdString());
    // The order of the test matters: an empty value must not be dereferenced. Text that is no
    // number and a number that SetFixedLearnRate refuses both end in the same message.
    if (!value || !SetFixedLearnRate(*value))
      MsgBox(QString("\"%1\" is not a learning rate from 0.001 to 100: the rate stays as it is.")
                 .arg(text.left(40)),
             "Fixed Learning Rate");
  });
  for (QAction* a : {adaptive, fixed}) {
    a->setCheckable(true);
    // The group is exclusive, as action groups are by default, so checking one entry unchecks the
    // other.
    rates->addAction(a);
  }
  adaptive->setChecked(true);
  // Choosing Fixed checks it even if the dialog is then cancelled or the number refused. Reading
  // fixed_rate_ each time the menu opens puts the mark back on the mode in force.
  connect(rate, &QMenu::aboutToShow, this, [this, adaptive, fixed] {
    adaptive->setChecked(!fixed_rate_);
    fixed->setChecked(fixed_rate_.has_value());
  });
}

// " · learning rate .3151 · continuous", after "round 312": the rate the next round trains with.
QString MainForm::StatusLine() const {
  QString text = QString::fromUtf8(" \u00b7 learning rate %1")
                     .arg(QString::fromStdString(FormatNumber(RoundLearnRate(net_.LearnRate), "##.0000")));
  if (tmrContinuous->Enabled()) text += QString::fromUtf8(" \u00b7 continuous");
  return text;
}

}  // namespace bw
