#pragma once

#include <cstdint>
#include <initializer_list>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace bw {

// Reads fields of a JSON document with their paths ("engine.hidden[2].bias") and keeps the first
// problem as one sentence. Every reading after a problem fails at once, so callers may chain
// readings and look at ok() where a failure must stop them (before sizing anything by a count).
class JsonReader {
 public:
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
  // A finite number.
  bool Double(const QJsonValue& v, const QString& path, double& out);
  // A number within the single-precision range, or one of the texts "NaN", "Infinity" and
  // "-Infinity" that FloatJson writes for a value that is not finite (a network that diverged).
  bool Float(const QJsonValue& v, const QString& path, float& out);
  // A whole number from min to max (within ±2^53, where JSON numbers are exact).
  bool Integer(const QJsonValue& v, const QString& path, std::int64_t min, std::int64_t max,
               std::int64_t& out);

 private:
  static QString Kind(const QJsonValue& v);
  bool WrongType(const QJsonValue& v, const QString& path, const char* wanted);

  QString error_;  // the first problem met; empty while all is well
};

// The JSON number that reads back as f: the shortest decimal that does, where its double also
// rounds to f, otherwise f's exact value. Not finite: the text "NaN", "Infinity" or "-Infinity".
[[nodiscard]] QJsonValue FloatJson(float f);

}  // namespace bw
