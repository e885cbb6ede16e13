// The Lab's session reader with any bytes: it never crashes or hangs, and a session it accepts writes
// back to a file that reads to the same session, written the same way again, and makes a run that
// the trainer takes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QString>

#include "fuzz/fuzz_check.h"
#include "session/lab_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  if (const auto session = bw::ReadLabSession(bytes, error)) {
    const QByteArray written = bw::WriteLabSession(*session);
    const auto again = bw::ReadLabSession(written, error);
    FUZZ_CHECK(again);
    FUZZ_CHECK(bw::SameSession(*session, *again));
    FUZZ_CHECK(bw::WriteLabSession(*again) == written);
    std::string refused;
    FUZZ_CHECK(bw::ResumeLabRun(*session, refused).trainer);
  } else {
    FUZZ_CHECK(!error.isEmpty());
  }
  return 0;
}
