#include "session/training_data.h"

#include <vector>

#include <QRegularExpression>
#include <QStringList>

#include "runtime/number_text.h"
#include "runtime/parse.h"

namespace bw {
namespace {

const char* const kColumns[3] = {"input 1", "input 2", "target"};

QString NotANumber(int row, int column, const QString& text) {
  return QString("row %1, %2: \"%3\" is not a number").arg(row + 1).arg(kColumns[column], text.left(40));
}

// Each cell's number, or the first cell that is none.
std::optional<std::array<double, 12>> Numbers(const TrainingTable& table, QString& error) {
  std::array<double, 12> v{};
  for (int cell = 0; cell < 12; ++cell) {
    const std::optional<double> n = StrictNumber(table[static_cast<std::size_t>(cell)].toStdString());
    if (!n) {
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
  QString s = "input 1,input 2,target\n";
  for (int r = 0; r < 4; ++r)
    s += Text((*v)[3 * r]) + ',' + Text((*v)[3 * r + 1]) + ',' + Text((*v)[3 * r + 2]) + '\n';
  return s.toUtf8();
}

std::optional<TrainingTable> ReadFannData(const QByteArray& data, QString& error) {
  const QStringList words = QString::fromUtf8(data).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  if (words.size() < 3 || words[0] != "4" || words[1] != "2" || words[2] != "1") {
    error = words.size() >= 3 ? QString(
                                    "it holds %1 pairs of %2 inputs and %3 outputs; the training table needs "
                                    "4 pairs of 2 inputs and 1 output")
                                    .arg(words[0].left(20), words[1].left(20), words[2].left(20))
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
  QString text = QString::fromUtf8(data);
  if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
  std::vector<QStringList> rows;
  for (QString line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    QStringList fields = line.split(',');
    for (QString& f : fields) {
      f = f.trimmed();
      if (f.size() >= 2 && f.startsWith('"') && f.endsWith('"')) f = f.mid(1, f.size() - 2);
    }
    rows.push_back(fields);
    if (rows.size() > 6) break;
  }
  // A first row without a single number is a header.
  if (!rows.empty()) {
    bool any_number = false;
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
