/*
 * Reads a workbench's command line and deals with the requests that end the program before a
 * window opens. HandleOptions passes the arguments to ParseOptions, which returns either the
 * filled Options or a fresh one that holds little more than an error. It then takes the error
 * first, help or version next and --explain last, and returns an exit status for these or nothing
 * when the window should open. Text meant for standard output goes through WriteOut, so a failed
 * write becomes status 1. Arguments quoted in messages pass through ShownText first.
 */
#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/shown_text.h"

#ifndef BW_VERSION
#define BW_VERSION "unknown"
#endif

namespace bw {
namespace {

// The first character is tested after the empty check, since front() needs one to look at.
std::optional<std::uint64_t> ReadSeed(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: 2^64 sets the error, while "1e3" reads as 1 without an error and is
  // refused only because the reading stopped at the e.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Starting from a new Options drops whatever was read before the fault, so a caller sees no
// half-read command line.
Options Failure(std::string error) {
  Options options;
  options.error = std::move(error);
  return options;
}

}  // namespace

std::string WriteOut(const std::string& text) {
  // Successful calls need not reset errno, so an older value could otherwise be reported as the
  // reason.
  errno = 0;
  // fputs may only fill the buffer; the flush brings out errors such as a full disk while they can
  // still be reported.
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
  // Kept before clearerr and the later calls can change it.
  const int error = errno;
  std::clearerr(stdout);
  return error != 0 ? std::strerror(error) : "the output could not be written";
}


Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool only_files = false;  // after "--", a name that starts with '-' is a file's too
  // The index also moves inside the loop, when an option takes the next argument as its value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!only_files && arg == "--") {
      only_files = true;
    } else if (!arg.empty() && (only_files || arg.front() != '-')) {
      if (!options.file.empty())
        return Failure("only one session file can be opened, not also '" + ShownText(arg) + "'");
      options.file = arg;
    } else if (only_files) {
      // Reached only by an empty argument after "--": an empty file name could not be told from no
      // file.
      return Failure("unknown argument '" + ShownText(arg) + "'");
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--seed" || arg.starts_with("--seed=")) {
      std::string_view number;
      if (arg == "--seed") {
        if (i + 1 == args.size()) return Failure("--seed needs a number");
        number = args[++i];
      } else {
        // 7 is the length of "--seed=", so "--seed=90" leaves "90" and "--seed=" leaves an empty
        // text that ReadSeed refuses.
        number = arg.substr(7);
      }
      if (options.seed) return Failure("--seed is given twice");
      options.seed = ReadSeed(number);
      if (!options.seed)
        return Failure("--seed takes a whole number from 0 to 18446744073709551615, not '" +
                       ShownText(number) + "'");
    } else if (arg == "--explain") {
      if (options.explain_row) return Failure("--explain is given twice");
      // A missing row becomes an empty text and gets the same message as a wrong one.
      const std::string_view row = i + 1 < args.size() ? std::string_view(args[++i]) : std::string_view();
      if (row.size() != 1 || row.front() < '1' || row.front() > '4') {
        Options failed = Failure("--explain takes a training row from 1 to 4, not '" + ShownText(row) + "'");
        failed.error_alone = true;
        return failed;
      }
      options.explain_row = row.front() - '0';
    } else {
      return Failure("unknown argument '" + ShownText(arg) + "'");
    }
  }
  // Checked after the loop, so the order of the option and the file does not matter.
  if (options.seed && !options.file.empty())
    return Failure("--seed cannot be used with a session file: the file holds the generator's state");
  if (options.explain_row && !options.file.empty())
    return Failure("--explain cannot be used with a session file: it works on the start table's network");
  return options;
}

std::string UsageText(const std::string& name, const std::string& window, bool explains) {
  return "usage: " + name + " [--seed N]" + (explains ? " [--explain ROW]" : "") +
         " [--help] [--version] [--] [FILE]\n" + "Opens the " + window +
         ", with the session FILE if one is given.\n"
         "  --seed N    a repeatable run: the random generator starts from N (0 to 2^64 - 1)\n"
         "              and reseeds from a fixed sequence instead of the clock\n" +
         (explains ? "  --explain ROW  print one training sample of row ROW (1 to 4) of the start table,\n"
                     "              worked out stage by stage as the first round trains it, and exit\n"
                   : "") +
         "  --help, -h  print this text and exit\n"
         "  --version   print the version and exit\n"
         "  --          what follows is the FILE, even a name that starts with -\n";
}

std::optional<int> HandleOptions(int argc, char** argv, const std::string& window, Options& options,
                                 const Explainer& explain) {
  const std::string name = argc > 0 && argv[0] ? std::string(argv[0]) : std::string("workbench");
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string base = ShownText(name.substr(name.find_last_of('/') + 1));
  // With argc 0 both ends of the range are argv, which gives an empty list.
  options = ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", base.c_str(), options.error.c_str(),
                 options.error_alone ? "" : UsageText(base, window, static_cast<bool>(explain)).c_str());
    return 2;
  }
  if (options.help || options.version) {
    const std::string text =
        options.help ? UsageText(base, window, static_cast<bool>(explain)) : base + " " + BW_VERSION + "\n";
    const std::string failure = WriteOut(text);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s: could not write the %s: %s\n", base.c_str(), options.help ? "usage" : "version",
                 failure.c_str());
    return 1;
  }
  if (options.explain_row) {
    if (!explain) {
      std::fprintf(stderr, "%s: --explain is an option of the XOR workbench only\n", base.c_str());
      return 2;
    }
    const std::string failure = WriteOut(explain(options));
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s: could not write the worked step: %s\n", base.c_str(), failure.c_str());
    return 1;
  }
  return std::nullopt;
}

}  // namespace bw
