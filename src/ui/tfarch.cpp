#include "ui/tfarch.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

#include "archive/sgf.h"
#include "platform/archive_read.h"
#include "qt_text/qt_text.h"
#include "ui/dialog_parts.h"
#include "ui/fonts.h"

namespace tavik {

namespace {

// Where a line keeps its file name.
constexpr int kFileNameRole = Qt::UserRole;

// Every line of the list is kItemHeight pixels high, as in the design.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(TFArch::kItemHeight);
    return size;
  }
};

// The save dialog, modal to parent and freed when it closes; a child of
// parent, it goes with it, telling no one.
void FileDialogSavePath(QWidget* parent, const QString& suggested, std::function<void(const QString& path)> chosen) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Eksportuj do SGF"), suggested,
                                 QStringLiteral("Zapis gry SGF (*.sgf);;Wszystkie pliki (*)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
    if (chosen) chosen(path);
  });
  dialog->open();
}

// The toolkit's error dialog, as the program shows its other refusals:
// modal to parent, freed when it closes.
void ErrorBox(QWidget* parent, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, parent);
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// "1234567.tvk" becomes "1234567.sgf"; another name just gains ".sgf".
QString SgfNameFor(const QString& archiveName) {
  const QString extension = QStringLiteral(".tvk");
  QString base = archiveName;
  if (base.endsWith(extension, Qt::CaseInsensitive)) base.chop(extension.size());
  return base + QStringLiteral(".sgf");
}

// The whole file, opened shared as for listing; false with the reason.
bool ReadShared(ArchiveDirectory& directory, const std::string& name, std::vector<std::uint8_t>& bytes,
                QString& reason) {
  const std::unique_ptr<SharedArchiveFile> file = directory.OpenShared(name);
  if (!file) {
    reason = QStringLiteral("nie można otworzyć pliku do odczytu (gra w toku, plik usunięty albo zajęty)");
    return false;
  }
  HeldSharedFile held(*file, "nie można odczytać pliku");
  std::string error;
  if (ReadWholeArchive(held, bytes, error)) return true;
  reason = QString::fromStdString(error);
  return false;
}

}  // namespace

TFArch::TFArch(ArchiveDirectory& directory, const DateTextFormatter& dates, std::function<bool()> mayRestore,
               QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      directory_(directory),
      dates_(dates),
      mayRestore_(std::move(mayRestore)) {
  ChooseSavePath = FileDialogSavePath;
  ShowExportError = ErrorBox;
  setObjectName(QStringLiteral("FArch"));
  setWindowTitle(QStringLiteral("Archiwum gier"));
  setFont(UiFont(11));
  setFixedSize(377, 177);

  // Created in the tab order: the list, then the two buttons.
  ListBox = new QListWidget(this);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setGeometry(8, 8, 361, 129);
  ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox->setItemDelegate(new FixedHeightDelegate(ListBox));
  ListBox->setUniformItemSizes(true);
  // Long lines are cut at the edge, as a plain list box does.
  ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox->setTextElideMode(Qt::ElideNone);

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("Przywróć zaznaczoną"), QStringLiteral("glyph_arrows.png"),
                       QRect(16, 144, 169, 25));
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Usuń zaznaczoną"), QStringLiteral("glyph_cross.png"),
                       QRect(192, 144, 169, 25));
  setTabOrder(ListBox, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  ListBox->setFocus();

  connect(BitBtn1, &QPushButton::clicked, this, &TFArch::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFArch::BitBtn2Click);
  ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListBox, &QWidget::customContextMenuRequested, this, &TFArch::ListBoxContextMenu);

  FormCreate();
}

void TFArch::FormCreate() {
  // The listing has ordered the lines already, the newest game first; the
  // list keeps that order rather than sorting the decoded text its own way.
  for (const ArchiveEntry& entry : ListArchive(directory_, dates_)) {
    auto* item = new QListWidgetItem(QStringFromCp1250(entry.line), ListBox);
    item->setData(kFileNameRole, QByteArray(entry.fileName.data(), static_cast<qsizetype>(entry.fileName.size())));
  }
  BitBtn1->setEnabled(mayRestore_ && mayRestore_());
}

int TFArch::SelectedRow() const {
  const QList<QListWidgetItem*> selected = ListBox->selectedItems();
  return selected.isEmpty() ? -1 : ListBox->row(selected.front());
}

void TFArch::BitBtn1Click() {
  // The state may have changed while the dialog was open.
  if (!mayRestore_ || !mayRestore_()) return;
  const int row = SelectedRow();
  if (row < 0) return;
  const QByteArray name = ListBox->item(row)->data(kFileNameRole).toByteArray();
  SelectedFile.assign(name.constData(), static_cast<std::size_t>(name.size()));
  done(kRestoreChosen);
}

void TFArch::BitBtn2Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  QListWidgetItem* item = ListBox->item(row);
  const QByteArray name = item->data(kFileNameRole).toByteArray();
  const std::string file(name.constData(), static_cast<std::size_t>(name.size()));
  if (!MayRemove) {
    RemoveLine(row, file);
    return;
  }
  MayRemove(file, [self = QPointer<TFArch>(this), row, item, file](bool yes) {
    // The browser may have closed while the question was open, and the
    // line must still be the one asked about.
    if (!yes || self == nullptr) return;
    if (row >= self->ListBox->count() || self->ListBox->item(row) != item) return;
    self->RemoveLine(row, file);
  });
}

void TFArch::RemoveLine(int row, const std::string& file) {
  // A file that cannot go (in use, gone) loses its line all the same; it is
  // listed again next time.
  directory_.Remove(file);
  delete ListBox->takeItem(row);
  ListBox->clearSelection();
}

void TFArch::ListBoxContextMenu(const QPoint& pos) {
  // pos is in the coordinates of the list's viewport.
  QListWidgetItem* item = ListBox->itemAt(pos);
  if (item == nullptr) return;
  const int row = ListBox->row(item);
  QMenu menu(this);
  QAction* exportSgf = menu.addAction(QStringLiteral("Eksportuj do SGF..."));
  if (menu.exec(ListBox->viewport()->mapToGlobal(pos)) != exportSgf) return;
  // The line may have gone while the menu was open.
  if (row < ListBox->count() && ListBox->item(row) == item) ExportSgfOf(row);
}

void TFArch::ExportSgfOf(int row) {
  const QByteArray stored = ListBox->item(row)->data(kFileNameRole).toByteArray();
  const std::string name(stored.constData(), static_cast<std::size_t>(stored.size()));
  const QString shownName = QFile::decodeName(stored);
  auto fail = [&](const QString& text) {
    if (ShowExportError) ShowExportError(this, text);
  };

  // A file that cannot be exported is reported before the user is asked
  // where to put it.
  std::vector<std::uint8_t> bytes;
  QString reason;
  if (!ReadShared(directory_, name, bytes, reason)) {
    fail(QStringLiteral("Nie można wyeksportować gry z pliku %1: %2").arg(shownName, reason));
    return;
  }
  SavedGame game;
  std::string invalid;
  if (!ParseSavedGame(bytes, game, invalid)) {
    fail(QStringLiteral("Nie można wyeksportować gry z pliku %1: %2").arg(shownName, QStringFromCp1250(invalid)));
    return;
  }
  const std::string sgf = ExportSgf(game);

  if (!ChooseSavePath) return;
  ChooseSavePath(this, SgfNameFor(shownName), [self = QPointer<TFArch>(this), sgf](const QString& path) {
    // The browser may have closed while the user chose.
    if (self == nullptr || path.isEmpty()) return;
    QSaveFile out(path);
    const bool written = out.open(QIODevice::WriteOnly) &&
                         out.write(sgf.data(), static_cast<qint64>(sgf.size())) == static_cast<qint64>(sgf.size()) &&
                         out.commit();
    if (!written && self->ShowExportError)
      self->ShowExportError(self, QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, out.errorString()));
  });
}

std::unique_ptr<TFArch> TFArch::Open(QWidget* owner, ArchiveDirectory& directory, const DateTextFormatter& dates,
                                     std::function<bool()> mayRestore,
                                     std::function<void(const std::string& file)> chosen,
                                     ArchiveBrowser::RemoveQuestion mayRemove) {
  auto dialog = std::make_unique<TFArch>(directory, dates, std::move(mayRestore), owner);
  dialog->MayRemove = std::move(mayRemove);
  TFArch* open = dialog.get();
  connect(open, &QDialog::finished, open, [open, chosen = std::move(chosen)](int result) {
    if (result == kRestoreChosen && chosen) chosen(open->SelectedFile);
  });
  open->open();
  return dialog;
}

void TFArch::keyPressEvent(QKeyEvent* event) {
  // Enter outside a button does not end the dialog; Escape closes it like
  // the close box, choosing nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFArch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace tavik
