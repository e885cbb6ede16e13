#include "session/file_io.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace bw {
namespace {

// The system's words for the error of the call that just failed; Qt's own text (which for a failed
// write of a QSaveFile is only "Unknown error") when the system set none.
QString Reason(const QSaveFile& file) {
  return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

}  // namespace

QString FileProblem(const QString& path, const QString& problem) {
  return QString("Cannot open %1: %2.").arg(QDir::toNativeSeparators(path), problem);
}

std::optional<QByteArray> ReadSmallFile(const QString& path, QString& error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    error = FileProblem(path, "there is no such file");
    return std::nullopt;
  }
  if (info.isDir()) {
    error = FileProblem(path, "it is a folder, not a file");
    return std::nullopt;
  }
  if (info.size() > kMaxFileBytes) {
    error = FileProblem(path, QString("it is %1 MB, larger than the 16 MB a session or network file may be")
                                  .arg(static_cast<double>(info.size()) / (1024.0 * 1024.0), 0, 'f', 1));
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = FileProblem(path, file.errorString());
    return std::nullopt;
  }
  // Reads at most one byte beyond the limit: a file that grew meanwhile is refused, not read whole.
  QByteArray data = file.read(kMaxFileBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    error = FileProblem(path, file.errorString());
    return std::nullopt;
  }
  if (data.size() > kMaxFileBytes) {
    error = FileProblem(path, "it is larger than the 16 MB a session or network file may be");
    return std::nullopt;
  }
  return data;
}

QString WriteFileAtomically(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // QSaveFile::commit() (Qt 6.4) reports success when only its final flush fails, which on a full
  // disk renames an empty file over the old one: every step is checked here before the commit.
  // Leaving without commit removes the temporary file.
  errno = 0;
  if (file.write(data) != data.size() || !file.flush()) return Reason(file);
  if (::fsync(file.handle()) != 0) return Reason(file);
  errno = 0;
  if (!file.commit()) return Reason(file);
  return QString();
}

}  // namespace bw
