// The Network Lab: its window, or with --epochs its headless command line, which trains and reports
// without a display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QString>

#include "app/lab_options.h"
#include "app/options.h"
#include "lab/lab_window.h"
#include "mlp/evaluation.h"
#include "mlp/lab_settings.h"
#include "mlp/problems.h"
#include "mlp/scaling.h"
#include "mlp/trainer.h"
#include "runtime/number_text.h"
#include "runtime/random.h"
#include "runtime/shown_text.h"
#include "session/csv_table.h"
#include "session/fann.h"
#include "session/file_io.h"
#include "session/table_data.h"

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
  QString error;
  std::optional<QByteArray> bytes = ReadSmallFile(QString::fromLocal8Bit(path.c_str()), error);
  if (!bytes) Fail(1, ShownText(error.toStdString(), 4096));
  return *std::move(bytes);
}

// A sentence for the user on standard error, beside the report.
void Notice(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
}

void WriteFile(const std::string& path, const QByteArray& bytes) {
  const QString error = WriteFileAtomically(QString::fromLocal8Bit(path.c_str()), bytes);
  if (!error.isEmpty()) Fail(1, "cannot write " + Shown(path) + ": " + error.toStdString());
}

// The two sets a run learns from and is measured on, and what a table adds.
struct Sets {
  std::shared_ptr<const mlp::Data> train, test;
  int classes = 0;                          // classes of the target; 0 for values
  std::optional<mlp::Scaling> scaling;      // a table's: how its inputs were standardised
  std::vector<std::string> input_names;     // a table's inputs
  std::vector<std::string> class_names;     // a table's classes, in the outputs' order
  Activation output = Activation::kLinear;  // the output layer's activation
  mlp::Loss loss = mlp::Loss::kMse;         // a table's loss
};

// The points of a built-in problem, split; written to --save-data, training points first.
Sets ProblemSets(const LabOptions& o, Activation output, Random& random) {
  const mlp::ProblemSets made = mlp::MakeProblemSets(o.problem, o.points, static_cast<float>(o.noise / 100),
                                                     o.train_share, o.features, output, random);
  if (!o.save_data.empty())
    WriteFile(o.save_data, QByteArray::fromStdString(mlp::PointsCsv(made.points, made.split)));
  Sets sets;
  sets.train = made.train;
  sets.test = made.test;
  sets.classes = mlp::IsRegression(o.problem) ? 0 : 2;
  sets.output = output;
  return sets;
}

// The rows of a CSV file, split, as the engine's data. Notices go to standard error.
Sets TableSets(const LabOptions& o, std::optional<Activation> output, Random& random) {
  std::string error;
  std::optional<CsvTable> table = ReadCsvFile(QString::fromLocal8Bit(o.data.c_str()), Shown(o.data), error);
  if (!table) Fail(1, error);
  for (const std::string& notice : CsvNotices(*table))
    Notice(notice);
  TableChoice choice{o.target, o.inputs, output, o.loss, o.train_share};
  std::optional<TableData> data = MakeTableData(*table, choice, random, error);
  if (!data) Fail(1, error);
  for (const std::string& notice : data->notices)
    Notice(notice);
  return {data->train,
          data->test,
          static_cast<int>(data->class_names.size()),
          std::move(data->scaling),
          std::move(data->input_names),
          std::move(data->class_names),
          data->output,
          data->loss};
}

// "97.33%", or "-" for no samples.
std::string AccuracyText(mlp::Trainer& trainer, const mlp::Data& data, int classes, mlp::Workspace& ws) {
  if (data.Size() == 0) return "-";
  const mlp::Predictions p = mlp::Predict(trainer.model(), trainer.settings().loss, data, true, ws);
  const mlp::Confusion c = mlp::ConfusionOf(p, data, trainer.model().shape.activations.back(), classes);
  return FormatNumber(100 * c.Accuracy(), "0.00") + "%";
}

void Report(mlp::Trainer& trainer, std::int64_t epoch, int classes) {
  const std::string test =
      trainer.test().Size() == 0 ? "-" : SingleText(static_cast<float>(trainer.TestLoss()));
  std::string line = "epoch " + std::to_string(epoch) + "  training loss " +
                     SingleText(static_cast<float>(trainer.TrainingLoss())) + "  test loss " + test;
  if (classes > 0) {
    mlp::Workspace ws;
    line += "  training accuracy " + AccuracyText(trainer, trainer.train(), classes, ws) +
            "  test accuracy " + AccuracyText(trainer, trainer.test(), classes, ws);
  }
  const std::string failure = WriteOut(line + "\n");
  if (!failure.empty()) Fail(1, "could not write the report: " + failure);
}

// What a network saved from a table takes and gives, said once it is written.
std::string SavedNote(const std::string& path, const Sets& sets) {
  std::string inputs;
  for (std::size_t i = 0; i < sets.input_names.size(); ++i)
    inputs += (i == 0 ? "" : ", ") + ShownText(sets.input_names[i]);
  std::string note = Shown(path) + " takes the raw values of " + inputs +
                     ", in this order: their standardisation is folded into its first layer";
  const std::vector<std::string>& names = sets.class_names;
  if (sets.classes > 0 && sets.train->outputs == 1) {
    note += "; its output is high for " + ShownText(names[1]) + " and low for " + ShownText(names[0]);
  } else if (sets.classes > 0) {
    std::string classes;
    for (std::size_t k = 0; k < names.size(); ++k)
      classes += (k == 0 ? "" : ", ") + ShownText(names[k]);
    note += "; its outputs are the classes " + classes + ", in this order";
  }
  return note;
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
  std::optional<Activation> output;
  if (opened) output = opened->shape.activations.back();
  if (!from_file && !output) output = o.output ? *o.output : mlp::DefaultOutput(o.problem, o.loss);
  const Sets sets =
      from_file ? TableSets(o, output ? output : o.output, random) : ProblemSets(o, *output, random);
  const mlp::Loss loss = from_file ? sets.loss : o.loss.value_or(mlp::DefaultLoss(sets.output));
  if (!o.epochs) return 0;
  mlp::Model model;
  if (opened) {
    model = *opened;
    if (const std::string misfit = mlp::FitError(model.shape, sets.train->inputs, sets.train->outputs);
        !misfit.empty())
      Fail(1, Shown(o.open_net) + " holds " + misfit);
    // The file's network takes raw values; the run's inputs are standardised.
    if (sets.scaling) {
      std::string error;
      std::optional<mlp::Model> unfolded = mlp::UnfoldScaling(model, *sets.scaling, error);
      if (!unfolded) Fail(1, "cannot use " + Shown(o.open_net) + ": " + error);
      model = *std::move(unfolded);
    }
  } else {
    const mlp::Shape shape =
        mlp::LayeredShape(sets.train->inputs, o.layers, o.activation, sets.train->outputs, sets.output);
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
  if (epochs == 0) Report(*trainer, reported = 0, sets.classes);
  for (std::int64_t e = 1; e <= epochs; ++e) {
    if (trainer->TrainEpoch().diverged) {
      std::fprintf(stderr,
                   "%s: training diverged in epoch %lld (a loss or weight was not finite); the network after "
                   "epoch %lld is kept\n",
                   program.c_str(), static_cast<long long>(e), static_cast<long long>(e - 1));
      diverged = true;
      break;
    }
    if (e == epochs || (!o.quiet && e % every == 0)) Report(*trainer, reported = e, sets.classes);
  }
  if (diverged && reported != trainer->epoch()) Report(*trainer, trainer->epoch(), sets.classes);
  if (!o.save_net.empty()) {
    mlp::Model saved = trainer->model();
    if (sets.scaling) {
      std::optional<mlp::Model> folded = mlp::FoldScaling(saved, *sets.scaling, error);
      if (!folded) Fail(1, "cannot write " + Shown(o.save_net) + ": " + error);
      saved = *std::move(folded);
    }
    QString failure;
    WriteFile(o.save_net, *WriteFannModel(saved, failure));
    if (sets.scaling) Notice(SavedNote(o.save_net, sets));
  }
  return diverged ? 3 : 0;
}

// The window's controls as the options preset them, or the reason it cannot take them.
LabSettings WindowSettings(const LabOptions& o) {
  for (const char* name : {"--data", "--target", "--inputs", "--open-net", "--save-net"}) {
    if (o.Given(name)) Fail(2, std::string(name) + " needs --epochs N: the window does not take it yet");
  }
  LabSettings s;
  s.problem = o.problem;
  s.points = o.points;
  s.noise = o.noise;
  s.train_share = o.train_share;
  s.features = o.features;
  s.hidden = o.layers;
  s.activation = o.activation;
  s.output = o.output;
  s.loss = o.loss;
  s.regularization = o.regularization;
  s.reg_rate = o.reg_rate;
  s.rate = o.rate;
  // A batch beyond the window's 10,000 points is all of them, as 10,000 is.
  s.batch = std::min<std::int64_t>(o.batch, 10000);
  s.optimizer = o.optimizer;
  s.seed = o.seed;
  if (const std::string error = CheckLabSettings(s); !error.empty())
    Fail(2, "the window cannot take these options: " + error);
  return s;
}

int OpenWindow(const LabOptions& options, char** argv) {
  const LabSettings settings = WindowSettings(options);
  int qt_argc = 1;  // the command line is ours; Qt's settings come from its environment variables
  QApplication app(qt_argc, argv);
  LabWindow window(settings);
  window.Show();
  // A file that cannot be opened is said so in a message; the window stays, as at any start.
  if (!options.file.empty()) window.File().Open(QFile::decodeName(QByteArray::fromStdString(options.file)));
  return app.exec();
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
    if (!options.epochs && options.save_data.empty()) return OpenWindow(options, argv);
    return Run(options);
  } catch (const Stop& stop) {
    return stop.status;
  }
}
