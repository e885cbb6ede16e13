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

}  // namespace
}  // namespace bw
