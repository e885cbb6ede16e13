/*
 * Turns a Network Lab run into JSON and back, and starts a trainer again from what was read.
 * CaptureLabSession copies a live trainer into a LabSession and WriteLabSession makes its bytes;
 * ReadLabSession checks such bytes into a new LabSession, which ResumeLabRun hands to a trainer.
 * The reading helpers share one JsonReader that remembers a failure, so a chain can stop early or
 * be judged once at its end. Their order matters: the settings fix the network's shape, the shape
 * fixes how many parameters and moments to expect, and the epoch fixes how many curve points there
 * must be.
 */
#include "session/lab_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "mlp/problems.h"
#include "mlp/trainer.h"
#include "session/json_reader.h"
#include "session/session.h"
#include "session/session_parts.h"

namespace bw {
namespace {

// The kinds of data a session's run learns from: a built-in problem made from the seed, for now.
constexpr char kProblemData[] = "problem";

// A string_view need not end in a zero byte, so the length goes along with the pointer.
QString NameText(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// ---- writing ----

template <class T>
QJsonValue OptionalName(const std::optional<T>& v) {
  // No choice becomes JSON null, which ReadOptionalName turns back into an empty optional.
  return v ? QJsonValue(NameText(mlp::Name(*v))) : QJsonValue();
}

// Takes a pointer and a count so that one row can be written straight out of the flat parameter
// array. With n at 0 the pointer is not read and the result is an empty array, as for the moments
// of SGD.
QJsonArray FloatsJson(const float* values, std::size_t n) {
  QJsonArray a;
  for (std::size_t i = 0; i < n; ++i)
    a.append(FloatJson(values[i]));
  return a;
}

QJsonObject NetworkJson(const LabSettings& s, const mlp::Model& model) {
  QJsonArray features;
  for (std::size_t f = 0; f < mlp::kFeatureNames.size(); ++f) {
    // Bit f of the mask stands for kFeatureNames[f]: a mask of 5 (binary 101) writes names 0 and
    // 2. The names therefore come out in the table's order, whatever order a file once gave them
    // in.
    if (s.features & (1u << f)) features.append(NameText(mlp::kFeatureNames[f]));
  }
  QJsonArray hidden;
  for (const int width : s.hidden)
    hidden.append(width);
  // Layer by layer, W(l) row by row (one row per input of the layer) and then b(l).
  QJsonArray layers;
  // widths[0] is the input layer, which has no parameters, so the loop starts at 1 and layer l
  // lands at index l - 1 of the array. ReadLayers relies on the same shift.
  const mlp::Shape& shape = model.shape;
  for (int l = 1; l <= shape.Layers(); ++l) {
    const std::size_t from = static_cast<std::size_t>(shape.widths[l - 1]);
    const std::size_t to = static_cast<std::size_t>(shape.widths[l]);
    QJsonArray weights;
    // Row i holds the weights from input i to all `to` units and starts i * to floats after the
    // layer's offset. With 2 inputs and 4 units, row 1 starts 4 floats in. ReadLayers must use the
    // same layout.
    for (std::size_t i = 0; i < from; ++i)
      weights.append(FloatsJson(model.params.data() + shape.WeightOffset(l) + i * to, to));
    layers.append(QJsonObject{{"weights", weights},
                              {"biases", FloatsJson(model.params.data() + shape.BiasOffset(l), to)}});
  }
  return QJsonObject{{"features", features},
                     {"hidden", hidden},
                     {"activation", NameText(mlp::Name(s.activation))},
                     {"output", OptionalName(s.output)},
                     {"layers", layers}};
}

// ---- reading ----

// The decimal digits of a whole number that fits T, written as a text (JSON numbers are exact only
// to 2^53).
template <class T>
bool ReadDigits(JsonReader& r, const QJsonValue& v, const QString& path, T& out) {
  QString text;
  // 20 is the digit count of 18446744073709551615, the largest unsigned 64-bit number.
  if (!r.String(v, path, 20, text)) return false;
  const std::string d = text.toStdString();
  const auto parsed = std::from_chars(d.data(), d.data() + d.size(), out);
  // from_chars stops at the first character it can't use, so the end pointer has to be compared
  // too: "12a" parses as 12 but leaves the "a". The test of the first character refuses a minus
  // sign when T is signed, and a number too large for T comes back as an error code. Leading zeros
  // pass: "007" is 7.
  if (d.empty() || d[0] < '0' || d[0] > '9' || parsed.ec != std::errc() || parsed.ptr != d.data() + d.size())
    return r.Fail(QString("\"%1\" should be a whole number from 0 to %2 written as a text")
                      .arg(path)
                      .arg(std::numeric_limits<T>::max()));
  return true;
}

// A name from one of the Lab's lists.
template <class T, std::size_t N>
bool ReadName(JsonReader& r, const QJsonValue& v, const QString& path, const T (&all)[N], T& out) {
  // Taking the list as an array reference lets N be deduced, so the same list serves for the
  // search and for the names in the error message. A failure leaves out as it was.
  QString text;
  if (!r.String(v, path, 40, text)) return false;
  const std::optional<T> value = FromName(text.toStdString(), all);
  if (!value) {
    QStringList names;
    for (const T n : all)
      names.append(QString("\"%1\"").arg(NameText(mlp::Name(n))));
    return r.Fail(QString("\"%1\" should be one of %2").arg(path, names.join(", ")));
  }
  out = *value;
  return true;
}

// The same, or null for no choice (the default).
template <class T, std::size_t N>
bool ReadOptionalName(JsonReader& r, const QJsonValue& v, const QString& path, const T (&all)[N],
                      std::optional<T>& out) {
  // Emptied first, so that both null and a failed read leave no choice behind. For null the answer
  // is r.ok(), which is still false if something failed earlier.
  out.reset();
  if (v.isNull()) return r.ok();
  T value{};
  if (!ReadName(r, v, path, all, value)) return false;
  out = value;
  return true;
}

// A float from lo to hi (lo itself only when lo_included).
bool ReadRate(JsonReader& r, const QJsonValue& v, const QString& path, float lo, bool lo_included, float hi,
              float& out) {
  if (!r.Float(v, path, out)) return false;
  // Both comparisons are written as what must hold and then negated, because each comparison with
  // NaN is false: NaN is refused without a test of its own. Negative zero equals 0, so it passes
  // when lo is 0 and included, and keeps its sign.
  if (!(out > lo || (lo_included && out == lo)) || !(out <= hi))
    return r.Fail(QString(lo_included ? "\"%1\" should be a number from %2 to %3"
                                      : "\"%1\" should be a number above %2 and at most %3")
                      .arg(path)
                      .arg(lo)
                      .arg(hi));
  return true;
}

// The float at path, which must be finite: a network or moments that are not cannot go on learning.
bool ReadFinite(JsonReader& r, const QJsonValue& v, const QString& path, float& out) {
  if (!r.Float(v, path, out)) return false;
  // Float takes the texts "NaN" and "Infinity" as values, as the curves need, so finiteness has to
  // be asked for separately here.
  if (!std::isfinite(out)) return r.Fail(QString("\"%1\" should be a finite number").arg(path));
  return true;
}

// Fills `count` floats from out on; the caller must have made room for them. The array's length is
// checked before the first write, so a file can't write past that room. Reading stops at the first
// bad element, which leaves the rest as they were.
bool ReadFinites(JsonReader& r, const QJsonValue& v, const QString& path, qsizetype count, float* out) {
  QJsonArray a;
  if (!r.Array(v, path, count, 0, a)) return false;
  for (qsizetype i = 0; i < count && r.ok(); ++i)
    ReadFinite(r, a[i], JsonReader::Element(path, i), out[i]);
  return r.ok();
}

bool ReadData(JsonReader& r, const QJsonValue& v, LabSettings& s) {
  // Object is called here for its error message: v is either no object or lacks the one field
  // asked for. Finding the kind before the other fields lets an unknown kind be reported as such,
  // not as a list of unexpected fields.
  if (!v.isObject() || !v.toObject().contains("kind")) {
    QJsonObject o;
    return r.Object(v, "data", {"kind"}, o);
  }
  QString kind;
  if (!r.String(v.toObject()["kind"], "data.kind", 40, kind)) return false;
  if (kind != kProblemData) return r.Fail(QString("\"data.kind\" should be \"%1\"").arg(kProblemData));
  QJsonObject o;
  // Integer writes 64-bit values, while the settings hold int. The ranges checked below, at most
  // 10000 and 90, make the casts at the end exact.
  std::int64_t points = 0, share = 0;
  if (!r.Object(v, "data", {"kind", "problem", "points", "noise", "train_share"}, o) ||
      !ReadName(r, o["problem"], "data.problem", kLabProblems, s.problem) ||
      !r.Integer(o["points"], "data.points", 100, 10000, points) ||
      !r.Double(o["noise"], "data.noise", s.noise) ||
      !r.Integer(o["train_share"], "data.train_share", 10, 90, share))
    return false;
  // The negated form also refuses NaN. Negative zero passes and stays negative zero.
  if (!(s.noise >= 0 && s.noise <= 50)) return r.Fail("\"data.noise\" should be a number from 0 to 50");
  s.points = static_cast<int>(points);
  s.train_share = static_cast<int>(share);
  return true;
}

// Gathers the names into a mask with one bit per entry of kFeatureNames. Their order in the file
// doesn't matter, but a repeated name, an unknown one or an empty list is refused.
bool ReadFeatures(JsonReader& r, const QJsonValue& v, const QString& path, mlp::Features& features) {
  QJsonArray a;
  if (!r.Array(v, path, -1, static_cast<qsizetype>(mlp::kFeatureNames.size()), a)) return false;
  features = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const QString where = JsonReader::Element(path, i);
    QString name;
    if (!r.String(a[i], where, 40, name)) return false;
    // Stays 0 when no name matches, which no known feature can give, since 1u << f is at least 1.
    unsigned bit = 0;
    for (std::size_t f = 0; f < mlp::kFeatureNames.size(); ++f) {
      if (name == NameText(mlp::kFeatureNames[f])) bit = 1u << f;
    }
    // Unlike ReadName's message, this one spells the names out, so a change to mlp::kFeatureNames
    // has to be made here as well.
    if (bit == 0)
      return r.Fail(
          QString("\"%1\" should be one of \"x1\", \"x2\", \"x1^2\", \"x2^2\", \"x1x2\", \"sin-x1\", "
                  "\"sin-x2\"")
              .arg(where));
    if (features & bit) return r.Fail(QString("\"%1\" names a feature given before").arg(where));
    features |= bit;
  }
  if (features == 0) return r.Fail(QString("\"%1\" should name at least one feature").arg(path));
  return true;
}

// Reads what the shape depends on and leaves "layers" to ReadLayers, which needs the finished
// shape. Expects o to have passed the check of its field names in ReadLabSession.
bool ReadNetworkSettings(JsonReader& r, const QJsonObject& o, LabSettings& s) {
  QJsonArray hidden;
  if (!ReadFeatures(r, o["features"], "network.features", s.features) ||
      !r.Array(o["hidden"], "network.hidden", -1, kLabMaxHiddenLayers, hidden))
    return false;
  // An empty list is allowed: the inputs then feed the output layer directly.
  s.hidden.assign(static_cast<std::size_t>(hidden.size()), 0);
  for (qsizetype i = 0; i < hidden.size(); ++i) {
    std::int64_t width = 0;
    if (!r.Integer(hidden[i], JsonReader::Element("network.hidden", i), 1, kLabMaxWidth, width)) return false;
    s.hidden[static_cast<std::size_t>(i)] = static_cast<int>(width);
  }
  return ReadName(r, o["activation"], "network.activation", kLabActivations, s.activation) &&
         ReadOptionalName(r, o["output"], "network.output", kLabActivations, s.output);
}

// The chain stops at the first field that fails, so the error names that one. The two rates differ
// at their lower end: a reg_rate of 0 is accepted, a rate of 0 is not.
bool ReadLearning(JsonReader& r, const QJsonValue& v, LabSettings& s) {
  QJsonObject o;
  return r.Object(v, "learning", {"loss", "regularization", "reg_rate", "rate", "batch", "optimizer"}, o) &&
         ReadOptionalName(r, o["loss"], "learning.loss", kLabLosses, s.loss) &&
         ReadName(r, o["regularization"], "learning.regularization", kLabRegularizations, s.regularization) &&
         ReadRate(r, o["reg_rate"], "learning.reg_rate", 0, true, 10, s.reg_rate) &&
         ReadRate(r, o["rate"], "learning.rate", 0, false, 10, s.rate) &&
         r.Integer(o["batch"], "learning.batch", 1, 10000, s.batch) &&
         ReadName(r, o["optimizer"], "learning.optimizer", kLabOptimizers, s.optimizer);
}

// The network's parameters, of the shape the settings make.
bool ReadLayers(JsonReader& r, const QJsonValue& v, mlp::Model& model) {
  // The model must come from ZeroModel with its final shape, because the numbers are written
  // straight into params at the offsets that shape gives.
  const mlp::Shape& shape = model.shape;
  QJsonArray layers;
  if (!r.Array(v, "network.layers", shape.Layers(), 0, layers)) return false;
  for (int l = 1; l <= shape.Layers() && r.ok(); ++l) {
    const QString path = JsonReader::Element("network.layers", l - 1);
    const int from = shape.widths[l - 1], to = shape.widths[l];
    QJsonObject layer;
    QJsonArray rows;
    if (!r.Object(layers[l - 1], path, {"weights", "biases"}, layer) ||
        !r.Array(layer["weights"], JsonReader::Member(path, "weights"), from, 0, rows))
      return false;
    // Mirrors NetworkJson: between layers of 4 and 2 units there are 4 rows of 2, and row 3 starts
    // 6 floats after the layer's weight offset. The results are not looked at, since r keeps a
    // failure and ends both loops.
    for (int i = 0; i < from && r.ok(); ++i)
      ReadFinites(r, rows[i], JsonReader::Element(JsonReader::Member(path, "weights"), i), to,
                  model.params.data() + shape.WeightOffset(l) + static_cast<std::size_t>(i) * to);
    ReadFinites(r, layer["biases"], JsonReader::Member(path, "biases"), to,
                model.params.data() + shape.BiasOffset(l));
  }
  return r.ok();
}

// Needs the optimiser setting and the sized model, which together decide how many moments the file
// must hold.
bool ReadOptimizerState(JsonReader& r, const QJsonValue& v, LabSession& s) {
  QJsonObject o;
  if (!r.Object(v, "optimizer_state", {"first_moments", "second_moments", "steps"}, o)) return false;
  // As many moments per parameter as the optimiser keeps: momentum one, Adam two, SGD none.
  const std::size_t n = s.model.params.size();
  // For a network of 25 parameters SGD expects 0 and 0 moments, momentum 25 and 0, and Adam 25 and
  // 25. Other counts are refused by ReadFinites.
  const std::size_t first = s.settings.optimizer == mlp::Optimizer::kSgd ? 0 : n;
  const std::size_t second = s.settings.optimizer == mlp::Optimizer::kAdam ? n : 0;
  // Sized before reading, because ReadFinites writes through the bare pointer.
  s.first_moments.assign(first, 0.0f);
  s.second_moments.assign(second, 0.0f);
  return ReadFinites(r, o["first_moments"], "optimizer_state.first_moments", static_cast<qsizetype>(first),
                     s.first_moments.data()) &&
         ReadFinites(r, o["second_moments"], "optimizer_state.second_moments", static_cast<qsizetype>(second),
                     s.second_moments.data()) &&
         r.Integer(o["steps"], "optimizer_state.steps", 0, kMaxRounds, s.steps);
}

// Must run after the epoch has been read: it is the upper bound of "start" and decides the number
// of points.
bool ReadCurves(JsonReader& r, const QJsonValue& v, LabSession& s) {
  QJsonObject o;
  QJsonArray points;
  if (!r.Object(v, "curves", {"start", "points"}, o) ||
      !r.Integer(o["start"], "curves.start", 0, s.epoch, s.curves_start) ||
      !r.Array(o["points"], "curves.points", -1, kMaxLabCurvePoints, points))
    return false;
  // A point carries no epoch number; its place gives it. With start 2 and epoch 4 there must be
  // exactly two points, for epochs 3 and 4, or later points would be taken for the wrong epochs.
  if (s.curves_start + points.size() != s.epoch)
    return r.Fail(QString("\"curves.points\" should hold the %1 epochs from %2 to epoch %3, not %4")
                      .arg(s.epoch - s.curves_start)
                      .arg(s.curves_start + 1)
                      .arg(s.epoch)
                      .arg(points.size()));
  s.curves.assign(static_cast<std::size_t>(points.size()), {});
  for (qsizetype i = 0; i < points.size() && r.ok(); ++i) {
    const QString where = JsonReader::Element("curves.points", i);
    LabCurvePoint& p = s.curves[static_cast<std::size_t>(i)];
    QJsonObject point;
    // Plain Float, not ReadFinite: a NaN test loss or an infinite training loss is a legitimate
    // record and must survive.
    if (r.Object(points[i], where, {"train_loss", "test_loss", "rate"}, point)) {
      r.Float(point["train_loss"], JsonReader::Member(where, "train_loss"), p.train_loss);
      r.Float(point["test_loss"], JsonReader::Member(where, "test_loss"), p.test_loss);
      r.Float(point["rate"], JsonReader::Member(where, "rate"), p.rate);
    }
  }
  return r.ok();
}

// The form of std::equal with both ends compares lengths too, so arrays of different sizes are
// unequal and neither is read past its end.
bool SameFloats(const mlp::Floats& a, const mlp::Floats& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) { return SameFloat(x, y); });
}

}  // namespace

bool SameSession(const LabSession& a, const LabSession& b) {
  const auto same_point = [](const LabCurvePoint& x, const LabCurvePoint& y) {
    return SameFloat(x.train_loss, y.train_loss) && SameFloat(x.test_loss, y.test_loss) &&
           SameFloat(x.rate, y.rate);
  };
  const LabSettings& s = a.settings;
  const LabSettings& t = b.settings;
  // The floating-point settings are compared again after s == t, because == takes 0 and -0 for
  // equal and SameFloat does not.
  return s == t && SameFloat(s.noise, t.noise) && SameFloat(s.reg_rate, t.reg_rate) &&
         SameFloat(s.rate, t.rate) && a.model.shape == b.model.shape &&
         SameFloats(a.model.params, b.model.params) && SameFloats(a.first_moments, b.first_moments) &&
         SameFloats(a.second_moments, b.second_moments) && a.steps == b.steps && a.epoch == b.epoch &&
         a.random == b.random && a.curves_start == b.curves_start &&
         std::equal(a.curves.begin(), a.curves.end(), b.curves.begin(), b.curves.end(), same_point);
}

// The field names here must match the lists that ReadLabSession and its helpers give to Object: a
// field added on one side alone makes new files unreadable.
QByteArray WriteLabSession(const LabSession& session) {
  const LabSettings& s = session.settings;
  QJsonObject o = SessionHeader(kLabFormat, kLabSessionVersion);
  o["data"] = QJsonObject{{"kind", kProblemData},
                          {"problem", NameText(mlp::Name(s.problem))},
                          {"points", s.points},
                          {"noise", DoubleJson(s.noise)},
                          {"train_share", s.train_share}};
  o["seed"] = QString::number(s.seed);
  o["network"] = NetworkJson(s, session.model);
  o["learning"] = QJsonObject{
      {"loss", OptionalName(s.loss)},          {"regularization", NameText(mlp::Name(s.regularization))},
      {"reg_rate", FloatJson(s.reg_rate)},     {"rate", FloatJson(s.rate)},
      {"batch", static_cast<double>(s.batch)}, {"optimizer", NameText(mlp::Name(s.optimizer))}};
  o["optimizer_state"] = QJsonObject{
      {"first_moments", FloatsJson(session.first_moments.data(), session.first_moments.size())},
      {"second_moments", FloatsJson(session.second_moments.data(), session.second_moments.size())},
      {"steps", static_cast<double>(session.steps)}};
  // A double holds whole numbers exactly up to 2^53, far above the kMaxRounds that ReadLabSession
  // accepts. The seed can go beyond that, hence its text form.
  o["epoch"] = static_cast<double>(session.epoch);
  o["random"] = RandomJson(session.random);
  QJsonArray points;
  for (const LabCurvePoint& p : session.curves)
    points.append(QJsonObject{{"train_loss", FloatJson(p.train_loss)},
                              {"test_loss", FloatJson(p.test_loss)},
                              {"rate", FloatJson(p.rate)}});
  o["curves"] = QJsonObject{{"start", static_cast<double>(session.curves_start)}, {"points", points}};
  return JsonText(o);
}

// Works in two stages. The chained part reads the settings and stops at the first failure; the
// nested part, entered only if that succeeded, reads the arrays whose sizes follow from the
// settings. The partly filled session is dropped on failure, and error is written only then.
std::optional<LabSession> ReadLabSession(const QByteArray& data, QString& error) {
  JsonReader r;
  LabSession s;
  QJsonObject top, network;
  std::int64_t version = 0;
  if (ReadSessionHeader(r, data, kLabFormat, kLabSessionVersion, top, version) &&
      r.Object(top, "",
               {"format", "version", "timeline", "data", "seed", "network", "learning", "optimizer_state",
                "epoch", "random", "curves"},
               top) &&
      ReadData(r, top["data"], s.settings) && ReadDigits(r, top["seed"], "seed", s.settings.seed) &&
      r.Object(top["network"], "network", {"features", "hidden", "activation", "output", "layers"},
               network) &&
      ReadNetworkSettings(r, network, s.settings) && ReadLearning(r, top["learning"], s.settings)) {
    // The settings decide the shape of everything after them.
    if (const std::string problem = CheckLabSettings(s.settings); !problem.empty())
      r.Fail(QString("its settings do not make a network: %1").arg(QString::fromStdString(problem)));
    // Fail above doesn't leave this block, so the test keeps a shape from being built out of
    // refused settings, such as a tanh output with cross-entropy loss.
    if (r.ok()) {
      // An output left open is settled here from the problem and the loss, since the width of the
      // last layer depends on it. The setting itself stays empty, so saving again writes null.
      const mlp::Activation output =
          s.settings.output.value_or(mlp::DefaultOutput(s.settings.problem, s.settings.loss));
      // The zeros are placeholders: this call gives params the size that ReadLayers fills and
      // ReadOptimizerState counts.
      s.model = mlp::ZeroModel(mlp::LayeredShape(mlp::FeatureCount(s.settings.features), s.settings.hidden,
                                                 s.settings.activation,
                                                 mlp::OutputCount(s.settings.problem, output), output));
      ReadLayers(r, network["layers"], s.model);
      ReadOptimizerState(r, top["optimizer_state"], s);
      // Has to come before ReadCurves, which checks against s.epoch.
      r.Integer(top["epoch"], "epoch", 0, kMaxRounds, s.epoch);
      ReadRandom(r, top["random"], "random", s.random);
      ReadCurves(r, top["curves"], s);
    }
  }
  if (!r.ok()) {
    error = r.error();
    return std::nullopt;
  }
  return s;
}

// Nothing is checked here. The caller must pass the settings the trainer was made from, and curves
// with one point for each epoch after curves_start, or ReadLabSession will refuse the written
// file.
LabSession CaptureLabSession(const LabSettings& settings, const mlp::Trainer& trainer,
                             std::int64_t curves_start, std::vector<LabCurvePoint> curves) {
  LabSession s;
  s.settings = settings;
  s.model = trainer.model();
  s.first_moments = trainer.first_moments();
  s.second_moments = trainer.second_moments();
  s.steps = trainer.steps();
  s.epoch = trainer.epoch();
  s.random = trainer.random().GetState();
  s.curves_start = curves_start;
  s.curves = std::move(curves);
  return s;
}

// MakeLabRun is used for its data sets; the trainer it makes is replaced by one built on the saved
// network. On failure run.trainer is empty, so callers test that.
LabRun ResumeLabRun(const LabSession& session, std::string& error) {
  LabRun run = MakeLabRun(session.settings, error);
  if (!run.trainer) return run;
  Random random;
  // Set before the trainer is made, so that its next shuffles continue the saved sequence and
  // don't begin a new one.
  random.SetState(session.random);
  run.trainer = mlp::Trainer::Make(session.model, LearningSettings(session.settings), run.sets.train,
                                   run.sets.test, random, error);
  if (!run.trainer) return run;
  // Resume reports by its return value, and an empty text means success. The trainer is dropped on
  // a refusal so that no half-restored one can be trained.
  error = run.trainer->Resume(session.first_moments, session.second_moments, session.steps, session.epoch);
  if (!error.empty()) run.trainer.reset();
  return run;
}

}  // namespace bw
