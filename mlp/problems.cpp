/*
 * Draws labelled points in the plane from a generator, splits their row numbers into a training
 * and a test part, and turns the rows of each part into the flat input and target arrays a network
 * reads. MakeProblemSets chains these steps. The generator is the state they share: adding,
 * dropping or reordering a draw changes what a seed yields from there on. TestRows is the
 * stratified counterpart of SplitPoints and uses the same shuffle and the same size rule.
 */
#include "mlp/problems.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

#include "mlp/classes.h"
#include "runtime/random.h"
#include "runtime/rounding.h"

namespace bw::mlp {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Uniform in [lo, hi), in double precision.
double Uniform(Random& random, double lo, double hi) {
  return lo + (hi - lo) * random.Next();
}

// A normal deviate (Box–Muller, cosine branch); 1 − u keeps the logarithm's argument above 0.
double Normal(Random& random) {
  const double u1 = random.Next(), u2 = random.Next();
  return std::sqrt(-2 * std::log(1 - u1)) * std::cos(kTwoPi * u2);
}

struct Bump {
  double x1, x2, height;
};
constexpr Bump kBumps[] = {{-3, 2.5, 1},   {0, 2.5, -1}, {3, 2.5, 1},
                           {-3, -2.5, -1}, {0, -2.5, 1}, {3, -2.5, -1}};

// At (−3, 2.5) the bump centred there gives 1, the one 3 to the right −exp(−9 / 2.88) ≈ −0.044 and
// the one 5 below about −0.0002, so the value is about 0.956.
double BumpsAt(double x1, double x2) {
  double sum = 0;
  for (const Bump& b : kBumps) {
    const double d2 = (x1 - b.x1) * (x1 - b.x1) + (x2 - b.x2) * (x2 - b.x2);
    sum += b.height * std::exp(-d2 / (2 * 1.2 * 1.2));
  }
  return sum;
}

}  // namespace

std::string_view Name(Problem p) {
  switch (p) {
    case Problem::kCircle:
      return "circle";
    case Problem::kXor:
      return "xor";
    case Problem::kGaussians:
      return "gaussians";
    case Problem::kSpiral:
      return "spiral";
    case Problem::kPlane:
      return "plane";
    case Problem::kMultiGaussian:
      return "multi-gaussian";
  }
  return "?";
}

bool IsRegression(Problem p) {
  return p == Problem::kPlane || p == Problem::kMultiGaussian;
}

std::vector<Point> MakePoints(Problem p, int count, float noise, Random& random) {
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(std::max(count, 0)));
  // An integer halving, like k / 2 below, while their quotient is a fraction. With count = 5 this
  // is 3, and k = 0 … 4 gives t = 0, 0, 1/3, 1/3, 2/3: neighbours share a t, and t stays below 1.
  const double half_arm = (count + 1) / 2;  // points per spiral arm
  for (int k = 0; k < count; ++k) {
    const int cls = k % 2 == 0 ? 1 : 0;
    double x1 = 0, x2 = 0, label = cls, shake = 0;
    switch (p) {
      case Problem::kCircle: {
        const double r = cls == 1 ? Uniform(random, 0, 2.5) : Uniform(random, 3.5, 5);
        const double angle = Uniform(random, 0, kTwoPi);
        x1 = r * std::cos(angle);
        x2 = r * std::sin(angle);
        shake = 5 * noise;
        break;
      }
      case Problem::kXor:
        x1 = Uniform(random, -5, 5);
        x2 = Uniform(random, -5, 5);
        // The shift comes before the label, so neither coordinate is 0 and the product has a
        // definite sign. The label then follows from where the point fell, not from the
        // alternating class.
        x1 += x1 >= 0 ? 0.3 : -0.3;
        x2 += x2 >= 0 ? 0.3 : -0.3;
        label = x1 * x2 > 0 ? 1 : 0;
        shake = 5 * noise;
        break;
      case Problem::kGaussians: {
        const double centre = cls == 1 ? 2 : -2, deviation = 0.5 + 3.5 * noise;
        x1 = centre + deviation * Normal(random);
        x2 = centre + deviation * Normal(random);
        break;
      }
      case Problem::kSpiral: {
        const double t = (k / 2) / half_arm;
        // Adding π flips the signs of sine and cosine, which puts a class 0 point opposite its
        // class 1 partner through the origin.
        const double r = 5 * t, angle = 1.75 * kTwoPi * t + (cls == 1 ? 0 : std::numbers::pi);
        x1 = r * std::sin(angle);
        x2 = r * std::cos(angle);
        shake = 2 * noise;
        break;
      }
      case Problem::kPlane:
      case Problem::kMultiGaussian:
        x1 = Uniform(random, -kDomain, kDomain);
        x2 = Uniform(random, -kDomain, kDomain);
        label = p == Problem::kPlane ? (x1 + x2) / (2 * kDomain) : BumpsAt(x1, x2);
        // This number is drawn even at noise 0, so for these two problems a seed gives the same
        // positions at any noise.
        label += Uniform(random, -1, 1) * noise;
        break;
    }
    // Runs after the label is set, so a point keeps its class even when it is moved across a
    // boundary. At noise 0 these two numbers are not drawn, which shifts the draws of later
    // points.
    if (shake > 0) {
      x1 += Uniform(random, -1, 1) * shake;
      x2 += Uniform(random, -1, 1) * shake;
    }
    points.push_back({static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(label)});
  }
  return points;
}

int FeatureCount(Features features) {
  int n = 0;
  for (std::size_t f = 0; f < kFeatureNames.size(); ++f)
    n += (features >> f) & 1;
  return n;
}

void FeatureValues(Features features, float x1, float x2, float* out) {
  // The order must follow the Feature bits and kFeatureNames, since bit f picks all[f]. The
  // caller's out needs room for FeatureCount(features) values.
  const float all[] = {x1, x2, x1 * x1, x2 * x2, x1 * x2, std::sin(x1), std::sin(x2)};
  for (std::size_t f = 0; f < kFeatureNames.size(); ++f) {
    if ((features >> f) & 1) *out++ = all[f];
  }
}

int OutputCount(Problem p, Activation output) {
  return IsRegression(p) ? 1 : ClassOutputs(output, 2);
}

void TargetValues(Problem p, Activation output, float label, float* t) {
  if (IsRegression(p)) {
    t[0] = label;
  } else {
    ClassTargets(output, 2, label != 0 ? 1 : 0, t);
  }
}

namespace {

// 0 … n − 1 shuffled from the generator, Fisher–Yates from the top.
std::vector<std::uint32_t> Shuffled(std::size_t n, Random& random) {
  std::vector<std::uint32_t> order(n);
  for (std::size_t k = 0; k < n; ++k)
    order[k] = static_cast<std::uint32_t>(k);
  // OneTo's result less 1 is the partner's index, which may be k − 1 itself. An n of 0 or 1 draws
  // nothing.
  for (std::size_t k = n; k >= 2; --k)
    std::swap(order[k - 1], order[static_cast<std::size_t>(random.OneTo(static_cast<std::int32_t>(k)) - 1)]);
  return order;
}

// The training set's size: round(n × share / 100), halves to even, at least 1, at most n.
std::size_t TrainingCount(std::size_t n, int share) {
  // The min is applied last, so n = 0 gives 0 in spite of the floor of 1. For n = 3 at 10, 0.3
  // rounds to 0 and is raised to 1.
  return std::min(n, std::max<std::size_t>(1, RoundTo<std::size_t>(static_cast<double>(n) * share / 100)));
}

}  // namespace

Split SplitPoints(std::size_t n, int share, Random& random) {
  const std::vector<std::uint32_t> order = Shuffled(n, random);
  const std::size_t count = TrainingCount(n, share);
  Split split;
  split.train.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count));
  split.test.assign(order.begin() + static_cast<std::ptrdiff_t>(count), order.end());
  return split;
}

std::vector<bool> TestRows(std::size_t n, const std::vector<std::uint32_t>& classes, int class_count,
                           int share, Random& random) {
  const std::size_t K = classes.empty() ? 1 : static_cast<std::size_t>(class_count);
  const auto class_of = [&](std::size_t row) { return classes.empty() ? 0 : classes[row]; };
  std::vector<std::size_t> in_class(K, 0);
  for (std::size_t r = 0; r < n; ++r)
    ++in_class[class_of(r)];
  // Each class's room: its share rounded down, then one more for the largest remainders until the
  // rooms add up to the training set's size.
  std::vector<std::size_t> room(K);
  std::vector<std::size_t> by_remainder(K);
  std::size_t given = 0;
  for (std::size_t c = 0; c < K; ++c) {
    // Integer arithmetic keeps the remainders compared below exact. With 7 and 3 rows at 50, 350
    // and 150 give rooms of 3 and 1, both with remainder 50; the training set has 5 rows, so one
    // place is left over.
    room[c] = in_class[c] * static_cast<std::size_t>(share) / 100;
    given += room[c];
    by_remainder[c] = c;
  }
  std::stable_sort(by_remainder.begin(), by_remainder.end(), [&](std::size_t a, std::size_t b) {
    return in_class[a] * static_cast<std::size_t>(share) % 100 >
           in_class[b] * static_cast<std::size_t>(share) % 100;
  });
  // The rounded-down rooms never exceed the training size, and the shortfall is at most the number
  // of classes with a remainder. So for a share of 10 to 100, k stays below K and no class gets
  // more room than it has rows.
  for (std::size_t k = 0; given < TrainingCount(n, share); ++k, ++given)
    ++room[by_remainder[k]];

  std::vector<bool> test(n, true);
  for (const std::uint32_t row : Shuffled(n, random)) {
    std::size_t& left = room[class_of(row)];
    if (left > 0) {
      --left;
      test[row] = false;
    }
  }
  return test;
}

Data MakeData(const std::vector<Point>& points, const std::vector<std::uint32_t>& which, Problem p,
              Features features, Activation output) {
  Data data;
  data.inputs = FeatureCount(features);
  data.outputs = OutputCount(p, output);
  data.x.resize(which.size() * static_cast<std::size_t>(data.inputs));
  data.t.resize(which.size() * static_cast<std::size_t>(data.outputs));
  for (std::size_t k = 0; k < which.size(); ++k) {
    // Samples keep the order of which, whose numbers must be valid indices into points.
    const Point& point = points[which[k]];
    FeatureValues(features, point.x1, point.x2, data.x.data() + k * static_cast<std::size_t>(data.inputs));
    TargetValues(p, output, point.label, data.t.data() + k * static_cast<std::size_t>(data.outputs));
  }
  return data;
}

ProblemSets MakeProblemSets(Problem p, int count, float noise, int share, Features features,
                            Activation output, Random& random) {
  ProblemSets sets;
  sets.points = MakePoints(p, count, noise, random);
  sets.split = SplitPoints(sets.points.size(), share, random);
  sets.train = std::make_shared<const Data>(MakeData(sets.points, sets.split.train, p, features, output));
  sets.test = std::make_shared<const Data>(MakeData(sets.points, sets.split.test, p, features, output));
  return sets;
}

std::string PointsCsv(const std::vector<Point>& points, const Split& split) {
  const auto text = [](float v) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string has to end at the returned ptr.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
  };
  std::string csv = "x1,x2,label\n";
  for (const std::vector<std::uint32_t>* part : {&split.train, &split.test}) {
    for (const std::uint32_t k : *part)
      csv += text(points[k].x1) + ',' + text(points[k].x2) + ',' + text(points[k].label) + '\n';
  }
  return csv;
}

Activation DefaultOutput(Problem p, std::optional<Loss> loss) {
  // An empty loss compares unequal to a value, so it falls through to the problem's own default.
  if (loss == Loss::kCrossEntropy) return Activation::kLogistic;
  return IsRegression(p) ? Activation::kLinear : Activation::kTanh;
}

Loss DefaultLoss(Activation output) {
  return output == Activation::kSoftmax ? Loss::kCrossEntropy : Loss::kMse;
}

}  // namespace bw::mlp
