#include "encoder/vesko_form.h"

#include <algorithm>

#include <QPalette>
#include <QString>

#include "board/board_view.h"
#include "engine/listings.h"
#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/error_chart.h"
#include "ui/net_diagram.h"
#include "ui/program.h"

namespace bw {

namespace {

// The network's shape as the engine holds it, such as "32-10-5".
QString ShapeOf(const Network& net) {
  return QString("%1-%2-%3").arg(net.Inputs.size()).arg(net.HiddenLayer.size()).arg(net.OutputLayer.size());
}

// What the diagram and the chart show after a batch that added a column for this average.
void DescribeBatch(const Network& net, Canvas& diagram, Canvas& chart, float average) {
  const QString error = QString::fromStdString(FormatNumber(average, "0.0000"));
  diagram.setAccessibleDescription(QString("%1 network, average output error %2").arg(ShapeOf(net), error));
  chart.setAccessibleDescription(QString("latest average output error %1").arg(error));
}

}  // namespace

frmVesko::frmVesko(Network& net, Random& random)
    : Form(Border::Sizable),
      net_(net),
      random_(random),
      show_([](std::string_view text) {
        MsgBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      }),
      drawn_(random),
      last_sample_(random) {
  setWindowTitle("Vesko rev 5");
  setGeometry(83, 120, 607, 392);  // the client area, whatever frame the window manager adds around it
  QPalette light_grey = palette();
  light_grey.setColor(QPalette::Window, ToQColor(Rgb(192, 192, 192)));
  setPalette(light_grey);
  setAutoFillBackground(true);
  MakeControls();
  MakePictureMenusAndHovers();
  MakeTimers();
  Connect();
  NameControls();
  MakeMenus();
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

// The values under the pointer (the diagram reads the engine it draws, the chart its history),
// and file names for the pictures' context menus. A click focuses a picture, so its menu key works.
void frmVesko::MakePictureMenusAndHovers() {
  picTTT->SetPictureName("encoder-picTTT");
  picNet->SetPictureName("encoder-picNet");
  PicError->SetPictureName("encoder-PicError");
  for (Canvas* c : {picTTT, picNet, PicError})
    c->setFocusPolicy(Qt::ClickFocus);
  picNet->SetHoverText([this](int x, int y) {
    const std::int32_t w = RoundToInt32(picNet->ScaleWidth());
    const std::int32_t h = RoundToInt32(picNet->ScaleHeight());
    return QString::fromStdString(NetHitText(drawn_, HitNet(drawn_, 0, w, 0, h, x, y)));
  });
  PicError->SetHoverText([this](int x, int) {
    const std::optional<ChartHistory::Column> column = error_history_.At(x);
    if (!column) return QString();
    const QString age = column->age == 0   ? QString("the latest batch")
                        : column->age == 1 ? QString("1 batch ago")
                                           : QString("%1 batches ago").arg(column->age);
    const QString value = QString::fromStdString(FormatNumber(column->value, "0.00000"));
    const long index = plotted_ - 1 - static_cast<long>(column->age);
    const bool restart = std::binary_search(restart_marks_.begin(), restart_marks_.end(), index);
    return QString("average output error %1, %2").arg(value, age) +
           (restart ? QString::fromUtf8(" \u00b7 restart here") : QString());
  });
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
  lblError->SetValueName("average output error times ten");
  Command7->setAccessibleName("train one batch");
  picTTT->setAccessibleName("noughts and crosses board");
  picTTT->setAccessibleDescription("a noughts and crosses board played at random; not shown");
  picNet->setAccessibleName("network diagram");
  PicError->setAccessibleName("error chart");
  PicError->setAccessibleDescription("average output error after each batch; empty until the first batch");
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
  picNet->Cls();
  drawn_.HiddenLayer.clear();  // the picture is empty until the next frame
  drawn_.OutputLayer.clear();
  picNet->RefreshHover();
  net_.LearnRate = 1;
  net_.DimensionNet(32, 10, 5);
  net_.RandomizeNet();
  picNet->setAccessibleDescription(QString("%1 network with new random weights").arg(ShapeOf(net_)));
}

void frmVesko::DrawNetClick() {
  const QSize size(RoundToInt32(picNet->ScaleWidth()), RoundToInt32(picNet->ScaleHeight()));
  // Most ticks come between two batches, with the values the last frame drew: its elements stand.
  if (size != elements_size_ || !ValuesAsDrawn()) {
    NetElements(net_, 0, size.width(), 0, size.height(), elements_);
    elements_size_ = size;
  }
  diagram_.Show(*picNet, elements_);
  // The hover text reads what this frame shows, not what a batch has changed since.
  drawn_.Inputs = net_.Inputs;
  drawn_.HiddenLayer = net_.HiddenLayer;
  drawn_.OutputLayer = net_.OutputLayer;
  drawn_.Targets = net_.Targets;
  picNet->RefreshHover();
}

bool frmVesko::ValuesAsDrawn() const {
  const auto same = [](const std::vector<Neuron>& now, const std::vector<Neuron>& drawn) {
    return std::equal(now.begin(), now.end(), drawn.begin(), drawn.end(), [](const Neuron& a, const Neuron& b) {
      return a.Bias == b.Bias && a.Delta == b.Delta && a.Weights == b.Weights;
    });
  };
  return net_.Inputs.size() == drawn_.Inputs.size() && net_.Targets.size() == drawn_.Targets.size() &&
         same(net_.HiddenLayer, drawn_.HiddenLayer) && same(net_.OutputLayer, drawn_.OutputLayer);
}

void frmVesko::TestNetClick() {
  net_.ForwardPass();
  List1->SetEntries(ListOutputs(net_));
}

void frmVesko::RandomMoveClick() {
  RandomMoveCommand(*picTTT, board_, Turn, random_, net_);
}

void frmVesko::ClsClick() {
  ClsCommand(*picTTT, board_);
}

void frmVesko::Command7Click() {
  for (int i = 0; i < 20; ++i) {
    random_.Reseed();
    const std::int32_t position = random_.OneTo(31) - 1;  // 0 to 30: input 32 is never the hot one
    OneHotPattern(net_, position);
    if (i == 19 && explain_ && explain_->isVisible()) {
      last_sample_.HiddenLayer = net_.HiddenLayer;
      last_sample_.OutputLayer = net_.OutputLayer;
      last_sample_.Inputs = net_.Inputs;
      last_sample_.Targets = net_.Targets;
      last_sample_.LearnRate = net_.LearnRate;
      last_position_ = position;
    }
    net_.TrainStep();
  }
  ++batch_count_;
  const std::optional<float> average = ShowAverageError();
  if (!average) {
    ++restart_count_;
    restart_batch_ = batch_count_;
    restart_marks_.push_back(plotted_);
  }
  ShowStatus();
  ShowExplain();
  if (!average) return;
  ChartAverage(*average);
  PicError->Refresh();
  picNet->Refresh();
}

void frmVesko::LearnClick() {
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
  ChartAverage(*average);
}

void frmVesko::ChartAverage(float average) {
  PlotError(*PicError, error_history_, average);
  ++plotted_;
  DescribeBatch(net_, *picNet, *PicError, average);
  PicError->RefreshHover();
}

std::optional<float> frmVesko::ShowAverageError() {
  List1->SetEntries(ListOutputErrors(net_));
  // The average of the errors as listed, that is rounded to five decimals.
  float sum = 0;
  for (int i = 0; i < List1->ListCount(); ++i) {
    sum = static_cast<float>(sum + LeadingNumber(List1->List(i).toStdString()));
  }
  const auto average = static_cast<float>(static_cast<double>(sum) / List1->ListCount());
  const double tenfold = static_cast<double>(average) * 10;
  lblError->SetCaption(QString::fromStdString(FormatNumber(tenfold, "0.###")));
  if (tenfold < 0.3) {
    Command1->Press();  // learned: start over with a fresh network
    return std::nullopt;
  }
  return average;
}

}  // namespace bw
