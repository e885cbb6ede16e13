#include "mlp/scaling.h"

#include <cassert>
#include <cfloat>
#include <cmath>

#include "runtime/rounding.h"

namespace bw::mlp {
namespace {

// The first layer with raw inputs (fold) or standardised ones (unfold): w' = w / d and
// b' = b − Σ_i m_i·w'_i, or w = w'·d and b = b' + Σ_i m_i·w'_i.
std::optional<Model> Refit(const Model& model, const Scaling& scaling, bool fold, std::string& error) {
  const int I = model.shape.Inputs(), O = model.shape.widths[1];
  assert(static_cast<int>(scaling.mean.size()) == I && static_cast<int>(scaling.deviation.size()) == I);
  Model out = model;
  bool finite = true;
  for (int o = 0; o < O; ++o) {
    double bias = model.Bias(1, o);
    for (int i = 0; i < I; ++i) {
      const double w = model.Weight(1, i, o), d = scaling.deviation[static_cast<std::size_t>(i)];
      const double raw = fold ? w / d : w;  // the weight on the raw input
      bias += (fold ? -1 : 1) * scaling.mean[static_cast<std::size_t>(i)] * raw;
      out.Weight(1, i, o) = ToSingle(fold ? raw : w * d);
      finite = finite && std::isfinite(out.Weight(1, i, o));
    }
    out.Bias(1, o) = ToSingle(bias);
    finite = finite && std::isfinite(out.Bias(1, o));
  }
  if (!finite) {
    error = std::string("the inputs' scaling cannot be ") + (fold ? "folded into" : "taken out of") +
            " the first layer: a weight or bias would lie beyond the single-precision range";
    return std::nullopt;
  }
  return out;
}

}  // namespace

InputScale FitScale(const float* values, std::size_t n, const std::vector<bool>& leave_out) {
  const auto kept = [&](std::size_t k) { return leave_out.empty() || !leave_out[k]; };
  double sum = 0;  // exact for equal values (up to 2^29 of them): a constant input keeps its value as mean
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (!kept(k)) continue;
    sum += values[k];
    ++count;
  }
  if (count == 0) return {};
  const double mean = sum / static_cast<double>(count);
  double squares = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (!kept(k)) continue;
    const double d = values[k] - mean;
    squares += d * d;
  }
  const float deviation = ToSingle(std::sqrt(squares / static_cast<double>(count)));
  return {ToSingle(mean), deviation >= FLT_MIN ? deviation : 1.0f};
}

float Standardised(float x, const InputScale& scale) {
  return ToSingle((static_cast<double>(x) - scale.mean) / scale.deviation);
}

std::optional<Model> FoldScaling(const Model& model, const Scaling& scaling, std::string& error) {
  return Refit(model, scaling, true, error);
}

std::optional<Model> UnfoldScaling(const Model& model, const Scaling& scaling, std::string& error) {
  return Refit(model, scaling, false, error);
}

}  // namespace bw::mlp
