/*
 * Checks that a saved Lab session loses nothing, that a damaged file is refused with a message
 * naming the field, and that a run continued through a file matches one never interrupted.
 * MakeSession builds sessions with hand-set values from three groups of settings. The first two
 * tests write those out, and the second then alters single fields with With. The last test uses
 * Train instead, which runs real training with or without a trip through a file.
 */
#include "session/lab_session.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "mlp/trainer.h"
#include "session/session.h"

// GoogleTest finds PrintTo through the namespace of the argument's type. QString's is the global
// one, so this has to stand outside bw for failures to show readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// JSON has no number for NaN or infinity, so these two exercise the texts written in their place.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A session whose every value is set by hand: parameters and moments from a formula with awkward
// decimals, a negative zero among them.
LabSession MakeSession(const LabSettings& settings, std::int64_t epoch) {
  // The run is made only to get a model and moments of the right sizes; its values are overwritten
  // below.
  std::string error;
  LabRun run = MakeLabRun(settings, error);
  EXPECT_TRUE(run.trainer) << error;
  LabSession s = CaptureLabSession(settings, *run.trainer, 0, {});
  // Most thirds have no exact binary form, so a writer that dropped digits would change these
  // values.
  for (std::size_t i = 0; i < s.model.params.size(); ++i)
    s.model.params[i] = static_cast<float>(i + 1) / 3.0f - 1.7f;
  s.model.params[0] = -0.0f;
  const std::size_t n = s.model.params.size();
  // Follows the counts ReadOptimizerState asks for: momentum gets first moments only, Adam both,
  // and SGD keeps the ones captured from its trainer.
  if (settings.optimizer != mlp::Optimizer::kSgd) s.first_moments.assign(n, 0.1f);
  if (settings.optimizer == mlp::Optimizer::kAdam) s.second_moments.assign(n, 1e-30f);
  if (!s.first_moments.empty()) s.first_moments[n - 1] = -0.0f;
  s.steps = epoch * 25;
  s.epoch = epoch;
  // The curves cover the second half of the epochs. For epoch 7, start is 3 and the loop adds four
  // points, for epochs 4 to 7, so that start plus count equals the epoch as ReadCurves demands.
  // Epoch 0 gives no points.
  s.curves_start = epoch / 2;
  for (std::int64_t e = s.curves_start; e < epoch; ++e)
    s.curves.push_back({0.5f / static_cast<float>(e + 1), 0.6f / static_cast<float>(e + 1), settings.rate});
  return s;
}

LabSettings Defaults() {
  return LabSettings{};
}

// Takes many settings at their upper limit, among them points, train share, rate, batch and seed,
// and sets every optional choice. Noise and reg_rate are negative zero, which passes the range
// checks and must keep its sign.
LabSettings Spiral() {
  LabSettings s;
  s.problem = mlp::Problem::kSpiral;
  s.points = 10000;
  s.noise = -0.0;
  s.train_share = 90;
  // 127 is 2^7 - 1, the bits of all seven features.
  s.features = 127;
  s.hidden = {8, 1, 64};
  s.activation = mlp::Activation::kRelu;
  s.output = mlp::Activation::kSoftmax;
  s.loss = mlp::Loss::kCrossEntropy;
  s.regularization = mlp::Regularization::kL2;
  s.reg_rate = -0.0f;
  s.rate = 10;
  s.batch = 10000;
  s.optimizer = mlp::Optimizer::kAdam;
  s.seed = std::numeric_limits<std::uint64_t>::max();
  return s;
}

// The counterpart to Spiral: points, train share, batch and seed at their lower limit, noise and
// reg_rate at their upper one, a single feature and no hidden layer. The output is left open, so
// reading has to settle it from the problem and the loss.
LabSettings Plane() {
  LabSettings s;
  s.problem = mlp::Problem::kPlane;
  s.points = 100;
  s.noise = 50;
  s.train_share = 10;
  s.features = mlp::kSinX2;
  s.hidden = {};
  s.activation = mlp::Activation::kLeakyRelu;
  s.loss = mlp::Loss::kMse;
  s.regularization = mlp::Regularization::kL1;
  s.reg_rate = 10;
  s.rate = 1e-7f;
  s.batch = 1;
  s.optimizer = mlp::Optimizer::kMomentum;
  s.seed = 0;
  return s;
}

// Returns the message of a read that must fail. If the read succeeds, the expectation fails here
// and prints the whole file.
QString LabError(const QByteArray& data) {
  QString error;
  EXPECT_FALSE(ReadLabSession(data, error)) << data.toStdString();
  return error;
}

TEST(LabSessionTest, EveryValueReadsBackBitForBit) {
  LabSession spiral = MakeSession(Spiral(), 7);
  // Both numbers lie above 2^53 and have their top bit set, so going through a double or a signed
  // 64-bit integer would spoil them. The plane session leaves the second one empty.
  spiral.random = {0xfedcba9876543210ULL, std::uint64_t{1} << 63};
  // The session at epoch 7 has four points, so index 1 exists. Its values are ones a finite-only
  // reader would refuse.
  spiral.curves[1] = {kInf, kNaN, -0.0f};
  LabSession plane = MakeSession(Plane(), 3);
  plane.random = {1, std::nullopt};
  for (const LabSession& s : {MakeSession(Defaults(), 0), spiral, plane}) {
    const QByteArray file = WriteLabSession(s);
    QString error;
    const std::optional<LabSession> read = ReadLabSession(file, error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(SameSession(s, *read));
    // 0x80000000 is the sign bit alone, the pattern of -0.0f. Comparing with == would let a plain
    // 0 pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read->model.params[0]), 0x80000000u);
    // Writing again must give the same bytes, which also catches a field that SameSession doesn't
    // compare.
    EXPECT_EQ(WriteLabSession(*read), file);
  }
  // What a reader of the file sees.
  const QByteArray file = WriteLabSession(spiral);
  // Reading back can't show a mistake that writer and reader share, so the spelling in the file is
  // pinned here. The comma after -0 keeps a longer number such as -0.5 from matching.
  for (const char* text :
       {"\"format\": \"backprop-workbench-lab\"", "\"kind\": \"problem\"",
        "\"seed\": \"18446744073709551615\"", "\"noise\": -0,", "\"reg_rate\": -0,",
        "\"replay_tick\": \"9223372036854775808\"", "\"output\": \"softmax\"", "\"loss\": \"cross-entropy\"",
        "\"test_loss\": \"NaN\"", "\"train_loss\": \"Infinity\"",
        "\"features\": [\n            \"x1\",\n            \"x2\",\n            \"x1^2\""})
    EXPECT_TRUE(file.contains(text)) << text;
  // The default settings at epoch 0 show the other spellings: null for open choices and empty
  // arrays for SGD's moments and for the curves.
  const QByteArray defaults = WriteLabSession(MakeSession(Defaults(), 0));
  for (const char* text : {"\"output\": null", "\"loss\": null", "\"rate\": 0.03,", "\"reg_rate\": 0.001,",
                           "\"first_moments\": [\n        ]", "\"points\": [\n        ]"})
    EXPECT_TRUE(defaults.contains(text)) << text;
}

// The file's JSON with the value at a path ("network", "layers", "0", ...) replaced or, given an
// undefined value, removed.
QByteArray With(const QByteArray& file, const QStringList& path, const QJsonValue& value) {
  // A std::function, because a lambda can't call itself by name. Each level copies its object or
  // array, changes one entry by going a step deeper, and returns the copy; at the path's end it
  // returns the new value. For data, points and 99 only that number differs from the file.
  const std::function<QJsonValue(QJsonValue, qsizetype)> set = [&](QJsonValue at, qsizetype i) -> QJsonValue {
    if (i == path.size()) return value;
    if (at.isArray()) {
      QJsonArray a = at.toArray();
      a[path[i].toInt()] = set(a[path[i].toInt()], i + 1);
      return a;
    }
    // A name the object doesn't hold yet, such as "extra", is added by the assignment below. Only
    // objects can lose an entry this way; the array branch replaces.
    QJsonObject o = at.toObject();
    const QJsonValue inner = set(o[path[i]], i + 1);
    if (inner.isUndefined())
      o.remove(path[i]);
    else
      o[path[i]] = inner;
    return o;
  };
  return QJsonDocument(set(QJsonDocument::fromJson(file).object(), 0).toObject()).toJson();
}

TEST(LabSessionTest, BadFilesAreRefusedNamingTheField) {
  // Saved at epoch 4, so the curves start at 2 and hold two points. This one uses SGD and has no
  // moments; the other uses Adam, for the case that needs second moments.
  const QByteArray good = WriteLabSession(MakeSession(Defaults(), 4));
  const QByteArray adam = WriteLabSession(MakeSession(Spiral(), 4));
  const QJsonValue gone(QJsonValue::Undefined);
  // The message is compared as a beginning only, so a case may stop before the part that doesn't
  // matter to it.
  struct Case {
    QByteArray data;
    const char* message;
  };
  // Many values lie just past a limit: 99 points, a width of 65, nine hidden layers, a seed of
  // 2^64 and an epoch of 2^40 + 1. A start of 1 with epoch 4 calls for three points where the file
  // has two. Cutting three bytes off the end loses the closing brace. Most cases change one field,
  // so the message can be tied to it; tanh with cross-entropy needs two, since each is valid
  // alone.
  const Case cases[] = {
      {good.left(good.size() - 3), "the file ends before its JSON does"},
      {With(good, {"format"}, kXorFormat), "it is an XOR workbench session: open it in the XOR workbench"},
      {With(good, {"version"}, 2), "it was made by a newer version of this program (session version 2"},
      {With(good, {"timeline"}, QJsonArray{1}), "\"timeline\" should hold 0 entries, not 1"},
      {With(good, {"extra"}, 1), "the field \"extra\" is not part of this format"},
      {With(good, {"data", "kind"}, "table"), "\"data.kind\" should be \"problem\""},
      {With(good, {"data", "kind"}, gone), "the field \"data.kind\" is missing"},
      {With(good, {"data"}, 3), "\"data\" should be an object, not a number"},
      {With(good, {"data", "problem"}, "moons"), "\"data.problem\" should be one of \"circle\", \"xor\""},
      {With(good, {"data", "points"}, 99),
       "\"data.points\" should be a whole number from 100 to 10000, not 99"},
      {With(good, {"data", "noise"}, 50.5), "\"data.noise\" should be a number from 0 to 50"},
      {With(good, {"data", "train_share"}, 91),
       "\"data.train_share\" should be a whole number from 10 to 90"},
      {With(good, {"seed"}, 1), "\"seed\" should be a text, not a number"},
      {With(good, {"seed"}, "18446744073709551616"),
       "\"seed\" should be a whole number from 0 to 18446744073709551615"},
      {With(good, {"seed"}, "-1"), "\"seed\" should be a whole number"},
      {With(good, {"network", "features"}, QJsonArray{"x1", "x3"}),
       "\"network.features[1]\" should be one of"},
      {With(good, {"network", "features"}, QJsonArray{"x2", "x2"}),
       "\"network.features[1]\" names a feature given before"},
      {With(good, {"network", "features"}, QJsonArray{}),
       "\"network.features\" should name at least one feature"},
      {With(good, {"network", "hidden"}, QJsonArray{4, 65}),
       "\"network.hidden[1]\" should be a whole number from 1 to 64, not 65"},
      {With(good, {"network", "hidden"}, QJsonArray{1, 1, 1, 1, 1, 1, 1, 1, 1}),
       "\"network.hidden\" holds 9 entries, more than the 8 it may"},
      {With(good, {"network", "activation"}, QJsonValue()),
       "\"network.activation\" should be a text, not null"},
      {With(good, {"network", "output"}, "sigmoid"),
       "\"network.output\" should be one of \"logistic\", \"tanh\""},
      {With(With(good, {"network", "output"}, "tanh"), {"learning", "loss"}, "cross-entropy"),
       "its settings do not make a network: "},
      {With(good, {"learning", "rate"}, 0), "\"learning.rate\" should be a number above 0 and at most 10"},
      {With(good, {"learning", "rate"}, "NaN"),
       "\"learning.rate\" should be a number above 0 and at most 10"},
      {With(good, {"learning", "reg_rate"}, -1), "\"learning.reg_rate\" should be a number from 0 to 10"},
      {With(good, {"learning", "batch"}, 0), "\"learning.batch\" should be a whole number from 1 to 10000"},
      {With(good, {"learning", "optimizer"}, "rmsprop"), "\"learning.optimizer\" should be one of \"sgd\""},
      // The shape follows the settings: 2 inputs, hidden 4 and 2, 1 output.
      {With(good, {"network", "layers"}, QJsonArray{}), "\"network.layers\" should hold 3 entries, not 0"},
      {With(good, {"network", "layers", "0", "weights"}, QJsonArray{QJsonArray{1, 2, 3, 4}}),
       "\"network.layers[0].weights\" should hold 2 entries, not 1"},
      {With(good, {"network", "layers", "1", "weights", "3"}, QJsonArray{1}),
       "\"network.layers[1].weights[3]\" should hold 2 entries, not 1"},
      {With(good, {"network", "layers", "2", "biases"}, QJsonArray{1, 2}),
       "\"network.layers[2].biases\" should hold 1 entry, not 2"},
      {With(good, {"network", "layers", "1", "weights", "2", "1"}, "NaN"),
       "\"network.layers[1].weights[2][1]\" should be a finite number"},
      {With(good, {"network", "layers", "2", "biases", "0"}, 1e39),
       "\"network.layers[2].biases[0]\" is 1e+39, beyond the range of a single-precision number"},
      {With(good, {"optimizer_state", "first_moments"}, QJsonArray{0}),
       "\"optimizer_state.first_moments\" should hold 0 entries, not 1"},  // SGD keeps none
      {With(adam, {"optimizer_state", "second_moments", "5"}, "-Infinity"),
       "\"optimizer_state.second_moments[5]\" should be a finite number"},
      {With(good, {"optimizer_state", "steps"}, -1),
       "\"optimizer_state.steps\" should be a whole number from 0"},
      {With(good, {"epoch"}, 1099511627777.0), "\"epoch\" should be a whole number from 0 to 1099511627776"},
      {With(good, {"random", "state"}, "xyz"), "\"random.state\" should be 16 hexadecimal digits"},
      {With(good, {"curves", "start"}, 5), "\"curves.start\" should be a whole number from 0 to 4, not 5"},
      {With(good, {"curves", "start"}, 1),
       "\"curves.points\" should hold the 3 epochs from 2 to epoch 4, not 2"},
      {With(good, {"curves", "points", "1", "rate"}, "fast"),
       "\"curves.points[1].rate\" should be a number (or \"NaN\""},
      {With(good, {"curves", "points", "0", "test_loss"}, gone),
       "the field \"curves.points[0].test_loss\" is missing"},
  };
  // LabError runs a second time only when the expectation fails, to show what was said.
  for (const Case& c : cases)
    EXPECT_TRUE(LabError(c.data).startsWith(c.message))
        << c.message << "\n got: " << LabError(c.data).toStdString();

  // The workbenches name the Lab for its files.
  QString error;
  // Hands a sound Lab file to the other reader, which must name the right program and not just
  // refuse the format.
  EXPECT_FALSE(ReadXorSession(good, error));
  EXPECT_EQ(error, "it is a Network Lab session: open it in the Network Lab (network-lab)");
}

// Trains a run made from settings: `before` epochs, then through a file when `save`, then `after`.
struct Continued {
  mlp::Model model;
  std::vector<double> losses;  // each epoch's batch loss, then the training and test losses at the end
  Random::State random;
  std::int64_t epoch = 0;
};
// With save, the trainer in run is replaced by one rebuilt from the file's bytes, so the later
// epochs can depend only on what was saved. Without it the same trainer carries on.
Continued Train(const LabSettings& settings, int before, int after, bool save) {
  std::string error;
  LabRun run = MakeLabRun(settings, error);
  Continued c;
  std::vector<LabCurvePoint> curves;
  for (int e = 0; e < before; ++e) {
    c.losses.push_back(run.trainer->TrainEpoch().batch_loss);
    curves.push_back({static_cast<float>(run.trainer->TrainingLoss()),
                      static_cast<float>(run.trainer->TestLoss()), settings.rate});
  }
  if (save) {
    // The curves start at 0 with one point per epoch trained, which is what ReadCurves requires of
    // the count.
    const QByteArray file = WriteLabSession(CaptureLabSession(settings, *run.trainer, 0, curves));
    QString read_error;
    const std::optional<LabSession> session = ReadLabSession(file, read_error);
    if (!session) {
      // ASSERT macros work only in functions that return void, so the failure is recorded and the
      // short result returned. The caller's check of the number of losses then stops the
      // comparison.
      ADD_FAILURE() << read_error.toStdString();
      return c;
    }
    EXPECT_EQ(session->curves.size(), static_cast<std::size_t>(before));
    run = ResumeLabRun(*session, error);
    if (!run.trainer) {
      ADD_FAILURE() << error;
      return c;
    }
  }
  for (int e = 0; e < after; ++e)
    c.losses.push_back(run.trainer->TrainEpoch().batch_loss);
  // After 5 and 4 epochs, indices 0 to 8 are batch losses, 9 is the training loss and 10 the test
  // loss.
  c.losses.push_back(run.trainer->TrainingLoss());
  c.losses.push_back(run.trainer->TestLoss());
  c.model = run.trainer->model();
  c.random = run.trainer->random().GetState();
  c.epoch = run.trainer->epoch();
  return c;
}

// Saving and opening in the middle of a run changes nothing of what comes after, for every optimiser's
// state.
TEST(LabSessionTest, AnOpenedRunGoesOnBitForBit) {
  // Each optimiser keeps a different set of moments, so each takes its own path through saving and
  // Resume.
  for (const mlp::Optimizer optimizer : kLabOptimizers) {
    LabSettings s;
    s.problem = mlp::Problem::kSpiral;
    s.points = 200;
    s.optimizer = optimizer;
    s.regularization = mlp::Regularization::kL2;
    s.rate = optimizer == mlp::Optimizer::kSgd ? 0.1f : 0.01f;
    s.seed = 77;
    // Both calls use the same settings and seed and differ only in the trip through the file, so a
    // difference in the results comes from saving or resuming.
    const Continued straight = Train(s, 5, 4, false);
    const Continued saved = Train(s, 5, 4, true);
    // 5 + 4: a resumed trainer that began counting again would say 4.
    EXPECT_EQ(saved.epoch, 9);
    EXPECT_TRUE(saved.model == straight.model) << mlp::Name(optimizer);
    // Equal generators at the end mean that both runs also drew the same shuffles after the file.
    EXPECT_EQ(saved.random, straight.random) << mlp::Name(optimizer);
    // Fatal, because the loop below indexes both lists by the length of one.
    ASSERT_EQ(saved.losses.size(), straight.losses.size());
    for (std::size_t i = 0; i < saved.losses.size(); ++i)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(saved.losses[i]),
                std::bit_cast<std::uint64_t>(straight.losses[i]))
          << mlp::Name(optimizer) << " loss " << i;
    // The run learnt something, so the comparison is of a run that moved.
    EXPECT_LT(straight.losses[8], straight.losses[0]) << mlp::Name(optimizer);
  }
}

}  // namespace
}  // namespace bw
