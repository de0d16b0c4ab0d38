#pragma once
// TFArch, the archive browser of "Archiwum gier...": the saved games of the
// working directory, one line each, with "Przywróć zaznaczoną" (choose the
// selected game for restoring; only on one's own turn in a link) and "Usuń
// zaznaczoną" (delete its file). Created for each use and destroyed
// afterwards, so the list is always read afresh. The lines, and the deletion
// of empty files, come from the archive's listing; the dialog only shows them.
// A right click on a line offers "Eksportuj do SGF...", which writes that
// game as an SGF record to a file the user names.

#include <QDialog>
#include <QIcon>
#include <QListWidget>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "archive/listing.h"
#include "archive/restore.h"
#include "program/archive_browser.h"

namespace tavik {

class TFArch : public QDialog {
  Q_OBJECT

 public:
  // mayRestore tells whether the main window is linked and it is the local
  // player's turn; it is asked now, to enable BitBtn1, and again on its click.
  TFArch(ArchiveDirectory& directory, const DateTextFormatter& dates, std::function<bool()> mayRestore,
         QWidget* owner = nullptr);

  // Opens the browser modal to owner and returns it at once, open; chosen
  // runs with the file when the user has chosen a game to restore (result
  // kRestoreChosen) and the browser has closed.
  static std::unique_ptr<TFArch> Open(QWidget* owner, ArchiveDirectory& directory, const DateTextFormatter& dates,
                                      std::function<bool()> mayRestore,
                                      std::function<void(const std::string& file)> chosen,
                                      ArchiveBrowser::RemoveQuestion mayRemove = nullptr);

  QListWidget* ListBox;
  QPushButton* BitBtn1;  // "Przywróć zaznaczoną"
  QPushButton* BitBtn2;  // "Usuń zaznaczoną"

  // The file chosen for restoring; empty until BitBtn1Click sets it.
  std::string SelectedFile;

  static constexpr int kItemHeight = 13;

  // Asks where an exported record goes, suggesting a file name, and returns
  // at once; chosen runs with the path once the user has chosen it (an
  // empty one, or none at all, when the user gives up). A file dialog
  // modal to parent unless replaced (tests do).
  std::function<void(QWidget* parent, const QString& suggested, std::function<void(const QString& path)> chosen)>
      ChooseSavePath;
  // Tells why an export failed and returns at once: the toolkit's error box,
  // modal to parent, unless replaced.
  std::function<void(QWidget* parent, const QString& text)> ShowExportError;
  // Asked with the selected line's file name before "Usuń zaznaczoną"
  // deletes it; the file goes only on its answer "Tak", and only while the
  // line is still there. None: deleted at once.
  ArchiveBrowser::RemoveQuestion MayRemove;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void BitBtn1Click();
  void BitBtn2Click();
  void ListBoxContextMenu(const QPoint& pos);

 private:
  void FormCreate();
  // The row of the selected line, or -1.
  int SelectedRow() const;
  // Writes the game of that line as SGF where the user chooses.
  void ExportSgfOf(int row);
  // Deletes the file of that line and the line.
  void RemoveLine(int row, const std::string& file);

  ArchiveDirectory& directory_;
  const DateTextFormatter& dates_;
  std::function<bool()> mayRestore_;
};

}  // namespace tavik
