#include "session/csv_table.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <QByteArrayView>
#include <QLocale>
#include <QString>

#include "runtime/shown_text.h"
#include "session/csv_limits.h"
#include "session/file_io.h"

namespace bw {
namespace {

// The buffer grows to hold one whole row: the widest row of the longest cells fits, with room for
// the quotes and blanks around them.
constexpr std::size_t kFirstBuffer = std::size_t{1} << 20;
constexpr std::size_t kMaxBuffer = std::size_t{8} << 20;
constexpr std::int64_t kChunk = std::int64_t{1} << 20;  // bytes a file is read in at a time
static_assert(kMaxBuffer > std::size_t{csv::kMaxColumns} * (csv::kMaxCellBytes + 3) + 2);

// Rows looked at to choose the separator.
constexpr int kSeparatorRows = 100;

std::string Count(std::int64_t n) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(n)).toStdString();
}

// A cell as a message quotes it: on one line and harmless to a terminal.
std::string Shown(std::string_view cell) {
  return "\"" + ShownText(cell) + "\"";
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
    t.remove_suffix(1);
  return t;
}

bool IsMissing(std::string_view t) {
  if (t.empty() || t == "NA") return true;
  if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
  return t.size() == 3 && (t[0] | 0x20) == 'n' && (t[1] | 0x20) == 'a' && (t[2] | 0x20) == 'n';
}

// The text of a quoted cell whose doubled quotes are still doubled, written into `scratch`.
std::string_view Unescaped(std::string_view raw, std::string& scratch) {
  scratch.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    scratch += raw[i];
    if (raw[i] == '"') ++i;
  }
  return scratch;
}

enum class NumberRead { kNumber, kMissing, kText, kPointInComma, kBeyondRange, kInfinite };

// Whether a decimal number too large or too small for a double is too large: the power of ten of
// its first significant digit, plus its exponent, is positive.
bool Huge(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  std::int64_t power = 0;  // the power of ten of the first significant digit, before the exponent
  bool significant = false;
  bool point = false;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.' || t[i] == ',') {
      point = true;
    } else if (!significant) {
      if (t[i] != '0')
        significant = true, power = point ? power - 1 : 0;
      else if (point)
        --power;
    } else if (!point) {
      ++power;
    }
  }
  std::int64_t exponent = 0;
  if (i < t.size()) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    for (; i < t.size(); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (t[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return significant && power + exponent > 0;
}

// Reads a trimmed cell as a number: the whole text one decimal number, with a point, or with a
// comma when decimal_comma (then a point is refused). A leading plus is allowed; NaN is missing.
NumberRead ReadNumber(std::string_view t, bool decimal_comma, float& value, std::string& scratch) {
  if (IsMissing(t)) return NumberRead::kMissing;
  if (t.size() > 1 && t[0] == '+' && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
  if (decimal_comma) {
    const std::size_t comma = t.find(',');
    if (comma != std::string_view::npos) {
      if (t.find('.') != std::string_view::npos) return NumberRead::kText;
      scratch.assign(t);
      scratch[comma] = '.';
      t = scratch;
    } else if (t.find('.') != std::string_view::npos) {
      float ignored = 0;
      const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), ignored);
      return end == t.data() + t.size() ? NumberRead::kPointInComma : NumberRead::kText;
    }
  }
  const char* const end = t.data() + t.size();
  const auto [stop, error] = std::from_chars(t.data(), end, value);
  if (stop != end) return NumberRead::kText;
  if (error == std::errc::result_out_of_range) {
    // Beyond the float range either way: too large is refused, too small is 0 (or the nearest
    // subnormal float).
    double wide = 0;
    const auto [wide_stop, wide_error] = std::from_chars(t.data(), end, wide);
    const bool huge = wide_error == std::errc() ? std::fabs(wide) > FLT_MAX : Huge(t);
    if (huge) return NumberRead::kBeyondRange;
    value = wide_error == std::errc() ? static_cast<float>(wide) : (t.front() == '-' ? -0.0f : 0.0f);
    return NumberRead::kNumber;
  }
  if (error != std::errc()) return NumberRead::kText;
  if (std::isnan(value)) return NumberRead::kMissing;
  if (std::isinf(value)) return NumberRead::kInfinite;
  return NumberRead::kNumber;
}

// A cell of the sample: what it could be.
enum class CellClass { kMissing, kInteger, kPoint, kComma, kText };

CellClass Classify(std::string_view t, std::string& scratch) {
  float ignored = 0;
  const bool comma = t.find(',') != std::string_view::npos;
  const NumberRead read = ReadNumber(t, comma, ignored, scratch);
  if (read == NumberRead::kMissing) return CellClass::kMissing;
  if (read == NumberRead::kText || read == NumberRead::kPointInComma) return CellClass::kText;
  if (comma) return CellClass::kComma;
  return t.find('.') != std::string_view::npos ? CellClass::kPoint : CellClass::kInteger;
}

// One cell as the splitter finds it.
struct Field {
  const char* data = nullptr;  // its bytes in the buffer, without surrounding quotes
  std::size_t size = 0;
  bool quoted = false;
  bool escaped = false;  // quoted with quotes inside, which are still doubled
};

enum class Split { kRecord, kMore, kZeroByte, kOpenQuote, kAfterQuote, kTooManyFields };

// Splits records into fields at one separator.
class Splitter {
 public:
  explicit Splitter(char separator) : separator_(separator) {
    for (const char c : {separator, '\n', '\r', '\0'})
      stops_[static_cast<unsigned char>(c)] = true;
  }

  // Splits the record that starts at p. `last`: nothing follows `end`, so the record ends there.
  // On kRecord, `next` is where the next record starts; `breaks` counts the line breaks passed,
  // inside quotes and the one ending the record (on an error, those before the faulty field, which
  // is the last of `fields` or the one after them). A record of more than kMaxColumns fields is
  // refused.
  Split Record(const char* p, const char* const end, bool last, std::vector<Field>& fields, const char*& next,
               int& breaks) const {
    fields.clear();
    breaks = 0;
    for (;;) {
      if (fields.size() == static_cast<std::size_t>(csv::kMaxColumns)) return Split::kTooManyFields;
      const char* q = p;
      while (q < end && *q == ' ')
        ++q;
      if (q < end && *q == '"') {
        const char* const start = ++q;
        Field field{start, 0, true, false};
        int inside = 0;
        for (;; ++q) {
          if (q == end) return last ? Split::kOpenQuote : Split::kMore;
          if (*q == '"') {
            if (q + 1 == end && !last) return Split::kMore;
            if (q + 1 == end || q[1] != '"') break;
            field.escaped = true;
            ++q;
          } else if (*q == '\n') {
            ++inside;
          } else if (*q == '\r') {
            if (q + 1 == end && !last) return Split::kMore;
            if (q + 1 == end || q[1] != '\n') ++inside;
          } else if (*q == '\0') {
            return Split::kZeroByte;
          }
        }
        field.size = static_cast<std::size_t>(q - start);
        fields.push_back(field);
        breaks += inside;
        for (++q; q < end && *q == ' ';)
          ++q;
        p = q;
        if (p < end && !stops_[static_cast<unsigned char>(*p)]) return Split::kAfterQuote;
      } else {
        q = p;
        while (q < end && !stops_[static_cast<unsigned char>(*q)])
          ++q;
        fields.push_back(Field{p, static_cast<std::size_t>(q - p), false, false});
        p = q;
      }
      if (p == end) {
        if (!last) return Split::kMore;
        next = p;
        return Split::kRecord;
      }
      if (*p == '\0') return Split::kZeroByte;
      if (*p == separator_) {
        ++p;
        continue;
      }
      if (*p == '\r') {
        if (p + 1 == end && !last) return Split::kMore;
        if (p + 1 < end && p[1] == '\n') ++p;
      }
      next = p + 1;
      ++breaks;
      return Split::kRecord;
    }
  }

  char separator() const { return separator_; }

 private:
  char separator_;
  std::array<bool, 256> stops_{};  // the bytes that end an unquoted field
};

// A line of blanks or nothing, or of empty cells alone (",,,", as spreadsheets write empty rows):
// no row at all.
bool Blank(const std::vector<Field>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const Field& f) {
    return !f.quoted && Trim({f.data, f.size}).empty();
  });
}

// What the sample says of one column.
struct ColumnSample {
  std::array<int, 5> cells{};   // cells of each CellClass
  std::int64_t point_line = 0;  // the first line with a decimal point in this column, 0 if none
  std::int64_t comma_line = 0;  // the first line with a decimal comma, 0 if none
  std::string point_cell, comma_cell;
  bool repeats_first = false;  // a later row holds the first row's cell
  int Count(CellClass c) const { return cells[static_cast<std::size_t>(c)]; }
};

// The reading state of one column.
struct Work {
  enum class Kind { kUndecided, kNumbers, kTexts } kind = Kind::kUndecided;
  // Texts: each distinct value's index.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> index;
  float value = 0;            // this row's number
  std::uint32_t code = 0;     // this row's text, kNew for one not seen before
  std::string_view new_text;  // that text when new
  std::string scratch;        // an unescaped text of this row
  std::int64_t missing = 0;   // rows this column left out
};
constexpr std::uint32_t kNew = 0xffffffff;

// A small file gets a small buffer.
std::size_t FirstBuffer(std::int64_t size) {
  if (size < 0 || size >= static_cast<std::int64_t>(kFirstBuffer)) return kFirstBuffer;
  return std::max<std::size_t>(static_cast<std::size_t>(size) + 1, 4096);
}

class Reader {
 public:
  Reader(const CsvSource& source, std::int64_t size, std::string_view name)
      : source_(source), size_(size), name_(name), buffer_(FirstBuffer(size)) {}

  std::optional<CsvTable> Read(std::string& error);

 private:
  // Reads one more chunk after the unread bytes, growing the buffer when a row fills it.
  bool Fill();
  // Reads until the buffer is full or the file ends.
  bool FillSample();
  bool CheckEncoding();
  void ChooseSeparator();
  bool Sample();
  bool ReadRows();
  bool Header(const std::vector<Field>& fields, std::int64_t line);
  bool Row(const std::vector<Field>& fields, std::int64_t line);
  bool Commit();
  bool Finish(CsvTable& table);

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  std::string At(std::int64_t line) const { return name_ + ", line " + std::to_string(line); }
  std::string At(std::int64_t line, std::size_t column) const;
  std::string ColumnName(std::size_t column) const;
  bool SplitFailure(Split split, const std::vector<Field>& fields, std::int64_t line);

  const CsvSource& source_;
  std::int64_t size_;
  std::string name_;
  std::string error_;

  std::vector<char> buffer_;  // grows to kMaxBuffer
  std::size_t begin_ = 0;     // the first unread byte
  std::size_t end_ = 0;       // past the last byte read
  bool eof_ = false;
  std::int64_t read_ = 0;  // bytes read from the source
  std::int64_t line_ = 1;  // the line at begin_

  Splitter splitter_{','};
  std::vector<Field> fields_;
  std::size_t columns_ = 0;
  bool header_ = false;
  bool decimal_comma_ = false;
  std::int64_t reserve_ = 0;  // rows to allocate at once
  std::vector<std::string> names_;
  std::vector<Work> work_;
  std::vector<CsvColumn> out_;
  std::int64_t rows_ = 0;
  std::int64_t left_out_ = 0;
  std::string scratch_;
};

std::string Reader::ColumnName(std::size_t column) const {
  std::string text = "column " + std::to_string(column + 1);
  if (header_ && column < names_.size()) text += " (" + Shown(names_[column]) + ")";
  return text;
}

std::string Reader::At(std::int64_t line, std::size_t column) const {
  return At(line) + ", " + ColumnName(column);
}

bool Reader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    if (buffer_.size() >= kMaxBuffer) {
      // The row does not fit: it breaks a limit.
      const char* next = nullptr;
      int breaks = 0;
      const Split split =
          splitter_.Record(buffer_.data(), buffer_.data() + end_, true, fields_, next, breaks);
      if (split == Split::kTooManyFields)
        return Fail(At(line_) + " has more than " + Count(csv::kMaxColumns) +
                    " cells; the Lab reads at most " + Count(csv::kMaxColumns) + " columns.");
      return Fail(At(line_ + breaks) + " holds a cell longer than " + Count(csv::kMaxCellBytes) +
                  " bytes, the longest a cell may be.");
    }
    buffer_.resize(std::min(buffer_.size() * 2, kMaxBuffer));
  }
  const std::int64_t got = source_(buffer_.data() + end_, static_cast<std::int64_t>(buffer_.size() - end_));
  if (got < 0) return Fail("Reading " + name_ + " was stopped.");
  if (got == 0) {
    eof_ = true;
    return true;
  }
  end_ +=
      static_cast<std::size_t>(std::min<std::int64_t>(got, static_cast<std::int64_t>(buffer_.size() - end_)));
  read_ += got;
  if (read_ > csv::kMaxFileBytes)
    return Fail(name_ + " is larger than " + Count(csv::kMaxFileBytes) +
                " bytes (1 GiB), the largest file the Lab reads.");
  return true;
}

bool Reader::FillSample() {
  // A full buffer, and a few whole rows even when a row is longer than the first buffer.
  const auto line_ends = [&] {
    return std::count_if(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end_),
                         [](char c) { return c == '\n' || c == '\r'; });
  };
  while (!eof_ && (end_ < buffer_.size() || (buffer_.size() < kMaxBuffer && line_ends() < 3))) {
    if (!Fill()) return false;
  }
  return true;
}

bool Reader::CheckEncoding() {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(buffer_[k]); };
  if (end_ >= 2 && ((byte(0) == 0xff && byte(1) == 0xfe) || (byte(0) == 0xfe && byte(1) == 0xff)))
    return Fail(name_ +
                " is in UTF-16 (it starts with a UTF-16 byte-order mark); the Lab reads UTF-8: save it as "
                "UTF-8 CSV.");
  if (end_ >= 2 && (byte(0) == 0) != (byte(1) == 0))
    return Fail(
        name_ +
        " looks like UTF-16 text (every other byte is zero); the Lab reads UTF-8: save it as UTF-8 CSV.");
  if (end_ >= 3 && byte(0) == 0xef && byte(1) == 0xbb && byte(2) == 0xbf) begin_ = 3;
  return true;
}

void Reader::ChooseSeparator() {
  // The separator that splits the most rows into the same number of cells, at least two, with
  // quotes only around cells (a wrong separator splits quoted cells, leaving stray quotes); a tie
  // goes to the rarer character, since a tab or semicolon file often holds commas (decimal commas).
  double best_share = 0;
  char best = ',';
  for (const char separator : {'\t', ';', ','}) {
    const Splitter splitter(separator);
    std::vector<int> counts;
    const char* p = buffer_.data() + begin_;
    const char* const end = buffer_.data() + end_;
    bool broken = false;
    while (counts.size() < kSeparatorRows && p < end) {
      const char* next = nullptr;
      int breaks = 0;
      const Split split = splitter.Record(p, end, eof_, fields_, next, breaks);
      if (split == Split::kMore) break;
      if (split != Split::kRecord) {
        broken = true;
        break;
      }
      if (!Blank(fields_)) {
        const bool stray_quote = std::any_of(fields_.begin(), fields_.end(), [](const Field& f) {
          return !f.quoted && std::memchr(f.data, '"', f.size) != nullptr;
        });
        counts.push_back(stray_quote ? 0 : static_cast<int>(fields_.size()));
      }
      p = next;
    }
    if (counts.empty()) continue;
    std::vector<int> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    int mode = 0, most = 0;
    for (std::size_t i = 0; i < sorted.size();) {
      std::size_t j = i;
      while (j < sorted.size() && sorted[j] == sorted[i])
        ++j;
      if (static_cast<int>(j - i) > most) most = static_cast<int>(j - i), mode = sorted[i];
      i = j;
    }
    if (mode < 2) continue;
    const double share = static_cast<double>(most) / static_cast<double>(counts.size() + (broken ? 1 : 0));
    if (share > best_share) best_share = share, best = separator;
  }
  splitter_ = Splitter(best);
}

// Looks at the first rows: the decimal separator, each column's kind, whether the first row is a
// header, and how many rows to allocate.
bool Reader::Sample() {
  const char* p = buffer_.data() + begin_;
  const char* const end = buffer_.data() + end_;
  std::vector<std::string> first;  // the first row's trimmed cells
  std::vector<CellClass> first_class;
  std::vector<ColumnSample> columns;
  std::int64_t line = line_;
  int rows = 0;  // rows after the first
  const char* sampled_end = p;
  while (rows < csv::kSampleRows && p < end) {
    const char* next = nullptr;
    int breaks = 0;
    if (splitter_.Record(p, end, eof_, fields_, next, breaks) != Split::kRecord) break;
    const std::int64_t at = line;
    line += breaks;
    p = next;
    if (Blank(fields_)) continue;
    sampled_end = p;
    if (first.empty() && columns.empty()) {
      columns.resize(fields_.size());
      for (const Field& f : fields_) {
        first.emplace_back(Trim({f.data, f.size}));
        first_class.push_back(f.escaped ? CellClass::kText : Classify(first.back(), scratch_));
      }
      continue;
    }
    if (fields_.size() != columns.size()) continue;
    ++rows;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Field& f = fields_[c];
      const std::string_view cell = Trim({f.data, f.size});
      const CellClass kind = f.escaped ? CellClass::kText : Classify(cell, scratch_);
      ColumnSample& s = columns[c];
      ++s.cells[static_cast<std::size_t>(kind)];
      if (kind == CellClass::kPoint && s.point_line == 0) s.point_line = at, s.point_cell = cell;
      if (kind == CellClass::kComma && s.comma_line == 0) s.comma_line = at, s.comma_cell = cell;
      if (cell == first[c]) s.repeats_first = true;
    }
  }
  // One row alone is its own sample.
  if (rows == 0) {
    for (std::size_t c = 0; c < columns.size(); ++c)
      ++columns[c].cells[static_cast<std::size_t>(first_class[c])];
  }

  // A decimal comma when a number column writes one, and none writes a decimal point.
  const auto count = [](const ColumnSample& s, CellClass c) { return s.Count(c); };
  int comma_column = -1, point_column = -1;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnSample& s = columns[c];
    const int integers = count(s, CellClass::kInteger), points = count(s, CellClass::kPoint),
              commas = count(s, CellClass::kComma), texts = count(s, CellClass::kText);
    if (commas > 0 && integers + commas > points + texts && comma_column < 0)
      comma_column = static_cast<int>(c);
    if (points > 0 && integers + points > commas + texts && point_column < 0)
      point_column = static_cast<int>(c);
  }
  decimal_comma_ = comma_column >= 0;
  std::vector<Work::Kind> kinds(columns.size(), Work::Kind::kUndecided);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnSample& s = columns[c];
    const int integers = count(s, CellClass::kInteger), points = count(s, CellClass::kPoint),
              commas = count(s, CellClass::kComma), texts = count(s, CellClass::kText);
    const int numbers = integers + (decimal_comma_ ? commas : points);
    const int others = texts + (decimal_comma_ ? points : commas);
    // A tie goes to numbers, so that a stray text is said rather than made a label.
    if (numbers + others > 0) kinds[c] = numbers >= others ? Work::Kind::kNumbers : Work::Kind::kTexts;
  }

  // The first row is a header when it has a text above numbers; else when it has no number above
  // numbers, and texts not seen again below.
  const auto number_in_mode = [&](CellClass c) {
    return c == CellClass::kInteger || c == (decimal_comma_ ? CellClass::kComma : CellClass::kPoint);
  };
  bool text_over_numbers = false, number_over_numbers = false, texts = false, repeated = false;
  for (std::size_t c = 0; c < first.size(); ++c) {
    if (first_class[c] == CellClass::kMissing) continue;
    if (number_in_mode(first_class[c])) {
      if (kinds[c] == Work::Kind::kNumbers) number_over_numbers = true;
      continue;
    }
    texts = true;
    if (kinds[c] == Work::Kind::kNumbers) text_over_numbers = true;
    if (columns[c].repeats_first) repeated = true;
  }
  header_ = text_over_numbers || (texts && !repeated && !number_over_numbers);

  if (comma_column >= 0 && point_column >= 0) {
    // Said once the header has named the columns.
    names_.clear();
    if (header_) names_ = first;
    const ColumnSample& a = columns[static_cast<std::size_t>(comma_column)];
    const ColumnSample& b = columns[static_cast<std::size_t>(point_column)];
    return Fail(name_ + ": " + ColumnName(static_cast<std::size_t>(comma_column)) +
                " writes numbers with a decimal comma (" + Shown(a.comma_cell) + " on line " +
                std::to_string(a.comma_line) + ") and " + ColumnName(static_cast<std::size_t>(point_column)) +
                " with a decimal point (" + Shown(b.point_cell) + " on line " + std::to_string(b.point_line) +
                "); a file uses one decimal separator.");
  }

  work_ = std::vector<Work>(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c)
    work_[c].kind = kinds[c];

  // Rows to allocate: the file's size over the sample's bytes a row.
  const std::int64_t sampled_bytes = sampled_end - (buffer_.data() + begin_);
  if (size_ > 0 && sampled_bytes > 0 && rows > 0) {
    const double per_row = static_cast<double>(sampled_bytes) / (rows + 1);
    const double estimate = static_cast<double>(size_) / per_row;
    reserve_ = static_cast<std::int64_t>(std::min(estimate * 1.02 + 16, static_cast<double>(csv::kMaxRows)));
  }
  return true;
}

bool Reader::SplitFailure(Split split, const std::vector<Field>& fields, std::int64_t line) {
  const std::size_t column = fields.empty() ? 0 : fields.size() - 1;
  switch (split) {
    case Split::kZeroByte:
      return Fail(At(line) + " holds a zero byte: the file holds binary data, not text.");
    case Split::kOpenQuote:
      return Fail(At(line) + ": a quoted cell is still open at the end of the file.");
    case Split::kAfterQuote:
      return Fail(At(line, column) +
                  ": text follows the closing quote; a quote inside a quoted cell is written twice (\"\").");
    case Split::kTooManyFields:
      if (columns_ > 0)
        return Fail(At(line) + " has more than " + Count(csv::kMaxColumns) +
                    " cells where the first row has " + Count(static_cast<std::int64_t>(columns_)) + ".");
      return Fail(At(line) + " has more than " + Count(csv::kMaxColumns) + " cells; the Lab reads at most " +
                  Count(csv::kMaxColumns) + " columns.");
    default:
      return Fail(At(line) + " cannot be read.");
  }
}

bool Reader::Header(const std::vector<Field>& fields, std::int64_t line) {
  names_.clear();
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const Field& f = fields[c];
    if (f.size > static_cast<std::size_t>(csv::kMaxCellBytes))
      return Fail(At(line) + ", column " + std::to_string(c + 1) + " holds a cell longer than " +
                  Count(csv::kMaxCellBytes) + " bytes, the longest a cell may be.");
    std::string_view text = Trim({f.data, f.size});
    if (f.escaped) text = Unescaped(text, scratch_);
    if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8())
      return Fail(At(line) + ", column " + std::to_string(c + 1) +
                  ": the text is not UTF-8; save the file as UTF-8.");
    names_.emplace_back(text.empty() ? "column " + std::to_string(c + 1) : std::string(text));
  }
  for (std::size_t a = 0; a < names_.size(); ++a) {
    for (std::size_t b = a + 1; b < names_.size(); ++b) {
      if (names_[a] == names_[b])
        return Fail(At(line) + ": columns " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                    " are both named " + Shown(names_[a]) + "; each column needs a name of its own.");
    }
  }
  return true;
}

bool Reader::Row(const std::vector<Field>& fields, std::int64_t line) {
  if (fields.size() != columns_)
    return Fail(At(line) + " has " + Count(static_cast<std::int64_t>(fields.size())) +
                (fields.size() == 1 ? " cell" : " cells") + " where the " +
                (header_ ? "header" : "first row") + " has " + Count(static_cast<std::int64_t>(columns_)) +
                ".");
  bool missing = false;
  for (std::size_t c = 0; c < columns_; ++c) {
    const Field& f = fields[c];
    Work& w = work_[c];
    if (f.size > static_cast<std::size_t>(csv::kMaxCellBytes))
      return Fail(At(line, c) + " holds a cell longer than " + Count(csv::kMaxCellBytes) +
                  " bytes, the longest a cell may be.");
    const std::string_view cell = Trim({f.data, f.size});
    if (w.kind == Work::Kind::kUndecided) {
      // A column with no value in the sample takes the kind of its first value.
      if (IsMissing(cell)) {
        ++w.missing;
        missing = true;
        continue;
      }
      const CellClass kind = f.escaped ? CellClass::kText : Classify(cell, scratch_);
      const bool number =
          kind == CellClass::kInteger || kind == CellClass::kPoint || kind == CellClass::kComma;
      w.kind = number ? Work::Kind::kNumbers : Work::Kind::kTexts;
      out_[c].kind = number ? ColumnKind::kNumbers : ColumnKind::kTexts;
    }
    if (w.kind == Work::Kind::kNumbers) {
      const NumberRead read =
          f.escaped ? NumberRead::kText : ReadNumber(cell, decimal_comma_, w.value, scratch_);
      if (read == NumberRead::kNumber) continue;
      if (read == NumberRead::kMissing) {
        ++w.missing;
        missing = true;
        continue;
      }
      const std::string_view shown = f.escaped ? Unescaped(cell, scratch_) : cell;
      if (read == NumberRead::kText &&
          !QByteArrayView(shown.data(), static_cast<qsizetype>(shown.size())).isValidUtf8())
        return Fail(At(line, c) + ": the text is not UTF-8; save the file as UTF-8.");
      switch (read) {
        case NumberRead::kPointInComma:
          return Fail(At(line, c) + ": " + Shown(shown) +
                      " has a decimal point, but the numbers of this file are written with a decimal comma.");
        case NumberRead::kBeyondRange:
          return Fail(At(line, c) + ": " + Shown(shown) +
                      " is beyond the single-precision range (about ±3.4e38) that the Lab stores.");
        case NumberRead::kInfinite:
          return Fail(At(line, c) + ": " + Shown(shown) + " is not a finite number.");
        default:
          return Fail(At(line, c) + ": " + Shown(shown) + " is not a number, in a column of numbers.");
      }
    }
    if (IsMissing(cell)) {
      ++w.missing;
      missing = true;
      continue;
    }
    const std::string_view text = f.escaped ? Unescaped(cell, w.scratch) : cell;
    if (out_[c].many_texts) {
      if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8())
        return Fail(At(line, c) + ": the text is not UTF-8; save the file as UTF-8.");
      continue;
    }
    const auto found = w.index.find(text);
    if (found != w.index.end()) {
      w.code = found->second;
      continue;
    }
    if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8())
      return Fail(At(line, c) + ": the text is not UTF-8; save the file as UTF-8.");
    w.code = kNew;
    w.new_text = text;
  }
  if (missing) {
    ++left_out_;
    return true;
  }
  return Commit();
}

bool Reader::Commit() {
  if (rows_ == csv::kMaxRows)
    return Fail(name_ + " has more than " + Count(csv::kMaxRows) + " data rows, the most the Lab reads.");
  ++rows_;
  for (std::size_t c = 0; c < columns_; ++c) {
    Work& w = work_[c];
    CsvColumn& column = out_[c];
    if (w.kind == Work::Kind::kNumbers) {
      column.numbers.push_back(w.value);
      continue;
    }
    if (column.many_texts) continue;
    if (w.code == kNew) {
      if (column.texts.size() == static_cast<std::size_t>(csv::kMaxClasses)) {
        // Too many values to be classes or one-hot inputs: kept no longer.
        column.many_texts = true;
        column.texts = {};
        column.codes = {};
        w.index = {};
        continue;
      }
      w.code = static_cast<std::uint32_t>(column.texts.size());
      column.texts.emplace_back(w.new_text);
      w.index.emplace(column.texts.back(), w.code);
    }
    column.codes.push_back(w.code);
  }
  return true;
}

bool Reader::ReadRows() {
  bool first = true;
  for (;;) {
    if (begin_ == end_) {
      if (eof_) return true;
      if (!Fill()) return false;
      continue;
    }
    const char* next = nullptr;
    int breaks = 0;
    const Split split =
        splitter_.Record(buffer_.data() + begin_, buffer_.data() + end_, eof_, fields_, next, breaks);
    if (split == Split::kMore) {
      if (!Fill()) return false;
      continue;
    }
    if (split != Split::kRecord) return SplitFailure(split, fields_, line_ + breaks);
    const std::int64_t line = line_;
    line_ += breaks;
    begin_ = static_cast<std::size_t>(next - buffer_.data());
    if (Blank(fields_)) continue;
    if (first) {
      first = false;
      columns_ = fields_.size();
      if (columns_ < static_cast<std::size_t>(csv::kMinColumns))
        return Fail(name_ +
                    " has one column; a table needs at least two (inputs and a target), separated by "
                    "commas, semicolons or tabs.");
      if (work_.size() != columns_) work_ = std::vector<Work>(columns_);
      out_ = std::vector<CsvColumn>(columns_);
      for (std::size_t c = 0; c < columns_; ++c) {
        out_[c].kind = work_[c].kind == Work::Kind::kTexts ? ColumnKind::kTexts : ColumnKind::kNumbers;
        if (work_[c].kind == Work::Kind::kNumbers)
          out_[c].numbers.reserve(static_cast<std::size_t>(reserve_));
        if (work_[c].kind == Work::Kind::kTexts) out_[c].codes.reserve(static_cast<std::size_t>(reserve_));
      }
      if (header_) {
        if (!Header(fields_, line)) return false;
        continue;
      }
      for (std::size_t c = 0; c < columns_; ++c)
        names_.push_back("column " + std::to_string(c + 1));
    }
    if (!Row(fields_, line)) return false;
  }
}

bool Reader::Finish(CsvTable& table) {
  if (columns_ == 0) return Fail(name_ + " is empty: it holds no rows.");
  if (rows_ == 0 && left_out_ == 0) return Fail(name_ + " has a header row but no data rows.");
  if (rows_ == 0) {
    std::size_t worst = 0;
    for (std::size_t c = 1; c < columns_; ++c) {
      if (work_[c].missing > work_[worst].missing) worst = c;
    }
    return Fail(name_ + ": every data row has a missing value (" + ColumnName(worst) + " in " +
                Count(work_[worst].missing) + " of " + Count(left_out_) +
                "); nothing is left to learn from.");
  }
  for (std::size_t c = 0; c < columns_; ++c)
    out_[c].name = names_[c];
  table.columns = std::move(out_);
  table.rows = rows_;
  table.rows_left_out = left_out_;
  table.separator = splitter_.separator();
  table.header = header_;
  table.decimal_comma = decimal_comma_;
  return true;
}

std::optional<CsvTable> Reader::Read(std::string& error) {
  CsvTable table;
  const bool ok = [&] {
    if (size_ > csv::kMaxFileBytes)
      return Fail(name_ + " is larger than " + Count(csv::kMaxFileBytes) +
                  " bytes (1 GiB), the largest file the Lab reads.");
    if (!FillSample() || !CheckEncoding()) return false;
    ChooseSeparator();
    if (!Sample()) return false;
    return ReadRows() && Finish(table);
  }();
  if (!ok) {
    error = error_;
    return std::nullopt;
  }
  error.clear();
  return table;
}

}  // namespace

std::optional<CsvTable> ReadCsvTable(const CsvSource& source, std::int64_t size, std::string_view name,
                                     std::string& error) {
  Reader reader(source, size, name);
  return reader.Read(error);
}

std::optional<CsvTable> ReadCsvTable(std::string_view bytes, std::string_view name, std::string& error,
                                     std::int64_t chunk) {
  std::size_t at = 0;
  const CsvSource source = [&](char* into, std::int64_t room) -> std::int64_t {
    const std::size_t n =
        std::min({bytes.size() - at, static_cast<std::size_t>(room), static_cast<std::size_t>(chunk)});
    std::memcpy(into, bytes.data() + at, n);
    at += n;
    return static_cast<std::int64_t>(n);
  };
  return ReadCsvTable(source, static_cast<std::int64_t>(bytes.size()), name, error);
}

std::optional<CsvTable> ReadCsvFile(const QString& path, std::string_view name, std::string& error,
                                    const CsvProgress& progress) {
  QString problem;
  std::optional<FileReader> file = FileReader::Open(path, csv::kMaxFileBytes, problem);
  if (!file) {
    error = "Cannot open " + std::string(name) + ": " + problem.toStdString() + ".";
    return std::nullopt;
  }
  std::int64_t read = 0;
  const CsvSource source = [&](char* into, std::int64_t room) -> std::int64_t {
    const std::int64_t got = file->Read(into, std::min<std::int64_t>(room, kChunk));
    if (got < 0) return got;
    read += got;
    if (progress && got > 0 && !progress(read, file->size())) return -1;
    return got;
  };
  std::optional<CsvTable> table = ReadCsvTable(source, file->size(), name, error);
  if (!table && !file->problem().isEmpty())
    error = "Cannot read " + std::string(name) + ": " + file->problem().toStdString() + ".";
  return table;
}

std::vector<std::string> CsvNotices(const CsvTable& table) {
  std::vector<std::string> notices;
  if (table.rows_left_out > 0)
    notices.push_back(Count(table.rows_left_out) + (table.rows_left_out == 1 ? " row" : " rows") +
                      " with missing values left out.");
  if (table.decimal_comma)
    notices.push_back("The numbers are written with a decimal comma (5,1 for 5.1) and were read so.");
  return notices;
}

std::string WriteCsvTable(const CsvTable& table) {
  std::vector<const CsvColumn*> columns;
  for (const CsvColumn& c : table.columns) {
    if (!c.many_texts) columns.push_back(&c);
  }
  const auto quoted = [](std::string_view text) {
    std::string q = "\"";
    for (const char c : text) {
      q += c;
      if (c == '"') q += '"';
    }
    return q + '"';
  };
  std::string out;
  const auto end_row = [&] {
    if (!out.empty() && out.back() == table.separator) out.back() = '\n';
  };
  if (table.header) {
    for (const CsvColumn* c : columns)
      out += quoted(c->name) + table.separator;
    end_row();
  }
  for (std::int64_t r = 0; r < table.rows; ++r) {
    for (const CsvColumn* c : columns) {
      const std::size_t row = static_cast<std::size_t>(r);
      if (c->kind == ColumnKind::kTexts) {
        out += quoted(c->texts[c->codes[row]]);
      } else {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, c->numbers[row]).ptr;
        std::string number(text, end);
        if (table.decimal_comma) {
          // Every number with its comma, so that the file reads as one with a decimal comma.
          const std::size_t point = number.find('.');
          if (point != std::string::npos) {
            number[point] = ',';
          } else {
            number.insert(std::min(number.find('e'), number.size()), ",0");
          }
          if (table.separator == ',') number = '"' + number + '"';
        }
        out += number;
      }
      out += table.separator;
    }
    end_row();
  }
  return out;
}

}  // namespace bw
