/*
 * Passes the bytes to QSaveFile and stops at the first failing step, copying its error text before
 * cancelWriting abandons the temporary file.
 */
#include "ui/save_file.h"

#include <QSaveFile>

namespace bw {

QString WriteFileAtomically(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(data) != data.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return QString();
}

}  // namespace bw
