// The encoder workbench's session: what it saves, how it comes back, and its file commands.
#include "encoder/vesko_form.h"

#include "ui/accessible.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "session/fann.h"
#include "session/session.h"

namespace bw {

void frmVesko::MakeFileCommands() {
  file_ = new SessionFile(
      this, {"encoder workbench session", "bwenc", "recent/encoder"},
      [this](const QString&, const QByteArray& bytes) {
        QString error;
        if (const std::optional<EncoderSession> session = ReadEncoderSession(bytes, error)) RestoreSession(*session);
        return error;
      },
      [this] { return WriteEncoderSession(CaptureSession()); });
  // The commands that change what a session holds mark it modified after their own work.
  for (CommandButton* b : {Command1, Command3, Command6, Command7})
    connect(b, &QPushButton::clicked, file_, &SessionFile::SetModified);

  file_->AddExport("&Network for FANN (.net)…", "encoder.net", "FANN networks (*.net)",
                   [this](const QString&, QString&) -> std::optional<QByteArray> {
                     return WriteFannNetwork(net_.HiddenLayer, net_.OutputLayer);
                   });
  file_->AddImport("&Network from FANN (.net)…", "FANN networks (*.net);;All files (*)",
                   [this](const QString&, const QByteArray& bytes) {
                     QString error;
                     const std::optional<FannLayers> net =
                         ReadFannNetwork(bytes, 32, 10, 5, "the encoder workbench", error);
                     if (net) ImportNetwork(*net);
                     return error;
                   });
}

// A network from elsewhere starts as a new random one does: its own weights, no error terms yet.
void frmVesko::ImportNetwork(const FannLayers& net) {
  if (!net_.HasShape(32, 10, 5)) return;  // a window that has closed holds no layers
  for (std::size_t i = 0; i < net_.HiddenLayer.size(); ++i) {
    net_.HiddenLayer[i].Bias = net.hidden[i].Bias;
    net_.HiddenLayer[i].Weights = net.hidden[i].Weights;
    net_.HiddenLayer[i].Delta = 0;
  }
  for (std::size_t k = 0; k < net_.OutputLayer.size(); ++k) {
    net_.OutputLayer[k].Bias = net.output[k].Bias;
    net_.OutputLayer[k].Weights = net.output[k].Weights;
    net_.OutputLayer[k].Delta = 0;
  }
  DrawNetClick();
  SetSpokenName(*picNet, "network diagram: 32-10-5 network imported from a FANN file");
  StartRun("imported network");
}

EncoderSession frmVesko::CaptureSession() const {
  EncoderSession s;
  s.engine = {net_.HiddenLayer, net_.OutputLayer, net_.Inputs, net_.Targets};
  s.learn_rate = net_.LearnRate;
  for (int i = 0; i < List1->ListCount(); ++i)
    s.list << List1->List(i);
  s.average_shown = lblError->Caption();
  s.batches = batch_count_;
  s.chart = CaptureChart(*PicError, error_history_);
  s.random = random_.GetState();
  return s;
}

void frmVesko::RestoreSession(const EncoderSession& s) {
  net_.HiddenLayer = s.engine.hidden;
  net_.OutputLayer = s.engine.output;
  net_.Inputs = s.engine.inputs;
  net_.Targets = s.engine.targets;
  net_.LearnRate = s.learn_rate;
  List1->SetEntries(s.list);
  lblError->SetCaption(s.average_shown);
  batch_count_ = s.batches;
  RestoreChart(*PicError, error_history_, s.chart);
  random_.SetState(s.random);
  DrawNetClick();
  SetSpokenName(*picNet, "network diagram: 32-10-5 network as the session left it");
  // The file holds no timeline yet: going back reaches only the batches run since it opened. The
  // chart's columns are kept for drawing it again, under a batch number no timeline holds.
  timeline_.Clear();
  go_back_undo_.clear();
  charted_.clear();
  for (const auto& value : s.chart.values) {
    if (value) charted_.emplace_back(0, value->value);
  }
  FollowCodeMap();
  StartRun("load");
}

}  // namespace bw
