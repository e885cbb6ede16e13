#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <optional>

#include "board/board.h"
#include "encoder/encoder_timeline.h"
#include "encoder/patterns.h"
#include "engine/network.h"
#include "session/fann.h"
#include "session/session.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/curves.h"
#include "ui/error_chart.h"
#include "ui/form.h"
#include "ui/net_diagram.h"
#include "ui/session_file.h"

namespace bw {

class CodeMapWindow;
class LearningCurves;
class Random;

// The encoder workbench "Vesko rev 5": trains the engine's 32-10-5 network on the one-hot encoder
// task from its timers, lists the output errors, charts their average and starts over with a fresh
// random network whenever the average error falls below 0.03. Hidden in it are a trainer on
// two-input truth tables ("Learn !") and a noughts-and-crosses board ("Random Move", "cls").
//
// The controls keep their form names and are public so that tests can press and read them.
class frmVesko : public Form {
  Q_OBJECT

 public:
  // The window works on the program's one engine and one generator.
  frmVesko(Network& net, Random& random);

  // Copies the board into the engine's inputs 1 to 18.
  void SetInPuts();
  // Kept for other code to call; it has nothing to do.
  void SetTargets() {}
  // Opens the code map (Ctrl+M), made at the first call, showing the network as it stands.
  void ShowCodeMap();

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
  // Encoder batches run since the window was made, and the automatic restarts among them.
  [[nodiscard]] long BatchCount() const { return batch_count_; }
  [[nodiscard]] long RestartCount() const { return restart_count_; }
  // Run ▸ Pause/Resume: stops both timers, or starts them again.
  void SetPaused(bool paused);
  [[nodiscard]] bool Paused() const { return paused_; }
  // Run ▸ Step One Batch, while paused: one batch, then one drawing of the diagram.
  void StepOneBatch();
  // Run ▸ Speed: the batch timer runs 1, 2, 5 or 10 times as often; the diagram timer keeps its pace.
  void SetSpeed(int times);
  [[nodiscard]] int Speed() const { return speed_; }
  // View ▸ Explain Step: the last sample of the last batch written out; follows the batches.
  void OpenExplainStep();
  // The text it shows (and copies); empty before the first batch with it open.
  [[nodiscard]] QString ExplainShown() const;

  // The timeline: the last batches, for going back to a charted one. Going back shows the window as
  // it was right after that batch, generator included, so the batches that follow are the same
  // again. UndoGoBack takes the last one back.
  [[nodiscard]] const EncoderTimeline& Timeline() const { return timeline_; }
  [[nodiscard]] bool CanGoBackTo(long batch) const;
  void GoBackTo(long batch);
  [[nodiscard]] bool CanUndoGoBack() const { return !go_back_undo_.empty(); }
  void UndoGoBack();
  // The batch charted in PicError's column x, if any.
  [[nodiscard]] std::optional<long> BatchInChartColumn(int x) const;

  // Every charted batch's average error since the window opened, as runs; and its window (View).
  [[nodiscard]] const Curves& LearningCurvesData() const { return curves_; }
  void ShowLearningCurves();
  [[nodiscard]] LearningCurves* LearningCurvesWindow() const { return curves_view_; }
  // The seed of a repeatable run, named with the first run in the curves.
  void SetSeed(std::uint64_t seed) { seed_ = seed; }

  // Everything needed to continue exactly where the window stands, and back (vesko_session.cpp).
  [[nodiscard]] EncoderSession CaptureSession() const;
  void RestoreSession(const EncoderSession& session);
  // The file behind the session: its commands, name and modified mark.
  [[nodiscard]] SessionFile& File() { return *file_; }

  std::int32_t Turn = 0;  // the board's player to move: 0 before the first move, then 1 (X) or 2 (O)

 protected:
  void Load() override;
  void Unload() override;
  void Resize() override;

 private:
  void MakeControls();
  void MakeTimers();
  void MakePictureMenusAndHovers();
  void Connect();
  void MakeFileCommands();
  void ImportNetwork(const FannLayers& net);
  // Names and descriptions for screen readers; the pictures' descriptions follow what they show.
  void NameControls();
  // The menu bar and the status bar (vesko_form_menus.cpp).
  void MakeMenus();
  [[nodiscard]] QString StatusLine() const;  // the status bar's text, worked out when it is shown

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
  // Adds a batch's average to the chart, to its hover values and to the pictures' descriptions.
  void ChartAverage(float average);

  // The diagram timer draws 25 times a second, the network changes 10 times: the picture keeps its
  // elements while the network holds the values they show, draws again only the elements that
  // changed, and makes no drawing of the same elements at all.
  NetPicture diagram_;  // picNet's drawing, with the values it shows

  Network& net_;            // the program's engine
  Random& random_;          // the program's generator
  Board board_;             // the noughts-and-crosses board on picTTT
  const ShowMessage show_;  // opens a message box for the patterns

  bool list_shows_outputs_ = false;  // List1 holds the outputs of "Test Net", not errors
  ChartHistory error_history_;       // the average errors PicError shows, for its hover text

  CodeMapWindow* code_map_ = nullptr;  // made by the first ShowCodeMap
  // An open code map takes the engine's network; a closed one is brought up to date when it opens.
  void FollowCodeMap();
  // The window as it was after a batch, put back; the chart drawn again from its columns.
  void ShowBatch(long batch);
  void StartRun(const std::string& how);
  void AddMenus();

  long batch_count_ = 0;                      // encoder batches run
  bool restarting_ = false;                   // "make net" is pressed by a batch that learned
  EncoderTimeline timeline_;                  // the last batches, for going back
  std::deque<std::pair<long, float>> charted_;  // batch and average of the newest chart columns
  struct GoBackUndo {
    long batch;                               // the batch count before going back
    EncoderBatch now;                         // the engine and generator as they were
    std::vector<EncoderBatch> tail;           // the batches going back dropped, in order
    std::deque<std::pair<long, float>> charted;  // and the chart columns
  };
  std::vector<GoBackUndo> go_back_undo_;      // newest last
  Curves curves_;                             // every charted batch's average error, in runs
  LearningCurves* curves_view_ = nullptr;     // the Learning Curves window, once opened
  std::optional<std::uint64_t> seed_;         // the seed of a repeatable run
  SessionFile* file_ = nullptr;  // the session's file and its commands
  long restart_count_ = 0;      // automatic restarts, the last at batch restart_batch_
  long restart_batch_ = 0;
  bool paused_ = false;
  int speed_ = 1;                    // times the batch rate
  long plotted_ = 0;                 // columns added to the chart
  std::vector<long> restart_marks_;  // the first column after each restart, oldest first
  QWidget* explain_ = nullptr;       // Explain Step, made when first opened
  class QPlainTextEdit* explain_text_ = nullptr;
  Network last_sample_;              // the engine before the last sample of the last batch
  std::int32_t last_position_ = -1;  // that sample's position; -1 before one was kept
  void ShowExplain();
};

}  // namespace bw
