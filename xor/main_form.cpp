#include "xor/main_form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/rounding.h"
#include "ui/color.h"
#include "ui/error_chart.h"
#include "ui/net_diagram.h"
#include "ui/program.h"

namespace bw {

namespace {

// Labels of the two tables' titles and fixed test inputs sit on the window background.
void UseWindowColours(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ToQColor(SysColor::Window));
  p.setColor(QPalette::WindowText, ToQColor(SysColor::WindowText));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

std::string TextOf(const TextBox* box) {
  return box->Text().toStdString();
}

// The row named by an error list entry's last character, -1 for an entry without one.
int RowOf(const QString& entry) {
  return entry.isEmpty() ? -1 : entry.back().digitValue();
}

QString Formatted(double v, const char* pattern) {
  return QString::fromStdString(FormatNumber(v, pattern));
}

// A cell text short enough for a tooltip: a pasted essay need not fill the screen.
QString Shortened(QString text) {
  return text.size() > 24 ? text.left(20) + "..." : text;
}

// The error a round charts for the total error shown. The label reads "Infinity" or "NaN" when the
// error is not a number the chart can show (a huge target, or a network gone to NaN): that is the
// worst error, never the 0 that the leading-number reading would give.
float ChartedError(const QString& shown) {
  if (shown.endsWith("Infinity") || shown == "NaN") return std::numeric_limits<float>::infinity();
  return ToSingle(LeadingNumber(shown.toStdString()));
}

bool Finite(const Neuron& n) {
  return std::isfinite(n.Bias) &&
         std::all_of(n.Weights.begin(), n.Weights.end(), [](float w) { return std::isfinite(w); });
}

const QColor kAmber(210, 130, 0);  // readable on a white cell

}  // namespace

MainForm::MainForm(Network& net, Random& random)
    : Form(Border::Fixed), net_(net), xor_(net), drawn_engine_(random) {
  setWindowTitle("Basic Neural Network");
  setGeometry(3, 22, 694, 492);
  // Continuous rounds come every millisecond; a screen shows at most one frame of them.
  SetPaintPaced(true);
  MakePictures();
  MakeButtons();
  MakeTrainingTable();
  MakeOutputTable();
  tmrContinuous = new Timer(this, 1, false);
  connect(tmrContinuous, &QTimer::timeout, this, &MainForm::tmrContinuous_Timer);
  SetTabOrder();
  NameControls();
  MakeMenus();
}

void MainForm::MakePictures() {
  picNetork = new Canvas(this, QRect(6, 9, 393, 203));
  picNetork->SetBackColor(SysColor::InactiveBorder);
  picNetork->SetForeColor(Rgb(64, 64, 64));
  picNetork->AutoRedraw = true;
  picError = new Canvas(this, QRect(6, 211, 292, 61));
  picError->SetBackColor(Rgb(192, 192, 192));
  picError->SetForeColor(Rgb(64, 64, 64));
  picNet = new Canvas(this, QRect(304, 252, 393, 202));
  picNet->AutoRedraw = true;
  // Pictures are tab stops of this window, as its tab order says.
  for (Canvas* c : {picNetork, picError, picNet})
    c->setFocusPolicy(Qt::StrongFocus);
  picNetork->SetPictureName("xor-picNetork");
  picError->SetPictureName("xor-picError");
  picNet->SetPictureName("xor-picNet");
  MakeHoverTexts();
}

// The values under the pointer: the diagrams read the networks they draw, the chart its history.
void MainForm::MakeHoverTexts() {
  picNetork->SetHoverText([this](int x, int y) {
    const auto& [h1, h2, out] = drawn_xor_;
    const DiagramHit hit = HitXorNet(picNetork->ScaleWidth(), picNetork->ScaleHeight(), h1, h2, out, x, y);
    return QString::fromStdString(XorHitText(h1, h2, out, hit));
  });
  picNet->SetHoverText([this](int x, int y) {
    const std::int32_t w = RoundToInt32(picNet->ScaleWidth());
    const std::int32_t h = RoundToInt32(picNet->ScaleHeight());
    return QString::fromStdString(NetHitText(drawn_engine_, HitNet(drawn_engine_, 0, w, 0, h, x, y)));
  });
  picError->SetHoverText([this](int x, int) {
    const std::optional<ChartHistory::Column> column = error_history_.At(x);
    if (!column) return QString();
    const QString age = column->age == 0   ? QString("the latest round")
                        : column->age == 1 ? QString("1 round ago")
                                           : QString("%1 rounds ago").arg(column->age);
    return QString("total error %1, %2").arg(Formatted(column->value, "##.0000"), age);
  });
}

// The hover texts read what the pictures show, not what training has changed since they were drawn.
void MainForm::ShowHoverOfXorNet() {
  drawn_xor_ = {xor_.XorHidden[0], xor_.XorHidden[1], xor_.XorOut};
  picNetork->RefreshHover();
}

void MainForm::ShowHoverOfEngineNet() {
  drawn_engine_.Inputs = net_.Inputs;
  drawn_engine_.HiddenLayer = net_.HiddenLayer;
  drawn_engine_.OutputLayer = net_.OutputLayer;
  drawn_engine_.Targets = net_.Targets;
  picNet->RefreshHover();
}

void MainForm::MakeButtons() {
  btnReset = new CommandButton(this, "Reset Weights", QRect(24, 274, 67, 31));
  continuous = new CommandButton(this, "Continuous", QRect(98, 275, 73, 28));
  btnTrain = new CommandButton(this, "Train", QRect(175, 274, 67, 31));
  btnTest = new CommandButton(this, "Test", QRect(569, 58, 76, 35));
  btnTest->setVisible(false);
  btnXOR = new CommandButton(this, "XOR", QRect(149, 465, 44, 23));
  Command1 = new CommandButton(this, "Create", QRect(248, 365, 50, 23));
  Command2 = new CommandButton(this, "Copy", QRect(248, 398, 51, 21));
  connect(btnReset, &QPushButton::clicked, this, &MainForm::btnReset_Click);
  connect(continuous, &QPushButton::clicked, this, &MainForm::continuous_Click);
  connect(btnTrain, &QPushButton::clicked, this, &MainForm::btnTrain_Click);
  connect(btnTest, &QPushButton::clicked, this, &MainForm::btnTest_Click);
  connect(btnXOR, &QPushButton::clicked, this, &MainForm::btnXOR_Click);
  connect(Command1, &QPushButton::clicked, this, &MainForm::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &MainForm::Command2_Click);
}

Label* MainForm::MakeLabel(const QString& caption, const QRect& place, const QFont& font) {
  auto* label = new Label(this, caption, place, Qt::AlignHCenter | Qt::AlignTop);
  label->setFont(font);
  return label;
}

void MainForm::MakeTrainingTable() {
  const QFont title = MakeFont("Arial", 9.75, true);
  const QFont small = MakeFont("Arial", 8.25, true);
  Label26 = MakeLabel("Training Data Table", QRect(44, 306, 151, 17), title);
  UseWindowColours(Label26);
  Label2 = MakeLabel("Inputs", QRect(102, 331, 45, 15), small);
  Label3 = MakeLabel("Output", QRect(164, 331, 45, 15), small);
  Label4 = MakeLabel("1", QRect(97, 350, 20, 15), small);
  Label5 = MakeLabel("2", QRect(132, 350, 20, 15), small);
  Label6 = MakeLabel("Train 1", QRect(35, 369, 53, 15), small);
  Label7 = MakeLabel("Train 2", QRect(35, 395, 53, 15), small);
  Label8 = MakeLabel("Train 3", QRect(35, 421, 53, 15), small);
  Label9 = MakeLabel("Train 4", QRect(35, 446, 53, 15), small);

  const QFont cell_font = MakeFont("Arial", 9, true);
  constexpr int kLeft[3] = {95, 130, 173};
  constexpr int kTop[4] = {368, 394, 419, 444};
  for (int cell = 0; cell < 12; ++cell) {
    const int top = cell == 11 ? 443 : kTop[cell / 3];
    TrainData[cell] = new TextBox(this, QRect(kLeft[cell % 3], top, 25, 22));
    TrainData[cell]->setFont(cell_font);
    connect(TrainData[cell], &QLineEdit::textChanged, this, [this, cell] { CellEdited(cell); });
  }
  cell_palette_ = TrainData[0]->palette();
}

void MainForm::MakeOutputTable() {
  const QFont small = MakeFont("Arial", 8.25, true);
  Label27 = MakeLabel("Output Data Table", QRect(428, 43, 151, 17), MakeFont("Arial", 9.75, true));
  UseWindowColours(Label27);
  Label17 = MakeLabel("Inputs", QRect(428, 67, 45, 15), small);
  Label16 = MakeLabel("Output", QRect(490, 67, 45, 15), small);
  Label10 = MakeLabel("1", QRect(423, 86, 20, 15), small);
  Label1 = MakeLabel("2", QRect(458, 86, 20, 15), small);
  Label19 = MakeLabel("0", QRect(422, 105, 20, 15), small);
  Label18 = MakeLabel("0", QRect(457, 105, 20, 15), small);
  Label20 = MakeLabel("0", QRect(422, 125, 20, 15), small);
  Label21 = MakeLabel("1", QRect(457, 125, 20, 15), small);
  Label22 = MakeLabel("1", QRect(422, 145, 20, 15), small);
  Label23 = MakeLabel("0", QRect(457, 145, 20, 15), small);
  Label24 = MakeLabel("1", QRect(422, 166, 20, 15), small);
  Label25 = MakeLabel("1", QRect(457, 166, 20, 15), small);
  for (Label* l : {Label18, Label19, Label20, Label21, Label22, Label23, Label24, Label25})
    UseWindowColours(l);

  const QFont row_font = MakeFont("Tahoma", 8.25, false);
  constexpr int kTop[4] = {105, 125, 146, 166};
  for (int r = 0; r < 4; ++r)
    lblNetOut[r] = MakeLabel("", QRect(486, kTop[r], 90, 15), row_font);

  List1 = new ListBox(this, QRect(575, 94, 86, 82), true);
  lblTotError = new Label(this, "lblTotError", QRect(483, 190, 93, 16), Qt::AlignHCenter | Qt::AlignTop);
  lblLearnRate = new Label(this, "lblLearnRate", QRect(581, 190, 93, 16), Qt::AlignHCenter | Qt::AlignTop);
  // Their captions change every round; at a fixed size a new caption asks the window for no layout.
  for (Label* l : {lblNetOut[0], lblNetOut[1], lblNetOut[2], lblNetOut[3], lblTotError, lblLearnRate})
    l->setFixedSize(l->size());
}

void MainForm::SetTabOrder() {
  std::vector<QWidget*> order{btnTrain};
  order.insert(order.end(), TrainData.begin(), TrainData.end());
  order.insert(order.end(), {btnXOR, btnTest, btnReset, picNetork, picError, continuous, List1, picNet,
                             Command1, Command2});
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainForm::NameControls() {
  static const char* const kColumn[3] = {"input 1", "input 2", "target"};
  for (int cell = 0; cell < 12; ++cell)
    TrainData[cell]->setAccessibleName(QString("%1 of row %2").arg(kColumn[cell % 3]).arg(cell / 3 + 1));
  for (int r = 0; r < 4; ++r)
    lblNetOut[r]->SetValueName(QString("error of row %1").arg(r + 1));
  lblTotError->SetValueName("total error");
  lblLearnRate->SetValueName("learning rate");
  List1->setAccessibleName("row errors");
  List1->setAccessibleDescription(
      "the four row errors in ascending order, each followed by its row counted from 0; the worst last");
  // The fixed test inputs: "0" and "1" alone would tell a listener nothing.
  Label* const test_inputs[4][2] = {
      {Label19, Label18}, {Label20, Label21}, {Label22, Label23}, {Label24, Label25}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 2; ++c)
      test_inputs[r][c]->SetValueName(QString("test input %1 of row %2").arg(c + 1).arg(r + 1));
  }
  picNetork->setAccessibleName("XOR network diagram");
  picNetork->setAccessibleDescription("2-2-1 XOR network with random weights, not trained yet");
  picError->setAccessibleName("error chart");
  picError->setAccessibleDescription("total error after each round; empty until the first round");
  picNet->setAccessibleName("engine network diagram");
  picNet->setAccessibleDescription("the engine's network, empty");
}

// Round counts and the total error as the window shows them.
void MainForm::DescribeRound() {
  const QString after = QString("after %1 round%2").arg(round_count_).arg(round_count_ == 1 ? "" : "s");
  picNetork->setAccessibleDescription(
      QString("2-2-1 XOR network %1, total error %2").arg(after, lblTotError->Caption()));
  picError->setAccessibleDescription(QString("total error %1 %2").arg(lblTotError->Caption(), after));
}

void MainForm::Load() {
  xor_.SizeWeights();
  SetOuterWidthTwips(702.0 * TwipsPerPixelX);
  SetOuterHeightTwips(520.0 * TwipsPerPixelY);
  xor_.RandomizeXor();
  btnXOR_Click();
  btnReset->Press();
  Command1_Click();
  btnTrain->setFocus();
}

void MainForm::Unload() {
  End();
}

void MainForm::FillXorInputs() {
  TrainData[0]->SetText("0");
  TrainData[1]->SetText("0");
  TrainData[3]->SetText("0");
  TrainData[4]->SetText("1");
  TrainData[6]->SetText("1");
  TrainData[7]->SetText("0");
  TrainData[9]->SetText("1");
  TrainData[10]->SetText("1");
}

void MainForm::btnXOR_Click() {
  FillXorInputs();
  TrainData[2]->SetText("0.1");
  TrainData[5]->SetText("0.9");
  TrainData[8]->SetText("0.9");
  TrainData[11]->SetText("0.1");
}

void MainForm::btnReset_Click() {
  net_.LearnRate = 0;
  xor_.XorHidden[0].Delta = 0;
  xor_.XorHidden[1].Delta = 0;
  xor_.XorOut.Delta = 0;
  xor_.RandomizeXor();
  DrawXorDiagram();
  picNetork->setAccessibleDescription("2-2-1 XOR network with new random weights");
  NoteDivergence();
  ShowHoverOfXorNet();
  ShowStatus();
  FollowExplain(false);
}

void MainForm::DrawXorDiagram() {
  XorNetElements(picNetork->ScaleWidth(), picNetork->ScaleHeight(), xor_.XorHidden[0], xor_.XorHidden[1],
                 xor_.XorOut, elements_);
  xor_picture_.Show(*picNetork, elements_);
}

void MainForm::DrawEngineDiagram() {
  NetElements(net_, 0, RoundToInt32(picNet->ScaleWidth()), 0, RoundToInt32(picNet->ScaleHeight()), elements_);
  engine_picture_.Show(*picNet, elements_);
}

void MainForm::Command1_Click() {
  net_.DimensionNet(2, 2, 1);
  DrawEngineDiagram();
  picNet->setAccessibleDescription("2-2-1 network in the engine, every weight and bias zero");
  ShowHoverOfEngineNet();
}

void MainForm::Command2_Click() {
  xor_.CopyToNewNet();
  DrawEngineDiagram();
  // Every round copies: a screen reader hears of it only when the description changes.
  const QString description("2-2-1 network in the engine, a copy of the XOR network");
  if (picNet->accessibleDescription() != description) picNet->setAccessibleDescription(description);
  ShowHoverOfEngineNet();
}

float MainForm::RowError(XorNetwork& x, int row) const {
  // Each row is tested with its fixed pair, whatever its input cells hold.
  constexpr double kPairs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const double out = x.XorForward(kPairs[row][0], kPairs[row][1]);
  const double t = LeadingNumber(TextOf(TrainData[3 * row + 2]));
  return ToSingle(std::fabs(t - out) * 2);
}

void MainForm::btnTest_Click() {
  float e[4];
  for (int r = 0; r < 4; ++r) {
    e[r] = RowError(xor_, r);
    lblNetOut[r]->SetCaption(Formatted(e[r], "##.0000"));
  }
  float total = e[0];
  for (int r = 1; r < 4; ++r) {
    if (e[r] > total) total = e[r];
  }
  lblTotError->SetCaption(Formatted(total, "##.0000"));
  NoteDivergence();
}

void MainForm::btnTrain_Click() {
  // A tick or a click handled during this round's yield must not start a round inside it.
  if (in_round_ || Ended()) return;
  in_round_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{in_round_};

  if (net_.LearnRate == 0) net_.LearnRate = 4;
  kept_sample_ = false;
  btnTest_Click();
  QStringList rows;
  for (int r = 0; r < 4; ++r)
    rows << lblNetOut[r]->Caption() + " " + QString::number(r);
  List1->SetEntries(rows);  // the list is drawn again only when an entry changed

  // The worst row last, the second worst before it.
  TrainRow(RowOf(List1->List(3)), 32);
  TrainRow(RowOf(List1->List(2)), 24);

  if (!DoEvents()) return;  // the program ended meanwhile: nothing more may run
  FinishRound(true);
  ++round_count_;
  DescribeRound();
  ShowStatus();
  FollowExplain(true);
}

void MainForm::FinishRound(bool chart) {
  btnTest_Click();
  DrawXorDiagram();
  ShowHoverOfXorNet();
  const double shown = LeadingNumber(lblTotError->Caption().toStdString());
  if (chart) {
    PlotError(*picError, error_history_, ChartedError(lblTotError->Caption()));
    picError->RefreshHover();
  }
  net_.LearnRate = shown + static_cast<double>(0.3f);
  lblLearnRate->SetCaption(Formatted(net_.LearnRate, "###.000"));
  Command2_Click();
}

void MainForm::TrainRow(int row, int times) {
  if (row < 0 || row > 3) return;
  // The cells cannot change while the row trains (no events run), so one reading serves every sample.
  double v[3];
  bool numbers = true;
  for (int c = 0; c < 3; ++c) {
    const std::optional<double> n = StrictNumber(TextOf(TrainData[3 * row + c]));
    if (n) {
      v[c] = *n;
    } else {
      MarkNotANumber(3 * row + c);
      numbers = false;
    }
  }
  if (!numbers) return;
  for (int i = 0; i < times; ++i) {
    if (i + 1 == times && explain_) KeepLastSample(row, v);
    xor_.XorTrainSample(v[0], v[1], v[2]);
  }
}

void MainForm::MarkNotANumber(int cell) {
  static const char* const kColumn[3] = {"input 1", "input 2", "target"};
  const QString text = Shortened(TrainData[cell]->Text());
  const QString where = QString("Train %1, %2: ").arg(cell / 3 + 1).arg(kColumn[cell % 3]);
  const QString why = text.trimmed().isEmpty()
                          ? QString("the cell is empty, so this row is not trained")
                          : QString("\"%1\" is not a number, so this row is not trained").arg(text);
  TrainData[cell]->setToolTip(where + why);
  QPalette p = cell_palette_;
  p.setColor(QPalette::Text, Qt::red);
  TrainData[cell]->setPalette(p);
  marks_[cell] = Mark::NotANumber;
}

void MainForm::MarkUnreachable(int cell) {
  const QString why = QString(
                          "Train %1, target: an output lies between 0 and 1, so the target %2 "
                          "can never be reached and pushes the weights without bound")
                          .arg(cell / 3 + 1)
                          .arg(Shortened(TrainData[cell]->Text().trimmed()));
  TrainData[cell]->setToolTip(why);
  QPalette p = cell_palette_;
  p.setColor(QPalette::Text, kAmber);
  TrainData[cell]->setPalette(p);
  marks_[cell] = Mark::Unreachable;
}

void MainForm::ClearMark(int cell) {
  TrainData[cell]->setToolTip(QString());
  TrainData[cell]->setPalette(cell_palette_);
  marks_[cell] = Mark::None;
}

void MainForm::CellEdited(int cell) {
  const std::optional<double> n = StrictNumber(TextOf(TrainData[cell]));
  if (!n) {
    // Red comes only when a round tries to train the cell, not while a number is being typed.
    if (marks_[cell] == Mark::Unreachable) ClearMark(cell);
    return;
  }
  if (cell % 3 == 2 && !(*n >= 0 && *n <= 1)) {
    MarkUnreachable(cell);
  } else if (marks_[cell] != Mark::None) {
    ClearMark(cell);
  }
}

void MainForm::NoteDivergence() {
  const bool finite = Finite(xor_.XorHidden[0]) && Finite(xor_.XorHidden[1]) && Finite(xor_.XorOut);
  lblTotError->setToolTip(finite ? QString()
                                 : QString("The network has diverged: its weights are no longer finite "
                                           "numbers. Reset Weights starts it again."));
}

void MainForm::continuous_Click() {
  if (tmrContinuous->Enabled()) {
    tmrContinuous->SetEnabled(false);
    continuous->SetCaption("Continuous");
  } else {
    tmrContinuous->SetEnabled(true);
    continuous->SetCaption("stop");
  }
  ShowStatus();
}

void MainForm::tmrContinuous_Timer() {
  btnTrain_Click();
}

}  // namespace bw
