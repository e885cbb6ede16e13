/*
 * Runs the window in which a small neural network is trained on generated points while its weights
 * and outputs are drawn. An edit changes a copy of the settings and goes to Propose, which checks
 * the copy, adopts it and asks a worker on a second thread to configure its run. Requests carry a
 * rising number from request_, and the worker's answers arrive as snapshots in TakeSnapshot, which
 * feeds the history, the texts and, after a wait, the pictures. jump_ holds the number of the last
 * request that left the current line of training, and snapshots from before it are dropped.
 */
#include "lab/lab_window.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "lab/lab_help.h"
#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "session/fann.h"
#include "ui/accessible.h"
#include "ui/canvas.h"

namespace bw {

namespace {

constexpr std::size_t kEpochsKept = std::size_t{1} << 20;  // 8 MB of epochs to go back to at most

// The size is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The items stand in the array's order, so an item's index is also its index in the array. With a
// first entry every index moves up by one, which Connect and ShowSettings allow for. A smaller
// count drops entries from the end only, which leaves the other indices as they are.
template <class T, std::size_t N>
QComboBox* Choice(const T (&all)[N], std::size_t count = N, const QString& first = {}) {
  auto* box = new QComboBox;
  if (!first.isEmpty()) box->addItem(first);
  for (std::size_t i = 0; i < count; ++i)
    box->addItem(Text(mlp::Name(all[i])));
  return box;
}

// A value that is not in the array gives 0, so a box shows its first entry for it.
template <class T, std::size_t N>
int IndexOf(const T (&all)[N], T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (all[i] == value) return static_cast<int>(i);
  }
  return 0;
}

// The features as a screen reader says them, in mlp::kFeatureNames' order.
constexpr const char* kSpokenFeatures[] = {"x1",          "x2",         "x1 squared", "x2 squared",
                                           "x1 times x2", "sine of x1", "sine of x2"};
// NameControls reads the spoken names by feature number, so a feature added without its words must
// fail to compile rather than read past the end of the array.
static_assert(std::size(kSpokenFeatures) == mlp::kFeatureNames.size());

// Names a control in words for screen readers, and says what it takes where the name is not enough.
void Describe(QWidget* control, const QString& name, const QString& description = {}) {
  control->setAccessibleName(name);
  if (!description.isEmpty()) control->setAccessibleDescription(description);
}

// Not-a-number marks a loss there is no value for and shows as a dash; an infinite loss still goes
// on to be formatted.
QString LossTextOf(float loss) {
  return std::isnan(loss) ? QString("-") : QString::fromStdString(FormatNumber(loss, "0.0000"));
}

}  // namespace

// The order of the steps matters. The controls and pictures come before the menus and the tab
// order, which use their pointers; the settings are shown before Connect, so filling the fields
// starts nothing; and the worker starts last, since its snapshots touch nearly everything made
// before. The history's callbacks put the current round into a kept record and go back to one by
// asking the worker.
LabWindow::LabWindow(const LabSettings& settings)
    : Workbench(Border::Sizable),
      settings_(settings),
      history_(kEpochsKept, {[this](LabRound& r) { r.epoch = history_.Round(); },
                             [this](const LabRound& r) { GoTo(r.epoch); },
                             [](const LabRound&) { return std::optional<float>(); }}) {
  // These types are arguments of signals that cross between the window's thread and the worker's.
  // Qt queues such calls and has to know a type to copy it into the queue.
  qRegisterMetaType<LabSnapshotPtr>();
  qRegisterMetaType<LabSettings>();
  qRegisterMetaType<LabSession>();
  setWindowTitle("Network Lab");
  // One start gives one drawing; TakeSnapshot starts the timer again when a changed network or
  // changed points arrive.
  redraw_.setSingleShot(true);
  connect(&redraw_, &QTimer::timeout, this, &LabWindow::DrawLatest);
  setGeometry(60, 60, 1180, 700);
  auto* body = new QWidget(this);
  auto* row = new QHBoxLayout(body);
  row->addWidget(MakeControls());
  row->addWidget(MakePictures(), 1);
  MakeMenus();
  SetTabOrder();
  // A window smaller than the controls and pictures need (a small screen, a large scale) scrolls
  // rather than cutting them off; at any larger size the body fills it.
  auto* whole = new QScrollArea;
  whole->setAccessibleName("Network Lab");
  whole->setFocusPolicy(Qt::NoFocus);
  whole->setFrameShape(QFrame::NoFrame);
  whole->setWidgetResizable(true);
  whole->setWidget(body);
  auto* fill = new QVBoxLayout(Area());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(whole);
  FitScreen();
  ShowSettings();
  Connect();
  StartWorker();
}

LabWindow::~LabWindow() {
  // A number field that has the keyboard as the window goes would take its text while the other
  // controls are already gone.
  for (QLineEdit* field : findChildren<QLineEdit*>())
    field->disconnect(this);
  // The thread must have ended before its QThread object is destroyed, or Qt ends the program.
  StopWorker();
}

// setTabOrder links just two controls at a time, so the pairs are linked from first to last: A to
// B, then B to C. The controls must all exist by now. A control added to the window belongs in
// this list too, at the place where Tab should reach it.
void LabWindow::SetTabOrder() {
  std::vector<QWidget*> order{Problem, Points, Noise, TrainShare, Seed, Regenerate};
  order.insert(order.end(), Features.begin(), Features.end());
  order.insert(order.end(), {Hidden, Activation, Output, LossChoice, Rate, Batch, Optimizer, Regularization,
                             RegRate, Play, Step, Reset, Diagram, OutputMap, ShowTest});
  for (std::size_t i = 1; i < order.size(); ++i)
    setTabOrder(order[i - 1], order[i]);
}

void LabWindow::FitScreen() {
  // Room for the title bar and the frame, as companions leave it.
  const QScreen* shown_on = screen();
  if (!shown_on) return;
  // Each side is limited by itself: an available area of 1024 by 768 leaves 1008 by 720, so the
  // window of 1180 by 700 is asked to become 1008 by 700.
  const QSize room = shown_on->availableGeometry().size() - QSize(16, 48);
  if (room.isValid()) resize(size().boundedTo(room));
}

// Builds the left side and sets the member pointers within the calls that lay the controls out.
// The layouts and boxes give each control its Qt parent, which later deletes it. No signals are
// connected here; Connect does that once the settings are shown.
QWidget* LabWindow::MakeControls() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);

  auto* data_box = new QGroupBox("Data");
  auto* data_form = new QFormLayout(data_box);
  data_form->addRow("&Problem", Problem = Choice(kLabProblems));
  data_form->addRow("P&oints", Points = new QLineEdit);
  data_form->addRow("&Noise (%)", Noise = new QLineEdit);
  data_form->addRow("&Training share (%)", TrainShare = new QLineEdit);
  data_form->addRow("S&eed", Seed = new QLineEdit);
  data_form->addRow(Regenerate = new QPushButton("Re&generate"));
  column->addWidget(data_box);

  auto* features = new QGroupBox("Features");
  auto* grid = new QGridLayout(features);
  for (const std::string_view name : mlp::kFeatureNames) {
    // Taken before the push, the size is the new feature's index, which is also its bit in the
    // settings. In rows of four, feature 5 lands in row 1, column 1, counted from 0.
    const int i = static_cast<int>(Features.size());
    Features.push_back(new QCheckBox(Text(name)));
    grid->addWidget(Features.back(), i / 4, i % 4);
  }
  column->addWidget(features);

  auto* network = new QGroupBox("Network");
  auto* net_form = new QFormLayout(network);
  net_form->addRow("&Hidden layers", Hidden = new QLineEdit);
  Hidden->setToolTip("neurons in each hidden layer, such as 4, 2; 0 for none");
  // The last activation is left out for hidden layers but offered for the output below. As it is
  // the last, the remaining items still match kLabActivations index for index.
  net_form->addRow("&Activation", Activation = Choice(kLabActivations, std::size(kLabActivations) - 1));
  // The extra first item stands for no choice of one's own and is kept as an empty optional in the
  // settings, here and for the loss.
  net_form->addRow("O&utput", Output = Choice(kLabActivations, std::size(kLabActivations), "default"));
  net_form->addRow("&Loss", LossChoice = Choice(kLabLosses, std::size(kLabLosses), "default"));
  net_form->addRow("Learning &rate", Rate = new QLineEdit);
  net_form->addRow("&Batch size", Batch = new QLineEdit);
  net_form->addRow("Opt&imiser", Optimizer = Choice(kLabOptimizers));
  net_form->addRow("Re&gularisation", Regularization = Choice(kLabRegularizations));
  net_form->addRow("Regularisation ra&te", RegRate = new QLineEdit);
  column->addWidget(network);

  auto* run = new QHBoxLayout;
  run->addWidget(Play = new QPushButton("Play"));
  Play->setCheckable(true);
  run->addWidget(Step = new QPushButton("Step"));
  run->addWidget(Reset = new QPushButton("Reset"));
  column->addLayout(run);
  column->addWidget(EpochText = new SpokenLabel);
  column->addWidget(LossText = new SpokenLabel);
  column->addWidget(Message = new SpokenLabel);
  Message->setWordWrap(true);
  QPalette red = Message->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Message->setPalette(red);
  column->addStretch(1);
  NameControls();

  auto* scroll = new QScrollArea;
  scroll->setAccessibleName("controls");
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls in it, and it scrolls to them
  scroll->setWidget(panel);
  scroll->setWidgetResizable(true);
  // A scroll area can shrink well below its contents, so its least width comes from the panel. The
  // fixed policy then leaves the window's spare width to the pictures.
  scroll->setMinimumWidth(panel->sizeHint().width() + 20);
  scroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  return scroll;
}

// Runs at the end of MakeControls, because it needs every control of the left side, the feature
// boxes included, to exist.
void LabWindow::NameControls() {
  Describe(Problem, "problem",
           "the data the network learns: circle, exclusive or, two Gaussians, spiral, "
           "or the regressions plane and multi-Gaussian");
  Describe(Points, "number of points", "100 to 10,000");
  Describe(Noise, "noise in percent", "0 to 50");
  Describe(TrainShare, "training share in percent", "10 to 90; the other points test the network");
  Describe(Seed, "seed", "the points and the first weights are made from it");
  Describe(Regenerate, "regenerate", "new points from the next seed");
  for (std::size_t i = 0; i < Features.size(); ++i)
    Describe(Features[i], QString("feature ") + kSpokenFeatures[i], "an input of the network when checked");
  Describe(Hidden, "hidden layers",
           "neurons in each hidden layer separated by commas, such as 4, 2; 0 for none");
  Describe(Activation, "hidden activation");
  Describe(Output, "output activation", "default: the problem's own");
  Describe(LossChoice, "loss", "default: the output activation's own");
  Describe(Rate, "learning rate");
  Describe(Batch, "batch size", "samples per training step, 1 to 10,000");
  Describe(Optimizer, "optimiser");
  Describe(Regularization, "regularisation");
  Describe(RegRate, "regularisation rate");
  // Play keeps the name it shows, Play or Pause.
  Play->setAccessibleDescription("trains until paused, Space");
  Describe(Step, "step", "trains one epoch, Control T");
  Describe(Reset, "reset", "new weights from the seed, Control R");
  // The texts that change with every epoch are heard at most once a second, as the status bar is.
  for (auto [label, name] : {std::pair{EpochText, "epoch"}, {LossText, "loss"}, {Message, "message"}})
    label->setAccessibleName(name);  // heard by the spoken names below, never by each change of text
  SetSpokenName(*EpochText, "epoch: not trained yet");
  SetSpokenName(*LossText, "loss: not computed yet");
  SetSpokenName(*Message, "no message");
}

QWidget* LabWindow::MakePictures() {
  auto* pictures = new QWidget;
  auto* row = new QHBoxLayout(pictures);
  Diagram = new Canvas(pictures, QRect(0, 0, 420, 420));
  Diagram->SetPictureName("network-lab-diagram");
  OutputMap = new Canvas(pictures, QRect(0, 0, 320, 320));
  OutputMap->SetPictureName("network-lab-output");
  for (Canvas* c : {Diagram, OutputMap}) {
    c->SetBackColor(Rgb(255, 255, 255));
    c->setMinimumSize(160, 160);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Through this filter the window learns that a canvas was resized or that the mouse left the
    // diagram; eventFilter answers both.
    c->installEventFilter(this);
  }
  // Besides returning the text for the place under the mouse, this makes the output map show the
  // neuron there. A weight or an empty place leaves the map as it was.
  Diagram->SetHoverText([this](int x, int y) {
    // boxes_ holds the places of the last diagram drawn, while shown_ may already be a later
    // network still waiting for its drawing. The check comes before the two are used together.
    if (!shown_ || !PicturesCurrent()) return QString();
    const DiagramSpot spot = DiagramSpotAt(shown_->model().shape, boxes_, x, y);
    if (spot.kind == DiagramSpot::Kind::kNeuron) ShowNeuronInMap(spot.layer, spot.neuron);
    return QString::fromStdString(SpotText(shown_->model(), shown_->settings.features, spot));
  });
  Describe(Diagram, "network diagram",
           "the layers from left to right, each neuron a square showing its output over the input plane; "
           "lines are weights, green positive, red negative, as wide as they are large");
  Describe(OutputMap, "output map",
           "the network's output over the plane from orange through white to blue, the contour where it "
           "crosses the middle, and the training points");
  for (Canvas* c : {Diagram, OutputMap})
    c->setFocusPolicy(Qt::StrongFocus);  // a screen reader reaches the pictures by Tab
  row->addWidget(Diagram, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(OutputMap, 1);
  right->addWidget(ShowTest = new QCheckBox("Show test &points"));
  row->addLayout(right, 1);
  return pictures;
}

// Needs the canvases and the buttons to exist, since their pointers are copied into the setup and
// the menu actions here.
void LabWindow::MakeMenus() {
  Setup setup{.names = {"epoch", "epochs", "Network Lab", "&Run", "loss", "training loss", "test loss"},
              .pictures = {{"Network Diagram", Diagram}, {"Output Map", OutputMap}},
              .chart = {},
              .status = [this] { return StatusLine(); },
              .stop = [this] { SetPlaying(false); },
              .explain = {},
              .map = {},
              .session = {"Network Lab session", "bwlab", "recent/lab"},
              .help_command = "&Reading the Lab",
              .help = [](QWidget* parent) { return new LabHelpWindow(parent); }};
  // A session that was read goes to TakeSession, and one to be written is gathered by
  // CaptureSession at the time of saving, so a value added to one of them needs its counterpart in
  // the other.
  MakeShell(std::move(setup), history_,
            SessionReader(ReadLabSession, [this](const LabSession& session) { TakeSession(session); }),
            [this] { return WriteLabSession(CaptureSession()); });
  SetSeed(settings_.seed);
  // The network and the points the window shows, as the headless program writes them.
  AddNetworkExport("network.net", [this](const QString&, QString& error) -> std::optional<QByteArray> {
    // There is no snapshot until the worker's first one arrives. An empty result together with a
    // text in error reports the refusal.
    if (!shown_) {
      error = "the network is not made yet";
      return std::nullopt;
    }
    return WriteFannModel(shown_->model(), error);
  });
  AddNetworkImport([this](const QString&, const QByteArray& bytes) { return ImportNetwork(bytes); });
  File().AddExport(QString::fromUtf8("&Data as CSV\u2026"), "points.csv", "Comma-separated values (*.csv)",
                   [this](const QString&, QString& error) -> std::optional<QByteArray> {
                     if (!shown_ || !shown_->sets) {
                       error = "the points are not made yet";
                       return std::nullopt;
                     }
                     return QByteArray::fromStdString(mlp::PointsCsv(shown_->sets->points, shown_->sets->split));
                   });
  QMenu* run = CommandMenu();
  // The wanted state is read from the button, so the menu, the Space key and the button cannot
  // disagree about whether the run is playing.
  QAction* play = run->addAction("&Play/Pause", this, [this] { SetPlaying(!Play->isChecked()); });
  play->setShortcut(Qt::Key_Space);
  // The menu clicks the button itself, so both ways share the one handler in Connect; Reset below
  // does the same.
  QAction* step = run->addAction("&Step One Epoch", Step, &QPushButton::click);
  step->setShortcut(QKeySequence("Ctrl+T"));
  QAction* reset = run->addAction("&Reset", Reset, &QPushButton::click);
  reset->setShortcut(QKeySequence("Ctrl+R"));
}

// Ties a field to its parser. take writes the parsed value into a copy of the settings and returns
// false for text it cannot read; whether the value is in range is left to Propose. Because only
// the copy is changed, a refusal leaves settings_ as it was.
void LabWindow::AddField(QLineEdit* field, const QString& name,
                         std::function<bool(const std::string&, LabSettings&)> take) {
  connect(field, &QLineEdit::editingFinished, this, [this, field, name, take] {
    LabSettings candidate = settings_;
    if (!take(field->text().toStdString(), candidate)) {
      // The text is read before ShowSettings puts the old value back into the field, or the
      // message would quote the old value.
      const QString text = field->text();
      ShowSettings();
      // Both values go to one arg call, which fills the two places in a single pass, so a typed %1
      // or %2 is not taken for a place to fill.
      return Refuse(QString("%1 takes a number, not '%2'; nothing changed.").arg(name, text.left(40)));
    }
    Propose(candidate);
  });
}

void LabWindow::Connect() {
  AddField(Points, "Points", [](const std::string& t, LabSettings& s) {
    const auto v = ParseWhole<int>(t);
    if (v) s.points = *v;
    return v.has_value();
  });
  // Makes a parser for whichever double member it is given, so such fields need no parser of their
  // own.
  auto number = [](double LabSettings::*member) {
    return [member](const std::string& t, LabSettings& s) {
      const std::optional<double> v = StrictNumber(t);
      if (v) s.*member = *v;
      return v.has_value();
    };
  };
  AddField(Noise, "Noise", number(&LabSettings::noise));
  AddField(TrainShare, "Training share", [](const std::string& t, LabSettings& s) {
    const auto v = ParseWhole<int>(t);
    if (v) s.train_share = *v;
    return v.has_value();
  });
  AddField(Seed, "Seed", [](const std::string& t, LabSettings& s) {
    const auto v = ParseWhole<std::uint64_t>(t);
    if (v) s.seed = *v;
    return v.has_value();
  });
  AddField(Hidden, "Hidden layers", [](const std::string& t, LabSettings& s) {
    const std::optional<std::vector<int>> widths = ParseWidths(t);
    if (widths) s.hidden = *widths;
    return widths.has_value();
  });
  // Checks the value after it is narrowed to a float: 1e39 is finite as a double but infinite as a
  // float, and is refused as if it were no number.
  auto single = [](float LabSettings::*member) {
    return [member](const std::string& t, LabSettings& s) {
      const std::optional<double> v = StrictNumber(t);
      const float f = v ? static_cast<float>(*v) : 0;
      if (v && std::isfinite(f)) s.*member = f;
      return v && std::isfinite(f);
    };
  };
  AddField(Rate, "The learning rate", single(&LabSettings::rate));
  AddField(RegRate, "The regularisation rate", single(&LabSettings::reg_rate));
  AddField(Batch, "The batch size", [](const std::string& t, LabSettings& s) {
    const auto v = ParseWhole<std::int64_t>(t);
    if (v) s.batch = *v;
    return v.has_value();
  });

  // activated comes from the user's choice and not from setCurrentIndex, so showing the settings
  // does not propose them again.
  auto combo = [this](QComboBox* box, std::function<void(int, LabSettings&)> take) {
    connect(box, &QComboBox::activated, this, [this, take](int index) {
      LabSettings candidate = settings_;
      take(index, candidate);
      Propose(candidate);
    });
  };
  combo(Problem, [](int i, LabSettings& s) { s.problem = kLabProblems[i]; });
  combo(Activation, [](int i, LabSettings& s) { s.activation = kLabActivations[i]; });
  combo(Output, [](int i, LabSettings& s) {
    // Item 0 is the default and is stored as no value; item 3 is kLabActivations[2]. ShowSettings
    // adds the one back.
    s.output = i == 0 ? std::nullopt : std::optional<mlp::Activation>(kLabActivations[i - 1]);
  });
  combo(LossChoice, [](int i, LabSettings& s) {
    s.loss = i == 0 ? std::nullopt : std::optional<mlp::Loss>(kLabLosses[i - 1]);
  });
  combo(Regularization, [](int i, LabSettings& s) { s.regularization = kLabRegularizations[i]; });
  combo(Optimizer, [](int i, LabSettings& s) { s.optimizer = kLabOptimizers[i]; });
  for (std::size_t bit = 0; bit < Features.size(); ++bit) {
    // clicked is not sent by setChecked, whereas toggled would be, and ShowSettings would then
    // propose settings while it is still filling the boxes.
    connect(Features[bit], &QCheckBox::clicked, this, [this, bit](bool on) {
      LabSettings candidate = settings_;
      // Sets or clears this feature's bit and leaves the others: with bits 0 and 1 set the mask is
      // 3, ticking bit 2 makes it 7, and then unticking bit 0 makes it 6.
      candidate.features = on ? candidate.features | (1u << bit) : candidate.features & ~(1u << bit);
      Propose(candidate);
    });
  }

  // Toggled, not clicked: a screen reader's toggle action sets the button down without a click.
  connect(Play, &QPushButton::toggled, this, [this](bool on) { SetPlaying(on); });
  connect(Step, &QPushButton::clicked, this, [this] {
    // The pause is asked for first, and queued calls from one thread to one receiver keep their
    // order, so the worker is told to pause before it is told to step.
    SetPlaying(false);
    emit AskStep(++request_);
  });
  connect(Reset, &QPushButton::clicked, this, [this] { emit AskReset(++request_); });
  connect(Regenerate, &QPushButton::clicked, this, [this] {
    LabSettings candidate = settings_;
    // The points are made from the seed, so the next seed is what makes them new; Propose passes
    // it on like any other edit.
    ++candidate.seed;
    Propose(candidate);
  });
  // The points are painted over maps already computed, so the pictures are drawn again without
  // running the network.
  connect(ShowTest, &QCheckBox::toggled, this, [this] { DrawPictures(); });
}

// Makes the worker without a parent, since Qt does not move an object that has one to another
// thread. From then on the window reaches it through signals, which run its slots on its own
// thread; StopWorker's direct call to Abort is the exception.
void LabWindow::StartWorker() {
  worker_ = new LabWorker;
  worker_->moveToThread(&thread_);
  // The worker is deleted as its thread finishes, so worker_ must not be used after that;
  // StopWorker clears it.
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(this, &LabWindow::AskConfigure, worker_, &LabWorker::Configure);
  connect(this, &LabWindow::AskReset, worker_, &LabWorker::Reset);
  connect(this, &LabWindow::AskPlaying, worker_, &LabWorker::SetPlaying);
  connect(this, &LabWindow::AskStep, worker_, &LabWorker::Step);
  connect(this, &LabWindow::AskGoTo, worker_, &LabWorker::GoTo);
  connect(this, &LabWindow::AskOpen, worker_, &LabWorker::Open);
  connect(this, &LabWindow::AskImport, worker_, &LabWorker::Import);
  connect(worker_, &LabWorker::Snapshot, this, &LabWindow::TakeSnapshot);
  thread_.start();
  // The first request can be sent at once: it waits in the queue until the thread's event loop
  // takes it.
  emit AskConfigure(++request_, settings_);
}

// May be called twice, by Unload and then by the destructor; the second call finds the thread
// ended and returns.
void LabWindow::StopWorker() {
  if (!thread_.isRunning()) return;
  // Called directly and not through a signal, which would wait in the worker's queue behind the
  // work it is in the middle of.
  worker_->Abort();
  thread_.quit();
  // Blocks the window until the worker's current slot has returned and its event loop has ended.
  thread_.wait();
  worker_ = nullptr;
}

void LabWindow::Unload() {
  StopWorker();
}

// Takes a whole set of settings or none of it. The check covers all of them together, so an edit
// can be refused for how it fits with the other values. On refusal the controls go back to
// settings_, and no request is sent.
void LabWindow::Propose(const LabSettings& candidate) {
  const std::string error = CheckLabSettings(candidate);
  if (!error.empty()) {
    ShowSettings();
    return Refuse(QString::fromStdString(error) + " Nothing changed.");
  }
  // An accepted edit clears the message left by an earlier refusal.
  Refuse({});
  // Compared before settings_ is overwritten, as afterwards the two would always be equal.
  const bool seed = candidate.seed != settings_.seed;
  settings_ = candidate;
  if (seed) SetSeed(settings_.seed);
  ShowSettings();
  emit AskConfigure(++request_, settings_);
}

void LabWindow::Refuse(const QString& message) {
  Message->setText(message);
  SetSpokenName(*Message, message.isEmpty() ? QString("no message") : message);
}

void LabWindow::ShowSettings() {
  const LabSettings& s = settings_;
  // The boxes stay silent until the function returns. The feature boxes and the number fields need
  // no blocker, because the signals Connect uses for them do not come from setting a value in
  // code.
  const QSignalBlocker blocks[] = {QSignalBlocker(Problem),        QSignalBlocker(Activation),
                                   QSignalBlocker(Output),         QSignalBlocker(LossChoice),
                                   QSignalBlocker(Regularization), QSignalBlocker(Optimizer)};
  Problem->setCurrentIndex(IndexOf(kLabProblems, s.problem));
  Points->setText(QString::number(s.points));
  Noise->setText(QString::number(s.noise));
  TrainShare->setText(QString::number(s.train_share));
  Seed->setText(QString::number(s.seed));
  for (std::size_t bit = 0; bit < Features.size(); ++bit)
    Features[bit]->setChecked(s.features & (1u << bit));
  Hidden->setText(QString::fromStdString(HiddenText(s.hidden)));
  Activation->setCurrentIndex(IndexOf(kLabActivations, s.activation));
  Output->setCurrentIndex(s.output ? IndexOf(kLabActivations, *s.output) + 1 : 0);
  LossChoice->setCurrentIndex(s.loss ? IndexOf(kLabLosses, *s.loss) + 1 : 0);
  Rate->setText(QString::fromStdString(SingleText(s.rate)));
  Batch->setText(QString::number(s.batch));
  Optimizer->setCurrentIndex(IndexOf(kLabOptimizers, s.optimizer));
  Regularization->setCurrentIndex(IndexOf(kLabRegularizations, s.regularization));
  RegRate->setText(QString::fromStdString(SingleText(s.reg_rate)));
}

void LabWindow::SetPlaying(bool playing) {
  {
    // Without this, setChecked would send toggled, which calls this method again and asks the
    // worker a second time.
    const QSignalBlocker quiet(Play);  // this is the toggle's own answer
    Play->setChecked(playing);
  }
  Play->setText(playing ? "Pause" : "Play");
  emit AskPlaying(++request_, playing);
}

// Taking the request's number as jump_ makes TakeSnapshot drop what the worker sent before it came
// to this request, so epochs of the line being left are not added to the curves.
void LabWindow::GoTo(std::int64_t epoch) {
  jump_ = ++request_;
  emit AskGoTo(jump_, epoch);
}

void LabWindow::Count(const LabEpoch& e) {
  // Epochs arrive in order on the line the history stands on; anything else is of a line left.
  if (e.epoch != history_.Round() + 1) return;
  // Counting comes before keeping, because the record to keep takes its epoch from the history's
  // current round.
  history_.CountRound();
  history_.KeepRound();
  history_.AddPoint(e.train_loss, e.rate, e.test_loss);
}

// Brings the window up to a snapshot in a fixed order. Epochs before before_start end the old run,
// then a changed starts count begins a new one in the history, and the remaining epochs are
// counted onto that. Counting them all at once would put epochs of one run on the other's curves.
// Snapshots still queued when the thread has stopped are ignored.
void LabWindow::TakeSnapshot(const LabSnapshotPtr& s) {
  if (!s || s->last_request < jump_ || !thread_.isRunning()) return;  // of the line before going back
  for (std::size_t i = 0; i < s->before_start; ++i)
    Count(s->epochs[i]);
  bool opened = false;
  if (s->starts != starts_) {
    starts_ = s->starts;
    // An opened session's curves wait until the worker has come to that very request; a run begun
    // for another reason starts with empty curves.
    if (opening_ && s->last_request >= opening_->request) {
      ShowOpenedCurves(*opening_);
      opening_.reset();
      opened = true;
    } else {
      history_.Restart(s->start_epoch, {});
      StartRun(s->start_how);
    }
  }
  for (std::size_t i = s->before_start; i < s->epochs.size(); ++i)
    Count(s->epochs[i]);
  RoundsEnded();
  if (opened) File().ClearModified();  // the file's own epochs, not a change to it
  // Compared while shown_ is still the earlier snapshot. If the network and the points are the
  // same, the pictures need no drawing.
  const bool model_changed = !shown_ || shown_->model() != s->model() || shown_->sets != s->sets;
  shown_ = s;
  ++taken_;
  if (!s->error.empty()) Refuse(QString::fromStdString(s->error));
  if (s->diverged)
    Refuse(QString("Training diverged in epoch %1 (a loss or weight was not finite): the network after epoch "
                   "%2 is kept and the run paused.")
               .arg(s->epoch + 1)
               .arg(s->epoch));
  // The worker can pause by itself, and the button then has to follow. The request numbers must
  // match: a snapshot made before the worker heard of a Play just pressed also says it is not
  // playing, and would release the button again.
  if (!s->playing && Play->isChecked() && s->last_request == request_) {
    const QSignalBlocker quiet(Play);  // the worker has paused already
    Play->setChecked(false);
    Play->setText("Play");
  }
  // A timer already running is left alone; starting it anew for each snapshot could put the
  // drawing off for as long as they keep coming. DrawLatest uses the newest snapshot anyway.
  if (model_changed && !redraw_.isActive()) {
    // Twice the last drawing's time since it ended: a large network's pictures then take at most a
    // third of the window's time, and a small one's are drawn at once.
    const double wait = 2 * draw_ms_ - (since_drawn_.isValid() ? since_drawn_.elapsed() : 0);
    // A drawing of 30 ms that ended 20 ms ago gives 60 - 20, a wait of 40 ms. One that ended 100
    // ms ago gives -40, which is raised to 0.
    redraw_.start(std::max(0, static_cast<int>(std::ceil(wait))));
  } else if (!model_changed && !redraw_.isActive()) {
    // Nothing visible changed and no drawing is due, so the pictures on screen count as those of
    // this snapshot too.
    drawn_ = taken_;
  }
  ShowTexts();
}

// Shows an opened session's settings at once but leaves its curves in opening_, since the history
// still belongs to the old run until the worker has changed over. TakeSnapshot puts them in.
void LabWindow::TakeSession(const LabSession& session) {
  settings_ = session.settings;
  ShowSettings();
  SetSeed(settings_.seed);
  // If the run was playing, this sends toggled, and SetPlaying asks the worker to pause. That
  // request is numbered below the jump_ taken next, so its answer is dropped with the old run's.
  Play->setChecked(false);
  Play->setText("Play");
  // Snapshots of the run left behind are no longer shown; the worker's first of the opened run
  // brings its curves in.
  jump_ = ++request_;
  opening_ = Opening{jump_, session.curves_start, session.curves};
  emit AskOpen(jump_, session);
}

// Returns an empty text when the network is accepted and otherwise the reason it is not. The
// checks all work on a copy of the settings, so a refused file leaves the window and its run as
// they were.
QString LabWindow::ImportNetwork(const QByteArray& bytes) {
  QString error;
  std::optional<mlp::Model> model = ReadFannModel(bytes, error);
  if (!model) return error;
  const mlp::Shape& shape = model->shape;
  LabSettings candidate = settings_;
  // Its inputs are the ticked features, or x1 and x2 for a network of two (the workbenches' own).
  if (shape.Inputs() != mlp::FeatureCount(candidate.features)) {
    if (shape.Inputs() != 2)
      return QString("it holds a network of %1 inputs; the ticked features give %2, and 2 are x1 and x2")
          .arg(shape.Inputs())
          .arg(mlp::FeatureCount(candidate.features));
    candidate.features = mlp::kX1 | mlp::kX2;
  }
  const std::size_t layers = shape.activations.size();
  // The widths run from the inputs to the outputs, so 2, 4, 2, 1 gives the hidden layers 4 and 2.
  // That network has three activations, the first two for the hidden layers and the last for the
  // output.
  candidate.hidden.assign(shape.widths.begin() + 1, shape.widths.end() - 1);
  // A network without hidden layers says nothing about their activation, so the one chosen in the
  // window stays.
  const mlp::Activation hidden = layers > 1 ? shape.activations[0] : candidate.activation;
  for (std::size_t l = 0; l + 1 < layers; ++l) {
    if (shape.activations[l] != hidden)
      return QString("its hidden layers use %1 and %2; the Lab's hidden layers share one activation")
          .arg(Text(mlp::Name(hidden)), Text(mlp::Name(shape.activations[l])));
  }
  candidate.activation = hidden;
  candidate.output = shape.activations.back();
  // The loss chosen stays when it suits the file's output, else the output's own.
  if (!CheckLabSettings(candidate).empty()) candidate.loss.reset();
  // Checked again because dropping the loss may have cured the problem; what is still wrong now is
  // reported.
  std::string problem = CheckLabSettings(candidate);
  std::string made_error;
  // A trial run from the new settings supplies the points to test the network's fit and the
  // trainer whose state the session is captured from.
  const LabRun run = problem.empty() ? MakeLabRun(candidate, made_error) : LabRun{};
  if (problem.empty() && !run.trainer) problem = made_error;
  // Reads the run's training set, so it must come after the checks that the run was made at all.
  if (problem.empty()) problem = mlp::FitError(shape, run.sets.train->inputs, run.sets.train->outputs);
  if (!problem.empty()) {
    if (problem.back() == '.') problem.pop_back();
    return "the Lab cannot take it: " + QString::fromStdString(problem);
  }
  LabSession session = CaptureLabSession(candidate, *run.trainer, 0, {});
  // The captured session holds the trial run's freshly made weights, and the file's network takes
  // their place.
  session.model = *std::move(model);
  // The settings and the session are captured by value, since the step may run after this method
  // has returned.
  WhenIdle([this, candidate, session] {
    settings_ = candidate;
    ShowSettings();
    SetSeed(settings_.seed);
    Refuse({});
    Play->setChecked(false);
    Play->setText("Play");
    // Snapshots of the run left behind are no longer shown; the worker's first of the new one
    // starts its run in the curves.
    jump_ = ++request_;
    emit AskImport(jump_, session);
  });
  return {};
}

// Replays the saved points into the history, one round for each: from a start of 0, 50 points end
// at epoch 50. KeepRound comes once, after the loop, where Count keeps every round.
void LabWindow::ShowOpenedCurves(const Opening& opening) {
  SessionTaken(opening.curves_start, {});
  for (const LabCurvePoint& p : opening.curves) {
    history_.CountRound();
    history_.AddPoint(p.train_loss, p.rate, p.test_loss);
  }
  // The file holds no checkpoints: the opened epoch is the first the run can go back to.
  history_.KeepRound();
}

// Takes the trainer and the settings from the same snapshot, because settings_ may already hold an
// edit that the shown network was not trained with. If not even a starting run can be made, an
// empty session is returned.
LabSession LabWindow::CaptureSession() const {
  std::optional<mlp::Trainer> made;
  if (!shown_ || !shown_->trainer) {
    // Saved before the worker's first snapshot: the run it starts with.
    std::string error;
    made = MakeLabRun(settings_, error).trainer;
    if (!made) return {};
  }
  const mlp::Trainer& trainer = made ? *made : *shown_->trainer;
  const LabSettings& settings = made ? settings_ : shown_->settings;
  std::vector<LabCurvePoint> points;
  std::int64_t start = trainer.epoch();
  const auto& runs = LearningCurvesData().Runs();
  // The curves are saved only if their last round is the trainer's epoch; otherwise the session
  // holds no points and starts at that epoch.
  if (!runs.empty() && !runs.back().errors.empty() && runs.back().LastRound() == trainer.epoch() &&
      runs.back().first_round >= 1) {
    const Curves::Run& run = runs.back();
    // The start is the epoch before the first point: a run whose first round is 1 starts at 0, as
    // ShowOpenedCurves expects.
    start = run.first_round - 1;
    // A point is filled as training loss, test loss, rate, whereas AddPoint takes the rate second.
    // A run without test losses stores not-a-number for them.
    for (std::size_t i = 0; i < run.errors.size(); ++i)
      points.push_back({run.errors[i],
                        run.second.empty() ? std::numeric_limits<float>::quiet_NaN() : run.second[i],
                        static_cast<float>(run.learn_rates[i])});
  }
  return CaptureLabSession(settings, trainer, start, std::move(points));
}

void LabWindow::ShowTexts() {
  if (!shown_) return;
  EpochText->setText(QString("epoch %1").arg(shown_->epoch));
  SetSpokenName(*EpochText, QString("epoch: %1").arg(shown_->epoch));
  const QString train = LossTextOf(shown_->train_loss), test = LossTextOf(shown_->test_loss);
  LossText->setText(QString("training loss %1 \u00b7 test loss %2").arg(train, test));
  SetSpokenName(*LossText, QString("training loss %1, test loss %2").arg(train, test));
  QPalette palette = LossText->palette();
  const bool bad = shown_->diverged || !std::isfinite(shown_->train_loss);
  // The normal colour is taken from the window's palette and not from the label's, which may still
  // be red from an earlier snapshot.
  palette.setColor(QPalette::WindowText,
                   bad ? QColor(Qt::red) : QWidget::palette().color(QPalette::WindowText));
  LossText->setPalette(palette);
}

QString LabWindow::StatusLine() const {
  if (!shown_) return {};
  return QString(" \u00b7 training loss %1 \u00b7 test loss %2")
      .arg(LossTextOf(shown_->train_loss), LossTextOf(shown_->test_loss));
}

// Computes the maps of the newest snapshot and marks it as drawn. The time measured covers both
// the maps and the painting, and TakeSnapshot sets the next wait by it.
void LabWindow::DrawLatest() {
  if (!shown_) return;
  QElapsedTimer cost;
  cost.start();
  maps_ = ComputeMaps(shown_->model(), shown_->settings.features, kMapCells, ws_);
  drawn_ = taken_;
  DrawPictures();
  draw_ms_ = static_cast<double>(cost.nsecsElapsed()) / 1e6;
  since_drawn_.restart();
}

// Paints from the maps already computed, so a resize or the test points box costs no new pass
// through the network. It does nothing before the first drawing. DrawDiagram also fills boxes_,
// which the hover text looks places up in.
void LabWindow::DrawPictures() {
  if (!shown_ || drawn_ == 0 || maps_.layers.empty()) return;
  const int dw = static_cast<int>(Diagram->ScaleWidth()), dh = static_cast<int>(Diagram->ScaleHeight());
  Diagram->PaintPicture(DrawDiagram(shown_->model(), maps_, shown_->settings.features, dw, dh, boxes_), 0, 0);
  ShowOutputMap();
}

void LabWindow::ShowOutputMap() {
  if (!shown_ || drawn_ == 0 || maps_.layers.empty()) return;
  // A hovered layer of -1 means none. Layers count as the widths do, with 0 the inputs, and a
  // smaller network may lack the layer or neuron last pointed at, so both are checked before the
  // map uses them.
  if (hover_layer_ >= static_cast<int>(maps_.layers.size()) ||
      (hover_layer_ >= 0 &&
       hover_neuron_ >= shown_->model().shape.widths[static_cast<std::size_t>(hover_layer_)]))
    hover_layer_ = -1;  // a neuron of a network no longer shown
  const OutputPicture picture{
      &shown_->model(),        &maps_,       shown_->sets.get(), mlp::IsRegression(shown_->settings.problem),
      ShowTest->isChecked(), hover_layer_, hover_neuron_};
  OutputMap->PaintPicture(DrawOutputPicture(picture, static_cast<int>(OutputMap->ScaleWidth()),
                                            static_cast<int>(OutputMap->ScaleHeight()), plane_),
                          0, 0);
}

void LabWindow::ShowNeuronInMap(int layer, int neuron) {
  // The mouse sends many moves over one neuron, and without this each would paint the map again.
  if (layer == hover_layer_ && neuron == hover_neuron_) return;
  hover_layer_ = layer;
  hover_neuron_ = neuron;
  ShowOutputMap();
}

bool LabWindow::eventFilter(QObject* watched, QEvent* event) {
  // A canvas fits its image to its new size after this; the pictures follow at the next turn.
  if (watched == Diagram && event->type() == QEvent::Leave) ShowNeuronInMap(-1, 0);
  // One flag serves both canvases, so resizes arriving before the timer fires lead to a single
  // drawing. The flag is cleared before drawing, so a later resize can queue another.
  if (event->type() == QEvent::Resize && !draw_queued_) {
    draw_queued_ = true;
    QTimer::singleShot(0, this, [this] {
      draw_queued_ = false;
      DrawPictures();
    });
  }
  return Workbench::eventFilter(watched, event);
}

}  // namespace bw
