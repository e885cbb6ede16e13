/*
 * Wraps a training window in menus, status bar, chart commands and run history, and funnels
 * changes of its state through one queue. MakeShell comes first, since the other methods read the
 * setup, history and session file it stores. A round runs inside a RoundScope, adds its chart
 * column and ends in EndRound, which refreshes curves, companions and status. Go Back, Undo,
 * imports and reruns pass through WhenIdle, then start a new run and call Moved. Chart columns
 * live twice, in chart_values_ for the picture and in the history, so the charting methods update
 * both together.
 */
#include "ui/workbench.h"

#include <algorithm>

#include <QAction>
#include <QMenu>

#include "runtime/number_text.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/help_windows.h"
#include "ui/learning_curves.h"
#include "ui/program.h"

namespace bw {

namespace {

// "round" as a menu writes it: "Round".
QString Capitalized(const QString& word) {
  // An empty word stays empty, because left and mid accept one; letters after the first keep their
  // case.
  return word.left(1).toUpper() + word.mid(1);
}

}  // namespace

Workbench::Workbench(Border border) : Form(border) {}

// Ended is tested first, so BeginRound is not called once the program has ended.
Workbench::RoundScope::RoundScope(Workbench& window)
    : window_(window), began_(!Ended() && window.history_->BeginRound()) {}

// A scope that did not begin leaves the history alone, so a nested one cannot end the outer
// scope's round.
Workbench::RoundScope::~RoundScope() {
  // Nothing may run once the program has ended, not even a change that waited for the round.
  if (began_) window_.history_->EndRound(!Ended());
}

void Workbench::MakeShell(Setup setup, RunHistory& history, SessionFile::Reader open,
                          SessionFile::Saver save) {
  // The parameter is moved from here on, so everything below reads setup_. The history is kept by
  // pointer and must outlive its use by this window.
  setup_ = std::move(setup);
  history_ = &history;
  explain_.spec = setup_.explain;
  map_.spec = setup_.map;
  file_ = new SessionFile(this, setup_.session, std::move(open), std::move(save));
  export_curves_ = file_->AddExport(
      QString::fromUtf8("&Learning Curves (.csv)\u2026"), "learning-curves.csv", "CSV files (*.csv)",
      [this](const QString&, QString&) -> std::optional<QByteArray> {
        const QString& second = setup_.names.curves_second;
        return QByteArray::fromStdString(history_->Runs().Csv(
            setup_.names.unit.toStdString(), second.isEmpty() ? "second" : second.toStdString()));
      });
  // Needs file_, history_ and both companion specs in place: the menus take the file's commands,
  // and UpdateUndo asks the history at once.
  MakeMenus();
  if (setup_.chart.canvas) MakeChartCommands();
  connect(file_, &SessionFile::StatusChanged, this, [this] { SetStatusExtra(file_->StatusText()); });
  // The window's status function is called without a check, so a setup must supply one.
  SetStatusSource(
      [this] { return QString("%1 %2").arg(setup_.names.unit).arg(history_->Round()) + setup_.status(); });
}

void Workbench::MakeMenus() {
  AddBars(setup_.names.command_menu);
  AddPictureCommands(setup_.pictures);
  file_->AddToMenu(*FileMenu(), {});

  undo_ = new QAction("&Undo", this);
  undo_->setShortcut(QKeySequence::Undo);
  connect(undo_, &QAction::triggered, this, &Workbench::Undo);
  // front() needs an Edit menu that already holds an action, so this has to follow the calls above
  // that fill the menus.
  EditMenu()->insertAction(EditMenu()->actions().front(), undo_);
  // The end of a round does not call UpdateUndo, so the text and enabled state are worked out
  // again as the menu opens.
  connect(EditMenu(), &QMenu::aboutToShow, this, &Workbench::UpdateUndo);
  UpdateUndo();

  if (explain_.spec.make) {
    QAction* explain = ViewMenu()->addAction(explain_.spec.command, this, [this] { Open(explain_); });
    explain->setShortcut(explain_.spec.key);
  }
  QAction* curves = ViewMenu()->addAction("&Learning Curves", this, &Workbench::ShowLearningCurves);
  curves->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  if (map_.spec.make) {
    QAction* map = ViewMenu()->addAction(map_.spec.command, this, [this] { Open(map_); });
    map->setShortcut(map_.spec.key);
  }
  if (setup_.help) {
    AddHelpCommands(*this, setup_.help_command, setup_.help);
  } else {
    AddHelpCommands(*this);
  }
}

// The chart's hover names each column's value, its age and what else its round says; its menu goes
// back to the column's round.
void Workbench::MakeChartCommands() {
  setup_.chart.canvas->SetHoverText([this](int x, int) {
    const std::optional<ChartHistory::Column> column = chart_values_.At(x);
    if (!column) return QString();
    const QString& unit = setup_.names.unit;
    // Age 0 gives "the latest round", 1 gives "1 round ago" and 5 gives "5 rounds ago".
    const QString age = column->age == 0   ? QString("the latest %1").arg(unit)
                        : column->age == 1 ? QString("1 %1 ago").arg(unit)
                                           : QString("%1 %2 ago").arg(column->age).arg(setup_.names.units);
    // One arg call fills all three places in a single pass, so a percent sign inside the value's
    // name cannot be taken for a later place.
    QString text = QString("%1 %2, %3")
                       .arg(setup_.chart.value,
                            QString::fromStdString(FormatNumber(column->value, setup_.chart.pattern)), age);
    if (setup_.chart.note) {
      if (const std::optional<std::int64_t> round = history_->ColumnRound(column->age))
        text += setup_.chart.note(*round);
    }
    return text;
  });
  setup_.chart.canvas->SetMenuExtras([this](QMenu& menu, QPoint at) {
    const std::optional<std::int64_t> round = RoundInChartColumn(at.x());
    if (!round || !CanGoBackTo(*round)) return;  // a round no longer kept is not offered
    // The menu item holds the round's number, not its column: a round charted while the menu is
    // open would shift the columns.
    const std::int64_t r = *round;
    menu.addAction("&Go Back to This " + Capitalized(setup_.names.unit), this, [this, r] { GoBackTo(r); });
  });
}

std::size_t Workbench::ChartWidth() const {
  if (!setup_.chart.canvas) return 0;
  // A negative width is raised to 0 before the cast; as an unsigned size it would become a huge
  // number of columns.
  return static_cast<std::size_t>(std::max(0, RoundToInt32(setup_.chart.canvas->ScaleWidth())));
}

bool Workbench::CanGoBackTo(std::int64_t round) const {
  return history_->CanGoBackTo(round, ChartWidth());
}

std::optional<std::int64_t> Workbench::RoundInChartColumn(int x) const {
  const std::optional<ChartHistory::Column> column = chart_values_.At(x);
  if (!column) return std::nullopt;
  return history_->ColumnRound(column->age);
}

void Workbench::GoBackTo(std::int64_t round) {
  // Tested before stop, so a request that cannot be met leaves the window running, and again
  // inside WhenIdle, because the round may have gone out of reach while the change waited.
  if (!CanGoBackTo(round)) return;
  if (setup_.stop) setup_.stop();
  WhenIdle([this, round] {
    if (!CanGoBackTo(round)) return;
    // The history moves first: RedrawChart asks it for its current round and that round's columns.
    history_->GoBackTo(round);
    RedrawChart();
    StartRun(QString("going back to %1 %2").arg(setup_.names.unit).arg(round).toStdString());
    Moved();
  });
}

void Workbench::RedrawChart() {
  // Its columns plotted again from a clear picture.
  if (!setup_.chart.canvas) return;
  Canvas& chart = *setup_.chart.canvas;
  chart.Cls();
  // Cleared along with the picture, since PlotError below fills both; otherwise the hover would
  // name values no longer drawn. If the history has no columns to give, the chart stays blank.
  chart_values_.Clear();
  if (const std::optional<std::vector<float>> values =
          history_->ColumnValues(history_->Round(), ChartWidth())) {
    for (const float value : *values)
      PlotError(chart, chart_values_, value);
  }
  chart.RefreshHover();
}

void Workbench::Undo() {
  WhenIdle([this] {
    const std::optional<RunHistory::Undone> undone = history_->Undo(ChartWidth());
    if (!undone) {
      UpdateUndo();
      return;
    }
    // The history has already restored the state here. The window is stopped and its chart redrawn
    // only if that changed the round; a change undone within the same round leaves the columns as
    // they are.
    if (undone->moved) {
      if (setup_.stop) setup_.stop();
      RedrawChart();
    }
    StartRun(undone->run);
    Moved();
  });
}

QString Workbench::UndoCommand() const {
  const std::string what = history_->UndoWhat(ChartWidth());
  // With "Import" kept as the change, the command reads "&Undo Import".
  return what.empty() ? QString("&Undo") : "&Undo " + QString::fromStdString(what);
}

void Workbench::UpdateUndo() {
  undo_->setText(UndoCommand());
  undo_->setEnabled(history_->CanUndo(ChartWidth()));
}

void Workbench::RunAgainFromSameStart() {
  WhenIdle([this] {
    if (setup_.stop) setup_.stop();
    const std::deque<Curves::Run>& runs = history_->Runs().Runs();
    // The number is copied before PutBackRunStart and StartRun alter the history that runs refers
    // to; 0 stands for no earlier run.
    const std::int32_t from = runs.empty() ? 0 : runs.back().number;
    history_->PutBackRunStart();
    StartRun(QString("the same start as run %1").arg(from).toStdString());
    Moved();
  });
}

void Workbench::ShowLearningCurves() {
  if (!curves_view_) {
    CurvesText text;
    text.unit = setup_.names.unit;
    text.units = setup_.names.units;
    if (!setup_.names.curves_axis.isEmpty()) text.axis = setup_.names.curves_axis;
    text.first = setup_.names.curves_first;
    text.second = setup_.names.curves_second;
    curves_view_ = new LearningCurves(history_->Runs(), text, this);
    curves_view_->setWindowTitle("Learning Curves \u2014 " + setup_.names.title);
    curves_view_->CanGoBack = [this](std::int64_t round) { return CanGoBackTo(round); };
    curves_view_->GoBack = [this](std::int64_t round) { GoBackTo(round); };
    // Triggers the File menu's own action, so both routes write the same file.
    curves_view_->ExportCsv = [this] { export_curves_->trigger(); };
  }
  ShowCompanion(*curves_view_);
}

void Workbench::ChartRound(float value) {
  // Uses the canvas unchecked, so a window without a chart must not call this. AddColumn then
  // keeps the history's columns in step with the picture.
  PlotError(*setup_.chart.canvas, chart_values_, value);
  setup_.chart.canvas->RefreshHover();
  history_->AddColumn();
}

void Workbench::ChartWithoutRound(float value) {
  PlotError(*setup_.chart.canvas, chart_values_, value);
  setup_.chart.canvas->RefreshHover();
  std::vector<float> shown;
  // Collected after plotting, so the new value is included; columns without a value are left out.
  for (const std::optional<ChartHistory::Column>& column : chart_values_.Columns()) {
    if (column) shown.push_back(column->value);
  }
  history_->AddColumnOfNoRound(std::move(shown));
}

void Workbench::EndRound(std::optional<float> point, double learn_rate) {
  history_->KeepRound();
  // Without a point, the round is still kept but learn_rate goes unused.
  if (point) history_->AddPoint(*point, learn_rate);
  RoundsEnded();
}

void Workbench::RoundsEnded() {
  if (curves_view_) curves_view_->CurvesChanged();
  FollowCompanions();
  StatusChanged();
  file_->SetModified();
}

void Workbench::WhenIdle(std::function<void()> change) {
  history_->WhenIdle(std::move(change));
}

void Workbench::Change(const QString& what, const std::string& run, const std::string& undo_run,
                       std::function<void()> change) {
  WhenIdle([this, what, run, undo_run, change = std::move(change)] {
    // Kept just before the change, while the old state still exists. The texts are captured by
    // value because this may run after the caller has returned.
    history_->KeepForUndo(what.toStdString(), undo_run);
    change();
    StartRun(run);
    Moved();
  });
}

void Workbench::StartRun(const std::string& how) {
  history_->StartRun(how, setup_.run_note ? setup_.run_note() : std::string());
  if (curves_view_) curves_view_->CurvesChanged();
}

void Workbench::Moved() {
  FollowCompanions();
  StatusChanged();
  file_->SetModified();
  UpdateUndo();
}

void Workbench::FollowCompanions() {
  for (OpenCompanion* c : {&explain_, &map_}) {
    // A hidden companion is skipped and catches up when Open calls follow(true).
    if (c->window && c->window->isVisible()) c->spec.follow(false);
  }
}

void Workbench::Open(OpenCompanion& companion) {
  if (!companion.spec.make) return;
  if (!companion.window) companion.window = companion.spec.make();
  // Called before the window is shown, so a reopened companion does not appear with an old
  // snapshot.
  companion.spec.follow(true);
  ShowCompanion(*companion.window);
}

void Workbench::SessionTaken(std::int64_t round, const ChartState& chart) {
  if (setup_.chart.canvas) RestoreChart(*setup_.chart.canvas, chart_values_, chart);
  // The file holds no rounds to go back to: going back reaches only the rounds run since it opened,
  // and their chart begins with the file's columns.
  std::vector<float> columns;
  for (const std::optional<ChartState::Value>& value : chart.values) {
    if (value) columns.push_back(value->value);
  }
  history_->Restart(round, std::move(columns));
  // The steps of Moved are spelled out below without SetModified, since taking a session is not an
  // edit to it.
  StartRun("load");
  FollowCompanions();
  StatusChanged();
  UpdateUndo();
}

ChartState Workbench::SessionChart() const {
  if (!setup_.chart.canvas) return {};
  return CaptureChart(*setup_.chart.canvas, chart_values_);
}

void Workbench::AddNetworkCommands(
    const QString& file_name, int inputs, int hidden, int outputs, const QString& window,
    std::function<std::pair<std::vector<Neuron>, std::vector<Neuron>>()> layers,
    std::function<void(const FannLayers&)> take) {
  AddNetworkCommands(
      file_name,
      [layers = std::move(layers)](const QString&, QString&) -> std::optional<QByteArray> {
        // Fetched when the export runs, so the file holds the network as it is then.
        const auto [hidden_layer, output_layer] = layers();
        return WriteFannNetwork(hidden_layer, output_layer);
      },
      [inputs, hidden, outputs, window, take = std::move(take)](const QByteArray& bytes,
                                                                QString& error) -> std::function<void()> {
        // Parsing finishes before anything changes: a bad file returns an empty function with the
        // reason in error, and a good one returns a change that owns the parsed network.
        std::optional<FannLayers> net = ReadFannNetwork(bytes, inputs, hidden, outputs, window, error);
        if (!net) return {};
        return [take, n = *std::move(net)] { take(n); };
      });
}

void Workbench::AddNetworkExport(const QString& file_name, SessionFile::Maker write) {
  file_->AddExport(QString::fromUtf8("&Network for FANN (.net)\u2026"), file_name, "FANN networks (*.net)",
                   std::move(write));
}

void Workbench::AddNetworkCommands(const QString& file_name, SessionFile::Maker write, NetworkReader read) {
  AddNetworkExport(file_name, std::move(write));
  AddNetworkImport([this, read = std::move(read)](const QString&, const QByteArray& bytes) {
    QString error;
    // An empty function means the read failed. Otherwise the import is handed to Change, which may
    // still be waiting for a round when this returns.
    if (std::function<void()> change = read(bytes, error))
      Change("Import", "imported network", "undoing an import", std::move(change));
    return error;
  });
}

void Workbench::AddNetworkImport(SessionFile::Applier apply) {
  file_->AddImport(QString::fromUtf8("&Network from FANN (.net)\u2026"), "FANN networks (*.net);;All files (*)",
                   std::move(apply));
}

}  // namespace bw
