#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include "ui/gdi.h"

class QPainter;

namespace bw {

// Draws UTF-8 text in the rectangle through DrawTextA, placed by a keypad-style code: 7 8 9 top,
// 4 5 6 middle, 1 2 3 bottom, left to right; any other code draws nothing. The text goes over in the
// single-byte Latin-1 code page with its number of characters, so "é" draws one glyph; a character
// outside that page draws as "?".
void DrawTextAligned(HDC dc, RECT& rect, std::string_view text, std::int32_t code);

// One line of text in one font, placed from glyphs looked up once per character and kerned pair by
// pair, so that a text which changes often is drawn without being laid out and shaped each time.
// Texts the plain placing cannot show as the painter's full layout would are refused: control
// characters, characters outside the basic plane, combining marks, right-to-left and other scripts
// that need shaping, characters the font lacks, ligatures, and scaled screens.
class GlyphLine {
 public:
  explicit GlyphLine(const QFont& font);

  [[nodiscard]] const QFont& Font() const { return font_; }
  // Places text with its baseline's left end at (0, 0); false, and nothing placed, when the text
  // needs the full layout. A device pixel ratio other than 1 always needs it.
  bool Place(const QString& text, double device_pixel_ratio = 1.0);
  [[nodiscard]] const std::vector<quint32>& Glyphs() const { return glyphs_; }
  [[nodiscard]] const std::vector<QPointF>& At() const { return at_; }  // each glyph's origin
  [[nodiscard]] double Width() const { return width_; }                 // the advance of the line
  // Draws glyphs first to last − 1 of the placed text in the painter's pen, the line's top left
  // corner at top_left and its baseline ascent lower, as QTextLine::draw places a line.
  void Draw(QPainter& painter, const QPointF& top_left, double ascent, std::size_t first, std::size_t last) const;
  void Draw(QPainter& painter, const QPointF& top_left, double ascent) const {
    Draw(painter, top_left, ascent, 0, glyphs_.size());
  }

 private:
  struct Glyph {
    quint32 index = 0;  // 0: the font has none for this character, or it needs the full layout
    double advance = 0;
  };
  const Glyph& GlyphOf(QChar c);
  // The shift between two neighbouring glyphs, looked up once; NaN when the pair needs the full layout.
  double Kerning(QChar first, quint32 left, QChar second, quint32 right);

  QFont font_;
  QRawFont raw_font_;
  QHash<char16_t, Glyph> glyph_of_;    // per character, looked up once
  QHash<quint64, double> kerning_of_;  // per pair of glyphs, looked up once
  std::vector<quint32> glyphs_;        // of the placed text, one per character
  std::vector<QPointF> at_;
  double width_ = 0;
};

}  // namespace bw
