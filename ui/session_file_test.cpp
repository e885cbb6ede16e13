#include "ui/session_file.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include "ui/program.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace bw {
namespace {

// A FIFO that notices a reader: while it lives, a writer's end is tried every few milliseconds,
// which opens only when someone holds the FIFO open to read; the reader then reads an end of file
// and goes on, so the fault shows as a failed check instead of a test that never ends.
class WatchedFifo {
 public:
  explicit WatchedFifo(const QString& path) : name_(QFile::encodeName(path)) {
    EXPECT_EQ(mkfifo(name_.constData(), 0600), 0);
    watcher_ = std::thread([this] {
      while (!stop_) {
        const int fd = ::open(name_.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          opened_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~WatchedFifo() {
    stop_ = true;
    watcher_.join();
  }
  [[nodiscard]] bool Opened() const { return opened_; }

 private:
  QByteArray name_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> opened_ = false;
  std::thread watcher_;
};

// A window with a session file, its dialogs and message boxes replaced.
class SessionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([this](const QString& text, const QString&) { messages << text; });
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    SessionFile::SetOpenDialog([this](QWidget*, const QString&) { return chosen; });
    SessionFile::SetSaveDialog([this](QWidget*, const QString&) { return chosen; });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    SessionFile::SetOpenDialog({});
    SessionFile::SetSaveDialog({});
  }
  QString Refusal(const QString& path) const {
    return "Cannot open " + path + ": it is a named pipe (FIFO), not a regular file.";
  }

  QTemporaryDir dir;
  QWidget window;
  QStringList opened;  // the files whose bytes reached the window
  SessionFile file{&window,
                   {"test session", "bwtest", "recent/test"},
                   [this](const QString& path, const QByteArray&) {
                     opened << path;
                     return QString();
                   },
                   [] { return QByteArray("saved"); }};
  QStringList messages;
  QString chosen;  // what the open and save dialogs give
};

// Every way a file comes in: opened, opened again from the recent list, dropped, imported, and
// named on the command line (which opens it as File ▸ Open does).
TEST_F(SessionFileTest, AFifoIsRefusedByEveryWayInWithoutWaiting) {
  const QString path = dir.filePath("run.bwtest");
  chosen = path;
  ASSERT_TRUE(file.SaveAs());
  ASSERT_EQ(file.RecentFiles(), QStringList{path});
  ASSERT_TRUE(QFile::remove(path));
  const WatchedFifo fifo(path);

  EXPECT_FALSE(file.Open(path));
  file.RecentMenu->actions().front()->trigger();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject&>(file).eventFilter(&window, &drop);
  file.AddImport("&Table", "Tables (*)",
                 [this](const QString& p, const QByteArray&) {
                   opened << p;
                   return QString();
                 })
      ->trigger();

  EXPECT_FALSE(fifo.Opened());
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(messages, QStringList(4, Refusal(path)));
  EXPECT_EQ(file.Path(), path) << "the window keeps the file it had";
}

TEST_F(SessionFileTest, SavingOntoAFifoIsRefusedAndKeepsIt) {
  const QString path = dir.filePath("pipe.bwtest");
  const WatchedFifo fifo(path);
  chosen = path;
  EXPECT_FALSE(file.SaveAs());
  EXPECT_EQ(messages,
            QStringList{"Cannot save " + path + ": it is a named pipe (FIFO), not a regular file."});
  EXPECT_EQ(file.Path(), "");
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_TRUE(S_ISFIFO(after.st_mode));
}

}  // namespace
}  // namespace bw
