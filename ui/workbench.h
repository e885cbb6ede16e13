#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QKeySequence>
#include <QString>

#include "engine/network.h"
#include "session/fann.h"
#include "session/session.h"
#include "ui/error_chart.h"
#include "ui/form.h"
#include "ui/run_history.h"
#include "ui/session_file.h"

class QAction;

namespace bw {

class Canvas;
class LearningCurves;

// The shell around a workbench window's designed area, the same for every window: the menu bar
// (File with the session commands, Edit with Undo and Copy Picture, View with the companion
// windows, the window's own commands, Help), the status bar, going back to a charted round, the
// Learning Curves, and the rule that a change waits for a running round's end. A window makes its
// controls, then MakeShell with what is its own: what a round is called, its title, its pictures,
// its chart, its companions and its run history.
class Workbench : public Form {
  Q_OBJECT

 public:
  // A companion window, made at its first opening. follow hands it a fresh snapshot: when it opens
  // (opening is true: show it at once) and, while it shows, whenever the window's network changes.
  struct Companion {
    QString command;  // its View command, "&Explain Step…"
    QKeySequence key;
    std::function<QWidget*()> make;  // a window of its own whose parent is the workbench
    std::function<void(bool opening)> follow;
  };
  struct Names {
    QString unit;          // what a round is called: "round" or "batch"
    QString units;         // and more than one: "rounds", "batches"
    QString title;         // what the companions' titles end with: "XOR"
    QString command_menu;  // the fourth menu: "&Train" or "&Run"
    QString curves_axis;   // what the Learning Curves plot: "total error"

    // A window whose runs have a second series names both ("training loss", "test loss").
    QString curves_first = {};
    QString curves_second = {};
  };
  // The error chart: a column for a round that charts. Its hover text names a column's value
  // (`value`, written with `pattern`), its age, and then what `note` says of its round. A window
  // without one leaves canvas null: its rounds are gone back to from the curves alone.
  struct Chart {
    Canvas* canvas = nullptr;
    QString value;                                         // "total error"
    const char* pattern = nullptr;                         // "##.0000"
    std::function<QString(std::int64_t round)> note = {};  // " · restart here", or unset
  };
  struct Setup {
    Names names;
    std::vector<std::pair<QString, Canvas*>> pictures;  // for Copy Picture and Save Picture As…
    Chart chart;
    std::function<QString()> status;  // the status bar after "round 312": " · learning rate .3151"
    std::function<void()> stop;       // stops the window's own running before it goes back, or unset
    // What every run started now trains with beyond the window's own way, named in the curves'
    // legend ("fixed learning rate 0.5"); unset or empty: nothing.
    std::function<std::string()> run_note = {};
    Companion explain;  // Explain Step
    Companion map;      // what the network computes
    SessionFile::Kind session;
    // Help's page (F1): its command and its window, whose parent is the workbench; unset: Reading
    // the Pictures.
    QString help_command = {};
    std::function<QWidget*(QWidget* parent)> help = {};
  };

  // The run's rounds, changes and curves.
  [[nodiscard]] const RunHistory& History() const { return *history_; }
  [[nodiscard]] bool RoundRunning() const { return history_->Running(); }

  // Going back to a charted round (from the chart's menu or a curve): the window becomes what it
  // was right after that round, and the rounds after it are gone until Undo brings them back.
  [[nodiscard]] bool CanGoBackTo(std::int64_t round) const;
  void GoBackTo(std::int64_t round);
  // The round charted in the chart's column x, if any.
  [[nodiscard]] std::optional<std::int64_t> RoundInChartColumn(int x) const;
  // Edit ▸ Undo: the window becomes what it was before the latest change a user can take back (a
  // hand edit, a Go Back, an applied sample, an import); its text names that change.
  void Undo();
  [[nodiscard]] QString UndoCommand() const;

  // Every charted round's error since the window opened, as runs; and their window (View).
  [[nodiscard]] const Curves& LearningCurvesData() const { return history_->Runs(); }
  void ShowLearningCurves();
  [[nodiscard]] LearningCurves* LearningCurvesWindow() const { return curves_view_; }
  // The seed of a repeatable run, named with the first run in the curves.
  void SetSeed(std::uint64_t seed) { history_->SetSeed(seed); }
  // Puts the window back as the current run started and starts a new run from it.
  void RunAgainFromSameStart();

  // The file behind the session: its commands, name and modified mark.
  [[nodiscard]] SessionFile& File() { return *file_; }

 protected:
  explicit Workbench(Border border);

  // Builds the shell around the controls made so far. open reads a session file's contents (see
  // SessionReader), save gives them.
  void MakeShell(Setup setup, RunHistory& history, SessionFile::Reader open, SessionFile::Saver save);
  // The same with a function that reads and takes a file in one step (asked about unsaved work first).
  void MakeShell(Setup setup, RunHistory& history, SessionFile::Applier open, SessionFile::Saver save) {
    MakeShell(std::move(setup), history, SessionFile::ReaderOf(std::move(open)), std::move(save));
  }
  // The session reader for MakeShell: read gives the session or the problem; take puts the window
  // into it, once no round runs. The file is read before the user is asked about unsaved work.
  template <class Read, class Take>
  SessionFile::Reader SessionReader(Read read, Take take);
  // Called by the window once it has taken a session: the round it counted and the chart it showed.
  void SessionTaken(std::int64_t round, const ChartState& chart);
  [[nodiscard]] ChartState SessionChart() const;
  // File ▸ Export ▸ Network for FANN and Import ▸ Network from FANN, for a network of this shape:
  // layers gives the hidden and output layers; take sets them (an import Undo takes back).
  void AddNetworkCommands(const QString& file_name, int inputs, int hidden, int outputs,
                          const QString& window,
                          std::function<std::pair<std::vector<Neuron>, std::vector<Neuron>>()> layers,
                          std::function<void(const FannLayers&)> take);
  // The same commands for a network of any shape: write gives the file's bytes (or none and the
  // reason); read takes a file's bytes and gives the change that puts its network in, which Undo
  // takes back (or none and the reason, the window left as it was).
  using NetworkReader = std::function<std::function<void()>(const QByteArray& bytes, QString& error)>;
  void AddNetworkCommands(const QString& file_name, SessionFile::Maker write, NetworkReader read);
  // The two commands on their own: the export, and an import whose apply takes the file's bytes and
  // gives the reason it cannot (a window whose import starts a new run, as opening a session does,
  // which Undo does not take back).
  void AddNetworkExport(const QString& file_name, SessionFile::Maker write);
  void AddNetworkImport(SessionFile::Applier apply);

  // A round: begin one with a RoundScope (false when one runs already, or the program has ended);
  // CountRound when its training is done, ChartRound when it adds its chart column, EndRound when
  // it has shown everything. Changes asked for meanwhile are made when the scope ends.
  class RoundScope {
   public:
    explicit RoundScope(Workbench& window);
    ~RoundScope();
    RoundScope(const RoundScope&) = delete;
    RoundScope& operator=(const RoundScope&) = delete;
    explicit operator bool() const { return began_; }

   private:
    Workbench& window_;
    bool began_;
  };
  void CountRound() { history_->CountRound(); }
  void ChartRound(float value);
  // A chart column that belongs to no round (the encoder's hidden logic trainer).
  void ChartWithoutRound(float value);
  // Keeps the round, adds its point to the curves (none for a round that charts nothing), and
  // brings the companions and the status bar up to date.
  void EndRound(std::optional<float> point, double learn_rate);
  // After rounds counted, kept and added to the curves through the history itself (a window whose
  // rounds arrive many at once from elsewhere): the curves, companions, status and modified mark
  // follow, once for all of them.
  void RoundsEnded();

  // Makes a change now, or when the running round has ended.
  void WhenIdle(std::function<void()> change);
  // A change a user can take back ("Undo <what>"), made once no round runs; then a new run starts,
  // named `run`, and undoing it starts one named `undo_run`.
  void Change(const QString& what, const std::string& run, const std::string& undo_run,
              std::function<void()> change);
  // A new run in the curves, starting with the next point.
  void StartRun(const std::string& how);
  // Every open companion takes a fresh snapshot.
  void FollowCompanions();
  void OpenExplain() { Open(explain_); }
  void OpenMap() { Open(map_); }
  [[nodiscard]] const ChartHistory& ChartValues() const { return chart_values_; }

 private:
  struct OpenCompanion {
    Companion spec;
    QWidget* window = nullptr;
  };
  void Open(OpenCompanion& companion);
  void MakeMenus();
  void MakeChartCommands();
  [[nodiscard]] std::size_t ChartWidth() const;
  // Draws the chart again as it stood right after the current round.
  void RedrawChart();
  // After the window moved to another state: companions, status, modified mark, Undo's text.
  void Moved();
  void UpdateUndo();

  Setup setup_;
  RunHistory* history_ = nullptr;
  ChartHistory chart_values_;  // the values the chart shows, for its hover text
  SessionFile* file_ = nullptr;
  LearningCurves* curves_view_ = nullptr;  // made at its first opening
  QAction* undo_ = nullptr;
  QAction* export_curves_ = nullptr;  // File ▸ Export ▸ Learning Curves, also offered by their window
  OpenCompanion explain_, map_;
};

template <class Read, class Take>
SessionFile::Reader Workbench::SessionReader(Read read, Take take) {
  return [this, read, take](const QString&, const QByteArray& bytes, QString& error) -> SessionFile::Taker {
    auto session = read(bytes, error);
    if (!session) return {};
    return [this, take, s = std::move(*session)] {
      WhenIdle([this, take, s] {
        take(s);
        file_->ClearModified();  // a round that ran meanwhile is the session's past, not a change to it
      });
      return QString();
    };
  };
}

}  // namespace bw
