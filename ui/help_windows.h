#pragma once

#include <QWidget>

class QScrollArea;

namespace bw {

class Canvas;
class Form;

// Help ▸ Reading the Pictures: a legend whose samples are drawn by the diagrams' own pen and disc
// routines and by the chart's own column routine, with what each one says.
class LegendWindow : public QWidget {
  Q_OBJECT

 public:
  explicit LegendWindow(QWidget* parent);

  Canvas* lines = nullptr;  // weight lines from strongly negative to strongly positive
  Canvas* discs = nullptr;  // bias discs and error-term discs
  Canvas* chart = nullptr;  // the chart's colour scale, errors 0 to 0.22
  QScrollArea* scroll = nullptr;  // everything above, scrolling in a window too small for it
};

// Adds Reading the Pictures (F1) and About to the form's Help menu.
void AddHelpCommands(Form& form);

}  // namespace bw
