// Makes the documentation's pictures of the two windows, headless and the same every time:
//   screenshot xor OUT.png      the XOR workbench after 200 training rounds
//   screenshot encoder OUT.png  the encoder workbench after 100 batches, the diagram redrawn
//   screenshot curves OUT.png   Learning Curves of the XOR workbench: 300 rounds, then 300 more
//                               from the same start with a fixed learning rate
//   screenshot encoder-hover OUT.png  the same with the pointer on a line of the diagram and its
//                                     tooltip, which is a window of its own, drawn onto the picture
//   screenshot explain-step OUT.png   Explain Step of the XOR workbench after 20 rounds, at the stage
//                                     that works out hidden neuron 1
//   screenshot output-map OUT.png  the XOR workbench's output map after 300 rounds from seed 2024
//   screenshot code-map OUT.png    the encoder's code map after 300 batches
//   screenshot lab OUT.png         the Network Lab on the spiral after 400 epochs, every neuron's map
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>

#include "encoder/code_map_window.h"
#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "lab/lab_window.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "ui/canvas.h"
#include "ui/learning_curves.h"
#include "ui/net_diagram.h"
#include "xor/main_form.h"
#include "xor/output_map_window.h"

namespace {

// Writes a picture as PNG, as the windows save theirs; false after a message when it cannot.
bool SavePng(const QImage& picture, const char* path) {
  const QString reason = bw::WriteImageFile(QFile::decodeName(path), picture, "PNG");
  if (reason.isEmpty()) return true;
  std::fprintf(stderr, "cannot write %s: %s\n", path, qPrintable(reason));
  return false;
}

// A picture of the widget as it shows on the screen.
bool Save(QWidget& widget, const char* path) {
  QApplication::processEvents();
  return SavePng(widget.grab().toImage(), path);
}

// The designed window, without the menu bar and status bar around it.
bool Save(bw::Form& window, const char* path) {
  return Save(*window.Area(), path);
}

// The tooltip comes up only over an active window.
void Activate(QWidget& window) {
  window.activateWindow();
  for (int i = 0; i < 10 && QApplication::activeWindow() != &window; ++i)
    QApplication::processEvents();
}

// Inner pixel of picNet halfway along the line from input 9 into hidden 4, or the nearest point
// along it where that line, not a crossing one, is under the pointer: the network drawn again as
// picNet shows it, on a canvas of its size, says where the line lies and what the pointer finds.
QPoint PointOnALine(bw::frmVesko& form, const bw::Network& net) {
  bw::Canvas canvas(nullptr, form.picNet->geometry());
  bw::NetPicture picture;
  picture.ShowNet(canvas, net);
  const bw::DiagramHit wanted{bw::DiagramHit::Kind::Line, 1, 3, 8};
  const auto line = std::find_if(picture.Elements().begin(), picture.Elements().end(),
                                 [&](const bw::NetElement& e) { return e.shows == wanted; });
  if (line == picture.Elements().end()) return {};
  // The line runs from the hidden neuron (x1, y1) to the input (x2, y2).
  const double xi = line->x2, yi = line->y2, xh = line->x1, yh = line->y1;
  QPoint at(bw::RoundToInt32((xi + xh) / 2), bw::RoundToInt32((yi + yh) / 2));
  for (int step = 0; step < 40; ++step) {
    const double t = 0.5 + (step % 2 == 0 ? 1 : -1) * 0.01 * (step / 2);
    const QPoint p(bw::RoundToInt32(xi + t * (xh - xi)), bw::RoundToInt32(yi + t * (yh - yi)));
    if (picture.HitAt(p.x(), p.y()) == wanted) return p;
  }
  return at;
}

// The form with the pointer over inner pixel at of picNet: the tooltip's own window and an arrow
// pointer are drawn onto the form's picture where they stand on the screen.
bool SaveWithTooltip(bw::frmVesko& form, const char* path, QPoint at) {
  Activate(form);
  const QPoint local = at + QPoint(2, 2);  // inside the picture's border
  QHelpEvent event(QEvent::ToolTip, local, form.picNet->mapToGlobal(local));
  QApplication::sendEvent(form.picNet, &event);
  QApplication::processEvents();
  QWidget* tip = form.picNet->HoverTip();
  if (!tip || !tip->isVisible()) {
    std::fprintf(stderr, "no tooltip came up\n");
    return false;
  }
  QPixmap picture = form.Area()->grab();
  QPainter painter(&picture);
  const QPoint origin = form.Area()->mapToGlobal(QPoint(0, 0));
  painter.drawPixmap(tip->pos() - origin, tip->grab());
  const QPoint tip_of_arrow = form.picNet->mapTo(form.Area(), local);
  QPolygon arrow;
  arrow << QPoint(0, 0) << QPoint(0, 16) << QPoint(4, 12) << QPoint(7, 18) << QPoint(9, 17) << QPoint(6, 11)
        << QPoint(11, 11);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawPolygon(arrow.translated(tip_of_arrow));
  painter.end();
  return SavePng(picture.toImage(), path);
}

bool XorPicture(const char* path) {
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 200; ++round)
    form.btnTrain->Press();
  return Save(form, path);
}

bool CurvesPicture(const char* path) {
  bw::Random random(11);
  random.SetClock([] { return std::uint64_t{0}; });
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 300; ++round)
    form.btnTrain->Press();
  form.RunAgainFromSameStart();
  form.SetFixedLearnRate(2.0);
  for (int round = 0; round < 300; ++round)
    form.btnTrain->Press();
  form.ShowLearningCurves();
  bw::LearningCurves& curves = *form.LearningCurvesWindow();
  curves.resize(640, 400);
  QApplication::processEvents();
  return SavePng(curves.Picture(), path);
}

bool ExplainPicture(const char* path) {
  bw::Random random;
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 20; ++round)
    form.btnTrain->Press();
  form.OpenExplainStep();
  bw::ExplainWindow& window = *form.ExplainStep();
  window.ShowPending();
  window.resize(window.sizeHint().expandedTo(QSize(640, 420)));
  window.SetStage(2);
  return Save(window, path);
}

bool EncoderPicture(const char* path, bool hover) {
  // A seeded generator and a clock that moves 100 ms a batch.
  bw::Random random(2024);
  std::uint64_t now = 0;
  random.SetClock([&now] { return now; });
  bw::Network net(random);
  bw::frmVesko form(net, random);
  form.Show();
  form.Timer1->SetEnabled(false);
  form.Timer2->SetEnabled(false);
  for (int batch = 0; batch < 100; ++batch, now += 100'000'000)
    form.Command7->Press();
  form.Command2->Press();
  if (!hover) return Save(form, path);
  return SaveWithTooltip(form, path, PointOnALine(form, net));
}

bool OutputMapPicture(const char* path) {
  bw::Random random(2024);
  bw::Network net(random);
  bw::MainForm form(net, random);
  form.Show();
  for (int round = 0; round < 300; ++round)
    form.btnTrain->Press();
  form.ShowOutputMap();
  auto* map = form.findChild<bw::OutputMapWindow*>();
  map->resize(620, 400);
  return Save(*map, path);
}

bool CodeMapPicture(const char* path) {
  bw::Random random(2024);
  std::uint64_t now = 0;
  random.SetClock([&now] { return now; });
  bw::Network net(random);
  bw::frmVesko form(net, random);
  form.Show();
  form.Timer1->SetEnabled(false);
  form.Timer2->SetEnabled(false);
  form.ShowCodeMap();
  for (int batch = 0; batch < 300; ++batch, now += 100'000'000)
    form.Command7->Press();
  auto* map = form.findChild<bw::CodeMapWindow*>();
  map->resize(420, 560);
  return Save(*map, path);
}

// The Lab trains on its own thread: the epochs are asked for one by one and waited for, so the
// picture is the same every time.
bool LabPicture(const char* path) {
  bw::LabSettings settings;
  settings.problem = bw::mlp::Problem::kSpiral;
  settings.features = bw::mlp::kX1 | bw::mlp::kX2 | bw::mlp::kX1Squared | bw::mlp::kX2Squared |
                      bw::mlp::kSinX1 | bw::mlp::kSinX2;
  settings.hidden = {8, 8, 4};
  settings.optimizer = bw::mlp::Optimizer::kAdam;
  settings.rate = 0.01f;
  settings.seed = 5;
  bw::LabWindow window(settings);
  window.resize(1180, 780);
  window.ShowTest->setChecked(true);
  window.Show();
  constexpr int kEpochs = 400;
  for (int i = 0; i < kEpochs; ++i)
    window.Step->click();
  while (!window.PicturesCurrent() || window.Shown()->epoch < kEpochs || window.History().Round() < kEpochs)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  return Save(window, path);
}

}  // namespace

int main(int argc, char** argv) {
  const auto is = [&](const char* mode) { return std::strcmp(argv[1], mode) == 0; };
  if (argc != 3 || !(is("xor") || is("encoder") || is("encoder-hover") || is("output-map") ||
                     is("code-map") || is("curves") || is("explain-step") || is("lab"))) {
    std::fprintf(
        stderr,
        "usage: screenshot xor|encoder|encoder-hover|output-map|code-map|curves|explain-step|lab OUT.png\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool saved = is("xor")            ? XorPicture(argv[2])
                     : is("output-map")   ? OutputMapPicture(argv[2])
                     : is("code-map")     ? CodeMapPicture(argv[2])
                     : is("curves")       ? CurvesPicture(argv[2])
                     : is("explain-step") ? ExplainPicture(argv[2])
                     : is("lab")          ? LabPicture(argv[2])
                                          : EncoderPicture(argv[2], is("encoder-hover"));
  return saved ? 0 : 1;
}
