#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "engine/network.h"
#include "session/session.h"
#include "session/training_data.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/net_diagram.h"
#include "ui/run_history.h"
#include "ui/workbench.h"
#include "xor/explain_window.h"
#include "xor/training_cells.h"
#include "xor/xor_network.h"
#include "xor/xor_round.h"

namespace bw {

class OutputMapWindow;
class Random;

// The XOR window at any moment (before a change Undo takes back, or as a run started), when what
// it shows need not follow from its network: the outputs, labels and list as they stand.
struct XorMoment {
  XorRound round;                     // the network, the errors behind the labels, the learning rate
  std::array<float, 3> outputs{};     // hidden 1, hidden 2, output
  EngineState engine;                 // the engine: a copy of the network, or Create's zeros
  std::array<QString, 4> row_errors;  // lblNetOut(0..3)
  QString total_error;                // lblTotError
  QString learn_rate_shown;           // lblLearnRate
  QStringList error_list;             // List1
};

// The XOR workbench, "Basic Neural Network": the XOR network's diagram and error chart, the editable
// training table, the row errors with their sorted list, the total error and learning rate, and the
// drawing of the engine's copy. A round tests, trains the two worst rows, tests again and redraws;
// Train runs one, the Continuous button runs one per timer tick.
class MainForm : public Workbench {
  Q_OBJECT

 public:
  // The rounds kept for going back: 100,000 rounds of 88 bytes, 8.8 MB.
  static constexpr std::size_t kRoundsKept = 100'000;

  // net is the program's one engine (sized 2-2-1 here by Create); its generator, random, draws the
  // XOR network's random weights.
  MainForm(Network& net, Random& random);

  // Copies the XOR network into the engine and back.
  void CopyToNewNet() { xor_.CopyToNewNet(); }
  void CopyFromNewNet() { xor_.CopyFromNewNet(); }
  // The Copy command: the XOR network into the engine, drawn in picNet.
  void CopyToEngine();

  [[nodiscard]] XorNetwork& XorNet() { return xor_; }
  // Rounds that ran to their end since the window was made (or as an opened session counted them).
  [[nodiscard]] long RoundCount() const { return static_cast<long>(History().Round()); }
  // The snapshot of a round still kept for going back.
  [[nodiscard]] const XorRound* KeptRound(long round) const { return history_.Find(round); }
  // The menu with the training commands.
  [[nodiscard]] QMenu* TrainMenu() const { return CommandMenu(); }
  // View ▸ Explain Step: opens the window (made at the first call) on the next round's first sample.
  void OpenExplainStep() { OpenExplain(); }
  // The Explain Step window; null until it is first opened.
  [[nodiscard]] ExplainWindow* ExplainStep() const { return explain_; }
  // Trains one sample of row (1 to 4) as a round would, then tests and redraws as the end of a
  // round does, without a chart column; Explain Step's Apply. Undo takes it back.
  void ApplyOneSample(int row);
  // Hand edits (main_form_edit.cpp): a double-click on a line or disc of either diagram, or Enter on
  // a line of Explain Step that works out a weight or bias, opens a small editor over it; Enter
  // sets that weight or bias of the XOR network, Escape cancels, and text that is not a finite
  // number is refused with a message. Undo takes edits back one by one.
  void EditAt(Canvas* picture, int x, int y);
  void EditFromExplain(const DiagramHit& hit);
  [[nodiscard]] QLineEdit* HandEditor() const { return editor_; }
  [[nodiscard]] bool SetHandValue(const DiagramHit& hit, const QString& text);

  // Opens the output map (Ctrl+M), made at the first call, showing the network as it stands.
  void ShowOutputMap() { OpenMap(); }

  // A fixed learning rate for every round from now on, or none: the adaptive rate of the window.
  // Gives false, changing nothing, for a rate that is not a number from 0.001 to 100.
  bool SetFixedLearnRate(std::optional<double> rate);
  [[nodiscard]] std::optional<double> FixedLearnRate() const { return fixed_rate_; }
  // What a run trained now says of its rate in the curves: "fixed learning rate 0.5", or nothing.
  [[nodiscard]] std::string RateNote() const;

  // Everything needed to continue exactly where the window stands, and back (xor_session.cpp).
  [[nodiscard]] XorSession CaptureSession() const;
  void RestoreSession(const XorSession& session);

  // The window's controls, named as in the form's design.
  Canvas* picNetork = nullptr;  // the XOR network's diagram
  Canvas* picError = nullptr;   // the scrolling chart of the total error
  Canvas* picNet = nullptr;     // the engine's copy of the network
  CommandButton* btnReset = nullptr;
  CommandButton* continuous = nullptr;
  CommandButton* btnTrain = nullptr;
  CommandButton* btnTest = nullptr;  // hidden; the round calls its handler
  CommandButton* btnXOR = nullptr;
  CommandButton* Command1 = nullptr;     // Create
  CommandButton* Command2 = nullptr;     // Copy
  std::array<TextBox*, 12> TrainData{};  // row r: input 1 in 3r, input 2 in 3r + 1, target in 3r + 2
  std::array<Label*, 4> lblNetOut{};     // twice each row's distance from its target
  Label* lblTotError = nullptr;          // the largest row error
  Label* lblLearnRate = nullptr;
  ListBox* List1 = nullptr;  // sorted: "<error> <row>", the worst rows last
  Timer* tmrContinuous = nullptr;
  Label* Label1 = nullptr;
  Label* Label2 = nullptr;
  Label* Label3 = nullptr;
  Label* Label4 = nullptr;
  Label* Label5 = nullptr;
  Label* Label6 = nullptr;
  Label* Label7 = nullptr;
  Label* Label8 = nullptr;
  Label* Label9 = nullptr;
  Label* Label10 = nullptr;
  Label* Label16 = nullptr;
  Label* Label17 = nullptr;
  Label* Label18 = nullptr;
  Label* Label19 = nullptr;
  Label* Label20 = nullptr;
  Label* Label21 = nullptr;
  Label* Label22 = nullptr;
  Label* Label23 = nullptr;
  Label* Label24 = nullptr;
  Label* Label25 = nullptr;
  Label* Label26 = nullptr;
  Label* Label27 = nullptr;

 private slots:
  void btnTrain_Click();
  void btnTest_Click();
  void continuous_Click();
  void tmrContinuous_Timer();
  void btnXOR_Click();
  void btnReset_Click();
  void Command1_Click();
  void Command2_Click();

 protected:
  void Load() override;
  void Unload() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakePictures();
  // Draw the two diagrams: each redraws only what changed since it was last drawn, and a tooltip
  // shown over it takes the new values.
  void DrawXorDiagram();
  void DrawEngineDiagram();
  void MakeButtons();
  void MakeFileCommands();
  [[nodiscard]] TrainingTable Table() const;
  void ImportNetwork(const FannLayers& net);
  void MakeTrainingTable();
  void MakeOutputTable();
  void SetTabOrder();
  // Names and descriptions for screen readers; the pictures' descriptions follow what they show.
  void NameControls();
  void DescribeRound();
  Label* MakeLabel(const QString& caption, const QRect& place, const QFont& font);
  // The shell and the Train menu (main_form_menus.cpp).
  void MakeMenus();
  void MakeTrainMenu();
  // What the status bar says after the round: " · learning rate .3151 · continuous".
  [[nodiscard]] QString StatusLine() const;
  // The test's error of one row: twice the distance of its target cell from the output for the
  // row's fixed pair, in single precision. Evaluates x, so its outputs change.
  float RowError(XorNetwork& x, int row) const;
  // The end of a round after the training: test, draw, chart (when asked), learning rate, Copy.
  // Gives the total error as the test computed it, before the label rounds it to four decimals.
  float FinishRound(bool chart);
  void ShowLearnRate();
  // The list's entries for the row errors: ".0179 2", the error then the row counted from 0. Sorted,
  // the last is the row a round trains first.
  [[nodiscard]] static QStringList ListEntries(const std::array<float, 4>& errors);
  // What Explain Step is handed (main_form_explain.cpp): the network as it stands, for the row the
  // next round trains first; or, at the end of a round, the network as its last sample found it.
  [[nodiscard]] XorSnapshot ExplainSnapshot() const;
  void KeepLastSample(int row, const double cells[3]);
  void FollowExplain(bool at_once);
  void FollowExplainAtOnce();

  // Writes the XOR inputs into the input cells.
  void FillXorInputs();
  // The cells of row `row` (0 to 3) with their numbers and marks.
  [[nodiscard]] TrainingRow ReadRow(int row) const;
  // Trains one row times times; a row with a cell that is not a number is not trained.
  void TrainRow(int row, int times);
  // Marks a cell by its text whenever the text changes: red with its reason when it is not a
  // number, amber for a target outside [0, 1], plain for any other number.
  void CellEdited(int cell);
  // lblTotError's tooltip says when the XOR network holds a value that is not finite.
  void NoteDivergence();
  // The history's snapshots: a round as it ends, and the window at any moment; and the window put
  // back to each (the round count and the chart are the history's).
  void KeepRound(XorRound& round) const;
  void ShowRound(const XorRound& round);
  void KeepMoment(XorMoment& moment) const;
  void ShowMoment(const XorMoment& moment);
  // The network, errors and learning rate of a snapshot put back, with these outputs (or those of
  // a round's closing test), and drawn.
  void PutBackNetwork(const XorRound& round, const std::optional<std::array<float, 3>>& outputs);

  Network& net_;                      // the program's one engine
  Random& random_;                    // the program's generator
  XorNetwork xor_;                    // the workbench's own network, trained through net_
  QPalette cell_palette_;             // a cell's colours when it holds a number
  std::array<CellMark, 12> marks_{};  // how each training cell is marked

  NetPicture xor_picture_;     // picNetork's drawing, with the values it shows
  NetPicture engine_picture_;  // picNet's drawing, with the values it shows

  OutputMapWindow* output_map_ = nullptr;         // made at its first opening
  std::array<float, 4> test_errors_{};            // the row errors of the last test
  std::array<float, 4> list_errors_{};            // the row errors of the last round's opening test
  SnapshotHistory<XorRound, XorMoment> history_;  // the rounds, the changes Undo takes back, the curves
  std::optional<double> fixed_rate_;              // a learning rate chosen for every round

  ExplainWindow* explain_ = nullptr;  // Explain Step, made at its first opening
  XorSnapshot last_sample_;           // the network before the last sample a round trained
  bool kept_sample_ = false;          // last_sample_ holds one of the round running
  // Opens the editor for hit's value over the widget at a point; back gets the keyboard after it.
  void OpenHandEditor(const DiagramHit& hit, QWidget* over, QPoint at, QWidget* back);
  void CloseHandEditor();
  QLineEdit* editor_ = nullptr;    // the open hand editor, if any
  DiagramHit editing_;             // what it edits
  QPointer<QWidget> editor_back_;  // where the keyboard goes when it closes
};

}  // namespace bw
