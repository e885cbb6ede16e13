// Renders the application icon from its SVG at one size, for the icon theme's fixed-size folders:
//   render-icon IN.svg SIZE OUT.png
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "session/file_io.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render-icon IN.svg SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 1 || size > 4096) {
    std::fprintf(stderr, "render-icon: size must be 1 to 4096, not '%s'\n", argv[2]);
    return 2;
  }
  // No application object: painting shapes into an image needs no display, and a build has none.
  QString error;
  const std::optional<QByteArray> text = bw::ReadSmallFile(QFile::decodeName(argv[1]), error);
  if (!text) {
    std::fprintf(stderr, "render-icon: %s\n", qPrintable(error));
    return 1;
  }
  QSvgRenderer svg(*text);
  if (!svg.isValid()) {
    std::fprintf(stderr, "render-icon: %s is not an SVG picture\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  const QString reason =
      image.save(&buffer, "PNG") ? bw::WriteFileAtomically(QFile::decodeName(argv[3]), png) : "cannot encode";
  if (!reason.isEmpty()) {
    std::fprintf(stderr, "render-icon: cannot write %s: %s\n", argv[3], qPrintable(reason));
    return 1;
  }
  return 0;
}
