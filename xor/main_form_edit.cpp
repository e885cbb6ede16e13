// Weights and biases of the XOR network set by hand from either diagram.
#include <cmath>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/rounding.h"
#include "ui/program.h"
#include "xor/main_form.h"

namespace bw {

namespace {

// The XOR network's value a hit names: a line's weight or a disc's bias; null for anything else.
float* ValueOf(XorNetwork& x, const DiagramHit& hit) {
  if (hit.layer < 1 || hit.layer > 2 || hit.index < 0 || hit.index > (hit.layer == 1 ? 1 : 0)) return nullptr;
  Neuron& n = hit.layer == 2 ? x.XorOut : x.XorHidden[static_cast<std::size_t>(hit.index)];
  if (hit.kind == DiagramHit::Kind::Disc) return &n.Bias;
  if (hit.kind == DiagramHit::Kind::Line && hit.from >= 0 && hit.from < 2) return &n.Weights[static_cast<std::size_t>(hit.from)];
  return nullptr;
}

}  // namespace

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && (watched == picNetork || watched == picNet)) {
    const auto* click = static_cast<QMouseEvent*>(event);
    const QPoint at = click->position().toPoint() - QPoint(2, 2);  // inside the border
    EditAt(static_cast<Canvas*>(watched), at.x(), at.y());
    return true;
  }
  if (watched == editor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    editor_->deleteLater();
    editor_ = nullptr;
    return true;
  }
  return Form::eventFilter(watched, event);
}

void MainForm::EditAt(Canvas* picture, int x, int y) {
  // Each diagram answers from the elements it drew.
  const DiagramHit hit = picture == picNetork ? xor_picture_.HitAt(x, y) : engine_picture_.HitAt(x, y);
  const float* value = ValueOf(xor_, hit);
  if (!value) return;
  if (editor_) editor_->deleteLater();
  editing_ = hit;
  editor_ = new QLineEdit(QString::fromStdString(SingleText(*value)), picture);
  editor_->setAccessibleName(hit.kind == DiagramHit::Kind::Disc ? "bias" : "weight");
  editor_->setGeometry(std::clamp(x, 0, std::max(picture->width() - 90, 0)), std::clamp(y, 0, std::max(picture->height() - 24, 0)), 90, 24);
  editor_->installEventFilter(this);
  connect(editor_, &QLineEdit::returnPressed, this, [this] {
    if (editor_ && SetHandValue(editing_, editor_->text())) {
      editor_->deleteLater();
      editor_ = nullptr;
    }
  });
  editor_->show();
  editor_->selectAll();
  editor_->setFocus();
}

bool MainForm::SetHandValue(const DiagramHit& hit, const QString& text) {
  float* value = ValueOf(xor_, hit);
  if (!value) return false;
  const std::optional<double> n = StrictNumber(text.trimmed().toStdString());
  const float stored = n ? ToSingle(*n) : 0.0f;
  if (!n || !std::isfinite(stored)) {
    MsgBox(QString("\"%1\" is not a finite number: the value stays as it is.").arg(text.left(40)), "Set Weight");
    return false;
  }
  hand_edits_.push_back({hit, *value});
  undo_kinds_.push_back('h');
  *value = stored;
  DrawXorDiagram();  // as Reset Weights redraws
  NoteDivergence();
  FollowExplain(false);
  StartRun("hand edit");
  return true;
}

void MainForm::UndoHandEdit() {
  if (hand_edits_.empty()) return;
  const HandEdit last = hand_edits_.back();
  hand_edits_.pop_back();
  ForgetUndo('h');
  if (float* value = ValueOf(xor_, last.hit)) *value = last.old;
  DrawXorDiagram();
  NoteDivergence();
  FollowExplain(false);
  StartRun("undoing a hand edit");
}

}  // namespace bw
