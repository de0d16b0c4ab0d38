#include "ui/tfarch.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStringDecoder>
#include <QStyledItemDelegate>

#include "ui/fonts.h"
#include "ui/tfpodaj.h"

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

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& glyph,
                        const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(LoadButtonGlyph(glyph));
  button->setIconSize(QSize(18, 18));
  button->setGeometry(geometry);
  button->setAutoDefault(true);  // a button with the focus takes Enter
  return button;
}

QString DecodeCp1250(const std::string& bytes) {
  QStringDecoder decoder("windows-1250");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

TFArch::TFArch(ArchiveDirectory& directory, const DateTextFormatter& dates, std::function<bool()> mayRestore,
               QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      directory_(directory),
      dates_(dates),
      mayRestore_(std::move(mayRestore)) {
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

  FormCreate();
}

void TFArch::FormCreate() {
  // The listing has sorted the lines already, in byte order; the list keeps
  // that order rather than sorting the decoded text its own way.
  for (const ArchiveEntry& entry : ListArchive(directory_, dates_)) {
    auto* item = new QListWidgetItem(DecodeCp1250(entry.line), ListBox);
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
  const QByteArray name = ListBox->item(row)->data(kFileNameRole).toByteArray();
  // A file that cannot go (in use, gone) loses its line all the same; it is
  // listed again next time.
  directory_.Remove(std::string(name.constData(), static_cast<std::size_t>(name.size())));
  delete ListBox->takeItem(row);
  ListBox->clearSelection();
}

int TFArch::Browse(QWidget* owner, ArchiveDirectory& directory, const DateTextFormatter& dates,
                   std::function<bool()> mayRestore, std::string& selectedFile) {
  TFArch dialog(directory, dates, std::move(mayRestore), owner);
  const int result = dialog.exec();
  if (result == kRestoreChosen) selectedFile = dialog.SelectedFile;
  return result;
}

void TFArch::keyPressEvent(QKeyEvent* event) {
  // Neither Escape nor Enter outside a button ends the dialog: only the
  // buttons and the close box do.
  if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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
