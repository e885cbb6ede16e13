#pragma once

#include <array>

#include <QPalette>
#include <QString>

#include "engine/network.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/error_chart.h"
#include "ui/form.h"
#include "ui/net_diagram.h"
#include "xor/explain_window.h"
#include "xor/xor_network.h"

namespace bw {

class Random;

// The XOR workbench, "Basic Neural Network": the XOR network's diagram and error chart, the editable
// training table, the row errors with their sorted list, the total error and learning rate, and the
// drawing of the engine's copy. A round tests, trains the two worst rows, tests again and redraws;
// Train runs one, the Continuous button runs one per timer tick.
class MainForm : public Form {
  Q_OBJECT

 public:
  // net is the program's one engine (sized 2-2-1 here by Create); its generator, random, draws the
  // XOR network's random weights.
  MainForm(Network& net, Random& random);

  // Copies the XOR network into the engine and back.
  void CopyToNewNet() { xor_.CopyToNewNet(); }
  void CopyFromNewNet() { xor_.CopyFromNewNet(); }

  [[nodiscard]] XorNetwork& XorNet() { return xor_; }
  // Rounds that ran to their end since the window was made.
  [[nodiscard]] long RoundCount() const { return round_count_; }
  [[nodiscard]] bool RoundRunning() const { return in_round_; }
  // The menu with the training commands.
  [[nodiscard]] QMenu* TrainMenu() const { return CommandMenu(); }
  // View ▸ Explain Step: opens the window (made at the first call) on the next round's first sample.
  void OpenExplainStep();
  // The Explain Step window; null until it is first opened.
  [[nodiscard]] ExplainWindow* ExplainStep() const { return explain_; }
  // Trains one sample of row (1 to 4) as a round would, then tests and redraws as the end of a
  // round does, without a chart column; Explain Step's Apply.
  void ApplyOneSample(int row);
  // Hand edits (main_form_edit.cpp): a double-click on a line or disc of either diagram opens a
  // small editor over it; Enter sets that weight or bias of the XOR network, Escape cancels, and
  // text that is not a finite number is refused with a message. Undo takes edits back one by one.
  void EditAt(Canvas* picture, int x, int y);
  [[nodiscard]] QLineEdit* HandEditor() const { return editor_; }
  void UndoHandEdit();
  [[nodiscard]] bool SetHandValue(const DiagramHit& hit, const QString& text);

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
  void MakeHoverTexts();
  // Keep the drawn values for the hover texts, and update a shown tooltip from them.
  void ShowHoverOfXorNet();
  void ShowHoverOfEngineNet();
  // Draw the two diagrams: each redraws only what changed since it was last drawn.
  void DrawXorDiagram();
  void DrawEngineDiagram();
  void MakeButtons();
  void MakeTrainingTable();
  void MakeOutputTable();
  void SetTabOrder();
  // Names and descriptions for screen readers; the pictures' descriptions follow what they show.
  void NameControls();
  void DescribeRound();
  Label* MakeLabel(const QString& caption, const QRect& place, const QFont& font);
  // The menu bar and the status bar (main_form_menus.cpp).
  void MakeMenus();
  void ShowStatus();
  // The test's error of one row: twice the distance of its target cell from the output for the
  // row's fixed pair, in single precision. Evaluates x, so its outputs change.
  float RowError(XorNetwork& x, int row) const;
  // The end of a round after the training: test, draw, chart (when asked), learning rate, Copy.
  void FinishRound(bool chart);
  // What Explain Step is handed (main_form_explain.cpp): the network as it stands, for the row the
  // next round trains first; or the network as the last sample of the last round found it.
  [[nodiscard]] XorSnapshot ExplainSnapshot() const;
  void KeepLastSample(int row, const double cells[3]);
  void FollowExplain(bool after_round);

  // Writes the XOR inputs into the input cells.
  void FillXorInputs();
  // Trains one row times times, or marks its cells that are not numbers and trains nothing.
  void TrainRow(int row, int times);
  void MarkNotANumber(int cell);
  // A target cell holding a number no output can reach gets an amber text and a tooltip.
  void MarkUnreachable(int cell);
  void ClearMark(int cell);
  // Re-marks a cell after an edit: a number clears a red mark; a target outside [0, 1] is amber.
  void CellEdited(int cell);
  // lblTotError's tooltip says when the XOR network holds a value that is not finite.
  void NoteDivergence();

  Network& net_;           // the program's one engine
  XorNetwork xor_;         // the workbench's own network, trained through net_
  bool in_round_ = false;  // a round is running; ticks and Train clicks meanwhile are dropped
  long round_count_ = 0;
  QPalette cell_palette_;  // a cell's colours when it holds a number
  enum class Mark { None, NotANumber, Unreachable };
  std::array<Mark, 12> marks_{};  // how each training cell is marked

  ChartHistory error_history_;       // the total errors picError shows, for its hover text
  std::array<Neuron, 3> drawn_xor_;  // hidden 1, hidden 2 and the output as picNetork shows them
  Network drawn_engine_;             // the engine's layers as picNet shows them
  NetPicture xor_picture_;           // picNetork's drawing
  NetPicture engine_picture_;        // picNet's drawing
  std::vector<NetElement> elements_;  // a diagram's elements, worked out before drawing
  ExplainWindow* explain_ = nullptr;  // Explain Step, made when first opened
  XorSnapshot last_sample_;           // the network before the last sample a round trained
  bool kept_sample_ = false;          // last_sample_ holds one of the round just run
  struct HandEdit {
    DiagramHit hit;  // the weight or bias
    float old;       // its value before the edit
  };
  std::vector<HandEdit> hand_edits_;  // for Undo, the latest last
  QLineEdit* editor_ = nullptr;       // the open hand editor, if any
  DiagramHit editing_;                // what it edits
};

}  // namespace bw
