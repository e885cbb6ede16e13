/*
 * Checks that sessions survive writing and reading unchanged, and that damaged files are refused
 * with the expected message. The Make functions build one rich session of each kind; a test writes
 * it, alters the bytes if needed and reads them back. Changed edits the parsed JSON, while
 * Replaced edits the text itself, for forms such as doubled keys that a JSON object cannot hold.
 * Many cases depend on exact values from the Make functions, such as a bias of 0.2 that occurs
 * once in the XOR file, so changing those values means going through the cases as well.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "session/json_reader.h"

// GoogleTest finds PrintTo by the namespace of the argument's type. QString lives in the global
// one, so this has to stand outside bw for failed comparisons to print readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// Derives bias, weights and delta from seed, so neurons with different seeds differ in each of
// them and a mix-up in order shows. The thirds and sevenths give values without a short decimal
// form.
Neuron MakeNeuron(int weights, float seed) {
  Neuron n;
  n.Bias = seed;
  for (int j = 0; j < weights; ++j)
    n.Weights.push_back(seed * static_cast<float>(j + 1) / 3.0f);
  n.Output = 0.731058578f;
  n.Delta = -seed / 7.0f;
  return n;
}

// Hidden biases run 0.1, 0.2 and so on, output biases -0.3, -0.6 and so on. Tests look for these
// decimals in the written text to hit one certain neuron.
EngineState MakeEngine(int inputs, int hidden, int outputs) {
  EngineState e;
  for (int i = 0; i < hidden; ++i)
    e.hidden.push_back(MakeNeuron(inputs, 0.1f * static_cast<float>(i + 1)));
  for (int k = 0; k < outputs; ++k)
    e.output.push_back(MakeNeuron(hidden, -0.3f * static_cast<float>(k + 1)));
  e.inputs.assign(static_cast<std::size_t>(inputs), 1);
  e.targets.assign(static_cast<std::size_t>(outputs), 0.9f);
  return e;
}

ChartState MakeChart() {
  ChartState c;
  // The runs of each column have to add up to this height, as 57 and 41 + 16 do, or the reader
  // refuses the file. The infinite value covers a number that JSON can only carry as a text.
  c.height = 57;
  c.columns = {{{0xc0c0c0, 57}}, {{0x748b3c, 41}, {0x404040, 16}}};
  c.values = {ChartState::Value{std::numeric_limits<float>::infinity(), 1}, ChartState::Value{0.1f, 0}};
  return c;
}

XorSession MakeXor() {
  XorSession s;
  // Values whose decimal forms are awkward: a tenth, a third, the extremes, a subnormal.
  s.xor_net = {MakeNeuron(2, 0.1f), MakeNeuron(2, 1.0f / 3.0f), MakeNeuron(2, FLT_MAX)};
  s.xor_net[2].Weights = {FLT_MIN, std::numeric_limits<float>::denorm_min()};
  s.xor_net[2].Delta = std::numeric_limits<float>::infinity();  // a network that diverged
  s.engine = MakeEngine(2, 2, 1);
  s.learn_rate = 0.80000001192092896;
  // The cells are texts as typed, so they include one that is no number, " 0.9x", and one with
  // quotes and a letter outside ASCII, which must come back untouched.
  s.cells = {"0", "0", "0.1", "0", "1", "0.9", "1", "0", " 0.9x", "1", "1", "\"é\""};
  s.row_errors = {".8000", ".8000", ".8000", ".8000"};
  s.total_error = ".8000";
  s.learn_rate_shown = "4.300";
  s.error_list = {".8000 0", ".8000 1", ".8000 2", ".8000 3"};
  s.rounds = 12;
  s.chart = MakeChart();
  // The state needs all 64 bits, more than a double holds exactly, so it would come back changed
  // if it were written as a JSON number.
  s.random = {0xfedcba9876543210ULL, 41};
  s.fixed_learn_rate = 0.3;
  return s;
}

EncoderSession MakeEncoder() {
  EncoderSession s;
  s.engine = MakeEngine(32, 10, 5);
  s.learn_rate = 1;
  s.list = {" 0.04120", " 0.01000", " 0.50000", " 0.00001", " 0.99999"};
  s.average_shown = "0.412";
  s.batches = 300;
  s.chart = MakeChart();
  // No replay tick here, while MakeXor has one, so the two sessions together cover both forms of
  // the field.
  s.random = {7, std::nullopt};
  // The run settings all differ from the defaults of EncoderSession, so one that is not written or
  // not read makes the comparison fail. The last restart must not exceed the 300 batches.
  s.paused = true;
  s.speed = 5;
  s.restarts = 9;
  s.last_restart = 268;
  return s;
}

TEST(SessionTest, EveryValueReadsBackBitForBit) {
  const XorSession x = MakeXor();
  QString error;
  const std::optional<XorSession> xr = ReadXorSession(WriteXorSession(x), error);
  ASSERT_TRUE(xr) << error.toStdString();
  EXPECT_TRUE(SameSession(x, *xr));
  // The bits are compared directly as well, so that the test does not rest on SameSession alone,
  // which is part of the code being tested.
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(xr->xor_net[n].Bias),
              std::bit_cast<std::uint32_t>(x.xor_net[n].Bias));
    for (int j = 0; j < 2; ++j)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(xr->xor_net[n].Weights[j]),
                std::bit_cast<std::uint32_t>(x.xor_net[n].Weights[j]));
  }
  // This is 0.8 in single precision seen as a double; the learning rate is saved with all its
  // digits and not shortened to 0.8.
  EXPECT_EQ(xr->learn_rate, 0.80000001192092896);

  const EncoderSession e = MakeEncoder();
  const std::optional<EncoderSession> er = ReadEncoderSession(WriteEncoderSession(e), error);
  ASSERT_TRUE(er) << error.toStdString();
  EXPECT_TRUE(SameSession(e, *er));
  // A null tick must come back as no tick and not as tick 0.
  EXPECT_FALSE(er->random.replay_tick);
}

TEST(SessionTest, AZeroKeepsItsSign) {
  XorSession x = MakeXor();
  // Negative and positive zeros are spread over a neuron, the engine, the learning rate and the
  // chart, since these are written by different pieces of code.
  x.xor_net[1].Bias = -0.0f;
  x.xor_net[0].Weights[1] = 0.0f;
  x.engine.output[0].Delta = -0.0f;
  x.learn_rate = -0.0;
  x.chart.values[1]->value = -0.0f;
  x.cells[0] = "false";  // a text that looks like the mark of a negative zero stays a text
  x.cells[1] = "say \"false\"";
  const QByteArray text = WriteXorSession(x);
  // The sign must be visible in the text itself, not only after reading.
  EXPECT_TRUE(text.contains("\"bias\": -0,")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"learn_rate\": -0,"));
  QString error;
  const std::optional<XorSession> back = ReadXorSession(text, error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_TRUE(SameSession(x, *back));
  EXPECT_TRUE(std::signbit(back->xor_net[1].Bias));
  EXPECT_FALSE(std::signbit(back->xor_net[0].Weights[1]));
  EXPECT_TRUE(std::signbit(back->engine.output[0].Delta));
  EXPECT_TRUE(std::signbit(back->learn_rate));
  EXPECT_TRUE(std::signbit(back->chart.values[1]->value));
  EXPECT_EQ(back->cells[0], "false");
  EXPECT_EQ(back->cells[1], "say \"false\"");

  // The comparison of sessions tells -0 from 0.
  XorSession plus = x;
  // Only the sign of one zero differs from x, which an ordinary == would not notice.
  plus.xor_net[1].Bias = 0.0f;
  EXPECT_FALSE(SameSession(x, plus));
  plus = x;
  plus.learn_rate = 0;
  EXPECT_FALSE(SameSession(x, plus));
  // e_minus starts as a copy of e, so after the next two lines the sign of a single target is the
  // only difference between them.
  EncoderSession e = MakeEncoder(), e_minus = e;
  e_minus.engine.targets[2] = -0.0f;
  e.engine.targets[2] = 0.0f;
  EXPECT_FALSE(SameSession(e, e_minus));

  // Written by hand: every form of a negative zero is one, wherever it stands.
  for (const char* minus : {"-0", "-0.0", "-0e5", "-0.00E-3"}) {
    // A bias of 0.1 occurs twice in this file, in the first neuron of the network and in the
    // engine's first hidden neuron, and replace changes both. The engine's second hidden neuron
    // has 0.2 and shows that its neighbours keep their sign.
    QByteArray hand = WriteXorSession(MakeXor());
    hand.replace("\"bias\": 0.1,", QByteArray("\"bias\": ") + minus + ",");
    const std::optional<XorSession> read = ReadXorSession(hand, error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(std::signbit(read->xor_net[0].Bias)) << minus;
    EXPECT_TRUE(std::signbit(read->engine.hidden[0].Bias)) << minus;
    EXPECT_FALSE(std::signbit(read->engine.hidden[1].Bias)) << minus;
  }
}

// A float written as its shortest decimal where that reads back through a double, so files stay
// readable: 0.1f is "0.1", not 0.10000000149011612.
TEST(SessionTest, FilesAreIndentedWithShortDecimals) {
  const QByteArray text = WriteXorSession(MakeXor());
  EXPECT_TRUE(text.contains("\"format\": \"backprop-workbench-xor\""));
  EXPECT_TRUE(text.contains("\"bias\": 0.1,"));
  EXPECT_TRUE(text.contains("\"748b3c*41 404040*16\""));
  EXPECT_TRUE(text.contains("\"state\": \"fedcba9876543210\""));
  EXPECT_TRUE(text.contains("\"replay_tick\": \"41\""));
  // Eight blanks before a key two levels down: each level is indented by four.
  EXPECT_TRUE(text.contains("\n        \"hidden\": ["));
  // The double in the JSON may differ from the float widened to a double, but narrowing it must
  // give the same float again. The list reaches from the largest float down to the smallest
  // subnormal.
  for (float f : {0.1f, 1.0f / 3.0f, FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(), -2.5e-7f})
    EXPECT_EQ(static_cast<float>(FloatJson(f).toDouble()), f);
  EXPECT_EQ(FloatJson(0.1f).toDouble(), 0.1);
  // JSON has no number for an infinity, so it is written as a text with its sign.
  EXPECT_EQ(FloatJson(-std::numeric_limits<float>::infinity()), QJsonValue("-Infinity"));
}

// The file with one change made to its JSON.
QByteArray Changed(const QByteArray& file, const std::function<void(QJsonObject&)>& change) {
  // The file is parsed and written anew, so the result is always proper JSON. Faults in the text
  // itself need Replaced.
  QJsonObject top = QJsonDocument::fromJson(file).object();
  change(top);
  return QJsonDocument(top).toJson();
}

// Expects the file to be refused and hands back the message, so a file that is accepted by mistake
// fails here already.
QString XorError(const QByteArray& data) {
  QString error;
  EXPECT_FALSE(ReadXorSession(data, error));
  return error;
}

TEST(SessionTest, BadFilesAreRefusedNamingTheProblem) {
  const QByteArray good = WriteXorSession(MakeXor());
  const QByteArray encoder = WriteEncoderSession(MakeEncoder());
  // Replaces or adds one field at the top level; a key the file does not have yet, such as
  // "colour", becomes an extra field.
  auto set = [&](const char* key, const QJsonValue& v) {
    return Changed(good, [&](QJsonObject& o) { o[key] = v; });
  };
  // Changes the engine's second hidden neuron. Qt's JSON containers hand out copies, so each level
  // is taken out, changed and put back from the inside outwards; without the assignments the file
  // would stay as it was.
  auto engine_hidden = [&](const std::function<void(QJsonObject&)>& change) {
    return Changed(good, [&](QJsonObject& o) {
      QJsonObject engine = o["engine"].toObject();
      QJsonArray hidden = engine["hidden"].toArray();
      QJsonObject n = hidden[1].toObject();
      change(n);
      hidden[1] = n;
      engine["hidden"] = hidden;
      o["engine"] = engine;
    });
  };
  struct Case {
    QByteArray data;
    const char* message;
  };
  // Each file has one fault, and the message names the start of what the reader must say. The pair
  // around "fixed_learn_rate" shows that the field set follows the version: version 2 without the
  // field is refused, and so is version 1 with it. Version 3 gets a message of its own, while 0 is
  // just out of range.
  const Case cases[] = {
      {"", "the file ends before its JSON does"},
      {good.left(good.size() / 2), "the file ends before its JSON does"},
      {"{\"format\": x}", "the file is not valid JSON"},
      {"[1, 2]", "the file does not hold a JSON object"},
      {"{}", "the file is not a Backprop Workbench session: it has no \"format\" text"},
      {set("format", "backprop-workbench-other"), "its format is \"backprop-workbench-other\""},
      {encoder, "it is an encoder workbench session: open it in the encoder workbench"},
      {set("version", 3), "it was made by a newer version of this program (session version 3"},
      {set("version", 0), "\"version\" should be a whole number from 1 to 2, not 0"},
      {set("version", "1"), "\"version\" should be a number, not a text"},
      {set("timeline", QJsonArray{1}), "\"timeline\" should hold 0 entries, not 1"},
      {Changed(good, [](QJsonObject& o) { o.remove("rounds"); }), "the field \"rounds\" is missing"},
      {set("colour", 1), "the field \"colour\" is not part of this format"},
      {Changed(good, [](QJsonObject& o) { o.remove("fixed_learn_rate"); }),
       "the field \"fixed_learn_rate\" is missing"},
      {set("version", 1), "the field \"fixed_learn_rate\" is not part of this format"},
      {set("fixed_learn_rate", 0.0001), "\"fixed_learn_rate\" should be null or a number from 0.001 to 100"},
      {set("fixed_learn_rate", "1"), "\"fixed_learn_rate\" should be a number, not a text"},
      {set("rounds", -1), "\"rounds\" should be a whole number from 0 to"},
      {set("rounds", 1.5), "\"rounds\" should be a whole number"},
      {set("learn_rate", "4"), "\"learn_rate\" should be a number, not a text"},
      {engine_hidden([](QJsonObject& n) { n["output"] = "nan"; }),
       "\"engine.hidden[1].output\" should be a number (or \"NaN\""},
      {engine_hidden([](QJsonObject& n) { n["bias"] = 1e39; }),
       "\"engine.hidden[1].bias\" is 1e+39, beyond the range of a single-precision number"},
      {engine_hidden([](QJsonObject& n) {
         // One weight more than the two inputs call for.
         n["weights"] = QJsonArray{1, 2, 3};
       }),
       "\"engine.hidden[1].weights\" should hold 2 entries, not 3"},
      {engine_hidden([](QJsonObject& n) {
         // The length is right, so the fault is found at the entry itself and the path ends in its
         // index.
         n["weights"] = QJsonArray{1, QJsonValue()};
       }),
       "\"engine.hidden[1].weights[1]\" should be a number, not null"},
      {engine_hidden([](QJsonObject& n) { n.remove("delta"); }),
       "the field \"engine.hidden[1].delta\" is missing"},
      {Changed(good,
               [](QJsonObject& o) {
                 // Four entries satisfy the length of the table, so the check goes on to the first
                 // row, which is no list.
                 o["table"] = QJsonArray{1, 2, 3, 4};
               }),
       "\"table[0]\" should be a list, not a number"},
      {Changed(good,
               [](QJsonObject& o) {
                 QJsonObject chart = o["chart"].toObject();
                 // A well-formed run, but one pixel short of the chart's height of 57.
                 chart["columns"] = QJsonArray{"c0c0c0*56"};
                 o["chart"] = chart;
               }),
       "\"chart.columns[0]\" should be runs of pixels"},
      {Changed(good,
               [](QJsonObject& o) {
                 QJsonObject random = o["random"].toObject();
                 // Two digits are valid hexadecimal; only the length of sixteen is missing.
                 random["state"] = "12";
                 o["random"] = random;
               }),
       "\"random.state\" should be 16 hexadecimal digits"},
  };
  // Only the beginning is compared, so a case may leave out the end of a long message.
  for (const Case& c : cases)
    EXPECT_TRUE(XorError(c.data).startsWith(c.message))
        << c.message << "\n got: " << XorError(c.data).toStdString();

  // The same refusal in the other direction: an XOR file given to the encoder's reader.
  QString error;
  EXPECT_FALSE(ReadEncoderSession(good, error));
  EXPECT_EQ(error, "it is an XOR workbench session: open it in the XOR workbench (xor-workbench)");
}

// Files of version 1 hold no run settings: they open with the adaptive rate, running at speed 1
// with no restarts counted. The run settings of version 2 are checked as every field is.
TEST(SessionTest, VersionOneFilesOpenWithTheDefaultRunSettings) {
  QString error;
  const std::optional<XorSession> x = ReadXorSession(Changed(WriteXorSession(MakeXor()),
                                                             [](QJsonObject& o) {
                                                               // The field has to go together with the version
                                                               // number, because a version 1 file that still holds
                                                               // it is refused.
                                                               o.remove("fixed_learn_rate");
                                                               o["version"] = 1;
                                                             }),
                                                     error);
  ASSERT_TRUE(x) << error.toStdString();
  EXPECT_FALSE(x->fixed_learn_rate);
  // The expected session is the original without its fixed rate. The comparison with MakeXor()
  // below makes sure that SameSession sees that difference at all.
  XorSession adaptive = MakeXor();
  adaptive.fixed_learn_rate.reset();
  EXPECT_TRUE(SameSession(*x, adaptive));
  EXPECT_FALSE(SameSession(MakeXor(), adaptive));

  const QByteArray good = WriteEncoderSession(MakeEncoder());
  const std::optional<EncoderSession> e = ReadEncoderSession(Changed(good,
                                                                     [](QJsonObject& o) {
                                                                       o.remove("run");
                                                                       o["version"] = 1;
                                                                     }),
                                                             error);
  ASSERT_TRUE(e) << error.toStdString();
  // MakeEncoder sets other values for these four, so finding the defaults proves that they do not
  // come from the file.
  EXPECT_FALSE(e->paused);
  EXPECT_EQ(e->speed, 1);
  EXPECT_EQ(e->restarts, 0);
  EXPECT_EQ(e->last_restart, 0);

  // Sets one field inside "run" and leaves the others as they are.
  const auto run = [&](const char* key, const QJsonValue& v) {
    return Changed(good, [&](QJsonObject& o) {
      QJsonObject r = o["run"].toObject();
      r[key] = v;
      o["run"] = r;
    });
  };
  // The two speeds fail differently: 3 lies within 1 to 10 but is none of the four allowed, while
  // 20 is outside the range. The last restart is measured against the batches of the same file, so
  // 301 is one too many for 300.
  const std::pair<QByteArray, const char*> cases[] = {
      {Changed(good, [](QJsonObject& o) { o["version"] = 1; }),
       "the field \"run\" is not part of this format"},
      {Changed(good, [](QJsonObject& o) { o.remove("run"); }), "the field \"run\" is missing"},
      {run("state", "stopped"), "\"run.state\" should be \"paused\" or \"running\""},
      {run("speed", 3), "\"run.speed\" should be 1, 2, 5 or 10, not 3"},
      {run("speed", 20), "\"run.speed\" should be a whole number from 1 to 10, not 20"},
      {run("last_restart", 301), "\"run.last_restart\" should be a whole number from 0 to 300, not 301"},
  };
  for (const auto& [data, message] : cases) {
    EXPECT_FALSE(ReadEncoderSession(data, error)) << message;
    EXPECT_TRUE(error.startsWith(message)) << message << "\n got: " << error.toStdString();
  }
}

// The file's text with one piece replaced, for what Qt's JSON classes cannot write.
QByteArray Replaced(QByteArray file, const QByteArray& from, const QByteArray& to) {
  // If the writer's output changed, the piece might no longer be found and the case would test an
  // unaltered file; this makes that visible.
  EXPECT_TRUE(file.contains(from)) << from.toStdString();
  return file.replace(from, to);
}

// A list's element, changed in place.
void SetElement(QJsonObject& o, const char* key, qsizetype index,
                const std::function<void(QJsonValueRef)>& change) {
  // The list is a copy, so it is stored in o again after the change. The index must exist already,
  // as no entry is added here.
  QJsonArray a = o[key].toArray();
  change(a[index]);
  o[key] = a;
}

// Lists shorter than the shape are refused by their path, as longer ones are, and never read past
// their end.
TEST(SessionTest, ListsOfTheWrongLengthAreNamed) {
  const QByteArray good = WriteXorSession(MakeXor());
  auto engine = [&](const std::function<void(QJsonObject&)>& change) {
    return Changed(good, [&](QJsonObject& o) {
      QJsonObject e = o["engine"].toObject();
      change(e);
      o["engine"] = e;
    });
  };
  // The inner function is returned and runs later, so it keeps its own copy of w; a reference
  // would point to a list that is gone by then.
  auto weights = [](const QJsonArray& w) {
    return [w](QJsonValueRef neuron) {
      QJsonObject n = neuron.toObject();
      n["weights"] = w;
      neuron = n;
    };
  };
  struct Case {
    QByteArray data;
    const char* message;
  };
  // Covers lists that are too short at each level, from a neuron's weights to the table and the
  // captions, with one that is too long among them. The target case also checks the singular, "1
  // entry".
  const Case cases[] = {
      {engine([&](QJsonObject& e) { SetElement(e, "hidden", 1, weights({0.5})); }),
       "\"engine.hidden[1].weights\" should hold 2 entries, not 1"},
      {engine([&](QJsonObject& e) { SetElement(e, "hidden", 0, weights({})); }),
       "\"engine.hidden[0].weights\" should hold 2 entries, not 0"},
      {engine([&](QJsonObject& e) {
         // The output neuron takes one weight from each of the two hidden neurons, so three are
         // too many.
         SetElement(e, "output", 0, weights({1, 2, 3}));
       }),
       "\"engine.output[0].weights\" should hold 2 entries, not 3"},
      {engine([](QJsonObject& e) { e["hidden"] = QJsonArray{e["hidden"].toArray()[0]}; }),
       "\"engine.hidden\" should hold 2 entries, not 1"},
      {engine([](QJsonObject& e) { e["inputs"] = QJsonArray{1}; }),
       "\"engine.inputs\" should hold 2 entries, not 1"},
      {engine([](QJsonObject& e) { e["targets"] = QJsonArray{}; }),
       "\"engine.targets\" should hold 1 entry, not 0"},
      {Changed(good,
               [](QJsonObject& o) {
                 QJsonObject network = o["network"].toObject();
                 // Keeps only the first hidden neuron, so the length check has to stop the reader
                 // before it asks for the second.
                 network["hidden"] = QJsonArray{network["hidden"].toArray()[0]};
                 o["network"] = network;
               }),
       "\"network.hidden\" should hold 2 entries, not 1"},
      {Changed(good,
               [](QJsonObject& o) {
                 QJsonArray table = o["table"].toArray();
                 table.removeLast();
                 o["table"] = table;
               }),
       "\"table\" should hold 4 entries, not 3"},
      {Changed(good,
               [](QJsonObject& o) {
                 // The row has two texts of the three; the table itself still has its four rows.
                 SetElement(o, "table", 2, [](QJsonValueRef row) { row = QJsonArray{"1", "0"}; });
               }),
       "\"table[2]\" should hold 3 entries, not 2"},
      {Changed(good,
               [](QJsonObject& o) {
                 QJsonObject shown = o["shown"].toObject();
                 shown["row_errors"] = QJsonArray{".1", ".2", ".3"};
                 o["shown"] = shown;
               }),
       "\"shown.row_errors\" should hold 4 entries, not 3"},
  };
  // The whole message is compared here, not only its beginning.
  for (const Case& c : cases)
    EXPECT_EQ(XorError(c.data), c.message);

  const QByteArray encoder = Changed(WriteEncoderSession(MakeEncoder()), [&](QJsonObject& o) {
    QJsonObject e = o["engine"].toObject();
    // Takes the weights of the last hidden neuron, index 9 of 10, and drops one of its 32, so the
    // fault is found only after nine good neurons.
    QJsonArray w = e["hidden"].toArray()[9].toObject()["weights"].toArray();
    w.removeLast();
    SetElement(e, "hidden", 9, weights(w));
    o["engine"] = e;
  });
  QString error;
  EXPECT_FALSE(ReadEncoderSession(encoder, error));
  EXPECT_EQ(error, "\"engine.hidden[9].weights\" should hold 32 entries, not 31");
}

// Numbers beyond what a field holds say which way they are out, and whole numbers are written whole.
TEST(SessionTest, NumbersOutOfRangeAreSaidAsTheyAre) {
  const QByteArray good = WriteXorSession(MakeXor());
  // Works on the text, because a number such as 1e-400 would not survive being held as a double by
  // Changed.
  const auto text = [&](const QByteArray& from, const QByteArray& to) { return Replaced(good, from, to); };
  const QByteArray bias = "\"bias\": 0.2,";  // engine.hidden[1]'s, the only one
  const QByteArray rounds = "\"rounds\": 12,";
  struct Case {
    QByteArray data;
    const char* message;
  };
  // The limits are tried from both sides. 1e-400 is too small for a double, while 1e-50 fits a
  // double but not a float; 3.4028236e38 lies just above the largest float. For the rounds, 2^40 =
  // 1099511627776 passes and one more fails. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so the message shows it ending in 2. The last case is a list and not an object, yet the
  // number is what gets reported. An empty message marks a file that must be accepted.
  const Case cases[] = {
      {text(bias, "\"bias\": 1e-400,"),
       "\"engine.hidden[1].bias\" is 1e-400, too close to 0 for a double-precision number (it underflows)"},
      {text(bias, "\"bias\": -0.0000001e-400,"),
       "\"engine.hidden[1].bias\" is -0.0000001e-400, too close to 0 for a double-precision number (it "
       "underflows)"},
      {text(bias, "\"bias\": 1e-50,"),
       "\"engine.hidden[1].bias\" is 1e-50, too close to 0 for a single-precision number (it underflows)"},
      {text(bias, "\"bias\": 3.4028236e38,"),
       "\"engine.hidden[1].bias\" is 3.4028236e+38, beyond the range of a single-precision number"},
      {text("\"learn_rate\": 0.800000011920929", "\"learn_rate\": 1e400"),
       "\"learn_rate\" is 1e400, beyond the range of a double-precision number (it overflows)"},
      {text("\"age\": 1,", "\"age\": 1e-999,"),
       "\"chart.values[0].age\" is 1e-999, too close to 0 for a double-precision number (it underflows)"},
      {text(rounds, "\"rounds\": 1099511627776,"), ""},  // 2^40: the most a session holds
      {text(rounds, "\"rounds\": 1099511627777,"),
       "\"rounds\" should be a whole number from 0 to 1099511627776, not 1099511627777"},
      {text(rounds, "\"rounds\": 9007199254740993,"),
       "\"rounds\" should be a whole number from 0 to 1099511627776, not 9007199254740992"},
      {text(rounds, "\"rounds\": 1e300,"),
       "\"rounds\" should be a whole number from 0 to 1099511627776, not 1e+300"},
      {text(rounds, "\"rounds\": 2.5,"),
       "\"rounds\" should be a whole number from 0 to 1099511627776, not 2.5"},
      {text(rounds, "\"rounds\": -0,"), ""},  // a count has no sign to keep
      {"[1, -1e-400]", "\"[1]\" is -1e-400, too close to 0 for a double-precision number (it underflows)"},
  };
  for (const Case& c : cases) {
    QString error;
    const bool read = ReadXorSession(c.data, error).has_value();
    // The file must be read exactly when no message is expected, and error must then still be
    // empty.
    EXPECT_EQ(read, std::string_view(c.message).empty()) << c.message;
    EXPECT_EQ(error, c.message);
  }
  QString error;
  // 2^53 is exact as a double, so it is the limit of 2^40 that refuses it and not a loss of
  // digits.
  const QByteArray batches =
      Replaced(WriteEncoderSession(MakeEncoder()), "\"batches\": 300,", "\"batches\": 9007199254740992,");
  EXPECT_FALSE(ReadEncoderSession(batches, error));
  EXPECT_EQ(error, "\"batches\" should be a whole number from 0 to 1099511627776, not 9007199254740992");
}

// A key given twice is refused, however it is written, instead of the last one winning; texts from
// the file are quoted with their control characters escaped.
TEST(SessionTest, KeysGivenTwiceAndStrangeNamesAreRefused) {
  const QByteArray good = WriteXorSession(MakeXor());
  const auto text = [&](const QByteArray& from, const QByteArray& to) { return Replaced(good, from, to); };
  struct Case {
    QByteArray data;
    const char* message;
  };
  // The second case writes the r of "rounds" as an escape, so keys have to be compared after
  // decoding. Doubled keys inside an object are named with their full path, even when both values
  // are equal. The last two put control characters into a key and into the format name, and the
  // message must show them as \n, \e or \x00 and not raw.
  const Case cases[] = {
      {text("\"rounds\": 12,", "\"rounds\": 3, \"rounds\": \"x\", \"rounds\": 12,"),
       "the field \"rounds\" is given twice"},
      {text("\"rounds\": 12,", "\"\\u0072ounds\": 3, \"rounds\": 12,"),
       "the field \"rounds\" is given twice"},
      {text("\"height\": 57,", "\"height\": 57, \"height\": 57,"),
       "the field \"chart.height\" is given twice"},
      {text("\"bias\": 0.2,", "\"bias\": 0.2, \"bias\": 0.2,"),
       "the field \"engine.hidden[1].bias\" is given twice"},
      {text("\"rounds\": 12,", "\"rounds\": 12, \"col\\nour\\u001b[2J\": 1,"),
       "the field \"col\\nour\\e[2J\" is not part of this format"},
      {text("\"backprop-workbench-xor\"", "\"xor\\u0000\\u0007\""),
       "its format is \"xor\\x00\\x07\", not a Backprop Workbench session"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XorError(c.data), c.message);
  // Different keys that only look alike are not the same key.
  QString error;
  // Keys are compared with their case, so "Rounds" is an unknown field and not a second "rounds".
  EXPECT_FALSE(ReadXorSession(text("\"rounds\": 12,", "\"rounds\": 12, \"Rounds\": 12,"), error));
  EXPECT_EQ(error, "the field \"Rounds\" is not part of this format");
}

TEST(SessionTest, ChartColumnsMustBeWellFormedRuns) {
  const QByteArray good = WriteXorSession(MakeXor());
  // Most of these are one step away from the good "c0c0c0*57": a blank too many, a count of zero
  // or with a leading zero, something after the count, a colour of five digits or with a sign. 58
  // exceeds the height, and the last count does not fit 32 bits. In the pair with two blanks 28 +
  // 29 does make 57, so only the second blank is wrong.
  for (const char* column :
       {"", "c0c0c0*57 ", " c0c0c0*57", "c0c0c0*0 c0c0c0*57", "c0c0c0*058", "C0C0C0*57x", "c0c0c*57",
        "c0c0c0*58", "c0c0c0*28  c0c0c0*29", "+0c0c0*57", "c0c0c0*99999999999999999999"}) {
    const QByteArray data = Changed(good, [&](QJsonObject& o) {
      QJsonObject chart = o["chart"].toObject();
      // Puts a single column in place of the two; the number of columns is free, so only the text
      // can be at fault.
      chart["columns"] = QJsonArray{column};
      o["chart"] = chart;
    });
    EXPECT_TRUE(XorError(data).startsWith("\"chart.columns[0]\" should be runs of pixels")) << column;
  }
}

}  // namespace
}  // namespace bw
