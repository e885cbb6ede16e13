#include "session/fann.h"

#include <gtest/gtest.h>

#include <fann.h>

#include <cmath>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "engine/network.h"
#include "runtime/random.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

struct Shape {
  int inputs, hidden, outputs;
  const char* window;
};
constexpr Shape kXor{2, 2, 1, "the XOR workbench"};
constexpr Shape kEncoder{32, 10, 5, "the encoder workbench"};

// The rows a window trains on: the four XOR pairs, or the 32 one-hot positions.
std::vector<std::vector<int>> Rows(const Shape& s) {
  std::vector<std::vector<int>> rows;
  if (s.inputs == 2) return {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int hot = 0; hot < s.inputs; ++hot) {
    std::vector<int> row(static_cast<std::size_t>(s.inputs), 0);
    row[static_cast<std::size_t>(hot)] = 1;
    rows.push_back(row);
  }
  return rows;
}

// The engine's outputs for one row.
std::vector<float> Outputs(Network& net, const std::vector<int>& row) {
  for (std::size_t i = 0; i < row.size(); ++i)
    net.SetInput(static_cast<std::int32_t>(i + 1), row[i]);
  net.ForwardPass();
  std::vector<float> out;
  for (const Neuron& n : net.OutputLayer)
    out.push_back(n.Output);
  return out;
}

void ExpectSameOutputs(Network& net, fann* ann, const Shape& s) {
  for (const std::vector<int>& row : Rows(s)) {
    std::vector<fann_type> in(row.begin(), row.end());
    const fann_type* out = fann_run(ann, in.data());
    const std::vector<float> ours = Outputs(net, row);
    for (int k = 0; k < s.outputs; ++k)
      EXPECT_NEAR(out[k], ours[static_cast<std::size_t>(k)], 1e-6) << "output " << k;
  }
}

QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& data) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
  return file.fileName();
}

QByteArray Read(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(FannTest, OurNetworkLoadsInFannWithTheSameOutputs) {
  for (const Shape& s : {kXor, kEncoder}) {
    Random random(77);
    Network net(random);
    net.DimensionNet(s.inputs, s.hidden, s.outputs);
    net.RandomizeNet();
    net.HiddenLayer[0].Weights[0] = 6.25f;  // a trained network's larger weights
    net.OutputLayer[0].Bias = -3.1f;
    QTemporaryDir dir;
    const QString path = Write(dir, "ours.net", WriteFannNetwork(net.HiddenLayer, net.OutputLayer));
    fann* ann = fann_create_from_file(path.toLocal8Bit().constData());
    ASSERT_NE(ann, nullptr) << s.window;
    EXPECT_EQ(fann_get_num_input(ann), static_cast<unsigned>(s.inputs));
    EXPECT_EQ(fann_get_num_output(ann), static_cast<unsigned>(s.outputs));
    ExpectSameOutputs(net, ann, s);
    fann_destroy(ann);
  }
}

TEST(FannTest, ANetworkFannMadeAndSavedImportsWithTheSameOutputs) {
  for (const Shape& s : {kXor, kEncoder}) {
    fann* ann = fann_create_standard(3, s.inputs, s.hidden, s.outputs);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_randomize_weights(ann, -2, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("fann.net");
    ASSERT_EQ(fann_save(ann, path.toLocal8Bit().constData()), 0);
    QString error;
    const std::optional<FannLayers> layers =
        ReadFannNetwork(Read(path), s.inputs, s.hidden, s.outputs, s.window, error);
    ASSERT_TRUE(layers) << error.toStdString();
    Random random(1);
    Network net(random);
    net.DimensionNet(s.inputs, s.hidden, s.outputs);
    net.HiddenLayer = layers->hidden;
    net.OutputLayer = layers->output;
    ExpectSameOutputs(net, ann, s);
    fann_destroy(ann);
  }
}

TEST(FannTest, OtherShapesAndActivationsAreRefusedSayingWhatTheFileHolds) {
  QTemporaryDir dir;
  struct Case {
    fann* ann;
    const char* message;
  };
  fann* symmetric = fann_create_standard(3, 2, 2, 1);
  fann_set_activation_function_hidden(symmetric, FANN_SIGMOID_SYMMETRIC);
  fann* steep = fann_create_standard(3, 2, 2, 1);
  fann_set_activation_function_hidden(steep, FANN_SIGMOID);
  fann_set_activation_function_output(steep, FANN_SIGMOID);
  fann_set_activation_steepness_output(steep, 1);
  const Case cases[] = {
      {fann_create_standard(3, 3, 2, 1),
       "it holds a 3-2-1 network; the XOR workbench needs a 2-2-1 network with FANN_SIGMOID at steepness "
       "0.5"},
      {fann_create_standard(4, 2, 2, 2, 1), "it holds a 2-2-2-1 network; the XOR workbench needs"},
      {symmetric, "its hidden neurons use FANN_SIGMOID_SYMMETRIC at steepness 0.5; the XOR workbench needs"},
      {steep, "its output neurons use FANN_SIGMOID at steepness 1; the XOR workbench needs"},
      {fann_create_shortcut(3, 2, 2, 1), "it holds a FANN shortcut network"},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath("other.net");
    ASSERT_EQ(fann_save(c.ann, path.toLocal8Bit().constData()), 0);
    fann_destroy(c.ann);
    QString error;
    EXPECT_FALSE(ReadFannNetwork(Read(path), 2, 2, 1, "the XOR workbench", error));
    EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
  }
  QString error;
  EXPECT_FALSE(ReadFannNetwork("{\"format\": 1}", 2, 2, 1, "the XOR workbench", error));
  EXPECT_EQ(error, "it is not a FANN network file of the format FANN_FLO_2.1");
  const QByteArray ours =
      WriteFannNetwork({Neuron{0, {1, 2}, 0, 0}, Neuron{0, {3, 4}, 0, 0}}, {Neuron{0, {5, 6}, 0, 0}});
  EXPECT_TRUE(ReadFannNetwork(ours, 2, 2, 1, "x", error));
  EXPECT_FALSE(ReadFannNetwork(ours.left(ours.size() - 30), 2, 2, 1, "x", error)) << "cut short";
  QByteArray wide = ours;
  wide.replace("(0, 1e+00)", "(0, 1e+39)");
  EXPECT_FALSE(ReadFannNetwork(wide, 2, 2, 1, "x", error));
  EXPECT_TRUE(error.contains("beyond the single-precision range")) << error.toStdString();
}

const TrainingTable kTable{"0", "0", "0.1", "0", "1", "0.9", "1", "0", "0.9", "1", "1", "0.1"};

TEST(FannTest, TrainingDataGoesBothWaysWithFann) {
  QTemporaryDir dir;
  // Written by FANN: its "%f" numbers come back as the table's short texts.
  fann_train_data* data = fann_create_train(4, 2, 1);
  for (unsigned r = 0; r < 4; ++r) {
    data->input[r][0] = static_cast<fann_type>(r / 2);
    data->input[r][1] = static_cast<fann_type>(r % 2);
    data->output[r][0] = (r == 1 || r == 2) ? 0.9f : 0.1f;
  }
  const QString theirs = dir.filePath("fann.data");
  ASSERT_EQ(fann_save_train(data, theirs.toLocal8Bit().constData()), 0);
  fann_destroy_train(data);
  QString error;
  const std::optional<TrainingTable> table = ReadFannData(Read(theirs), error);
  ASSERT_TRUE(table) << error.toStdString();
  EXPECT_EQ(*table, kTable);

  // Written by us: FANN reads the same numbers.
  const std::optional<QByteArray> ours = WriteFannData(kTable, error);
  ASSERT_TRUE(ours);
  EXPECT_EQ(*ours, "4 2 1\n0 0\n0.1\n0 1\n0.9\n1 0\n0.9\n1 1\n0.1\n");
  const QString path = Write(dir, "ours.data", *ours);
  fann_train_data* back = fann_read_train_from_file(path.toLocal8Bit().constData());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(fann_length_train_data(back), 4u);
  EXPECT_EQ(back->input[3][0], 1.0f);
  EXPECT_EQ(back->output[1][0], 0.9f);
  fann_destroy_train(back);
}

TEST(FannTest, CsvGoesBothWaysAndCellsFollowTheTablesRules) {
  QString error;
  const std::optional<QByteArray> csv = WriteCsv(kTable, error);
  ASSERT_TRUE(csv);
  EXPECT_EQ(*csv, "input 1,input 2,target\n0,0,0.1\n0,1,0.9\n1,0,0.9\n1,1,0.1\n");
  EXPECT_EQ(ReadCsv(*csv, error), kTable);
  // A spreadsheet's own: a byte-order mark, quotes, CRLF, no header, a blank last line.
  EXPECT_EQ(ReadCsv("\xEF\xBB\xBF\"0\",0,0.10\r\n0,1,.9\r\n1,0,9e-1\r\n1,1, 0.1 \r\n\r\n", error), kTable);

  struct Case {
    QByteArray data;
    const char* message;
  };
  const Case bad_csv[] = {
      {"0,0,0.1\n0,1,0.9\n1,0,x\n1,1,0.1\n", "row 3, target: \"x\" is not a number"},
      {"0,0,0.1\n0,1,0.9\n1,,0.9\n1,1,0.1\n", "row 3, input 2: \"\" is not a number"},
      {"0,0,0.1\n0,1,0.9\n1,0,0.9\n", "it holds 3 rows where the training table needs 4"},
      {"0,0,0.1\n0,1\n1,0,0.9\n1,1,0.1\n",
       "row 2 holds 2 fields where the table needs 3 (input 1, input 2, target)"},
      {"", "it holds 0 rows where the training table needs 4"},
  };
  for (const Case& c : bad_csv) {
    EXPECT_FALSE(ReadCsv(c.data, error));
    EXPECT_EQ(error, c.message);
  }
  const Case bad_data[] = {
      {"4 2 1\n0 0\n0.1\n0 1\n0.9\n1 0\n0.9\n1 1e999\n0.1\n", "row 4, input 2: \"1e999\" is not a number"},
      {"4 3 1\n",
       "it holds 4 pairs of 3 inputs and 1 outputs; the training table needs 4 pairs of 2 inputs and 1 "
       "output"},
      {"4 2 1\n0 0\n0.1\n", "it holds 3 numbers after its counts where 4 pairs need 12"},
      {"hello", "it does not start with FANN's counts of pairs, inputs and outputs"},
  };
  for (const Case& c : bad_data) {
    EXPECT_FALSE(ReadFannData(c.data, error));
    EXPECT_EQ(error, c.message);
  }
  TrainingTable typed = kTable;
  typed[7] = "one";
  EXPECT_FALSE(WriteCsv(typed, error));
  EXPECT_EQ(error, "row 3, input 2: \"one\" is not a number");
  EXPECT_FALSE(WriteFannData(typed, error));
}

}  // namespace
}  // namespace bw
