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

// A regular file open for reading, a chunk at a time; closed when it goes.
class FileReader {
 public:
  // Opens path for reading as ReadSmallFile does: only a regular file (not a folder, a named pipe, a
  // device or a socket), checked before it is opened and without waiting, and refused by its size
  // when that is above max_bytes. Nothing otherwise, with the reason in `problem` ("it is a folder,
  // not a file"; FileProblem makes it a sentence).
  [[nodiscard]] static std::optional<FileReader> Open(const QString& path, qint64 max_bytes,
                                                      QString& problem);

  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  ~FileReader();

  [[nodiscard]] qint64 size() const { return size_; }  // the file's size when it was opened

  // Reads up to `room` bytes into `into`: how many, 0 at the end, -1 when reading failed or the file
  // grew beyond max_bytes while it was read (problem() then says which).
  [[nodiscard]] qint64 Read(char* into, qint64 room);
  [[nodiscard]] const QString& problem() const { return problem_; }

 private:
  FileReader() = default;

  int fd_ = -1;      // the open file, or -1
  qint64 size_ = 0;  // its size when opened
  qint64 max_ = 0;   // the most it may hold
  qint64 read_ = 0;  // bytes read so far
  QString problem_;  // why the last Read failed
};

// "Cannot open FILE: problem." where FILE is the path as the system writes it.
[[nodiscard]] QString FileProblem(const QString& path, const QString& problem);

// Writes data to path through a temporary file in the same folder that is renamed into place: write,
// flush and check, fsync, then commit; the first error is reported and the old file is kept whole,
// with no temporary file left. Empty on success, otherwise the reason as the system words it ("No
// space left on device").
[[nodiscard]] QString WriteFileAtomically(const QString& path, const QByteArray& data);

}  // namespace bw
