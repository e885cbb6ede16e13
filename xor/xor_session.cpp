// The XOR workbench's session: what it saves, how it comes back, and its file commands.
#include <QLineEdit>

#include "runtime/random.h"
#include "session/fann.h"
#include "session/training_data.h"
#include "session/session.h"
#include "xor/main_form.h"

#include "ui/accessible.h"

namespace bw {

void MainForm::MakeFileCommands() {
  file_ = new SessionFile(
      this, {"XOR workbench session", "bwxor", "recent/xor"},
      [this](const QString&, const QByteArray& bytes) {
        QString error;
        if (const std::optional<XorSession> session = ReadXorSession(bytes, error)) RestoreSession(*session);
        return error;
      },
      [this] { return WriteXorSession(CaptureSession()); });
  // Every command that changes what a session holds marks it modified; the window's own handlers
  // are connected first, so the mark comes after their work.
  for (CommandButton* b : {btnTrain, btnReset, btnXOR, Command1, Command2})
    connect(b, &QPushButton::clicked, file_, &SessionFile::SetModified);
  connect(tmrContinuous, &QTimer::timeout, file_, &SessionFile::SetModified);
  for (TextBox* cell : TrainData)
    connect(cell, &QLineEdit::textChanged, file_, &SessionFile::SetModified);

  file_->AddExport("&Network for FANN (.net)…", "xor.net", "FANN networks (*.net)",
                   [this](const QString&, QString&) -> std::optional<QByteArray> {
                     return WriteFannNetwork({xor_.XorHidden[0], xor_.XorHidden[1]}, {xor_.XorOut});
                   });
  file_->AddExport("&Training Table (.data, .csv)…", "xor.data",
                   "FANN training data (*.data);;Comma-separated values (*.csv)",
                   [this](const QString& path, QString& error) {
                     const TrainingTable table = Table();
                     return path.endsWith(".csv", Qt::CaseInsensitive) ? WriteCsv(table, error)
                                                                       : WriteFannData(table, error);
                   });
  file_->AddImport("&Network from FANN (.net)…", "FANN networks (*.net);;All files (*)",
                   [this](const QString&, const QByteArray& bytes) {
                     QString error;
                     const std::optional<FannLayers> net =
                         ReadFannNetwork(bytes, 2, 2, 1, "the XOR workbench", error);
                     if (net) ImportNetwork(*net);
                     return error;
                   });
  file_->AddImport(
      "&Training Table (.data, .csv)…",
      "FANN training data (*.data);;Comma-separated values (*.csv);;All files (*)",
      [this](const QString& path, const QByteArray& bytes) {
        QString error;
        const std::optional<TrainingTable> table =
            path.endsWith(".csv", Qt::CaseInsensitive) ? ReadCsv(bytes, error) : ReadFannData(bytes, error);
        if (table) {
          for (int cell = 0; cell < 12; ++cell)
            TrainData[static_cast<std::size_t>(cell)]->SetText((*table)[static_cast<std::size_t>(cell)]);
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
  NoteDivergence();
  SetSpokenName(*picNetork, "XOR network diagram: imported from a FANN file");
  StartRun("imported network");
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
  s.rounds = round_count_;
  s.chart = CaptureChart(*picError, error_history_);
  s.random = random_.GetState();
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
  round_count_ = static_cast<long>(s.rounds);
  RestoreChart(*picError, error_history_, s.chart);
  random_.SetState(s.random);

  DrawXorDiagram();
  DrawEngineDiagram();
  NoteDivergence();
  SetSpokenName(*picNet, "engine network diagram: as the session left it");
  if (round_count_ > 0) DescribeRound();
  // The file holds no timeline yet: going back reaches only the rounds trained since it opened.
  timeline_.Clear();
  go_back_undo_.clear();
  StartRun("load");
}

}  // namespace bw
