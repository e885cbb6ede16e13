#include "session/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace bw {

bool JsonReader::Fail(const QString& problem) {
  if (error_.isEmpty()) error_ = problem;
  return false;
}

QString JsonReader::Member(const QString& path, const char* key) {
  return path.isEmpty() ? QString::fromUtf8(key) : path + '.' + QString::fromUtf8(key);
}

QString JsonReader::Element(const QString& path, qsizetype index) {
  return QString("%1[%2]").arg(path).arg(index);
}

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
  if (v.isUndefined()) return Fail(QString("the field \"%1\" is missing").arg(path));
  return Fail(QString("\"%1\" should be %2, not %3").arg(path, wanted, Kind(v)));
}

bool JsonReader::Object(const QJsonValue& v, const QString& path, std::initializer_list<const char*> keys,
                        QJsonObject& out) {
  if (!ok()) return false;
  if (!v.isObject())
    return path.isEmpty() ? Fail("the file does not hold a JSON object") : WrongType(v, path, "an object");
  out = v.toObject();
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
                      .arg(Member(path, it.key().toUtf8().constData())));
  }
  return true;
}

bool JsonReader::Array(const QJsonValue& v, const QString& path, qsizetype count, qsizetype max_count,
                       QJsonArray& out) {
  if (!ok()) return false;
  if (!v.isArray()) return WrongType(v, path, "a list");
  out = v.toArray();
  if (count >= 0 && out.size() != count)
    return Fail(QString("\"%1\" should hold %2 entries, not %3").arg(path).arg(count).arg(out.size()));
  if (count < 0 && out.size() > max_count)
    return Fail(
        QString("\"%1\" holds %2 entries, more than the %3 it may").arg(path).arg(out.size()).arg(max_count));
  return true;
}

bool JsonReader::String(const QJsonValue& v, const QString& path, qsizetype max_length, QString& out) {
  if (!ok()) return false;
  if (!v.isString()) return WrongType(v, path, "a text");
  out = v.toString();
  if (out.size() > max_length)
    return Fail(QString("\"%1\" is longer than the %2 characters it may be").arg(path).arg(max_length));
  return true;
}

bool JsonReader::Double(const QJsonValue& v, const QString& path, double& out) {
  if (!ok()) return false;
  if (!v.isDouble()) return WrongType(v, path, "a number");
  out = v.toDouble();
  if (!std::isfinite(out)) return Fail(QString("\"%1\" is not a finite number").arg(path));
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
    return ok();
  }
  double d = 0;
  if (!Double(v, path, d)) return false;
  out = static_cast<float>(d);
  if (!std::isfinite(out))
    return Fail(QString("\"%1\" is %2, beyond the range of a single-precision number").arg(path).arg(d));
  return true;
}

bool JsonReader::Integer(const QJsonValue& v, const QString& path, std::int64_t min, std::int64_t max,
                         std::int64_t& out) {
  double d = 0;
  if (!Double(v, path, d)) return false;
  if (d != std::floor(d) || d < static_cast<double>(min) || d > static_cast<double>(max))
    return Fail(
        QString("\"%1\" should be a whole number from %2 to %3, not %4").arg(path).arg(min).arg(max).arg(d));
  out = static_cast<std::int64_t>(d);
  return true;
}

QJsonValue FloatJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, f);
  double d = 0;
  const auto read = std::from_chars(text, written.ptr, d);
  // The decimal went through a double on its way back: keep it only if that double, too, rounds to f.
  if (written.ec != std::errc() || read.ec != std::errc() || static_cast<float>(d) != f) return f;
  return d;
}

}  // namespace bw
