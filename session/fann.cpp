/*
 * Converts networks between their in-memory form and FANN's text format FANN_FLO_2.1, where every
 * neuron, bias neurons included, has one number running through the whole network. Both readers
 * split the file into key=value settings first, then parse the neuron and connection lists into
 * flat arrays of numbers, and check those against the layer sizes before they build anything. One
 * reader takes any depth of logistic, tanh and linear layers and folds each neuron's steepness
 * into its weights; the other takes one exact three-layer sigmoid shape and leaves the weights as
 * they are. The fixed-shape writer goes through the general one. Failure is an empty optional with
 * the reason in `error`.
 */
#include "session/fann.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include <QStringList>

namespace bw {
namespace {

// FANN's activation functions that this program's networks have, by number.
constexpr int kFannLinear = 0;            // steepness × sum
constexpr int kFannSigmoid = 3;           // 1 / (1 + exp(-2 × steepness × sum))
constexpr int kFannSigmoidSymmetric = 5;  // tanh(steepness × sum)
// Layers as the file counts them: the hidden ones plus the input and the output layer.
constexpr int kMaxLayers = mlp::kMaxHiddenLayers + 2;

// FANN's names of its activation functions, by number.
constexpr const char* kActivations[] = {"FANN_LINEAR",
                                        "FANN_THRESHOLD",
                                        "FANN_THRESHOLD_SYMMETRIC",
                                        "FANN_SIGMOID",
                                        "FANN_SIGMOID_STEPWISE",
                                        "FANN_SIGMOID_SYMMETRIC",
                                        "FANN_SIGMOID_SYMMETRIC_STEPWISE",
                                        "FANN_GAUSSIAN",
                                        "FANN_GAUSSIAN_SYMMETRIC",
                                        "FANN_GAUSSIAN_STEPWISE",
                                        "FANN_ELLIOT",
                                        "FANN_ELLIOT_SYMMETRIC",
                                        "FANN_LINEAR_PIECE",
                                        "FANN_LINEAR_PIECE_SYMMETRIC",
                                        "FANN_SIN_SYMMETRIC",
                                        "FANN_COS_SYMMETRIC",
                                        "FANN_SIN",
                                        "FANN_COS"};

// With no precision given, to_chars writes the shortest digits that read back as the same float,
// so a weight survives writing and reading unchanged: 0.1f becomes "1e-01". The longest such text,
// with sign, nine digits and exponent, is about half of the buffer, so the result code needs no
// check.
std::string FloatText(float f) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, f, std::chars_format::scientific);
  return std::string(text, end.ptr);
}

// The settings FANN writes before the layers, at its defaults; its reader expects every one of
// them, in this order.
constexpr char kFannSettings[] =
    "learning_rate=0.700000\n"
    "connection_rate=1.000000\n"
    "network_type=0\n"
    "learning_momentum=0.000000\n"
    "training_algorithm=2\n"
    "train_error_function=1\n"
    "train_stop_function=0\n"
    "cascade_output_change_fraction=0.010000\n"
    "quickprop_decay=-0.000100\n"
    "quickprop_mu=1.750000\n"
    "rprop_increase_factor=1.200000\n"
    "rprop_decrease_factor=0.500000\n"
    "rprop_delta_min=0.000000\n"
    "rprop_delta_max=50.000000\n"
    "rprop_delta_zero=0.100000\n"
    "cascade_output_stagnation_epochs=12\n"
    "cascade_candidate_change_fraction=0.010000\n"
    "cascade_candidate_stagnation_epochs=12\n"
    "cascade_max_out_epochs=150\n"
    "cascade_min_out_epochs=50\n"
    "cascade_max_cand_epochs=150\n"
    "cascade_min_cand_epochs=50\n"
    "cascade_num_candidate_groups=2\n"
    "bit_fail_limit=3.49999994039535522461e-01\n"
    "cascade_candidate_limit=1.00000000000000000000e+03\n"
    "cascade_weight_multiplier=4.00000005960464477539e-01\n"
    "cascade_activation_functions_count=10\n"
    "cascade_activation_functions=3 5 7 8 10 11 14 15 16 17 \n"
    "cascade_activation_steepnesses_count=4\n"
    "cascade_activation_steepnesses=2.50000000000000000000e-01 5.00000000000000000000e-01 "
    "7.50000000000000000000e-01 1.00000000000000000000e+00 \n";

// Reads "(a, b, c)" groups of per_group finite numbers into values, one after another; false for
// anything else and for more than `limit` groups.
bool ReadGroups(std::string_view text, int per_group, std::size_t limit, std::vector<double>& values) {
  values.clear();
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
      ++i;
  };
  // Blanks between groups are optional. With per_group 2, "(0, 1.5) (1, 2)" leaves values as {0,
  // 1.5, 1, 2}, so group n starts at values[per_group * n].
  for (std::size_t groups = 0;; ++groups) {
    blanks();
    // The only way to succeed, and it also accepts empty text or fewer than `limit` groups. A
    // caller that needs an exact count must therefore compare values.size() itself.
    if (i == text.size()) return true;
    // The limit is tested before the group is parsed, so an overlong list stops here and values
    // cannot grow past what the layer sizes call for.
    if (text[i] != '(' || groups == limit) return false;
    ++i;
    for (int k = 0; k < per_group; ++k) {
      blanks();
      double v = 0;
      // from_chars ignores the locale, so the decimal point is always '.'. It skips no blanks,
      // hence the call to blanks() before it, and it does accept "inf" and "nan", hence the
      // isfinite test.
      const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
      if (r.ec != std::errc() || !std::isfinite(v)) return false;
      i = static_cast<std::size_t>(r.ptr - text.data());
      values.push_back(v);
      blanks();
      // A comma must follow each number but the last of its group, which needs the closing
      // bracket; a group with too few or too many numbers fails here.
      if (i == text.size() || text[i] != (k + 1 < per_group ? ',' : ')')) return false;
      ++i;
    }
  }
}

// Takes a double because the code comes straight from the parsed file, where it may be negative,
// huge or fractional. The range test comes before the cast, which would be undefined for a value
// no int can hold. 3 gives "FANN_SIGMOID", 3.5 gives "activation 3.5".
QString ActivationName(double f) {
  if (f >= 0 && f < std::size(kActivations) && f == std::floor(f)) return kActivations[static_cast<int>(f)];
  return QString("activation %1").arg(f);
}

// Joins the layer sizes for a message: {2, 3, 1} becomes "2-3-1".
QString Shape(const std::vector<int>& sizes) {
  QStringList parts;
  for (int s : sizes)
    parts << QString::number(s);
  return parts.join('-');
}

// A word of a file as a message quotes it: at most 20 characters, control characters as '?'.
QString Quoted(std::string_view word) {
  // The cut is made on the bytes before decoding, so a huge word is never converted whole.
  QString text =
      QString::fromUtf8(word.data(), static_cast<qsizetype>(std::min<std::size_t>(word.size(), 20)));
  for (QChar& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = '?';
  }
  return '"' + text + '"';
}

// What every FANN network file holds before its neurons: the layer sizes (without the bias neuron
// FANN adds to each) and the texts of the neurons and the connections.
struct FannHeader {
  // From the input layer to the output layer, so sizes[0] is the number of inputs.
  std::vector<int> sizes;
  // The raw text after the '=' of its line, left for ReadGroups, which needs the expected number
  // of entries from the sizes.
  std::string neurons;
  std::string connections;
};

// Reads the header of a FANN_FLO_2.1 network file of 2 to 18 layers, each layer of 1 to 4,096
// neurons. `fixed` and `shortcut` end the messages for those kinds of FANN network.
std::optional<FannHeader> ReadHeader(const QByteArray& data, const QString& fixed, const QString& shortcut,
                                     QString& error) {
  const std::string text = data.toStdString();
  // key=value lines; the first line names the format.
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  std::string first;
  // `<=` lets the loop run once for an empty file, leaving `first` empty so that the format test
  // rejects it. At the last line end is text.size(), start moves one past it and the loop ends.
  for (int line = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    // Files with Windows line ends are read too; a '\r' left in place would spoil the comparison
    // of the first line and of "0" for the network type.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (line == 0) {
      first = row;
    } else if (const std::size_t eq = row.find('='); eq != std::string::npos) {
      // The split is at the first '=', and a key that occurs twice keeps its last value. Lines
      // without '=' are skipped.
      values[row.substr(0, eq)] = row.substr(eq + 1);
    }
    start = end + 1;
  }
  if (first != "FANN_FLO_2.1") {
    error = first.starts_with("FANN_FIX")
                ? "it is a fixed-point FANN network; " + fixed
                : QString("it is not a FANN network file of the format FANN_FLO_2.1");
    return std::nullopt;
  }
  // Returns a pointer into `values`, null for an absent key. The pointer is not const so that the
  // long lists can be moved out at the end.
  auto field = [&](const char* key) -> std::string* {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
  };
  const std::string* layers = field("num_layers");
  const std::string* sizes = field("layer_sizes");
  const std::string* type = field("network_type");
  std::string* neurons = field("neurons (num_inputs, activation_function, activation_steepness)");
  std::string* connections = field("connections (connected_to_neuron, weight)");
  if (!layers || !sizes || !neurons || !connections) {
    error = "it is not a complete FANN network file (a setting or its neurons or connections are missing)";
    return std::nullopt;
  }
  // A file without network_type passes as a layered network; the readers still check the
  // connections one by one.
  if (type && *type != "0") {
    error = "it holds a FANN shortcut network; " + shortcut;
    return std::nullopt;
  }
  FannHeader header;
  {
    const char* p = sizes->data();
    const char* const e = p + sizes->size();
    while (p < e) {
      while (p < e && *p == ' ')
        ++p;
      if (p == e) break;
      const char* word_end = p;
      while (word_end < e && *word_end != ' ')
        ++word_end;
      const std::string_view word(p, static_cast<std::size_t>(word_end - p));
      long long v = 0;
      const auto r = std::from_chars(p, word_end, v);
      // A number too big for long long is reported as out of range, not as malformed. The bounds
      // are one higher than the neuron counts because the file's size includes the bias neuron:
      // "2" is a layer of one neuron, "1" would be a layer of none.
      if (r.ec == std::errc::result_out_of_range ||
          (r.ec == std::errc() && r.ptr == word_end && (v < 2 || v > mlp::kMaxWidth + 1))) {
        error =
            QString("its layer size %1 is out of range: a layer has 1 to %2 neurons and FANN's bias neuron")
                .arg(Quoted(word))
                .arg(mlp::kMaxWidth);
        return std::nullopt;
      }
      if (r.ec != std::errc() || r.ptr != word_end) {
        error = QString("its layer size %1 is not a whole number").arg(Quoted(word));
        return std::nullopt;
      }
      // Tested before the push, so a long list of sizes cannot grow the vector beyond kMaxLayers.
      if (header.sizes.size() == kMaxLayers) {
        error = QString("its layer sizes are out of range: more than %1 layers, where a network has 2 to %1")
                    .arg(kMaxLayers);
        return std::nullopt;
      }
      header.sizes.push_back(static_cast<int>(v) - 1);  // without the bias neuron
      p = word_end;
    }
  }
  {
    // from_chars stops at the first character that is no digit, so what follows the number is
    // examined separately. Trailing blanks are dropped first; "3 4" then gives v = 3 and a message
    // quoting "4".
    std::string_view count(*layers);
    while (!count.empty() && count.back() == ' ')
      count.remove_suffix(1);
    int v = 0;
    const auto r = std::from_chars(count.data(), count.data() + count.size(), v);
    if (r.ec != std::errc() || r.ptr == count.data()) {
      error = QString("its num_layers %1 is not a whole number").arg(Quoted(count));
      return std::nullopt;
    }
    if (r.ptr != count.data() + count.size()) {
      std::string_view rest(r.ptr, static_cast<std::size_t>(count.data() + count.size() - r.ptr));
      // find_first_not_of may return npos, and remove_prefix must not go past the end of the view,
      // hence the min.
      rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
      error = QString("its num_layers has the unexpected %1 after %2")
                  .arg(Quoted(rest.substr(0, rest.find(' '))))
                  .arg(v);
      return std::nullopt;
    }
    if (v != static_cast<int>(header.sizes.size())) {
      error = QString("its num_layers=%1 does not match its %2 layer sizes").arg(v).arg(header.sizes.size());
      return std::nullopt;
    }
  }
  if (header.sizes.size() < 2) {
    error = QString("it has %1 layer; a network has 2 to %2").arg(header.sizes.size()).arg(kMaxLayers);
    return std::nullopt;
  }
  // Moved only after the last check; `neurons` and `connections` point into the local map, which
  // ends with this function.
  header.neurons = std::move(*neurons);
  header.connections = std::move(*connections);
  return header;
}

// FANN's number of an activation and the steepness at which it is this engine's function, as FANN
// writes it; -1 for the activations FANN 2.2 lacks.
int FannCode(mlp::Activation f) {
  switch (f) {
    case mlp::Activation::kLogistic:
      return kFannSigmoid;
    case mlp::Activation::kTanh:
      return kFannSigmoidSymmetric;
    case mlp::Activation::kLinear:
      return kFannLinear;
    default:
      return -1;
  }
}

// FANN's sigmoid doubles the steepness, so 0.5 makes it the plain logistic: 2 × 0.5 × sum = sum.
// The others take the steepness once and need 1. Weights can thus be written unscaled.
const char* FannSteepness(mlp::Activation f) {
  return f == mlp::Activation::kLogistic ? "5.00000000000000000000e-01" : "1.00000000000000000000e+00";
}

// Layers count from 1 above the input, so layer == layers is the output. The input layer, 0, has
// no activation and is not named here.
QString LayerName(int layer, int layers) {
  return layer == layers ? QString("the output layer") : QString("hidden layer %1").arg(layer);
}

}  // namespace

// Fails only for an activation without a FANN number, and checks all layers for that before it
// writes any text.
std::optional<QByteArray> WriteFannModel(const mlp::Model& model, QString& error) {
  const mlp::Shape& s = model.shape;
  // L counts the layers above the input: widths has an entry for each of 0 to L, while the
  // activation of layer l is at l - 1.
  const int L = s.Layers();
  for (int l = 1; l <= L; ++l) {
    const mlp::Activation f = s.activations[static_cast<std::size_t>(l - 1)];
    if (FannCode(f) < 0) {
      error =
          QString(
              "%1 uses %2, which FANN 2.2 does not have; a FANN file takes logistic, tanh and linear layers")
              .arg(LayerName(l, L),
                   QString::fromUtf8(mlp::Name(f).data(), static_cast<qsizetype>(mlp::Name(f).size())));
      return std::nullopt;
    }
  }
  std::string text = "FANN_FLO_2.1\nnum_layers=" + std::to_string(L + 1) + "\n";
  text += kFannSettings;
  // Sizes are written with the bias neuron. A 2-3-1 network gives "3 4 2 ", and nine entries in
  // the neuron list.
  text += "layer_sizes=";
  for (int n : s.widths)
    text += std::to_string(n + 1) + ' ';
  text += "\nscale_included=0\n";
  text += "neurons (num_inputs, activation_function, activation_steepness)=";
  // Every neuron, each layer's bias neuron last: inputs have no function; a bias neuron takes its
  // layer's, at steepness 0.
  for (int i = 0; i <= s.widths[0]; ++i)
    text += "(0, 0, 0.00000000000000000000e+00) ";
  for (int l = 1; l <= L; ++l) {
    const mlp::Activation f = s.activations[static_cast<std::size_t>(l - 1)];
    const std::string code = std::to_string(FannCode(f));
    // A neuron's input count is the width of the layer below plus its bias neuron. Bias neurons
    // have no inputs, so theirs is 0.
    for (int o = 0; o < s.widths[l]; ++o)
      text += "(" + std::to_string(s.widths[l - 1] + 1) + ", " + code + ", " + FannSteepness(f) + ") ";
    text += "(0, " + code + ", 0.00000000000000000000e+00) ";
  }
  // Each neuron's connections: every neuron of the layer below in order, then its bias neuron,
  // numbered across the whole network.
  text += "\nconnections (connected_to_neuron, weight)=";
  // For a 2-3-1 network, neurons 0 and 1 are the inputs and 2 their bias, 3 to 5 the hidden layer
  // and 6 its bias. `first` is 0 for the hidden layer's connections and 3 for the output's, which
  // come from 3, 4, 5 and then 6.
  int first = 0;  // number of the layer below's first neuron
  for (int l = 1; l <= L; ++l) {
    const int below = s.widths[l - 1];
    for (int o = 0; o < s.widths[l]; ++o) {
      for (int i = 0; i < below; ++i)
        text += "(" + std::to_string(first + i) + ", " + FloatText(model.Weight(l, i, o)) + ") ";
      text += "(" + std::to_string(first + below) + ", " + FloatText(model.Bias(l, o)) + ") ";
    }
    // Steps over the layer below and its bias neuron. Without the + 1, every later layer would
    // name the wrong sources.
    first += below + 1;
  }
  text += "\n";
  return QByteArray::fromStdString(text);
}

// Turns activation(steepness × sum) into activation(sum) by multiplying each weight and bias of a
// neuron by its factor, which gives the same output because the sum is linear in them. The
// returned model thus has no steepness of its own.
std::optional<mlp::Model> ReadFannModel(const QByteArray& data, QString& error) {
  const std::optional<FannHeader> header =
      ReadHeader(data, "only floating-point ones (FANN_FLO_2.1) can be read",
                 "only networks whose layers each connect to the next can be read", error);
  if (!header) return std::nullopt;
  const std::vector<int>& sizes = header->sizes;
  const int L = static_cast<int>(sizes.size()) - 1;
  std::size_t total = 0;
  for (int n : sizes)
    total += static_cast<std::size_t>(n) + 1;
  std::vector<double> ns, cs;
  // ReadGroups refuses too many entries but not too few, so the size is compared as well. The
  // indexing of ns below relies on this exact count.
  if (!ReadGroups(header->neurons, 3, total, ns) || ns.size() != 3 * total) {
    error = QString("its neurons are not %1 entries of the form (inputs, activation, steepness)").arg(total);
    return std::nullopt;
  }
  mlp::Shape shape{sizes, {}};
  std::vector<double> scale;  // per neuron above the input: the factor its steepness puts on its sum
  // Starts at the first neuron above the input layer; the entries of the inputs and their bias
  // neuron are counted but not looked at.
  std::size_t neuron = static_cast<std::size_t>(sizes[0]) + 1;
  for (int l = 1; l <= L; ++l) {
    // The layer's first neuron sets the activation the others must match. It exists because
    // ReadHeader accepts no layer without neurons.
    const double code = ns[3 * neuron + 1];
    for (int o = 0; o < sizes[static_cast<std::size_t>(l)]; ++o, ++neuron) {
      const double* g = &ns[3 * neuron];
      if (g[0] != sizes[static_cast<std::size_t>(l - 1)] + 1) {
        error =
            "it is not fully connected; only networks whose neurons each take every neuron of the layer "
            "below can be read";
        return std::nullopt;
      }
      if (g[1] != code) {
        error = QString("%1 mixes %2 and %3; every neuron of a layer needs the same activation")
                    .arg(LayerName(l, L), ActivationName(code), ActivationName(g[1]));
        return std::nullopt;
      }
      // FANN's sigmoid is the logistic of 2 × steepness × sum; its symmetric sigmoid tanh and its
      // linear function take steepness × sum.
      scale.push_back(code == kFannSigmoid ? 2 * g[2] : g[2]);
    }
    ++neuron;  // the bias neuron
    // Comes after the neuron loop, so a layer that mixes activations is reported as mixed even if
    // one of them is also unsupported.
    if (code != kFannSigmoid && code != kFannSigmoidSymmetric && code != kFannLinear) {
      error = QString("%1 uses %2; this program reads FANN_SIGMOID, FANN_SIGMOID_SYMMETRIC and FANN_LINEAR")
                  .arg(LayerName(l, L), ActivationName(code));
      return std::nullopt;
    }
    shape.activations.push_back(code == kFannSigmoid            ? mlp::Activation::kLogistic
                                : code == kFannSigmoidSymmetric ? mlp::Activation::kTanh
                                                                : mlp::Activation::kLinear);
  }
  // Each neuron has one connection per neuron below and one for the bias: 2-3-1 gives 3 × 3 + 4 ×
  // 1 = 13.
  std::size_t connections = 0;
  for (int l = 1; l <= L; ++l)
    connections += (static_cast<std::size_t>(sizes[static_cast<std::size_t>(l - 1)]) + 1) *
                   static_cast<std::size_t>(sizes[static_cast<std::size_t>(l)]);
  if (!ReadGroups(header->connections, 2, connections, cs) || cs.size() != 2 * connections) {
    error = QString("its connections are not %1 entries of the form (neuron, weight)").arg(connections);
    return std::nullopt;
  }
  mlp::Model model = mlp::ZeroModel(shape);
  // c walks the connections and k the neurons in `scale`, which holds no bias neurons. Both must
  // advance in the same layer and neuron order in which the file was checked above.
  std::size_t c = 0, k = 0;
  int first = 0;
  bool ok = true;
  // A weight is read as FANN reads it, in single precision, and then takes its neuron's steepness.
  auto take = [&](int from, double factor, float& weight) {
    const double* g = &cs[2 * c++];
    // The inner cast rounds to the float FANN would hold; the product is then taken in double and
    // rounded once more. A sigmoid neuron at steepness 1 has factor 2, so 0.3 becomes 0.6. At 0.5
    // the factor is 1 and the weight stays as it was.
    weight = static_cast<float>(factor * static_cast<float>(g[1]));
    // The source must be exactly the expected neuron, so a list in another order is refused even
    // if it is complete. The finite test covers the scaled weight, since the factor can push it
    // out of range too.
    ok = ok && g[0] == from && std::isfinite(weight);
  };
  for (int l = 1; l <= L; ++l) {
    const int below = sizes[static_cast<std::size_t>(l - 1)];
    for (int o = 0; o < sizes[static_cast<std::size_t>(l)]; ++o, ++k) {
      for (int i = 0; i < below; ++i)
        take(first + i, scale[k], model.Weight(l, i, o));
      take(first + below, scale[k], model.Bias(l, o));
    }
    first += below + 1;
  }
  // Tested once after all connections; the partly wrong model is dropped.
  if (!ok) {
    error =
        "its connections are not those of a fully connected network, or a weight is beyond the "
        "single-precision range";
    return std::nullopt;
  }
  return model;
}

namespace {

// Builds a model from separate hidden and output neurons. The first hidden neuron sets the input
// count, so each hidden neuron needs at least that many Weights, and each output neuron one for
// every hidden neuron; the indexing below does not check it.
mlp::Model TwoLayers(const std::vector<Neuron>& hidden, const std::vector<Neuron>& output) {
  const int I = hidden.empty() ? 0 : static_cast<int>(hidden[0].Weights.size());
  const int H = static_cast<int>(hidden.size());
  const int K = static_cast<int>(output.size());
  mlp::Model model;
  model.shape = {{I, H, K}, {mlp::Activation::kLogistic, mlp::Activation::kLogistic}};
  // The parameters must have their full size before the loops below write through Weight and Bias.
  model.params.assign(model.shape.ParameterCount(), 0.0f);
  for (int j = 0; j < H; ++j) {
    for (int i = 0; i < I; ++i)
      model.Weight(1, i, j) = hidden[static_cast<std::size_t>(j)].Weights[static_cast<std::size_t>(i)];
    model.Bias(1, j) = hidden[static_cast<std::size_t>(j)].Bias;
  }
  for (int k = 0; k < K; ++k) {
    for (int j = 0; j < H; ++j)
      model.Weight(2, j, k) = output[static_cast<std::size_t>(k)].Weights[static_cast<std::size_t>(j)];
    model.Bias(2, k) = output[static_cast<std::size_t>(k)].Bias;
  }
  return model;
}

}  // namespace

// The dereference holds only while TwoLayers sets activations that FannCode knows; with another
// one the optional would be empty.
QByteArray WriteFannNetwork(const std::vector<Neuron>& hidden, const std::vector<Neuron>& output) {
  QString error;
  return *WriteFannModel(TwoLayers(hidden, output), error);  // logistic layers are always written
}

// Accepts just the given shape, with every neuron a sigmoid at steepness 0.5. That steepness makes
// it the plain logistic, so weights are copied without a factor. `window` only names in the
// messages who needs the network.
std::optional<FannLayers> ReadFannNetwork(const QByteArray& data, int inputs, int hidden, int outputs,
                                          const QString& window, QString& error) {
  const QString needed = QString("%1 needs a %2-%3-%4 network with FANN_SIGMOID at steepness 0.5")
                             .arg(window)
                             .arg(inputs)
                             .arg(hidden)
                             .arg(outputs);
  const std::optional<FannHeader> header =
      ReadHeader(data, needed + " in floating point (FANN_FLO_2.1)",
                 needed + ", each layer connected to the next only", error);
  if (!header) return std::nullopt;
  const std::vector<int>& layer_sizes = header->sizes;
  // After this test the three arguments equal sizes that ReadHeader has bounded, which keeps the
  // int arithmetic on them below from overflowing.
  if (layer_sizes.size() != 3 || layer_sizes[0] != inputs || layer_sizes[1] != hidden ||
      layer_sizes[2] != outputs) {
    error = QString("it holds a %1 network; %2").arg(Shape(layer_sizes), needed);
    return std::nullopt;
  }
  std::vector<double> ns, cs;
  // The 3 are the bias neurons, one per layer.
  const int total = inputs + hidden + outputs + 3;
  if (!ReadGroups(header->neurons, 3, static_cast<std::size_t>(total), ns) ||
      static_cast<int>(ns.size()) != 3 * total) {
    error = QString("its neurons are not %1 entries of the form (inputs, activation, steepness)").arg(total);
    return std::nullopt;
  }
  // Every neuron of the upper layers but the bias neurons: all of the layer below, then its bias.
  for (int layer = 1; layer <= 2; ++layer) {
    const int below = layer == 1 ? inputs : hidden;
    // Skips the layers below and their bias neurons: with 2-3-1 the hidden neurons start at 3 and
    // the output at 2 + 3 + 2 = 7.
    const int first_neuron = layer == 1 ? inputs + 1 : inputs + hidden + 2;
    const int count = layer == 1 ? hidden : outputs;
    for (int n = first_neuron; n < first_neuron + count; ++n) {
      const double* g = &ns[3 * static_cast<std::size_t>(n)];
      // An exact comparison works because 0.5 has an exact binary form, however many zeros the
      // file writes after it.
      if (g[1] != kFannSigmoid || g[2] != 0.5) {
        error = QString("its %1 neurons use %2 at steepness %3; %4")
                    .arg(layer == 1 ? "hidden" : "output", ActivationName(g[1]))
                    .arg(g[2])
                    .arg(needed);
        return std::nullopt;
      }
      if (g[0] != below + 1) {
        error = QString("it is not fully connected; %1").arg(needed);
        return std::nullopt;
      }
    }
  }
  const int total_connections = hidden * (inputs + 1) + outputs * (hidden + 1);
  if (!ReadGroups(header->connections, 2, static_cast<std::size_t>(total_connections), cs) ||
      static_cast<int>(cs.size()) != 2 * total_connections) {
    error = QString("its connections are not %1 entries of the form (neuron, weight)").arg(total_connections);
    return std::nullopt;
  }
  FannLayers net;
  std::size_t c = 0;
  // A weight is read as a float, as FANN reads it.
  auto take = [&](int neuron, float& weight) {
    const double* g = &cs[2 * c++];
    weight = static_cast<float>(g[1]);
    return g[0] == neuron && std::isfinite(weight);
  };
  bool ok = true;
  // Connections are taken in file order: for each neuron the layer below from its first number up,
  // then that layer's bias neuron. The hidden layer's sources are 0 to inputs, the bias being
  // number `inputs`.
  for (int j = 0; j < hidden; ++j) {
    Neuron n;
    n.Weights.assign(static_cast<std::size_t>(inputs), 0.0f);
    for (int i = 0; i < inputs; ++i)
      ok = take(i, n.Weights[static_cast<std::size_t>(i)]) && ok;
    ok = take(inputs, n.Bias) && ok;
    net.hidden.push_back(std::move(n));
  }
  // The hidden layer's numbers begin at inputs + 1, after the input bias, so its own bias neuron
  // is inputs + 1 + hidden. `take` stands left of && so that it runs, and moves c on, even when an
  // earlier connection has failed.
  for (int k = 0; k < outputs; ++k) {
    Neuron n;
    n.Weights.assign(static_cast<std::size_t>(hidden), 0.0f);
    for (int j = 0; j < hidden; ++j)
      ok = take(inputs + 1 + j, n.Weights[static_cast<std::size_t>(j)]) && ok;
    ok = take(inputs + 1 + hidden, n.Bias) && ok;
    net.output.push_back(std::move(n));
  }
  if (!ok) {
    error = QString(
                "its connections are not those of a fully connected network, or a weight is beyond the "
                "single-precision range; %1")
                .arg(needed);
    return std::nullopt;
  }
  return net;
}

}  // namespace bw
