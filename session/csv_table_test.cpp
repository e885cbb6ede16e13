/*
 * Exercises the CSV reader, its notices and its writer on tables built in memory, on streams made
 * up on the fly, on files in a temporary folder and on two example files. Where a whole result
 * matters, the table is flattened into one line of text, or the refusal into "error: " and its
 * message, so that a case is just an input and the exact string expected. Wording, line and column
 * numbers are therefore part of what is checked: rewording a message in the reader means changing
 * the strings here. The limits come from csv_limits.h, but many expected messages and counts spell
 * out their values, so both change together.
 */
#include "session/csv_table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "session/column_typing.h"
#include "session/csv_limits.h"

namespace bw {
namespace {

// A table in one line: how it was read, then each column's name, kind and values.
std::string Describe(const CsvTable& t) {
  // The separator is printed raw and a comma then starts the next part, so a comma file with a
  // header begins "sep ,, header": the first comma is the separator, the second is punctuation.
  // Header and decimal comma are named only when found.
  std::string s = std::string("sep ") + (t.separator == '\t' ? "tab" : std::string(1, t.separator)) +
                  (t.header ? ", header" : "") + (t.decimal_comma ? ", comma" : "") + ", " +
                  std::to_string(t.rows) + " rows";
  // Appended only when rows were dropped, so a case without ", N left out" also asserts that
  // nothing was left out.
  if (t.rows_left_out > 0) s += ", " + std::to_string(t.rows_left_out) + " left out";
  for (const CsvColumn& c : t.columns) {
    // After the name, "#" marks a column of numbers and "$" a column of texts, so a column given
    // the wrong kind changes the string even if its values print alike.
    s += " | " + c.name + (c.kind == ColumnKind::kNumbers ? " #" : " $");
    if (c.many_texts) s += " many";
    // Runs to the table's row count, not to the length of the column, and reads with at(): a
    // column with fewer values than rows throws and fails the test instead of reading past its
    // end. A column with many_texts holds no codes, so nothing is printed for its rows.
    for (std::size_t r = 0; r < static_cast<std::size_t>(t.rows); ++r) {
      if (c.kind == ColumnKind::kNumbers) {
        char text[32];
        // to_chars without a precision gives the shortest text that reads back as the same float,
        // so equal strings mean equal values, and the sign of -0 shows. It writes no terminating
        // zero, hence the string is built up to the returned end pointer.
        s += ' ' + std::string(text, std::to_chars(text, text + sizeof text, c.numbers.at(r)).ptr);
      } else if (!c.many_texts) {
        // Looks the text up through its code, which checks both vectors: a code beyond texts
        // throws.
        s += ' ' + c.texts.at(c.codes.at(r));
      }
    }
  }
  return s;
}

// What the reader says of the bytes: the table described, or "error: " and the message. Every
// chunk size must give the same answer, one byte at a time included.
std::string Read(std::string_view bytes) {
  std::string first;
  for (const std::int64_t chunk :
       {std::int64_t{1} << 20, std::int64_t{1}, std::int64_t{2}, std::int64_t{7}}) {
    std::string error;
    const auto table = ReadCsvTable(bytes, "f.csv", error);
    std::string said = table ? Describe(*table) : "error: " + error;
    // Ties the two outputs together: a table must leave the message empty, and a refusal must fill
    // it. The string is new on each pass, so an old message cannot satisfy this.
    EXPECT_EQ(table.has_value(), error.empty()) << said;
    if (first.empty()) {
      first = said;
    } else {
      EXPECT_EQ(said, first) << "read " << chunk << " bytes at a time";
    }
  }
  return first;
}

// One row of a table-driven test; what is printed on failure to tell which case it was.
struct Case {
  const char* what;
  // A std::string and not a char pointer, so an input can hold zero bytes when it is built with an
  // explicit length.
  std::string input;
  // The expected text: a line from Read in the reading and refusing tests, the written CSV in the
  // round-trip test.
  std::string said;
};

// Some results follow from counting. In "numbers among texts" one of three values is a number,
// less than half, so the column is texts and 5 becomes a label. In "missing cells" nine data rows
// come in, seven lack a value, and 1,2 and 10,11 remain. Rows whose cells are all empty are
// skipped like blank lines and do not count as left out. 1e-50 is below the smallest float and
// reads as 0.
TEST(CsvTable, ReadsWhatItFinds) {
  const std::vector<Case> cases = {
      {"header, comma", "a,b\n1,2\n3,4.5\n", "sep ,, header, 2 rows | a # 1 3 | b # 2 4.5"},
      {"no header", "1,2\n3,4\n", "sep ,, 2 rows | column 1 # 1 3 | column 2 # 2 4"},
      {"semicolon", "a;b\n1;2\n", "sep ;, header, 1 rows | a # 1 | b # 2"},
      {"tab", "a\tb\n1\t2\n", "sep tab, header, 1 rows | a # 1 | b # 2"},
      {"no line end at the end", "a,b\n1,2", "sep ,, header, 1 rows | a # 1 | b # 2"},
      {"CRLF", "a,b\r\n1,2\r\n3,4\r\n", "sep ,, header, 2 rows | a # 1 3 | b # 2 4"},
      {"CR alone", "a,b\r1,2\r3,4", "sep ,, header, 2 rows | a # 1 3 | b # 2 4"},
      {"byte-order mark",
       "\xef\xbb\xbf"
       "a,b\n1,2\n",
       "sep ,, header, 1 rows | a # 1 | b # 2"},
      {"blank lines and blanks around cells", "\n a , b \n\n 1 ,\t2\n   \n",
       "sep ,, header, 1 rows | a # 1 | b # 2"},
      {"number forms", "x,y\n+1.5,-0\n.5,1e3\n1.,-2.5E-1\n0012,1e-50\n",
       "sep ,, header, 4 rows | x # 1.5 0.5 1 12 | y # -0 1000 -0.25 0"},
      {"below the smallest double reads as zero", "x,y\n1e-400,-1e-999999999999\n",
       "sep ,, header, 1 rows | x # 0 | y # -0"},
      {"the largest float", "x,y\n3.4028235e38,-3.4028235e38\n",
       "sep ,, header, 1 rows | x # 3.4028235e+38 | y # -3.4028235e+38"},
      {"a text column, values in order of appearance", "n,species\n1,virginica\n2,setosa\n3,virginica\n",
       "sep ,, header, 3 rows | n # 1 2 3 | species $ virginica setosa virginica"},
      {"numbers among texts are labels", "a,b\n1,x\n2,y\n3,5\n",
       "sep ,, header, 3 rows | a # 1 2 3 | b $ x y 5"},
      {"quoted cells: doubled quotes, separators and line breaks inside",
       "name,v\n\"a, \"\"b\"\"\",1\n\"two\nlines\",2\n \"c\" ,\"3\"\n",
       "sep ,, header, 3 rows | name $ a, \"b\" two\nlines c | v # 1 2 3"},
      {"an unquoted quote is kept", "h,w\n5'3\",1\n6',2\n", "sep ,, header, 2 rows | h $ 5'3\" 6' | w # 1 2"},
      {"UTF-8 texts", "ville,n\nZürich,1\n東京,2\n", "sep ,, header, 2 rows | ville $ Zürich 東京 | n # 1 2"},
      {"an empty header cell is named by its place", ",b\n1,2\n",
       "sep ,, header, 1 rows | column 1 # 1 | b # 2"},
      {"all texts, first row not seen again: a header", "sex,port\nmale,S\nfemale,C\n",
       "sep ,, header, 2 rows | sex $ male female | port $ S C"},
      {"numbers above numbers: data, though the texts are all new", "1,x\n2,y\n",
       "sep ,, 2 rows | column 1 # 1 2 | column 2 $ x y"},
      {"semicolons inside quoted texts do not split them", "1,\"a;b\"\n2,\"c;d\"\n",
       "sep ,, 2 rows | column 1 # 1 2 | column 2 $ a;b c;d"},
      {"all texts, first row seen again: data", "male,S\nfemale,C\nmale,C\n",
       "sep ,, 3 rows | column 1 $ male female male | column 2 $ S C C"},
      {"missing cells leave their rows out", "a,b\n1,2\nNA,3\n,4\n5,NaN\n6,nan\n7, \n8,-nan\n9,\"\"\n10,11\n",
       "sep ,, header, 2 rows, 7 left out | a # 1 10 | b # 2 11"},
      {"missing texts too, and their values are not kept", "a,b\n1,x\n2,NA\n3,\n4,y\nNA,z\n",
       "sep ,, header, 2 rows, 3 left out | a # 1 4 | b $ x y"},
      {"decimal comma with semicolons", "x;y\n5,1;3,5\n4,9;3\n",
       "sep ;, header, comma, 2 rows | x # 5.1 4.9 | y # 3.5 3"},
      {"decimal comma with tabs", "5,1\t3,5\n4,9\t3\n",
       "sep tab, comma, 2 rows | column 1 # 5.1 4.9 | column 2 # 3.5 3"},
      {"decimal comma, quoted, with commas", "x,y\n\"5,1\",2\n\"-4,9e1\",3\n",
       "sep ,, header, comma, 2 rows | x # 5.1 -49 | y # 2 3"},
      {"a semicolon file of whole numbers has no decimal comma", "a;b\n1;2\n",
       "sep ;, header, 1 rows | a # 1 | b # 2"},
      {"texts with commas in a point file stay texts", "a;b\n1.5;x,y\n2.5;z,w\n",
       "sep ;, header, 2 rows | a # 1.5 2.5 | b $ x,y z,w"},
      {"a row of numbers alone", "1,2\n", "sep ,, 1 rows | column 1 # 1 | column 2 # 2"},
      {"empty rows are no rows", "a,b\n,\n1,2\n , \n", "sep ,, header, 1 rows | a # 1 | b # 2"},
      {"a trailing separator is an empty last column", "a,b,\n1,2,3\n",
       "sep ,, header, 1 rows | a # 1 | b # 2 | column 3 # 3"},
  };
  // EXPECT and not ASSERT, so one failing case does not hide the ones after it.
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.input), c.said) << c.what;
}

TEST(CsvTable, RefusesWithWhatAndWhere) {
  // Inputs with zero bytes pass their length, since a string built from a plain literal would end
  // at the first zero. The UTF-16 literal is split after \xfe because a hex escape would otherwise
  // take the following "a" as another digit. 3.4028236e38 lies just past the point where rounding
  // to float gives infinity, while 3.4028235e38 in the test above still rounds to the largest
  // float.
  const std::vector<Case> cases = {
      {"empty", "", "error: f.csv is empty: it holds no rows."},
      {"blank lines only", "\n \r\n\t\n", "error: f.csv is empty: it holds no rows."},
      {"empty rows only", ",,\n,,\n", "error: f.csv is empty: it holds no rows."},
      {"a byte-order mark only", "\xef\xbb\xbf", "error: f.csv is empty: it holds no rows."},
      {"header only", "a,b\n", "error: f.csv has a header row but no data rows."},
      {"one column", "a\n1\n2\n",
       "error: f.csv has one column; a table needs at least two (inputs and a target), separated by commas, "
       "semicolons or tabs."},
      {"ragged rows", "a,b\n1,2\n3\n", "error: f.csv, line 3 has 1 cell where the header has 2."},
      {"ragged rows without header", "1,2\n3,4,5\n",
       "error: f.csv, line 2 has 3 cells where the first row has 2."},
      {"a text in a number column", "a,b\n1,2\n3,4\n5,abc\n",
       "error: f.csv, line 4, column 2 (\"b\"): \"abc\" is not a number, in a column of numbers."},
      {"a text as often as numbers", "a,b\n1,2\n3,abc\n",
       "error: f.csv, line 3, column 2 (\"b\"): \"abc\" is not a number, in a column of numbers."},
      {"a text among most numbers, early", "a,b\n1,x\n2,3\n4,5\n",
       "error: f.csv, line 2, column 2 (\"b\"): \"x\" is not a number, in a column of numbers."},
      {"a quoted text in a number column, shown whole", "a,b\n1,2\n3,4\n5,\"4\"\"\"\n",
       "error: f.csv, line 4, column 2 (\"b\"): \"4\"\" is not a number, in a column of numbers."},
      {"line numbers count the line breaks inside quotes", "t,v\n\"a\nb\",1\n\"c\r\nd\",2\ne,zz\n",
       "error: f.csv, line 6, column 2 (\"v\"): \"zz\" is not a number, in a column of numbers."},
      {"a decimal comma in a point file", "a;b\n1.5;2\n2.5;3\n3,5;4\n",
       "error: f.csv, line 4, column 1 (\"a\"): \"3,5\" is not a number, in a column of numbers."},
      {"a decimal point in a comma file", "a;b\n1,5;2\n2,5;3\n3,5;4\n4.5;5\n",
       "error: f.csv, line 5, column 1 (\"a\"): \"4.5\" has a decimal point, but the numbers of this file "
       "are "
       "written with a decimal comma."},
      {"columns disagree on the decimal separator", "x;y\n5,1;3.5\n",
       "error: f.csv: column 1 (\"x\") writes numbers with a decimal comma (\"5,1\" on line 2) and column 2 "
       "(\"y\") "
       "with a decimal point (\"3.5\" on line 2); a file uses one decimal separator."},
      {"beyond the float range", "a,b\n1,3.4028236e38\n",
       "error: f.csv, line 2, column 2 (\"b\"): \"3.4028236e38\" is beyond the single-precision range (about "
       "±3.4e38) that the Lab stores."},
      {"beyond the double range", "a,b\n1,-1e400\n",
       "error: f.csv, line 2, column 2 (\"b\"): \"-1e400\" is beyond the single-precision range (about "
       "±3.4e38) "
       "that the Lab stores."},
      {"beyond, by many digits", "a,b\n1,0.00001e400\n",
       "error: f.csv, line 2, column 2 (\"b\"): \"0.00001e400\" is beyond the single-precision range (about "
       "±3.4e38) "
       "that the Lab stores."},
      {"infinity", "a,b\n1,2\n3,inf\n",
       "error: f.csv, line 3, column 2 (\"b\"): \"inf\" is not a finite number."},
      {"UTF-16 with its mark",
       std::string("\xff\xfe"
                   "a\0,\0b\0",
                   8),
       "error: f.csv is in UTF-16 (it starts with a UTF-16 byte-order mark); the Lab reads UTF-8: save it as "
       "UTF-8 "
       "CSV."},
      {"UTF-16 big-endian with its mark", std::string("\xfe\xff\0a\0,\0b", 8),
       "error: f.csv is in UTF-16 (it starts with a UTF-16 byte-order mark); the Lab reads UTF-8: save it as "
       "UTF-8 "
       "CSV."},
      {"UTF-16 without a mark", std::string("a\0,\0b\0\n\0", 8),
       "error: f.csv looks like UTF-16 text (every other byte is zero); the Lab reads UTF-8: save it as "
       "UTF-8 CSV."},
      {"a zero byte", std::string("a,b\n1,2\n3,\0\n", 12),
       "error: f.csv, line 3 holds a zero byte: the file holds binary data, not text."},
      {"a zero byte inside quotes", std::string("a,b\n1,\"\0\"\n", 10),
       "error: f.csv, line 2 holds a zero byte: the file holds binary data, not text."},
      {"invalid UTF-8 in a text", "a,b\n1,caf\xe9\n",
       "error: f.csv, line 2, column 2 (\"b\"): the text is not UTF-8; save the file as UTF-8."},
      {"invalid UTF-8 in a number column", "a,b\n1,2\n3,\xff\n",
       "error: f.csv, line 3, column 2 (\"b\"): the text is not UTF-8; save the file as UTF-8."},
      {"a surrogate in UTF-8", "a,b\n1,\xed\xa0\x80x\n2,y\n",
       "error: f.csv, line 2, column 2 (\"b\"): the text is not UTF-8; save the file as UTF-8."},
      {"invalid UTF-8 in the header", "a\xc0\xaf,b\nx,1\n",
       "error: f.csv, line 1, column 1: the text is not UTF-8; save the file as UTF-8."},
      {"a quote never closed", "a,b\n1,\"x\n2,3\n",
       "error: f.csv, line 2: a quoted cell is still open at the end of the file."},
      {"text after a closing quote", "a,b\n1,\"x\"y\n",
       "error: f.csv, line 2, column 2 (\"b\"): text follows the closing quote; a quote inside a quoted cell "
       "is "
       "written twice (\"\")."},
      {"two columns of one name", "a,b,a\n1,2,3\n",
       "error: f.csv, line 1: columns 1 and 3 are both named \"a\"; each column needs a name of its own."},
      {"every row has a missing value", "a,b,c\n1,,2\n3,NA,\n",
       "error: f.csv: every data row has a missing value (column 2 (\"b\") in 2 of 2); nothing is left to "
       "learn "
       "from."},
      {"a cell shown on one line, cut short",
       "a,b\n1,2\n3,4\n5,\"x\ny\tz\x1b" + std::string(70, 'w') + "\"\n",
       "error: f.csv, line 4, column 2 (\"b\"): "
       "\"x\\ny\\tz\\e" + std::string(48, 'w') + "...\" is not "
       "a number, in a column of numbers."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.input), c.said) << c.what;
}

// A row of n cells "1,1,...".
std::string Cells(int n, std::string_view cell) {
  // The separator goes before each cell but the first, so three cells of "1" give "1,1,1" and a
  // line end. The line end lets rows be joined with +.
  std::string row;
  for (int i = 0; i < n; ++i) {
    if (i > 0) row += ',';
    row += cell;
  }
  return row + '\n';
}

// Each limit is tried from both sides where that is cheap: exactly at the limit must pass, one
// more must be refused with the limit in the message.
TEST(CsvTable, Limits) {
  // The widest table read, and one column more.
  std::string error;
  const std::string widest = Cells(csv::kMaxColumns, "1");
  // The row is given twice and holds numbers alone, so it is read as data without a header. Taken
  // as a header, its equal names would be refused as duplicates.
  const auto table = ReadCsvTable(widest + widest, "f.csv", error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->columns.size(), 4096u);
  EXPECT_EQ(Read(Cells(csv::kMaxColumns + 1, "1") + Cells(csv::kMaxColumns + 1, "1")),
            "error: f.csv, line 1 has more than 4,096 cells; the Lab reads at most 4,096 columns.");
  EXPECT_EQ(Read(Cells(10'000, "7") + Cells(10'000, "7")),
            "error: f.csv, line 1 has more than 4,096 cells; the Lab reads at most 4,096 columns.");
  // With an earlier row to compare with, the message names that row's count of cells instead of
  // the general column limit.
  EXPECT_EQ(Read("a,b\n1,2\n" + Cells(5000, "1")),
            "error: f.csv, line 3 has more than 4,096 cells where the first row has 2.");

  // The longest cell, and one byte more, quoted or not.
  const std::string longest(csv::kMaxCellBytes, 'x');
  ASSERT_TRUE(ReadCsvTable("a,b\n1," + longest + "\n", "f.csv", error)) << error;
  // The cell is 1,001 bytes long and also a text among numbers; the length is what gets reported.
  EXPECT_EQ(Read("a,b\n1,2\n3," + longest + "y\n"),
            "error: f.csv, line 3, column 2 (\"b\") holds a cell longer than 1,000 bytes, the longest a cell "
            "may be.");
  // In the first row the message gives the column's place alone, as the cell that is too long is
  // the one that would have named it.
  EXPECT_EQ(
      Read("a," + longest + "y\n1,2\n"),
      "error: f.csv, line 1, column 2 holds a cell longer than 1,000 bytes, the longest a cell may be.");
  // A stream with no line break is refused once it outgrows the longest row, not swallowed.
  EXPECT_EQ(Read("a,b\n1,2\n3,\"" + std::string(9 << 20, 'q')),
            "error: f.csv, line 3 holds a cell longer than 1,000 bytes, the longest a cell may be.");
}

// A source of a header and then `row` again and again, counting what it hands over.
struct Endless {
  // The bytes to repeat, starting at the point the stream has reached: it is rotated when a call
  // ends inside a row.
  std::string row;
  // Zero also marks the first call, the one that hands over the header.
  std::int64_t given = 0;  // bytes handed over
  // Lets a test prove that the reader refused without asking for any bytes.
  std::int64_t calls = 0;
  // The returned function keeps a pointer to this object, so the object must stay in place and
  // outlive the reading. It hands over bytes on each call and never reports an end: the reader has
  // to stop by itself.
  CsvSource Source() {
    return [this](char* into, std::int64_t room) -> std::int64_t {
      ++calls;
      // The header goes out alone as a short chunk of four bytes, so room must be at least four
      // here. A return below room is allowed and does not mean the end.
      if (given == 0) {
        std::memcpy(into, "a,b\n", 4);
        given = 4;
        return 4;
      }
      // Whole rows, or the start of one when there is less room.
      std::int64_t n = 0;
      const auto size = static_cast<std::int64_t>(row.size());
      for (; n + size <= room; n += size)
        std::memcpy(into + n, row.data(), row.size());
      // Less room than one row: hand over its start and rotate the rest to the front. With "0,0\n"
      // and room for 3, the call gives "0,0" and the row becomes "\n0,0", so the next call goes on
      // with the line end and the stream stays unbroken.
      if (n == 0) {
        n = room;
        std::memcpy(into, row.data(), static_cast<std::size_t>(n));
        row = row.substr(static_cast<std::size_t>(n)) + row.substr(0, static_cast<std::size_t>(n));
      }
      given += n;
      return n;
    };
  }
};

// Three ways to be too large: by the announced size, by the count of rows, and by the bytes read
// when no size was announced.
TEST(CsvTable, LargeInputsAreRefusedOrStreamed) {
  std::string error;
  // A file said to be larger than the limit is refused before a byte is read.
  Endless two_gigabytes{"0,0\n"};
  EXPECT_FALSE(ReadCsvTable(two_gigabytes.Source(), std::int64_t{2} << 30, "big.csv", error));
  EXPECT_EQ(error, "big.csv is larger than 1,073,741,824 bytes (1 GiB), the largest file the Lab reads.");
  // No call at all shows that the announced size alone led to the refusal.
  EXPECT_EQ(two_gigabytes.calls, 0);

  // A stream of unknown size is read up to the row limit, then refused.
  Endless rows{"0,0\n"};
  EXPECT_FALSE(ReadCsvTable(rows.Source(), -1, "pipe", error));
  EXPECT_EQ(error, "pipe has more than 10,000,000 data rows, the most the Lab reads.");
  // Ten million rows of 4 bytes are 40,000,000 bytes, and 41 MiB is 42,991,616, so the reader may
  // ask for about 3 MB more than it needs before it stops.
  EXPECT_LT(rows.given, std::int64_t{41} << 20);

  // ... and up to the file size limit when its rows are long (blank lines here).
  Endless blanks{std::string(999, ' ') + '\n'};
  // Each line is 999 blanks and a line end, 1,000 bytes that count as no row, so the row limit is
  // not reached and the byte limit has to end the reading.
  EXPECT_FALSE(ReadCsvTable(blanks.Source(), -1, "pipe", error));
  EXPECT_EQ(error, "pipe is larger than 1,073,741,824 bytes (1 GiB), the largest file the Lab reads.");
  // The source counts what it handed over, which may pass the limit by the last chunks asked for;
  // 8 MiB is the slack allowed.
  EXPECT_LE(blanks.given, csv::kMaxFileBytes + (std::int64_t{8} << 20));
}

TEST(CsvTable, StoppedByTheCaller) {
  // Cancelling after the first chunk gives no table, however much was read.
  std::string error;
  int calls = 0;
  const CsvSource source = [&](char* into, std::int64_t room) -> std::int64_t {
    // The first call hands over 12 bytes, a complete small table, and the second returns -1. The
    // rows already read must not come back as a result.
    if (++calls > 1) return -1;
    const std::string rows = "a,b\n1,2\n3,4\n";
    std::memcpy(into, rows.data(), rows.size());
    return static_cast<std::int64_t>(rows.size());
  };
  // The announced 1,000 bytes are more than the 12 delivered, so the reader has reason to ask
  // again.
  EXPECT_FALSE(ReadCsvTable(source, 1000, "f.csv", error));
  EXPECT_EQ(error, "Reading f.csv was stopped.");
}

TEST(CsvTable, FromAFileInChunksWithProgressOnlyARegularFileAndNotTooLarge) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rows.csv");
  std::string rows = "a,b\n";
  // 5 << 19 is 2,621,440 bytes. With 4 bytes of header and 9 a row, the loop stops at 291,271 rows
  // and 2,621,443 bytes.
  while (rows.size() < (std::size_t{5} << 19))  // 2.5 MiB: three chunks
    rows += "0.125,-3\n";
  {
    // The block closes the file at its end, so the buffered bytes are written before the reader
    // opens it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rows.data(), static_cast<qint64>(rows.size()));
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  std::string error;
  const auto table = ReadCsvFile(path, "rows.csv", error, [&](std::int64_t read, std::int64_t size) {
    calls.emplace_back(read, size);
    return true;
  });
  ASSERT_TRUE(table) << error;
  // Takes off the 4 bytes of the header and divides by the 9 bytes of a row; it divides evenly
  // because the file is built from whole rows.
  EXPECT_EQ(table->rows, static_cast<std::int64_t>((rows.size() - 4) / 9));
  const std::int64_t size = static_cast<std::int64_t>(rows.size());
  // The first number is the running total, not the size of the chunk: 1 MiB, 2 MiB, then the whole
  // file after the shorter third chunk. There is no further call for the read that finds the end.
  EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                       {1 << 20, size}, {2 << 20, size}, {size, size}}));

  // Cancelled at the second chunk.
  int chunks = 0;
  // The count is raised before it is compared: the first call gives 1 < 2 and goes on, the second
  // gives 2 < 2 and cancels.
  EXPECT_FALSE(
      ReadCsvFile(path, "rows.csv", error, [&](std::int64_t, std::int64_t) { return ++chunks < 2; }));
  EXPECT_EQ(error, "Reading rows.csv was stopped.");

  // Refused before a byte is read, a named pipe without waiting for a writer.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.csv")).constData(), 0600), 0);
  QFile big(dir.filePath("big.csv"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // One byte over the limit, 1,073,741,825, the number the message below must show.
  ASSERT_TRUE(big.resize(csv::kMaxFileBytes + 1));  // sparse: no disk taken
  big.close();
  const struct {
    QString path;
    std::string error;
  } refused[] = {
      {dir.path(), "Cannot open F: it is a folder, not a file."},
      {dir.filePath("pipe.csv"), "Cannot open F: it is a named pipe (FIFO), not a regular file."},
      {dir.filePath("none.csv"), "Cannot open F: there is no such file."},
      {big.fileName(),
       "Cannot open F: it is 1073741825 bytes, larger than the 1 GiB (1073741824 bytes) this program reads."},
  };
  // The progress function fails the test if it is called, since a refusal has to come before the
  // first chunk. The messages use the given name F, not the path.
  for (const auto& c : refused) {
    EXPECT_FALSE(ReadCsvFile(c.path, "F", error, [&](std::int64_t, std::int64_t) {
      ADD_FAILURE() << "read";
      return true;
    }));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CsvTable, TypesColumnsFromTheirFirstRows) {
  // A column with no value in the first rows takes the kind of its first value; here texts.
  std::string file = "a,b\n";
  // These 1,005 rows have an empty b, so they are left out, and the rows used for typing give b no
  // value to go by.
  for (int r = 0; r < csv::kSampleRows + 5; ++r)
    file += std::to_string(r) + ",\n";
  file += "7,x\n8,y\n";
  std::string error;
  auto table = ReadCsvTable(file, "f.csv", error);
  ASSERT_TRUE(table) << error;
  // Column a shows 7 and 8 alone: the numbers of the rows left out are dropped with them.
  EXPECT_EQ(Describe(*table), "sep ,, header, 2 rows, 1005 left out | a # 7 8 | b $ x y");
  // The first value, x, has already made b a column of texts, so this 2 is kept as a text and not
  // refused or read as a number.
  file += "9,2\n";  // a label like the others
  table = ReadCsvTable(file, "f.csv", error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->columns[1].texts, (std::vector<std::string>{"x", "y", "2"}));
}

TEST(CsvTable, ManyTextsAreNotKept) {
  // A text column of more values than classes may have is read to the end, its values dropped.
  std::string file = "name,v\n";
  // The bound is inclusive: p0 to p100 are 101 distinct names, one more than classes may have.
  for (int r = 0; r <= csv::kMaxClasses; ++r)
    file += "p" + std::to_string(r) + "," + std::to_string(r) + "\n";
  std::string error;
  const auto table = ReadCsvTable(file + "\xff,1\n", "f.csv", error);
  EXPECT_FALSE(table);
  EXPECT_EQ(error, "f.csv, line 103, column 1 (\"name\"): the text is not UTF-8; save the file as UTF-8.");
  const auto kept = ReadCsvTable(file, "f.csv", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(kept->rows, 101);
  EXPECT_TRUE(kept->columns[0].many_texts);
  // Both vectors must be empty, as codes without their texts would point at nothing.
  EXPECT_TRUE(kept->columns[0].texts.empty() && kept->columns[0].codes.empty());
  // Dropping one column's values leaves the rows and the other columns whole.
  EXPECT_EQ(kept->columns[1].numbers.size(), 101u);
  // Exactly as many values as classes may have are kept.
  const auto hundred = ReadCsvTable(file.substr(0, file.rfind("p100")), "f.csv", error);
  ASSERT_TRUE(hundred) << error;
  // Cutting at the last "p100" removes the final row, which leaves p0 to p99: exactly 100 values,
  // still within the limit.
  EXPECT_FALSE(hundred->columns[0].many_texts);
  EXPECT_EQ(hundred->columns[0].texts.size(), 100u);
}

TEST(CsvTable, Notices) {
  std::string error;
  // The row ";3" lacks its first cell and is left out, which gives the singular "1 row"; "1,5"
  // between semicolons gives the decimal comma.
  auto table = ReadCsvTable("a;b\n1,5;2\n;3\n", "f.csv", error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(CsvNotices(*table),
            (std::vector<std::string>{
                "1 row with missing values left out.",
                "The numbers are written with a decimal comma (5,1 for 5.1) and were read so."}));
  std::string file = "a,b\n";
  // Above a thousand, so that the count in the notice shows its thousands separator. The single
  // full row added after the loop keeps the table from being refused for having no rows.
  for (int r = 0; r < 1234; ++r)
    file += "1,NA\n";
  table = ReadCsvTable(file + "1,2\n", "f.csv", error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(CsvNotices(*table), std::vector<std::string>{"1,234 rows with missing values left out."});
  table = ReadCsvTable("a,b\n1,2\n", "f.csv", error);
  ASSERT_TRUE(table) << error;
  EXPECT_TRUE(CsvNotices(*table).empty());
}

// The written text is compared first, then read again and compared as a table, so a change of form
// passes only if it keeps the values. With a decimal comma, 3 is written "3,0" and reads back as
// 3. When the separator is a comma too, numbers are quoted, or "5,1" would split into two cells.
TEST(CsvTable, WritesWhatReadsBack) {
  const std::vector<Case> cases = {
      {"header, texts with quotes and separators", "n,t\n1.5,\"a, \"\"b\"\"\"\n-2e-7,\"x\ny\"\n3,a\n",
       "\"n\",\"t\"\n1.5,\"a, \"\"b\"\"\"\n-2e-07,\"x\ny\"\n3,\"a\"\n"},
      {"no header, tab", "1\t2\n3\t4\n", "1\t2\n3\t4\n"},
      {"decimal comma with semicolons", "x;y\n5,1;3\n", "\"x\";\"y\"\n5,1;3,0\n"},
      {"decimal comma with commas", "x,y\n\"5,1\",\"1e20\"\n", "\"x\",\"y\"\n\"5,1\",\"1,0e+20\"\n"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto table = ReadCsvTable(c.input, "f.csv", error);
    ASSERT_TRUE(table) << c.what << ": " << error;
    const std::string written = WriteCsvTable(*table);
    EXPECT_EQ(written, c.said) << c.what;
    const auto again = ReadCsvTable(written, "f.csv", error);
    ASSERT_TRUE(again) << c.what << ": " << error;
    EXPECT_EQ(Describe(*again), Describe(*table)) << c.what;
  }
}

// An example file, read as the Lab reads a file: through a source, with its size.
std::optional<CsvTable> ReadExample(const std::string& name, std::string& error) {
  const std::string path = std::string(BW_EXAMPLES_DIR) + "/" + name;
  // The pointer closes the file on each way out of the function and does nothing when the open
  // failed. Binary mode keeps line ends and byte counts as they are in the file.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::fseek(file.get(), 0, SEEK_END);
  // Taken at the end of the file; the seek back to the start has to follow, or the first read
  // would find nothing left.
  const std::int64_t size = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_SET);
  // Captures the file by reference, which holds because the reading is over before this function
  // returns.
  const CsvSource source = [&](char* into, std::int64_t room) -> std::int64_t {
    const std::size_t n = std::fread(into, 1, static_cast<std::size_t>(room), file.get());
    // A short count from fread can mean the end or a failure. ferror tells them apart: a failure
    // becomes -1, which stops the reading, and the end gives 0.
    return std::ferror(file.get()) ? -1 : static_cast<std::int64_t>(n);
  };
  return ReadCsvTable(source, size, name, error);
}

TEST(CsvTable, Iris) {
  std::string error;
  const auto iris = ReadExample("iris.csv", error);
  ASSERT_TRUE(iris) << error;
  // ASSERT on the counts, because the fixed indices below would otherwise read outside the
  // vectors.
  ASSERT_EQ(iris->rows, 150);
  ASSERT_EQ(iris->columns.size(), 5u);
  EXPECT_TRUE(iris->header);
  EXPECT_TRUE(CsvNotices(*iris).empty());
  const CsvColumn& species = iris->columns[4];
  EXPECT_EQ(species.name, "species");
  // The order matters as well as the names: the loop below uses the place in this list as the
  // expected code and as the row of sums.
  ASSERT_EQ(species.texts, (std::vector<std::string>{"setosa", "versicolor", "virginica"}));
  // Fifty of each, in blocks; the sums of each measurement over each species (cm).
  const double sums[3][4] = {
      {250.3, 171.4, 73.1, 12.3}, {296.8, 138.5, 213.0, 66.3}, {329.4, 148.7, 277.6, 101.3}};
  for (std::size_t k = 0; k < 3; ++k) {
    // Class k fills rows 50k to 50k + 49, so class 1 is rows 50 to 99; the message counts rows
    // from 1.
    for (std::size_t r = 50 * k; r < 50 * k + 50; ++r)
      EXPECT_EQ(species.codes[r], k) << "row " << r + 1;
    for (std::size_t c = 0; c < 4; ++c) {
      // Summed in double so that the additions add next to no rounding. A float below 8 is off by
      // at most about 2.4e-7, fifty of them by 1.2e-5, well inside the 1e-4 allowed.
      double sum = 0;
      for (std::size_t r = 50 * k; r < 50 * k + 50; ++r)
        sum += iris->columns[c].numbers[r];
      EXPECT_NEAR(sum, sums[k][c], 1e-4) << iris->columns[c].name << ", " << species.texts[k];
    }
  }
  // Rows 35 and 38 as in Fisher's paper.
  const auto row = [&](std::size_t r) {
    // Takes the row number counted from 1, hence r - 1 for the index.
    return std::vector<float>{iris->columns[0].numbers[r - 1], iris->columns[1].numbers[r - 1],
                              iris->columns[2].numbers[r - 1], iris->columns[3].numbers[r - 1]};
  };
  // Compared exactly: the reader has to round each decimal to the same float as the compiler does
  // for the literal.
  EXPECT_EQ(row(35), (std::vector<float>{4.9f, 3.1f, 1.5f, 0.2f}));
  EXPECT_EQ(row(38), (std::vector<float>{4.9f, 3.6f, 1.4f, 0.1f}));
  // Checks the reader's result against the column typing: a text column with three values is a
  // target of classes, a measurement a target of values.
  EXPECT_EQ(UseOf(species).target, TargetUse::kClasses);
  EXPECT_EQ(UseOf(iris->columns[0]).target, TargetUse::kValues);
}

TEST(CsvTable, Pendulum) {
  std::string error;
  const auto pendulum = ReadExample("pendulum.csv", error);
  // Stops here with the reader's message if there is no table, as the lines below dereference it.
  ASSERT_TRUE(pendulum) << error;
  EXPECT_EQ(pendulum->rows, 200);
  ASSERT_EQ(pendulum->columns.size(), 3u);
  EXPECT_EQ(pendulum->columns[2].name, "period_s");
  // An exact match with the float literal again, on the first row of the first and last columns,
  // so swapped columns or a lost first row would show.
  EXPECT_EQ(pendulum->columns[0].numbers.front(), 1.152f);
  EXPECT_EQ(pendulum->columns[2].numbers.front(), 2.279f);
  EXPECT_EQ(UseOf(pendulum->columns[2]).target, TargetUse::kValues);
}

}  // namespace
}  // namespace bw
