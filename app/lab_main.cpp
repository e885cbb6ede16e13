// The Network Lab. For now only its headless command line: train and report without a display.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "app/lab_csv.h"
#include "app/lab_options.h"
#include "app/options.h"
#include "mlp/problems.h"
#include "mlp/trainer.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "session/fann.h"
#include "session/file_io.h"
#include "runtime/shown_text.h"

#ifndef BW_VERSION
#define BW_VERSION "unknown"
#endif

namespace bw {
namespace {

using mlp::Activation;

// How a run ends early: its exit status, its message already said.
struct Stop {
  int status;
};

std::string program = "network-lab";  // the name messages start with

[[noreturn]] void Fail(int status, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  throw Stop{status};
}

// A file's name in a message: whole, on one line, harmless to a terminal.
std::string Shown(const std::string& path) {
  return ShownText(path, 4096);
}

QByteArray ReadFile(const std::string& path) {
  const QString name = QString::fromLocal8Bit(path.c_str());
  const QFileInfo info(name);
  if (!info.exists()) Fail(1, "cannot read " + Shown(path) + ": there is no such file");
  if (!info.isFile()) Fail(1, "cannot read " + Shown(path) + ": it is not a regular file");
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    Fail(1, "cannot read " + Shown(path) + ": " + file.errorString().toStdString());
  return file.readAll();
}

void WriteFile(const std::string& path, const QByteArray& bytes) {
  const QString error = WriteFileAtomically(QString::fromLocal8Bit(path.c_str()), bytes);
  if (!error.isEmpty()) Fail(1, "cannot write " + Shown(path) + ": " + error.toStdString());
}

std::string FloatText(float v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The two sets a run learns from and is measured on.
struct Sets {
  std::shared_ptr<const mlp::Data> train, test;
};

Activation OutputFor(const LabOptions& o, bool regression) {
  if (o.output) return *o.output;
  if (o.loss == mlp::Loss::kCrossEntropy) return Activation::kLogistic;
  return regression ? Activation::kLinear : Activation::kTanh;
}

// The points of a built-in problem, split; written to --save-data, training points first.
Sets ProblemSets(const LabOptions& o, Activation output, Random& random) {
  const std::vector<mlp::Point> points =
      mlp::MakePoints(o.problem, o.points, static_cast<float>(o.noise / 100), random);
  const mlp::Split split = mlp::SplitPoints(points.size(), o.train_share, random);
  if (!o.save_data.empty()) {
    std::string csv = "x1,x2,label\n";
    for (const std::vector<std::uint32_t>* part : {&split.train, &split.test}) {
      for (std::uint32_t k : *part)
        csv +=
            FloatText(points[k].x1) + ',' + FloatText(points[k].x2) + ',' + FloatText(points[k].label) + '\n';
    }
    WriteFile(o.save_data, QByteArray::fromStdString(csv));
  }
  return {
      std::make_shared<const mlp::Data>(mlp::MakeData(points, split.train, o.problem, o.features, output)),
      std::make_shared<const mlp::Data>(mlp::MakeData(points, split.test, o.problem, o.features, output))};
}

// The rows of a CSV file, split; every column but the target an input. After softmax the target is a
// class number 0, 1, 2, … and becomes one output per class.
Sets FileSets(const LabOptions& o, Activation output, mlp::Loss loss, Random& random) {
  std::string error;
  const std::optional<NumberTable> table = ReadNumberTable(ReadFile(o.data).toStdString(), error);
  if (!table) Fail(1, "cannot read " + Shown(o.data) + ": " + error);
  const std::size_t columns = table->names.size();
  std::size_t target = columns;
  for (std::size_t c = 0; c < columns; ++c) {
    if (table->names[c] == o.target) target = c;
  }
  if (target == columns) Fail(1, Shown(o.data) + " has no column '" + Shown(o.target) + "'");
  if (columns < 2) Fail(1, Shown(o.data) + " has no column besides the target to learn from");
  const std::size_t rows = table->Rows();
  for (std::size_t k = 0; k < table->values.size(); ++k) {
    if (!std::isfinite(static_cast<float>(table->values[k])))
      Fail(1, "cannot use " + Shown(o.data) + ": row " + std::to_string(k / columns + 1) + ", column '" +
                  Shown(table->names[k % columns]) + "': " + ShortestText(table->values[k]) +
                  " is beyond the single-precision range");
  }
  int outputs = 1;
  for (std::size_t r = 0; r < rows; ++r) {
    const double t = table->values[r * columns + target];
    const std::string where =
        "the target '" + Shown(o.target) + "' of row " + std::to_string(r + 1) + " is " + ShortestText(t);
    if (output == Activation::kSoftmax) {
      if (t != static_cast<int>(t) || t < 0 || t >= mlp::kMaxWidth)
        Fail(1, where + ", not a class number from 0 to 4095");
      outputs = std::max(outputs, static_cast<int>(t) + 1);
    } else if (loss == mlp::Loss::kCrossEntropy && (t < 0 || t > 1)) {
      Fail(1, where + "; cross-entropy after a logistic output needs targets from 0 to 1");
    }
  }
  if (output == Activation::kSoftmax) outputs = std::max(outputs, 2);
  const mlp::Split split = mlp::SplitPoints(rows, o.train_share, random);
  auto make = [&](const std::vector<std::uint32_t>& which) {
    auto data = std::make_shared<mlp::Data>();
    data->inputs = static_cast<int>(columns - 1);
    data->outputs = outputs;
    for (std::uint32_t r : which) {
      const double* row = &table->values[r * columns];
      for (std::size_t c = 0; c < columns; ++c) {
        if (c != target) data->x.push_back(static_cast<float>(row[c]));
      }
      for (int k = 0; k < outputs; ++k)
        data->t.push_back(output == Activation::kSoftmax ? (k == static_cast<int>(row[target]) ? 1.0f : 0.0f)
                                                         : static_cast<float>(row[target]));
    }
    return std::shared_ptr<const mlp::Data>(data);
  };
  return {make(split.train), make(split.test)};
}

void Report(mlp::Trainer& trainer, std::int64_t epoch) {
  const std::string test =
      trainer.test().Size() == 0 ? "-" : SingleText(static_cast<float>(trainer.TestLoss()));
  const std::string line = "epoch " + std::to_string(epoch) + "  training loss " +
                           SingleText(static_cast<float>(trainer.TrainingLoss())) + "  test loss " + test +
                           "\n";
  const std::string failure = WriteOut(line);
  if (!failure.empty()) Fail(1, "could not write the report: " + failure);
}

int Run(const LabOptions& o) {
  Random random(o.seed);
  std::optional<mlp::Model> opened;
  if (!o.open_net.empty()) {
    QString error;
    opened = ReadFannModel(ReadFile(o.open_net), error);
    if (!opened) Fail(1, "cannot read " + Shown(o.open_net) + ": " + error.toStdString());
  }
  const bool from_file = !o.data.empty();
  const Activation output =
      opened ? opened->shape.activations.back() : OutputFor(o, from_file || mlp::IsRegression(o.problem));
  const mlp::Loss loss =
      o.loss.value_or(output == Activation::kSoftmax ? mlp::Loss::kCrossEntropy : mlp::Loss::kMse);
  const Sets sets = from_file ? FileSets(o, output, loss, random) : ProblemSets(o, output, random);
  if (!o.epochs) return 0;

  mlp::Model model;
  if (opened) {
    model = *opened;
    if (model.shape.Inputs() != sets.train->inputs || model.shape.Outputs() != sets.train->outputs)
      Fail(1, Shown(o.open_net) + " holds a network of " + std::to_string(model.shape.Inputs()) +
                  " inputs and " + std::to_string(model.shape.Outputs()) + " outputs; the data have " +
                  std::to_string(sets.train->inputs) + " inputs and " + std::to_string(sets.train->outputs) +
                  " targets");
  } else {
    mlp::Shape shape{{sets.train->inputs}, {}};
    for (int width : o.layers) {
      shape.widths.push_back(width);
      shape.activations.push_back(o.activation);
    }
    shape.widths.push_back(sets.train->outputs);
    shape.activations.push_back(output);
    if (const std::string error = mlp::CheckShape(shape); !error.empty()) Fail(2, error);
    model = mlp::ZeroModel(shape);
    mlp::Initialize(model, random);
  }
  if (!o.save_net.empty()) {
    QString error;
    if (!WriteFannModel(model, error)) Fail(2, "--save-net: " + error.toStdString());
  }
  const mlp::Settings settings{loss, o.regularization, o.reg_rate, o.optimizer, o.rate, o.batch};
  std::string error;
  std::optional<mlp::Trainer> trainer =
      mlp::Trainer::Make(std::move(model), settings, sets.train, sets.test, random, error);
  if (!trainer) Fail(2, error);

  const std::int64_t epochs = *o.epochs, every = ReportEvery(epochs);
  bool diverged = false;
  std::int64_t reported = -1;
  if (epochs == 0) Report(*trainer, reported = 0);
  for (std::int64_t e = 1; e <= epochs; ++e) {
    if (trainer->TrainEpoch().diverged) {
      std::fprintf(stderr,
                   "%s: training diverged in epoch %lld (a loss or weight was not finite); the network after "
                   "epoch %lld is kept\n",
                   program.c_str(), static_cast<long long>(e), static_cast<long long>(e - 1));
      diverged = true;
      break;
    }
    if (e == epochs || (!o.quiet && e % every == 0)) Report(*trainer, reported = e);
  }
  if (diverged && reported != trainer->epoch()) Report(*trainer, trainer->epoch());
  if (!o.save_net.empty()) {
    QString failure;
    WriteFile(o.save_net, *WriteFannModel(trainer->model(), failure));
  }
  return diverged ? 3 : 0;
}

}  // namespace
}  // namespace bw

int main(int argc, char** argv) {
  using namespace bw;
  if (argc > 0 && argv[0] != nullptr) {
    const std::string name = argv[0];
    program = ShownText(name.substr(name.find_last_of('/') + 1));
  }
  const LabOptions options =
      ParseLabOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  try {
    if (!options.error.empty()) Fail(2, options.error);
    if (options.help || options.version) {
      const std::string failure =
          WriteOut(options.help ? LabUsageText(program) : program + " " + BW_VERSION + "\n");
      if (!failure.empty())
        Fail(1, std::string("could not write the ") + (options.help ? "usage" : "version") + ": " + failure);
      return 0;
    }
    if (!options.epochs && options.save_data.empty())
      Fail(2, "the Lab's window is not built yet: give --epochs N to train without it");
    return Run(options);
  } catch (const Stop& stop) {
    return stop.status;
  }
}
