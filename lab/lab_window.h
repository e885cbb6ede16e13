#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "lab/lab_maps.h"
#include "lab/lab_worker.h"
#include "mlp/lab_settings.h"
#include "ui/run_history.h"
#include "ui/workbench.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bw {

class Canvas;

// The Network Lab: a network of any shape the controls build, trained on the playground's problems
// on a thread of its own, with its output over the plane, every neuron's map and the loss curves.
// The window draws the snapshots its worker sends and never waits for the training.
class LabWindow : public Workbench {
  Q_OBJECT

 public:
  explicit LabWindow(const LabSettings& settings);
  ~LabWindow() override;

  // The settings the controls hold; the worker trains with them once it has taken them.
  [[nodiscard]] const LabSettings& Settings() const { return settings_; }
  // The snapshot the pictures and texts show; null before the first.
  [[nodiscard]] const LabSnapshotPtr& Shown() const { return shown_; }
  [[nodiscard]] const LabMaps& Maps() const { return maps_; }
  // Whether the maps and pictures are of the shown snapshot's network yet: they are worked out
  // again at most as often as leaves the window two thirds of its time for everything else.
  [[nodiscard]] bool PicturesCurrent() const { return shown_ && drawn_ == taken_; }
  [[nodiscard]] const std::vector<NeuronBox>& DiagramBoxes() const { return boxes_; }
  // Where the plane lies in the output map's picture (inner pixels), its axes around it.
  [[nodiscard]] QRect MapPlane() const { return plane_; }
  // The neuron whose map the output map shows instead of the output while the pointer rests on it
  // in the diagram; none (layer −1) otherwise.
  [[nodiscard]] std::pair<int, int> MapNeuron() const { return {hover_layer_, hover_neuron_}; }
  // Asks the worker to stop and waits for it; the window then trains no more.
  void StopWorker();
  [[nodiscard]] bool WorkerRunning() const { return thread_.isRunning(); }

  // The controls, for the tests as for a user.
  QComboBox* Problem = nullptr;
  QLineEdit* Points = nullptr;       // 100 to 10,000
  QLineEdit* Noise = nullptr;        // percent
  QLineEdit* TrainShare = nullptr;   // percent
  std::vector<QCheckBox*> Features;  // in mlp::kFeatureNames' order
  QLineEdit* Hidden = nullptr;       // "4, 2"
  QComboBox* Activation = nullptr;
  QComboBox* Output = nullptr;      // item 0: the problem's default
  QComboBox* LossChoice = nullptr;  // item 0: the output's default
  QComboBox* Regularization = nullptr;
  QLineEdit* RegRate = nullptr;
  QLineEdit* Rate = nullptr;
  QLineEdit* Batch = nullptr;
  QComboBox* Optimizer = nullptr;
  QLineEdit* Seed = nullptr;
  QPushButton* Play = nullptr;  // checked while training runs
  QPushButton* Step = nullptr;
  QPushButton* Reset = nullptr;
  QPushButton* Regenerate = nullptr;
  QCheckBox* ShowTest = nullptr;
  QLabel* EpochText = nullptr;
  QLabel* LossText = nullptr;  // red when the run diverged
  QLabel* Message = nullptr;   // why a value was refused, or that the run diverged
  Canvas* Diagram = nullptr;
  Canvas* OutputMap = nullptr;

 signals:
  void AskConfigure(std::uint64_t request, const bw::LabSettings& settings);
  void AskReset(std::uint64_t request);
  void AskPlaying(std::uint64_t request, bool playing);
  void AskStep(std::uint64_t request);
  void AskGoTo(std::uint64_t request, std::int64_t epoch);
  void AskOpen(std::uint64_t request, const bw::LabSession& session);
  void AskImport(std::uint64_t request, const bw::LabSession& session);

 protected:
  void Unload() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the run history keeps of an epoch and of the window at a moment: the epoch, which the
  // worker can always make again from its checkpoints.
  struct LabRound {
    std::int64_t epoch = 0;
  };

  // A session file being opened: its curves wait for the worker's first snapshot of its run.
  struct Opening {
    std::uint64_t request = 0;
    std::int64_t curves_start = 0;
    std::vector<LabCurvePoint> curves;
  };

  QWidget* MakeControls();
  void NameControls();  // in words, for screen readers
  QWidget* MakePictures();
  void MakeMenus();
  void SetTabOrder();  // the controls top to bottom, then the pictures
  void FitScreen();    // no larger than the screen it opens on
  void Connect();
  void StartWorker();
  // A number field's text taken into the settings, or refused with a message and put back.
  void AddField(QLineEdit* field, const QString& name,
                std::function<bool(const std::string&, LabSettings&)> take);
  // The settings the controls now say, taken when CheckLabSettings accepts them.
  void Propose(const LabSettings& candidate);
  void ShowSettings();  // the controls as settings_ says, without asking anything
  void Refuse(const QString& message);
  void SetPlaying(bool playing);
  void GoTo(std::int64_t epoch);
  void TakeSnapshot(const LabSnapshotPtr& snapshot);
  void Count(const LabEpoch& epoch);
  void DrawPictures();
  void ShowOutputMap();
  void ShowNeuronInMap(int layer, int neuron);  // layer −1: the output again
  void DrawLatest();                            // the maps of the shown snapshot's network, then the pictures
  void ShowTexts();
  // Opening a session: the controls as it says, then its run sent to the worker.
  void TakeSession(const LabSession& session);
  // A FANN network file taken in: the controls take its shape and activations, the worker its weights
  // as a new run. Empty, or why the Lab cannot take it (nothing changed).
  QString ImportNetwork(const QByteArray& bytes);
  void ShowOpenedCurves(const Opening& opening);
  // The session of the shown snapshot's run and the curves' current run.
  [[nodiscard]] LabSession CaptureSession() const;
  [[nodiscard]] QString StatusLine() const;

  LabSettings settings_;
  SnapshotHistory<LabRound> history_;
  QThread thread_;
  LabWorker* worker_ = nullptr;  // lives in thread_, deleted when it finishes
  std::uint64_t request_ = 0;    // requests numbered so far
  std::uint64_t jump_ = 0;       // the latest going back or forward: snapshots before it are of a line left
  std::uint64_t starts_ = 0;     // the worker's runs taken into the history
  LabSnapshotPtr shown_;
  std::optional<Opening> opening_;  // a session sent to the worker, its snapshot not yet taken
  LabMaps maps_;
  std::vector<NeuronBox> boxes_;
  mlp::Workspace ws_;         // the maps' forward pass
  bool draw_queued_ = false;  // the pictures are drawn again at the next turn of the event loop
  QRect plane_;               // the plane's square in the output map
  int hover_layer_ = -1, hover_neuron_ = 0;  // the neuron the pointer rests on in the diagram
  std::uint64_t taken_ = 0;                  // snapshots taken
  std::uint64_t drawn_ = 0;                  // the one of them the maps were worked out for
  QTimer redraw_;                            // works out the maps and pictures of the latest snapshot
  QElapsedTimer since_drawn_;                // since they were last worked out
  double draw_ms_ = 0;                       // how long that took
};

}  // namespace bw
