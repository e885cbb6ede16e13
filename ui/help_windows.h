#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace bw {

class Canvas;
class Form;

// A help window: paragraphs with sample pictures between them, scrolling in a window too small for
// them (a small screen, a large scale), so that its texts keep every line and its pictures their
// place between them. A window makes its pictures and paragraphs in reading order, then calls Finish.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  HelpWindow(QWidget* parent, const QString& title);

  QScrollArea* scroll = nullptr;  // everything in the window

 protected:
  // A sample picture of this size, named for screen readers; placed by AddPicture.
  Canvas* MakePicture(int width, int height, const QString& name);
  void AddPicture(Canvas* picture);
  // A paragraph of rich text, wrapped to the window's width.
  QLabel* AddText(const QString& text);
  // Ends the page and makes the window as tall as it is at its natural width.
  void Finish();

 private:
  QWidget* content_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
};

// Help ▸ Reading the Pictures: a legend whose samples are drawn by the diagrams' own pen and disc
// routines and by the chart's own column routine, with what each one says.
class LegendWindow : public HelpWindow {
  Q_OBJECT

 public:
  explicit LegendWindow(QWidget* parent);

  Canvas* lines = nullptr;  // weight lines from strongly negative to strongly positive
  Canvas* discs = nullptr;  // bias discs and error-term discs
  Canvas* chart = nullptr;  // the chart's colour scale, errors 0 to 0.22
};

// Adds the help page (F1) and About to the form's Help menu: the page is made by `make` when first
// asked for, under `command`; without one, Reading the Pictures.
void AddHelpCommands(Form& form, const QString& command = QString("&Reading the Pictures"),
                     std::function<QWidget*(QWidget* parent)> make = {});

}  // namespace bw
