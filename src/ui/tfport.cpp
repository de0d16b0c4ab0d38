/*
 * Shows the port in use in a small dialog and hands back the one the user confirms. The
 * constructor builds the widgets, then takes one of two paths: a locked dialog that only explains
 * itself, or an editable one where each text change runs Check. PortFromText is the single rule
 * for what counts as a port; the button's state, the message line, accept and the final result all
 * go through it by way of Chosen. Open wires the closing of the dialog to the caller's callback,
 * so the answer arrives there and not as a return value.
 */
#include "ui/tfport.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/dialog_parts.h"
#include "ui/fonts.h"

namespace tavik {
namespace {

constexpr int kWidth = 320;

QString ChangeText() {
  return QStringLiteral(
      "Obaj gracze muszą mieć ten sam port. Zmiana działa od razu: oczekiwanie na połączenie "
      "przenosi się na nowy port.");
}

}  // namespace

TFPort::TFPort(QWidget* owner, std::uint16_t current, bool givenOnCommandLine)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      locked_(givenOnCommandLine) {
  setObjectName(QStringLiteral("FPort"));
  setWindowTitle(QStringLiteral("Port gry"));
  setFont(UiFont(11));

  // Created in the tab order: the edit, "OK", "Anuluj".
  Label1 = new QLabel(QStringLiteral("&Port gry (1–65535, domyślnie 997):"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(QString::number(current), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(5);
  // Digits only, five at most; the bounds are checked on every change.
  Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), Edit1));
  Edit1->setFixedWidth(89);
  Label1->setBuddy(Edit1);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  Label2->setFixedWidth(kWidth - 32);

  // The rectangle's position is of no account, as the layout below places both buttons; their size
  // is fixed separately.
  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("OK"), QStringLiteral("glyph_tick.png"), QRect(0, 0, 73, 25));
  BitBtn1->setDefault(true);  // Enter in the edit presses it
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Anuluj"), QStringLiteral("glyph_cross.png"),
                       QRect(0, 0, 73, 25));
  for (QPushButton* button : {BitBtn1, BitBtn2}) button->setFixedSize(73, 25);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addWidget(Label2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addSpacing(24);
  buttons->addWidget(BitBtn2);
  buttons->addStretch();
  layout->addLayout(buttons);
  // Keeps the window at the layout's own size, so it follows Label2 when its wrapped text takes
  // more or fewer lines, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(Edit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  connect(BitBtn1, &QPushButton::clicked, this, &TFPort::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // With OK hidden, the default passes to BitBtn2, so Enter closes a locked dialog through reject.
  // Check is neither connected nor called here, as it would overwrite the explanation in Label2.
  if (locked_) {
    Edit1->setReadOnly(true);
    BitBtn1->hide();
    BitBtn1->setDefault(false);
    BitBtn2->setText(QStringLiteral("Zamknij"));
    BitBtn2->setDefault(true);
    Label2->setText(QStringLiteral("Port %1 podano w wierszu poleceń (opcja --port) i obowiązuje on do "
                                   "zamknięcia programu. Port z tego okna działa przy uruchomieniu bez tej opcji.")
                        .arg(current));
    BitBtn2->setFocus();
  } else {
    connect(Edit1, &QLineEdit::textChanged, this, &TFPort::Check);
    // The edit got its text before the signal was connected, so the first check has to be made by
    // hand.
    Check();
    Edit1->selectAll();
    Edit1->setFocus();
  }
}

std::optional<std::uint16_t> PortFromText(const QString& text) {
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  // Compares with the ASCII digits, so signs, spaces and digits of other scripts are refused. With
  // five digits at most toInt cannot overflow: "00997" gives 997, while "65536" gets as far as the
  // range test and fails there.
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const int value = text.toInt();
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> TFPort::Chosen() const { return PortFromText(Edit1->text()); }

void TFPort::Check() {
  const bool valid = Chosen().has_value();
  BitBtn1->setEnabled(valid);
  Label2->setText(valid ? ChangeText() : QStringLiteral("Port musi być liczbą od 1 do 65535."));
}

void TFPort::accept() {
  // Neither a locked port nor a text that is no port is confirmed, however
  // the dialog is asked to.
  if (locked_ || !Chosen()) return;
  QDialog::accept();
}

std::unique_ptr<TFPort> TFPort::Open(QWidget* owner, std::uint16_t current, bool givenOnCommandLine,
                                     std::function<void(std::optional<std::uint16_t>)> chosen) {
  auto dialog = std::make_unique<TFPort>(owner, current, givenOnCommandLine);
  TFPort* open = dialog.get();
  // The dialog is its own connection context, so the callback goes when it does. It reads the edit
  // while the dialog still exists, and every result but Accepted is reported as none.
  connect(open, &QDialog::finished, open, [open, chosen = std::move(chosen)](int result) {
    if (chosen) chosen(result == QDialog::Accepted ? open->Chosen() : std::nullopt);
  });
  open->open();
  return dialog;
}

void TFPort::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as after minimising; the window then
  // stays where the user put it.
  if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace tavik
