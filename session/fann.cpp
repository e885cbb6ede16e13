#include "session/fann.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include <QStringList>

namespace bw {
namespace {

constexpr int kFannSigmoid = 3;  // FANN_SIGMOID: 1 / (1 + exp(-2 × steepness × sum))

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

// Reads "(a, b, c)" groups: whole numbers, except the last of each group, a decimal number.
bool ReadGroups(std::string_view text, int per_group, std::vector<std::vector<double>>& groups) {
  groups.clear();
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
      ++i;
  };
  while (true) {
    blanks();
    if (i == text.size()) return true;
    if (text[i] != '(') return false;
    ++i;
    std::vector<double> group;
    for (int k = 0; k < per_group; ++k) {
      blanks();
      double v = 0;
      const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
      if (r.ec != std::errc() || !std::isfinite(v)) return false;
      i = static_cast<std::size_t>(r.ptr - text.data());
      group.push_back(v);
      blanks();
      if (i == text.size() || text[i] != (k + 1 < per_group ? ',' : ')')) return false;
      ++i;
    }
    groups.push_back(std::move(group));
    if (groups.size() > 100000) return false;
  }
}

QString ActivationName(double f) {
  if (f >= 0 && f < std::size(kActivations) && f == std::floor(f)) return kActivations[static_cast<int>(f)];
  return QString("activation %1").arg(f);
}

QString Shape(const std::vector<int>& sizes) {
  QStringList parts;
  for (int s : sizes)
    parts << QString::number(s);
  return parts.join('-');
}

}  // namespace

QByteArray WriteFannNetwork(const std::vector<Neuron>& hidden, const std::vector<Neuron>& output) {
  const int I = hidden.empty() ? 0 : static_cast<int>(hidden[0].Weights.size());
  const int H = static_cast<int>(hidden.size());
  const int K = static_cast<int>(output.size());
  std::string s = "FANN_FLO_2.1\nnum_layers=3\n";
  s += kFannSettings;
  s += "layer_sizes=" + std::to_string(I + 1) + ' ' + std::to_string(H + 1) + ' ' + std::to_string(K + 1) +
       " \n";
  s += "scale_included=0\n";
  s += "neurons (num_inputs, activation_function, activation_steepness)=";
  const std::string none = "(0, 0, 0.00000000000000000000e+00) ";
  const std::string bias = "(0, 3, 0.00000000000000000000e+00) ";
  for (int i = 0; i <= I; ++i)
    s += none;
  for (int j = 0; j < H; ++j)
    s += "(" + std::to_string(I + 1) + ", 3, 5.00000000000000000000e-01) ";
  s += bias;
  for (int k = 0; k < K; ++k)
    s += "(" + std::to_string(H + 1) + ", 3, 5.00000000000000000000e-01) ";
  s += bias;
  s += "\nconnections (connected_to_neuron, weight)=";
  for (const Neuron& n : hidden) {
    for (int i = 0; i < I; ++i)
      s += "(" + std::to_string(i) + ", " + FloatText(n.Weights[static_cast<std::size_t>(i)]) + ") ";
    s += "(" + std::to_string(I) + ", " + FloatText(n.Bias) + ") ";
  }
  for (const Neuron& n : output) {
    for (int j = 0; j < H; ++j)
      s += "(" + std::to_string(I + 1 + j) + ", " + FloatText(n.Weights[static_cast<std::size_t>(j)]) + ") ";
    s += "(" + std::to_string(I + 1 + H) + ", " + FloatText(n.Bias) + ") ";
  }
  s += "\n";
  return QByteArray::fromStdString(s);
}

std::optional<FannLayers> ReadFannNetwork(const QByteArray& data, int inputs, int hidden, int outputs,
                                          const QString& window, QString& error) {
  const std::string text = data.toStdString();
  const QString needed = QString("%1 needs a %2-%3-%4 network with FANN_SIGMOID at steepness 0.5")
                             .arg(window)
                             .arg(inputs)
                             .arg(hidden)
                             .arg(outputs);
  // key=value lines; the first line names the format.
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  std::string first;
  for (int line = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(start, end - start);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (line == 0) {
      first = row;
    } else if (const std::size_t eq = row.find('='); eq != std::string::npos) {
      values[row.substr(0, eq)] = row.substr(eq + 1);
    }
    start = end + 1;
  }
  if (first != "FANN_FLO_2.1") {
    error = first.starts_with("FANN_FIX")
                ? QString("it is a fixed-point FANN network; %1 in floating point (FANN_FLO_2.1)").arg(needed)
                : QString("it is not a FANN network file of the format FANN_FLO_2.1");
    return std::nullopt;
  }
  auto field = [&](const char* key) -> const std::string* {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
  };
  const std::string* layers = field("num_layers");
  const std::string* sizes = field("layer_sizes");
  const std::string* type = field("network_type");
  const std::string* neurons = field("neurons (num_inputs, activation_function, activation_steepness)");
  const std::string* connections = field("connections (connected_to_neuron, weight)");
  if (!layers || !sizes || !neurons || !connections) {
    error = "it is not a complete FANN network file (a setting or its neurons or connections are missing)";
    return std::nullopt;
  }
  if (type && *type != "0") {
    error =
        QString("it holds a FANN shortcut network; %1, each layer connected to the next only").arg(needed);
    return std::nullopt;
  }
  std::vector<int> layer_sizes;
  {
    const char* p = sizes->data();
    const char* const e = p + sizes->size();
    while (p < e) {
      while (p < e && *p == ' ')
        ++p;
      if (p == e) break;
      int v = 0;
      const auto r = std::from_chars(p, e, v);
      if (r.ec != std::errc() || v < 1 || layer_sizes.size() > 100) {
        error = "its layer sizes are not whole numbers";
        return std::nullopt;
      }
      layer_sizes.push_back(v - 1);  // without the bias neuron
      p = r.ptr;
    }
  }
  if (*layers != std::to_string(layer_sizes.size()) || layer_sizes.size() != 3 || layer_sizes[0] != inputs ||
      layer_sizes[1] != hidden || layer_sizes[2] != outputs) {
    error = QString("it holds a %1 network; %2").arg(Shape(layer_sizes), needed);
    return std::nullopt;
  }
  std::vector<std::vector<double>> ns, cs;
  const int total = inputs + hidden + outputs + 3;
  if (!ReadGroups(*neurons, 3, ns) || static_cast<int>(ns.size()) != total) {
    error = QString("its neurons are not %1 entries of the form (inputs, activation, steepness)").arg(total);
    return std::nullopt;
  }
  // Every neuron of the upper layers but the bias neurons: all of the layer below, then its bias.
  for (int layer = 1; layer <= 2; ++layer) {
    const int below = layer == 1 ? inputs : hidden;
    const int first_neuron = layer == 1 ? inputs + 1 : inputs + hidden + 2;
    const int count = layer == 1 ? hidden : outputs;
    for (int n = first_neuron; n < first_neuron + count; ++n) {
      const std::vector<double>& g = ns[static_cast<std::size_t>(n)];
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
  if (!ReadGroups(*connections, 2, cs) || static_cast<int>(cs.size()) != total_connections) {
    error = QString("its connections are not %1 entries of the form (neuron, weight)").arg(total_connections);
    return std::nullopt;
  }
  FannLayers net;
  std::size_t c = 0;
  // A weight is read as a float, as FANN reads it.
  auto take = [&](int neuron, float& weight) {
    const std::vector<double>& g = cs[c++];
    weight = static_cast<float>(g[1]);
    return g[0] == neuron && std::isfinite(weight);
  };
  bool ok = true;
  for (int j = 0; j < hidden; ++j) {
    Neuron n;
    n.Weights.assign(static_cast<std::size_t>(inputs), 0.0f);
    for (int i = 0; i < inputs; ++i)
      ok = take(i, n.Weights[static_cast<std::size_t>(i)]) && ok;
    ok = take(inputs, n.Bias) && ok;
    net.hidden.push_back(std::move(n));
  }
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
