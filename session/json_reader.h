#pragma once

#include <cstdint>
#include <initializer_list>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

namespace bw {

// Reads fields of a JSON document with their paths ("engine.hidden[2].bias") and keeps the first
// problem as one sentence. Every reading after a problem fails at once, so callers may chain
// readings and look at ok() where a failure must stop them (before sizing anything by a count).
class JsonReader {
 public:
  // Reads data as one JSON object into top. Text that is not JSON or is cut short, a number beyond
  // the range of a double (naming its path and whether it overflows or underflows), a key given
  // twice in one object (naming it) and a document that is not an object fail. Qt reads -0 as 0:
  // the paths of the numbers written as negative zeros are kept, so that Float and Double keep the
  // sign.
  bool Parse(const QByteArray& data, QJsonObject& top);

  [[nodiscard]] bool ok() const { return error_.isEmpty(); }
  [[nodiscard]] const QString& error() const { return error_; }
  // Records problem (if none is recorded yet) and returns false.
  bool Fail(const QString& problem);

  // The path of a member or an element below path.
  [[nodiscard]] static QString Member(const QString& path, const char* key);
  [[nodiscard]] static QString Element(const QString& path, qsizetype index);

  // v is an object with exactly these keys (path "" for the whole document).
  bool Object(const QJsonValue& v, const QString& path, std::initializer_list<const char*> keys,
              QJsonObject& out);
  // v is an array; with count >= 0 it has exactly count elements, else at most max_count.
  bool Array(const QJsonValue& v, const QString& path, qsizetype count, qsizetype max_count, QJsonArray& out);
  bool String(const QJsonValue& v, const QString& path, qsizetype max_length, QString& out);
  // A finite number; -0 keeps its sign.
  bool Double(const QJsonValue& v, const QString& path, double& out);
  // A number within the single-precision range and not so close to 0 that it would become 0, or
  // one of the texts "NaN", "Infinity" and "-Infinity" that FloatJson writes for a value that is
  // not finite (a network that diverged); -0 keeps its sign.
  bool Float(const QJsonValue& v, const QString& path, float& out);
  // A whole number from min to max (within ±2^53, where JSON numbers are exact). A number out of
  // range is named whole in the message, not rounded to a few digits.
  bool Integer(const QJsonValue& v, const QString& path, std::int64_t min, std::int64_t max,
               std::int64_t& out);

 private:
  static QString Kind(const QJsonValue& v);
  bool WrongType(const QJsonValue& v, const QString& path, const char* wanted);

  QString error_;                 // the first problem met; empty while all is well
  QSet<QString> negative_zeros_;  // paths of the numbers Parse found written as -0
};

// The JSON number that reads back as f: the shortest decimal that does, where its double also
// rounds to f, otherwise f's exact value. Not finite: the text "NaN", "Infinity" or "-Infinity".
// A negative zero is a mark that JsonText writes as -0 (Qt writes every zero as 0).
[[nodiscard]] QJsonValue FloatJson(float f);
// The number d, with the same mark for a negative zero.
[[nodiscard]] QJsonValue DoubleJson(double d);

// The object as indented JSON, as Qt writes it, with the marks of FloatJson and DoubleJson written
// as -0.
[[nodiscard]] QByteArray JsonText(const QJsonObject& top);

}  // namespace bw
