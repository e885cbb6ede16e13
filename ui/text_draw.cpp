#include "ui/text_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include <QByteArray>
#include <QGlyphRun>
#include <QPainter>
#include <QString>
#include <QTextLayout>

namespace bw {

namespace {

// The DrawTextA format for a keypad code, or -1 for a code that is not on the keypad. The top row
// carries no single-line flag.
std::int64_t FormatOf(std::int32_t code) {
  switch (code) {
    case 7:
      return DT_TOP | DT_LEFT;
    case 8:
      return DT_CENTER;
    case 9:
      return DT_RIGHT;
    case 4:
      return DT_SINGLELINE | DT_VCENTER;
    case 5:
      return DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    case 6:
      return DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    case 1:
      return DT_SINGLELINE | DT_BOTTOM;
    case 2:
      return DT_SINGLELINE | DT_BOTTOM | DT_CENTER;
    case 3:
      return DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
    default:
      return -1;
  }
}

}  // namespace

void DrawTextAligned(HDC dc, RECT& rect, std::string_view text, std::int32_t code) {
  const std::int64_t format = FormatOf(code);
  if (format < 0) return;
  const QByteArray ansi = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLatin1();
  DrawTextA(dc, std::string_view(ansi.constData(), static_cast<std::size_t>(ansi.size())),
            static_cast<int>(std::min<qsizetype>(ansi.size(), INT_MAX)), &rect, static_cast<std::uint32_t>(format));
}

namespace {

// Scripts whose characters stand for themselves, one glyph each, unless the font says otherwise
// (which the pair check below finds). Others are shaped by the full layout.
bool PlainScript(QChar c) {
  switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
      return true;
    default:
      return false;
  }
}

// A character drawn left to right as one glyph of its own, if its font has one.
bool StandsAlone(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x20 || (u >= 0x7f && u < 0xa0) || c.isSurrogate() || c.isMark() || !PlainScript(c)) return false;
  switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
      return true;
    default:
      return false;
  }
}

// The glyph runs the full layout makes of a short text on one line.
QList<QGlyphRun> LaidOut(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  return layout.glyphRuns();
}

}  // namespace

GlyphLine::GlyphLine(const QFont& font) : font_(font), raw_font_(QRawFont::fromFont(font)) {}

const GlyphLine::Glyph& GlyphLine::GlyphOf(QChar c) {
  auto found = glyph_of_.constFind(c.unicode());
  if (found != glyph_of_.cend()) return *found;
  Glyph glyph;
  const bool plain = StandsAlone(c);
  int count = 1;
  if (plain && raw_font_.isValid() && raw_font_.glyphIndexesForChars(&c, 1, &glyph.index, &count) && count == 1 &&
      glyph.index != 0) {
    QPointF advance;
    raw_font_.advancesForGlyphIndexes(&glyph.index, &advance, 1);
    glyph.advance = advance.x();
    // The full layout must draw the character alone with this very glyph of this font.
    const QList<QGlyphRun> runs = LaidOut(QString(c), font_);
    if (runs.size() != 1 || runs[0].rawFont() != raw_font_ || runs[0].glyphIndexes() != QList<quint32>{glyph.index})
      glyph.index = 0;
  } else {
    glyph.index = 0;
  }
  return *glyph_of_.insert(c.unicode(), glyph);
}

// The full layout of the pair tells what the font does to two neighbours: a kerning shift, or a
// ligature or other substitution that this placing cannot show (NaN then).
double GlyphLine::Kerning(QChar first, quint32 left, QChar second, quint32 right) {
  const quint64 pair = (quint64{left} << 32) | right;
  auto found = kerning_of_.constFind(pair);
  if (found != kerning_of_.cend()) return *found;
  double shift = std::numeric_limits<double>::quiet_NaN();
  const QList<QGlyphRun> runs = LaidOut(QString(first) + second, font_);
  if (runs.size() == 1 && runs[0].rawFont() == raw_font_ && runs[0].glyphIndexes() == QList<quint32>{left, right}) {
    const QList<QPointF> at = runs[0].positions();
    QPointF advance;
    raw_font_.advancesForGlyphIndexes(&left, &advance, 1);
    if (at.size() == 2 && at[0].y() == at[1].y()) shift = at[1].x() - at[0].x() - advance.x();
  }
  return *kerning_of_.insert(pair, shift);
}

bool GlyphLine::Place(const QString& text, double device_pixel_ratio) {
  glyphs_.clear();
  at_.clear();
  width_ = 0;
  // Scaled screens hint and place glyphs in their own way.
  if (device_pixel_ratio != 1.0 || !raw_font_.isValid()) return false;
  double x = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const Glyph& glyph = GlyphOf(text[i]);
    if (glyph.index == 0) break;
    if (i > 0) {
      const double shift = Kerning(text[i - 1], glyphs_.back(), text[i], glyph.index);
      if (std::isnan(shift)) break;
      x += shift;
    }
    glyphs_.push_back(glyph.index);
    at_.emplace_back(x, 0.0);
    x += glyph.advance;
  }
  if (static_cast<qsizetype>(glyphs_.size()) != text.size()) {
    glyphs_.clear();
    at_.clear();
    return false;
  }
  width_ = x;
  return true;
}

void GlyphLine::Draw(QPainter& painter, const QPointF& top_left, double ascent, std::size_t first,
                     std::size_t last) const {
  last = std::min(last, glyphs_.size());
  if (first >= last) return;
  // The text layout takes a line's corner to 1/64 pixel, cut toward zero, before it adds the
  // ascent and the glyphs' advances; so does this, or glyphs near 0 could land on other fractions.
  const QPointF origin(std::trunc(top_left.x() * 64) / 64, std::trunc(top_left.y() * 64) / 64 + ascent);
  QGlyphRun run;
  run.setRawFont(raw_font_);
  run.setRawData(glyphs_.data() + first, at_.data() + first, static_cast<int>(last - first));
  painter.drawGlyphRun(origin, run);
}

}  // namespace bw
