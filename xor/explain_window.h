#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/net_diagram.h"
#include "xor/explain_step.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace bw {

class Canvas;

// What Explain Step is handed by the XOR window: a copy, never the window's own storage.
struct XorSnapshot {
  XorNeurons network;                                 // hidden 1, hidden 2, output
  double learn_rate = 4;                              // the rate the sample trains with
  std::array<std::optional<std::array<double, 3>>, 4> rows;  // each row's cells; none when one is no number
  int row = 1;                                        // the row to explain, 1 to 4
  QString what;                                       // which sample it is, for the window's heading
};

// Explain Step: one training sample of the XOR network worked through stage by stage, with a
// diagram that lights the lines and discs of the stage. Back and Next (and the arrow keys) move
// through the stages; Apply asks the XOR window to train this one sample; Copy as Text copies the
// whole worked step.
class ExplainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ExplainWindow(QWidget* parent);

  // Takes a new snapshot. The window shows it at once when it is hidden or when now is true, and
  // otherwise at most every 50 ms, so that a window following continuous training costs little.
  void Follow(const XorSnapshot& snapshot, bool now = false);
  // Shows at once a snapshot that is waiting for its 50 ms.
  void ShowPending();

  [[nodiscard]] int Stage() const { return stage_; }
  [[nodiscard]] int StageCount() const { return static_cast<int>(stages_.size()); }
  void SetStage(int stage);
  [[nodiscard]] int Row() const;
  void SetRow(int row);  // 1 to 4; the window keeps the row chosen by hand while it follows
  // The worked step as Copy as Text gives it; empty when the row cannot be trained.
  [[nodiscard]] QString WorkedText() const;
  [[nodiscard]] const std::optional<ExplainedSample>& Sample() const { return sample_; }
  // The weight or bias whose value a line of the shown stage works out; kind Nothing for others.
  [[nodiscard]] DiagramHit ValueOfLine(int line) const;

  Canvas* diagram = nullptr;  // the XOR diagram, lit for the stage
  QLabel* heading = nullptr;  // which sample, and the stage's title
  QListWidget* lines = nullptr;
  QComboBox* row_box = nullptr;
  QPushButton* back = nullptr;
  QPushButton* next = nullptr;
  QPushButton* apply = nullptr;
  QPushButton* copy = nullptr;

 signals:
  // Apply: train this row's sample once on the XOR window's network.
  void ApplyRequested(int row);
  // Enter (or a double-click) on a line that works out a weight or bias: set that value by hand.
  void EditRequested(const bw::DiagramHit& value);

 private:
  void Rebuild();    // works the sample out again from the snapshot and the row
  void ShowStage();  // the heading, the lines and the diagram of the current stage
  void CopyText();

  XorSnapshot snapshot_;
  bool row_by_hand_ = false;  // the user chose the row
  std::optional<ExplainedSample> sample_;
  std::vector<ExplainStage> stages_;
  int stage_ = 0;
  int shown_stage_ = -1;              // the stage the lines show, to keep the chosen line when it is redrawn
  std::vector<NetElement> elements_;  // the diagram as the shown stage draws it
  QTimer pending_;  // shows a snapshot that came while the last one was shown less than 50 ms ago
};

}  // namespace bw
