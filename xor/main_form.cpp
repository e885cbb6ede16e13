/*
 * Builds the XOR training window, runs its rounds and puts earlier states back on screen. A round
 * goes through btnTrain_Click: test the four rows, train the two worst, yield to events, then
 * FinishRound tests again, redraws, picks the next learning rate and copies the network into the
 * engine. The training cells are read as text whenever they are needed, so an edit counts from the
 * next reading. Results pass through test_errors_, list_errors_ and the label captions, and the
 * history's callbacks save and restore these together with the network. Controls must be made
 * before the code that orders, names or fills them runs.
 */
#include "xor/main_form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/network.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/rounding.h"
#include "ui/accessible.h"
#include "ui/color.h"
#include "ui/net_diagram.h"
#include "ui/program.h"
#include "xor/output_map_window.h"

namespace bw {

namespace {

// Labels of the two tables' titles and fixed test inputs sit on the window background.
void UseWindowColours(QWidget* w) {
  // The palette alone would not show: a plain Qt widget leaves its background to its parent unless
  // autoFillBackground is on.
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
  // digitValue also gives -1 when the last character is not a digit, so ".0179 2" gives 2 and
  // "abc" gives -1. TrainRow ignores whatever lies outside 0 to 3.
  return entry.isEmpty() ? -1 : entry.back().digitValue();
}

QString Formatted(double v, const char* pattern) {
  return QString::fromStdString(FormatNumber(v, pattern));
}

// The error a round charts for the total error shown. The label reads "Infinity" or "NaN" when the
// error is not a number the chart can show (a huge target, or a network gone to NaN): that is the
// worst error, never the 0 that the leading-number reading would give.
float ChartedError(const QString& shown) {
  // The test is made on the label's text, not on the number behind it; endsWith also catches an
  // infinity with a sign in front.
  if (shown.endsWith("Infinity") || shown == "NaN") return std::numeric_limits<float>::infinity();
  return ToSingle(LeadingNumber(shown.toStdString()));
}

// Looks at the bias and weights only; a neuron's Delta and Output do not count towards divergence.
bool Finite(const Neuron& n) {
  return std::isfinite(n.Bias) &&
         std::all_of(n.Weights.begin(), n.Weights.end(), [](float w) { return std::isfinite(w); });
}

const QColor kAmber(210, 130, 0);  // readable on a white cell

// A neuron's bias, weights and delta, as a kept round holds them.
void Keep(const Neuron& n, float* out) {
  // Four floats per neuron, in the order PutBack reads them: change both together. Weights must
  // already hold at least two entries, which is why Load sizes them before anything is kept.
  out[0] = n.Bias;
  out[1] = n.Weights[0];
  out[2] = n.Weights[1];
  out[3] = n.Delta;
}
void PutBack(const float* in, Neuron& n) {
  n.Bias = in[0];
  n.Weights[0] = in[1];
  n.Weights[1] = in[2];
  n.Delta = in[3];
}

}  // namespace

// The history gets five callbacks: keep and show a round, give a round's chart value, keep and
// show a moment. They capture this and read the controls, which are null until the Make methods
// below have run. SetTabOrder and NameControls walk over those controls, so they come after every
// Make method that creates one.
MainForm::MainForm(Network& net, Random& random)
    : Workbench(Border::Fixed),
      net_(net),
      random_(random),
      xor_(net),
      history_(
          kRoundsKept,
          {[this](XorRound& round) { KeepRound(round); }, [this](const XorRound& round) { ShowRound(round); },
           [](const XorRound& round) {
             // Goes through the same four-decimal text as the label that FinishRound charts from,
             // so a kept round gives the same chart value as it did when it ended.
             return std::optional(ChartedError(Formatted(TotalError(round.errors), "##.0000")));
           },
           [this](XorMoment& moment) { KeepMoment(moment); },
           [this](const XorMoment& moment) { ShowMoment(moment); }}) {
  setWindowTitle("Basic Neural Network");
  setGeometry(3, 22, 694, 492);
  // Continuous rounds come every millisecond; a screen shows at most one frame of them.
  SetPaintPaced(true);
  MakePictures();
  MakeButtons();
  MakeTrainingTable();
  MakeOutputTable();
  // Made switched off; continuous_Click turns it on and off.
  tmrContinuous = new Timer(this, 1, false);
  connect(tmrContinuous, &QTimer::timeout, this, &MainForm::tmrContinuous_Timer);
  SetTabOrder();
  NameControls();
  MakeMenus();
  MakeFileCommands();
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
  picNetork->SetPictureName("xor-network");
  picError->SetPictureName("xor-error-chart");
  picNet->SetPictureName("xor-engine-network");
  // The values under the pointer: each diagram reads what it drew (the chart's are the shell's).
  picNetork->SetHoverText(
      [this](int x, int y) { return QString::fromStdString(xor_picture_.HoverText(*picNetork, x, y)); });
  picNet->SetHoverText(
      [this](int x, int y) { return QString::fromStdString(engine_picture_.HoverText(*picNet, x, y)); });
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
  // Cells run row by row: cell 7 is column 7 % 3 = 1 of row 7 / 3 = 2, placed at left 130, top
  // 419. The last cell alone sits one pixel above its row's top, at 443.
  for (int cell = 0; cell < 12; ++cell) {
    const int top = cell == 11 ? 443 : kTop[cell / 3];
    TrainData[cell] = new TextBox(this, QRect(kLeft[cell % 3], top, 25, 22));
    TrainData[cell]->setFont(cell_font);
    // CellEdited reads all three cells of the row, so no text may be set before the whole row
    // exists. Connecting here, ahead of the first fill in Load, means that fill is marked like
    // typing.
    connect(TrainData[cell], &QLineEdit::textChanged, this, [this, cell] { CellEdited(cell); });
  }
  // Taken before any cell can have been coloured; CellEdited starts from this copy each time,
  // which is how a red or amber cell gets its plain colours back.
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
  // Training cells follow the Train button in index order, so Tab walks the table row by row. Qt
  // links widgets in pairs, so the pairs must be set from first to last, each starting where the
  // one before ended.
  std::vector<QWidget*> order{btnTrain};
  order.insert(order.end(), TrainData.begin(), TrainData.end());
  order.insert(order.end(), {btnXOR, btnTest, btnReset, picNetork, picError, continuous, List1, picNet,
                             Command1, Command2});
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

// Headings say which column or row of which table they head; "1" or "Output" alone tells a listener
// little. Value labels say what their value is, and entries are read in words.
void MainForm::NameControls() {
  static const char* const kColumn[3] = {"input 1", "input 2", "target"};
  // Cell 5, for example, is named "target of row 2": 5 % 3 = 2 picks the column word and 5 / 3 + 1
  // = 2 the row.
  for (int cell = 0; cell < 12; ++cell)
    TrainData[cell]->setAccessibleName(QString("%1 of row %2").arg(kColumn[cell % 3]).arg(cell / 3 + 1));
  Label2->setAccessibleName("Inputs, columns 1 and 2 of the training table");
  Label3->setAccessibleName("Output, column 3 of the training table: the targets");
  Label4->setAccessibleName("input 1, column 1 of the training table");
  Label5->setAccessibleName("input 2, column 2 of the training table");
  Label* const rows[4] = {Label6, Label7, Label8, Label9};
  for (int r = 0; r < 4; ++r)
    rows[r]->setAccessibleName(QString("Train %1, row %1 of the training table").arg(r + 1));
  Label17->setAccessibleName("Inputs, columns 1 and 2 of the output table");
  Label16->setAccessibleName("Output, column 3 of the output table");
  Label10->setAccessibleName("input 1, column 1 of the output table");
  Label1->setAccessibleName("input 2, column 2 of the output table");
  Label* const test_inputs[4][2] = {
      {Label19, Label18}, {Label20, Label21}, {Label22, Label23}, {Label24, Label25}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 2; ++c) {
      test_inputs[r][c]->setAccessibleName(
          QString("test input %1 of row %2: %3").arg(c + 1).arg(r + 1).arg(test_inputs[r][c]->Caption()));
    }
  }
  for (int r = 0; r < 4; ++r)
    lblNetOut[r]->SetValueName(QString("output column of row %1").arg(r + 1),
                               ", twice the distance from the target");
  lblTotError->SetValueName("total error", ", the largest row error");
  lblLearnRate->SetValueName("learning rate");
  List1->setAccessibleName("row errors");
  List1->setAccessibleDescription("the four row errors, smallest first, so the worst row is last");
  // An entry reads ".0179 2": the error, then the row counted from 0.
  List1->SetSpokenEntry([](int, const QString& text) {
    // For ".0179 2" the blank is at 5 and the size is 7, so 5 + 2 matches and the entry is read as
    // "row 3: error .0179". Text of another shape is spoken unchanged.
    const qsizetype blank = text.lastIndexOf(' ');
    if (blank < 0 || blank + 2 != text.size() || !text.back().isDigit()) return text;
    return QString("row %1: error %2").arg(text.back().digitValue() + 1).arg(text.left(blank));
  });
  continuous->setAccessibleDescription("runs one training round after another until it is pressed again");
  SetSpokenName(*picNetork, "XOR network diagram: random weights, not trained yet");
  picNetork->setAccessibleDescription(
      "the 2-2-1 XOR network: a line for each weight, a disc for each neuron");
  SetSpokenName(*picError, "error chart: empty until the first round");
  picError->setAccessibleDescription("the total error of each round, the latest at the right");
  SetSpokenName(*picNet, "engine network diagram: empty");
  picNet->setAccessibleDescription("the network in the engine, drawn as the XOR network diagram is");
}

// Round counts and the total error as the window shows them.
void MainForm::DescribeRound() {
  // Reads the caption and the count as they stand, so call it only after the label is set and the
  // round is counted.
  const QString reading = QString("total error %1 after %2 round%3")
                              .arg(lblTotError->Caption())
                              .arg(RoundCount())
                              .arg(RoundCount() == 1 ? "" : "s");
  SetSpokenName(*picNetork, "XOR network diagram: " + reading);
  SetSpokenName(*picError, "error chart: " + reading);
}

void MainForm::Load() {
  // Weights are sized first because randomizing, drawing and keeping the network all index them.
  // The cells are filled before any test can read a target, and Command1_Click gives the engine
  // its 2-2-1 size. The closing StartRun comes after the one in Command1_Click, so "load" is the
  // last start named.
  xor_.SizeWeights();
  SetOuterWidthTwips(702.0 * TwipsPerPixelX);
  SetOuterHeightTwips(520.0 * TwipsPerPixelY);
  xor_.RandomizeXor();
  btnXOR_Click();
  btnReset->Press();
  Command1_Click();
  btnTrain->setFocus();
  StartRun("load");
}

void MainForm::Unload() {
  End();
}

// Leaves cells 2, 5, 8 and 11, the targets, as they are; btnXOR_Click sets those itself.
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
  // The next round hands this 0 to RoundLearnRate, unless a fixed rate has been set in between.
  net_.LearnRate = 0;
  xor_.XorHidden[0].Delta = 0;
  xor_.XorHidden[1].Delta = 0;
  xor_.XorOut.Delta = 0;
  xor_.RandomizeXor();
  DrawXorDiagram();
  SetSpokenName(*picNetork, "XOR network diagram: new random weights");
  // Must follow RandomizeXor: it looks at the new weights, and finite ones clear the warning a
  // diverged network left on the total error.
  NoteDivergence();
  StatusChanged();
  FollowCompanions();
  StartRun("Reset Weights");
}

void MainForm::DrawXorDiagram() {
  xor_picture_.ShowXorNet(*picNetork, xor_.XorHidden[0], xor_.XorHidden[1], xor_.XorOut);
}

void MainForm::DrawEngineDiagram() {
  engine_picture_.ShowNet(*picNet, net_);
}

void MainForm::Command1_Click() {
  // Only the engine is zeroed; the XOR network keeps its weights, and the next round's closing
  // copy overwrites these zeros.
  net_.DimensionNet(2, 2, 1);
  DrawEngineDiagram();
  SetSpokenName(*picNet, "engine network diagram: every weight and bias zero");
  StartRun("Create");
}

void MainForm::Command2_Click() {
  CopyToEngine();
}

void MainForm::CopyToEngine() {
  xor_.CopyToNewNet();
  DrawEngineDiagram();
  SetSpokenName(*picNet, "engine network diagram: a copy of the XOR network");  // heard when it changes
}

QStringList MainForm::ListEntries(const std::array<float, 4>& errors) {
  QStringList entries;
  // The row number at the end keeps rows with equal errors apart and lets RowOf find the row again
  // wherever the list has placed its entry.
  for (int r = 0; r < 4; ++r)
    entries << Formatted(errors[r], "##.0000") + " " + QString::number(r);
  return entries;
}

float MainForm::RowError(XorNetwork& x, int row) const {
  // Each row is tested with its fixed pair, whatever its input cells hold.
  constexpr double kPairs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // XorForward leaves its results in x's neurons, so testing a network changes the outputs that a
  // later drawing or snapshot sees.
  const double out = x.XorForward(kPairs[row][0], kPairs[row][1]);
  // A target of 0.9 with an output of 0.65 gives |0.25| * 2 = 0.5. A row that TrainRow would skip
  // for a bad cell is still tested here and still gets an error.
  const double t = LeadingNumber(TextOf(TrainData[3 * row + 2]));
  return ToSingle(std::fabs(t - out) * 2);
}

void MainForm::btnTest_Click() {
  // Rows run in order, so the neurons end up with the outputs for the pair (1, 1); PutBackNetwork
  // relies on this to rebuild a round's outputs. The unrounded errors stay in test_errors_, while
  // the captions hold four decimals.
  for (int r = 0; r < 4; ++r) {
    test_errors_[r] = RowError(xor_, r);
    lblNetOut[r]->SetCaption(Formatted(test_errors_[r], "##.0000"));
  }
  lblTotError->SetCaption(Formatted(TotalError(test_errors_), "##.0000"));
  NoteDivergence();
}

void MainForm::btnTrain_Click() {
  // A tick or a click handled during this round's yield must not start a round inside it.
  const RoundScope round(*this);
  if (!round) return;
  net_.LearnRate = RoundLearnRate(net_.LearnRate);
  // Cleared before any training, so a sample kept in an earlier round cannot pass for one of this
  // round.
  kept_sample_ = false;
  btnTest_Click();
  // A copy is needed because FinishRound tests again and overwrites test_errors_, while a kept
  // round must also restore the list of the opening test.
  list_errors_ = test_errors_;
  List1->SetEntries(ListEntries(list_errors_));  // the list is drawn again only when an entry changed

  // The worst row last, the second worst before it.
  TrainRow(RowOf(List1->List(3)), 32);
  // Together the two calls train up to 32 + 24 = 56 samples. This row goes second, so when it can
  // be trained, its 24th sample is the last one of the round.
  TrainRow(RowOf(List1->List(2)), 24);

  if (!DoEvents()) return;  // the program ended meanwhile: nothing more may run
  // Counted before DescribeRound, which puts the count into the spoken text.
  CountRound();
  const float total = FinishRound(true);
  DescribeRound();
  // FinishRound has already replaced the learning rate, so the value passed here is the one chosen
  // for the next round.
  EndRound(total, net_.LearnRate);
}

// The test comes first because the drawing, the chart and the new rate all depend on its results.
// The copy into the engine comes last, once the weights and the rate are settled.
float MainForm::FinishRound(bool chart) {
  btnTest_Click();
  DrawXorDiagram();
  // The rate follows the rounded label, not the raw error: an error of 0.01787 reads ".0179" and
  // gives 0.0179 + 0.3 = 0.3179. When the label reads "Infinity" or "NaN" this reading is 0, so
  // the adaptive rate falls back to about 0.3 while the chart gets infinity.
  const double shown = LeadingNumber(lblTotError->Caption().toStdString());
  const float charted = ChartedError(lblTotError->Caption());
  if (chart) ChartRound(charted);
  net_.LearnRate = fixed_rate_ ? *fixed_rate_ : shown + static_cast<double>(0.3f);
  ShowLearnRate();
  CopyToEngine();
  return TotalError(test_errors_);
}

void MainForm::ShowLearnRate() {
  lblLearnRate->SetCaption(Formatted(net_.LearnRate, "###.000"));
}

TrainingRow MainForm::ReadRow(int row) const {
  // Row 2, for example, reads cells 6, 7 and 8: input 1, input 2 and target.
  const std::string texts[3] = {TextOf(TrainData[3 * row]), TextOf(TrainData[3 * row + 1]),
                                TextOf(TrainData[3 * row + 2])};
  return ReadTrainingRow(row, {texts[0], texts[1], texts[2]});
}

void MainForm::TrainRow(int row, int times) {
  // RowOf gives -1 for an empty list entry; such a row is skipped without ending the round.
  if (row < 0 || row > 3) return;
  // The cells cannot change while the row trains (no events run), so one reading serves every sample.
  const std::optional<std::array<double, 3>> v = ReadRow(row).Numbers();
  if (!v) return;
  for (int i = 0; i < times; ++i) {
    // Runs before the sample is trained, so the snapshot shows the network as that sample found
    // it. With times 32 this is i = 31; while Explain Step has never been opened nothing is kept.
    if (i + 1 == times && explain_) KeepLastSample(row, v->data());
    xor_.XorTrainSample((*v)[0], (*v)[1], (*v)[2]);
  }
}

void MainForm::CellEdited(int cell) {
  // The whole row is read, but only the edited cell's entry is used: cell 7 is row 2, entry 1.
  const TrainingCell read = ReadRow(cell / 3).cells[cell % 3];
  const QString tip = QString::fromStdString(read.tip);
  // The tooltip is compared separately from the mark, since two texts with the same mark can have
  // different reasons.
  if (TrainData[cell]->toolTip() != tip) TrainData[cell]->setToolTip(tip);
  if (read.mark == marks_[cell]) return;
  marks_[cell] = read.mark;
  QPalette p = cell_palette_;
  if (read.mark == CellMark::NotANumber) p.setColor(QPalette::Text, Qt::red);
  if (read.mark == CellMark::Unreachable) p.setColor(QPalette::Text, kAmber);
  TrainData[cell]->setPalette(p);
}

// The tooltip itself is the memory of the last answer: empty means finite. So finite with an empty
// tooltip, or not finite with a filled one, needs no change.
void MainForm::NoteDivergence() {
  const bool finite = Finite(xor_.XorHidden[0]) && Finite(xor_.XorHidden[1]) && Finite(xor_.XorOut);
  // Only a change is set: each setting sends the label an event, and every round asks twice.
  if (finite == lblTotError->toolTip().isEmpty()) return;
  lblTotError->setToolTip(finite ? QString()
                                 : QString("The network has diverged: its weights are no longer finite "
                                           "numbers. Reset Weights starts it again."));
}

void MainForm::continuous_Click() {
  // Stopping only switches the timer off; a round already under way still runs to its end.
  if (tmrContinuous->Enabled()) {
    tmrContinuous->SetEnabled(false);
    continuous->SetCaption("Continuous");
  } else {
    tmrContinuous->SetEnabled(true);
    continuous->SetCaption("stop");
  }
  StatusChanged();
}

void MainForm::tmrContinuous_Timer() {
  btnTrain_Click();
}

void MainForm::KeepRound(XorRound& round) const {
  // Hidden 1, hidden 2 and output take floats 0 to 3, 4 to 7 and 8 to 11; PutBackNetwork reads the
  // same offsets.
  Keep(xor_.XorHidden[0], &round.net[0]);
  Keep(xor_.XorHidden[1], &round.net[4]);
  Keep(xor_.XorOut, &round.net[8]);
  round.errors = test_errors_;
  round.list_errors = list_errors_;
  round.learn_rate = net_.LearnRate;
}

void MainForm::KeepMoment(XorMoment& moment) const {
  KeepRound(moment.round);
  // A round leaves out the neurons' outputs because they can be computed again from its closing
  // test; at any other moment they may come from some other input, so they are stored.
  moment.outputs = {xor_.XorHidden[0].Output, xor_.XorHidden[1].Output, xor_.XorOut.Output};
  moment.engine = {net_.HiddenLayer, net_.OutputLayer, net_.Inputs, net_.Targets};
  // Captions are stored as text: after Reset Weights, for instance, they still show errors of the
  // earlier weights and could not be worked out from the network.
  for (int r = 0; r < 4; ++r)
    moment.row_errors[r] = lblNetOut[r]->Caption();
  moment.total_error = lblTotError->Caption();
  moment.learn_rate_shown = lblLearnRate->Caption();
  // The entries below are appended, so any the moment already holds must go first.
  moment.error_list.clear();
  for (int i = 0; i < List1->ListCount(); ++i)
    moment.error_list << List1->List(i);
}

void MainForm::PutBackNetwork(const XorRound& round, const std::optional<std::array<float, 3>>& outputs) {
  // Weights go back before the outputs, since the forward pass below computes with them, and the
  // drawing waits until both are in place. The learning rate is restored here but not its label,
  // which each caller sets in its own way.
  PutBack(&round.net[0], xor_.XorHidden[0]);
  PutBack(&round.net[4], xor_.XorHidden[1]);
  PutBack(&round.net[8], xor_.XorOut);
  if (outputs) {
    xor_.XorHidden[0].Output = (*outputs)[0];
    xor_.XorHidden[1].Output = (*outputs)[1];
    xor_.XorOut.Output = (*outputs)[2];
  } else {
    xor_.XorForward(1, 1);  // the outputs the round's closing test left: those of its last pair
  }
  test_errors_ = round.errors;
  list_errors_ = round.list_errors;
  net_.LearnRate = round.learn_rate;
  DrawXorDiagram();
  NoteDivergence();
}

void MainForm::ShowRound(const XorRound& round) {
  PutBackNetwork(round, std::nullopt);
  CopyToEngine();  // as the round's end did
  // At a round's end the labels follow from the numbers, so they are formatted again instead of
  // stored. They use the closing test's errors, while the list below uses those of the opening
  // test.
  for (int r = 0; r < 4; ++r)
    lblNetOut[r]->SetCaption(Formatted(round.errors[r], "##.0000"));
  lblTotError->SetCaption(Formatted(TotalError(round.errors), "##.0000"));
  List1->SetEntries(ListEntries(round.list_errors));
  ShowLearnRate();
  DescribeRound();
}

void MainForm::ShowMoment(const XorMoment& moment) {
  PutBackNetwork(moment.round, moment.outputs);
  // The engine gets its own saved state, not a copy of the XOR network, because the two can
  // differ, as after Create.
  net_.HiddenLayer = moment.engine.hidden;
  net_.OutputLayer = moment.engine.output;
  net_.Inputs = moment.engine.inputs;
  net_.Targets = moment.engine.targets;
  DrawEngineDiagram();
  for (int r = 0; r < 4; ++r)
    lblNetOut[r]->SetCaption(moment.row_errors[r]);
  lblTotError->SetCaption(moment.total_error);
  lblLearnRate->SetCaption(moment.learn_rate_shown);
  List1->SetEntries(moment.error_list);
  // The test again, as the cells may have changed since; a window not yet tested stays blank.
  if (!moment.row_errors[0].isEmpty()) btnTest_Click();
  // With no round counted, lblTotError may still hold the caption it was made with, which is no
  // error to announce.
  if (RoundCount() > 0) DescribeRound();
}

bool MainForm::SetFixedLearnRate(std::optional<double> rate) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused along with
  // values such as 0.0005 or 200. An empty rate passes and means adaptive.
  if (rate && !(*rate >= kMinFixedLearnRate && *rate <= kMaxFixedLearnRate)) return false;
  // The rate is captured by value, so the work does not depend on this call's argument still
  // existing when it runs.
  WhenIdle([this, rate] {
    // Compared before the assignment below, so choosing the rate already in force does not mark
    // the file as modified.
    if (rate != fixed_rate_) File().SetModified();  // a session keeps the rate's mode
    fixed_rate_ = rate;
    // Going back to the adaptive rate leaves the current one alone; the next FinishRound works out
    // a new one from the error.
    if (rate) {
      net_.LearnRate = *rate;
      ShowLearnRate();
    }
    const std::string kAdaptive = "adaptive learning rate";
    // RateNote reads fixed_rate_, so this has to come after the assignment above.
    std::string how = rate ? RateNote() : kAdaptive;
    // A run not trained yet keeps how it started ("the same start as run 1"), now with this rate,
    // unless a rate was all that started it.
    const std::deque<Curves::Run>& runs = LearningCurvesData().Runs();
    // An untrained run started by "Reset Weights" keeps that name when its note differs. One whose
    // start equals its note, or is the adaptive text, takes the new rate's wording. Checking for
    // an empty deque first keeps back() valid.
    if (!runs.empty() && runs.back().errors.empty() && runs.back().start != runs.back().note &&
        runs.back().start != kAdaptive)
      how = runs.back().start;
    StartRun(how);
    StatusChanged();
  });
  return true;
}

std::string MainForm::RateNote() const {
  // An empty string stands for the adaptive rate; SetFixedLearnRate puts its own wording in that
  // place.
  return fixed_rate_ ? QString("fixed learning rate %1").arg(*fixed_rate_).toStdString() : std::string();
}

}  // namespace bw
