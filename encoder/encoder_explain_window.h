#pragma once

#include <cstdint>

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace bw {

class Network;

// Explain Step of the encoder window: the last sample of the last batch written out, every number
// from the engine's own step run on a copy (ExplainEncoderStep). It is handed the network as that
// sample found it, never the window's engine; Copy as Text copies the text.
class EncoderExplainWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own that stays with parent (the workbench) and closes with it.
  explicit EncoderExplainWindow(QWidget* parent);

  // Writes out the sample at one-hot position on the network before it.
  void Follow(const Network& before, std::int32_t position);
  // The text shown and copied; empty before the first sample.
  [[nodiscard]] QString Shown() const;

  QPlainTextEdit* text = nullptr;
  QPushButton* copy = nullptr;

 private:
  bool explained_ = false;  // the text is a sample's, not the note that one will come
};

}  // namespace bw
