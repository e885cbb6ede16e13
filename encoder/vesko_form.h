#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/board.h"
#include "encoder/encoder_batch.h"
#include "encoder/patterns.h"
#include "engine/network.h"
#include "session/fann.h"
#include "session/session.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/net_diagram.h"
#include "ui/run_history.h"
#include "ui/workbench.h"

namespace bw {

class CodeMapWindow;
class EncoderExplainWindow;
class Random;

// The encoder workbench "Vesko rev 5": trains the engine's 32-10-5 network on the one-hot encoder
// task from its timers, lists the output errors, charts their average and starts over with a fresh
// random network whenever the average error falls below 0.03. Hidden in it are a trainer on
// two-input truth tables ("Learn !") and a noughts-and-crosses board ("Random Move", "cls").
//
// The controls keep their form names and are public so that tests can press and read them.
class frmVesko : public Workbench {
  Q_OBJECT

 public:
  // The batches kept for going back: 1,000, about a hundred bytes each (BatchStretch).
  static constexpr std::size_t kBatchesKept = 1000;

  // The window works on the program's one engine and one generator.
  frmVesko(Network& net, Random& random);

  // Copies the board into the engine's inputs 1 to 18.
  void SetInPuts();
  // Kept for other code to call; it has nothing to do.
  void SetTargets() {}
  // The "make net" command: a new random 32-10-5 network with the learning rate 1. Made inside a
  // batch it is an automatic restart: the batch's network had learned.
  void MakeNet();
  // Opens the code map (Ctrl+M), made at the first call, showing the network as it stands.
  void ShowCodeMap() { OpenMap(); }

  CommandButton* Command1 = nullptr;  // "make net"
  CommandButton* Command2 = nullptr;  // "draw net"
  CommandButton* Command3 = nullptr;  // "Test Net"
  Label* Label1 = nullptr;            // "Outputs Error"
  ListBox* List1 = nullptr;           // the five output errors, or outputs after "Test Net"
  Label* lblError = nullptr;          // ten times the last average error
  CommandButton* Command5 = nullptr;  // "cls", hidden
  CommandButton* Command4 = nullptr;  // "Random Move", hidden
  CommandButton* Command6 = nullptr;  // "Learn !", hidden
  CommandButton* Command7 = nullptr;  // the encoder batch, pressed by Timer1, hidden
  Canvas* picTTT = nullptr;           // the board, hidden
  Canvas* picNet = nullptr;           // the network diagram, docked right
  Canvas* PicError = nullptr;         // the error chart, docked bottom
  Timer* Timer1 = nullptr;            // 100 ms: presses Command7
  Timer* Timer2 = nullptr;            // 40 ms: presses "draw net"
  Timer* Timer3 = nullptr;            // 30 s, never enabled: presses "make net"

  // The menu with the training commands.
  [[nodiscard]] QMenu* RunMenu() const { return CommandMenu(); }
  // Encoder batches run since the window was made (or as an opened session counted them), and the
  // automatic restarts among them.
  [[nodiscard]] long BatchCount() const { return static_cast<long>(History().Round()); }
  [[nodiscard]] long RestartCount() const { return static_cast<long>(restarts_); }
  // Run ▸ Pause/Resume: stops both timers, or starts them again.
  void SetPaused(bool paused);
  [[nodiscard]] bool Paused() const { return paused_; }
  // Run ▸ Step One Batch, while paused: one batch, then one drawing of the diagram.
  void StepOneBatch();
  // Run ▸ Speed: the batch timer runs 1, 2, 5 or 10 times as often; the diagram timer keeps its pace.
  void SetSpeed(int times);
  [[nodiscard]] int Speed() const { return speed_; }
  // View ▸ Explain Step: the last sample of the last batch written out; follows the batches.
  void OpenExplainStep() { OpenExplain(); }
  // The text it shows (and copies); empty before the first batch with it open.
  [[nodiscard]] QString ExplainShown() const;

  // Everything needed to continue exactly where the window stands, and back (vesko_session.cpp).
  [[nodiscard]] EncoderSession CaptureSession() const;
  void RestoreSession(const EncoderSession& session);

  std::int32_t Turn = 0;  // the board's player to move: 0 before the first move, then 1 (X) or 2 (O)

 protected:
  void Load() override;
  void Unload() override;
  void Resize() override;

 private:
  void MakeControls();
  void MakeTimers();
  void MakePictures();
  void Connect();
  void MakeFileCommands();
  void ImportNetwork(const FannLayers& net);
  // Names and descriptions for screen readers; the pictures' descriptions follow what they show.
  void NameControls();
  // The shell and the Run menu (vesko_form_menus.cpp).
  void MakeMenus();
  void MakeRunMenu();
  // What the status bar says after the batch: " · restart 9 at batch 3874 · paused".
  [[nodiscard]] QString StatusLine() const;

  // Click handlers.
  void MakeNetClick();     // Command1
  void DrawNetClick();     // Command2
  void TestNetClick();     // Command3
  void RandomMoveClick();  // Command4
  void ClsClick();         // Command5
  void LearnClick();       // Command6: the logic batch
  void Command7Click();    // the encoder batch

  // Lists the output errors and shows ten times their average in lblError. When that is below 0.3
  // it presses "make net" and gives nothing; otherwise it gives the average for the chart.
  std::optional<float> ShowAverageError();
  // Lists the output errors, shows ten times their average and gives the average.
  float ListAverageError();
  // Adds a batch's average to the chart and to the pictures' descriptions.
  void ChartAverage(float average);
  // The history's snapshots: the window at any moment, and a batch as it ends (a record in a
  // stretch); and the window put back to each (the batch count and the chart are the history's).
  void KeepBatch(EncoderBatch& batch) const;
  void ShowBatch(const EncoderBatch& batch);
  void KeepRecord(BatchRecord& record);
  void ShowRecord(const BatchRecord& record);
  // The engine, generator, list, label and restarts of a snapshot put back, without drawing.
  void PutBack(const EncoderBatch& batch);

  // The diagram timer draws 25 times a second, the network changes 10 times: the picture keeps its
  // elements while the network holds the values they show, draws again only the elements that
  // changed, and makes no drawing of the same elements at all.
  NetPicture diagram_;  // picNet's drawing, with the values it shows

  Network& net_;            // the program's engine
  Random& random_;          // the program's generator
  Board board_;             // the noughts-and-crosses board on picTTT
  const ShowMessage show_;  // opens a message box for the patterns

  bool list_shows_outputs_ = false;     // List1 holds the outputs of "Test Net", not errors
  std::optional<float> column_;         // the average the batch running charted
  bool fresh_ = false;                  // and its column is the first of a restarted network
  bool restart_pending_ = false;        // a restart came after the last column
  std::int64_t restarts_ = 0;           // automatic restarts, the last at batch last_restart_
  std::int64_t last_restart_ = 0;
  std::shared_ptr<BatchStretch> stretch_;  // the stretch the next batch joins
  bool stretch_broken_ = true;             // the network changed between batches: the next starts one
  std::array<std::int8_t, 20> drawn_{};    // the positions the batch running drew
  SnapshotHistory<BatchRecord, EncoderBatch> history_;  // the batches, what Undo takes back, the curves
  bool paused_ = false;
  int speed_ = 1;  // times the batch rate

  CodeMapWindow* code_map_ = nullptr;          // made at its first opening
  EncoderExplainWindow* explain_ = nullptr;    // made at its first opening
  Network last_sample_;                        // the engine before the last sample of the last batch
  std::int32_t last_position_ = -1;            // that sample's position; -1 before one was kept
};

}  // namespace bw
