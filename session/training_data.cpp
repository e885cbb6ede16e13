/*
 * Twelve text cells are turned into FANN or CSV bytes and back. Writing converts the whole table
 * to numbers first, so one bad cell means no output at all. Reading first checks the encoding,
 * then the counts or the shape, and only then converts the cells, so the error tells of the first
 * of these that fails. In both directions a number is written as its shortest text, which gives
 * equal numbers equal cells.
 */
#include "session/training_data.h"

#include <algorithm>
#include <vector>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include "runtime/number_text.h"
#include "runtime/parse.h"
#include "runtime/shown_text.h"

namespace bw {
namespace {

const char* const kColumns[3] = {"input 1", "input 2", "target"};

// A text of the file as a message quotes it: control characters (a NUL too) escaped, long ones cut.
QString Shown(const QString& text) {
  return QString::fromStdString(ShownText(text.toStdString()));
}

// Row and column count from 0 here, and the message counts rows from 1. The column's name and the
// cell are filled in by one arg call, so a "%2" or "%3" typed in the cell is not taken for a
// placeholder.
QString NotANumber(int row, int column, const QString& text) {
  return QString("row %1, %2: \"%3\" is not a number").arg(row + 1).arg(kColumns[column], Shown(text));
}

// The file as text. A spreadsheet's "Unicode text" is UTF-16, whose NUL bytes would otherwise end
// up in the cells: named as what it is, as is any other text that is not UTF-8.
std::optional<QString> Utf8Text(const QByteArray& data, QString& error) {
  // The length is passed along because two of the marks contain NULs, at which a plain C string
  // would end.
  const auto starts = [&](const char* bom, qsizetype size) { return data.startsWith(QByteArray(bom, size)); };
  // Without a byte-order mark, UTF-16 of ASCII text has a NUL in every other byte.
  const auto nul_every_other = [&](qsizetype first) {
    // Only an even number of bytes, at most 64, is looked at. Less than one pair proves nothing,
    // so an empty file passes on as UTF-8.
    const qsizetype n = std::min<qsizetype>(data.size() & ~qsizetype{1}, 64);
    if (n < 2) return false;
    for (qsizetype i = 0; i < n; ++i) {
      // Both halves of the pattern must hold: a NUL at each expected place and none elsewhere. A
      // stray NUL in UTF-8 text therefore doesn't make it UTF-16; it stays in its cell, which then
      // fails as a number.
      if ((data[i] == '\0') != (i % 2 == first)) return false;
    }
    return true;
  };
  // UTF-32 has to be tried first, since its little-endian mark FF FE 00 00 begins with the UTF-16
  // mark FF FE.
  if (starts("\xff\xfe\0\0", 4) || starts("\0\0\xfe\xff", 4)) {
    error = "it is UTF-32 text; the training table is read from UTF-8 text";
  } else if (starts("\xff\xfe", 2) || starts("\xfe\xff", 2) || nul_every_other(0) || nul_every_other(1)) {
    error = "it is UTF-16 text; the training table is read from UTF-8 text";
  } else {
    // Stateless makes a sequence cut off at the end of the data an error, where the decoder would
    // otherwise wait for more bytes. hasError means something only after the conversion on the
    // next line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (!utf8.hasError()) return text;
    error =
        "it is not UTF-8 text (a spreadsheet may have saved it in another encoding); the training table "
        "is read from UTF-8 text";
  }
  return std::nullopt;
}

// Each cell's number, or the first cell that is none.
std::optional<std::array<double, 12>> Numbers(const TrainingTable& table, QString& error) {
  std::array<double, 12> v{};
  for (int cell = 0; cell < 12; ++cell) {
    const std::optional<double> n = StrictNumber(table[static_cast<std::size_t>(cell)].toStdString());
    if (!n) {
      // Cells run row by row, so cell 7 is row 7 / 3 = 2 and column 7 % 3 = 1, reported as "row 3,
      // input 2".
      error = NotANumber(cell / 3, cell % 3, table[static_cast<std::size_t>(cell)]);
      return std::nullopt;
    }
    v[static_cast<std::size_t>(cell)] = *n;
  }
  return v;
}

QString Text(double v) {
  return QString::fromStdString(ShortestText(v));
}

// One cell from a file's text: its number's shortest text, or the error naming it.
bool Cell(const QString& text, int row, int column, TrainingTable& table, QString& error) {
  const std::optional<double> n = StrictNumber(text.toStdString());
  if (!n) {
    error = NotANumber(row, column, text);
    return false;
  }
  // What is stored is the number's text and not the file's: ".9" and "9e-1" both become "0.9".
  // After a failure earlier cells may already be filled, so callers return nothing in place of the
  // table.
  table[static_cast<std::size_t>(3 * row + column)] = Text(*n);
  return true;
}

}  // namespace

std::optional<QByteArray> WriteFannData(const TrainingTable& table, QString& error) {
  const auto v = Numbers(table, error);
  if (!v) return std::nullopt;
  QString s = "4 2 1\n";
  for (int r = 0; r < 4; ++r)
    s += Text((*v)[3 * r]) + ' ' + Text((*v)[3 * r + 1]) + '\n' + Text((*v)[3 * r + 2]) + '\n';
  return s.toUtf8();
}

std::optional<QByteArray> WriteCsv(const TrainingTable& table, QString& error) {
  const auto v = Numbers(table, error);
  if (!v) return std::nullopt;
  // None of these three names is a number, which is how ReadCsv knows the row for a header when it
  // reads the file back.
  QString s = "input 1,input 2,target\n";
  for (int r = 0; r < 4; ++r)
    s += Text((*v)[3 * r]) + ',' + Text((*v)[3 * r + 1]) + ',' + Text((*v)[3 * r + 2]) + '\n';
  return s.toUtf8();
}

std::optional<TrainingTable> ReadFannData(const QByteArray& data, QString& error) {
  const std::optional<QString> text = Utf8Text(data, error);
  if (!text) return std::nullopt;
  // Any run of white space separates two words, so how the numbers are spread over lines doesn't
  // matter.
  const QStringList words = text->split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  // The size is tested first, as the words are indexed after it. The counts are compared as text,
  // so "04" is refused.
  if (words.size() < 3 || words[0] != "4" || words[1] != "2" || words[2] != "1") {
    error = words.size() >= 3 ? QString(
                                    "it holds %1 pairs of %2 inputs and %3 outputs; the training table needs "
                                    "4 pairs of 2 inputs and 1 output")
                                    .arg(Shown(words[0]), Shown(words[1]), Shown(words[2]))
                              : QString("it does not start with FANN's counts of pairs, inputs and outputs");
    return std::nullopt;
  }
  if (words.size() != 3 + 12) {
    error = QString("it holds %1 numbers after its counts where 4 pairs need 12").arg(words.size() - 3);
    return std::nullopt;
  }
  TrainingTable table;
  for (int cell = 0; cell < 12; ++cell) {
    if (!Cell(words[3 + cell], cell / 3, cell % 3, table, error)) return std::nullopt;
  }
  return table;
}

std::optional<TrainingTable> ReadCsv(const QByteArray& data, QString& error) {
  std::optional<QString> utf8 = Utf8Text(data, error);
  if (!utf8) return std::nullopt;
  QString& text = *utf8;
  // A byte-order mark still in front would belong to the first cell, which would then be neither a
  // number nor start with its quote.
  if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
  std::vector<QStringList> rows;
  for (QString line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    QStringList fields = line.split(',');
    for (QString& f : fields) {
      f = f.trimmed();
      // Spaces go first so that the quotes are at the ends. The size test keeps a lone quote from
      // counting as both the opening and the closing one.
      if (f.size() >= 2 && f.startsWith('"') && f.endsWith('"')) f = f.mid(1, f.size() - 2);
    }
    rows.push_back(fields);
    // Seven rows are too many with or without a header, so the rest of a long file need not be
    // split.
    if (rows.size() > 6) break;
  }
  // A first row without a single number is a header.
  if (!rows.empty()) {
    bool any_number = false;
    // One number is enough to make the first row data. In "0,x,0.1" the bad cell is then reported
    // and the row is not dropped as a header.
    for (const QString& f : rows.front())
      any_number = any_number || StrictNumber(f.toStdString()).has_value();
    if (!any_number) rows.erase(rows.begin());
  }
  if (rows.size() != 4) {
    error = QString("it holds %1 rows where the training table needs 4")
                .arg(rows.size() > 4 ? "more than 4" : QString::number(rows.size()));
    return std::nullopt;
  }
  TrainingTable table;
  for (int r = 0; r < 4; ++r) {
    // The width is checked before the cells are indexed. Rows are numbered without the header and
    // blank lines, so the number can differ from the line in the file.
    if (rows[static_cast<std::size_t>(r)].size() != 3) {
      error = QString("row %1 holds %2 fields where the table needs 3 (input 1, input 2, target)")
                  .arg(r + 1)
                  .arg(rows[static_cast<std::size_t>(r)].size());
      return std::nullopt;
    }
    for (int c = 0; c < 3; ++c) {
      if (!Cell(rows[static_cast<std::size_t>(r)][c], r, c, table, error)) return std::nullopt;
    }
  }
  return table;
}

}  // namespace bw
