#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include "ui/canvas.h"

namespace bw {

// A companion window that is one picture: a canvas over the whole window, drawn when the window is
// shown and when its size changes. The parts that depend on the size alone (titles, scales) are
// drawn again only when the size changed; Copy Picture and Save Picture As… are on the picture's
// context menu.
class PictureWindow : public QWidget {
  Q_OBJECT

 public:
  [[nodiscard]] Canvas* Picture() const { return picture_; }

 protected:
  // What the window is: its title and first size, the name of its picture's file when saved, and
  // its name and description for screen readers.
  struct Kind {
    QString title;
    QSize size;
    QString picture_name, name, description;
  };
  // A window of its own that stays with parent (the workbench) and closes with it; hover gives the
  // text under the pointer.
  PictureWindow(QWidget* parent, const Kind& kind, Canvas::HoverText hover);

  // Draws the picture now (DrawPicture).
  void Draw();
  // Draws into the picture's image: first the parts that depend on its size alone when resized is
  // true, then the others. A null image: no room for a picture, nothing to draw or point at. The
  // image holds the screen's pixels: a QPainter on it counts window pixels (its
  // deviceIndependentSize), pixels written directly take OnDevice's rectangles.
  virtual void DrawPicture(QImage* image, bool resized) = 0;

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Canvas* picture_;    // the whole window
  QSize framed_size_;  // the picture's size when its frame was drawn
};

}  // namespace bw
