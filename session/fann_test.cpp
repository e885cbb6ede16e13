/*
 * Checks the FANN export and import against the FANN library itself, so a mistake shared by writer
 * and reader can't hide. Networks written here are loaded and run by FANN, networks that FANN
 * saved are read back into the program's engines, and both sides must give nearly equal outputs
 * for the same inputs. Later tests feed the readers refused or damaged files and compare the error
 * sentences. Nets go through files in temporary folders because FANN loads and saves by path, and
 * each random source is seeded so that a failure repeats.
 */
#include "session/fann.h"

#include <gtest/gtest.h>

#include <fann.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "engine/network.h"
#include "mlp/trainer.h"
#include "runtime/random.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString is declared. With it a failed comparison of error sentences prints readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// The layer sizes of one workbench, with the words its error messages use for the window.
struct Shape {
  int inputs, hidden, outputs;
  const char* window;
};
constexpr Shape kXor{2, 2, 1, "the XOR workbench"};
constexpr Shape kEncoder{32, 10, 5, "the encoder workbench"};

// The rows a window trains on: the four XOR pairs, or the 32 one-hot positions.
std::vector<std::vector<int>> Rows(const Shape& s) {
  std::vector<std::vector<int>> rows;
  // Two inputs stand for XOR here; a further shape with two inputs would get these four rows as
  // well, and a wider one gets one-hot rows.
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
  // SetInput counts its positions from 1, so row[0] goes to input 1.
  for (std::size_t i = 0; i < row.size(); ++i)
    net.SetInput(static_cast<std::int32_t>(i + 1), row[i]);
  net.ForwardPass();
  std::vector<float> out;
  for (const Neuron& n : net.OutputLayer)
    out.push_back(n.Output);
  return out;
}

// Runs each training row through both programs. The absolute tolerance of 1e-6 fits because
// logistic outputs stay between 0 and 1; the overload for models further down scales its
// tolerance, as linear outputs have no such bound.
void ExpectSameOutputs(Network& net, fann* ann, const Shape& s) {
  for (const std::vector<int>& row : Rows(s)) {
    std::vector<fann_type> in(row.begin(), row.end());
    // The result points into storage that ann owns and the next fann_run overwrites, so it is
    // compared before the next row and not freed.
    const fann_type* out = fann_run(ann, in.data());
    const std::vector<float> ours = Outputs(net, row);
    for (int k = 0; k < s.outputs; ++k)
      EXPECT_NEAR(out[k], ours[static_cast<std::size_t>(k)], 1e-6) << "output " << k;
  }
}

// The QFile closes as the function returns, which flushes the data before the caller hands the
// path to FANN. The checks are EXPECT, not ASSERT, because ASSERT can only be used in a function
// that returns void.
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
    // 6.25 is exact in binary and -3.1 is not, so the text has to carry enough digits for the bias
    // as well.
    net.HiddenLayer[0].Weights[0] = 6.25f;  // a trained network's larger weights
    net.OutputLayer[0].Bias = -3.1f;
    QTemporaryDir dir;
    const QString path = Write(dir, "ours.net", WriteFannNetwork(net.HiddenLayer, net.OutputLayer));
    fann* ann = fann_create_from_file(path.toLocal8Bit().constData());
    ASSERT_NE(ann, nullptr) << s.window;
    // FANN's counts leave out the bias neurons, so they equal the plain sizes even though the
    // file's layer sizes are each one larger.
    EXPECT_EQ(fann_get_num_input(ann), static_cast<unsigned>(s.inputs));
    EXPECT_EQ(fann_get_num_output(ann), static_cast<unsigned>(s.outputs));
    ExpectSameOutputs(net, ann, s);
    fann_destroy(ann);
  }
}

TEST(FannTest, ANetworkFannMadeAndSavedImportsWithTheSameOutputs) {
  for (const Shape& s : {kXor, kEncoder}) {
    // The order matters: creating the network reseeds rand(), so the fixed seed comes after it and
    // before the weights are drawn. The activations are set explicitly because the reader accepts
    // only FANN_SIGMOID.
    fann* ann = fann_create_standard(3, s.inputs, s.hidden, s.outputs);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    std::srand(7);  // FANN draws with rand(), seeded from /dev/urandom when a network is made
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
    // The sizes are set first, then both layers are replaced by the imported ones, so the weights
    // need no randomizing.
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
    // Only the start of the expected error: several cases stop before the part about what the
    // window needs.
    const char* message;
  };
  // Only the hidden activation is changed, and the expected sentence is about the hidden neurons.
  fann* symmetric = fann_create_standard(3, 2, 2, 1);
  fann_set_activation_function_hidden(symmetric, FANN_SIGMOID_SYMMETRIC);
  fann* steep = fann_create_standard(3, 2, 2, 1);
  fann_set_activation_function_hidden(steep, FANN_SIGMOID);
  fann_set_activation_function_output(steep, FANN_SIGMOID);
  // The hidden neurons keep FANN's default steepness of 0.5 and pass, so the refusal has to come
  // from the output neuron alone.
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
  // Each network is freed as soon as it is saved, and each round overwrites the same file.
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
  // Two hidden neurons with weights 1, 2 and 3, 4 and an output neuron with 5, 6, all biases 0.
  // Having a different value for each weight lets the edit below hit a single connection.
  const QByteArray ours =
      WriteFannNetwork({Neuron{0, {1, 2}, 0, 0}, Neuron{0, {3, 4}, 0, 0}}, {Neuron{0, {5, 6}, 0, 0}});
  EXPECT_TRUE(ReadFannNetwork(ours, 2, 2, 1, "x", error));
  // The connections come last in the file, so losing 30 bytes removes some of them while the
  // header still promises the full number.
  EXPECT_FALSE(ReadFannNetwork(ours.left(ours.size() - 30), 2, 2, 1, "x", error)) << "cut short";
  QByteArray wide = ours;
  // This is the weight 1 from input neuron 0. The new value, 1e39, is a valid number in double
  // precision but lies above the largest float, about 3.4e38.
  wide.replace("(0, 1e+00)", "(0, 1e+39)");
  EXPECT_FALSE(ReadFannNetwork(wide, 2, 2, 1, "x", error));
  EXPECT_TRUE(error.contains("beyond the single-precision range")) << error.toStdString();
}

// Networks of any shape, both ways with FANN.

using mlp::Activation;

// Our engine's outputs (the fast form) for n samples of x.
std::vector<float> OurOutputs(const mlp::Model& model, const std::vector<float>& x, std::size_t n) {
  mlp::Workspace ws;
  // One array per layer comes back; the last holds the network's outputs, sample after sample.
  const std::vector<mlp::Floats> layers = mlp::NeuronOutputs(model, x.data(), n, ws);
  return std::vector<float>(layers.back().begin(), layers.back().end());
}

std::vector<float> RandomInputs(int inputs, std::size_t n, Random& random) {
  std::vector<float> x(n * static_cast<std::size_t>(inputs));
  // Stretches a draw around zero: 0 becomes -2, 0.5 becomes 0 and 1 becomes 2.
  for (float& v : x)
    v = 4 * random.Next() - 2;
  return x;
}

// FANN's outputs and ours for the same inputs, to single precision (FANN sums in float too, in
// another order, and takes its exponentials in double).
void ExpectSameOutputs(fann* ann, const mlp::Model& model, Random& random) {
  constexpr std::size_t kSamples = 20;
  const std::vector<float> x = RandomInputs(model.shape.Inputs(), kSamples, random);
  const std::vector<float> ours = OurOutputs(model, x, kSamples);
  const int K = model.shape.Outputs();
  for (std::size_t n = 0; n < kSamples; ++n) {
    // Cuts out one sample: with 3 inputs, sample 1 is elements 3 to 5. It is copied because
    // fann_run takes a pointer to non-const values.
    std::vector<fann_type> in(x.begin() + static_cast<std::ptrdiff_t>(n) * model.shape.Inputs(),
                              x.begin() + static_cast<std::ptrdiff_t>(n + 1) * model.shape.Inputs());
    const fann_type* out = fann_run(ann, in.data());
    for (int k = 0; k < K; ++k) {
      const float our = ours[n * static_cast<std::size_t>(K) + static_cast<std::size_t>(k)];
      // The tolerance grows with the output: 2e-6 at 0, but 2e-5 at 9, since a float's rounding
      // error grows with its size.
      EXPECT_NEAR(out[k], our, 2e-6 * (1 + std::abs(our))) << "sample " << n << " output " << k;
    }
  }
}

TEST(FannTest, NetworksOfAnyShapeLoadInFannWithTheSameOutputs) {
  // Widths include the input layer and activations do not, so each shape has one activation fewer
  // than widths. The 5-1 shape has no hidden layer at all.
  const mlp::Shape shapes[] = {
      {{2, 3, 2, 1}, {Activation::kTanh, Activation::kTanh, Activation::kLinear}},
      {{5, 1}, {Activation::kLogistic}},
      {{4, 16, 8, 8, 3},
       {Activation::kLogistic, Activation::kTanh, Activation::kLinear, Activation::kLogistic}},
      {{30, 64, 10}, {Activation::kTanh, Activation::kTanh}},
  };
  QTemporaryDir dir;
  for (const mlp::Shape& shape : shapes) {
    Random random(31);
    mlp::Model model = mlp::ZeroModel(shape);
    mlp::Initialize(model, random);
    for (float& p : model.params)
      p *= 3;  // a trained network's larger weights, and biases
    QString error;
    const std::optional<QByteArray> text = WriteFannModel(model, error);
    ASSERT_TRUE(text) << error.toStdString();
    const QString path = Write(dir, "any.net", *text);
    fann* ann = fann_create_from_file(path.toLocal8Bit().constData());
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(fann_get_num_layers(ann), static_cast<unsigned>(shape.widths.size()));
    // FANN counts each bias as a connection from a bias neuron, so the totals agree: 2-3-2-1 has
    // 3*3 + 4*2 + 3*1 = 20 of both.
    EXPECT_EQ(fann_get_total_connections(ann), static_cast<unsigned>(shape.ParameterCount()));
    ExpectSameOutputs(ann, model, random);
    fann_destroy(ann);
    // And it reads back to the very same network.
    const std::optional<mlp::Model> back = ReadFannModel(*text, error);
    ASSERT_TRUE(back) << error.toStdString();
    // Compared without a tolerance: the decimal text has to bring back each float exactly, and the
    // steepnesses the writer uses must fold in without rounding.
    EXPECT_EQ(*back, model);
  }
}

TEST(FannTest, NetworksFannMadeAndSavedOpenInOurEngineWithTheSameOutputs) {
  struct Case {
    std::vector<unsigned> layers;
    fann_activationfunc_enum hidden, output;
    fann_type hidden_steepness, output_steepness;
    // One activation for each layer above the inputs.
    std::vector<Activation> expected;
  };
  // Steepnesses other than the writer's make the reader scale weights. FANN_SIGMOID at 1 is the
  // logistic function of twice the sum, so weights double; FANN_SIGMOID_SYMMETRIC at 0.75 is tanh
  // of 0.75 times the sum; FANN_LINEAR at 1.5 multiplies by 1.5. In the 6-1 case the hidden
  // settings touch no neuron.
  const Case cases[] = {
      {{2, 2, 1}, FANN_SIGMOID, FANN_SIGMOID, 0.5, 0.5, {Activation::kLogistic, Activation::kLogistic}},
      {{3, 7, 5, 2},
       FANN_SIGMOID_SYMMETRIC,
       FANN_LINEAR,
       0.5,
       0.5,  // FANN's default steepness
       {Activation::kTanh, Activation::kTanh, Activation::kLinear}},
      {{4, 6, 3}, FANN_SIGMOID, FANN_SIGMOID_SYMMETRIC, 1, 0.75, {Activation::kLogistic, Activation::kTanh}},
      {{6, 1}, FANN_LINEAR, FANN_LINEAR, 1, 1.5, {Activation::kLinear}},
      {{8, 5, 5, 5, 5, 2},
       FANN_SIGMOID_SYMMETRIC,
       FANN_SIGMOID,
       1,
       0.5,
       {Activation::kTanh, Activation::kTanh, Activation::kTanh, Activation::kTanh, Activation::kLogistic}},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    fann* ann = fann_create_standard_array(static_cast<unsigned>(c.layers.size()), c.layers.data());
    fann_set_activation_function_hidden(ann, c.hidden);
    fann_set_activation_function_output(ann, c.output);
    fann_set_activation_steepness_hidden(ann, c.hidden_steepness);
    fann_set_activation_steepness_output(ann, c.output_steepness);
    std::srand(7);  // FANN draws with rand(), seeded from /dev/urandom when a network is made
    fann_randomize_weights(ann, -2, 2);
    const QString path = dir.filePath("fann.net");
    ASSERT_EQ(fann_save(ann, path.toLocal8Bit().constData()), 0);
    QString error;
    const std::optional<mlp::Model> model = ReadFannModel(Read(path), error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_EQ(model->shape.widths, std::vector<int>(c.layers.begin(), c.layers.end()));
    EXPECT_EQ(model->shape.activations, c.expected);
    Random random(9);
    ExpectSameOutputs(ann, *model, random);
    fann_destroy(ann);
  }
}

// Both workbenches' exports open in the Lab's engine: the same outputs as the workbench's own
// forward pass, to single precision.
TEST(FannTest, WorkbenchExportsOpenInTheLabsEngineWithTheSameOutputs) {
  for (const Shape& s : {kXor, kEncoder}) {
    Random random(12);
    Network net(random);
    net.DimensionNet(s.inputs, s.hidden, s.outputs);
    net.RandomizeNet();
    net.HiddenLayer[1].Weights[0] = -4.5f;
    QString error;
    const std::optional<mlp::Model> model =
        ReadFannModel(WriteFannNetwork(net.HiddenLayer, net.OutputLayer), error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_EQ(model->shape.widths, (std::vector<int>{s.inputs, s.hidden, s.outputs}));
    // The weight from input 0 to hidden neuron 1, set above. Its mirror position holds another
    // weight, so swapped indices would show. Exact equality holds because steepness 0.5 leaves
    // logistic weights unscaled.
    EXPECT_EQ(model->Weight(1, 0, 1), -4.5f);
    for (const std::vector<int>& row : Rows(s)) {
      const std::vector<float> workbench = Outputs(net, row);
      const std::vector<float> ours = OurOutputs(*model, std::vector<float>(row.begin(), row.end()), 1);
      for (int k = 0; k < s.outputs; ++k)
        EXPECT_NEAR(ours[static_cast<std::size_t>(k)], workbench[static_cast<std::size_t>(k)], 1e-6)
            << s.window;
    }
  }
}

TEST(FannTest, ActivationsFannLacksAreRefusedOnExportNamingTheLayer) {
  struct Case {
    mlp::Shape shape;
    const char* message;
  };
  // Hidden layers are numbered from 1 in the messages, so the second activation of 2-4-4-1 is
  // hidden layer 2, while the last layer is called the output layer. Zero weights are enough, as
  // the activation alone decides.
  const Case cases[] = {
      {{{2, 4, 4, 1}, {Activation::kTanh, Activation::kRelu, Activation::kLinear}},
       "hidden layer 2 uses relu, which FANN 2.2 does not have; a FANN file takes logistic, tanh and linear "
       "layers"},
      {{{2, 4, 1}, {Activation::kLeakyRelu, Activation::kTanh}},
       "hidden layer 1 uses leaky-relu, which FANN 2.2 does not have; a FANN file takes logistic, tanh and "
       "linear "
       "layers"},
      {{{2, 4, 3}, {Activation::kTanh, Activation::kSoftmax}},
       "the output layer uses softmax, which FANN 2.2 does not have; a FANN file takes logistic, tanh and "
       "linear "
       "layers"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(WriteFannModel(mlp::ZeroModel(c.shape), error));
    EXPECT_EQ(error, c.message);
  }
}

// What the readers say of files they cannot take: the real fault, with the word that shows it.
TEST(FannTest, MalformedNetworkFilesAreRefusedNamingTheFault) {
  QString error;
  const std::optional<QByteArray> good =
      WriteFannModel(mlp::ZeroModel({{2, 3, 1}, {Activation::kTanh, Activation::kLinear}}), error);
  ASSERT_TRUE(good);
  // The unedited text has to be readable, otherwise the refusals below would prove nothing about
  // the edits.
  ASSERT_TRUE(ReadFannModel(*good, error)) << error.toStdString();
  QString hundred_and_one;
  for (int k = 0; k < 101; ++k)
    hundred_and_one += "3 ";
  // One edit of the good file: from is replaced by to, and the error must equal message in full.
  struct Case {
    QString from, to;
    const char* message;
  };
  // The 2-3-1 network is stored with sizes 3 4 2, as each layer counts a bias neuron; 4098
  // therefore means 4,097 neurons, one too many. A neuron's entry gives its inputs, activation
  // number and steepness: (3, 5, ...) is a hidden neuron fed by 2 inputs and the bias, and (4, 0,
  // ...) the linear output neuron. The 20-digit size overflows 64 bits yet must be reported as out
  // of range, not as something other than a number.
  const Case cases[] = {
      {"num_layers=3\n", "num_layers=3 junk\n", "its num_layers has the unexpected \"junk\" after 3"},
      {"num_layers=3\n", "num_layers=x\n", "its num_layers \"x\" is not a whole number"},
      {"num_layers=3\n", "num_layers=4\n", "its num_layers=4 does not match its 3 layer sizes"},
      {"layer_sizes=3 4 2 \n", "layer_sizes=" + hundred_and_one + "\n",
       "its layer sizes are out of range: more than 18 layers, where a network has 2 to 18"},
      {"layer_sizes=3 4 2 \n", "layer_sizes=3 -3 2 \n",
       "its layer size \"-3\" is out of range: a layer has 1 to 4096 neurons and FANN's bias neuron"},
      {"layer_sizes=3 4 2 \n", "layer_sizes=3 4098 2 \n",
       "its layer size \"4098\" is out of range: a layer has 1 to 4096 neurons and FANN's bias neuron"},
      {"layer_sizes=3 4 2 \n", "layer_sizes=3 99999999999999999999 2 \n",
       "its layer size \"99999999999999999999\" is out of range: a layer has 1 to 4096 neurons and FANN's "
       "bias "
       "neuron"},
      {"layer_sizes=3 4 2 \n", "layer_sizes=3 4.5 2 \n", "its layer size \"4.5\" is not a whole number"},
      {"(3, 5, 1.00000000000000000000e+00) (0, 5,", "(3, 7, 1.00000000000000000000e+00) (0, 5,",
       "hidden layer 1 mixes FANN_SIGMOID_SYMMETRIC and FANN_GAUSSIAN; every neuron of a layer needs the "
       "same "
       "activation"},
      {"(4, 0, 1.00000000000000000000e+00)", "(4, 10, 1.00000000000000000000e+00)",
       "the output layer uses FANN_ELLIOT; this program reads FANN_SIGMOID, FANN_SIGMOID_SYMMETRIC and "
       "FANN_LINEAR"},
      {"(4, 0, 1.00000000000000000000e+00)", "(3, 0, 1.00000000000000000000e+00)",
       "it is not fully connected; only networks whose neurons each take every neuron of the layer below can "
       "be "
       "read"},
      {"network_type=0", "network_type=1",
       "it holds a FANN shortcut network; only networks whose layers each connect to the next can be read"},
      {"(0, 0e+00) (1,", "(1, 0e+00) (1,",
       "its connections are not those of a fully connected network, or a weight is beyond the "
       "single-precision "
       "range"},
      {"FANN_FLO_2.1", "FANN_FIX_2.0",
       "it is a fixed-point FANN network; only floating-point ones (FANN_FLO_2.1) can be read"},
  };
  for (const Case& c : cases) {
    QString text = QString::fromUtf8(*good);
    // Guards the table: if the writer's format changes and an edit no longer matches, the test
    // stops here instead of examining an unedited file.
    ASSERT_TRUE(text.contains(c.from)) << c.from.toStdString();
    // Only the first match is changed, which matters for text that can occur more than once, such
    // as the zero weight from neuron 0.
    text.replace(text.indexOf(c.from), c.from.size(), c.to);
    EXPECT_FALSE(ReadFannModel(text.toUtf8(), error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
  // The workbenches' reader names the same faults.
  QByteArray xor_net =
      WriteFannNetwork({Neuron{0, {1, 2}, 0, 0}, Neuron{0, {3, 4}, 0, 0}}, {Neuron{0, {5, 6}, 0, 0}});
  xor_net.replace("num_layers=3\n", "num_layers=3 junk\n");
  EXPECT_FALSE(ReadFannNetwork(xor_net, 2, 2, 1, "the XOR workbench", error));
  EXPECT_EQ(error, "its num_layers has the unexpected \"junk\" after 3");
}

}  // namespace
}  // namespace bw
