#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

namespace bw {

class Canvas;

// A companion window that is one picture: a canvas over the whole window, drawn when the window is
// shown and when its size changes. The parts that depend on the size alone (titles, scales) are
// drawn again only when the size changed; Copy Picture and Save Picture As… are on the picture's
// context menu.
class PictureWindow : public QWidget {
  Q_OBJECT

 public:
  [[nodiscard]] Canvas* Picture() const { return picture_; }

 protected:
  // A window of its own that stays with parent (the workbench) and closes with it. picture_name
  // names the picture's file when saved; name and description are for screen readers.
  PictureWindow(QWidget* parent, const QString& title, QSize size, const QString& picture_name,
                const QString& name, const QString& description);

  // Draws the picture now: the frame when the size changed, then the contents.
  void Draw();
  // The parts of a drawing: those that depend on the image's size alone, then the others.
  virtual void DrawFrame(QImage& image) = 0;
  virtual void DrawContents(QImage& image) = 0;
  // No room for a picture: nothing to draw and nothing to point at.
  virtual void NoRoom() = 0;

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Canvas* picture_;    // the whole window
  QSize framed_size_;  // the picture's size when its frame was drawn
};

}  // namespace bw
