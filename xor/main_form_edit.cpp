// Weights and biases of the XOR network set by hand from either diagram or from Explain Step.
#include <cmath>

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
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
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    // Enter is taken here: a line edit passes it on, and in Explain Step's list it would open the
    // editor again.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
                                  SetHandValue(editing_, editor_->text()))) {
      CloseHandEditor();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // refused: the editor stays
  }
  return Form::eventFilter(watched, event);
}

void MainForm::EditAt(Canvas* picture, int x, int y) {
  // Each diagram answers from the elements it drew.
  const DiagramHit hit = picture == picNetork ? xor_picture_.HitAt(x, y) : engine_picture_.HitAt(x, y);
  OpenHandEditor(hit, picture, QPoint(x, y), picture);
}

void MainForm::EditFromExplain(const DiagramHit& hit) {
  if (!explain_) return;
  QListWidget* list = explain_->lines;
  const QListWidgetItem* item = list->currentItem();
  const QPoint at = item ? list->visualItemRect(item).topLeft() : QPoint();
  OpenHandEditor(hit, list->viewport(), at, list);
}

void MainForm::OpenHandEditor(const DiagramHit& hit, QWidget* over, QPoint at, QWidget* back) {
  const float* value = ValueOf(xor_, hit);
  if (!value) return;
  CloseHandEditor();
  editing_ = hit;
  editor_back_ = back;
  editor_ = new QLineEdit(QString::fromStdString(SingleText(*value)), over);
  editor_->setAccessibleName(hit.kind == DiagramHit::Kind::Disc ? "bias" : "weight");
  editor_->setGeometry(std::clamp(at.x(), 0, std::max(over->width() - 90, 0)),
                       std::clamp(at.y(), 0, std::max(over->height() - 24, 0)), 90, 24);
  editor_->installEventFilter(this);
  editor_->show();
  editor_->selectAll();
  editor_->setFocus();
}

void MainForm::CloseHandEditor() {
  if (!editor_) return;
  editor_->deleteLater();
  editor_ = nullptr;
  if (editor_back_) editor_back_->setFocus();  // the keyboard goes on where the editor came from
  editor_back_ = nullptr;
}

bool MainForm::SetHandValue(const DiagramHit& hit, const QString& text) {
  if (!ValueOf(xor_, hit)) return false;
  const std::optional<double> n = StrictNumber(text.trimmed().toStdString());
  const float stored = n ? ToSingle(*n) : 0.0f;
  if (!n || !std::isfinite(stored)) {
    MsgBox(QString("\"%1\" is not a finite number: the value stays as it is.").arg(text.left(40)), "Set Weight");
    return false;
  }
  Change("Hand Edit", "hand edit", "undoing a hand edit", [this, hit, stored] {
    *ValueOf(xor_, hit) = stored;
    DrawXorDiagram();  // as Reset Weights redraws
    btnTest_Click();   // the labels show the network as it now stands
  });
  return true;
}

}  // namespace bw
