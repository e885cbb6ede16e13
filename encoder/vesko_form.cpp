#include "encoder/vesko_form.h"

#include <QPalette>
#include <QString>

#include "board/board_view.h"
#include "encoder/code_map_window.h"
#include "encoder/encoder_explain_window.h"
#include "engine/listings.h"
#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/accessible.h"
#include "ui/net_diagram.h"
#include "ui/program.h"

namespace bw {

namespace {

// The network's shape as the engine holds it, such as "32-10-5".
QString ShapeOf(const Network& net) {
  return QString("%1-%2-%3").arg(net.Inputs.size()).arg(net.HiddenLayer.size()).arg(net.OutputLayer.size());
}

// What the diagram and the chart show after a batch that added a column for this average. Kept
// short: a listener on a picture hears it again every second.
void DescribeBatch(Canvas& diagram, Canvas& chart, float average) {
  const QString error = QString::fromStdString(FormatNumber(average, "0.0000"));
  SetSpokenName(diagram, "network diagram: average output error " + error);
  SetSpokenName(chart, "error chart: latest average output error " + error);
}

}  // namespace

frmVesko::frmVesko(Network& net, Random& random)
    : Workbench(Border::Sizable),
      net_(net),
      random_(random),
      show_([](std::string_view text) { MsgBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))); }),
      history_(kBatchesKept, {[this](BatchRecord& record) { KeepRecord(record); },
                              [this](const BatchRecord& record) { ShowRecord(record); },
                              [](const BatchRecord& record) { return record.charted; },
                              [this](EncoderBatch& batch) { KeepBatch(batch); },
                              [this](const EncoderBatch& batch) { ShowBatch(batch); }}),
      last_sample_(random) {
  setWindowTitle("Vesko rev 5");
  setGeometry(83, 120, 607, 392);  // the client area, whatever frame the window manager adds around it
  QPalette light_grey = palette();
  light_grey.setColor(QPalette::Window, ToQColor(Rgb(192, 192, 192)));
  setPalette(light_grey);
  setAutoFillBackground(true);
  MakeControls();
  MakePictures();
  MakeTimers();
  Connect();
  NameControls();
  MakeMenus();
  MakeFileCommands();
}

void frmVesko::MakeControls() {
  Command1 = new CommandButton(this, "make net", QRect(9, 9, 67, 21));
  Command2 = new CommandButton(this, "draw net", QRect(9, 34, 67, 18));
  Command3 = new CommandButton(this, "Test Net", QRect(9, 56, 65, 18));
  Label1 = new Label(this, "Outputs Error", QRect(95, 12, 67, 17));
  List1 = new ListBox(this, QRect(90, 28, 75, 121), false);
  lblError = new Label(this, "Avg Error", QRect(91, 154, 73, 15), Qt::AlignHCenter | Qt::AlignTop);
  Command5 = new CommandButton(this, "cls", QRect(50, 85, 26, 21));
  Command4 = new CommandButton(this, "Random Move", QRect(5, 111, 81, 24));
  Command6 = new CommandButton(this, "Learn !", QRect(8, 145, 69, 25));
  Command7 = new CommandButton(this, "Command7", QRect(82, 167, 81, 33));
  for (CommandButton* hidden : {Command5, Command4, Command6, Command7})
    hidden->hide();

  picTTT = new Canvas(this, QRect(3, 177, 154, 190));
  picTTT->SetBackColor(SysColor::MenuText);
  picTTT->SetFont("Arial", 8.25);
  picTTT->hide();

  picNet = new Canvas(this, QRect(168, 0, 439, 295));
  picNet->SetBackColor(SysColor::MenuText);
  picNet->AutoRedraw = true;

  PicError = new Canvas(this, QRect(0, 295, 607, 97));
  PicError->SetBackColor(Rgb(0, 0, 0));
  PicError->AutoRedraw = true;

  // The bottom first, so that the chart spans the whole width and the diagram the height above it.
  DockControl(PicError, Dock::Bottom);
  DockControl(picNet, Dock::Right);
  ApplyDocking();
}

// The diagram's values under the pointer, and file names for the pictures' context menus. The
// pictures take the focus by click and by Tab, after the controls that have one, so that their menu
// key works and a screen reader reaches them.
void frmVesko::MakePictures() {
  picTTT->SetPictureName("encoder-board");
  picNet->SetPictureName("encoder-network");
  PicError->SetPictureName("encoder-error-chart");
  picTTT->setFocusPolicy(Qt::ClickFocus);
  picNet->setFocusPolicy(Qt::StrongFocus);
  PicError->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(List1, picNet);
  QWidget::setTabOrder(picNet, PicError);
  picNet->SetHoverText(
      [this](int x, int y) { return QString::fromStdString(diagram_.HoverText(*picNet, x, y)); });
}

void frmVesko::MakeTimers() {
  Timer1 = new Timer(this, 100, true);
  Timer2 = new Timer(this, 40, true);
  Timer3 = new Timer(this, 30000, false);
}

void frmVesko::Connect() {
  connect(Command1, &QPushButton::clicked, this, &frmVesko::MakeNetClick);
  connect(Command2, &QPushButton::clicked, this, &frmVesko::DrawNetClick);
  connect(Command3, &QPushButton::clicked, this, &frmVesko::TestNetClick);
  connect(Command4, &QPushButton::clicked, this, &frmVesko::RandomMoveClick);
  connect(Command5, &QPushButton::clicked, this, &frmVesko::ClsClick);
  connect(Command6, &QPushButton::clicked, this, &frmVesko::LearnClick);
  connect(Command7, &QPushButton::clicked, this, &frmVesko::Command7Click);
  connect(Timer1, &QTimer::timeout, Command7, &CommandButton::Press);
  connect(Timer2, &QTimer::timeout, Command2, &CommandButton::Press);
  connect(Timer3, &QTimer::timeout, Command1, &CommandButton::Press);
}

void frmVesko::NameControls() {
  List1->setAccessibleName("output errors");
  List1->setAccessibleDescription(
      "the five output errors of the last training step, or the five outputs after Test Net");
  // An entry reads " 0.57690": a number for each output in order.
  List1->SetSpokenEntry([this](int index, const QString& text) {
    return QString("output %1 %2 %3")
        .arg(index + 1)
        .arg(list_shows_outputs_ ? "value" : "error", text.trimmed());
  });
  lblError->SetValueName("average output error times ten");
  Command7->setAccessibleName("train one batch");
  SetSpokenName(*picTTT, "noughts and crosses board");
  SetSpokenName(*picNet, "network diagram: empty");
  picNet->setAccessibleDescription("the engine's network: a line for each weight, a disc for each neuron");
  SetSpokenName(*PicError, "error chart: empty until the first batch");
  PicError->setAccessibleDescription("the average output error of each batch, the latest at the right");
}

void frmVesko::SetInPuts() {
  bw::SetInPuts(board_, net_);
}

void frmVesko::Load() {
  // A window loaded again after closing starts with its timers as defined (unless paused).
  Timer1->SetEnabled(!paused_);
  Timer2->SetEnabled(!paused_);
  Timer3->SetEnabled(false);
  Command1->Press();
  StartRun("load");
}

void frmVesko::Unload() {
  // The timers end with the window: nothing may train or draw the freed layers afterwards.
  for (Timer* timer : {Timer1, Timer2, Timer3})
    timer->SetEnabled(false);
  net_.EraseNet();
}

void frmVesko::Resize() {
  const auto outer = static_cast<float>(OuterWidthTwips());
  SetWidthTwips(*picNet, static_cast<float>(0.7 * outer));
  SetWidthTwips(*picTTT, static_cast<float>(0.28 * outer));
  SetHeightTwips(*picTTT, WidthTwips(*picTTT));  // square in twips
  ApplyDocking();
}

void frmVesko::MakeNetClick() {
  MakeNet();
}

void frmVesko::MakeNet() {
  picNet->Cls();
  picNet->RefreshHover();  // the picture is empty until the next frame
  net_.LearnRate = 1;
  net_.DimensionNet(32, 10, 5);
  net_.RandomizeNet();
  SetSpokenName(*picNet, QString("network diagram: %1 network with new random weights").arg(ShapeOf(net_)));
  stretch_broken_ = true;
  // Only a batch that has learned makes a network while one runs.
  const bool restart = RoundRunning();
  if (restart) {
    ++restarts_;
    last_restart_ = BatchCount();
    restart_pending_ = true;
  }
  FollowCompanions();
  StartRun(restart ? "restart" : "make net");
}

void frmVesko::DrawNetClick() {
  diagram_.ShowNet(*picNet, net_);
}

void frmVesko::TestNetClick() {
  net_.ForwardPass();
  list_shows_outputs_ = true;
  List1->SetEntries(ListOutputs(net_));
}

void frmVesko::RandomMoveClick() {
  RandomMoveCommand(*picTTT, board_, Turn, random_, net_);
}

void frmVesko::ClsClick() {
  ClsCommand(*picTTT, board_);
}

void frmVesko::Command7Click() {
  const RoundScope batch(*this);
  if (!batch) return;
  column_.reset();
  fresh_ = false;
  const bool explained = explain_ && explain_->isVisible();
  for (int i = 0; i < 20; ++i) {
    random_.Reseed();
    const std::int32_t position = random_.OneTo(31) - 1;  // 0 to 30: input 32 is never the hot one
    OneHotPattern(net_, position);
    drawn_[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(position);
    if (i == 19 && explained) {
      last_sample_.HiddenLayer = net_.HiddenLayer;
      last_sample_.OutputLayer = net_.OutputLayer;
      last_sample_.Inputs = net_.Inputs;
      last_sample_.Targets = net_.Targets;
      last_sample_.LearnRate = net_.LearnRate;
      last_position_ = position;
    }
    net_.TrainStep();
  }
  CountRound();
  const std::optional<float> average = ShowAverageError();
  if (average) ChartAverage(*average);
  EndRound(average, net_.LearnRate);
  if (!average) return;
  PicError->Refresh();
  picNet->Refresh();
}

void frmVesko::LearnClick() {
  stretch_broken_ = true;  // trained between batches
  random_.Reseed();
  for (int i = 0; i < 10; ++i) {
    // Inputs 1 and 2 take one row; targets 1 to 4 its xor, xnor, and, or.
    std::int32_t row = random_.OneTo(4);
    XorPattern(net_, row, show_);
    XnorPattern(net_, row, 1, 2, 2, show_);
    AndPattern(net_, row, show_);
    OrPattern(net_, row, show_);
    // Inputs 3 and 4 take another row; target 5 its xnor.
    row = random_.OneTo(4);
    XnorPattern(net_, row, 3, 4, 5, show_);
    net_.TrainStep();
  }
  const std::optional<float> average = ShowAverageError();
  if (!average) return;
  ChartWithoutRound(*average);  // a column of no batch
  DescribeBatch(*picNet, *PicError, *average);
}

void frmVesko::ChartAverage(float average) {
  ChartRound(average);
  column_ = average;
  fresh_ = restart_pending_;
  restart_pending_ = false;
  DescribeBatch(*picNet, *PicError, average);
}

std::optional<float> frmVesko::ShowAverageError() {
  const float average = ListAverageError();
  if (static_cast<double>(average) * 10 < 0.3) {
    Command1->Press();  // learned: start over with a fresh network
    return std::nullopt;
  }
  return average;
}

float frmVesko::ListAverageError() {
  list_shows_outputs_ = false;
  List1->SetEntries(ListOutputErrors(net_));
  // The average of the errors as listed, that is rounded to five decimals.
  float sum = 0;
  for (int i = 0; i < List1->ListCount(); ++i) {
    sum = static_cast<float>(sum + LeadingNumber(List1->List(i).toStdString()));
  }
  const auto average = static_cast<float>(static_cast<double>(sum) / List1->ListCount());
  const double tenfold = static_cast<double>(average) * 10;
  lblError->SetCaption(QString::fromStdString(FormatNumber(tenfold, "0.###")));
  return average;
}

void frmVesko::KeepBatch(EncoderBatch& batch) const {
  Keep(net_, random_, batch);
  batch.list.clear();
  for (int i = 0; i < List1->ListCount(); ++i)
    batch.list << List1->List(i);
  batch.list_shows_outputs = list_shows_outputs_;
  batch.average_shown = lblError->Caption();
  batch.charted = column_;
  batch.fresh = fresh_;
  batch.restart_pending = restart_pending_;
  batch.restarts = restarts_;
  batch.last_restart = last_restart_;
}

void frmVesko::PutBack(const EncoderBatch& batch) {
  Restore(batch, net_, random_);
  List1->SetEntries(batch.list);
  list_shows_outputs_ = batch.list_shows_outputs;
  lblError->SetCaption(batch.average_shown);
  restart_pending_ = batch.restart_pending;
  restarts_ = batch.restarts;
  last_restart_ = batch.last_restart;
  stretch_broken_ = true;  // the batches from here on are another line's
}

void frmVesko::ShowBatch(const EncoderBatch& batch) {
  PutBack(batch);
  if (batch.charted) DescribeBatch(*picNet, *PicError, *batch.charted);
  DrawNetClick();
  picNet->Refresh();
}

void frmVesko::KeepRecord(BatchRecord& record) {
  if (stretch_broken_ || !stretch_ || stretch_->positions.size() + 1 >= BatchStretch::kLength) {
    stretch_ = std::make_shared<BatchStretch>();
    KeepBatch(stretch_->start);
    stretch_broken_ = false;
    record.along = 0;
  } else {
    stretch_->positions.push_back(drawn_);
    record.along = static_cast<std::int32_t>(stretch_->positions.size());
  }
  record.stretch = stretch_;
  record.random = random_.GetState();
  record.charted = column_;
  record.fresh = fresh_;
  record.restart_pending = restart_pending_;
  record.restarts = restarts_;
  record.last_restart = last_restart_;
}

void frmVesko::ShowRecord(const BatchRecord& record) {
  const BatchStretch& stretch = *record.stretch;
  PutBack(stretch.start);
  if (record.along > 0) {
    // The stretch's batches trained again: the same samples on the same network give the same one.
    for (std::int32_t b = 0; b < record.along; ++b) {
      for (const std::int8_t position : stretch.positions[static_cast<std::size_t>(b)]) {
        OneHotPattern(net_, position);
        net_.TrainStep();
      }
    }
    ListAverageError();
    random_.SetState(record.random);
    restart_pending_ = record.restart_pending;
    restarts_ = record.restarts;
    last_restart_ = record.last_restart;
  }
  if (record.charted) DescribeBatch(*picNet, *PicError, *record.charted);
  DrawNetClick();
  picNet->Refresh();
}

}  // namespace bw
