#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace bw {

// The largest file read: a session, a network, a training table. A larger one is refused before
// it is read.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// The bytes of a file of at most kMaxFileBytes. On failure (missing, a folder, unreadable, too
// large, or changed while read) gives nothing and sets error to a sentence naming the file.
[[nodiscard]] std::optional<QByteArray> ReadSmallFile(const QString& path, QString& error);

// "Cannot open FILE: problem." where FILE is the path as the system writes it.
[[nodiscard]] QString FileProblem(const QString& path, const QString& problem);

// Writes data to path through a temporary file in the same folder that is renamed into place: write,
// flush and check, fsync, then commit; the first error is reported and the old file is kept whole,
// with no temporary file left. Empty on success, otherwise the reason as the system words it ("No
// space left on device").
[[nodiscard]] QString WriteFileAtomically(const QString& path, const QByteArray& data);

}  // namespace bw
