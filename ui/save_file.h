#pragma once

#include <QByteArray>
#include <QString>

namespace bw {

// Writes data to path through a temporary file in the same folder that replaces the file only when
// everything was written, so a failure keeps the existing file and leaves no temporary one. Gives
// an empty text on success, else the system's reason.
[[nodiscard]] QString WriteFileAtomically(const QString& path, const QByteArray& data);

}  // namespace bw
