#include "ui/save_file.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QSaveFile>

namespace bw {
namespace {

// The system's words for the error of the call that just failed; Qt's own text (which for a failed
// write of a QSaveFile is only "Unknown error") when the system set none.
QString Reason(const QSaveFile& file) {
  return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

}  // namespace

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
