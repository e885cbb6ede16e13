/*
 * Turns the saved state of the two workbench windows into JSON text and back, and compares two
 * such states value by value. A writer starts from SessionHeader and adds one field for each part,
 * built by small helpers for layers, charts and the generator. A reader lets ReadSessionHeader
 * settle format and version first, then passes one JsonReader through the Read helpers. That
 * reader remembers a failure, so many results are ignored on the way and the last ok() decides
 * between the session and an error text. The field sets must match exactly, so a field added to a
 * writer belongs in its reader's key list too.
 */
#include "session/session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <QJsonArray>
#include <QJsonObject>

#include "runtime/shown_text.h"
#include "session/json_reader.h"
#include "session/session_parts.h"

namespace bw {
namespace {

// One limit serves the height, the number of columns and the number of values, and the longest
// column text ReadChart takes is derived from it.
constexpr qsizetype kMaxChartSize = 10000;  // columns, values and pixels in a column
constexpr qsizetype kMaxCaption = 1000;     // a label's or a list entry's caption
constexpr qsizetype kMaxCell = 32767;       // a training cell, as a text box holds

// ---- writing ----

QJsonArray FloatsJson(const std::vector<float>& values) {
  // Each value goes through FloatJson instead of in as a plain double, so that 0.1f is written as
  // 0.1, and an infinity, for which JSON has no number, as a text.
  QJsonArray a;
  for (float v : values)
    a.append(FloatJson(v));
  return a;
}

QJsonObject NeuronJson(const Neuron& n) {
  // These keys are exactly the set ReadNeuron asks for. The number of weights is not written
  // beside them, because the reader is told it by the shape of the network.
  return QJsonObject{{"bias", FloatJson(n.Bias)},
                     {"weights", FloatsJson(n.Weights)},
                     {"output", FloatJson(n.Output)},
                     {"delta", FloatJson(n.Delta)}};
}

QJsonArray LayerJson(const std::vector<Neuron>& layer) {
  QJsonArray a;
  for (const Neuron& n : layer)
    a.append(NeuronJson(n));
  return a;
}

QJsonObject EngineJson(const EngineState& e) {
  QJsonArray inputs;
  for (std::int32_t v : e.inputs)
    inputs.append(v);
  return QJsonObject{{"hidden", LayerJson(e.hidden)},
                     {"output", LayerJson(e.output)},
                     {"inputs", inputs},
                     {"targets", FloatsJson(e.targets)}};
}

// Pads with zeros on the left to sixteen digits, so 41 becomes 0000000000000029. ReadRandom
// refuses a text of any other length.
QString Hex64(std::uint64_t v) {
  return QString("%1").arg(v, 16, 16, QChar('0'));
}

// A column as runs of one colour, top to bottom: "c0c0c0*40 404040*17".
QString ColumnText(const std::vector<ChartState::Run>& runs) {
  QString text;
  for (const ChartState::Run& run : runs) {
    // The blank stands only between runs: ParseColumn refuses one at the start or the end.
    if (!text.isEmpty()) text += ' ';
    // The colour is padded to six digits, 0x00ff00 giving "00ff00", because ParseColumn expects
    // the star right after the sixth.
    text += QString("%1*%2").arg(run.color, 6, 16, QChar('0')).arg(run.count);
  }
  return text;
}

QJsonObject ChartJson(const ChartState& c) {
  QJsonArray columns;
  for (const auto& column : c.columns)
    columns.append(ColumnText(column));
  QJsonArray values;
  for (const auto& v : c.values) {
    // A place without a value is written as null instead of being left out, so that the values
    // after it keep their positions in the history.
    if (v)
      values.append(QJsonObject{{"value", FloatJson(v->value)}, {"age", static_cast<double>(v->age)}});
    else
      values.append(QJsonValue());
  }
  return QJsonObject{{"height", c.height}, {"columns", columns}, {"values", values}};
}

QJsonArray Texts(const QStringList& texts) {
  QJsonArray a;
  for (const QString& t : texts)
    a.append(t);
  return a;
}

// ---- reading ----

bool ReadNeuron(JsonReader& r, const QJsonValue& v, const QString& path, qsizetype weights, Neuron& n) {
  QJsonObject o;
  QJsonArray w;
  // The length of the list is checked before a weight is read, so the loop below can index w and
  // n.Weights without a test of its own.
  if (!r.Object(v, path, {"bias", "weights", "output", "delta"}, o) ||
      !r.Array(o["weights"], JsonReader::Member(path, "weights"), weights, 0, w))
    return false;
  n.Weights.assign(static_cast<std::size_t>(weights), 0.0f);
  for (qsizetype j = 0; j < weights; ++j)
    r.Float(w[j], JsonReader::Element(JsonReader::Member(path, "weights"), j),
            n.Weights[static_cast<std::size_t>(j)]);
  r.Float(o["bias"], JsonReader::Member(path, "bias"), n.Bias);
  r.Float(o["output"], JsonReader::Member(path, "output"), n.Output);
  r.Float(o["delta"], JsonReader::Member(path, "delta"), n.Delta);
  return r.ok();
}

// Reads exactly count neurons of the given number of weights. After a failure the layer still has
// count entries, but those past the failing one are left at their defaults, so its content counts
// only when the result is true.
bool ReadLayer(JsonReader& r, const QJsonValue& v, const QString& path, qsizetype count, qsizetype weights,
               std::vector<Neuron>& layer) {
  QJsonArray a;
  if (!r.Array(v, path, count, 0, a)) return false;
  layer.assign(static_cast<std::size_t>(count), Neuron{});
  for (qsizetype i = 0; i < count && r.ok(); ++i)
    ReadNeuron(r, a[i], JsonReader::Element(path, i), weights, layer[static_cast<std::size_t>(i)]);
  return r.ok();
}

// The shape comes from the caller and not from the file. A neuron has one weight for each value
// that feeds it, so 32 inputs, 10 hidden and 5 outputs mean 10 neurons of 32 weights and then 5
// neurons of 10.
bool ReadEngine(JsonReader& r, const QJsonValue& v, const QString& path, int inputs, int hidden, int outputs,
                EngineState& e) {
  QJsonObject o;
  QJsonArray in, targets;
  if (!r.Object(v, path, {"hidden", "output", "inputs", "targets"}, o)) return false;
  // Both results are dropped here: the reader keeps the failure, and the ok() at the end reports
  // it.
  ReadLayer(r, o["hidden"], JsonReader::Member(path, "hidden"), hidden, inputs, e.hidden);
  ReadLayer(r, o["output"], JsonReader::Member(path, "output"), outputs, hidden, e.output);
  if (!r.Array(o["inputs"], JsonReader::Member(path, "inputs"), inputs, 0, in) ||
      !r.Array(o["targets"], JsonReader::Member(path, "targets"), outputs, 0, targets))
    return false;
  e.inputs.assign(static_cast<std::size_t>(inputs), 0);
  for (int i = 0; i < inputs; ++i) {
    // Read into 64 bits but limited to the 32-bit range, so the cast below cannot change a value
    // that passed.
    std::int64_t value = 0;
    r.Integer(in[i], JsonReader::Element(JsonReader::Member(path, "inputs"), i), INT32_MIN, INT32_MAX, value);
    e.inputs[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(value);
  }
  e.targets.assign(static_cast<std::size_t>(outputs), 0.0f);
  for (int k = 0; k < outputs; ++k)
    r.Float(targets[k], JsonReader::Element(JsonReader::Member(path, "targets"), k),
            e.targets[static_cast<std::size_t>(k)]);
  return r.ok();
}

// Takes a list of exactly count texts, or, with a count of -1, one of up to max_count. Callers
// with a fixed count pass 0 as the maximum. Only a true result promises that out holds all the
// texts, so a caller has to test it, or ok(), before indexing.
bool ReadTexts(JsonReader& r, const QJsonValue& v, const QString& path, qsizetype count, qsizetype max_count,
               qsizetype max_length, QStringList& out) {
  QJsonArray a;
  if (!r.Array(v, path, count, max_count, a)) return false;
  out.clear();
  for (qsizetype i = 0; i < a.size() && r.ok(); ++i) {
    QString text;
    r.String(a[i], JsonReader::Element(path, i), max_length, text);
    out.append(text);
  }
  return r.ok();
}

// Reads "rrggbb*count" runs separated by single blanks; their counts add up to height.
bool ParseColumn(const QString& text, std::int32_t height, std::vector<ChartState::Run>& runs) {
  // Works on the bytes between p and end, one run for each turn of the loop. In "c0c0c0*40
  // 404040*17" the first turn brings total to 40 and steps over the blank, the second brings it to
  // 57 and stops at the end, and the column is good if height is 57.
  const std::string s = text.toStdString();
  const char* p = s.data();
  const char* const end = p + s.size();
  std::int64_t total = 0;
  runs.clear();
  while (true) {
    ChartState::Run run;
    // The shortest run is six digits, the star and one digit of count, which makes 8 characters.
    // The length test comes first because p[6] may lie past the end without it. It also refuses an
    // empty text and a blank at the end.
    if (end - p < 8 || p[6] != '*') return false;
    const auto color = std::from_chars(p, p + 6, run.color, 16);
    // from_chars stops at the first character that is no hexadecimal digit, so the end pointer
    // must be compared as well: "c0c0 0" would otherwise pass as a shorter number.
    if (color.ec != std::errc() || color.ptr != p + 6) return false;
    p += 7;
    // Asking for 1 to 9 as the first digit rules out a sign, a count of zero and leading zeros, so
    // a count has just one way to be written.
    if (p == end || *p < '1' || *p > '9') return false;
    const auto count = std::from_chars(p, end, run.count);
    if (count.ec != std::errc()) return false;
    p = count.ptr;
    total += run.count;
    // Checked after each run and not only at the end. As a run has at least one pixel, this also
    // keeps the number of runs from growing beyond height.
    if (total > height) return false;
    runs.push_back(run);
    if (p == end) break;
    if (*p != ' ') return false;
    ++p;
  }
  return total == height;
}

bool ReadChart(JsonReader& r, const QJsonValue& v, const QString& path, ChartState& c) {
  QJsonObject o;
  QJsonArray columns, values;
  std::int64_t height = 0;
  // The height has to be known before the columns are read, since each one is measured against it.
  // The two lists have lengths of their own, which are not compared with each other.
  if (!r.Object(v, path, {"height", "columns", "values"}, o) ||
      !r.Integer(o["height"], JsonReader::Member(path, "height"), 1, kMaxChartSize, height) ||
      !r.Array(o["columns"], JsonReader::Member(path, "columns"), -1, kMaxChartSize, columns) ||
      !r.Array(o["values"], JsonReader::Member(path, "values"), -1, kMaxChartSize, values))
    return false;
  c.height = static_cast<std::int32_t>(height);
  c.columns.assign(static_cast<std::size_t>(columns.size()), {});
  for (qsizetype x = 0; x < columns.size() && r.ok(); ++x) {
    const QString where = JsonReader::Element(JsonReader::Member(path, "columns"), x);
    QString text;
    // The text limit leaves room for the longest column there can be: runs of a single pixel take
    // 9 characters each with their blank, so 10000 pixels need about 90000 of the 400000 allowed.
    // ParseColumn only says yes or no, and the message is made here, where the path is known.
    if (r.String(columns[x], where, 40 * kMaxChartSize, text) &&
        !ParseColumn(text, c.height, c.columns[static_cast<std::size_t>(x)]))
      r.Fail(
          QString("\"%1\" should be runs of pixels such as \"c0c0c0*40 404040*17\" that add up to %2 pixels")
              .arg(where)
              .arg(c.height));
  }
  // All places start empty, so a null in the file needs nothing more than to be skipped.
  c.values.assign(static_cast<std::size_t>(values.size()), std::nullopt);
  for (qsizetype x = 0; x < values.size() && r.ok(); ++x) {
    const QString where = JsonReader::Element(JsonReader::Member(path, "values"), x);
    if (values[x].isNull()) continue;
    QJsonObject value;
    ChartState::Value column;
    // The value is stored only when both of its fields were read, so a half-read one never enters
    // the history.
    if (r.Object(values[x], where, {"value", "age"}, value) &&
        r.Float(value["value"], JsonReader::Member(where, "value"), column.value) &&
        r.Integer(value["age"], JsonReader::Member(where, "age"), 0, kMaxRounds, column.age))
      c.values[static_cast<std::size_t>(x)] = column;
  }
  return r.ok();
}

bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  // The form of std::equal with both ends also compares the lengths, so vectors of different size
  // are unequal and neither is read past its end. Widening a float to the double that SameFloat
  // takes is exact.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameFloat);
}

bool SameNeuron(const Neuron& a, const Neuron& b) {
  return SameFloat(a.Bias, b.Bias) && SameFloats(a.Weights, b.Weights) && SameFloat(a.Output, b.Output) &&
         SameFloat(a.Delta, b.Delta);
}

bool SameChart(const ChartState& a, const ChartState& b) {
  const auto same_value = [](const std::optional<ChartState::Value>& x,
                             const std::optional<ChartState::Value>& y) {
    // Two empty places are equal, and an empty one never equals a filled one. The presence test
    // has to come first, because x and y are dereferenced after it.
    return x.has_value() == y.has_value() && (!x || (SameFloat(x->value, y->value) && x->age == y->age));
  };
  return a.height == b.height && a.columns == b.columns &&
         std::equal(a.values.begin(), a.values.end(), b.values.begin(), b.values.end(), same_value);
}

bool SameLayer(const std::vector<Neuron>& a, const std::vector<Neuron>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameNeuron);
}

bool SameEngine(const EngineState& a, const EngineState& b) {
  return SameLayer(a.hidden, b.hidden) && SameLayer(a.output, b.output) && a.inputs == b.inputs &&
         SameFloats(a.targets, b.targets);
}

}  // namespace

QJsonObject SessionHeader(const char* format, int version) {
  // The timeline of snapshots has its place here; this version keeps none.
  return QJsonObject{{"format", format}, {"version", version}, {"timeline", QJsonArray()}};
}

// Both numbers are written as texts because a JSON number is read as a double, which is exact only
// up to 2^53, while these use 64 bits. An absent tick becomes null, so the key is there either
// way, as ReadRandom requires.
QJsonObject RandomJson(const Random::State& r) {
  return QJsonObject{
      {"state", Hex64(r.state)},
      {"replay_tick", r.replay_tick ? QJsonValue(QString::number(*r.replay_tick)) : QJsonValue()}};
}

bool ReadRandom(JsonReader& r, const QJsonValue& v, const QString& path, Random::State& s) {
  QJsonObject o;
  QString state;
  // The limit of 16 only stops longer texts; shorter ones are caught by the size test below.
  if (!r.Object(v, path, {"state", "replay_tick"}, o) ||
      !r.String(o["state"], JsonReader::Member(path, "state"), 16, state))
    return false;
  const std::string hex = state.toStdString();
  const auto read = std::from_chars(hex.data(), hex.data() + hex.size(), s.state, 16);
  // Sixteen hexadecimal digits are exactly 64 bits, so a text that passes can't overflow. The
  // pointer test refuses one that begins with digits and goes on with something else.
  if (hex.size() != 16 || read.ec != std::errc() || read.ptr != hex.data() + hex.size())
    return r.Fail(QString("\"%1\" should be 16 hexadecimal digits").arg(JsonReader::Member(path, "state")));
  const QJsonValue tick = o["replay_tick"];
  // Cleared first, so that a null in the file leaves no tick behind from what s held before.
  s.replay_tick.reset();
  if (tick.isNull()) return true;
  QString digits;
  const QString where = JsonReader::Member(path, "replay_tick");
  // Twenty digits are the length of the largest 64-bit number, 18446744073709551615. A larger
  // number of the same length is refused through the error code of from_chars.
  if (!r.String(tick, where, 20, digits)) return false;
  const std::string d = digits.toStdString();
  std::uint64_t value = 0;
  const auto parsed = std::from_chars(d.data(), d.data() + d.size(), value);
  if (d.empty() || d[0] < '0' || d[0] > '9' || parsed.ec != std::errc() || parsed.ptr != d.data() + d.size())
    return r.Fail(QString("\"%1\" should be null or a whole number written as a text").arg(where));
  s.replay_tick = value;
  return true;
}

// The order of the checks decides which message a user sees. The format comes first, so that a
// session of a sibling program is named as such and not reported for a strange field or version.
// The set of fields is left to the caller, because it depends on the version found here.
bool ReadSessionHeader(JsonReader& r, const QByteArray& data, const char* format, int newest, QJsonObject& top,
                       std::int64_t& v) {
  if (!r.Parse(data, top)) return false;
  const QJsonValue name = top["format"];
  if (!name.isString())
    return r.Fail("the file is not a Backprop Workbench session: it has no \"format\" text");
  if (name.toString() != QLatin1String(format)) {
    if (name.toString() == QLatin1String(kXorFormat))
      return r.Fail("it is an XOR workbench session: open it in the XOR workbench (xor-workbench)");
    if (name.toString() == QLatin1String(kEncoderFormat))
      return r.Fail(
          "it is an encoder workbench session: open it in the encoder workbench (encoder-workbench)");
    if (name.toString() == QLatin1String(kLabFormat))
      return r.Fail("it is a Network Lab session: open it in the Network Lab (network-lab)");
    // The name comes from the file and may hold anything, so it goes through ShownText before it
    // enters the message.
    return r.Fail(QString("its format is \"%1\", not a Backprop Workbench session")
                      .arg(QString::fromStdString(ShownText(name.toString().toStdString()))));
  }
  const QJsonValue version = top["version"];
  // Tested before the range check, which would only call 3 a number out of range. A version that
  // is no number falls through to Integer, which names the wrong type.
  if (version.isDouble() && version.toDouble() > newest)
    return r.Fail(
        QString("it was made by a newer version of this program (session version %1; this one reads "
                "version %2)")
            .arg(version.toDouble())
            .arg(newest));
  if (!r.Integer(version, "version", 1, newest, v)) return false;
  QJsonArray timeline;
  // A count of 0 means that the list must be present and empty.
  return r.Array(top["timeline"], "timeline", 0, 0, timeline);
}

bool SameFloat(double a, double b) {
  // The == operator takes 0 and -0 as equal and NaN as unequal to itself, and both are corrected
  // here: the signs must agree, and two NaNs match whatever their bits are.
  return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}

bool SameSession(const XorSession& a, const XorSession& b) {
  // Both sides are arrays of three neurons, so the form of std::equal without a second end is
  // enough. A new field of XorSession must be added to this chain, or a difference in it goes
  // unnoticed.
  return std::equal(a.xor_net.begin(), a.xor_net.end(), b.xor_net.begin(), SameNeuron) &&
         SameEngine(a.engine, b.engine) && SameFloat(a.learn_rate, b.learn_rate) && a.cells == b.cells &&
         a.row_errors == b.row_errors && a.total_error == b.total_error &&
         a.learn_rate_shown == b.learn_rate_shown && a.error_list == b.error_list && a.rounds == b.rounds &&
         SameChart(a.chart, b.chart) && a.random == b.random &&
         a.fixed_learn_rate.has_value() == b.fixed_learn_rate.has_value() &&
         (!a.fixed_learn_rate || SameFloat(*a.fixed_learn_rate, *b.fixed_learn_rate));
}

bool SameSession(const EncoderSession& a, const EncoderSession& b) {
  // Compares the run settings as well as the network, so two sessions that differ only in speed or
  // pause are not the same.
  return SameEngine(a.engine, b.engine) && SameFloat(a.learn_rate, b.learn_rate) && a.list == b.list &&
         a.average_shown == b.average_shown && a.batches == b.batches && SameChart(a.chart, b.chart) &&
         a.random == b.random && a.paused == b.paused && a.speed == b.speed && a.restarts == b.restarts &&
         a.last_restart == b.last_restart;
}

QByteArray WriteXorSession(const XorSession& s) {
  QJsonObject o = SessionHeader(kXorFormat, kSessionVersion);
  o["network"] =
      QJsonObject{{"hidden", LayerJson({s.xor_net[0], s.xor_net[1]})}, {"output", NeuronJson(s.xor_net[2])}};
  o["engine"] = EngineJson(s.engine);
  o["learn_rate"] = DoubleJson(s.learn_rate);
  QJsonArray table;
  // The twelve cells are cut into rows of three, so row 2 takes cells 6, 7 and 8.
  for (int row = 0; row < 4; ++row)
    table.append(QJsonArray{s.cells[3 * row], s.cells[3 * row + 1], s.cells[3 * row + 2]});
  o["table"] = table;
  o["shown"] = QJsonObject{{"row_errors", Texts({s.row_errors.begin(), s.row_errors.end()})},
                           {"total_error", s.total_error},
                           {"learn_rate", s.learn_rate_shown},
                           {"error_list", Texts(s.error_list)}};
  // The cast loses nothing within the limit of 2^40 rounds, since a double is exact for whole
  // numbers up to 2^53.
  o["rounds"] = static_cast<double>(s.rounds);
  o["chart"] = ChartJson(s.chart);
  o["random"] = RandomJson(s.random);
  // Without a fixed rate the key is still written, as null, because a version 2 file that lacks it
  // is refused.
  o["fixed_learn_rate"] = s.fixed_learn_rate ? DoubleJson(*s.fixed_learn_rate) : QJsonValue();
  return JsonText(o);
}

QByteArray WriteEncoderSession(const EncoderSession& s) {
  QJsonObject o = SessionHeader(kEncoderFormat, kSessionVersion);
  o["engine"] = EngineJson(s.engine);
  o["learn_rate"] = DoubleJson(s.learn_rate);
  o["shown"] = QJsonObject{{"list", Texts(s.list)}, {"average_error", s.average_shown}};
  o["batches"] = static_cast<double>(s.batches);
  o["chart"] = ChartJson(s.chart);
  o["random"] = RandomJson(s.random);
  // Texts, not true or false: the writer keeps false as its mark of a negative zero.
  o["run"] = QJsonObject{{"state", s.paused ? "paused" : "running"},
                         {"speed", s.speed},
                         {"restarts", static_cast<double>(s.restarts)},
                         {"last_restart", static_cast<double>(s.last_restart)}};
  return JsonText(o);
}

std::optional<XorSession> ReadXorSession(const QByteArray& data, QString& error) {
  JsonReader r;
  XorSession s;
  QJsonObject top, network, shown;
  QJsonArray hidden, table;
  std::int64_t version = 0;
  // The chain stops at the first failure, so nothing below runs on a file whose header, top-level
  // fields or network shape are wrong. The version picks the key list: a version 1 file must not
  // hold "fixed_learn_rate", and a version 2 file must.
  if (ReadSessionHeader(r, data, kXorFormat, kSessionVersion, top, version) &&
      (version == 1 ? r.Object(top, "",
                               {"format", "version", "timeline", "network", "engine", "learn_rate", "table",
                                "shown", "rounds", "chart", "random"},
                               top)
                    : r.Object(top, "",
                               {"format", "version", "timeline", "network", "engine", "learn_rate", "table",
                                "shown", "rounds", "chart", "random", "fixed_learn_rate"},
                               top)) &&
      r.Object(top["network"], "network", {"hidden", "output"}, network) &&
      r.Array(network["hidden"], "network.hidden", 2, 0, hidden)) {
    ReadNeuron(r, hidden[0], "network.hidden[0]", 2, s.xor_net[0]);
    ReadNeuron(r, hidden[1], "network.hidden[1]", 2, s.xor_net[1]);
    ReadNeuron(r, network["output"], "network.output", 2, s.xor_net[2]);
    ReadEngine(r, top["engine"], "engine", 2, 2, 1, s.engine);
    r.Double(top["learn_rate"], "learn_rate", s.learn_rate);
    // ReadTexts gives exactly three cells or a failure, and the ok() in the inner loop keeps a
    // short list from being indexed.
    if (r.Array(top["table"], "table", 4, 0, table)) {
      for (int row = 0; row < 4 && r.ok(); ++row) {
        QStringList cells;
        ReadTexts(r, table[row], JsonReader::Element("table", row), 3, 0, kMaxCell, cells);
        for (int c = 0; c < 3 && r.ok(); ++c)
          s.cells[static_cast<std::size_t>(3 * row + c)] = cells[c];
      }
    }
    QStringList row_errors;
    if (r.Object(top["shown"], "shown", {"row_errors", "total_error", "learn_rate", "error_list"}, shown) &&
        ReadTexts(r, shown["row_errors"], "shown.row_errors", 4, 0, kMaxCaption, row_errors)) {
      // Indexing four entries is sound here only because ReadTexts has just returned true for a
      // count of 4.
      for (int i = 0; i < 4; ++i)
        s.row_errors[static_cast<std::size_t>(i)] = row_errors[i];
      r.String(shown["total_error"], "shown.total_error", kMaxCaption, s.total_error);
      r.String(shown["learn_rate"], "shown.learn_rate", kMaxCaption, s.learn_rate_shown);
      // The length is open up to four entries, so an empty list is accepted.
      ReadTexts(r, shown["error_list"], "shown.error_list", -1, 4, kMaxCaption, s.error_list);
    }
    r.Integer(top["rounds"], "rounds", 0, kMaxRounds, s.rounds);
    ReadChart(r, top["chart"], "chart", s.chart);
    ReadRandom(r, top["random"], "random", s.random);
    const QJsonValue fixed = top["fixed_learn_rate"];
    // A version 1 file leaves the optional empty, just as null does in version 2.
    if (version > 1 && !fixed.isNull()) {
      double rate = 0;
      if (r.Double(fixed, "fixed_learn_rate", rate) &&
          !(rate >= kMinFixedLearnRate && rate <= kMaxFixedLearnRate))
        r.Fail(QString("\"fixed_learn_rate\" should be null or a number from %1 to %2, not %3")
                   .arg(kMinFixedLearnRate)
                   .arg(kMaxFixedLearnRate)
                   .arg(rate));
      s.fixed_learn_rate = rate;
    }
  }
  // Whatever was read into s is dropped if one read failed; a caller gets a whole session or none.
  if (!r.ok()) {
    error = r.error();
    return std::nullopt;
  }
  return s;
}

std::optional<EncoderSession> ReadEncoderSession(const QByteArray& data, QString& error) {
  JsonReader r;
  EncoderSession s;
  QJsonObject top, shown, run;
  std::int64_t version = 0;
  // Works like ReadXorSession: header first, then the key list for the version, where "run" is
  // refused in version 1 and required in version 2.
  if (ReadSessionHeader(r, data, kEncoderFormat, kSessionVersion, top, version) &&
      (version == 1 ? r.Object(top, "",
                               {"format", "version", "timeline", "engine", "learn_rate", "shown", "batches",
                                "chart", "random"},
                               top)
                    : r.Object(top, "",
                               {"format", "version", "timeline", "engine", "learn_rate", "shown", "batches",
                                "chart", "random", "run"},
                               top))) {
    ReadEngine(r, top["engine"], "engine", 32, 10, 5, s.engine);
    r.Double(top["learn_rate"], "learn_rate", s.learn_rate);
    if (r.Object(top["shown"], "shown", {"list", "average_error"}, shown)) {
      ReadTexts(r, shown["list"], "shown.list", -1, 5, kMaxCaption, s.list);
      r.String(shown["average_error"], "shown.average_error", kMaxCaption, s.average_shown);
    }
    r.Integer(top["batches"], "batches", 0, kMaxRounds, s.batches);
    ReadChart(r, top["chart"], "chart", s.chart);
    ReadRandom(r, top["random"], "random", s.random);
    // For a version 1 file this block is skipped and s keeps the defaults of EncoderSession:
    // running, speed 1 and no restarts.
    if (version > 1 && r.Object(top["run"], "run", {"state", "speed", "restarts", "last_restart"}, run)) {
      QString state;
      std::int64_t speed = 1;
      if (r.String(run["state"], "run.state", 8, state) && state != "paused" && state != "running")
        r.Fail(QString("\"run.state\" should be \"paused\" or \"running\""));
      s.paused = state == "paused";
      // The range is tested before the list of speeds, so 20 is reported as outside 1 to 10, and 3
      // as not being one of 1, 2, 5 and 10.
      if (r.Integer(run["speed"], "run.speed", 1, 10, speed) && speed != 1 && speed != 2 && speed != 5 &&
          speed != 10)
        r.Fail(QString("\"run.speed\" should be 1, 2, 5 or 10, not %1").arg(speed));
      s.speed = static_cast<int>(speed);
      r.Integer(run["restarts"], "run.restarts", 0, kMaxRounds, s.restarts);
      // The upper limit is the number of batches just read, so "batches" has to be read before
      // "run". With 300 batches a last restart at 301 is refused.
      r.Integer(run["last_restart"], "run.last_restart", 0, s.batches, s.last_restart);
    }
  }
  if (!r.ok()) {
    error = r.error();
    return std::nullopt;
  }
  return s;
}

}  // namespace bw
