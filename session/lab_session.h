#pragma once

// The Network Lab's session file (.bwlab): the settings, the network, the optimiser's state, the
// epoch, the generator and the current run's curves, so that an opened run goes on bit for bit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "mlp/lab_settings.h"
#include "mlp/model.h"
#include "runtime/random.h"

namespace bw {

// One epoch of the curves: its losses over the whole training and test sets and the rate it
// trained with. Not finite values are kept (a test loss is NaN without a test set).
struct LabCurvePoint {
  float train_loss = 0;
  float test_loss = 0;
  float rate = 0;
};

// Everything the Lab needs to go on exactly where it stood.
struct LabSession {
  LabSettings settings;               // the controls: data, features, network and learning
  mlp::Model model;                   // the network, of the shape the settings make; every parameter finite
  mlp::Floats first_moments;          // momentum's velocity or Adam's first moment (none for SGD)
  mlp::Floats second_moments;         // Adam's second moment (none otherwise)
  std::int64_t steps = 0;             // updates made since the moments started
  std::int64_t epoch = 0;             // epochs completed
  Random::State random;               // the trainer's generator: the next epochs' shuffles
  std::int64_t curves_start = 0;      // the epoch the current run's curves start after
  std::vector<LabCurvePoint> curves;  // epochs curves_start + 1 … epoch, oldest first
};

// The most epochs of curves a session holds: as many as the window keeps to go back to.
inline constexpr std::int64_t kMaxLabCurvePoints = std::int64_t{1} << 20;

// Equal in every value saved (numbers compared with their sign, so -0 is not 0, and NaN equals NaN).
[[nodiscard]] bool SameSession(const LabSession& a, const LabSession& b);

// Indented UTF-8 JSON of a session: floats in their shortest round-trip form, as the workbenches'.
[[nodiscard]] QByteArray WriteLabSession(const LabSession& session);

// Reads a session from a file's bytes, as ReadXorSession does. Besides the fields' own checks the
// settings must make a run (CheckLabSettings), the network must have their shape with finite
// parameters, the moments must suit the optimiser and be finite, and the curves must end at the
// epoch. On failure gives nothing and one sentence in error naming the field.
[[nodiscard]] std::optional<LabSession> ReadLabSession(const QByteArray& data, QString& error);

// The session of a trainer made by MakeLabRun from settings (and trained since), with the curves
// of its current run.
[[nodiscard]] LabSession CaptureLabSession(const LabSettings& settings, const mlp::Trainer& trainer,
                                           std::int64_t curves_start, std::vector<LabCurvePoint> curves);

// The run a session goes on with: its data made again from the settings' seed, its trainer where
// the session stood (network, moments, epoch, generator). Nothing and one sentence in error when the
// trainer refuses it.
[[nodiscard]] LabRun ResumeLabRun(const LabSession& session, std::string& error);

}  // namespace bw
