// The encoder workbench's session: what it saves, how it comes back, and its file commands.
#include "encoder/vesko_form.h"

#include "engine/network.h"
#include "runtime/random.h"
#include "session/fann.h"
#include "session/session.h"
#include "ui/accessible.h"

namespace bw {

void frmVesko::MakeFileCommands() {
  // The window's own commands that change what a session holds mark it modified after their work;
  // the shell marks batches and the changes it makes.
  for (CommandButton* b : {Command1, Command3, Command6})
    connect(b, &QPushButton::clicked, &File(), &SessionFile::SetModified);
  AddNetworkCommands(
      "encoder.net", 32, 10, 5, "the encoder workbench",
      [this] { return std::pair{net_.HiddenLayer, net_.OutputLayer}; },
      [this](const FannLayers& net) { ImportNetwork(net); });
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
  stretch_broken_ = true;
  DrawNetClick();
  SetSpokenName(*picNet, "network diagram: 32-10-5 network imported from a FANN file");
}

EncoderSession frmVesko::CaptureSession() const {
  EncoderSession s;
  s.engine = {net_.HiddenLayer, net_.OutputLayer, net_.Inputs, net_.Targets};
  s.learn_rate = net_.LearnRate;
  for (int i = 0; i < List1->ListCount(); ++i)
    s.list << List1->List(i);
  s.average_shown = lblError->Caption();
  s.batches = BatchCount();
  s.chart = SessionChart();
  s.random = random_.GetState();
  s.paused = paused_;
  s.speed = speed_;
  s.restarts = restarts_;
  s.last_restart = last_restart_;
  return s;
}

void frmVesko::RestoreSession(const EncoderSession& s) {
  net_.HiddenLayer = s.engine.hidden;
  net_.OutputLayer = s.engine.output;
  net_.Inputs = s.engine.inputs;
  net_.Targets = s.engine.targets;
  net_.LearnRate = s.learn_rate;
  List1->SetEntries(s.list);
  list_shows_outputs_ = false;
  lblError->SetCaption(s.average_shown);
  random_.SetState(s.random);
  restarts_ = s.restarts;
  last_restart_ = s.last_restart;
  restart_pending_ = false;
  SetSpeed(s.speed);
  SetPaused(s.paused);
  stretch_broken_ = true;
  DrawNetClick();
  SetSpokenName(*picNet, "network diagram: 32-10-5 network as the session left it");
  SessionTaken(s.batches, s.chart);
}

}  // namespace bw
