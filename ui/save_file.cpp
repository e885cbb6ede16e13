#include "ui/save_file.h"

#include <QSaveFile>

namespace bw {

QString WriteFileAtomically(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) return file.errorString();
  return {};
}

}  // namespace bw
