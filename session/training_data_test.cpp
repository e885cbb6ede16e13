/*
 * The training table is passed through both file formats and must come back cell for cell, with
 * libfann writing one file and reading another as an independent judge of the format. Malformed
 * input is then given to the readers and writers, and the exact message is compared, since that
 * sentence is what the user gets to see. Small helpers build byte arrays with NULs and UTF-16
 * text, which ordinary literals can't express.
 */
#include "session/training_data.h"

#include <gtest/gtest.h>

#include <fann.h>

#include <string_view>

#include <QTemporaryDir>

#include "session/file_io.h"

// GoogleTest finds this overload through its argument's namespace. QString lives in the global
// one, so the function must stand outside bw for failures to show readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// A file's bytes, as the windows read them.
QByteArray Read(const QString& path) {
  QString error;
  const std::optional<QByteArray> data = ReadSmallFile(path, error);
  EXPECT_TRUE(data) << error.toStdString();
  return data.value_or(QByteArray());
}

// XOR with 0.1 for false and 0.9 for true. The cells are already in shortest form, without which a
// round trip would not compare equal.
const TrainingTable kTable{"0", "0", "0.1", "0", "1", "0.9", "1", "0", "0.9", "1", "1", "0.1"};

TEST(FannTest, TrainingDataGoesBothWaysWithFann) {
  QTemporaryDir dir;
  // Written by FANN: its "%f" numbers come back as the table's short texts.
  fann_train_data* data = fann_create_train(4, 2, 1);
  for (unsigned r = 0; r < 4; ++r) {
    // r / 2 and r % 2 count through 0 0, 0 1, 1 0, 1 1, the row order of kTable; the inputs differ
    // in rows 1 and 2.
    data->input[r][0] = static_cast<fann_type>(r / 2);
    data->input[r][1] = static_cast<fann_type>(r % 2);
    data->output[r][0] = (r == 1 || r == 2) ? 0.9f : 0.1f;
  }
  const QString theirs = dir.filePath("fann.data");
  ASSERT_EQ(fann_save_train(data, theirs.toLocal8Bit().constData()), 0);
  fann_destroy_train(data);
  QString error;
  const std::optional<TrainingTable> table = ReadFannData(Read(theirs), error);
  ASSERT_TRUE(table) << error.toStdString();
  // The float 0.9f is not exactly 0.9, but FANN writes it as 0.900000, and the shortest text of
  // that number is "0.9" again.
  EXPECT_EQ(*table, kTable);

  // Written by us: FANN reads the same numbers.
  const std::optional<QByteArray> ours = WriteFannData(kTable, error);
  ASSERT_TRUE(ours);
  EXPECT_EQ(*ours, "4 2 1\n0 0\n0.1\n0 1\n0.9\n1 0\n0.9\n1 1\n0.1\n");
  const QString path = dir.filePath("ours.data");
  // The result is an error text, so an empty one means that the file was written.
  ASSERT_EQ(WriteFileAtomically(path, *ours), "");
  fann_train_data* back = fann_read_train_from_file(path.toLocal8Bit().constData());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(fann_length_train_data(back), 4u);
  EXPECT_EQ(back->input[3][0], 1.0f);
  EXPECT_EQ(back->output[1][0], 0.9f);
  fann_destroy_train(back);
}

TEST(FannTest, CsvGoesBothWaysAndCellsFollowTheTablesRules) {
  QString error;
  const std::optional<QByteArray> csv = WriteCsv(kTable, error);
  ASSERT_TRUE(csv);
  EXPECT_EQ(*csv, "input 1,input 2,target\n0,0,0.1\n0,1,0.9\n1,0,0.9\n1,1,0.1\n");
  // An empty optional never equals a table, so this checks that the reading succeeded as well as
  // what it gave.
  EXPECT_EQ(ReadCsv(*csv, error), kTable);
  // A spreadsheet's own: a byte-order mark, quotes, CRLF, no header, a blank last line.
  EXPECT_EQ(ReadCsv("\xEF\xBB\xBF\"0\",0,0.10\r\n0,1,.9\r\n1,0,9e-1\r\n1,1, 0.1 \r\n\r\n", error), kTable);

  struct Case {
    QByteArray data;
    const char* message;
  };
  // The first three fail at a cell or at the row count, the fourth at a row's width. Each
  // non-empty one begins with numbers, so no row is dropped as a header and the rows in the
  // messages are the file's lines.
  const Case bad_csv[] = {
      {"0,0,0.1\n0,1,0.9\n1,0,x\n1,1,0.1\n", "row 3, target: \"x\" is not a number"},
      {"0,0,0.1\n0,1,0.9\n1,,0.9\n1,1,0.1\n", "row 3, input 2: \"\" is not a number"},
      {"0,0,0.1\n0,1,0.9\n1,0,0.9\n", "it holds 3 rows where the training table needs 4"},
      {"0,0,0.1\n0,1\n1,0,0.9\n1,1,0.1\n",
       "row 2 holds 2 fields where the table needs 3 (input 1, input 2, target)"},
      {"", "it holds 0 rows where the training table needs 4"},
  };
  for (const Case& c : bad_csv) {
    EXPECT_FALSE(ReadCsv(c.data, error));
    EXPECT_EQ(error, c.message);
  }
  // 1e999 is written like a number but is beyond a double's range, and it is refused like any
  // other text. The others stop at the counts, before a cell is converted.
  const Case bad_data[] = {
      {"4 2 1\n0 0\n0.1\n0 1\n0.9\n1 0\n0.9\n1 1e999\n0.1\n", "row 4, input 2: \"1e999\" is not a number"},
      {"4 3 1\n",
       "it holds 4 pairs of 3 inputs and 1 outputs; the training table needs 4 pairs of 2 inputs and 1 "
       "output"},
      {"4 2 1\n0 0\n0.1\n", "it holds 3 numbers after its counts where 4 pairs need 12"},
      {"hello", "it does not start with FANN's counts of pairs, inputs and outputs"},
  };
  for (const Case& c : bad_data) {
    EXPECT_FALSE(ReadFannData(c.data, error));
    EXPECT_EQ(error, c.message);
  }
  TrainingTable typed = kTable;
  // Cell 7 is 3 * 2 + 1: the third row's second input.
  typed[7] = "one";
  EXPECT_FALSE(WriteCsv(typed, error));
  EXPECT_EQ(error, "row 3, input 2: \"one\" is not a number");
  EXPECT_FALSE(WriteFannData(typed, error));
}

using namespace std::string_view_literals;

// Bytes with NULs among them.
QByteArray Bytes(std::string_view bytes) {
  // The length is passed explicitly, since QByteArray would otherwise stop at the first NUL.
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// UTF-16 as a spreadsheet saves "Unicode text": with its byte-order mark, or without one.
QByteArray Utf16(const QString& text, bool big_endian, bool mark) {
  QByteArray out = mark ? (big_endian ? QByteArray("\xfe\xff", 2) : QByteArray("\xff\xfe", 2)) : QByteArray();
  for (const QChar c : text) {
    const char high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xff);
    // Each brace pair makes an array of one byte, so a zero byte is appended like any other. The
    // character 0 becomes 30 00 in little-endian order and 00 30 in big-endian.
    out += big_endian ? QByteArray{1, high} + low : QByteArray{1, low} + high;
  }
  return out;
}

TEST(TrainingDataTest, TextThatIsNotUtf8IsNamedAndCellsAreQuotedHarmlessly) {
  // As UTF-8 this is a valid table, so the encoding alone can be what the UTF-16 cases are refused
  // for.
  const QString csv = "input 1,input 2,target\n0,0,0.1\n0,1,0.9\n1,0,0.9\n1,1,0.1\n";
  const QString utf16 = "it is UTF-16 text; the training table is read from UTF-8 text";
  struct Case {
    QByteArray data;
    QString message;
  };
  // The UTF-32 literal is in two pieces because a 0 right after \0 would be read as part of the
  // same octal escape. The case with a single NUL in a cell doesn't fit the UTF-16 pattern and
  // gets as far as the number check. The last case shows the cut: 57 characters and three dots, 60
  // in all.
  const Case cases[] = {
      {Utf16(csv, false, true), utf16},
      {Utf16(csv, true, true), utf16},
      {Utf16(csv, false, false), utf16},
      {Utf16(csv, true, false), utf16},
      {Bytes("\xff\xfe\0\0"
             "0\0\0\0"sv),
       "it is UTF-32 text; the training table is read from UTF-8 text"},
      {"input 1,input 2,target\n0,0,0.1\n0,1,0.9\n1,0,0.9\n1,1,0.1 \xe9t\xe9\n",
       "it is not UTF-8 text (a spreadsheet may have saved it in another encoding); the training table is "
       "read "
       "from UTF-8 text"},
      {Bytes("0,0,0.1\n0,1,0.9\n1,0\0,0.9\n1,1,0.1\n"sv), "row 3, input 2: \"0\\x00\" is not a number"},
      {"0,0,0.1\n0,1,0.9\n1,0,\x1b[2J\x1b]0;x\a\n1,1,0.1\n",
       "row 3, target: \"\\e[2J\\e]0;x\\x07\" is not a number"},
      {"0,0,0.1\n0,1,0.9\n1,0,0.9\n1,1," + QByteArray(100, 'x') + "\n",
       "row 4, target: \"" + QString(57, 'x') + "...\" is not a number"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(ReadCsv(c.data, error));
    EXPECT_EQ(error, c.message);
  }
  QString error;
  EXPECT_FALSE(ReadFannData(Utf16("4 2 1\n0 0\n0.1\n", false, true), error));
  EXPECT_EQ(error, utf16);
  // The tab separates words but the escape character does not, so "2" and the sequence after it
  // form one word, which is not equal to "2".
  EXPECT_FALSE(ReadFannData("4\t2\x1b[1m 1\n", error));
  EXPECT_EQ(
      error,
      "it holds 4 pairs of 2\\e[1m inputs and 1 outputs; the training table needs 4 pairs of 2 inputs and 1 "
      "output");
  // The NUL isn't white space either: it clings to the last number, so the count of twelve is
  // right and the cell itself is what fails.
  EXPECT_FALSE(ReadFannData(Bytes("4 2 1\n0 0\n0.1\n0 1\n0.9\n1 0\n0.9\n1 1\n0.1\0\n"sv), error));
  EXPECT_EQ(error, "row 4, target: \"0.1\\x00\" is not a number");
}

}  // namespace
}  // namespace bw
