#pragma once

#include "ui/help_windows.h"

namespace bw {

class Canvas;

// Help ▸ Reading the Lab: what the diagram, the output map and the loss curves show and how to go
// back to an epoch, with the colour scale drawn by the maps' own shading.
class LabHelpWindow : public HelpWindow {
  Q_OBJECT

 public:
  explicit LabHelpWindow(QWidget* parent);

  Canvas* shades = nullptr;  // the maps' colours from −1 to 1
};

}  // namespace bw
