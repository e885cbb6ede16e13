#pragma once

// The built-in problems: points in the plane, classes or values, made from a seed; the features a
// network can take of a point; and the split into a training and a test set.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mlp/model.h"
#include "mlp/trainer.h"

namespace bw {
class Random;
}

namespace bw::mlp {

enum class Problem { kCircle, kXor, kGaussians, kSpiral, kPlane, kMultiGaussian };

// "circle", "xor", "gaussians", "spiral", "plane", "multi-gaussian".
[[nodiscard]] std::string_view Name(Problem p);
[[nodiscard]] bool IsRegression(Problem p);

// A point of a problem: where it lies and its class (0 or 1) or, for a regression, its value.
struct Point {
  float x1 = 0, x2 = 0;
  float label = 0;
};

inline constexpr float kDomain = 6;  // points lie about [−6, 6]²: the playground's picture

// `count` points of the problem, with noise from 0 (none) to 0.5 (heavy), drawn from the generator
// in point order. Classes: the two classes alternate, class 1 first. Noise moves a class's points
// (circle, xor and spiral by up to ±noise × 5, ±noise × 5 and ±noise × 2 in each coordinate;
// gaussians widen to a deviation of 0.5 + 3.5 × noise) and leaves their classes; for a regression it
// adds up to ±noise to the value.
//   circle: class 1 at a radius of 0 to 2.5, class 0 at 3.5 to 5, at any angle;
//   xor: uniform in [−5, 5]², 0.3 away from each axis, class 1 where x1·x2 > 0;
//   gaussians: class 1 around (2, 2), class 0 around (−2, −2), deviation 0.5;
//   spiral: two arms of 1.75 turns from the centre out to radius 5, class 0 the half turn behind;
//   plane: uniform in [−6, 6]², value (x1 + x2) / 12;
//   multi-gaussian: uniform in [−6, 6]², value a sum of six bumps of deviation 1.2 and height ±1
//     at x1 = −3, 0, 3 and x2 = ±2.5, signs alternating.
[[nodiscard]] std::vector<Point> MakePoints(Problem p, int count, float noise, Random& random);

// What a network sees of a point: any of seven features, in this order.
enum Feature : unsigned {
  kX1 = 1,
  kX2 = 2,
  kX1Squared = 4,
  kX2Squared = 8,
  kX1X2 = 16,
  kSinX1 = 32,
  kSinX2 = 64,
};
using Features = unsigned;  // a set of Feature bits
inline constexpr std::array<std::string_view, 7> kFeatureNames = {"x1",   "x2",     "x1^2",  "x2^2",
                                                                  "x1x2", "sin-x1", "sin-x2"};

[[nodiscard]] int FeatureCount(Features features);
// out[0 …): the chosen features of (x1, x2), in the order above.
void FeatureValues(Features features, float x1, float x2, float* out);

// The outputs a network has for the problem with this output activation: 2 for a classification
// with softmax, 1 otherwise.
[[nodiscard]] int OutputCount(Problem p, Activation output);
// The targets of a label: a class as 1 or 0 (1 or −1 after tanh, one-hot after softmax), a value as
// itself.
void TargetValues(Problem p, Activation output, float label, float* t);

// The points' numbers shuffled from the generator (Fisher–Yates from the top); the first
// round(n × share / 100) (halves to even, at least 1) form the training set, the rest the test set.
// share is 10 to 100.
struct Split {
  std::vector<std::uint32_t> train;
  std::vector<std::uint32_t> test;
};
[[nodiscard]] Split SplitPoints(std::size_t n, int share, Random& random);

// The split of a table's n rows, stratified by class: true for a row of the test set. classes[r] is
// row r's class (0 … class_count − 1), or classes is empty for one class alone (a value target).
// The training set has SplitPoints's size; class c has room for ⌊n_c × share / 100⌋ of it, and one
// more each for as many classes as that size still needs, the largest remainders of n_c × share / 100
// first (the lower class of equals). The rows' numbers are shuffled as SplitPoints shuffles them and
// taken in that order into the training set while their class has room: for one class the training
// rows are SplitPoints's.
[[nodiscard]] std::vector<bool> TestRows(std::size_t n, const std::vector<std::uint32_t>& classes,
                                         int class_count, int share, Random& random);

// The samples of the points `which`, as the network sees them.
[[nodiscard]] Data MakeData(const std::vector<Point>& points, const std::vector<std::uint32_t>& which,
                            Problem p, Features features, Activation output);

// A built-in problem as a run learns it: its points, their split, and the two sets the network sees.
struct ProblemSets {
  std::vector<Point> points;
  Split split;
  std::shared_ptr<const Data> train, test;
};
// The points (MakePoints) and then the split (SplitPoints), drawn from the generator in that order,
// and the sets of the features and targets for this output activation. noise is 0 to 0.5, share 10
// to 100.
[[nodiscard]] ProblemSets MakeProblemSets(Problem p, int count, float noise, int share, Features features,
                                          Activation output, Random& random);

// The points as CSV with the header "x1,x2,label", one row a point, the training points first, every
// number in its shortest round-trip form.
[[nodiscard]] std::string PointsCsv(const std::vector<Point>& points, const Split& split);

// A problem's output activation unless one is chosen: logistic with cross-entropy, else tanh for
// classes (targets −1 and 1) and linear for values.
[[nodiscard]] Activation DefaultOutput(Problem p, std::optional<Loss> loss);
// The loss unless one is chosen: cross-entropy after softmax, squared error after any other output.
[[nodiscard]] Loss DefaultLoss(Activation output);

}  // namespace bw::mlp
