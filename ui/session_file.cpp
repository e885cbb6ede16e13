/*
 * Ties a window's session to a file on disk and converts its chart between canvas pixels and
 * stored colour runs. The Open action, a recent entry and a dropped file all reach Open, which
 * reads the file, asks MayDiscard and only then lets the reader's step change the window. Save and
 * Save As meet in WriteTo. When either direction succeeds, SetState updates the path and modified
 * mark, and Remember stores the path in QSettings. Imports and exports keep the path as it is. The
 * replaceable dialogs are static, so all SessionFile objects share them.
 */
#include "ui/session_file.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include "session/file_io.h"
#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/program.h"

namespace bw {

// Each pixel column becomes a list of runs from top to bottom, so a column of three white pixels
// above two red ones is stored as {0xffffff, 3}, {0xff0000, 2}. An image without rows still gets
// height 1, with empty columns.
ChartState CaptureChart(const Canvas& canvas, const ChartHistory& history) {
  ChartState chart;
  const QImage& image = canvas.Image();
  chart.height = std::max(image.height(), 1);
  for (int x = 0; x < image.width(); ++x) {
    std::vector<ChartState::Run> runs;
    for (int y = 0; y < image.height(); ++y) {
      // The mask drops the alpha byte, so 0xff102030 is stored as 0x102030 and pixels that differ
      // only in alpha join one run.
      const std::uint32_t color = image.pixel(x, y) & 0xffffffu;
      if (!runs.empty() && runs.back().color == color)
        ++runs.back().count;
      else
        runs.push_back({color, 1});
    }
    chart.columns.push_back(std::move(runs));
  }
  // A column without a value is stored as nullopt rather than left out, so later values keep their
  // index.
  for (const auto& column : history.Columns()) {
    chart.values.push_back(column ? std::optional(ChartState::Value{column->value, column->age})
                                  : std::nullopt);
  }
  return chart;
}

void RestoreChart(Canvas& canvas, ChartHistory& history, const ChartState& chart) {
  canvas.Cls();
  const std::int16_t width = canvas.DrawWidth();
  // One run stands for one pixel column, so lines must be one pixel wide; the canvas's own width
  // is put back after the loop.
  canvas.SetDrawWidth(1);
  // At most 65536 columns are drawn however many the chart holds, which also keeps the count
  // within int32.
  const auto columns = static_cast<std::int32_t>(std::min<std::size_t>(chart.columns.size(), 1 << 16));
  for (std::int32_t x = 0; x < columns; ++x) {
    std::int32_t y = 0;
    for (const ChartState::Run& run : chart.columns[static_cast<std::size_t>(x)]) {
      const Color color = Rgb(static_cast<int>(run.color >> 16), static_cast<int>(run.color >> 8),
                              static_cast<int>(run.color));
      // Cls has already cleared the canvas, so background runs need no line, but y must still move
      // past them. A run of 2 starting at y = 3 has its line ends at 3 and 4.
      if (color != canvas.BackColor())
        canvas.Line(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x),
                    static_cast<float>(y + run.count - 1), color);
      y += run.count;
    }
  }
  canvas.SetDrawWidth(width);
  std::vector<std::optional<ChartHistory::Column>> values;
  for (const auto& v : chart.values)
    values.push_back(v ? std::optional(ChartHistory::Column{v->value, v->age}) : std::nullopt);
  history.Restore(values);
  canvas.RefreshHover();  // a tooltip shown over the chart reads the restored values
}

namespace {

constexpr int kRecentCount = 8;

// The function object is created on first use and shared by every window. While it is empty it
// tests false, and callers then show the Qt dialog.
SessionFile::PathDialog& OpenDialog() {
  static SessionFile::PathDialog dialog;
  return dialog;
}

SessionFile::PathDialog& SaveDialog() {
  static SessionFile::PathDialog dialog;
  return dialog;
}

SessionFile::Question& CloseQuestion() {
  static SessionFile::Question question;
  return question;
}

// QSettings cannot be copied; returning the temporary directly works because C++17 builds it in
// the caller's place.
QSettings Settings() {
  return QSettings("backprop-workbench", "backprop-workbench");
}

}  // namespace

void SessionFile::SetOpenDialog(PathDialog dialog) {
  OpenDialog() = std::move(dialog);
}

void SessionFile::SetSaveDialog(PathDialog dialog) {
  SaveDialog() = std::move(dialog);
}

void SessionFile::SetQuestion(Question question) {
  CloseQuestion() = std::move(question);
}

void SessionFile::AddToMenu(QMenu& file, const QList<QAction*>& more) {
  // The menu must already hold an action, since front() needs a non-empty list. Inserting
  // everything before that same action keeps the order of the calls below.
  QAction* before = file.actions().front();  // what the menu holds already comes after
  file.insertAction(before, OpenAction);
  file.insertMenu(before, RecentMenu);
  file.insertAction(before, SaveAction);
  file.insertAction(before, SaveAsAction);
  file.insertSeparator(before);
  file.insertMenu(before, ImportMenu);
  file.insertMenu(before, ExportMenu);
  file.insertActions(before, more);
  file.insertSeparator(before);
}

// The reader itself never reports a problem; one from apply appears only when the taker runs,
// which in Open is after the question about unsaved changes. Path and data are captured by value
// because the taker may outlive the reader's arguments.
SessionFile::Reader SessionFile::ReaderOf(Applier apply) {
  return [apply = std::move(apply)](const QString& path, const QByteArray& data, QString&) -> Taker {
    return [apply, path, data] { return apply(path, data); };
  };
}

// The window is the QObject parent and so owns this object, its actions and its menus.
SessionFile::SessionFile(QWidget* window, Kind kind, Reader open, Saver save)
    : QObject(window),
      window_(window),
      kind_(std::move(kind)),
      open_(std::move(open)),
      save_(std::move(save)) {
  OpenAction = new QAction("&Open…", window);
  OpenAction->setShortcut(QKeySequence::Open);
  SaveAction = new QAction("&Save", window);
  SaveAction->setShortcut(QKeySequence::Save);
  SaveAsAction = new QAction("Save &As…", window);
  SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  RecentMenu = new QMenu("Open &Recent", window);
  ExportMenu = new QMenu("&Export", window);
  ImportMenu = new QMenu("&Import", window);
  RecentMenu->setAccessibleName("recent sessions");
  ExportMenu->setAccessibleName("export");
  ImportMenu->setAccessibleName("import");
  for (QAction* action : {OpenAction, SaveAction, SaveAsAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
    // An action's shortcut works only once the action belongs to a widget, so this makes the keys
    // work even before AddToMenu is called.
    window->addAction(action);
  }
  connect(OpenAction, &QAction::triggered, this, &SessionFile::ChooseAndOpen);
  connect(SaveAction, &QAction::triggered, this, &SessionFile::Save);
  connect(SaveAsAction, &QAction::triggered, this, &SessionFile::SaveAs);
  connect(RecentMenu, &QMenu::aboutToShow, this, &SessionFile::FillRecentMenu);
  // The first fill also sets whether the submenu is enabled, which must be right before anyone
  // tries to open it.
  FillRecentMenu();
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

QString SessionFile::StatusText() const {
  if (path_.isEmpty()) return QString();
  const QString name = QFileInfo(path_).fileName();
  return modified_ ? name + " (modified)" : name;
}

// Repeated calls cost nothing once the mark is set. A session without a path is marked too, though
// StatusText stays empty and MayDiscard does not ask.
void SessionFile::SetModified() {
  if (!modified_) SetState(path_, true);
}

void SessionFile::SetState(const QString& path, bool modified) {
  // The comparison must come before the assignments, and the signal after both, so that a slot
  // calling StatusText sees the new state. Setting equal values emits nothing.
  const bool changed = path != path_ || modified != modified_;
  path_ = path;
  modified_ = modified;
  if (changed) emit StatusChanged();
}

bool SessionFile::MayDiscard() {
  if (path_.isEmpty() || !modified_) return true;
  const QString text =
      QString("%1 has changed since it was saved. Save the changes?").arg(QFileInfo(path_).fileName());
  // Starts as cancel, and any answer other than 0 or 1 is treated as cancel too, so the work is
  // kept.
  int answer = 2;
  if (CloseQuestion()) {
    answer = CloseQuestion()(window_, text);
  } else {
    const auto button = QMessageBox::question(window_, kind_.description, text,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    answer = button == QMessageBox::Save ? 0 : button == QMessageBox::Discard ? 1 : 2;
  }
  // A failed write or a cancelled Save As gives false here, which stops the close or the opening
  // that asked.
  if (answer == 0) return Save();
  if (answer == 1) {
    SetState(path_, false);  // the changes are given up: closing after this asks no more
    return true;
  }
  return false;
}

QString SessionFile::Folder() const {
  return path_.isEmpty() ? QDir::homePath() : QFileInfo(path_).absolutePath();
}

void SessionFile::ChooseAndOpen() {
  const QString start = Folder();
  const QString path = OpenDialog()
                           ? OpenDialog()(window_, start)
                           : QFileDialog::getOpenFileName(
                                 window_, "Open " + kind_.description, start,
                                 QString("%1s (*.%2);;All files (*)").arg(kind_.description, kind_.suffix));
  if (!path.isEmpty()) Open(path);
}

bool SessionFile::Open(const QString& path) {
  // The file is read first: a file that cannot be opened leaves the work, and its mark, as they are.
  QString error;
  const std::optional<QByteArray> data = ReadSmallFile(path, error);
  if (!data) {
    MsgBox(error, kind_.description);
    return false;
  }
  // Parsing happens before the question, so an unreadable session never makes the user decide
  // about unsaved changes.
  const Taker take = open_(path, *data, error);
  if (!take) {
    MsgBox(FileProblem(path, error), kind_.description);
    return false;
  }
  if (!MayDiscard()) return false;
  // Only this call changes the window. If it gives a problem, the old path and the recent list
  // stay.
  if (const QString problem = take(); !problem.isEmpty()) {
    MsgBox(FileProblem(path, problem), kind_.description);
    return false;
  }
  // The absolute path keeps later saves and recent entries independent of the working directory.
  SetState(QFileInfo(path).absoluteFilePath(), false);
  Remember(path_);
  return true;
}

bool SessionFile::Save() {
  return path_.isEmpty() ? SaveAs() : WriteTo(path_);
}

bool SessionFile::SaveAs() {
  const QString suggested = path_.isEmpty() ? QDir::home().filePath("untitled." + kind_.suffix) : path_;
  QString path =
      SaveDialog() ? SaveDialog()(window_, suggested)
                   : QFileDialog::getSaveFileName(window_, "Save " + kind_.description, suggested,
                                                  QString("%1s (*.%2)").arg(kind_.description, kind_.suffix));
  if (path.isEmpty()) return false;
  // Only a name without any suffix is completed: with "bwxor", "run" becomes "run.bwxor" while
  // "run.txt" stays.
  if (QFileInfo(path).suffix().isEmpty()) path += "." + kind_.suffix;
  return WriteTo(path);
}

bool SessionFile::WriteOrSay(const QString& path, const QByteArray& data) const {
  const QString reason = WriteFileAtomically(path, data);
  if (reason.isEmpty()) return true;
  // The two-argument arg fills both places at once, so a "%2" inside the path is not taken for a
  // placeholder.
  MsgBox(QString("Cannot save %1: %2.").arg(QDir::toNativeSeparators(path), reason), kind_.description);
  return false;
}

bool SessionFile::WriteTo(const QString& path) {
  // Path and mark change only after the write succeeded; a failed save leaves the session modified
  // and tied to its former file.
  if (!WriteOrSay(path, save_())) return false;
  SetState(QFileInfo(path).absoluteFilePath(), false);
  Remember(path_);
  return true;
}

// The handler captures its arguments by value because it runs long after this call. An export
// neither clears the modified mark nor enters the recent list.
QAction* SessionFile::AddExport(const QString& text, const QString& name, const QString& filter, Maker make) {
  QAction* action = ExportMenu->addAction(text);
  connect(action, &QAction::triggered, this, [this, name, filter, make = std::move(make)] {
    const QString folder = Folder();
    const QString suggested = QDir(folder).filePath(name);
    const QString path = SaveDialog() ? SaveDialog()(window_, suggested)
                                      : QFileDialog::getSaveFileName(window_, "Export", suggested, filter);
    if (path.isEmpty()) return;
    QString error;
    const std::optional<QByteArray> data = make(path, error);
    if (!data) {
      MsgBox(QString("Cannot export to %1: %2.").arg(QDir::toNativeSeparators(path), error),
             kind_.description);
      return;
    }
    WriteOrSay(path, *data);
  });
  return action;
}

QAction* SessionFile::AddImport(const QString& text, const QString& filter, Applier apply) {
  QAction* action = ImportMenu->addAction(text);
  connect(action, &QAction::triggered, this, [this, filter, apply = std::move(apply)] {
    const QString folder = Folder();
    const QString path = OpenDialog() ? OpenDialog()(window_, folder)
                                      : QFileDialog::getOpenFileName(window_, "Import", folder, filter);
    if (path.isEmpty()) return;
    const QString problem = ReadInto(path, apply);
    if (!problem.isEmpty()) {
      MsgBox(problem, kind_.description);
      return;
    }
    // Imported data makes the session differ from its file, so it counts as a change; a failed
    // import returns before this.
    SetModified();
  });
  return action;
}

QString SessionFile::ReadInto(const QString& path, const Applier& apply) {
  QString error;
  const std::optional<QByteArray> data = ReadSmallFile(path, error);
  if (!data) return error;
  error = apply(path, *data);
  // Callers take an empty text as success, so only a real problem is wrapped with the path. A read
  // error above is returned as it came.
  return error.isEmpty() ? error : FileProblem(path, error);
}

QStringList SessionFile::RecentFiles() const {
  return Settings().value(kind_.recent_key).toStringList();
}

void SessionFile::Remember(const QString& path) {
  // The list is read afresh from the settings, so entries stored by another window with the same
  // key are kept. Remembering C in A, B, C gives C, A, B without a duplicate.
  QStringList recent = RecentFiles();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentCount)
    recent.removeLast();
  Settings().setValue(kind_.recent_key, recent);
  FillRecentMenu();
}

void SessionFile::FillRecentMenu() {
  RecentMenu->clear();
  const QStringList recent = RecentFiles();
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    // The digit after "&" is the entry's access key, 1 for the newest. The file name is filled in
    // last, so a percent sign in it is not replaced.
    QAction* action = RecentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    action->setToolTip(QDir::toNativeSeparators(path));
    connect(action, &QAction::triggered, this, [this, path] { Open(path); });
  }
  RecentMenu->setEnabled(!recent.isEmpty());
}

bool SessionFile::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Close:
      if (!MayDiscard()) {
        // A close event starts out accepted, so it must be ignored explicitly; returning true also
        // keeps it from the window's own handler.
        event->ignore();
        return true;
      }
      break;
    case QEvent::DragEnter: {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      const QList<QUrl> urls = drag->mimeData()->urls();
      if (urls.size() == 1 && urls[0].isLocalFile()) {
        // Qt delivers the later drop only if the drag was accepted on entering. Several files, or
        // a URL that is not local, go on to the window's own handling.
        drag->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QList<QUrl> urls = drop->mimeData()->urls();
      if (urls.size() == 1 && urls[0].isLocalFile()) {
        drop->acceptProposedAction();
        // The result is not needed, since Open shows its own message on failure; the drop counts
        // as handled either way.
        Open(urls[0].toLocalFile());
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace bw
