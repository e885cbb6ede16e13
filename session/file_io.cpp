#include "session/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace bw {
namespace {

QString SystemWords(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// The system's words for the error of the call that just failed; Qt's own text (which for a failed
// write of a QSaveFile is only "Unknown error") when the system set none.
QString Reason(const QSaveFile& file) {
  return errno != 0 ? SystemWords(errno) : file.errorString();
}

// What a file that is not a regular file is, for a message; empty for a regular file.
QString NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return QString();
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

// Whether path's folder holds a file whose name is not UTF-8 and that Qt reads as path's name
// (each byte that is not UTF-8 becoming U+FFFD): such a file exists, but no QString reaches it.
bool NameIsNotUtf8(const QString& path) {
  const QFileInfo info(path);
  if (!info.fileName().contains(QChar::ReplacementCharacter)) return false;
  DIR* folder = ::opendir(QFile::encodeName(info.path()).constData());
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArray raw(entry->d_name);
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = strict(raw);
    if (strict.hasError() && decoded == info.fileName()) found = true;
  }
  ::closedir(folder);
  return found;
}

// Why a path leads to no file, from the error of stat or open.
QString WhyNotThere(const QString& path, int error) {
  switch (error) {
    case ENOENT: {
      const QFileInfo info(path);
      if (info.isSymLink())
        return QString("it is a symbolic link to %1, which does not exist")
            .arg(QDir::toNativeSeparators(info.symLinkTarget()));
      if (NameIsNotUtf8(path))
        return "its name is not valid UTF-8, and this program can open files only by names that are; rename "
               "it";
      return "there is no such file";
    }
    case ELOOP:
      return "its symbolic links lead round in a loop";
    case ENOTDIR:
      return "a part of its path is a file, not a folder";
    default:
      return SystemWords(error);
  }
}

// A limit in words and bytes: "16 MB (16777216 bytes)", "1 GiB (1073741824 bytes)", "10 bytes".
QString Limit(qint64 bytes) {
  constexpr qint64 kMiB = qint64{1} << 20, kGiB = qint64{1} << 30;
  if (bytes > 0 && bytes % kGiB == 0) return QString("%1 GiB (%2 bytes)").arg(bytes / kGiB).arg(bytes);
  if (bytes > 0 && bytes % kMiB == 0) return QString("%1 MB (%2 bytes)").arg(bytes / kMiB).arg(bytes);
  return QString("%1 bytes").arg(bytes);
}

QString TooLarge(qint64 bytes, qint64 max_bytes) {
  return QString("it is %1 bytes, larger than the %2 this program reads").arg(bytes).arg(Limit(max_bytes));
}

}  // namespace

QString FileProblem(const QString& path, const QString& problem) {
  return QString("Cannot open %1: %2.").arg(QDir::toNativeSeparators(path), problem);
}

std::optional<FileReader> FileReader::Open(const QString& path, qint64 max_bytes, QString& problem) {
  const QByteArray name = QFile::encodeName(path);
  // The type is checked before the file is opened: opening a FIFO waits for a writer, and opening a
  // device can do something.
  struct stat info {};
  if (::stat(name.constData(), &info) != 0) {
    problem = WhyNotThere(path, errno);
    return std::nullopt;
  }
  problem = NotRegular(info.st_mode);
  if (problem.isEmpty() && info.st_size > max_bytes) problem = TooLarge(info.st_size, max_bytes);
  if (!problem.isEmpty()) return std::nullopt;
  // Without waiting, in case the name now leads somewhere else.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = WhyNotThere(path, errno);
    return std::nullopt;
  }
  if (::fstat(fd, &info) != 0)
    problem = SystemWords(errno);
  else
    problem = NotRegular(info.st_mode);
  if (!problem.isEmpty()) {
    ::close(fd);
    return std::nullopt;
  }
  FileReader file;
  file.fd_ = fd;
  file.size_ = info.st_size;
  file.max_ = max_bytes;
  return file;
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      max_(other.max_),
      read_(other.read_),
      problem_(std::move(other.problem_)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    max_ = other.max_;
    read_ = other.read_;
    problem_ = std::move(other.problem_);
  }
  return *this;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

qint64 FileReader::Read(char* into, qint64 room) {
  // At most one byte beyond the limit is read: a file that grew meanwhile is refused, not read whole.
  room = std::min(room, max_ + 1 - read_);
  ssize_t got = 0;
  do {
    got = ::read(fd_, into, static_cast<std::size_t>(std::max<qint64>(room, 0)));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    problem_ = SystemWords(errno);
    return -1;
  }
  read_ += got;
  if (read_ > max_) {
    problem_ = QString("it grew beyond the %1 this program reads while it was read").arg(Limit(max_));
    return -1;
  }
  return got;
}

std::optional<QByteArray> ReadSmallFile(const QString& path, QString& error) {
  QString problem;
  std::optional<FileReader> file = FileReader::Open(path, kMaxFileBytes, problem);
  QByteArray data;
  if (file) {
    data.resize(std::min(file->size(), kMaxFileBytes) + 1);
    qsizetype size = 0;
    for (;;) {
      if (size == data.size()) data.resize(std::min<qsizetype>(2 * size, kMaxFileBytes + 1));
      const qint64 got = file->Read(data.data() + size, data.size() - size);
      if (got <= 0) {
        problem = got < 0 ? file->problem() : QString();
        break;
      }
      size += got;
    }
    data.resize(size);
  }
  if (!problem.isEmpty()) {
    error = FileProblem(path, problem);
    return std::nullopt;
  }
  return data;
}

QString WriteFileAtomically(const QString& path, const QByteArray& data) {
  // The rename at the end would put a regular file in place of a FIFO or a device node: refused.
  // A symbolic link is followed, to the file it names.
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
    if (const QString kind = NotRegular(info.st_mode); !kind.isEmpty()) return kind;
  } else if (errno == ELOOP) {
    return WhyNotThere(path, ELOOP);
  }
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
