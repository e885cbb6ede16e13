/*
 * Turns the argument list into a LabOptions, or into one that carries just an error message.
 * ParseLabOptions walks the arguments once, telling session files, switches and valued options
 * apart; it records the names of the options other than help in given and passes each value to
 * Take, which checks and stores it. Across then refuses combinations, which can be judged only
 * when everything has been read. Errors travel as strings, where empty means success, and the
 * first one ends the work. The usage text repeats the names, ranges and defaults for the user.
 */
#include "app/lab_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/options.h"
#include "mlp/lab_settings.h"
#include "runtime/parse.h"
#include "runtime/shown_text.h"

namespace bw {
namespace {

using mlp::Activation;

// A whole number of digits only, within [lo, hi].
std::optional<std::int64_t> Whole(std::string_view text, std::int64_t lo, std::int64_t hi) {
  // from_chars would take a leading minus, and "-0" would then pass a range that starts at 0;
  // requiring a digit first rules that out along with empty text.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test refuses trailing characters, as in "12x", and the error test refuses digits that
  // overflow 64 bits.
  if (error != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// Values typed by the user enter messages through here; option names that already matched a known
// one are put in as they are.
std::string Quote(std::string_view text) {
  return "'" + ShownText(text) + "'";
}

// Starts from fresh defaults, so nothing read before the fault reaches the caller, not even a help
// or version flag.
LabOptions Failure(std::string error) {
  LabOptions options;
  options.error = std::move(error);
  return options;
}

// The options that take a value.
constexpr std::string_view kValued[] = {
    "--problem",    "--points",    "--noise",  "--train-share",    "--features", "--layers",
    "--activation", "--output",    "--loss",   "--regularization", "--reg-rate", "--rate",
    "--batch",      "--optimizer", "--epochs", "--seed",           "--open-net", "--save-net",
    "--save-data",  "--data",      "--target", "--inputs"};

// Reads one option's value into options; empty when it is good, else the error.
std::string Take(LabOptions& o, std::string_view name, std::string_view value) {
  // Each message starts with the option's name, as in "--points takes a whole number from 10 to
  // 1000000, not '5'".
  const std::string bad = std::string(name) + " ";
  if (name == "--problem") {
    // The accepted names come from a table, but the message spells them out, so a new name must be
    // added in both places. The same holds for the other options read with FromName.
    const auto p = FromName(value, kLabProblems);
    if (!p) return bad + "takes circle, xor, gaussians, spiral, plane or multi-gaussian, not " + Quote(value);
    o.problem = *p;
  } else if (name == "--points") {
    const auto v = Whole(value, 10, 1000000);
    if (!v) return bad + "takes a whole number from 10 to 1000000, not " + Quote(value);
    o.points = static_cast<int>(*v);
  } else if (name == "--noise") {
    const auto v = StrictNumber(value);
    if (!v || *v < 0 || *v > 50) return bad + "takes a percentage from 0 to 50, not " + Quote(value);
    o.noise = *v;
  } else if (name == "--train-share") {
    const auto v = Whole(value, 10, 100);
    if (!v) return bad + "takes a whole percentage from 10 to 100, not " + Quote(value);
    o.train_share = static_cast<int>(*v);
  } else if (name == "--features") {
    mlp::Features features = 0;
    std::size_t start = 0;
    // The bound is inclusive so that a comma at the end leaves one more, empty word to be checked.
    // After the last word, comma equals the size and start becomes size + 1, which ends the loop.
    while (start <= value.size()) {
      const std::size_t comma = std::min(value.find(',', start), value.size());
      const std::string_view word = value.substr(start, comma - start);
      const auto it = std::find(mlp::kFeatureNames.begin(), mlp::kFeatureNames.end(), word);
      if (it == mlp::kFeatureNames.end())
        return bad + "takes a list of x1, x2, x1^2, x2^2, x1x2, sin-x1 and sin-x2, not " + Quote(word);
      // A feature's place in kFeatureNames is its bit: the third name gives 1 << 2 = 4. Reordering
      // that table would change what the bits mean. The order in which the user lists the features
      // leaves no trace.
      const mlp::Features bit = 1u << (it - mlp::kFeatureNames.begin());
      if (features & bit) return bad + "names " + Quote(word) + " twice";
      features |= bit;
      start = comma + 1;
    }
    o.features = features;
  } else if (name == "--layers") {
    // The default widths must go first, or the given ones would be appended to 4,2. A lone "0"
    // leaves the list empty, which means no hidden layer; a 0 inside a list, as in "4,0", fails
    // the lower limit of 1.
    o.layers.clear();
    if (value == "0") return {};
    std::size_t start = 0;
    while (start <= value.size()) {
      const std::size_t comma = std::min(value.find(',', start), value.size());
      const std::string_view word = value.substr(start, comma - start);
      const auto v = Whole(word, 1, mlp::kMaxWidth);
      if (!v)
        return bad + "takes hidden widths from 1 to 4096 separated by commas (or 0 for none), not " +
               Quote(word);
      // Tested before the push, so a list of exactly kMaxHiddenLayers widths passes and the next
      // width is refused.
      if (o.layers.size() == mlp::kMaxHiddenLayers) return bad + "takes at most 16 hidden layers";
      o.layers.push_back(static_cast<int>(*v));
      start = comma + 1;
    }
  } else if (name == "--activation" || name == "--output") {
    const auto f = FromName(value, kLabActivations);
    // Both options share one branch and differ in two ways: softmax is refused for hidden layers,
    // and only --output fills an optional, whose emplace marks it as chosen by the user instead of
    // left to the problem and loss.
    const bool hidden = name == "--activation";
    if (!f || (hidden && *f == Activation::kSoftmax))
      return bad + "takes logistic, tanh, relu, leaky-relu, linear" + (hidden ? "" : " or softmax") +
             ", not " + Quote(value) + (hidden && f ? " (softmax is for --output only)" : "");
    (hidden ? o.activation : o.output.emplace()) = *f;
  } else if (name == "--loss") {
    const auto v = FromName(value, kLabLosses);
    if (!v) return bad + "takes mse or cross-entropy, not " + Quote(value);
    o.loss = *v;
  } else if (name == "--regularization") {
    const auto v = FromName(value, kLabRegularizations);
    if (!v) return bad + "takes none, l1 or l2, not " + Quote(value);
    o.regularization = *v;
  } else if (name == "--reg-rate" || name == "--rate") {
    const auto v = StrictNumber(value);
    const bool reg = name == "--reg-rate";
    // The tests below look at the float, not the double that was read: a finite double can be too
    // large for a float, and a tiny positive one can round to 0, which --rate must refuse while
    // --reg-rate accepts 0.
    const float f = v ? static_cast<float>(*v) : 0;
    if (!v || !std::isfinite(f) || (reg ? f < 0 : f <= 0))
      return bad + (reg ? "takes a number of 0 or more, not " : "takes a number above 0, not ") +
             Quote(value);
    (reg ? o.reg_rate : o.rate) = f;
  } else if (name == "--batch") {
    // "all" is stored as the largest 64-bit number, beyond the range a typed number can reach, so
    // it stands for the whole set whatever its size.
    const auto v = value == "all" ? std::optional<std::int64_t>(std::numeric_limits<std::int64_t>::max())
                                  : Whole(value, 1, std::numeric_limits<std::int32_t>::max());
    if (!v) return bad + "takes a whole number from 1 to 2147483647 or all, not " + Quote(value);
    o.batch = *v;
  } else if (name == "--optimizer") {
    const auto v = FromName(value, kLabOptimizers);
    if (!v) return bad + "takes sgd, momentum or adam, not " + Quote(value);
    o.optimizer = *v;
  } else if (name == "--epochs") {
    // 0 is a value of its own: it reports the untrained network once, while leaving the option out
    // keeps epochs empty and trains nothing without a window.
    const auto v = Whole(value, 0, 1000000000);
    if (!v) return bad + "takes a whole number from 0 to 1000000000, not " + Quote(value);
    o.epochs = *v;
  } else if (name == "--seed") {
    // Whole works with signed numbers and would refuse seeds above 9223372036854775807, so the
    // full unsigned range is read here, with the same checks on the first digit and the end.
    if (value.empty() || value.front() < '0' || value.front() > '9')
      return bad + "takes a whole number from 0 to 18446744073709551615, not " + Quote(value);
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (error != std::errc() || end != value.data() + value.size())
      return bad + "takes a whole number from 0 to 18446744073709551615, not " + Quote(value);
    o.seed = v;
  } else if (name == "--target") {
    if (value.empty()) return bad + "needs a column name";
    // The value is one name, so a comma in it belongs to the name, unlike in --inputs.
    o.target = value;
  } else if (name == "--inputs") {
    // Names separated by commas; blanks around a name are not part of it, as in the file's header.
    std::size_t start = 0;
    while (start <= value.size()) {
      const std::size_t comma = std::min(value.find(',', start), value.size());
      std::string_view word = value.substr(start, comma - start);
      while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
        word.remove_prefix(1);
      while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
        word.remove_suffix(1);
      // Refuses "a,,b" and "a," alike. The message quotes the whole list, since the empty word
      // alone would show nothing.
      if (word.empty()) return bad + "takes column names separated by commas, not " + Quote(value);
      o.inputs.emplace_back(word);
      start = comma + 1;
    }
  } else {
    // Takes the names left over from the chain: --open-net, --save-net, --save-data and --data.
    // The last is the fallback, so a new entry in kValued needs its own branch above or its value
    // would be stored as the data file.
    if (value.empty()) return bad + "needs a file name";
    std::string& file = name == "--open-net"    ? o.open_net
                        : name == "--save-net"  ? o.save_net
                        : name == "--save-data" ? o.save_data
                                                : o.data;
    file = value;
  }
  return {};
}

// The checks across options, in the order the usage lists them.
std::string Across(const LabOptions& o) {
  // The file holds the settings, the network and the generator: an option beside it would be lost.
  if (!o.file.empty() && !o.given.empty())
    return o.given.front() + " cannot be used with a session file: the file holds the Lab's settings and run";
  // These checks ask which options were typed, not what they hold, because a typed "--points 500"
  // leaves the same value as the default.
  if (o.Given("--data")) {
    for (const char* name : {"--problem", "--points", "--noise", "--features", "--save-data"}) {
      if (o.Given(name)) return std::string(name) + " cannot be used with --data";
    }
    if (!o.Given("--target")) return "--data needs --target COLUMN: the column the network learns";
  } else if (o.Given("--target") || o.Given("--inputs")) {
    return std::string(o.Given("--target") ? "--target names a column" : "--inputs names columns") +
           " of --data F, which is not given";
  }
  if (o.Given("--open-net")) {
    for (const char* name : {"--layers", "--activation", "--output"}) {
      if (o.Given(name))
        return std::string(name) + " cannot be used with --open-net: the file gives the network";
    }
  }
  // With --data the problem keeps its default and plays no part, so only a built-in problem is
  // tested against softmax.
  if (!o.Given("--data") && mlp::IsRegression(o.problem) && o.output == Activation::kSoftmax)
    return "--output softmax needs classes, and " + std::string(mlp::Name(o.problem)) + " is a regression";
  return {};
}

}  // namespace

// Names are kept without their values, so "--rate=0.1" is found as "--rate". --help and the
// session file are not recorded here.
bool LabOptions::Given(const std::string& name) const {
  return std::find(given.begin(), given.end(), name) != given.end();
}

LabOptions ParseLabOptions(const std::vector<std::string>& args) {
  LabOptions options;
  bool only_files = false;  // after "--", a name that starts with '-' is a file's too
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Only the first "--" is a separator; a second one is taken as a file name.
    if (!only_files && arg == "--") {
      only_files = true;
      continue;
    }
    // An empty argument before "--" is not a file: it falls through and ends as an unknown option.
    if (only_files || (!arg.empty() && arg.front() != '-')) {
      if (!options.file.empty())
        return Failure("only one session file can be opened, not also " + Quote(arg));
      options.file = arg;
      continue;
    }
    // The reading goes on after --help, so a later fault still wins over the help text.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // Switches match the whole argument, so "--quiet=1" is not one and ends as an unknown option.
    if (arg == "--version" || arg == "--quiet") {
      if (options.Given(std::string(arg))) return Failure(std::string(arg) + " is given twice");
      options.given.emplace_back(arg);
      (arg == "--version" ? options.version : options.quiet) = true;
      continue;
    }
    // Without '=' find gives npos and the name is the whole argument. Only the first '=' splits:
    // "--save-net=a=b" names the file "a=b".
    const std::string_view name = arg.substr(0, arg.find('='));
    if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) {
      return Failure("unknown option " + Quote(arg));
    }
    std::string_view value;
    // A name shorter than the argument means that '=' was there, so "--target=" has an empty value
    // and does not swallow the next argument.
    if (name.size() < arg.size()) {
      value = arg.substr(name.size() + 1);
    } else {
      if (i + 1 == args.size()) return Failure(std::string(name) + " needs a value");
      // The next argument is the value even if it starts with '-', so "--noise -5" is refused by
      // its range and not as an unknown option.
      value = args[++i];
    }
    // Must come before Take, which appends to inputs without clearing them and so relies on being
    // called once per option.
    if (options.Given(std::string(name))) return Failure(std::string(name) + " is given twice");
    options.given.emplace_back(name);
    if (std::string error = Take(options, name, value); !error.empty()) return Failure(error);
  }
  // Skips the checks across options, so "--help --target x" still prints the usage although --data
  // is absent.
  if (options.help || options.version) return options;
  if (std::string error = Across(options); !error.empty()) return Failure(error);
  return options;
}

std::int64_t ReportEvery(std::int64_t epochs) {
  // The division rounds down and the maximum keeps the interval from being 0, which the caller
  // uses as a divisor: 7 epochs give 1, and 95 give 9, so reports come at 9, 18 and so on to 90,
  // then at 95 as the last.
  return std::max<std::int64_t>(1, epochs / 10);
}

// The ranges and defaults below are plain text: a change to a limit in Take, to a default in
// LabOptions or to the limits of the window must be repeated here by hand.
std::string LabUsageText(const std::string& name) {
  return "usage: " + name + " --epochs N [options]\n" + name + " --save-data F [options]\n" + name +
         " [options]\n" + name +
         " [--] FILE\n"
         "Trains a network on a built-in problem or a CSV file without a window and reports its loss:\n"
         "one line 'epoch N  training loss X  test loss Y' every max(1, N/10) epochs and after the last\n"
         "(the test loss is '-' without a test set); for classes the line goes on\n"
         "'  training accuracy A%  test accuracy B%'. Without --epochs (or --save-data alone) it opens\n"
         "the Lab's window instead, its controls set by the options (100 to 10000 points, a training\n"
         "share up to 90, at most 8 hidden layers of 64, a rate up to 10; no --data, --open-net or\n"
         "--save-net there yet). Given a session FILE (.bwlab) alone, the window opens it.\n"
         "Data:\n"
         "  --problem NAME      circle (default), xor, gaussians, spiral; regression: plane, multi-gaussian\n"
         "  --points N          points of the problem, 10 to 1000000 (500)\n"
         "  --noise PERCENT     0 to 50 (0)\n"
         "  --train-share PERCENT  the training set's share, 10 to 100 (50); 100: no test set\n"
         "  --features LIST     inputs from x1, x2, x1^2, x2^2, x1x2, sin-x1, sin-x2 (x1,x2)\n"
         "  --data F            train on the CSV file F instead (comma, semicolon or tab; a header row\n"
         "                      or none); the split keeps each class's share, the inputs are\n"
         "                      standardised from the training rows\n"
         "  --target COLUMN     the column of F the network learns (with --data): texts or few whole\n"
         "                      numbers are classes (softmax and cross-entropy), other numbers values\n"
         "  --inputs LIST       the columns it learns from, separated by commas (every other column);\n"
         "                      a text column gives one input a value\n"
         "Network:\n"
         "  --layers LIST       hidden widths, 1 to 4096 each, at most 16 of them (4,2); 0 for none\n"
         "  --activation NAME   of the hidden layers: logistic, tanh (default), relu, leaky-relu, linear\n"
         "  --output NAME       logistic, tanh, relu, leaky-relu, linear or softmax; by default tanh for\n"
         "                      the problems' classes, softmax for a file's, linear for values,\n"
         "                      logistic with cross-entropy\n"
         "  --open-net F        start from the FANN network in F (its shape and activations)\n"
         "Training:\n"
         "  --loss NAME         mse or cross-entropy (default: mse, cross-entropy after softmax)\n"
         "  --regularization NAME  none (default), l1 or l2\n"
         "  --reg-rate R        the regularization rate, 0 or more (0.001)\n"
         "  --rate R            the learning rate, above 0 (0.03)\n"
         "  --batch N|all       samples per update (10), or the whole training set\n"
         "  --optimizer NAME    sgd (default), momentum or adam\n"
         "  --epochs N          train N epochs (0 to 1000000000) without a window\n"
         "  --seed N            the generator's seed for the data, the split, the weights and the order\n"
         "                      of the samples (1); the same seed repeats a run exactly\n"
         "Output:\n"
         "  --save-net F        write the trained network to F as a FANN network file (after --data it\n"
         "                      takes the file's raw values: the scaling is folded into it)\n"
         "  --save-data F       write the points to F as CSV (x1,x2,label), training points first\n"
         "  --quiet             report the last epoch only\n"
         "  --help, -h          print this text and exit\n"
         "  --version           print the version and exit\n"
         "Notices (rows left out for a missing value, a decimal comma) go to standard error.\n"
         "Exit status: 0 done; 1 a file could not be read or written, or does not fit the choice;\n"
         "2 a bad option or value; 3 training diverged (the network of the last finite epoch is kept\n"
         "and saved).\n";
}

}  // namespace bw
