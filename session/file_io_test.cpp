/*
 * Runs ReadSmallFile, FileReader and WriteFileAtomically against real files in temporary folders
 * and compares contents, folder listings and the exact wording of errors. WriteFileTest gives each
 * test a folder with one old file, so a failed save can be shown to leave it and nothing else.
 * SpecialFiles fills a folder with pipes, sockets, links and the like, and its list NotRegular
 * drives both a read test and a save test. Reads that could block go through ReadError, which runs
 * them on a thread of their own. The limit from FileSizeLimit makes writes fail on demand.
 */
#include "session/file_io.h"

#include <cerrno>
#include <cstring>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "session/file_size_limit.h"

// Lets gtest print a QString as quoted text when a comparison fails. It stands outside bw because
// gtest finds it by argument lookup, in the namespace of QString itself.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// A file that cannot be opened gives a text of its own, so that it is not mistaken for an empty
// file, which gives no bytes.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The expected reasons come from strerror at run time, so the tests hold in whatever language the
// system words its errors.
QString SystemWords(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// A folder holding one file from an earlier save.
class WriteFileTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so old_path is ready. The file closes
  // at the end of the body, which puts kOld on the disk before a test starts.
  WriteFileTest() {
    QFile file(old_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kOld);
  }
  // Hidden files are listed too, so that a leftover temporary file whose name starts with a dot
  // would show.
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  static inline const QByteArray kOld = "the picture saved yesterday";
  // Must stay above old_path, which is built from it.
  QTemporaryDir dir;
  const QString old_path = dir.filePath("keep.png");
};

TEST_F(WriteFileTest, WritesANewFileAndReplacesAnOldOne) {
  const QByteArray data(40000, 'x');  // more than Qt's write buffer
  EXPECT_EQ(WriteFileAtomically(dir.filePath("new.png"), "new"), "");
  EXPECT_EQ(WriteFileAtomically(old_path, data), "");
  EXPECT_EQ(Contents(dir.filePath("new.png")), "new");
  EXPECT_EQ(Contents(old_path), data);
  // Empty data is a valid save: the 40000 bytes give way to a file of no bytes, and the result is
  // still success.
  EXPECT_EQ(WriteFileAtomically(old_path, QByteArray()), "");
  EXPECT_EQ(Contents(old_path), "");
  EXPECT_EQ(Files(), (QStringList{"keep.png", "new.png"}));
}

TEST_F(WriteFileTest, AWriteThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  // Small data fails only when the buffer is flushed, large data at the write itself.
  for (const qsizetype size : {200, 40000}) {
    const QByteArray data(size, 'x');
    QString replacing, creating;
    {
      // 100 bytes is below both sizes, so each save fails. The block ends before the checks so
      // that the limit no longer applies to anything gtest writes.
      const FileSizeLimit limit(100);
      replacing = WriteFileAtomically(old_path, data);
      creating = WriteFileAtomically(dir.filePath("new.png"), data);
    }
    EXPECT_EQ(replacing, SystemWords(EFBIG)) << size;
    EXPECT_EQ(creating, SystemWords(EFBIG)) << size;
    EXPECT_EQ(Contents(old_path), kOld) << size;
    // The listing covers both saves at once: new.png was not created and neither attempt left a
    // temporary file.
    EXPECT_EQ(Files(), QStringList{"keep.png"}) << size;
  }
}

TEST_F(WriteFileTest, AFolderThatCannotHoldTheFileGivesTheReason) {
  const struct {
    QString path;
    int error;
  } cases[] = {
      {dir.filePath("missing/new.png"), ENOENT},
      {dir.filePath("keep.png/new.png"), ENOTDIR},  // the folder is a file
  };
  for (const auto& c : cases) {
    // The system's words are searched for within the reason, so other words may stand around them.
    const QString reason = WriteFileAtomically(c.path, "data");
    EXPECT_TRUE(reason.contains(SystemWords(c.error))) << reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(c.path));
  }
  EXPECT_EQ(Contents(old_path), kOld);
  EXPECT_EQ(Files(), QStringList{"keep.png"});
}

TEST_F(WriteFileTest, AReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders; the folder-is-a-file case stands in";
  // Without write permission no temporary file can be made in the folder, even though keep.png
  // itself could be written.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString reason = WriteFileAtomically(old_path, "new");
  // Given back before the checks, so that the temporary folder can be emptied and removed whatever
  // they find.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(reason.contains(SystemWords(EACCES))) << reason.toStdString();
  EXPECT_EQ(Contents(old_path), kOld);
  EXPECT_EQ(Files(), QStringList{"keep.png"});
}

// A folder of things that are not regular files, each under a name a session could have.
class SpecialFiles : public ::testing::Test {
 protected:
  SpecialFiles() {
    EXPECT_EQ(mkfifo(Raw(pipe), 0600), 0);
    // Root makes a device node of its own (the null device's numbers); anyone else names the real
    // null device, which they cannot replace anyway.
    if (mknod(Raw(dir.filePath("device.bwxor")), S_IFCHR | 0600, makedev(1, 3)) == 0)
      device = dir.filePath("device.bwxor");
    // The leading :: is needed because the member named socket hides the system call.
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and its last byte is not copied into, so the path stays
    // terminated.
    std::strncpy(address.sun_path, Raw(socket).constData(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; nothing has to listen on it.
    EXPECT_EQ(::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(QDir(dir.path()).mkdir("folder.bwxor"));
    EXPECT_TRUE(QFile::link(pipe, dir.filePath("link-to-pipe.bwxor")));
    // A link to itself: following it does not end until the system gives up with an error.
    EXPECT_TRUE(QFile::link(dir.filePath("loop.bwxor"), dir.filePath("loop.bwxor")));
    EXPECT_TRUE(QFile::link(dir.filePath("gone.bwxor"), dir.filePath("dangling.bwxor")));
  }
  // Closing the socket leaves its entry in the folder, which goes with the temporary folder.
  ~SpecialFiles() override { ::close(socket_fd); }

  static QByteArray Raw(const QString& path) { return QFile::encodeName(path); }
  // What is there and not a regular file, by what a message says of it.
  struct Case {
    QString path;
    QString problem;
  };
  // The link to the pipe is expected to be described as what it leads to, not as a link. The
  // dangling link is not listed here; the read test adds it with a message of its own.
  std::vector<Case> NotRegular() const {
    return {{pipe, "it is a named pipe (FIFO), not a regular file"},
            {dir.filePath("link-to-pipe.bwxor"), "it is a named pipe (FIFO), not a regular file"},
            {device, "it is a device, not a regular file"},
            {socket, "it is a socket, not a regular file"},
            {dir.filePath("folder.bwxor"), "it is a folder, not a file"},
            {dir.filePath("loop.bwxor"), "its symbolic links lead round in a loop"}};
  }

  QTemporaryDir dir;
  // The names built from dir rely on dir being declared first.
  const QString pipe = dir.filePath("pipe.bwxor");
  QString device = "/dev/null";
  const QString socket = dir.filePath("socket.bwxor");
  int socket_fd = -1;
};

// The read's error, or nothing when it did not come back within two seconds (a FIFO opened for
// reading waits for a writer): the thread is left behind, and the test fails instead of hanging.
std::optional<QString> ReadError(const QString& path) {
  // The thread can outlive this call, so it shares ownership of the promise and copies the path. A
  // future taken from a promise does not wait for the thread when it is destroyed, so the early
  // return below really returns.
  auto done = std::make_shared<std::promise<QString>>();
  std::future<QString> error = done->get_future();
  std::thread([done, path] {
    QString problem;
    EXPECT_FALSE(ReadSmallFile(path, problem));
    done->set_value(problem);
  }).detach();
  if (error.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return std::nullopt;
  return error.get();
}

TEST_F(SpecialFiles, OnlyRegularFilesAreReadAndNothingWaits) {
  std::vector<Case> cases = NotRegular();
  cases.push_back({dir.filePath("gone.bwxor"), "there is no such file"});
  cases.push_back({dir.filePath("dangling.bwxor"),
                   "it is a symbolic link to " + dir.filePath("gone.bwxor") + ", which does not exist"});
  // The path climbs back out of the folder to the pipe and then treats the pipe as a folder, which
  // is what the message must name.
  cases.push_back(
      {dir.filePath("folder.bwxor/../pipe.bwxor/x"), "a part of its path is a file, not a folder"});
  for (const auto& c : cases) {
    const std::optional<QString> error = ReadError(c.path);
    // Stops at the first read that blocks, since there is no error to compare.
    ASSERT_TRUE(error) << "blocked on " << c.path.toStdString();
    EXPECT_EQ(*error, "Cannot open " + c.path + ": " + c.problem + ".");
  }
}

TEST(ReadFileTest, ANameThatIsNotUtf8IsSaidToBeOne) {
  QTemporaryDir dir;
  // The literal is split after \xff because a hex escape takes every hex digit that follows, and
  // would swallow the 1.
  const QByteArray raw = QFile::encodeName(dir.path()) +
                         "/run \xff"
                         "1.bwxor";
  const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The name as Qt gives it (from the command line, a drop or a dialog): the byte became U+FFFD.
  const QString name = QFile::decodeName(raw);
  QString error;
  // Encoding U+FFFD again gives three other bytes, so this name does not lead to the file just
  // made.
  EXPECT_FALSE(ReadSmallFile(name, error));
  EXPECT_EQ(error, "Cannot open " + name +
                       ": its name is not valid UTF-8, and this program can open files only by names that "
                       "are; rename it.");
  ::unlink(raw.constData());  // the temporary folder cannot reach it by name either
}

TEST(ReadFileTest, SizesAreSaidInBytes) {
  QTemporaryDir dir;
  QString error;
  // A sparse file: refused by its size, before anything is read.
  QFile big(dir.filePath("big.bwenc"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(kMaxFileBytes + 1));
  big.close();
  EXPECT_FALSE(ReadSmallFile(big.fileName(), error));
  EXPECT_EQ(error, "Cannot open " + big.fileName() +
                       ": it is 16777217 bytes, larger than the 16 MB (16777216 bytes) this program reads.");
  // Exactly the limit is still accepted: 16777216 bytes are read whole, one more was refused. The
  // file is closed by now, so it is resized by its name.
  ASSERT_TRUE(big.resize(kMaxFileBytes));
  const std::optional<QByteArray> whole = ReadSmallFile(big.fileName(), error);
  ASSERT_TRUE(whole) << error.toStdString();
  EXPECT_EQ(whole->size(), kMaxFileBytes);

  QFile small(dir.filePath("ok.bwxor"));
  ASSERT_TRUE(small.open(QIODevice::WriteOnly));
  small.write("{}");
  small.close();
  const std::optional<QByteArray> data = ReadSmallFile(small.fileName(), error);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, "{}");
}

TEST(ReadFileTest, AFileIsReadInChunksAndOneThatGrowsPastItsLimitIsStopped) {
  QTemporaryDir dir;
  QFile file(dir.filePath("grows.csv"));
  // Unbuffered, so that each write is in the file at once while the readers have it open.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  file.write("0123456789");
  QString problem;
  std::optional<FileReader> reader = FileReader::Open(file.fileName(), 10, problem);
  ASSERT_TRUE(reader) << problem.toStdString();
  EXPECT_EQ(reader->size(), 10);
  // The same ten bytes are refused at opening when the limit is 9, with the bare problem rather
  // than a whole sentence.
  EXPECT_FALSE(FileReader::Open(file.fileName(), 9, problem));
  EXPECT_EQ(problem, "it is 10 bytes, larger than the 9 bytes this program reads");
  file.write("abc");  // after the size was checked
  char chunk[4];
  std::vector<qint64> got;
  // The file now holds 13 bytes but this reader may take 10. Two reads of 4 make 8, and the third
  // would pass the limit.
  do
    got.push_back(reader->Read(chunk, 4));
  while (got.back() > 0);
  EXPECT_EQ(got, (std::vector<qint64>{4, 4, -1}));  // the third read finds an eleventh byte
  EXPECT_EQ(reader->problem(), "it grew beyond the 10 bytes this program reads while it was read");

  // Within its limit it reads to the end, then gives 0.
  std::optional<FileReader> whole = FileReader::Open(file.fileName(), 13, problem);
  ASSERT_TRUE(whole);
  std::string text;
  // With a limit of 13 the reads give 4, 4, 4 and 1 bytes, then 0.
  for (qint64 n = 0; (n = whole->Read(chunk, 4)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  EXPECT_EQ(text, "0123456789abc");
  // Reading again at the end gives 0 once more and is not an error.
  EXPECT_EQ(whole->Read(chunk, 4), 0);
  EXPECT_EQ(whole->problem(), "");
}

TEST_F(SpecialFiles, ASaveNeverReplacesWhatIsNotARegularFile) {
  for (const Case& c : NotRegular()) {
    EXPECT_EQ(WriteFileAtomically(c.path, "saved"), c.problem) << c.path.toStdString();
    struct stat after {};
    // lstat looks at the entry itself, so a link that had been replaced by a regular file would be
    // caught.
    EXPECT_EQ(::lstat(QFile::encodeName(c.path).constData(), &after), 0);
    EXPECT_FALSE(S_ISREG(after.st_mode)) << c.path.toStdString() << " was replaced";
  }
  // The loop saw the link to the pipe, not where it leads; this checks that saving through it left
  // the pipe a pipe.
  struct stat pipe_after {};
  ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &pipe_after), 0);
  EXPECT_TRUE(S_ISFIFO(pipe_after.st_mode));
  QStringList made{"dangling.bwxor", "folder.bwxor", "link-to-pipe.bwxor",
                   "loop.bwxor",     "pipe.bwxor",   "socket.bwxor"};
  // The listing is sorted by name, and device comes between dangling and folder. When the real
  // null device is used the folder holds no such entry.
  if (device != "/dev/null") made.insert(1, "device.bwxor");
  // QDir::System is needed for pipes, sockets and broken links to be listed at all.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            made)
      << "no temporary file is left";
}

TEST(WriteFileLinkTest, ALinkIsFollowedToTheFileItNames) {
  QTemporaryDir dir;
  const QString target = dir.filePath("real.bwxor"), link = dir.filePath("link.bwxor");
  ASSERT_EQ(WriteFileAtomically(target, "old"), "");
  ASSERT_TRUE(QFile::link(target, link));
  EXPECT_EQ(WriteFileAtomically(link, "new"), "");
  EXPECT_EQ(Contents(target), "new");
  // A rename onto the link itself would have left a regular file here, with no link target.
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
}

}  // namespace
}  // namespace bw
