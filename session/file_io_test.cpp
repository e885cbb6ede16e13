#include "session/file_io.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "session/file_size_limit.h"

namespace bw {
namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QString SystemWords(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// A folder holding one file from an earlier save.
class WriteFileTest : public ::testing::Test {
 protected:
  WriteFileTest() {
    QFile file(old_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kOld);
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  static inline const QByteArray kOld = "the picture saved yesterday";
  QTemporaryDir dir;
  const QString old_path = dir.filePath("keep.png");
};

TEST_F(WriteFileTest, WritesANewFileAndReplacesAnOldOne) {
  const QByteArray data(40000, 'x');  // more than Qt's write buffer
  EXPECT_EQ(WriteFileAtomically(dir.filePath("new.png"), "new"), "");
  EXPECT_EQ(WriteFileAtomically(old_path, data), "");
  EXPECT_EQ(Contents(dir.filePath("new.png")), "new");
  EXPECT_EQ(Contents(old_path), data);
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
      const FileSizeLimit limit(100);
      replacing = WriteFileAtomically(old_path, data);
      creating = WriteFileAtomically(dir.filePath("new.png"), data);
    }
    EXPECT_EQ(replacing, SystemWords(EFBIG)) << size;
    EXPECT_EQ(creating, SystemWords(EFBIG)) << size;
    EXPECT_EQ(Contents(old_path), kOld) << size;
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
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString reason = WriteFileAtomically(old_path, "new");
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(reason.contains(SystemWords(EACCES))) << reason.toStdString();
  EXPECT_EQ(Contents(old_path), kOld);
  EXPECT_EQ(Files(), QStringList{"keep.png"});
}

TEST(ReadFileTest, FilesThatCannotBeReadAreNamed) {
  QTemporaryDir dir;
  QString error;
  const QString missing = dir.filePath("gone.bwxor");
  EXPECT_FALSE(ReadSmallFile(missing, error));
  EXPECT_EQ(error, "Cannot open " + QDir::toNativeSeparators(missing) + ": there is no such file.");
  EXPECT_FALSE(ReadSmallFile(dir.path(), error));
  EXPECT_TRUE(error.endsWith(": it is a folder, not a file.")) << error.toStdString();

  // A sparse file: refused by its size, before anything is read.
  QFile big(dir.filePath("big.bwenc"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(kMaxFileBytes + 1));
  big.close();
  EXPECT_FALSE(ReadSmallFile(big.fileName(), error));
  EXPECT_TRUE(error.contains("larger than the 16 MB")) << error.toStdString();

  QFile small(dir.filePath("ok.bwxor"));
  ASSERT_TRUE(small.open(QIODevice::WriteOnly));
  small.write("{}");
  small.close();
  const std::optional<QByteArray> data = ReadSmallFile(small.fileName(), error);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, "{}");
}

}  // namespace
}  // namespace bw
