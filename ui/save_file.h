#pragma once

#include <QByteArray>
#include <QString>

namespace bw {

// Writes data to path through a temporary file in the same folder that is renamed into place: write,
// flush and check, fsync, then commit; the first error is reported and the old file is kept whole,
// with no temporary file left. Empty on success, otherwise the reason as the system words it ("No
// space left on device").
[[nodiscard]] QString WriteFileAtomically(const QString& path, const QByteArray& data);

}  // namespace bw
