// The command line: ParseOptions against a plain reference rule, and HandleOptions's exit status and
// output (captured, or to a full disk), with every error on one line that cannot drive a terminal.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "app/options.h"
#include "fuzz/fuzz_check.h"
#include "runtime/shown_text.h"

namespace bw {
namespace {

// What the command line should give, by the rule the usage text states.
struct Expected {
  // Check compares the fields from help on only when ok is true, and alone only when it is false.
  bool ok = true;
  bool alone = false;  // the error is said without the usage after it
  bool help = false;
  bool version = false;
  std::optional<std::uint64_t> seed;
  std::optional<int> explain_row;
  std::string file;
};

// Only a non-empty run of decimal digits counts, so a sign, a space or a hex prefix gives no
// value, and neither does a number above UINT64_MAX. Leading zeros are accepted.
std::optional<std::uint64_t> ReferenceSeed(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161 a digit of 5 passes and gives exactly UINT64_MAX, while a digit of 6
    // lowers the limit to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Expected Rejected() {
  Expected e;
  e.ok = false;
  return e;
}

// Reads the arguments from left to right and returns at the first error. That order matters
// because alone depends on which error comes first.
Expected Reference(const std::vector<std::string>& args) {
  Expected e;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (only_files) {
      // After "--" even "-h" or a second "--" is a file name, because this branch is tested before
      // the option names.
      if (a.empty() || !e.file.empty()) return Rejected();
      e.file = a;
    } else if (a == "--") {
      only_files = true;
    } else if (a == "--help" || a == "-h") {
      e.help = true;
    } else if (a == "--version") {
      e.version = true;
    } else if (a == "--seed" || a.rfind("--seed=", 0) == 0) {
      if (a == "--seed" && i + 1 == args.size()) return Rejected();
      // The next argument is taken whatever it looks like, so "--seed --help" tries "--help" as
      // the number and is rejected. A bare "--seed=" leaves an empty number, which ReferenceSeed
      // refuses too.
      const std::string number = a == "--seed" ? args[++i] : a.substr(7);
      if (e.seed) return Rejected();
      e.seed = ReferenceSeed(number);
      if (!e.seed) return Rejected();
    } else if (a == "--explain") {
      // A repeated option is refused before its row is read, so "--explain 1 --explain 9" is an
      // error with the usage, not one said alone.
      if (e.explain_row) return Rejected();
      // A missing row becomes the empty string and fails the test below, so it gets the same alone
      // error as a wrong row.
      const std::string row = i + 1 < args.size() ? args[++i] : std::string();
      if (row != "1" && row != "2" && row != "3" && row != "4") {
        Expected bad = Rejected();
        bad.alone = true;
        return bad;
      }
      e.explain_row = row[0] - '0';
    } else if (!a.empty() && a[0] != '-') {
      if (!e.file.empty()) return Rejected();
      e.file = a;
    } else {
      // Reached by unknown options, a lone "-" and, before any "--", an empty argument.
      return Rejected();
    }
  }
  // The conflicts wait for the end of the loop because the file may come before or after the
  // option. They also apply when help or version was asked for.
  if (e.seed && !e.file.empty()) return Rejected();         // the file holds the generator's state
  if (e.explain_row && !e.file.empty()) return Rejected();  // the worked step is of the start table
  return e;
}

// One line of text that a terminal prints as it is: no control characters (C0, DEL, C1), no line
// or paragraph separator, no direction marks, and well-formed UTF-8 (so no stray C1 byte either).
bool HarmlessLine(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    // Lead bytes 0xc0 and 0xc1 could only begin overlong forms and those above 0xf4 lie past
    // U+10FFFF. A stray continuation byte was given length 2 above and is refused here as less
    // than 0xc2.
    if (c < 0xc2 || c > 0xf4 || i + length > text.size()) return false;
    // Keeps the lead byte's payload bits, then adds six from each following byte. For E2 80 AE the
    // value goes 0x2, 0x80, 0x202e, which the direction mark test refuses.
    char32_t cp = c & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      cp = cp << 6 | (next & 0x3f);
    }
    // Refuses a character spelled with more bytes than it needs, such as E0 80 AF for "/".
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10ffff) return false;
    if ((cp >= 0xd800 && cp <= 0xdfff) || cp <= 0x9f || cp == 0x2028 || cp == 0x2029) return false;
    if ((cp >= 0x200e && cp <= 0x200f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069))
      return false;
    i += length;
  }
  return true;
}

// Counts the bytes that are not UTF-8 continuation bytes, which equals the number of code points
// only for well-formed text. Check therefore calls HarmlessLine first.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

// A file in memory standing in for standard output or error.
struct MemoryFile {
  MemoryFile() : fd(memfd_create("fuzz", 0)) { FUZZ_CHECK(fd >= 0); }
  ~MemoryFile() { close(fd); }
  std::string Text() const {
    // Seeking to the end yields the size but moves the offset shared with duplicated descriptors,
    // so call this once writing is over.
    std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    FUZZ_CHECK(pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    return text;
  }
  int fd;
};

struct Handled {
  // Empty when HandleOptions leaves the program to carry on.
  std::optional<int> status;
  std::string out;
  std::string err;
};

// HandleOptions with standard output and error caught, or standard output on a full disk.
Handled Handle(const std::string& program, const std::vector<std::string>& args, bool full_disk) {
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), args.begin(), args.end());
  // These pointers lead into strings, which must not grow or change while argv is in use.
  std::vector<char*> argv;
  for (std::string& s : strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);

  MemoryFile out, err;
  // Writes to /dev/full fail with ENOSPC, the error text Check expects.
  const int full = full_disk ? open("/dev/full", O_WRONLY) : -1;
  // Text still buffered from earlier would otherwise be flushed into the captured files.
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  dup2(full_disk ? full : out.fd, 1);
  dup2(err.fd, 2);
  Options options;
  Handled h;
  h.status = HandleOptions(static_cast<int>(strings.size()), argv.data(), "XOR workbench", options,
                           [](const Options& o) { return "row " + std::to_string(*o.explain_row) + "\n"; });
  // Must come before the descriptors are restored, or buffered output would miss the capture and
  // reach the real standard output.
  std::fflush(stdout);
  // A failed write leaves the stream's error flag set, and the next input runs in the same
  // process.
  std::clearerr(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  if (full >= 0) close(full);
  h.out = out.Text();
  h.err = err.Text();
  return h;
}

void Check(const std::string& program, const std::vector<std::string>& args, bool full_disk) {
  const Options options = ParseOptions(args);
  const Expected expected = Reference(args);
  FUZZ_CHECK(options.error.empty() == expected.ok);
  if (expected.ok) {
    FUZZ_CHECK(options.help == expected.help);
    FUZZ_CHECK(options.version == expected.version);
    FUZZ_CHECK(options.seed == expected.seed);
    FUZZ_CHECK(options.explain_row == expected.explain_row);
    FUZZ_CHECK(options.file == expected.file);
  } else {
    FUZZ_CHECK(options.error_alone == expected.alone);
    FUZZ_CHECK(HarmlessLine(options.error));
    FUZZ_CHECK(!options.help && !options.version && !options.seed);
  }
  for (const std::string& arg : args) {
    const std::string shown = ShownText(arg);
    FUZZ_CHECK(HarmlessLine(shown));
    FUZZ_CHECK(Characters(shown) <= 60);
    // Plain text is shown as it is; everything else is escaped or cut, never dropped silently.
    if (arg.size() <= 60 && HarmlessLine(arg) && arg.find('\\') == std::string::npos)
      FUZZ_CHECK(shown == arg);
  }

  const Handled h = Handle(program, args, full_disk);
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  const std::string base = ShownText(program.substr(program.find_last_of('/') + 1));
  const std::string first_line = h.err.substr(0, h.err.find('\n'));
  if (!expected.ok) {
    FUZZ_CHECK(h.status == 2);
    FUZZ_CHECK(h.out.empty());
    FUZZ_CHECK(first_line == base + ": " + options.error);
    if (expected.alone) {
      FUZZ_CHECK(h.err == first_line + "\n");
    } else {
      // Skips the newline after the error line; 7 is the length of "usage: ".
      FUZZ_CHECK(h.err.substr(first_line.size() + 1, 7) == "usage: ");
    }
  } else if (expected.help || expected.version) {
    // Help wins when both were given, and either one comes before a worked step.
    if (full_disk) {
      FUZZ_CHECK(h.status == 1);
      FUZZ_CHECK(h.err == base + ": could not write the " + (expected.help ? "usage" : "version") + ": " +
                              std::strerror(ENOSPC) + "\n");
    } else {
      FUZZ_CHECK(h.status == 0);
      FUZZ_CHECK(h.err.empty());
      FUZZ_CHECK(h.out.rfind(expected.help ? "usage: " + base + " " : base + " ", 0) == 0);
    }
  } else if (expected.explain_row) {
    if (full_disk) {
      FUZZ_CHECK(h.status == 1);
      FUZZ_CHECK(h.err == base + ": could not write the worked step: " + std::strerror(ENOSPC) + "\n");
    } else {
      FUZZ_CHECK(h.status == 0);
      FUZZ_CHECK(h.err.empty());
      FUZZ_CHECK(h.out == "row " + std::to_string(*expected.explain_row) + "\n");
    }
  } else {
    // A seed, a file or no arguments print nothing, so this holds on a full disk too.
    FUZZ_CHECK(!h.status);
    FUZZ_CHECK(h.out.empty() && h.err.empty());
  }
  FUZZ_CHECK(HarmlessLine(first_line));
}

}  // namespace
}  // namespace bw

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool full_disk = in.ConsumeBool();
  // Arguments often near the real ones, so that the parser's paths are reached.
  static const char* const kWords[] = {"--help",  "-h",       "--version", "--seed",
                                       "--seed=", "--seed=1", "--explain", "--"};
  std::string program = in.ConsumeBool() ? in.ConsumeRandomLengthString(80) : "/usr/bin/xor-workbench";
  std::vector<std::string> args;
  const int count = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < count; ++i) {
    std::string arg =
        in.ConsumeBool() ? kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)] : "";
    arg += in.ConsumeRandomLengthString(120);
    args.push_back(arg.substr(0, arg.find('\0')));  // an argument ends at its first NUL
  }
  // HandleOptions receives the name as a C string, so base in Check must be built from the same
  // shortened text.
  program = program.substr(0, program.find('\0'));
  bw::Check(program, args, full_disk);
  return 0;
}
