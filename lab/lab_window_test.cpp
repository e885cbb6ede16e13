#include "lab/lab_window.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "mlp/reference.h"
#include "runtime/number_text.h"
#include "session/fann.h"
#include "ui/canvas.h"
#include "ui/program.h"
#include "ui/session_file.h"
#include "ui/test_support.h"

namespace bw {
namespace {

class LabWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    Open();
  }
  void Open() {
    window_ = std::make_unique<LabWindow>(LabSettings{});
    window_->resize(1180, 700);  // its full size: the test screen is smaller, and the window fits it
    window_->Show();
    ASSERT_TRUE(WaitFor([&] { return window_->PicturesCurrent(); }));
  }
  void TearDown() override {
    window_.reset();
    SetMessageBoxHandler({});
  }

  // What a user does: types into a field and leaves it, picks an item, clicks.
  static void Type(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->editingFinished();
  }
  static void Pick(QComboBox* box, const QString& item) {
    const int index = box->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  void Steps(int n) {
    const std::int64_t target = window_->History().Round() + n;
    for (int i = 0; i < n; ++i)
      window_->Step->click();
    ASSERT_TRUE(WaitFor([&] {
      return window_->Shown()->epoch == target && window_->History().Round() == target &&
             window_->PicturesCurrent();
    }));
  }
  const Curves::Run& CurrentRun() const { return window_->LearningCurvesData().Runs().back(); }

  std::unique_ptr<LabWindow> window_;
};

// The headless program's report: epoch → "training loss", "test loss" as it prints them.
std::map<std::int64_t, std::pair<std::string, std::string>> Headless(const QStringList& args) {
  QProcess lab;
  lab.start(BW_NETWORK_LAB, args);
  EXPECT_TRUE(lab.waitForFinished(60000));
  EXPECT_EQ(lab.exitCode(), 0) << lab.readAllStandardError().toStdString();
  std::map<std::int64_t, std::pair<std::string, std::string>> report;
  for (const QByteArray& line : lab.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    // "epoch N  training loss X  test loss Y …": blanks doubled between the parts.
    if (words.size() < 10 || words[0] != "epoch") continue;
    report[words[1].toLongLong()] = {words[5].toStdString(), words[9].toStdString()};
  }
  return report;
}

TEST_F(LabWindowTest, OpensOnThePlaygroundsDefaultsAtEpochZero) {
  EXPECT_TRUE(window_->windowTitle().startsWith("Network Lab"));
  EXPECT_EQ(window_->Problem->currentText(), "circle");
  EXPECT_EQ(window_->Hidden->text(), "4, 2");
  EXPECT_EQ(window_->Activation->currentText(), "tanh");
  EXPECT_EQ(window_->Rate->text(), "0.03");
  EXPECT_EQ(window_->Batch->text(), "10");
  EXPECT_TRUE(window_->Features[0]->isChecked());
  EXPECT_TRUE(window_->Features[1]->isChecked());
  EXPECT_FALSE(window_->Features[2]->isChecked());
  EXPECT_EQ(window_->Shown()->epoch, 0);
  EXPECT_EQ(window_->EpochText->text(), "epoch 0");
  // 2 inputs, 4 and 2 hidden, 1 output: a square for each in the diagram.
  EXPECT_EQ(window_->DiagramBoxes().size(), 9u);
  EXPECT_EQ(window_->Shown()->model().shape.widths, (std::vector<int>{2, 4, 2, 1}));
  // No hidden layer at all: inputs straight to the output.
  Type(window_->Hidden, "0");
  ASSERT_TRUE(
      WaitFor([&] { return window_->Shown()->model().shape.Layers() == 1 && window_->PicturesCurrent(); }));
  EXPECT_EQ(window_->Shown()->model().shape.widths, (std::vector<int>{2, 1}));
  EXPECT_EQ(window_->DiagramBoxes().size(), 3u);
  EXPECT_EQ(window_->Hidden->text(), "0");
  // The session commands are offered, as in the workbenches.
  EXPECT_TRUE(window_->File().SaveAction->isEnabled());
  EXPECT_TRUE(window_->File().OpenAction->isEnabled());
  EXPECT_EQ(window_->File().SaveAction->shortcut(), QKeySequence("Ctrl+S"));
}

// Built with the controls, stepped and played, the window's run is the headless program's run for
// the same settings: every reported loss the same single-precision number.
TEST_F(LabWindowTest, TrainsAsTheHeadlessProgramDoesBitForBit) {
  struct Case {
    const char* name;
    std::function<void(LabWindow&)> controls;
    QStringList args;
  };
  const Case cases[] = {
      {"spiral, a feature more",
       [](LabWindow& w) {
         Pick(w.Problem, "spiral");
         Type(w.Noise, "5");
         w.Features[5]->click();  // sin-x1
         Type(w.Seed, "3");
       },
       {"--problem", "spiral", "--noise", "5", "--features", "x1,x2,sin-x1", "--seed", "3"}},
      {"xor, relu, adam, l2, batch 1",
       [](LabWindow& w) {
         Pick(w.Problem, "xor");
         Type(w.Points, "200");
         Type(w.TrainShare, "70");
         Type(w.Hidden, "8, 8");
         Pick(w.Activation, "relu");
         Pick(w.Optimizer, "adam");
         Pick(w.Regularization, "l2");
         Type(w.RegRate, "0.001");
         Type(w.Rate, "0.01");
         Type(w.Batch, "1");
       },
       {"--problem",    "xor",  "--points",    "200",  "--train-share",    "70", "--layers",   "8,8",
        "--activation", "relu", "--optimizer", "adam", "--regularization", "l2", "--reg-rate", "0.001",
        "--rate",       "0.01", "--batch",     "1"}},
      {"gaussians, logistic output, cross-entropy, momentum",
       [](LabWindow& w) {
         Pick(w.Problem, "gaussians");
         Pick(w.Output, "logistic");
         Pick(w.LossChoice, "cross-entropy");
         Pick(w.Optimizer, "momentum");
         Type(w.Batch, "32");
         Type(w.Seed, "11");
       },
       {"--problem", "gaussians", "--output", "logistic", "--loss", "cross-entropy", "--optimizer",
        "momentum", "--batch", "32", "--seed", "11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    c.controls(*window_);
    EXPECT_EQ(window_->Message->text(), "");
    Steps(25);
    window_->Play->click();
    ASSERT_TRUE(WaitFor([&] { return window_->History().Round() >= 60; }));
    window_->Play->click();
    const auto report = Headless(c.args + QStringList{"--epochs", "60"});
    ASSERT_EQ(report.size(), 10u);
    const Curves::Run& run = CurrentRun();
    ASSERT_EQ(run.first_round, 1);
    ASSERT_GE(run.errors.size(), 60u);
    for (const auto& [epoch, losses] : report) {
      EXPECT_EQ(SingleText(run.errors[static_cast<std::size_t>(epoch - 1)]), losses.first)
          << "epoch " << epoch;
      EXPECT_EQ(SingleText(run.second[static_cast<std::size_t>(epoch - 1)]), losses.second)
          << "epoch " << epoch;
    }
  }
}

// Every neuron's map and the output map are the network's outputs at the cells' centres, as the
// plain reference computes them.
TEST_F(LabWindowTest, MapsAreTheForwardPassAtCellCentres) {
  Type(window_->Hidden, "3, 3");
  window_->Features[4]->click();  // x1x2
  Pick(window_->Problem, "xor");
  Steps(40);
  const LabSnapshot& s = *window_->Shown();
  const LabMaps& maps = window_->Maps();
  ASSERT_EQ(maps.cells, kMapCells);
  const mlp::Shape& shape = s.model().shape;
  ASSERT_EQ(shape.widths, (std::vector<int>{3, 3, 3, 1}));
  const std::vector<double> p(s.model().params.begin(), s.model().params.end());
  const QImage& picture = window_->OutputMap->Image();
  const QRect plane = window_->MapPlane();
  const int side = plane.width();
  int blue = 0, orange = 0;
  for (int r = 1; r < kMapCells; r += 6) {
    for (int c = 2; c < kMapCells; c += 7) {
      const double x1 = -6 + (c + 0.5) * 12.0 / kMapCells, x2 = 6 - (r + 0.5) * 12.0 / kMapCells;
      const double x[] = {x1, x2, x1 * x2};
      const mlp::Pass<double> pass = mlp::ReferenceForward<double>(shape, p.data(), x, 1);
      for (int l = 1; l <= shape.Layers(); ++l) {
        for (int j = 0; j < shape.widths[static_cast<std::size_t>(l)]; ++j)
          EXPECT_NEAR(maps.At(l, j, shape.widths[static_cast<std::size_t>(l)], r * kMapCells + c),
                      pass.a[static_cast<std::size_t>(l)][static_cast<std::size_t>(j)], 1e-5)
              << "layer " << l << " neuron " << j << " cell " << r << "," << c;
      }
      // The output map's pixel at the cell's centre is blue where the tanh output is clearly
      // above 0 and orange where it is clearly below, unless a point covers it.
      const double out = pass.a.back()[0];
      const int px = plane.left() + static_cast<int>((c + 0.5) * side / kMapCells);
      const int py = static_cast<int>((r + 0.5) * side / kMapCells);
      bool covered = false;
      for (const mlp::Point& point : s.sets->points) {
        const double qx = plane.left() + (point.x1 + 6) / 12 * side, qy = (6 - point.x2) / 12 * side;
        covered = covered || std::hypot(qx - px, qy - py) < 6;
      }
      if (covered || std::abs(out) < 0.2) continue;
      const QColor pixel = picture.pixelColor(px, py);
      if (out > 0) {
        EXPECT_GT(pixel.blue(), pixel.red()) << r << "," << c;
        ++blue;
      } else {
        EXPECT_GT(pixel.red(), pixel.blue()) << r << "," << c;
        ++orange;
      }
    }
  }
  EXPECT_GT(blue, 0);
  EXPECT_GT(orange, 0);
}

// Resting on a line gives its weight; resting on a neuron gives its bias and shows its map large in
// the output map, until the pointer leaves the diagram.
TEST_F(LabWindowTest, HoveringTheDiagramNamesWeightsAndShowsANeuronsMap) {
  Pick(window_->Problem, "xor");
  Steps(30);
  MakeActive(*window_);
  const mlp::Model& model = window_->Shown()->model();
  const std::vector<NeuronBox>& boxes = window_->DiagramBoxes();
  ASSERT_EQ(boxes.size(), 9u);                           // x1 x2 | 1.1 … 1.4 | 2.1 2.2 | output
  const QRect from = boxes[0].rect, to = boxes[3].rect;  // x1 → hidden 1.2
  const double x1 = from.right() + 1, y1 = from.center().y(), x2 = to.left() - 1, y2 = to.center().y();
  const QPoint on(static_cast<int>(std::lround(x1 + 0.3 * (x2 - x1))),
                  static_cast<int>(std::lround(y1 + 0.3 * (y2 - y1))));
  EXPECT_EQ(HoverAt(*window_->Diagram, on.x(), on.y()).toStdString(),
            "x1 \u2192 hidden 1.2: weight " + SingleText(model.Weight(1, 0, 1)));
  EXPECT_EQ(window_->MapNeuron().first, -1);

  const QImage output = window_->OutputMap->Image();
  const QPoint centre = boxes[6].rect.center();  // hidden 2.1
  EXPECT_EQ(HoverAt(*window_->Diagram, centre.x(), centre.y()).toStdString(),
            "hidden 2.1: bias " + SingleText(model.Bias(2, 0)));
  EXPECT_EQ(window_->MapNeuron(), std::make_pair(2, 0));
  // The map is now that neuron's tanh output: blue where it is clearly above 0, orange below.
  const QImage& picture = window_->OutputMap->Image();
  const QRect plane = window_->MapPlane();
  const int side = plane.width();
  const std::vector<double> p(model.params.begin(), model.params.end());
  int checked = 0;
  for (int r = 3; r < kMapCells; r += 8) {
    for (int c = 3; c < kMapCells; c += 8) {
      const double x[] = {-6 + (c + 0.5) * 12.0 / kMapCells, 6 - (r + 0.5) * 12.0 / kMapCells};
      const double h = mlp::ReferenceForward<double>(model.shape, p.data(), x, 1).a[2][0];
      const int px = plane.left() + static_cast<int>((c + 0.5) * side / kMapCells),
                py = static_cast<int>((r + 0.5) * side / kMapCells);
      bool covered = false;
      for (const mlp::Point& point : window_->Shown()->sets->points)
        covered = covered || std::hypot(plane.left() + (point.x1 + 6) / 12 * side - px,
                                        (6 - point.x2) / 12 * side - py) < 6;
      if (covered || std::abs(h) < 0.2) continue;
      const QColor pixel = picture.pixelColor(px, py);
      EXPECT_EQ(h > 0, pixel.blue() > pixel.red()) << r << "," << c << ": " << h;
      ++checked;
    }
  }
  EXPECT_GT(checked, 5);
  EXPECT_NE(picture, output);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window_->Diagram, &leave);
  EXPECT_EQ(window_->MapNeuron().first, -1);
  EXPECT_EQ(window_->OutputMap->Image(), output);
}

// Show test points adds the test points to the output map and takes them away again; Regenerate
// draws new points from the next seed, which the seed field shows.
TEST_F(LabWindowTest, TestPointsShowOnRequestAndRegenerateTakesTheNextSeed) {
  const QImage without = window_->OutputMap->Image();
  const std::vector<mlp::Point> points = window_->Shown()->sets->points;
  window_->ShowTest->click();
  const QImage with = window_->OutputMap->Image();
  // Each test point is a disc rimmed in black at its place on the plane.
  const QRect plane = window_->MapPlane();
  int black = 0;
  for (const std::uint32_t i : window_->Shown()->sets->split.test) {
    const mlp::Point& p = points[i];
    const int x = plane.left() + static_cast<int>(std::lround((p.x1 + 6) / 12 * plane.width()));
    const int y = static_cast<int>(std::lround((6 - p.x2) / 12 * plane.height()));
    for (int dx = -4; dx <= 4; ++dx) {
      if (with.rect().contains(x + dx, y) && with.pixel(x + dx, y) == qRgb(0, 0, 0)) {
        ++black;
        break;
      }
    }
  }
  EXPECT_GT(black, static_cast<int>(window_->Shown()->sets->split.test.size()) * 9 / 10);
  window_->ShowTest->click();
  EXPECT_EQ(window_->OutputMap->Image(), without);

  window_->Regenerate->click();
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->settings.seed == 2 && window_->PicturesCurrent(); }));
  EXPECT_EQ(window_->Seed->text(), "2");
  EXPECT_NE(window_->Shown()->sets->points[0].x1, points[0].x1);
  EXPECT_NE(window_->OutputMap->Image(), without);
}

// Going back to an epoch from the curves gives that epoch's network, and training on gives the same
// future bit for bit; Undo goes forward again.
TEST_F(LabWindowTest, GoingBackReplaysTheSameFuture) {
  Pick(window_->Problem, "spiral");
  Pick(window_->Optimizer, "adam");
  Steps(150);
  const mlp::Model at150 = window_->Shown()->model();
  const std::vector<float> errors = CurrentRun().errors, tests = CurrentRun().second;
  ASSERT_EQ(errors.size(), 150u);
  // The checkpoints are sparse by then: going back to 37 replays from one before it.
  ASSERT_TRUE(window_->CanGoBackTo(37));
  window_->GoBackTo(37);
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->epoch == 37; }));
  EXPECT_EQ(window_->History().Round(), 37);
  EXPECT_EQ(SingleText(window_->Shown()->train_loss), SingleText(errors[36]));

  window_->Undo();
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->epoch == 150; }));
  EXPECT_TRUE(window_->Shown()->model() == at150);

  window_->GoBackTo(37);
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->epoch == 37; }));
  Steps(113);
  EXPECT_TRUE(window_->Shown()->model() == at150);
  const Curves::Run& replayed = CurrentRun();
  ASSERT_EQ(replayed.first_round, 38);
  ASSERT_EQ(replayed.errors.size(), 113u);
  for (std::size_t i = 0; i < 113; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(replayed.errors[i]), std::bit_cast<std::uint32_t>(errors[37 + i]));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(replayed.second[i]), std::bit_cast<std::uint32_t>(tests[37 + i]));
  }
}

// A session saved after N epochs and opened in a fresh window trains the next M epochs as the saved
// window trains them: the same losses and network bit for bit, the optimiser's moments and the
// shuffles going on from the file. The opened window shows the file's settings and its curves.
TEST_F(LabWindowTest, AnOpenedSessionGoesOnBitForBit) {
  QTemporaryDir dir;
  const QString path = dir.filePath("spiral.bwlab");
  SessionFile::SetSaveDialog([&](QWidget*, const QString&) { return path; });
  Pick(window_->Problem, "spiral");
  Pick(window_->Optimizer, "adam");
  Type(window_->Hidden, "5, 3");
  Type(window_->Batch, "7");
  Steps(30);
  ASSERT_TRUE(window_->File().SaveAs());
  SessionFile::SetSaveDialog({});
  EXPECT_FALSE(window_->File().Modified());

  LabWindow opened(LabSettings{});
  opened.Show();
  ASSERT_TRUE(WaitFor([&] { return opened.PicturesCurrent(); }));
  ASSERT_TRUE(opened.File().Open(path));
  ASSERT_TRUE(WaitFor([&] { return opened.Shown()->epoch == 30 && opened.History().Round() == 30; }));
  EXPECT_EQ(opened.Problem->currentText(), "spiral");
  EXPECT_EQ(opened.Optimizer->currentText(), "adam");
  EXPECT_EQ(opened.Hidden->text(), "5, 3");
  EXPECT_EQ(opened.Batch->text(), "7");
  EXPECT_TRUE(opened.Shown()->model() == window_->Shown()->model());
  EXPECT_FALSE(opened.File().Modified());
  EXPECT_EQ(opened.File().StatusText(), "spiral.bwlab");

  Steps(20);
  for (int i = 0; i < 20; ++i)
    opened.Step->click();
  ASSERT_TRUE(WaitFor([&] {
    return opened.Shown()->epoch == 50 && opened.History().Round() == 50 && opened.PicturesCurrent();
  }));
  EXPECT_TRUE(opened.Shown()->model() == window_->Shown()->model());
  EXPECT_EQ(SingleText(opened.Shown()->train_loss), SingleText(window_->Shown()->train_loss));
  // Both curves hold epochs 1 to 50: the file's 30, then the 20 trained since, each loss bit for bit.
  const Curves::Run& saved = CurrentRun();
  const Curves::Run& went_on = opened.LearningCurvesData().Runs().back();
  ASSERT_EQ(went_on.first_round, 1);
  ASSERT_EQ(went_on.errors.size(), 50u);
  ASSERT_EQ(saved.errors.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(went_on.errors[i]), std::bit_cast<std::uint32_t>(saved.errors[i]))
        << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(went_on.second[i]), std::bit_cast<std::uint32_t>(saved.second[i]))
        << i;
  }
  EXPECT_TRUE(opened.File().Modified());
  // The file holds no checkpoints: going back reaches the epochs since it opened, not before.
  EXPECT_TRUE(opened.CanGoBackTo(40));
  EXPECT_FALSE(opened.CanGoBackTo(29));
}

// A file the Lab cannot take is refused with one message naming the file and the problem, and the
// window goes on as it was.
TEST_F(LabWindowTest, AFileItCannotTakeChangesNothing) {
  QStringList messages;
  SetMessageBoxHandler([&](const QString& text, const QString&) { messages.append(text); });
  Steps(3);
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  };
  const Case cases[] = {
      {"xor.bwlab", "{\"format\": \"backprop-workbench-xor\", \"version\": 1}",
       "open it in the XOR workbench"},
      {"cut.bwlab", "{\"format\": \"backprop-workbench-lab\", ", "the file ends before its JSON does"},
  };
  for (const Case& c : cases) {
    QFile file(dir.filePath(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    messages.clear();
    EXPECT_FALSE(window_->File().Open(file.fileName())) << c.name;
    ASSERT_EQ(messages.size(), 1) << c.name;
    EXPECT_TRUE(messages[0].contains(c.name)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(c.says)) << messages[0].toStdString();
  }
  Steps(1);
  EXPECT_EQ(window_->Shown()->epoch, 4);
  EXPECT_EQ(window_->Problem->currentText(), "circle");
}

// File ▸ Export's command of this text.
QAction* ExportCommand(LabWindow& window, const QString& text) {
  for (QAction* action : window.File().ExportMenu->actions()) {
    if (action->text() == text) return action;
  }
  ADD_FAILURE() << "no export command " << text.toStdString();
  return nullptr;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The shown network goes out as a FANN file that reads back as the same network, bit for bit; one
// with a layer FANN lacks is refused, naming the layer, and nothing is written.
TEST_F(LabWindowTest, ExportsTheShownNetworkForFann) {
  QStringList messages;
  SetMessageBoxHandler([&](const QString& text, const QString&) { messages.append(text); });
  QTemporaryDir dir;
  QString save_as;
  SessionFile::SetSaveDialog([&](QWidget*, const QString&) { return save_as; });
  QAction* command = ExportCommand(*window_, QString::fromUtf8("&Network for FANN (.net)\u2026"));
  ASSERT_TRUE(command);

  Pick(window_->Activation, "logistic");
  Type(window_->Hidden, "3, 5");
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->model().shape.widths == std::vector<int>{2, 3, 5, 1}; }));
  Steps(7);
  save_as = dir.filePath("lab.net");
  command->trigger();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  QString error;
  const std::optional<mlp::Model> read = ReadFannModel(Contents(save_as), error);
  ASSERT_TRUE(read) << error.toStdString();
  EXPECT_EQ(read->shape.widths, (std::vector<int>{2, 3, 5, 1}));
  EXPECT_EQ(read->shape.activations, (std::vector<mlp::Activation>{mlp::Activation::kLogistic,
                                                                   mlp::Activation::kLogistic,
                                                                   mlp::Activation::kTanh}));
  const mlp::Model& shown = window_->Shown()->model();
  ASSERT_EQ(read->params.size(), shown.params.size());
  for (std::size_t i = 0; i < shown.params.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read->params[i]), std::bit_cast<std::uint32_t>(shown.params[i]))
        << i;

  Pick(window_->Activation, "relu");
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->model().shape.activations[0] == mlp::Activation::kRelu; }));
  save_as = dir.filePath("relu.net");
  command->trigger();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Cannot export to " + QDir::toNativeSeparators(save_as) +
                             ": hidden layer 1 uses relu, which FANN 2.2 does not have; a FANN file takes "
                             "logistic, tanh and linear layers.");
  EXPECT_FALSE(QFile::exists(save_as));
  SessionFile::SetSaveDialog({});
}

// File ▸ Import's FANN command, with the open dialog answering path.
void ImportNetwork(LabWindow& window, const QString& path) {
  SessionFile::SetOpenDialog([path](QWidget*, const QString&) { return path; });
  const QList<QAction*> imports = window.File().ImportMenu->actions();
  const auto command = std::find_if(imports.begin(), imports.end(), [](QAction* a) {
    return a->text() == QString::fromUtf8("&Network from FANN (.net)\u2026");
  });
  ASSERT_NE(command, imports.end());
  (*command)->trigger();
  SessionFile::SetOpenDialog({});
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

std::vector<std::uint32_t> Bits(const mlp::Floats& values) {
  std::vector<std::uint32_t> bits;
  for (const float v : values)
    bits.push_back(std::bit_cast<std::uint32_t>(v));
  return bits;
}

// A FANN network comes in as a new run: the controls take its shape and activations, the diagram
// its weights bit for bit, and training goes on from them. The window's own export and the XOR
// workbench's both open.
TEST_F(LabWindowTest, ImportsAFannNetworkAsANewRun) {
  QStringList messages;
  SetMessageBoxHandler([&](const QString& text, const QString&) { messages.append(text); });
  QTemporaryDir dir;
  QString save_as = dir.filePath("lab.net");
  SessionFile::SetSaveDialog([&](QWidget*, const QString&) { return save_as; });
  Type(window_->Hidden, "3, 5");
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->settings == window_->Settings(); }));
  Steps(6);
  const mlp::Model exported = window_->Shown()->model();
  ExportCommand(*window_, QString::fromUtf8("&Network for FANN (.net)\u2026"))->trigger();
  SessionFile::SetSaveDialog({});
  Type(window_->Hidden, "7");
  Pick(window_->Activation, "relu");
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->settings == window_->Settings(); }));
  Steps(2);

  ImportNetwork(*window_, save_as);
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->model() == exported && window_->PicturesCurrent(); }));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(Bits(window_->Shown()->model().params), Bits(exported.params));
  EXPECT_EQ(window_->Hidden->text(), "3, 5");
  EXPECT_EQ(window_->Activation->currentText(), "tanh");
  EXPECT_EQ(window_->EpochText->text(), "epoch 0");
  EXPECT_EQ(CurrentRun().start, "imported network");
  EXPECT_TRUE(window_->File().Modified());
  Steps(3);
  EXPECT_EQ(window_->Shown()->epoch, 3);
  EXPECT_NE(window_->Shown()->model(), exported);

  // The XOR workbench's 2-2-1 logistic network, with x1² ticked as well: x1 and x2 it takes.
  window_->Features[2]->click();
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->model().shape.Inputs() == 3; }));
  const std::vector<Neuron> hidden{{0.5f, {1.25f, -2.0f}}, {-0.75f, {3.0f, 0.125f}}};
  const std::vector<Neuron> output{{0.25f, {-1.5f, 2.5f}}};
  WriteBytes(dir.filePath("xor.net"), WriteFannNetwork(hidden, output));
  ImportNetwork(*window_, dir.filePath("xor.net"));
  ASSERT_TRUE(WaitFor([&] {
    return window_->Shown()->model().shape.widths == std::vector<int>{2, 2, 1} && window_->PicturesCurrent();
  }));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(window_->Hidden->text(), "2");
  EXPECT_EQ(window_->Activation->currentText(), "logistic");
  EXPECT_EQ(window_->Output->currentText(), "logistic");
  EXPECT_TRUE(window_->Features[0]->isChecked());
  EXPECT_TRUE(window_->Features[1]->isChecked());
  EXPECT_FALSE(window_->Features[2]->isChecked());
  const mlp::Model& m = window_->Shown()->model();
  EXPECT_EQ(m.Weight(1, 0, 0), 1.25f);
  EXPECT_EQ(m.Weight(1, 1, 0), -2.0f);
  EXPECT_EQ(m.Weight(1, 0, 1), 3.0f);
  EXPECT_EQ(m.Bias(1, 1), -0.75f);
  EXPECT_EQ(m.Weight(2, 1, 0), 2.5f);
  EXPECT_EQ(m.Bias(2, 0), 0.25f);
}

// A network the Lab cannot build is refused with one message saying why, and the window goes on as
// it was: the same controls, the same network, the same epoch.
TEST_F(LabWindowTest, AFannNetworkItCannotBuildChangesNothing) {
  QStringList messages;
  SetMessageBoxHandler([&](const QString& text, const QString&) { messages.append(text); });
  QTemporaryDir dir;
  Steps(4);
  const mlp::Model before = window_->Shown()->model();
  using mlp::Activation;
  auto model = [](int inputs, std::vector<int> hidden, std::vector<Activation> activations) {
    mlp::Shape shape = mlp::LayeredShape(inputs, hidden, activations[0], 1, Activation::kTanh);
    for (std::size_t l = 0; l < activations.size(); ++l)
      shape.activations[l] = activations[l];
    QString error;
    const std::optional<QByteArray> bytes = WriteFannModel(mlp::ZeroModel(shape), error);
    EXPECT_TRUE(bytes) << error.toStdString();
    return bytes.value_or(QByteArray());
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    QString says;
  };
  const Case cases[] = {
      {"three-inputs.net", model(3, {4}, {Activation::kTanh}),
       "it holds a network of 3 inputs; the ticked features give 2, and 2 are x1 and x2."},
      {"mixed.net", model(2, {4, 4}, {Activation::kTanh, Activation::kLogistic}),
       "its hidden layers use tanh and logistic; the Lab's hidden layers share one activation."},
      {"wide.net", model(2, {65}, {Activation::kTanh}),
       "the Lab cannot take it: A hidden layer has 1 to 64 neurons."},
      {"two-outputs.net",
       [] {
         QString error;
         return *WriteFannModel(mlp::ZeroModel(mlp::LayeredShape(2, {3}, mlp::Activation::kTanh, 2,
                                                                 mlp::Activation::kTanh)),
                                error);
       }(),
       "the Lab cannot take it: a network of 2 inputs and 2 outputs; the data have 2 inputs and 1 targets."},
      {"not-fann.net", "hello", "FANN"},
  };
  for (const Case& c : cases) {
    messages.clear();
    WriteBytes(dir.filePath(c.name), c.bytes);
    ImportNetwork(*window_, dir.filePath(c.name));
    ASSERT_EQ(messages.size(), 1) << c.name;
    EXPECT_TRUE(messages[0].startsWith("Cannot open " + QDir::toNativeSeparators(dir.filePath(c.name))))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(c.says) || messages[0].contains(c.says)) << messages[0].toStdString();
  }
  Steps(1);
  EXPECT_EQ(window_->Shown()->epoch, 5);
  EXPECT_EQ(window_->Hidden->text(), "4, 2");
  EXPECT_EQ(window_->Activation->currentText(), "tanh");
  EXPECT_EQ(window_->Shown()->model().shape, before.shape);
  EXPECT_EQ(window_->LearningCurvesData().Runs().size(), 1u);
}

// The points go out as CSV exactly as the headless program's --save-data writes them for the same
// settings.
TEST_F(LabWindowTest, ExportsThePointsAsTheHeadlessProgramWritesThem) {
  QTemporaryDir dir;
  QString save_as;
  SessionFile::SetSaveDialog([&](QWidget*, const QString&) { return save_as; });
  QAction* command = ExportCommand(*window_, QString::fromUtf8("&Data as CSV\u2026"));
  ASSERT_TRUE(command);
  struct Case {
    const char* name;
    std::function<void(LabWindow&)> controls;
    QStringList args;
  };
  const Case cases[] = {
      {"defaults", [](LabWindow&) {}, {}},
      {"spiral, noisy, 200 points, 70 % training",
       [](LabWindow& w) {
         Pick(w.Problem, "spiral");
         Type(w.Noise, "15");
         Type(w.Points, "200");
         Type(w.TrainShare, "70");
         Type(w.Seed, "9");
       },
       {"--problem", "spiral", "--noise", "15", "--points", "200", "--train-share", "70", "--seed", "9"}},
  };
  for (const Case& c : cases) {
    c.controls(*window_);
    const LabSettings wanted = window_->Settings();
    ASSERT_TRUE(WaitFor([&] { return window_->Shown()->settings == wanted; })) << c.name;
    save_as = dir.filePath("window.csv");
    command->trigger();
    const QString headless = dir.filePath("headless.csv");
    QProcess lab;
    lab.start(BW_NETWORK_LAB, QStringList(c.args) << "--save-data" << headless);
    ASSERT_TRUE(lab.waitForFinished(60000)) << c.name;
    ASSERT_EQ(lab.exitCode(), 0) << lab.readAllStandardError().toStdString();
    const QByteArray expected = Contents(headless);
    EXPECT_TRUE(expected.startsWith("x1,x2,label\n")) << c.name;
    EXPECT_EQ(Contents(save_as), expected) << c.name;
  }
  SessionFile::SetSaveDialog({});
}

// New learning settings go on with the network as it stands, in a new run of the curves; going back
// reaches the epochs since, never across the change. Reset starts again from the seed: the same
// losses as the first run.
TEST_F(LabWindowTest, LearningSettingsGoOnAndResetStartsAgain) {
  Steps(20);
  const std::vector<float> first = CurrentRun().errors;
  Type(window_->Rate, "0.3");
  Steps(20);
  EXPECT_EQ(window_->Shown()->epoch, 40);
  ASSERT_EQ(window_->LearningCurvesData().Runs().size(), 2u);
  EXPECT_EQ(CurrentRun().start, "new learning settings");
  EXPECT_EQ(CurrentRun().first_round, 21);
  EXPECT_EQ(CurrentRun().learn_rates.back(),
            0.3f);  // the rate each epoch trained with, in the legend's hover
  EXPECT_FALSE(window_->CanGoBackTo(10));
  ASSERT_TRUE(window_->CanGoBackTo(30));
  const std::vector<float> second = CurrentRun().errors;
  window_->GoBackTo(30);
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->epoch == 30; }));
  Steps(10);
  EXPECT_EQ(CurrentRun().errors, std::vector<float>(second.begin() + 10, second.end()));

  window_->Reset->click();
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->epoch == 0 && CurrentRun().start == "Reset"; }));
  Type(window_->Rate, "0.03");
  Steps(20);
  EXPECT_EQ(CurrentRun().errors, first);  // the run since the learning rate went back, from the same start
}

// A run that diverges stops with the loss in red and the last finite network, never a NaN picture.
TEST_F(LabWindowTest, DivergenceShowsAndPausesTheRun) {
  Pick(window_->Problem, "plane");
  Pick(window_->Activation, "relu");
  Type(window_->Rate, "10");
  window_->Play->click();
  ASSERT_TRUE(WaitFor([&] { return window_->Shown()->diverged && window_->PicturesCurrent(); }));
  EXPECT_FALSE(window_->Shown()->playing);
  EXPECT_FALSE(window_->Play->isChecked());
  EXPECT_EQ(window_->LossText->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(window_->Message->text().contains("diverged")) << window_->Message->text().toStdString();
  for (const float v : window_->Shown()->model().params)
    ASSERT_TRUE(std::isfinite(v));
  for (const mlp::Floats& layer : window_->Maps().layers) {
    for (const float v : layer)
      ASSERT_FALSE(std::isnan(v));
  }
  const std::int64_t epoch = window_->Shown()->epoch;
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 100)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(window_->Shown()->epoch, epoch);  // paused
}

// Every number field refuses what is not a number or out of range, says why and changes nothing.
TEST_F(LabWindowTest, BadValuesAreRefusedWithAMessageChangingNothing) {
  struct Case {
    QLineEdit* LabWindow::*field;
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {&LabWindow::Rate, "abc", "learning rate"},
      {&LabWindow::Rate, "0", "learning rate"},
      {&LabWindow::Rate, "-1", "learning rate"},
      {&LabWindow::Rate, "1e99", "learning rate"},
      {&LabWindow::Rate, "nan", "learning rate"},
      {&LabWindow::Noise, "60", "noise"},
      {&LabWindow::Noise, "", "Noise"},
      {&LabWindow::Points, "99", "points"},
      {&LabWindow::Points, "1e3", "Points"},
      {&LabWindow::TrainShare, "95", "training share"},
      {&LabWindow::Hidden, "4,,2", "Hidden"},
      {&LabWindow::Hidden, "65", "64"},
      {&LabWindow::Hidden, "1,1,1,1,1,1,1,1,1", "8"},
      {&LabWindow::Batch, "0", "batch"},
      {&LabWindow::Batch, "2.5", "batch"},
      {&LabWindow::Seed, "-1", "Seed"},
      {&LabWindow::RegRate, "-0.1", "regularisation"},
  };
  const LabSettings before = window_->Settings();
  for (const Case& c : cases) {
    QLineEdit* field = window_.get()->*c.field;
    const QString shown = field->text();
    window_->Message->clear();
    Type(field, c.text);
    EXPECT_TRUE(window_->Message->text().contains(c.says, Qt::CaseInsensitive))
        << c.text << ": " << window_->Message->text().toStdString();
    EXPECT_EQ(field->text(), shown) << c.text;
    EXPECT_TRUE(window_->Settings() == before) << c.text;
  }
  // A choice that does not fit the others: softmax needs cross-entropy.
  Pick(window_->LossChoice, "mse");
  Pick(window_->Output, "softmax");
  EXPECT_TRUE(window_->Message->text().contains("softmax")) << window_->Message->text().toStdString();
  EXPECT_EQ(window_->Output->currentText(), "default");
  // Unticking the last feature leaves none: refused, the box ticked again.
  window_->Features[0]->click();
  window_->Features[1]->click();
  EXPECT_TRUE(window_->Features[1]->isChecked());
  EXPECT_TRUE(window_->Message->text().contains("feature"));
  // A good value clears the message and is taken.
  Type(window_->Rate, " 0.1 ");
  EXPECT_EQ(window_->Message->text(), "");
  EXPECT_EQ(window_->Settings().rate, 0.1f);
  EXPECT_EQ(window_->Rate->text(), "0.1");
}

// Closing the window while the largest network trains stops the worker and waits for it.
TEST_F(LabWindowTest, ClosingDuringTrainingStopsTheWorker) {
  // The small network takes the features and points; the large one is made once, last.
  for (std::size_t f = 2; f < window_->Features.size(); ++f)
    window_->Features[f]->click();
  Type(window_->Points, "10000");
  Type(window_->Hidden, "64, 64, 64, 64, 64, 64, 64, 64");
  ASSERT_EQ(window_->Message->text(), "");
  window_->Play->click();
  // Longer than WaitFor allows: under the sanitizers the large network's start takes seconds.
  QElapsedTimer clock;
  clock.start();
  while (!(window_->Shown()->playing && window_->Shown()->epoch >= 1 &&
           window_->Shown()->model().shape.Layers() == 9) &&
         clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(window_->Shown()->playing && window_->Shown()->epoch >= 1);
  EXPECT_TRUE(window_->WorkerRunning());
  window_->close();
  EXPECT_FALSE(window_->WorkerRunning());
  // Requests after the end go nowhere and nothing more arrives.
  window_->Step->click();
  QCoreApplication::processEvents();
  window_.reset();
}

}  // namespace
}  // namespace bw
