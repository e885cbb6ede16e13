#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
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

// The length of the well-formed UTF-8 sequence that text starts with, and its code point in cp; 0
// when the first byte starts none (a stray continuation byte, an overlong form, a surrogate).
std::size_t Utf8Length(std::string_view text, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  if (first < 0x80) {
    cp = first;
    return 1;
  } else if (first >= 0xc2 && first <= 0xdf) {
    length = 2, cp = first & 0x1f;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3, cp = first & 0x0f;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4, cp = first & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (byte(k) & 0x3f);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return length;
}

// Characters that move the cursor, end a line or reorder what follows them on a terminal.
bool DrivesTheTerminal(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x200e && cp <= 0x200f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string Hex(unsigned value, int digits) {
  std::string text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    text += "0123456789abcdef"[(value >> shift) & 0xf];
  return text;
}

// One character of an argument as ShownArgument writes it.
std::string ShownCharacter(char32_t cp, std::string_view bytes) {
  switch (cp) {
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case 0x1b:
      return "\\e";
    default:
      break;
  }
  if (cp < 0x20 || cp == 0x7f) return "\\x" + Hex(static_cast<unsigned>(cp), 2);
  if (DrivesTheTerminal(cp)) {
    std::string digits = Hex(static_cast<unsigned>(cp), 4);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 2));
    return "\\u{" + digits + "}";
  }
  return std::string(bytes);
}

Options Failure(std::string error) {
  Options options;
  options.error = std::move(error);
  return options;
}

}  // namespace

std::string WriteOut(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
  const int error = errno;
  std::clearerr(stdout);
  return error != 0 ? std::strerror(error) : "the output could not be written";
}

std::string ShownArgument(std::string_view arg, std::size_t limit) {
  const std::size_t kLimit = std::max<std::size_t>(limit, 3);
  std::string shown;
  std::size_t width = 0;  // characters in shown
  std::size_t cut = 0;    // shown's length where "..." would go
  for (std::size_t i = 0; i < arg.size();) {
    char32_t cp = 0;
    const std::size_t length = Utf8Length(arg.substr(i), cp);
    const std::string_view bytes = arg.substr(i, std::max<std::size_t>(length, 1));
    const std::string piece =
        length == 0 ? "\\x" + Hex(static_cast<unsigned char>(arg[i]), 2) : ShownCharacter(cp, bytes);
    const std::size_t piece_width = piece == bytes ? 1 : piece.size();  // an escape is all ASCII
    if (width + piece_width <= kLimit - 3) cut = shown.size() + piece.size();
    if (width + piece_width > kLimit) return shown.substr(0, cut) + "...";
    shown += piece;
    width += piece_width;
    i += bytes.size();
  }
  return shown;
}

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
                         ShownArgument(number) + "'");
    } else if (arg == "--explain") {
      if (options.explain_row) return Failure("--explain is given twice");
      const std::string_view row = i + 1 < args.size() ? std::string_view(args[++i]) : std::string_view();
      if (row.size() != 1 || row.front() < '1' || row.front() > '4') {
        Options failed = Failure("--explain takes a training row from 1 to 4, not '" + ShownArgument(row) + "'");
        failed.error_alone = true;
        return failed;
      }
      options.explain_row = row.front() - '0';
    } else if (!arg.empty() && arg.front() != '-') {
      if (!options.file.empty())
        return Failure("only one session file can be opened, not also '" + ShownArgument(arg) + "'");
      options.file = arg;
    } else {
      return Failure("unknown argument '" + ShownArgument(arg) + "'");
    }
  }
  if (options.seed && !options.file.empty())
    return Failure("--seed cannot be used with a session file: the file holds the generator's state");
  return options;
}

std::string UsageText(const std::string& name, const std::string& window) {
  return "usage: " + name + " [--seed N] [--help] [--version] [FILE]\n" +
         "Opens the " + window + ", with the session FILE if one is given.\n"
         "  --seed N    a repeatable run: the random generator starts from N (0 to 2^64 - 1)\n"
         "              and reseeds from a fixed sequence instead of the clock\n"
         "  --explain ROW  (XOR workbench) print one training sample of row ROW (1 to 4) of the\n"
         "              start table, worked out stage by stage as the first round trains it, and exit\n"
         "  --help, -h  print this text and exit\n"
         "  --version   print the version and exit\n";
}

std::optional<int> HandleOptions(int argc, char** argv, const std::string& window,
                                 Options& options, const Explainer& explain) {
  const std::string name = argc > 0 && argv[0] ? std::string(argv[0]) : std::string("workbench");
  const std::string base = ShownArgument(name.substr(name.find_last_of('/') + 1));
  options = ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", base.c_str(), options.error.c_str(),
                 options.error_alone ? "" : UsageText(base, window).c_str());
    return 2;
  }
  if (options.help || options.version) {
    const std::string text = options.help ? UsageText(base, window) : base + " " + BW_VERSION + "\n";
    const std::string failure = WriteOut(text);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "%s: could not write the %s: %s\n", base.c_str(),
                 options.help ? "usage" : "version", failure.c_str());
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
