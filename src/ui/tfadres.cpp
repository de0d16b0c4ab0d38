/*
 * Lays out the address dialog and fills it through the callbacks in Sources. Refresh rebuilds the
 * list and the router's line and ends in ShowCode, which sets the invite code's controls. The
 * dialog keeps no copy of the code: it asks inviteCode whenever it needs it, and the click
 * handlers change it through setInviteCode and then call ShowCode. Copying goes through
 * ChosenText, which joins the chosen address and the current code at that moment.
 */
#include "ui/tfadres.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QShowEvent>

#include <array>
#include <utility>

#include "net/invite.h"
#include "ui/dialog_parts.h"
#include "ui/fonts.h"

namespace tavik {

namespace {

constexpr int kWidth = 372;
constexpr int kHeight = 300;

}  // namespace

QString NewInviteCode() {
  std::array<std::uint8_t, kInviteCodeLength> random{};
  // Each byte is the low 8 bits of its own 32-bit draw, so all 256 values stay equally likely.
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(QRandomGenerator::system()->generate());
  return QString::fromLatin1(InviteCodeFrom(random));
}

// The callbacks are kept and called for as long as the dialog lives, so whatever they capture must
// outlive it. The widgets are children of the dialog, which deletes them; the public pointers own
// nothing.
TFAdres::TFAdres(Sources sources, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sources_(std::move(sources)) {
  // These two get a default here, so Refresh and the click handlers can call them without a test.
  // The other callbacks may stay empty and are tested at each use.
  if (!sources_.addresses) sources_.addresses = SystemAddresses;
  if (!sources_.newInviteCode) sources_.newInviteCode = NewInviteCode;
  setObjectName(QStringLiteral("FAdres"));
  setWindowTitle(QStringLiteral("Mój adres"));
  setFont(UiFont(11));
  setFixedSize(kWidth, kHeight);

  Label1 = new QLabel(QStringLiteral("&Adresy, pod którymi przeciwnik połączy się z tym komputerem "
                                     "(najlepszy pierwszy):"),
                      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setGeometry(12, 8, kWidth - 24, 32);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(12, 42, kWidth - 24, 112);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  // The buddy makes the & in the label work: Alt+A moves the focus to the list.
  Label1->setBuddy(ListBox1);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  // The router's text is made elsewhere; as plain text it is shown literally, even if something in
  // it looks like markup.
  Label2->setTextFormat(Qt::PlainText);
  Label2->setWordWrap(true);
  Label2->setGeometry(12, 158, kWidth - 24, 32);

  CheckBox1 = new QCheckBox(QStringLiteral("&Wymagaj kodu zaproszenia"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(12, 194, 200, 21);
  Label3 = new QLabel(this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setTextFormat(Qt::PlainText);
  Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label3->setGeometry(30, 216, 180, 21);
  BitBtn3 = new QPushButton(QStringLiteral("&Nowy kod"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setGeometry(kWidth - 12 - 97, 204, 97, 25);
  // A push button in a dialog otherwise becomes the default while it has the focus, and Enter
  // there would replace the code.
  BitBtn3->setAutoDefault(false);

  Label4 = new QLabel(this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setTextFormat(Qt::PlainText);
  Label4->setGeometry(12, 240, kWidth - 24, 19);

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("&Kopiuj"), QStringLiteral("glyph_tick.png"),
                       QRect(kWidth / 2 - 8 - 97, 264, 97, 25));
  BitBtn1->setDefault(true);  // Enter in the list copies
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Zamknij"), QStringLiteral("glyph_cross.png"),
                       QRect(kWidth / 2 + 8, 264, 97, 25));
  BitBtn2->setAutoDefault(false);

  setTabOrder(ListBox1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, CheckBox1);
  setTabOrder(CheckBox1, BitBtn3);

  // The controls need both callbacks: one to show the code, the other to act on a click. The
  // layout is fixed, so hiding them leaves their space empty.
  const bool hasCode = static_cast<bool>(sources_.inviteCode) && static_cast<bool>(sources_.setInviteCode);
  for (QWidget* part : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(Label3), static_cast<QWidget*>(BitBtn3)})
    part->setVisible(hasCode);

  connect(BitBtn1, &QPushButton::clicked, this, &TFAdres::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TFAdres::BitBtn1Click);
  // The signal is clicked, not toggled, because ShowCode sets the box itself: with toggled, a mere
  // Refresh could end in setting a new code.
  connect(CheckBox1, &QCheckBox::clicked, this, &TFAdres::CheckBox1Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFAdres::BitBtn3Click);

  // Comes after all the widgets are made, since Refresh and ShowCode write to them without testing
  // the pointers.
  Refresh();
  ListBox1->setFocus();
}

std::unique_ptr<TFAdres> TFAdres::Open(QWidget* owner, Sources sources, std::function<void()> closed) {
  // The owner is also the Qt parent, so the returned pointer must be destroyed before the owner
  // is, or both would delete the dialog.
  auto dialog = std::make_unique<TFAdres>(std::move(sources), owner);
  // closed runs inside the dialog's own finished signal, so freeing the dialog there would destroy
  // the sender in the middle of its call.
  connect(dialog.get(), &QDialog::finished, dialog.get(), [closed = std::move(closed)](int) {
    if (closed) closed();
  });
  dialog->open();
  return dialog;
}

void TFAdres::Refresh() {
  // The choice is copied out before clear() deletes the items. It is matched by address and port,
  // so a changed note keeps it, while a changed port or a vanished address falls back to row 0,
  // the best line.
  const QListWidgetItem* current = ListBox1->currentItem();
  const QString chosen = current != nullptr ? current->data(Qt::UserRole).toString() : QString();
  const std::optional<RouterMapping> router = sources_.router ? sources_.router() : std::nullopt;
  const std::uint16_t port = sources_.port ? sources_.port() : 0;
  const std::vector<ReachLine> lines = ReachLines(sources_.addresses(), router, port);
  ListBox1->clear();
  int row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Passing the list to the constructor appends the item and gives the list its ownership.
    auto* item = new QListWidgetItem(QStringLiteral("%1   (%2)").arg(lines[i].address, lines[i].note), ListBox1);
    // The visible text includes the note, so the bare address is stored beside it for ChosenText
    // and for the next Refresh.
    item->setData(Qt::UserRole, lines[i].address);
    if (lines[i].address == chosen) row = static_cast<int>(i);
  }
  if (lines.empty()) {
    auto* none = new QListWidgetItem(QStringLiteral("brak adresu sieciowego"), ListBox1);
    // Without flags the placeholder can be neither selected nor enabled, and ChosenText turns down
    // a disabled item.
    none->setFlags(Qt::NoItemFlags);
  } else {
    ListBox1->setCurrentRow(row);
  }
  BitBtn1->setEnabled(!lines.empty());
  const QString note = RouterNote(router);
  Label2->setText(note.isEmpty() ? QString() : QStringLiteral("Router: ") + note);
  ShowCode();
}

void TFAdres::ShowCode() {
  if (!sources_.inviteCode) return;
  const QString code = sources_.inviteCode();
  // An empty code is the only sign that the code is off, so the box, the button and the label all
  // follow from it.
  CheckBox1->setChecked(!code.isEmpty());
  BitBtn3->setEnabled(!code.isEmpty());
  Label3->setText(code.isEmpty() ? QStringLiteral("każdy może się połączyć")
                                 : QStringLiteral("Kod: ") + code);
}

QString TFAdres::ChosenText() const {
  const QListWidgetItem* current = ListBox1->currentItem();
  if (current == nullptr || !(current->flags() & Qt::ItemIsEnabled)) return {};
  QString text = current->data(Qt::UserRole).toString();
  if (text.isEmpty()) return {};
  // Read at the moment of copying, so the text matches the code in force even if it changed since
  // the last Refresh.
  const QString code = sources_.inviteCode ? sources_.inviteCode() : QString();
  if (!code.isEmpty()) text += QLatin1Char('#') + code;
  return text;
}

// A double click in the list comes here too, without passing the button's enabled state, so an
// empty text is tested for here and leaves the clipboard alone.
void TFAdres::BitBtn1Click() {
  const QString text = ChosenText();
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  Label4->setText(QStringLiteral("Skopiowano: ") + text);
}

// checked is the state after the click; unticking stores an empty code, which turns it off. Label4
// is cleared because the text it reports as copied may no longer fit the code, and ShowCode then
// shows what the source really holds.
void TFAdres::CheckBox1Click(bool checked) {
  if (!sources_.setInviteCode) return;
  sources_.setInviteCode(checked ? sources_.newInviteCode() : QString());
  Label4->clear();
  ShowCode();
}

// ShowCode enables this button only while a code is on, so a click replaces a code and does not
// switch the requirement on.
void TFAdres::BitBtn3Click() {
  if (!sources_.setInviteCode) return;
  sources_.setInviteCode(sources_.newInviteCode());
  Label4->clear();
  ShowCode();
}

// A spontaneous show comes from the window system, as when a minimised window is restored;
// centring then would undo a move made by the user.
void TFAdres::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Here the window exists and its frame is known, so the frame is centred.
  if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace tavik
