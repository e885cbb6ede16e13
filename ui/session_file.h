#pragma once

#include <functional>

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>

#include "session/session.h"
#include "ui/error_chart.h"

namespace bw {

class Canvas;

// The chart's pixels column by column and its hover values, for a session file.
[[nodiscard]] ChartState CaptureChart(const Canvas& canvas, const ChartHistory& history);
// Paints a saved chart into the canvas and gives the history its values. Columns keep their x and
// pixels their y, as the canvas keeps the top-left part of its picture when its size changes: a
// canvas of the saved size shows exactly the saved pixels.
void RestoreChart(Canvas& canvas, ChartHistory& history, const ChartState& chart);

// The file behind a window's session: Open, Save, Save As and Open Recent, the file's name with a
// modified mark, the question before closing or replacing changed work, and session files dropped
// on the window. The window gives two functions: one that reads a file into it (giving the one
// message to show when it cannot, the window left as it was) and one that gives its session's bytes.
class SessionFile : public QObject {
  Q_OBJECT

 public:
  struct Kind {
    QString description;  // "XOR workbench session", for dialogs and messages
    QString suffix;       // without the point: "bwxor"
    QString recent_key;   // the settings key of the recent files
  };
  // Takes a file's contents into the window, or gives the problem and leaves the window as it was.
  using Applier = std::function<QString(const QString& path, const QByteArray& data)>;
  using Saver = std::function<QByteArray()>;
  // Reads a session file's contents without touching the window: gives the step that takes them
  // (which may still give a problem), or none with the problem in error.
  using Taker = std::function<QString()>;
  using Reader = std::function<Taker(const QString& path, const QByteArray& data, QString& error)>;
  // A reader that reads and takes in one step, when it is taken.
  [[nodiscard]] static Reader ReaderOf(Applier apply);

  // Adds the actions to window (Ctrl+O, Ctrl+S, Ctrl+Shift+S) and watches it for closing and drops.
  // open reads a session file's contents, save gives them.
  SessionFile(QWidget* window, Kind kind, Reader open, Saver save);
  SessionFile(QWidget* window, Kind kind, Applier open, Saver save)
      : SessionFile(window, std::move(kind), ReaderOf(std::move(open)), std::move(save)) {}

  QAction* OpenAction = nullptr;    // "&Open…"
  QAction* SaveAction = nullptr;    // "&Save"
  QAction* SaveAsAction = nullptr;  // "Save &As…"
  QMenu* RecentMenu = nullptr;      // "Open &Recent": the last 8 files, newest first
  QMenu* ExportMenu = nullptr;      // "&Export": the formats other programs read
  QMenu* ImportMenu = nullptr;      // "&Import"

  // An export command: asks for a path (offering `name`), then writes what make gives for it, or
  // shows make's error. make sees the chosen path, so one command can write two formats by suffix.
  using Maker = std::function<std::optional<QByteArray>(const QString& path, QString& error)>;
  QAction* AddExport(const QString& text, const QString& name, const QString& filter, Maker make);
  // An import command: asks for a file, reads it (16 MB at most) and hands it to apply.
  QAction* AddImport(const QString& text, const QString& filter, Applier apply);

  // Puts these commands at the top of a File menu: Open, Open Recent, Save, Save As, then Import,
  // Export and the window's own `more`, each group closed by a separator.
  void AddToMenu(QMenu& file, const QList<QAction*>& more);

  // Opens path: reads it, then asks about unsaved changes, then takes it. False (after a message)
  // when it cannot be read, leaving the window and its modified mark as they were.
  bool Open(const QString& path);
  // Save writes to the file the session came from, or asks for one as Save As does.
  bool Save();
  bool SaveAs();
  // The window's session changed since it was opened or saved.
  void SetModified();
  // The window holds the file's session again (it took the file's contents after a round it let run).
  void ClearModified() { SetState(path_, false); }
  [[nodiscard]] bool Modified() const { return modified_; }
  // The file's path; empty for a session never saved.
  [[nodiscard]] QString Path() const { return path_; }
  // For the status bar: the file's name, with " (modified)" after a change; empty when never saved.
  [[nodiscard]] QString StatusText() const;
  // True when the window may close or take another session: nothing to lose, or the user saved
  // or discarded the changes. A window never saved never asks.
  bool MayDiscard();
  [[nodiscard]] QStringList RecentFiles() const;

  // Tests replace the dialogs: a path dialog gives a path or an empty text (cancelled); the
  // question gives 0 to save, 1 to discard, 2 to cancel. Empty functions restore the real ones.
  using PathDialog = std::function<QString(QWidget* parent, const QString& suggested)>;
  using Question = std::function<int(QWidget* parent, const QString& text)>;
  static void SetOpenDialog(PathDialog dialog);
  static void SetSaveDialog(PathDialog dialog);
  static void SetQuestion(Question question);

 signals:
  // The file's name or its modified mark changed.
  void StatusChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Where a dialog starts: the session file's folder, or home without one.
  [[nodiscard]] QString Folder() const;
  // Writes data to path with WriteFileAtomically; false after a message when that fails.
  bool WriteOrSay(const QString& path, const QByteArray& data) const;
  // Reads path (16 MB at most) and hands it to apply: the message to show, empty when it worked.
  [[nodiscard]] static QString ReadInto(const QString& path, const Applier& apply);
  void ChooseAndOpen();
  bool WriteTo(const QString& path);
  void Remember(const QString& path);
  void FillRecentMenu();
  void SetState(const QString& path, bool modified);

  QWidget* window_;  // the window whose session this is
  Kind kind_;
  Reader open_;
  Saver save_;
  QString path_;           // the file opened or saved last; empty before
  bool modified_ = false;  // changed since then
};

}  // namespace bw
