#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#ifndef BW_VERSION
#define BW_VERSION "unknown"
#endif

namespace bw {
namespace {

std::optional<std::uint64_t> ReadSeed(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Options Failure(std::string error) {
  Options options;
  options.error = std::move(error);
  return options;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--seed" || arg.starts_with("--seed=")) {
      std::string_view number;
      if (arg == "--seed") {
        if (i + 1 == args.size()) return Failure("--seed needs a number");
        number = args[++i];
      } else {
        number = arg.substr(7);
      }
      if (options.seed) return Failure("--seed is given twice");
      options.seed = ReadSeed(number);
      if (!options.seed)
        return Failure("--seed takes a whole number from 0 to 18446744073709551615, not '" +
                         std::string(number) + "'");
    } else if (arg == "--explain") {
      if (options.explain_row) return Failure("--explain is given twice");
      const std::string_view row = i + 1 < args.size() ? std::string_view(args[++i]) : std::string_view();
      if (row.size() != 1 || row.front() < '1' || row.front() > '4') {
        Options failed = Failure("--explain takes a training row from 1 to 4, not '" + std::string(row) + "'");
        failed.error_alone = true;
        return failed;
      }
      options.explain_row = row.front() - '0';
    } else {
      return Failure("unknown argument '" + std::string(arg) + "'");
    }
  }
  return options;
}

std::string UsageText(const std::string& name, const std::string& window) {
  return "usage: " + name + " [--seed N] [--help] [--version]\n" +
         "Opens the " + window + ".\n"
         "  --seed N    a repeatable run: the random generator starts from N (0 to 2^64 - 1)\n"
         "              and reseeds from a fixed sequence instead of the clock\n"
         "  --explain ROW  (XOR workbench) print one training sample of row ROW (1 to 4) of the\n"
         "              start table, worked out stage by stage as the first round trains it, and exit\n"
         "  --help, -h  print this text and exit\n"
         "  --version   print the version and exit\n";
}

std::optional<int> HandleOptions(int argc, char** argv, const std::string& window,
                                 Options& options) {
  const std::string name = argc > 0 && argv[0] ? std::string(argv[0]) : std::string("workbench");
  const std::string base = name.substr(name.find_last_of('/') + 1);
  options = ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", base.c_str(), options.error.c_str(),
                 options.error_alone ? "" : UsageText(base, window).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(base, window).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", base.c_str(), BW_VERSION);
    return 0;
  }
  return std::nullopt;
}

}  // namespace bw
