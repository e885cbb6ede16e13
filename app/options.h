#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bw {

// What the command line of a workbench asks for. Qt's own options are not taken on the command
// line; its environment variables (QT_QPA_PLATFORM, QT_SCALE_FACTOR, …) still apply.
struct Options {
  bool help = false;                  // --help or -h: print the usage and stop
  bool version = false;               // --version: print the version and stop
  std::optional<std::uint64_t> seed;  // --seed N or --seed=N: a repeatable run from N
  std::string file;                   // FILE: a session to open; empty for none
  std::optional<int> explain_row;     // --explain ROW: print a worked training sample of row 1 to 4
  std::string error;                  // not empty when the command line cannot be used
  bool error_alone = false;           // the error is printed without the usage after it
};

// Reads the arguments after the program's name. N is a decimal number from 0 to 2^64 − 1, digits
// only (no sign, blanks or exponent). The first unknown argument, a missing or malformed number or
// a repeated --seed gives an error naming it, and nothing else of the command line counts. One
// argument not starting with '-' is a session FILE, as is one after "--" whatever it starts with;
// a second one, or --seed or --explain with a file (the file holds the generator's state; the
// worked step is of the start table), is an error.
[[nodiscard]] Options ParseOptions(const std::vector<std::string>& args);

// Writes text to standard output and makes sure it left the process: empty when it did, otherwise
// the reason as the system words it.
[[nodiscard]] std::string WriteOut(const std::string& text);

// The usage text for the program `name` (several lines, ending in a newline): the window it opens
// (`window`) and every option, --explain only for a workbench that `explains`.
[[nodiscard]] std::string UsageText(const std::string& name, const std::string& window, bool explains);

// The text --explain prints for the options given.
using Explainer = std::function<std::string(const Options& options)>;

// Handles the command line of a workbench before any window exists: prints the usage, the version,
// the text of `explain` for --explain, or the error itself. Returns the exit status to stop with (0
// after --help, --version or --explain, 2 after an error, --explain included for a workbench
// without `explain`), or nothing when the program should go on and open its window. Output that
// cannot be written (a full disk, a closed pipe) is an error said on standard error, with status 1.
[[nodiscard]] std::optional<int> HandleOptions(int argc, char** argv, const std::string& window,
                                               Options& options, const Explainer& explain);

}  // namespace bw
