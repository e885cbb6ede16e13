#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace bw {

enum class ColumnKind { kNumbers, kTexts };

// One column of a table read from a CSV file, one entry a kept row.
struct CsvColumn {
  std::string name;  // the header's text, or "column N" (N from 1) without a header
  ColumnKind kind = ColumnKind::kNumbers;
  std::vector<float> numbers;        // kNumbers: each row's value, finite
  std::vector<std::uint32_t> codes;  // kTexts: each row's value as an index into texts
  std::vector<std::string> texts;    // kTexts: the distinct values (UTF-8), in the order they first appear
  bool many_texts = false;           // kTexts with more than csv::kMaxClasses values: codes and texts empty
};

// A whole table: every column has one value for each of its rows.
struct CsvTable {
  std::vector<CsvColumn> columns;  // at least csv::kMinColumns
  std::int64_t rows = 0;           // data rows kept, at least 1
  std::int64_t rows_left_out = 0;  // data rows left out for a missing cell
  char separator = ',';            // ',', ';' or '\t', as found
  bool header = false;             // the first row named the columns
  bool decimal_comma = false;      // the numbers were written with a decimal comma ("5,1")
};

// Gives the next bytes of a file: copies at most `room` bytes to `into` and returns how many, 0 at
// the end. A negative return stops the reading (the caller cancelled, or the file could not be
// read): the reader then gives no table. The caller shows progress from here.
using CsvSource = std::function<std::int64_t(char* into, std::int64_t room)>;

// Reads a whole CSV table in one pass, asking `source` for chunks; `size` is the file's size in
// bytes when known (a larger one than csv::kMaxFileBytes is refused before reading; it also lets
// the columns be allocated once), else -1. `name` is the file's name for the messages.
// Found by looking: the separator (comma, semicolon or tab), a header row, a decimal comma (taken
// when every number column writes one, refused when columns disagree), each column's kind (numbers
// when at least half its sampled values are numbers, else texts). Accepted: UTF-8 with or without a
// byte-order mark, CRLF, LF or CR line ends, quoted fields with doubled quotes, separators and line
// breaks inside; blanks around cells and blank lines are ignored. A row with a missing cell (empty,
// NA, NaN) is left out and counted. Anything else that does not fit (UTF-16, invalid UTF-8, binary
// data, ragged rows, a text in a number column, a number beyond single precision, a limit of
// csv_limits.h) gives no table and one message in `error` naming the file and the line and column.
[[nodiscard]] std::optional<CsvTable> ReadCsvTable(const CsvSource& source, std::int64_t size,
                                                   std::string_view name, std::string& error);

// The same from bytes in memory, handed over `chunk` bytes at a time.
[[nodiscard]] std::optional<CsvTable> ReadCsvTable(std::string_view bytes, std::string_view name,
                                                   std::string& error, std::int64_t chunk = 1 << 20);

// Whether to go on after a chunk: the bytes read so far and the file's size. False cancels.
using CsvProgress = std::function<bool(std::int64_t read, std::int64_t size)>;

// Reads the CSV table in the file at `path` as ReadCsvTable reads one, in chunks of 1 MiB, the file
// opened by FileReader (session/file_io.h): a folder, a named pipe, a device or a file larger than
// csv::kMaxFileBytes is refused with the reason, before anything is read. `name` is the file as the
// messages call it ("Cannot open NAME: it is a folder, not a file."). `progress`, when given, is
// called after each chunk; cancelling gives no table and "Reading NAME was stopped.".
[[nodiscard]] std::optional<CsvTable> ReadCsvFile(const QString& path, std::string_view name,
                                                  std::string& error, const CsvProgress& progress = {});

// The sentences to show after a table was read: the rows left out ("12 rows with missing values
// left out.") and the decimal comma; none for a plain file.
[[nodiscard]] std::vector<std::string> CsvNotices(const CsvTable& table);

// The table as CSV text with its separator and decimal separator, the header row when it had one,
// numbers in their shortest exact form (with a decimal comma, every one with its comma: "3,0"),
// texts quoted. Columns with many_texts, which kept no values, are left out. A table read whole
// into the reader's first look (1,000 rows, 1 MiB) with no row left out reads back as itself.
[[nodiscard]] std::string WriteCsvTable(const CsvTable& table);

}  // namespace bw
