/*
 * Works one training sample of the XOR network through in stages and shows each stage as a
 * heading, a list of worked lines and a lit diagram. Follow stores a snapshot, Rebuild turns it
 * and the chosen row into a sample with its stages, and ShowStage draws the current one. Changing
 * the stage only redraws, while changing the row or the snapshot works everything out again. The
 * network itself is never changed here: Apply and an activated line only emit signals, and the
 * result is seen when Follow brings the next snapshot.
 */
#include "xor/explain_window.h"

#include <algorithm>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/net_diagram.h"

namespace bw {

namespace {

// A yellow halo under a lit element, drawn before the diagram so the element shows on top of it.
void DrawHalo(Canvas& canvas, const NetElement& e) {
  // Widened before the abs, because the most negative int has no positive counterpart in its own
  // width.
  const std::int64_t v = std::abs(static_cast<std::int64_t>(e.value));
  if (e.kind == NetElement::Kind::Line) {
    canvas.SetDrawWidth(static_cast<std::int16_t>(std::clamp<std::int64_t>(v, 1, 200) + 8));
    canvas.Line(static_cast<float>(e.x1), static_cast<float>(e.y1), static_cast<float>(e.x2),
                static_cast<float>(e.y2), kYellow);
  } else {
    // The disc reaches 2r + 1 from its centre (r = |value|, 1 for 0); the halo 4 pixels more.
    const std::int64_t reach = 2 * std::clamp<std::int64_t>(v == 0 ? 1 : v, 1, 200) + 6;
    // A pen as wide as reach on a circle of radius reach / 2 covers everything from the centre out
    // to about reach. For value -10, reach is 26: radius 13, pen 26, so yellow from 0 to 26.
    canvas.SetDrawWidth(static_cast<std::int16_t>(reach));
    canvas.Circle(static_cast<float>(e.x1), static_cast<float>(e.y1), static_cast<float>(reach) / 2, kYellow);
  }
}

// What the XOR diagram shows of a part of the network: a weight's line or a neuron's disc.
DiagramHit HitOf(const XorPart& part) {
  // Neurons 0 and 1 are the hidden ones, layer 1 with the same index; neuron 2 is the output,
  // layer 2 index 0. So weight 0 of neuron 1 gives Line, 1, 1, 0.
  const std::int32_t layer = part.neuron == 2 ? 2 : 1;
  const std::int32_t index = part.neuron == 2 ? 0 : part.neuron;
  if (part.kind == XorPart::Kind::Weight) return {DiagramHit::Kind::Line, layer, index, part.weight};
  return {DiagramHit::Kind::Disc, layer, index, 0};
}

// The element of a drawing that shows the part, found by what it shows; null when it has none.
const NetElement* ElementOf(const std::vector<NetElement>& elements, const XorPart& part) {
  // The kind has to be compared as well as the hit, since HitOf gives a neuron's bias and its
  // delta the same Disc.
  const NetElement::Kind kind = part.kind == XorPart::Kind::Weight ? NetElement::Kind::Line
                                : part.kind == XorPart::Kind::Bias ? NetElement::Kind::BiasDisc
                                                                   : NetElement::Kind::DeltaDisc;
  const DiagramHit shows = HitOf(part);
  const auto found = std::find_if(elements.begin(), elements.end(),
                                  [&](const NetElement& e) { return e.kind == kind && e.shows == shows; });
  // The pointer leads into the caller's vector and holds only until that is filled again.
  return found == elements.end() ? nullptr : &*found;
}

}  // namespace

ExplainWindow::ExplainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Explain Step");
  heading = new QLabel(this);
  heading->setWordWrap(true);
  diagram = new Canvas(this, QRect(0, 0, 393, 203));
  diagram->setFixedSize(393, 203);
  diagram->SetBackColor(SysColor::InactiveBorder);
  diagram->SetForeColor(Rgb(64, 64, 64));
  diagram->SetPictureName("xor-explain-step");
  diagram->setAccessibleName("XOR network diagram of the stage");
  lines = new QListWidget(this);
  lines->setAccessibleName("the stage worked out");
  lines->setMinimumSize(560, 150);
  row_box = new QComboBox(this);
  for (int r = 1; r <= 4; ++r)
    row_box->addItem(QString("Train %1").arg(r));
  row_box->setAccessibleName("training row");
  back = new QPushButton("< &Back", this);
  next = new QPushButton("&Next >", this);
  apply = new QPushButton("&Apply", this);
  copy = new QPushButton("&Copy as Text", this);
  apply->setToolTip("Train this one sample on the XOR network");

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Row:", this));
  controls->addWidget(row_box);
  controls->addStretch(1);
  controls->addWidget(back);
  controls->addWidget(next);
  controls->addSpacing(12);
  controls->addWidget(apply);
  controls->addWidget(copy);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(diagram, 0, Qt::AlignHCenter);
  layout->addWidget(lines, 1);
  layout->addLayout(controls);

  connect(back, &QPushButton::clicked, this, [this] { SetStage(stage_ - 1); });
  connect(next, &QPushButton::clicked, this, [this] { SetStage(stage_ + 1); });
  connect(copy, &QPushButton::clicked, this, &ExplainWindow::CopyText);
  connect(apply, &QPushButton::clicked, this, [this] { emit ApplyRequested(Row()); });
  connect(lines, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const DiagramHit value = ValueOfLine(lines->row(item));
    if (value.kind != DiagramHit::Kind::Nothing) emit EditRequested(value);
  });
  // Qt sends activated for the user's choice only, so the setCurrentIndex in Follow doesn't count
  // as a choice by hand.
  connect(row_box, &QComboBox::activated, this, [this](int index) {
    row_by_hand_ = true;
    SetRow(index + 1);
  });
  // The arrow keys move through the stages wherever the focus is in the window.
  auto* earlier = new QAction(this);
  earlier->setShortcut(Qt::Key_Left);
  earlier->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Going through click() makes the keys obey the buttons: a disabled Back or Next ignores it at
  // either end.
  connect(earlier, &QAction::triggered, back, &QPushButton::click);
  auto* later = new QAction(this);
  later->setShortcut(Qt::Key_Right);
  later->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(later, &QAction::triggered, next, &QPushButton::click);
  addActions({earlier, later});
  pending_.setSingleShot(true);
  pending_.setInterval(50);
  connect(&pending_, &QTimer::timeout, this, &ExplainWindow::Rebuild);
}

void ExplainWindow::Follow(const XorSnapshot& snapshot, bool now) {
  snapshot_ = snapshot;
  // Moving the box doesn't rebuild anything by itself; that is left to the code below.
  if (!row_by_hand_) row_box->setCurrentIndex(std::clamp(snapshot.row, 1, 4) - 1);
  if (now || !isVisible()) {
    // Stopped so that the timer doesn't repeat the same work after this rebuild.
    pending_.stop();
    Rebuild();
  } else if (!pending_.isActive()) {
    // A running timer is not restarted, or a steady stream of snapshots under 50 ms apart would
    // put the display off for good. When it fires, Rebuild reads the newest snapshot_; those in
    // between are skipped.
    pending_.start();
  }
}

void ExplainWindow::ShowPending() {
  if (!pending_.isActive()) return;
  pending_.stop();
  Rebuild();
}

int ExplainWindow::Row() const {
  return row_box->currentIndex() + 1;
}

void ExplainWindow::SetRow(int row) {
  if (row < 1 || row > 4) return;
  row_box->setCurrentIndex(row - 1);
  Rebuild();
}

// Sets or clears sample_ and stages_ together, so a test of sample_ elsewhere also vouches for
// stages_.
void ExplainWindow::Rebuild() {
  const int row = Row();
  const auto& cells = snapshot_.rows[static_cast<std::size_t>(row - 1)];
  if (cells) {
    sample_ = ExplainSample(snapshot_.network, snapshot_.learn_rate, row, (*cells)[0], (*cells)[1], (*cells)[2]);
    stages_ = ExplainStages(*sample_);
  } else {
    sample_.reset();
    stages_.clear();
  }
  // Keeps the stage across snapshots where it still exists. With 13 stages the range is 0 to 12;
  // with none, the inner max turns -1 into 0, so the stage starts over at 0.
  stage_ = std::clamp(stage_, 0, std::max(StageCount() - 1, 0));
  ShowStage();
}

void ExplainWindow::SetStage(int stage) {
  // With no stages every number is refused, so ShowStage isn't reached from here.
  if (stage < 0 || stage >= StageCount()) return;
  stage_ = stage;
  ShowStage();
}

DiagramHit ExplainWindow::ValueOfLine(int line) const {
  if (!sample_ || line < 0) return {};
  const std::vector<std::optional<XorPart>>& values = stages_[static_cast<std::size_t>(stage_)].values;
  // values may be shorter than the stage's lines, and an entry may be empty; both mean a line
  // without a value to edit.
  if (line >= static_cast<int>(values.size()) || !values[static_cast<std::size_t>(line)]) return {};
  return HitOf(*values[static_cast<std::size_t>(line)]);
}

void ExplainWindow::ShowStage() {
  const int chosen = shown_stage_ == stage_ ? lines->currentRow() : -1;
  shown_stage_ = stage_;
  lines->clear();
  back->setEnabled(stage_ > 0);
  next->setEnabled(stage_ + 1 < StageCount());
  apply->setEnabled(sample_.has_value());
  copy->setEnabled(sample_.has_value());
  std::vector<NetElement>& elements = elements_;
  if (!sample_) {
    heading->setText(QString("Row %1 cannot be trained: its cells are not all numbers.").arg(Row()));
    // There is no stage to light, so the snapshot's network is drawn plain.
    XorNetElements(diagram->ScaleWidth(), diagram->ScaleHeight(), snapshot_.network[0], snapshot_.network[1],
                   snapshot_.network[2], elements);
    diagram->Cls();
    DrawNetElements(*diagram, elements);
    // Forgets the stage, so that the next one shown starts without a chosen line.
    shown_stage_ = -1;
    return;
  }
  const ExplainStage& st = stages_[static_cast<std::size_t>(stage_)];
  heading->setText(QString("%1, row %2. Stage %3 of %4: %5")
                       .arg(snapshot_.what)
                       .arg(Row())
                       .arg(stage_ + 1)
                       .arg(StageCount())
                       .arg(QString::fromStdString(st.title)));
  for (std::size_t i = 0; i < st.lines.size(); ++i) {
    // Passing the list as parent appends the item and gives the list ownership.
    auto* item = new QListWidgetItem(QString::fromStdString(st.lines[i]), lines);
    if (i < st.values.size() && st.values[i]) item->setToolTip("Enter or double-click: set this value by hand");
  }
  if (chosen >= 0 && chosen < lines->count()) lines->setCurrentRow(chosen);
  const XorNeurons& shown = *st.shows;
  // Filled before the halos are drawn, because ElementOf searches these elements for the lit
  // parts.
  XorNetElements(diagram->ScaleWidth(), diagram->ScaleHeight(), shown[0], shown[1], shown[2], elements);
  diagram->Cls();
  for (const XorPart& part : st.lit) {
    // A part with no element in this drawing simply gets no halo.
    if (const NetElement* e = ElementOf(elements, part)) DrawHalo(*diagram, *e);
  }
  DrawNetElements(*diagram, elements);
}

QString ExplainWindow::WorkedText() const {
  return sample_ ? QString::fromStdString(ExplainText(*sample_)) : QString();
}

void ExplainWindow::CopyText() {
  // Without a sample the clipboard keeps what it had.
  if (sample_) QGuiApplication::clipboard()->setText(WorkedText());
}


}  // namespace bw
