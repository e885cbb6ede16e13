#pragma once

// The pieces every session format shares: the header, the generator's state and the comparison of
// saved numbers. For the session readers and writers only.

#include <cstdint>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "runtime/random.h"
#include "session/json_reader.h"

namespace bw {

// {"format", "version", "timeline"}: the fields every session begins with.
[[nodiscard]] QJsonObject SessionHeader(const char* format, int version);
// Parses data into top and checks its format, version (1 to newest, given in version) and (empty)
// timeline. Another program's session is refused naming the window that opens it; a newer version as
// such.
bool ReadSessionHeader(JsonReader& r, const QByteArray& data, const char* format, int newest, QJsonObject& top,
                       std::int64_t& version);

// {"state": 16 hexadecimal digits, "replay_tick": decimal digits in a text, or null}.
[[nodiscard]] QJsonObject RandomJson(const Random::State& r);
bool ReadRandom(JsonReader& r, const QJsonValue& v, const QString& path, Random::State& s);

// Equal values of the same sign (so -0 is not 0), or both NaN.
[[nodiscard]] bool SameFloat(double a, double b);

}  // namespace bw
