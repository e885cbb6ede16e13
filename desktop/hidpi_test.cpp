// Both windows on a high-density screen: QT_SCALE_FACTOR is 2 unless the environment gives another
// factor (CTest runs this program again at 1.5). The layout stays as it is in pixels of the window,
// text is drawn at the screen's resolution, and every canvas pixel is shown as a sharp block.
#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "encoder/code_map_window.h"
#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "lab/lab_help.h"
#include "lab/lab_window.h"
#include "runtime/random.h"
#include "ui/canvas.h"
#include "ui/help_windows.h"
#include "ui/program.h"
#include "ui/test_support.h"
#include "ui/value_map.h"
#include "xor/main_form.h"
#include "xor/output_map_window.h"

namespace bw {
namespace {

double Factor() {
  return qApp->devicePixelRatio();
}

// The canvas as the screen shows it, at the screen's resolution.
QImage Shown(QWidget& control) {
  QImage shown = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
  shown.setDevicePixelRatio(1);
  return shown;
}

// Every screen pixel inside the canvas's border takes the colour of the canvas pixel it lies on
// (its centre mapped back to the 1x image), with no colour mixed in: at a whole factor exactly,
// at a fractional one that pixel's or a neighbour's, as nearest-neighbour scaling may round either
// way at a block's edge. Returns how many screen pixels break this.
int BlurredPixels(Canvas& canvas) {
  const QImage& image = canvas.Image();
  const QImage shown = Shown(canvas);
  const double f = Factor();
  EXPECT_EQ(shown.width(), std::lround(canvas.width() * f));
  EXPECT_EQ(shown.height(), std::lround(canvas.height() * f));
  const bool whole = f == std::floor(f);
  const int reach = whole ? 0 : 1;
  int blurred = 0;
  // The inner area starts 2 canvas pixels in, behind the border; its last screen pixels are left
  // out at a fractional factor, where the border's edge may fall inside one.
  const int first = static_cast<int>(std::ceil(2 * f));
  const int last_x = static_cast<int>(std::floor((2 + image.width()) * f)) - 1 - reach;
  const int last_y = static_cast<int>(std::floor((2 + image.height()) * f)) - 1 - reach;
  for (int sy = first; sy <= last_y; ++sy) {
    for (int sx = first; sx <= last_x; ++sx) {
      const int x = static_cast<int>(std::floor((sx + 0.5) / f)) - 2;
      const int y = static_cast<int>(std::floor((sy + 0.5) / f)) - 2;
      bool found = false;
      for (int dy = -reach; dy <= reach && !found; ++dy) {
        for (int dx = -reach; dx <= reach && !found; ++dx) {
          const int ix = std::clamp(x + dx, 0, image.width() - 1);
          const int iy = std::clamp(y + dy, 0, image.height() - 1);
          found = shown.pixel(sx, sy) == image.pixel(ix, iy);
        }
      }
      blurred += found ? 0 : 1;
    }
  }
  return blurred;
}

// Whether the picture could be a picture of one pixel per window pixel enlarged f times without
// smoothing, as stretched text would be: then at most one row in f differs from the row above it
// (each window row repeats over f screen rows), and the same for the columns.
bool Stretched(const QImage& whole, double f) {
  // Only the drawn part counts: the margins around it are even, stretched or not.
  const QRgb background = whole.pixel(0, 0);
  QRect drawn;
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x) {
      if (whole.pixel(x, y) != background) drawn |= QRect(x, y, 1, 1);
    }
  }
  const QImage shown = whole.copy(drawn);
  const auto changes = [&](int count, auto same_as_previous) {
    int n = 0;
    for (int i = 0; i < count; ++i)
      n += i == 0 || !same_as_previous(i) ? 1 : 0;
    return n;
  };
  const int rows = changes(shown.height(), [&](int y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixel(x, y) != shown.pixel(x, y - 1)) return false;
    }
    return true;
  });
  const int columns = changes(shown.width(), [&](int x) {
    for (int y = 0; y < shown.height(); ++y) {
      if (shown.pixel(x, y) != shown.pixel(x - 1, y)) return false;
    }
    return true;
  });
  // One more row or column for a block cut at each edge of the drawn part.
  return rows <= std::ceil(shown.height() / f) + 1 && columns <= std::ceil(shown.width() / f) + 1;
}

class XorHiDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEndHandler([] {});
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
    QApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    SetEndHandler({});
    ResetEnded();
  }

  Random random{11};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(XorHiDpiTest, RunsAtTheRequestedFactor) {
  const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
  EXPECT_DOUBLE_EQ(Factor(), asked.toDouble());
  EXPECT_GT(Factor(), 1);
}

TEST_F(XorHiDpiTest, TheLayoutStaysInWindowPixels) {
  EXPECT_EQ(form->Area()->size(), QSize(694, 492));
  EXPECT_EQ(form->picNetork->geometry(), QRect(6, 9, 393, 203));
  EXPECT_EQ(form->picError->geometry(), QRect(6, 211, 292, 61));
  EXPECT_EQ(form->picNet->geometry(), QRect(304, 252, 393, 202));
  EXPECT_EQ(form->btnTrain->geometry(), QRect(175, 274, 67, 31));
  EXPECT_EQ(form->TrainData[11]->geometry(), QRect(173, 443, 25, 22));
  EXPECT_EQ(form->lblTotError->geometry(), QRect(483, 190, 93, 16));
  // The canvases keep their drawing size: one image pixel per window pixel.
  EXPECT_EQ(form->picNetork->Image().size(), QSize(389, 199));
  const QPixmap grabbed = form->Area()->grab();
  EXPECT_EQ(grabbed.size(), QSize(std::lround(694 * Factor()), std::lround(492 * Factor())));
}

TEST_F(XorHiDpiTest, EveryCanvasPixelIsASharpBlock) {
  for (int round = 0; round < 5; ++round)
    form->btnTrain->Press();
  QApplication::processEvents();
  EXPECT_EQ(BlurredPixels(*form->picNetork), 0);
  EXPECT_EQ(BlurredPixels(*form->picError), 0);
  EXPECT_EQ(BlurredPixels(*form->picNet), 0);

  if (Factor() == 2) {
    // A canvas pixel of the diagram where a connection is drawn covers exactly its 2 x 2 block.
    const QImage& image = form->picNetork->Image();
    const QImage shown = Shown(*form->picNetork);
    int checked = 0;
    for (int y = 0; y < image.height(); y += 7) {
      for (int x = 0; x < image.width(); x += 7) {
        const QRgb want = image.pixel(x, y);
        for (int d = 0; d < 4; ++d)
          ASSERT_EQ(shown.pixel(2 * (x + 2) + d % 2, 2 * (y + 2) + d / 2), want) << x << ", " << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 0);
  }
}

TEST_F(XorHiDpiTest, TextIsDrawnAtTheScreensResolution) {
  for (Label* text : {form->Label26, form->Label27, form->Label6}) {
    const QImage shown = Shown(*text);
    EXPECT_FALSE(Stretched(shown, Factor())) << text->Caption().toStdString();
    // The same control drawn at one pixel per window pixel and enlarged is caught as stretched.
    QImage low(text->size(), QImage::Format_RGB32);
    text->render(&low);
    const QImage enlarged = low.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_TRUE(Stretched(enlarged, Factor())) << text->Caption().toStdString();
  }
}

// A companion's picture holds the screen's pixels: its image is the inner size times the factor.
void ExpectScreenPixels(const Canvas& picture) {
  const QSize inner = picture.size() - QSize(4, 4);
  EXPECT_EQ(picture.Image().size(),
            QSize(std::lround(inner.width() * Factor()), std::lround(inner.height() * Factor())));
  EXPECT_DOUBLE_EQ(picture.Image().devicePixelRatio(), Factor());
}

// What the screen shows of a rectangle of the picture's inner pixels.
QImage ShownPart(Canvas& picture, const QRect& inner) {
  const QRectF on_screen(inner.translated(2, 2));
  const double f = Factor();
  return Shown(picture).copy(QRectF(on_screen.topLeft() * f, on_screen.size() * f).toRect());
}

// The Output Map draws its labels at the screen's resolution; the hover names the cell the screen
// shows under the pointer.
TEST_F(XorHiDpiTest, TheOutputMapDrawsAtTheScreensResolution) {
  for (int round = 0; round < 5; ++round)
    form->btnTrain->Press();
  form->ShowOutputMap();
  auto* map = form->findChild<OutputMapWindow*>();
  ASSERT_NE(map, nullptr);
  QApplication::processEvents();
  Canvas& picture = *map->Picture();
  ExpectScreenPixels(picture);
  const OutputMapLayout& l = map->Layout();
  ASSERT_GT(l.cells, 0);
  // The title "output" above the map, and the axis label "x1" below it.
  EXPECT_FALSE(Stretched(ShownPart(picture, QRect(l.out.left(), 0, 40, l.out.top() - 1)), Factor()));
  EXPECT_FALSE(
      Stretched(ShownPart(picture, QRect(l.out.left(), l.out.bottom() + 2, l.out.width(), 16)), Factor()));

  // Cell (1, 1), near the top-left corner, away from the rows' markers.
  const OutputGrid& grid = map->Grid();
  const int n = grid.cells, cell = l.out.width() / n;
  const QPoint at(l.out.left() + cell + cell / 2, l.out.top() + cell + cell / 2);
  const float value = grid.out[static_cast<std::size_t>(n + 1)];
  EXPECT_TRUE(HoverAt(picture, at.x(), at.y())
                  .startsWith(QString::fromUtf8("x1 %1, x2 %2 \u2192 output %3 \u00b7")
                                  .arg(QString::number(CellCentre(1, n), 'f', 2),
                                       QString::number(CellCentre(n - 2, n), 'f', 2), ValueText(value))));
  EXPECT_EQ(ShownPart(picture, QRect(at, QSize(1, 1))).pixel(0, 0), ScaleRgb(value));
}

// Whether a window, at the scale it runs at, fits a 1920 x 1080 screen (its title bar included).
bool FitsFullHd(const QWidget& window) {
  return window.width() * Factor() <= 1920 && (window.height() + 30) * Factor() <= 1080;
}

// On a screen smaller than the window (the test's screen at this scale is), the window opens within
// the screen's free area and its controls scroll inside it, each at its designed place and size.
TEST_F(XorHiDpiTest, TheWindowFitsTheScreenAndItsAreaScrolls) {
  const QRect free = form->screen()->availableGeometry();
  ASSERT_TRUE(form->Area()->width() > free.width() || form->Area()->height() > free.height());
  EXPECT_LE(form->width() + 16, free.width());
  EXPECT_LE(form->height() + 48, free.height());
  EXPECT_EQ(form->Area()->size(), QSize(694, 492));
  auto* scroll = qobject_cast<QScrollArea*>(form->Area()->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->geometry().top(), form->MenuBar()->geometry().bottom() + 1);
  EXPECT_EQ(form->StatusBar()->geometry().bottom(), form->height() - 1);
  // Every control can be scrolled to: scrolled down, the last training cell shows whole.
  EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 694 - scroll->viewport()->width());
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 492 - scroll->viewport()->height());
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QApplication::processEvents();
  TextBox& last = *form->TrainData[11];
  EXPECT_EQ(last.geometry(), QRect(173, 443, 25, 22));
  const QRect cell(last.mapTo(scroll->viewport(), QPoint()), last.size());
  ASSERT_TRUE(scroll->viewport()->rect().contains(cell));
  // The screen shows it as drawn on its own (at a fractional factor its edges may fall between pixels).
  if (Factor() == std::floor(Factor())) {
    const QRectF on_screen(QPointF(cell.topLeft()) * Factor(), QSizeF(cell.size()) * Factor());
    EXPECT_EQ(Shown(*scroll->viewport()).copy(on_screen.toRect()), Shown(last));
  }
}

// Help lays out at any scale: every paragraph keeps all its lines, no picture lies over a text, and
// the window fits the screen, the legend scrolling within it.
TEST_F(XorHiDpiTest, HelpKeepsEveryLineAndFitsTheScreen) {
  for (QAction* a : form->HelpMenu()->actions()) {
    if (a->text() == "&Reading the Pictures") a->trigger();
  }
  auto* legend = form->findChild<LegendWindow*>();
  ASSERT_NE(legend, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(FitsFullHd(*legend)) << legend->width() << " x " << legend->height();
  const QList<QLabel*> texts = legend->findChildren<QLabel*>();
  ASSERT_GE(texts.size(), 4);
  for (int width : {legend->width(), 300, 900}) {
    legend->resize(width, legend->height());
    QApplication::processEvents();
    for (const QLabel* text : texts) {
      EXPECT_GE(text->height(), text->heightForWidth(text->width()))
          << width << ": " << text->text().left(40).toStdString();
      for (const Canvas* picture : {legend->lines, legend->discs, legend->chart})
        EXPECT_FALSE(text->geometry().intersects(picture->geometry())) << width;
    }
    // The whole legend can be scrolled to.
    const QWidget* content = legend->scroll->widget();
    EXPECT_EQ(legend->scroll->verticalScrollBar()->maximum(),
              std::max(0, content->height() - legend->scroll->viewport()->height()));
  }
}

class EncoderHiDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    random.SetClock([] { return std::uint64_t{1'700'000'000'000ULL}; });
    form.Show();
    form.Timer1->SetEnabled(false);
    form.Timer2->SetEnabled(false);
    QApplication::processEvents();
  }
  void TearDown() override { form.close(); }

  Random random{2024};
  Network net{random};
  frmVesko form{net, random};
};

TEST_F(EncoderHiDpiTest, TheLayoutStaysAndTheCanvasesStaySharp) {
  EXPECT_EQ(form.Area()->size(), QSize(607, 392));
  EXPECT_EQ(form.Command1->geometry(), QRect(9, 9, 67, 21));
  EXPECT_EQ(form.PicError->geometry(), QRect(0, 295, 607, 97));
  EXPECT_EQ(form.picNet->geometry().bottomRight(), QPoint(606, 294));
  for (int batch = 0; batch < 3; ++batch)
    form.Command7->Press();
  form.Command2->Press();
  QApplication::processEvents();
  EXPECT_EQ(BlurredPixels(*form.picNet), 0);
  EXPECT_EQ(BlurredPixels(*form.PicError), 0);
  EXPECT_FALSE(Stretched(Shown(*form.Label1), Factor()));
}

// The Code Map fits the screen at any scale; its picture lays out at whatever size the window has.
TEST_F(EncoderHiDpiTest, TheCodeMapFitsTheScreen) {
  form.ShowCodeMap();
  auto* map = form.findChild<CodeMapWindow*>();
  ASSERT_NE(map, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(FitsFullHd(*map)) << map->width() << " x " << map->height();
  EXPECT_EQ(map->Picture()->size(), map->size());
}

// The Code Map draws its titles and positions at the screen's resolution; the hover names the cell
// the screen shows under the pointer; a copied or saved picture has the screen's pixels.
TEST_F(EncoderHiDpiTest, TheCodeMapDrawsAtTheScreensResolution) {
  form.ShowCodeMap();
  auto* map = form.findChild<CodeMapWindow*>();
  ASSERT_NE(map, nullptr);
  QApplication::processEvents();
  Canvas& picture = *map->Picture();
  ExpectScreenPixels(picture);
  const CodeMapLayout& l = map->Layout();
  ASSERT_GE(l.cell, 9);
  EXPECT_FALSE(Stretched(ShownPart(picture, QRect(l.outputs.left(), 0, 40, l.outputs.top() - 1)), Factor()));
  EXPECT_FALSE(
      Stretched(ShownPart(picture, QRect(0, l.outputs.top(), l.outputs.left() - 1, 4 * l.cell)), Factor()));

  const QPoint at(l.outputs.left() + l.cell + l.cell / 2, l.outputs.top() + 5 * l.cell + l.cell / 2);
  const float value = map->Map().outputs[5 * CodeMap::kOutputs + 1];
  EXPECT_TRUE(
      HoverAt(picture, at.x(), at.y())
          .startsWith(QString::fromUtf8("position 5 (code 6) \u2192 output 2 %1").arg(ValueText(value))));
  EXPECT_EQ(ShownPart(picture, QRect(at, QSize(1, 1))).pixel(0, 0), ScaleRgb(value));

  picture.CopyPicture();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), picture.Image().size());
  QTemporaryDir dir;
  ASSERT_TRUE(picture.SavePng(dir.filePath("map.png")));
  const QImage saved(dir.filePath("map.png"));
  EXPECT_EQ(saved.size(), picture.Image().size());
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            picture.Image().convertToFormat(QImage::Format_RGB32));
}

class LabHiDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([](const QString&, const QString&) {});
    window.Show();
    ASSERT_TRUE(WaitFor([&] { return window.PicturesCurrent(); }));
  }
  void TearDown() override {
    window.close();
    SetMessageBoxHandler({});
  }

  LabWindow window{LabSettings{}};
};

// Whatever its size, the Lab cuts off no control, text or picture: each keeps at least the room it
// asks for and the window scrolls to what it cannot show; it opens within the screen.
TEST_F(LabHiDpiTest, TheLabFitsTheScreenAndCutsNothingOff) {
  EXPECT_TRUE(FitsFullHd(window)) << window.width() << " x " << window.height();
  const QSize room = window.screen()->availableGeometry().size();
  EXPECT_LE(window.width(), room.width());
  EXPECT_LE(window.height(), room.height());
  auto* whole = window.Area()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(whole, nullptr);
  for (const QSize size : {window.size(), QSize(300, 200), QSize(1180, 700)}) {
    window.resize(size);
    QApplication::processEvents();
    const QWidget* body = whole->widget();
    EXPECT_GE(body->width(), body->minimumSizeHint().width()) << size.width();
    EXPECT_GE(body->height(), body->minimumSizeHint().height()) << size.height();
    // The scroll bars reach every part of the body.
    EXPECT_EQ(whole->horizontalScrollBar()->maximum(),
              std::max(0, body->width() - whole->viewport()->width()));
    EXPECT_EQ(whole->verticalScrollBar()->maximum(),
              std::max(0, body->height() - whole->viewport()->height()));
    int checked = 0;
    for (QWidget* control : body->findChildren<QWidget*>()) {
      const bool text = qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control) ||
                        qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control);
      if (!text || control->window() != &window || !control->isVisible()) continue;
      const auto* label = qobject_cast<QLabel*>(control);
      if (label && label->wordWrap()) {
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        continue;
      }
      // Texts show whole: a control at least as large as its text asks for.
      const QSize need = control->minimumSizeHint().expandedTo(label ? label->sizeHint() : QSize());
      EXPECT_GE(control->width(), need.width())
          << control->accessibleName().toStdString() << " " << size.width();
      EXPECT_GE(control->height(), need.height()) << control->accessibleName().toStdString();
      ++checked;
    }
    EXPECT_GT(checked, 30);
    for (const Canvas* picture : {window.Diagram, window.OutputMap})
      EXPECT_GE(std::min(picture->width(), picture->height()), 160);
  }
  // The pictures stay sharp: one image pixel per window pixel, shown as a block.
  window.Step->click();
  ASSERT_TRUE(WaitFor([&] { return window.Shown()->epoch == 1 && window.PicturesCurrent(); }));
  QApplication::processEvents();
  EXPECT_EQ(BlurredPixels(*window.Diagram), 0);
  EXPECT_EQ(BlurredPixels(*window.OutputMap), 0);
}

// Help's page on the Lab fits the screen and keeps every line of its texts at any width.
TEST_F(LabHiDpiTest, ReadingTheLabKeepsEveryLineAndFitsTheScreen) {
  for (QAction* a : window.HelpMenu()->actions()) {
    if (a->text() == "&Reading the Lab") a->trigger();
  }
  auto* help = window.findChild<LabHelpWindow*>();
  ASSERT_NE(help, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(FitsFullHd(*help)) << help->width() << " x " << help->height();
  const QList<QLabel*> texts = help->findChildren<QLabel*>();
  ASSERT_GE(texts.size(), 5);
  for (int width : {help->width(), 300, 900}) {
    help->resize(width, help->height());
    QApplication::processEvents();
    for (const QLabel* text : texts) {
      EXPECT_GE(text->height(), text->heightForWidth(text->width()))
          << width << ": " << text->text().left(40).toStdString();
      EXPECT_FALSE(text->geometry().intersects(help->shades->geometry())) << width;
    }
    EXPECT_EQ(help->scroll->verticalScrollBar()->maximum(),
              std::max(0, help->scroll->widget()->height() - help->scroll->viewport()->height()));
  }
}

}  // namespace
}  // namespace bw

// The factor must be in place before the application object exists.
int main(int argc, char** argv) {
  if (qgetenv("QT_SCALE_FACTOR").isEmpty()) qputenv("QT_SCALE_FACTOR", "2");
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
