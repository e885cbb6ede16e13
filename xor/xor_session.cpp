// The XOR workbench's session: what it saves, how it comes back, and its file commands.
#include <QLineEdit>

#include "runtime/random.h"
#include "session/fann.h"
#include "session/training_data.h"
#include "session/session.h"
#include "ui/accessible.h"
#include "xor/main_form.h"

namespace bw {

void MainForm::MakeFileCommands() {
  // The window's own commands that change what a session holds mark it modified; the shell marks
  // rounds and the changes it makes. The handlers are connected first, so the mark follows their work.
  for (CommandButton* b : {btnReset, btnXOR, Command1, Command2})
    connect(b, &QPushButton::clicked, &File(), &SessionFile::SetModified);
  for (TextBox* cell : TrainData)
    connect(cell, &QLineEdit::textChanged, &File(), &SessionFile::SetModified);

  AddNetworkCommands(
      "xor.net", 2, 2, 1, "the XOR workbench",
      [this] { return std::pair{std::vector{xor_.XorHidden[0], xor_.XorHidden[1]}, std::vector{xor_.XorOut}}; },
      [this](const FannLayers& net) { ImportNetwork(net); });
  File().AddExport("&Training Table (.data, .csv)…", "xor.data",
                   "FANN training data (*.data);;Comma-separated values (*.csv)",
                   [this](const QString& path, QString& error) {
                     const TrainingTable table = Table();
                     return path.endsWith(".csv", Qt::CaseInsensitive) ? WriteCsv(table, error)
                                                                       : WriteFannData(table, error);
                   });
  File().AddImport(
      "&Training Table (.data, .csv)…",
      "FANN training data (*.data);;Comma-separated values (*.csv);;All files (*)",
      [this](const QString& path, const QByteArray& bytes) {
        QString error;
        const std::optional<TrainingTable> table =
            path.endsWith(".csv", Qt::CaseInsensitive) ? ReadCsv(bytes, error) : ReadFannData(bytes, error);
        if (table) {
          WhenIdle([this, cells = *table] {
            for (std::size_t cell = 0; cell < 12; ++cell)
              TrainData[cell]->SetText(cells[cell]);
            btnTest_Click();  // the errors against the new targets
          });
        }
        return error;
      });
}

TrainingTable MainForm::Table() const {
  TrainingTable table;
  for (int cell = 0; cell < 12; ++cell)
    table[static_cast<std::size_t>(cell)] = TrainData[static_cast<std::size_t>(cell)]->Text();
  return table;
}

// A network from elsewhere starts as a new random one does: its own weights, no error terms yet.
void MainForm::ImportNetwork(const FannLayers& net) {
  for (int i = 0; i < 2; ++i) {
    xor_.XorHidden[static_cast<std::size_t>(i)].Bias = net.hidden[static_cast<std::size_t>(i)].Bias;
    xor_.XorHidden[static_cast<std::size_t>(i)].Weights = net.hidden[static_cast<std::size_t>(i)].Weights;
    xor_.XorHidden[static_cast<std::size_t>(i)].Delta = 0;
  }
  xor_.XorOut.Bias = net.output[0].Bias;
  xor_.XorOut.Weights = net.output[0].Weights;
  xor_.XorOut.Delta = 0;
  DrawXorDiagram();
  btnTest_Click();
  SetSpokenName(*picNetork, "XOR network diagram: imported from a FANN file");
  FollowExplainAtOnce();
}

XorSession MainForm::CaptureSession() const {
  XorSession s;
  s.xor_net = {xor_.XorHidden[0], xor_.XorHidden[1], xor_.XorOut};
  s.engine = {net_.HiddenLayer, net_.OutputLayer, net_.Inputs, net_.Targets};
  s.learn_rate = net_.LearnRate;
  s.cells = Table();
  for (int r = 0; r < 4; ++r)
    s.row_errors[static_cast<std::size_t>(r)] = lblNetOut[static_cast<std::size_t>(r)]->Caption();
  s.total_error = lblTotError->Caption();
  s.learn_rate_shown = lblLearnRate->Caption();
  for (int i = 0; i < List1->ListCount(); ++i)
    s.error_list << List1->List(i);
  s.rounds = RoundCount();
  s.chart = SessionChart();
  s.random = random_.GetState();
  s.fixed_learn_rate = fixed_rate_;
  return s;
}

void MainForm::RestoreSession(const XorSession& s) {
  // A session opens at rest: continuous mode goes off, as at start.
  if (tmrContinuous->Enabled()) continuous_Click();
  xor_.XorHidden = {s.xor_net[0], s.xor_net[1]};
  xor_.XorOut = s.xor_net[2];
  net_.HiddenLayer = s.engine.hidden;
  net_.OutputLayer = s.engine.output;
  net_.Inputs = s.engine.inputs;
  net_.Targets = s.engine.targets;
  net_.LearnRate = s.learn_rate;
  for (int cell = 0; cell < 12; ++cell)
    TrainData[static_cast<std::size_t>(cell)]->SetText(s.cells[static_cast<std::size_t>(cell)]);  // marks follow
  for (int r = 0; r < 4; ++r)
    lblNetOut[static_cast<std::size_t>(r)]->SetCaption(s.row_errors[static_cast<std::size_t>(r)]);
  lblTotError->SetCaption(s.total_error);
  lblLearnRate->SetCaption(s.learn_rate_shown);
  List1->SetEntries(s.error_list);
  random_.SetState(s.random);
  fixed_rate_ = s.fixed_learn_rate;  // before the run starts, whose legend names it

  DrawXorDiagram();
  DrawEngineDiagram();
  NoteDivergence();
  SetSpokenName(*picNet, "engine network diagram: as the session left it");
  SessionTaken(s.rounds, s.chart);
  if (RoundCount() > 0) DescribeRound();
  FollowExplainAtOnce();
}

}  // namespace bw
