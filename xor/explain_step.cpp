/*
 * Replays one XOR training sample on a private engine and turns the result into readable
 * arithmetic. ExplainSample copies the network after the decay, the forward pass, the backward
 * pass, the clipping and the update, so each snapshot keeps the values of its own moment.
 * ExplainStages reads those snapshots, works out the sums between them in double precision and
 * writes both as lines, and ExplainText joins the lines into numbered plain text. The stages point
 * into the sample, so the sample must stay alive and in place while they are used.
 */
#include "xor/explain_step.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "runtime/number_text.h"
#include "runtime/random.h"
#include "runtime/rounding.h"
#include "xor/xor_network.h"

namespace bw {

namespace {

const std::string kMinus = "\u2212";
const std::string kDot = "\u00b7";

// The weight index counts from 0 here, while the written lines count from 1: Weight(2, 0) goes
// with "weight 1" of the output.
XorPart Weight(int neuron, int weight) {
  return {XorPart::Kind::Weight, neuron, weight};
}
XorPart Bias(int neuron) {
  return {XorPart::Kind::Bias, neuron, 0};
}
XorPart ErrorTerm(int neuron) {
  return {XorPart::Kind::ErrorTerm, neuron, 0};
}

// Copies the neurons by value, so a later step on the network leaves the snapshot as it was.
XorNeurons Neurons(const XorNetwork& x) {
  return {x.XorHidden[0], x.XorHidden[1], x.XorOut};
}

// Widening is exact, so sums and products built from D carry no extra single-precision rounding.
double D(float v) {
  return static_cast<double>(v);
}

// An operand written into a formula: a negative one in parentheses.
std::string Op(double v) {
  // Sets a sign apart from the operator before it: −0.5 becomes "(−0.5)", as in "0.5 + (−0.5)·1".
  const std::string text = Sig7(v);
  return v < 0 || text.starts_with(kMinus) ? "(" + text + ")" : text;
}

// Adds a line that works out the value of one weight or bias.
void AddValueLine(ExplainStage& st, std::string line, XorPart value) {
  // Plain lines are pushed without a value, so the gap is first filled with empty entries to keep
  // values[i] beside lines[i]. After one heading, values grows to one empty entry and then gets
  // this part at index 1.
  st.values.resize(st.lines.size());
  st.lines.push_back(std::move(line));
  st.values.push_back(value);
}

std::string NeuronName(int n) {
  return n == 0 ? "hidden 1" : n == 1 ? "hidden 2" : "output";
}

// The order of the checks matters. A hidden delta of 0.2 against the bound 0.15 was changed by the
// clipping and takes the first return. An output delta of −0.2 is left unchanged although its size
// exceeds the bound, so it needs the second return before the "within" text can apply.
std::string Bound(float v, float clipped, bool output) {
  const std::string bound = Sig7(D(kDeltaBound));
  if (clipped != v) return "above " + bound + " in size, so clipped to " + Sig7(D(clipped));
  if (output && v < -kDeltaBound) return "output deltas have no lower bound, so it stays";
  return "within the bound " + bound + ", so it stays";
}

// A decay constant as the formula writes it: "0.3", "0.00002".
std::string Constant(double v) {
  // Sig7 would write 0.00002 as "2e-05"; this pattern keeps it as a plain decimal, with at most
  // five places.
  return FormatNumber(v, "0.#####");
}

}  // namespace

std::string Sig7(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : kMinus + "Infinity";
  // Negative zero also compares equal to 0, so the negated net of a neuron whose net is 0 reads
  // "0" without a sign.
  if (v == 0) return "0";
  char buffer[64];
  // Only the magnitude is converted, so that the sign can be U+2212 instead of a hyphen. The
  // general format rounds to seven digits and moves to an exponent for very small or large values:
  // 1e-8 gives "1e-08" and 12345678 gives "1.234568e+07".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::general, 7);
  const std::string digits = error == std::errc() ? std::string(buffer, end) : std::string("?");
  return v < 0 ? kMinus + digits : digits;
}

ExplainedSample ExplainSample(const XorNeurons& network, double learn_rate, int row, double x1, double x2,
                              double target) {
  ExplainedSample s;
  s.row = row;
  s.x1 = x1;
  s.x2 = x2;
  s.target = target;
  s.learn_rate = learn_rate;
  s.before = network;
  // Everything below and in ExplainStages indexes weights 0 and 1 directly, so each neuron must
  // have exactly two; missing ones count as 0.
  for (Neuron& n : s.before)
    n.Weights.resize(2, 0.0f);

  // The sample on a 2-2-1 engine of its own, in the order XorTrainSample runs it.
  Random unused;  // the engine draws nothing here
  Network engine(unused);
  engine.DimensionNet(2, 2, 1);
  engine.LearnRate = learn_rate;
  XorNetwork x(engine);
  // This fills only the XOR side. The engine's own layers get these weights at CopyToNewNet, after
  // the decay.
  x.XorHidden = {s.before[0], s.before[1]};
  x.XorOut = s.before[2];
  // The setters count from 1, the arrays read back below from 0. Rounding is half to even, so a
  // cell of 0.5 becomes 0 and one of 1.5 becomes 2.
  engine.SetInput(1, RoundToInt32(x1));
  engine.SetInput(2, RoundToInt32(x2));
  engine.SetTarget(1, ToSingle(target));
  s.in1 = engine.Inputs[0];
  s.in2 = engine.Inputs[1];
  s.target_single = engine.Targets[0];
  // Both factors are kept because DecayXor changes the one passed to it: at the rate 0.5 the
  // worked factor is just under 1 and the applied one is exactly 1.
  s.raw_factor = XorNetwork::DecayFactor(learn_rate);
  s.factor = s.raw_factor;
  x.DecayXor(s.factor);
  s.decayed = Neurons(x);
  // Must follow the decay, or the forward pass would run with the undecayed weights.
  x.CopyToNewNet();
  const auto engine_neurons = [&engine] {
    return XorNeurons{engine.HiddenLayer[0], engine.HiddenLayer[1], engine.OutputLayer[0]};
  };
  engine.ForwardPass();
  s.forward = engine_neurons();
  engine.BackPropagate();
  // Taken before ClipDeltas overwrites the deltas; the text needs the values from both sides of
  // the clipping.
  s.propagated = engine_neurons();
  engine.ClipDeltas();
  s.clipped = engine_neurons();
  engine.UpdateWeights();
  // UpdateWeights changed the engine's layers, so the new weights must come back to x before they
  // are read.
  x.CopyFromNewNet();
  s.after = Neurons(x);
  return s;
}

// One infinite or NaN bias, output, delta or weight is enough. The network handed in, the clipped
// state and the final state are scanned; the other snapshots are not.
bool Diverged(const ExplainedSample& s) {
  for (const XorNeurons* network : {&s.before, &s.after, &s.clipped}) {
    for (const Neuron& n : *network) {
      if (!std::isfinite(n.Bias) || !std::isfinite(n.Output) || !std::isfinite(n.Delta)) return true;
      for (float w : n.Weights) {
        if (!std::isfinite(w)) return true;
      }
    }
  }
  return false;
}

// Results come from the snapshots where the engine stored them, and are worked out here for steps
// in between, such as net inputs. The order of the stages is fixed, and each is complete when it
// is copied into the list.
std::vector<ExplainStage> ExplainStages(const ExplainedSample& s) {
  std::vector<ExplainStage> stages;
  const std::string r = Sig7(s.learn_rate);
  const XorNeurons& w = s.decayed;  // the weights the pass runs with
  const XorNeurons& f = s.forward;

  // The decay.
  {
    ExplainStage st{"Weight decay", {}, {}, &s.decayed};
    if (Diverged(s))
      st.lines.push_back("The network has diverged: some of its values are not finite numbers.");
    st.lines.push_back("learning rate r = " + r);
    const std::string centre = Constant(XorNetwork::kDecayCentre), scale = Constant(XorNetwork::kDecayScale);
    // At r = 4 this is 1 − 3.7^4 × 0.00002 = 1 − 187.4161 × 0.00002 = 0.9962517.
    st.lines.push_back("factor = 1 " + kMinus + " (r " + kMinus + " " + centre + ")^4 \u00d7 " + scale + " = 1 " +
                       kMinus + " (" + r + " " + kMinus + " " + centre + ")^4 \u00d7 " + scale + " = " +
                       Sig7(s.raw_factor));
    // Tests the worked factor, since the applied one has already been replaced by 1. With the
    // centre 0.3 and scale 0.00002, the cutoff 0.99999 is passed while (r − 0.3)^4 is below 0.5,
    // so r = 1 decays nothing and r = 4 does.
    if (s.raw_factor > XorNetwork::kDecayCutoff) {
      st.lines.push_back("the factor is above " + Constant(XorNetwork::kDecayCutoff) + ", so it becomes 1: nothing decays");
    } else {
      for (int n = 0; n < 3; ++n) {
        for (int j = 0; j < 2; ++j) {
          AddValueLine(st,
                       NeuronName(n) + " weight " + std::to_string(j + 1) + ": " + Op(D(s.before[n].Weights[j])) +
                           " \u00d7 " + Sig7(s.factor) + " = " + Sig7(D(s.decayed[n].Weights[j])),
                       Weight(n, j));
        }
        AddValueLine(st,
                     NeuronName(n) + " bias: " + Op(D(s.before[n].Bias)) + " \u00d7 " + Sig7(s.factor) + " = " +
                         Sig7(D(s.decayed[n].Bias)),
                     Bias(n));
      }
    }
    for (int n = 0; n < 3; ++n) {
      st.lit.push_back(Bias(n));
      st.lit.push_back(Weight(n, 0));
      st.lit.push_back(Weight(n, 1));
    }
    stages.push_back(st);
  }

  // The inputs.
  {
    ExplainStage st{"Inputs", {}, {Weight(0, 0), Weight(0, 1), Weight(1, 0), Weight(1, 1)}, &s.decayed};
    st.lines.push_back("training row " + std::to_string(s.row) + ": input 1 = " + Sig7(s.x1) + ", input 2 = " +
                       Sig7(s.x2) + ", target = " + Sig7(s.target));
    // Compares the engine's integers with the original cells, so the rounding is mentioned only
    // when it changed one: a cell of 0.5 held as 0 takes this branch.
    if (D(static_cast<float>(s.in1)) != s.x1 || D(static_cast<float>(s.in2)) != s.x2)
      st.lines.push_back("inputs are whole numbers, rounded half to even: x1 = " + std::to_string(s.in1) +
                         ", x2 = " + std::to_string(s.in2));
    else
      st.lines.push_back("x1 = " + std::to_string(s.in1) + ", x2 = " + std::to_string(s.in2));
    st.lines.push_back("the target is held in single precision: t = " + Sig7(D(s.target_single)));
    stages.push_back(st);
  }

  // Each hidden neuron's net input and output.
  const std::int32_t in[2] = {s.in1, s.in2};
  for (int k = 0; k < 2; ++k) {
    ExplainStage st{"Hidden neuron " + std::to_string(k + 1), {}, {Weight(k, 0), Weight(k, 1), Bias(k)},
                    &s.forward};
    // Uses the decayed weights, as the engine did. For bias 0.5, weights −0.5 and 0.25 and inputs
    // 1 and 0, the net is 0.5 − 0.5 + 0 = 0, and the output read from the engine is 0.5.
    const double net = D(w[k].Bias) + D(w[k].Weights[0]) * in[0] + D(w[k].Weights[1]) * in[1];
    st.lines.push_back("net = bias + w1" + kDot + "x1 + w2" + kDot + "x2");
    st.lines.push_back("net = " + Sig7(D(w[k].Bias)) + " + " + Op(D(w[k].Weights[0])) + kDot +
                       std::to_string(in[0]) + " + " + Op(D(w[k].Weights[1])) + kDot + std::to_string(in[1]) +
                       " = " + Sig7(net));
    st.lines.push_back("h" + std::to_string(k + 1) + " = 1 / (1 + e^(" + kMinus + "net)) = 1 / (1 + e^" +
                       Op(-net) + ") = " + Sig7(D(f[k].Output)));
    stages.push_back(st);
  }

  // The output.
  {
    ExplainStage st{"Output", {}, {Weight(2, 0), Weight(2, 1), Bias(2)}, &s.forward};
    // The hidden outputs take the place of the inputs: −3.875 + 8 × 0.5 − 0.25 × 0.5 = 0.
    const double net = D(w[2].Bias) + D(w[2].Weights[0]) * D(f[0].Output) + D(w[2].Weights[1]) * D(f[1].Output);
    st.lines.push_back("net = bias + w1" + kDot + "h1 + w2" + kDot + "h2");
    st.lines.push_back("net = " + Sig7(D(w[2].Bias)) + " + " + Op(D(w[2].Weights[0])) + kDot + Op(D(f[0].Output)) +
                       " + " + Op(D(w[2].Weights[1])) + kDot + Op(D(f[1].Output)) + " = " + Sig7(net));
    st.lines.push_back("o = 1 / (1 + e^(" + kMinus + "net)) = 1 / (1 + e^" + Op(-net) + ") = " +
                       Sig7(D(f[2].Output)));
    stages.push_back(st);
  }

  // The error uses the single-precision target, because that is what the engine trained towards:
  // 0.9 is really about 0.89999998.
  const double t = D(s.target_single);
  const double o = D(f[2].Output);
  // The error.
  {
    ExplainStage st{"Error", {}, {Bias(2)}, &s.forward};
    st.lines.push_back("error = t " + kMinus + " o = " + Sig7(t) + " " + kMinus + " " + Op(o) + " = " + Sig7(t - o));
    st.lines.push_back("the window shows twice its size as the row error: " + Sig7(std::fabs(t - o) * 2));
    stages.push_back(st);
  }

  // The output delta.
  const XorNeurons& p = s.propagated;
  const XorNeurons& c = s.clipped;
  {
    ExplainStage st{"Output delta", {}, {ErrorTerm(2)}, &s.clipped};
    st.lines.push_back("delta = o \u00d7 (1 " + kMinus + " o) \u00d7 (t " + kMinus + " o)");
    st.lines.push_back("delta = " + Op(o) + " \u00d7 " + Op(1 - o) + " \u00d7 " + Op(t - o) + " = " +
                       Sig7(D(p[2].Delta)));
    st.lines.push_back("clipping: " + Sig7(D(p[2].Delta)) + " is " + Bound(p[2].Delta, c[2].Delta, true));
    stages.push_back(st);
  }

  // Each hidden delta: the slope, the error brought back from the one output, averaged over it.
  for (int k = 0; k < 2; ++k) {
    const std::string name = std::to_string(k + 1);
    ExplainStage st{"Hidden delta " + name, {}, {ErrorTerm(k), Weight(2, k)}, &s.clipped};
    const double h = D(f[k].Output);
    // Rounded to float before it is multiplied, so that the written product agrees with the
    // engine's delta.
    const float slope = ToSingle(h * (1 - h));
    // Takes the output delta from before the clipping, since BackPropagate finishes before
    // ClipDeltas starts, and the output weight from before the update. With weight 8 and delta 0.1
    // the sum is 0.8; a slope of 0.25 makes the hidden delta 0.2, which is then clipped to 0.15.
    const double sum = D(w[2].Weights[k]) * D(p[2].Delta);
    st.lines.push_back("slope = h" + name + " \u00d7 (1 " + kMinus + " h" + name + ") = " + Op(h) + " \u00d7 " +
                       Op(1 - h) + " = " + Sig7(D(slope)) + " (held in single precision)");
    st.lines.push_back("sum over the outputs of weight \u00d7 delta: " + Op(D(w[2].Weights[k])) + " \u00d7 " +
                       Op(D(p[2].Delta)) + " = " + Sig7(sum));
    st.lines.push_back("averaged over the 1 output: " + Op(sum) + " / 1 = " + Sig7(sum / 1));
    st.lines.push_back("delta = slope \u00d7 average = " + Op(D(slope)) + " \u00d7 " + Op(sum / 1) + " = " +
                       Sig7(D(p[k].Delta)));
    st.lines.push_back("clipping: " + Sig7(D(p[k].Delta)) + " is " + Bound(p[k].Delta, c[k].Delta, false));
    stages.push_back(st);
  }

  // The weight changes: the output's first, then each hidden neuron's, as UpdateWeights runs.
  const XorNeurons& a = s.after;
  // Unlike the backward pass, the update multiplies by the clipped delta. The old value is the
  // decayed one, and the new value is read from the final snapshot.
  const auto change = [&](ExplainStage& st, int n, const std::string& what, float old, double input, float now,
                          XorPart element) {
    AddValueLine(st,
                 what + " = " + Op(D(old)) + " + (" + r + " \u00d7 " + Op(input) + ") \u00d7 " + Op(D(c[n].Delta)) +
                     " = " + Sig7(D(now)),
                 element);
  };
  for (int n : {2, 0, 1}) {
    const std::string title = n == 2 ? "Output weights" : "Hidden " + std::to_string(n + 1) + " weights";
    ExplainStage st{title, {}, {Weight(n, 0), Weight(n, 1), Bias(n)}, &s.after};
    st.lines.push_back("new = old + (learning rate \u00d7 input) \u00d7 delta, with the learning rate " + r);
    // An output weight is fed by a hidden output, a hidden weight by a sample input. Output weight
    // 8 with hidden output 0.5, rate 0.5 and delta 0.1 becomes 8 + 0.25 × 0.1 = 8.025.
    const double inputs[2] = {n == 2 ? D(f[0].Output) : in[0], n == 2 ? D(f[1].Output) : in[1]};
    for (int j = 0; j < 2; ++j)
      change(st, n, "weight " + std::to_string(j + 1), w[n].Weights[j], inputs[j], a[n].Weights[j], Weight(n, j));
    // A bias acts as a weight whose input is 1, so it changes even when both inputs are 0: 0 +
    // (0.5 × 1) × 0.15 = 0.075.
    change(st, n, "bias", w[n].Bias, 1, a[n].Bias, Bias(n));
    if (n < 2 && (in[0] == 0 || in[1] == 0)) st.lines.push_back("a weight whose input is 0 does not change");
    stages.push_back(st);
  }

  // The new values.
  {
    // The arrows start from the decayed values, so the change they show is the update alone,
    // without the decay.
    ExplainStage st{"New values", {}, {}, &s.after};
    for (int n = 0; n < 3; ++n) {
      st.lines.push_back(NeuronName(n) + ": weight 1 " + Sig7(D(w[n].Weights[0])) + " \u2192 " +
                         Sig7(D(a[n].Weights[0])) + ", weight 2 " + Sig7(D(w[n].Weights[1])) + " \u2192 " +
                         Sig7(D(a[n].Weights[1])) + ", bias " + Sig7(D(w[n].Bias)) + " \u2192 " +
                         Sig7(D(a[n].Bias)));
      st.lit.push_back(Bias(n));
      st.lit.push_back(Weight(n, 0));
      st.lit.push_back(Weight(n, 1));
    }
    if (Diverged(s)) st.lines.push_back("The network has diverged: some of its values are not finite numbers.");
    stages.push_back(st);
  }
  // Fills in empty entries for plain lines after the last value line, and for stages that have no
  // value line, so that values and lines end up equally long everywhere.
  for (ExplainStage& st : stages)
    st.values.resize(st.lines.size());
  return stages;
}

// The stages live only inside this call and the text holds no pointers, so the result does not
// depend on the sample afterwards.
std::string ExplainText(const ExplainedSample& s) {
  std::string text = "One training sample of row " + std::to_string(s.row) + " (inputs " + Sig7(s.x1) + ", " +
                     Sig7(s.x2) + ", target " + Sig7(s.target) + "), learning rate " + Sig7(s.learn_rate) + "\n";
  const std::vector<ExplainStage> stages = ExplainStages(s);
  for (std::size_t i = 0; i < stages.size(); ++i) {
    text += "\n" + std::to_string(i + 1) + ". " + stages[i].title + "\n";
    for (const std::string& line : stages[i].lines)
      text += "   " + line + "\n";
  }
  return text;
}

}  // namespace bw
