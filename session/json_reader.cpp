/*
 * Turns JSON bytes into checked values and writes values back as JSON text. Parse lets Qt read the
 * document, then Walk goes over the raw bytes again for what Qt's result does not show: repeated
 * keys, and numbers written as negative zeros. The typed readers then take one value each with its
 * path, and the first problem, kept in error_, makes later readings fail. Parse has to come first,
 * because Double looks up paths in the set that Parse fills. For writing, FloatJson and DoubleJson
 * mark a negative zero as false, and JsonText turns those marks into -0.
 */
#include "session/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonParseError>

#include "runtime/shown_text.h"

namespace bw {

namespace {

// A number for a message: whole numbers written whole (9007199254740993 must not look like
// 9.0072e+15, inside a range that ends at 9007199254740992), others in their shortest exact form.
QString NumberText(double d) {
  // The bound keeps a value such as 1e300 from being written out as some 300 digits. Infinity
  // fails the comparison and goes the other way.
  if (d == std::floor(d) && std::fabs(d) < 1e21) return QString::number(d, 'f', 0);
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// A text from the file, as a message quotes it.
QString Shown(const QString& text) {
  return QString::fromStdString(ShownText(text.toStdString()));
}

// This tests single bytes, not grammar: it finds how far a number reaches from a point inside it,
// and would also take in 1-2 as one piece.
bool IsNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// With kNothing, Parse falls through to its general message about invalid JSON.
enum class Beyond { kNothing, kTooSmall, kTooLarge };

// Whether a JSON number is too close to 0 or too large for a double to hold (kNothing also for a
// text that is not a JSON number).
Beyond OutOfRange(std::string_view n) {
  std::size_t i = n.starts_with('-') ? 1 : 0;
  const std::size_t int_begin = i;
  while (i < n.size() && n[i] >= '0' && n[i] <= '9')
    ++i;
  const std::size_t int_end = i;
  // No digits at all, or a leading zero as in 01, is not a JSON number.
  if (int_end == int_begin || (n[int_begin] == '0' && int_end - int_begin > 1)) return Beyond::kNothing;
  std::size_t frac_begin = i, frac_end = i;
  if (i < n.size() && n[i] == '.') {
    frac_begin = ++i;
    while (i < n.size() && n[i] >= '0' && n[i] <= '9')
      ++i;
    frac_end = i;
    if (frac_end == frac_begin) return Beyond::kNothing;
  }
  std::int64_t exponent = 0;
  if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
    ++i;
    const bool negative = i < n.size() && n[i] == '-';
    if (i < n.size() && (n[i] == '-' || n[i] == '+')) ++i;
    if (i == n.size()) return Beyond::kNothing;
    // The cap keeps a long row of exponent digits from overflowing: at most 1'000'000'000 times
    // ten plus 9 is computed, which fits easily.
    for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (n[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  // Something is left over after the number, as in 1-2.
  if (i != n.size()) return Beyond::kNothing;
  // The power of ten of the first digit that is not 0.
  std::optional<std::int64_t> order;
  // In 120 the first digit that counts is at k = 0 of three, so the order is 2.
  for (std::size_t k = int_begin; k < int_end && !order; ++k) {
    if (n[k] != '0') order = static_cast<std::int64_t>(int_end - 1 - k);
  }
  // In 0.0045 it is the third digit after the point, so the order is -3.
  for (std::size_t k = frac_begin; k < frac_end && !order; ++k) {
    if (n[k] != '0') order = -static_cast<std::int64_t>(k - frac_begin + 1);
  }
  if (!order) return Beyond::kNothing;  // a zero is always in range
  // This looks only at the sign of the final power and not at the limits of a double, so it has a
  // meaning just for a number that Qt has already refused. 1e400 gives 0 + 400, too large;
  // 0.001e-400 gives -3 - 400, too small. An ordinary 0.5 would come out as too small.
  return *order + exponent < 0 ? Beyond::kTooSmall : Beyond::kTooLarge;
}

// What Qt's reader does not tell about a text it read: the keys given twice in an object and the
// numbers written as negative zeros, each by its path, and the path of the value at a byte.
struct Walked {
  QString duplicate;             // the path of the first key given twice; empty when none
  QSet<QString> negative_zeros;  // the paths of the numbers written as -0, -0.0, -0e5, …
  QString path;                  // the path of the value where the walk stopped
};

// Walks a JSON text that Qt read without fault up to byte stop (-1: the whole text).
Walked Walk(const QByteArray& data, qsizetype stop) {
  // One frame for each bracket still open, the innermost last.
  struct Frame {
    bool object = false;
    qsizetype index = 0;            // a list's element at hand
    std::vector<std::string> keys;  // an object's keys so far, the last one at hand
  };
  std::vector<Frame> frames;
  // Joins the frames into a path: in {"a":[{"b":1,"c":2}]} the number 2 is at a[0].c. An extra key
  // takes the place of the innermost object's last key, so a repeated b after c is reported as
  // a[0].b and not a[0].c.b.
  const auto path = [&](const std::string* extra_key = nullptr) {
    QString p;
    for (const Frame& f : frames) {
      if (!f.object)
        p = JsonReader::Element(p, f.index);
      else if (!f.keys.empty() && (&f != &frames.back() || !extra_key))
        p = JsonReader::Member(p, f.keys.back().c_str());
    }
    return extra_key ? JsonReader::Member(p, extra_key->c_str()) : p;
  };
  Walked walked;
  const char* const d = data.constData();
  const qsizetype end = stop < 0 ? data.size() : std::min(stop, data.size());
  // Tells a key from a text that is a value: set after { and after a comma in an object, cleared
  // once the key is read.
  bool expect_key = false;
  for (qsizetype i = 0; i < end;) {
    const char c = d[i];
    if (c == '{' || c == '[') {
      frames.emplace_back();
      frames.back().object = c == '{';
      expect_key = c == '{';
      ++i;
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
      ++i;
    } else if (c == ',') {
      // The index moves at the comma, so the first element is 0 without further care.
      if (!frames.empty() && !frames.back().object) ++frames.back().index;
      expect_key = !frames.empty() && frames.back().object;
      ++i;
    } else if (c == '"') {
      qsizetype j = i + 1;
      bool escaped = false;
      while (j < data.size() && d[j] != '"') {
        escaped = escaped || d[j] == '\\';
        // A backslash takes the next byte with it, so an escaped quote does not end the text.
        j += d[j] == '\\' ? 2 : 1;
      }
      // A text that is a value is merely skipped as a whole, so brackets and commas inside it do
      // not count as structure.
      if (expect_key && !frames.empty()) {
        // A key with escapes ("\u0072ounds") is compared as what it stands for.
        std::string key = escaped ? QJsonDocument::fromJson("[" + data.mid(i, j + 1 - i) + "]")
                                        .array()
                                        .at(0)
                                        .toString()
                                        .toStdString()
                                  : std::string(d + i + 1, static_cast<std::size_t>(j - i - 1));
        std::vector<std::string>& keys = frames.back().keys;
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
          // The walk ends at the first repeated key, with path still empty and the negative zeros
          // incomplete.
          walked.duplicate = path(&key);
          return walked;
        }
        keys.push_back(std::move(key));
        expect_key = false;
      }
      i = j + 1;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      qsizetype j = i;
      while (j < data.size() && IsNumberByte(d[j]))
        ++j;
      const std::string_view number(d + i, static_cast<std::size_t>(j - i));
      // The exponent is left out, since it cannot change a zero. What precedes it must consist of
      // minus, 0 and point: -0.00e5 is a negative zero, -0.5 is not.
      const std::size_t digits_end = std::min(number.find_first_of("eE"), number.size());
      if (c == '-' && number.substr(0, digits_end).find_first_not_of("-0.") == std::string_view::npos)
        walked.negative_zeros.insert(path());
      i = j;
    } else {
      // Spaces, colons and the letters of true, false and null are passed one byte at a time.
      ++i;
    }
  }
  // Stopped at a number, the open frames lead to that number. After the whole text every frame is
  // closed and the path is empty.
  walked.path = path();
  return walked;
}

}  // namespace

bool JsonReader::Parse(const QByteArray& data, QJsonObject& top) {
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
  if (parse.error == QJsonParseError::IllegalNumber) {
    // Qt stops at (or within) the number: the whole of it, and where it stands.
    qsizetype begin = std::min<qsizetype>(parse.offset, data.size()), end = begin;
    // Widens in both directions, because the offset may fall in the middle of the number.
    while (begin > 0 && IsNumberByte(data[begin - 1]))
      --begin;
    while (end < data.size() && IsNumberByte(data[end]))
      ++end;
    const QByteArray number = data.mid(begin, end - begin);
    if (const Beyond range = OutOfRange(number.toStdString()); range != Beyond::kNothing) {
      // What stands before the number has been read without fault, which is what Walk requires of
      // its text.
      const QString where = Walk(data, begin).path;
      // Both texts go into one call of arg, so a %2 inside a field's name is not taken for a
      // placeholder.
      return Fail(QString(range == Beyond::kTooSmall
                              ? "\"%1\" is %2, too close to 0 for a double-precision number (it underflows)"
                              : "\"%1\" is %2, beyond the range of a double-precision number (it overflows)")
                      .arg(Shown(where), Shown(number)));
    }
  }
  if (parse.error != QJsonParseError::NoError) {
    // An error at or beyond the trimmed length counts as a cut file, so that spaces or line ends
    // after the break do not hide it.
    const bool cut = parse.offset >= data.trimmed().size() || data.trimmed().isEmpty();
    return Fail(cut ? QString("the file ends before its JSON does (it is empty or cut short)")
                    : QString("the file is not valid JSON (%1 at byte %2)")
                          .arg(parse.errorString())
                          .arg(parse.offset));
  }
  // The object Qt returns holds one value for each key, so a repeated key can be seen only in the
  // bytes.
  Walked walked = Walk(data, -1);
  if (!walked.duplicate.isEmpty())
    return Fail(QString("the field \"%1\" is given twice").arg(Shown(walked.duplicate)));
  negative_zeros_ = std::move(walked.negative_zeros);
  if (!doc.isObject()) return Fail("the file does not hold a JSON object");
  // Set only on success; after a failure top is as the caller left it.
  top = doc.object();
  return true;
}

bool JsonReader::Fail(const QString& problem) {
  // Later problems are dropped, as they may merely follow from the first. An empty text would not
  // count as a problem, since ok() tests for one.
  if (error_.isEmpty()) error_ = problem;
  return false;
}

// Paths serve as lookup keys as well as for messages. Walk builds its paths with this method and
// Element, so callers must do the same for a negative zero to be found again.
QString JsonReader::Member(const QString& path, const char* key) {
  return path.isEmpty() ? QString::fromUtf8(key) : path + '.' + QString::fromUtf8(key);
}

QString JsonReader::Element(const QString& path, qsizetype index) {
  return QString("%1[%2]").arg(path).arg(index);
}

// The words are chosen to complete the sentence "should be a number, not ..." in WrongType.
QString JsonReader::Kind(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
      return "null";
    case QJsonValue::Bool:
      return "true or false";
    case QJsonValue::Double:
      return "a number";
    case QJsonValue::String:
      return "a text";
    case QJsonValue::Array:
      return "a list";
    case QJsonValue::Object:
      return "an object";
    case QJsonValue::Undefined:
      break;
  }
  return "missing";
}

bool JsonReader::WrongType(const QJsonValue& v, const QString& path, const char* wanted) {
  // Looking up an absent key in a QJsonObject gives an undefined value, so this is a missing field
  // and not one of the wrong type.
  if (v.isUndefined()) return Fail(QString("the field \"%1\" is missing").arg(path));
  return Fail(QString("\"%1\" should be %2, not %3").arg(path, wanted, Kind(v)));
}

bool JsonReader::Object(const QJsonValue& v, const QString& path, std::initializer_list<const char*> keys,
                        QJsonObject& out) {
  if (!ok()) return false;
  if (!v.isObject())
    return path.isEmpty() ? Fail("the file does not hold a JSON object") : WrongType(v, path, "an object");
  out = v.toObject();
  // First each wanted key must be there, then each key there must be wanted; together these make
  // the set exact. A missing field is thus reported before an unknown one.
  for (const char* key : keys) {
    if (!out.contains(QLatin1String(key)))
      return Fail(QString("the field \"%1\" is missing").arg(Member(path, key)));
  }
  for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
    bool known = false;
    for (const char* key : keys)
      known = known || it.key() == QLatin1String(key);
    if (!known)
      return Fail(QString("the field \"%1\" is not part of this format")
                      .arg(Shown(Member(path, it.key().toUtf8().constData()))));
  }
  return true;
}

bool JsonReader::Array(const QJsonValue& v, const QString& path, qsizetype count, qsizetype max_count,
                       QJsonArray& out) {
  if (!ok()) return false;
  if (!v.isArray()) return WrongType(v, path, "a list");
  out = v.toArray();
  // A count of 0 or more is exact and leaves max_count unused; a negative count means that just
  // the maximum applies.
  if (count >= 0 && out.size() != count)
    return Fail(QString("\"%1\" should hold %2 %3, not %4")
                    .arg(path)
                    .arg(count)
                    .arg(count == 1 ? "entry" : "entries")
                    .arg(out.size()));
  if (count < 0 && out.size() > max_count)
    return Fail(
        QString("\"%1\" holds %2 entries, more than the %3 it may").arg(path).arg(out.size()).arg(max_count));
  return true;
}

bool JsonReader::String(const QJsonValue& v, const QString& path, qsizetype max_length, QString& out) {
  if (!ok()) return false;
  if (!v.isString()) return WrongType(v, path, "a text");
  out = v.toString();
  // The length is in UTF-16 units, so a character outside the basic plane counts as two. By now
  // out holds the text, even when this fails.
  if (out.size() > max_length)
    return Fail(QString("\"%1\" is longer than the %2 characters it may be").arg(path).arg(max_length));
  return true;
}

bool JsonReader::Double(const QJsonValue& v, const QString& path, double& out) {
  if (!ok()) return false;
  if (!v.isDouble()) return WrongType(v, path, "a number");
  out = v.toDouble();
  if (!std::isfinite(out)) return Fail(QString("\"%1\" is not a finite number").arg(path));
  // Qt has lost the sign by now; the path recorded during Parse brings it back.
  if (out == 0 && negative_zeros_.contains(path)) out = -0.0;
  return true;
}

bool JsonReader::Float(const QJsonValue& v, const QString& path, float& out) {
  if (v.isString()) {
    const QString text = v.toString();
    if (text == "NaN")
      out = std::numeric_limits<float>::quiet_NaN();
    else if (text == "Infinity")
      out = std::numeric_limits<float>::infinity();
    else if (text == "-Infinity")
      out = -std::numeric_limits<float>::infinity();
    else
      return Fail(QString("\"%1\" should be a number (or \"NaN\", \"Infinity\" or \"-Infinity\")").arg(path));
    // The text branch does not go through Double, so an earlier problem is taken into account
    // here: out may be written, but the result is still false.
    return ok();
  }
  double d = 0;
  if (!Double(v, path, d)) return false;
  // The rounding decides both checks below: 1e39 becomes infinite and is refused, 1e-50 becomes 0
  // and is refused, while 1e-40 survives as a subnormal value.
  out = static_cast<float>(d);
  if (!std::isfinite(out))
    return Fail(
        QString("\"%1\" is %2, beyond the range of a single-precision number").arg(path, NumberText(d)));
  // Comparing d as well lets a zero that was written as zero pass, with its sign.
  if (out == 0 && d != 0)
    return Fail(QString("\"%1\" is %2, too close to 0 for a single-precision number (it underflows)")
                    .arg(path, NumberText(d)));
  return true;
}

bool JsonReader::Integer(const QJsonValue& v, const QString& path, std::int64_t min, std::int64_t max,
                         std::int64_t& out) {
  double d = 0;
  if (!Double(v, path, d)) return false;
  // Checked before the conversion below, which is undefined for a value that does not fit. The
  // bounds are compared as doubles, so they must be exact there.
  if (d != std::floor(d) || d < static_cast<double>(min) || d > static_cast<double>(max))
    return Fail(QString("\"%1\" should be a whole number from %2 to %3, not %4")
                    .arg(path)
                    .arg(min)
                    .arg(max)
                    .arg(NumberText(d)));
  out = static_cast<std::int64_t>(d);
  return true;
}

QJsonValue FloatJson(float f) {
  // Has to come first: the decimal route below would give -0.0, which Qt writes as 0.
  if (f == 0 && std::signbit(f)) return QJsonValue(false);  // no session holds a truth value
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char text[32];
  // Gives the shortest decimal for a float: 0.1f becomes 0.1, where its exact value as a double
  // would be written 0.10000000149011612.
  const auto written = std::to_chars(text, text + sizeof text, f);
  double d = 0;
  const auto read = std::from_chars(text, written.ptr, d);
  // The decimal went through a double on its way back: keep it only if that double, too, rounds to f.
  if (written.ec != std::errc() || read.ec != std::errc() || static_cast<float>(d) != f) return f;
  return d;
}

QJsonValue DoubleJson(double d) {
  // Unlike FloatJson, this has no text form for values that are not finite.
  if (d == 0 && std::signbit(d)) return QJsonValue(false);
  return d;
}

QByteArray JsonText(const QJsonObject& top) {
  const QByteArray text = QJsonDocument(top).toJson(QJsonDocument::Indented);
  // A quick way out when there is no mark. The word may also stand inside a text, so finding it
  // merely starts the closer look below.
  if (!text.contains("false")) return text;
  // Every false outside a text is the mark of a negative zero.
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    // Texts are copied whole, escapes included, so the word false inside one stays as it is.
    if (text[i] == '"') {
      qsizetype j = i + 1;
      while (j < text.size() && text[j] != '"')
        j += text[j] == '\\' ? 2 : 1;
      out += text.mid(i, j + 1 - i);
      // Outside texts an f can only begin false, as true, null and numbers contain none; the 5
      // skipped below are its letters. A real truth value of false would become -0 too, so top
      // must not hold one.
      i = j + 1;
    } else if (text[i] == 'f') {
      out += "-0";
      i += 5;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace bw
