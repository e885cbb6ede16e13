#pragma once

#include <cstdint>
#include <optional>

#include "board/board.h"
#include "encoder/patterns.h"
#include "engine/network.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/error_chart.h"
#include "ui/form.h"
#include "ui/net_diagram.h"

namespace bw {

class CodeMapWindow;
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
  // Names and descriptions for screen readers; the pictures' descriptions follow what they show.
  void NameControls();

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
};

}  // namespace bw
