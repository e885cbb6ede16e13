/*
 * Builds scrolling help pages from paragraphs and sample pictures, and puts them behind a form's
 * Help menu. The base constructor sets up a detached content widget with a vertical layout; the
 * helpers append to that layout in call order, and Finish hands it to the scroll area and sizes
 * the window. The legend page fills its canvases with the routines the diagrams use, so a change
 * to those routines also changes the samples, but not the wording beside them.
 */
#include "ui/help_windows.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/error_chart.h"
#include "ui/form.h"
#include "ui/net_diagram.h"

#ifndef BW_VERSION
#define BW_VERSION "unknown"
#endif

namespace bw {

HelpWindow::HelpWindow(QWidget* parent, const QString& title) : QWidget(parent, Qt::Window) {
  setWindowTitle(title);
  scroll = new QScrollArea(this);
  // Lets the content follow the window's width, so wrapped paragraphs flow again when the user
  // resizes it.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Has no parent until Finish passes it to the scroll area, which then owns it.
  content_ = new QWidget;
  layout_ = new QVBoxLayout(content_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

// The canvas is a child of the content but not yet in the layout, so it can be drawn on first and
// placed below a later paragraph.
Canvas* HelpWindow::MakePicture(int width, int height, const QString& name) {
  auto* canvas = new Canvas(content_, QRect(0, 0, width, height));
  canvas->setFixedSize(width, height);
  canvas->SetBackColor(SysColor::InactiveBorder);
  canvas->SetPictureName(name);
  canvas->setAccessibleName(name);
  return canvas;
}

void HelpWindow::AddPicture(Canvas* picture) {
  layout_->addWidget(picture, 0, Qt::AlignHCenter);
}

QLabel* HelpWindow::AddText(const QString& text) {
  auto* label = new QLabel(text, content_);
  label->setWordWrap(true);
  layout_->addWidget(label);
  return label;
}

// Call it last, on a page with at least one wrapped paragraph: without one the layout has no
// height for a width and heightForWidth gives −1.
void HelpWindow::Finish() {
  // Takes up spare height, so the page's items stay together at the top of a tall window.
  layout_->addStretch(1);
  scroll->setWidget(content_);
  // As tall as the page at its natural width; ShowCompanion keeps it within the screen.
  const int width = content_->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width();
  resize(width, content_->heightForWidth(content_->sizeHint().width()));
}

LegendWindow::LegendWindow(QWidget* parent) : HelpWindow(parent, "Reading the Pictures") {
  // Scaled weights −6 … 6, as the diagrams pass them to SetWeightPen (the weight times −2).
  lines = MakePicture(420, 60, "legend lines");
  for (int i = 0; i < 7; ++i) {
    // i = 0 gives −6, which stands for weight 3, and i = 6 gives 6 for weight −3, matching the
    // order in the text below.
    const int scaled = (i - 3) * 2;
    SetWeightPen(*lines, scaled);
    const float x = 20.0f + 60.0f * static_cast<float>(i);
    lines->Line(x, 8, x + 30, 48);
  }
  AddText(
      "<b>Lines</b> are weights. Green: positive, red: negative, thin blue: a weight "
      "too small to show (it rounds to 0). The width is the size: twice the weight in "
      "pixels (the weight itself for the encoder's lines into the outputs). From the "
      "left: weights 3, 2, 1, 0, −1, −2, −3.");
  AddPicture(lines);

  // Bias discs of scaled values 3, 0, −3, then error-term discs of 0, 3 and 6.
  discs = MakePicture(420, 60, "legend discs");
  // Passed from left to right as −3, 0, 3, at x = 30, 90 and 150; the error terms follow at 240,
  // 310 and 380.
  const int bias[3] = {-3, 0, 3};
  for (int i = 0; i < 3; ++i)
    DrawBiasCircle(*discs, bias[i], 30 + 60 * i, 30);
  const int delta[3] = {0, 3, 6};
  for (int i = 0; i < 3; ++i)
    DrawDeltaCircle(*discs, delta[i], 240 + 70 * i, 30);
  AddText(
      "<b>Coloured discs</b> are biases, coloured as the lines (green positive, red "
      "negative, blue near 0), their radius four times the bias. <b>Grey discs</b> "
      "under a neuron are its error term (delta) of the last training step, whatever its "
      "sign: the larger, the more that neuron was corrected.");
  AddPicture(discs);

  // Errors from 0 to 0.22 (five times that reaches the top of the scale), one column each.
  chart = MakePicture(240, 61, "legend chart");
  chart->SetBackColor(Rgb(192, 192, 192));
  chart->SetForeColor(Rgb(64, 64, 64));
  // The first column is error 0 and the last, x = 235, exactly 0.22; the order matters because
  // each call adds its column at the right.
  for (int x = 0; x < 236; ++x)
    PlotError(*chart, 0.22f * static_cast<float>(x) / 235.0f);
  // The text ends by pointing below, so the picture has to be added after it.
  AddText(
      "<b>The error chart</b> adds a column on the right after every round (XOR) or "
      "batch (encoder) and scrolls left. The taller the grey part, the larger the error; "
      "the colour above it runs from green (no error) to red (a large one). Below: errors "
      "0 to 0.22.");
  AddPicture(chart);

  // In the example entry, .8000 is a distance of 0.4 doubled.
  AddText(
      "<b>Output column</b> (XOR window): twice the distance between a row's target and "
      "the network's output for that row's fixed inputs, |target − output| × 2; the "
      "largest of the four is the total error. <b>The sorted list</b> holds one entry "
      "per row: its error, then the row counted from 0 (\".8000 2\" is the third row). "
      "A round sorts it from the errors before its training, then trains the last "
      "entry's row (the worst then) 32 times and the entry before it 24 times; the "
      "output column shows the errors after the training, so the two can differ.");
  Finish();
}

// Does nothing for a form without a Help menu. The form is captured by reference; being also the
// actions' context object, it takes the connections with it when destroyed.
void AddHelpCommands(Form& form, const QString& command, std::function<QWidget*(QWidget* parent)> make) {
  QMenu* help = form.HelpMenu();
  if (!help) return;
  if (!make) make = [](QWidget* parent) { return new LegendWindow(parent); };
  // The page is made when first asked for: most runs never open it.
  QAction* read = help->addAction(command, &form, [&form, make, page = QPointer<QWidget>()]() mutable {
    // The pointer lives in the lambda between calls: an existing page is shown again, and one
    // destroyed meanwhile reads as null and is made anew. The make function must not return null,
    // since the result is dereferenced.
    if (!page) page = make(&form);
    ShowCompanion(*page);
  });
  read->setShortcut(QKeySequence::HelpContents);
  help->addAction("&About", &form, [&form] {
    QMessageBox::about(&form, "About Backprop Workbench",
                       QString("<b>Backprop Workbench</b> %1<br>Small feed-forward networks learning by "
                               "back-propagation.<br>Licence: MIT.")
                           .arg(BW_VERSION));
  });
}

}  // namespace bw
