// The session readers with any bytes: they never crash or hang, and a session they accept writes
// back to a file that reads to the same session, written the same way again.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "fuzz/fuzz_check.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  if (const auto xor_session = bw::ReadXorSession(bytes, error)) {
    const QByteArray written = bw::WriteXorSession(*xor_session);
    const auto again = bw::ReadXorSession(written, error);
    FUZZ_CHECK(again);
    FUZZ_CHECK(bw::SameSession(*xor_session, *again));
    FUZZ_CHECK(bw::WriteXorSession(*again) == written);
  } else {
    FUZZ_CHECK(!error.isEmpty());
  }
  error.clear();
  if (const auto encoder = bw::ReadEncoderSession(bytes, error)) {
    const QByteArray written = bw::WriteEncoderSession(*encoder);
    const auto again = bw::ReadEncoderSession(written, error);
    FUZZ_CHECK(again);
    FUZZ_CHECK(bw::SameSession(*encoder, *again));
    FUZZ_CHECK(bw::WriteEncoderSession(*again) == written);
  } else {
    FUZZ_CHECK(!error.isEmpty());
  }
  return 0;
}
