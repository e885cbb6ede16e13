#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {

// A chart as saved: its pixels column by column and the values the hover text reads.
struct ChartState {
  struct Run {
    std::uint32_t color = 0;  // 0xRRGGBB
    std::int32_t count = 0;   // pixels of that colour, going down; at least 1
    bool operator==(const Run&) const = default;
  };
  struct Value {
    float value = 0;       // the plotted error, exactly
    std::int64_t age = 0;  // values added after it: 0 for the newest
  };
  std::int32_t height = 0;                   // pixels in a column
  std::vector<std::vector<Run>> columns;     // left to right; each column's runs top to bottom
  std::vector<std::optional<Value>> values;  // the hover history left to right; empty: never plotted
};

// The engine's network with its vectors (the learning rate is saved beside it).
struct EngineState {
  std::vector<Neuron> hidden;        // H neurons of I weights
  std::vector<Neuron> output;        // K neurons of H weights
  std::vector<std::int32_t> inputs;  // I
  std::vector<float> targets;        // K
};

// Everything the XOR workbench needs to go on exactly where it stood.
struct XorSession {
  std::array<Neuron, 3> xor_net;      // hidden 1, hidden 2, output; two weights each
  EngineState engine;                 // the engine's 2-2-1 copy, as picNet draws it
  double learn_rate = 0;              // the engine's LearnRate
  std::array<QString, 12> cells;      // the training table's texts as typed, cell 3r + c
  std::array<QString, 4> row_errors;  // lblNetOut captions
  QString total_error;                // lblTotError caption
  QString learn_rate_shown;           // lblLearnRate caption
  QStringList error_list;             // List1 entries, top to bottom
  std::int64_t rounds = 0;            // rounds run to their end
  ChartState chart;                   // picError
  Random::State random;               // the generator
  std::optional<double> fixed_learn_rate;  // the rate of every round, or none: the adaptive rate
};

// Everything the encoder workbench needs to go on exactly where it stood.
struct EncoderSession {
  EngineState engine;  // the 32-10-5 network
  double learn_rate = 0;
  QStringList list;          // List1 entries: output errors, or outputs after Test Net
  QString average_shown;     // lblError caption
  std::int64_t batches = 0;  // batches trained since the window opened
  ChartState chart;          // PicError
  Random::State random;      // the generator
  bool paused = false;       // the timers stopped (Run ▸ Pause)
  int speed = 1;             // Run ▸ Speed: 1, 2, 5 or 10 times as often
  std::int64_t restarts = 0;  // automatic restarts, the last at batch last_restart
  std::int64_t last_restart = 0;
};

// Equal in every value saved (numbers compared with their sign, so -0 is not 0, and NaN equals NaN).
[[nodiscard]] bool SameSession(const XorSession& a, const XorSession& b);
[[nodiscard]] bool SameSession(const EncoderSession& a, const EncoderSession& b);

// The names in the files' "format" field, and the version this program writes. It reads version 1
// too, whose files hold no run settings: they open with the adaptive rate, running at speed 1.
inline constexpr char kXorFormat[] = "backprop-workbench-xor";
inline constexpr char kEncoderFormat[] = "backprop-workbench-encoder";
inline constexpr char kLabFormat[] = "backprop-workbench-lab";
inline constexpr int kSessionVersion = 2;     // the workbenches' files
inline constexpr int kLabSessionVersion = 1;  // the Network Lab's files
// The fixed learning rates a window takes.
inline constexpr double kMinFixedLearnRate = 0.001;
inline constexpr double kMaxFixedLearnRate = 100;

// The most rounds or batches a session holds: more than a run can reach (35 years at 1000 rounds a
// second), and few enough that every round number is exact in a double, as the curves use it.
inline constexpr std::int64_t kMaxRounds = std::int64_t{1} << 40;

// Indented UTF-8 JSON of a session. Every float is written so that it reads back as the same
// single-precision value (the shortest such decimal where one exists), the learning rate as the
// shortest decimal of its double.
[[nodiscard]] QByteArray WriteXorSession(const XorSession& session);
[[nodiscard]] QByteArray WriteEncoderSession(const EncoderSession& session);

// Reads a session from a file's bytes. On failure gives nothing and sets error to one sentence
// without the file name: not JSON, another format (naming the window that opens it), a newer
// version, a field missing, extra or of the wrong type (named by its JSON path), a wrong shape, or
// a number that is not finite or out of range.
[[nodiscard]] std::optional<XorSession> ReadXorSession(const QByteArray& data, QString& error);
[[nodiscard]] std::optional<EncoderSession> ReadEncoderSession(const QByteArray& data, QString& error);

}  // namespace bw
