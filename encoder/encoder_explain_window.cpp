/*
 * Shows the written-out training step in a read-only text box with a copy button. Each Follow
 * replaces the whole text, and a flag tells a real explanation from the opening note.
 */
#include "encoder/encoder_explain_window.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "encoder/encoder_explain.h"
#include "engine/network.h"

namespace bw {

EncoderExplainWindow::EncoderExplainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Explain Step");
  text = new QPlainTextEdit(this);
  text->setReadOnly(true);
  text->setAccessibleName("the last sample of the last batch, worked out");
  text->setPlainText("The next batch's last sample will show here.");
  copy = new QPushButton("&Copy as Text", this);
  // Reads the text box at the moment of the click, so the copy matches what is displayed, the
  // opening note included.
  connect(copy, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text, 1);
  layout->addWidget(copy, 0, Qt::AlignRight);
  resize(520, 560);
}

void EncoderExplainWindow::Follow(const Network& before, std::int32_t position) {
  text->setPlainText(QString::fromStdString(ExplainEncoderStep(before, position)));
  explained_ = true;
}

QString EncoderExplainWindow::Shown() const {
  // The opening note is not reported as an explanation: the result is empty until Follow has run.
  return explained_ ? text->toPlainText() : QString();
}

}  // namespace bw
