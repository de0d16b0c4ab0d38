/*
 * Builds a small fixed-size prompt and reports its outcome through one callback. Both buttons and
 * the close box end in QDialog's finished signal, whose result code Open turns into the typed text
 * or none.
 */
#include "ui/tfpodaj.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "qt_text/qt_text.h"
#include "ui/dialog_parts.h"
#include "ui/fonts.h"

namespace tavik {

TFPodaj::TFPodaj(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FPodaj"));
  setWindowTitle(QStringLiteral("Podaj docelowy adres IP lub nazwę hosta"));
  setFont(UiFont(11));
  setFixedSize(241, 91);

  // Created in the tab order: the edit, "Połącz", "Anuluj".
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // Spans x 32 to 209, flush with BitBtn2's right edge (136 + 73), leaving 32 pixels on either
  // side of the 241.
  Edit1->setGeometry(32, 16, 177, 21);

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("Połącz"), QStringLiteral("glyph_tick.png"),
                       QRect(32, 48, 73, 25));
  BitBtn1->setDefault(true);  // Enter in the edit presses it
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Anuluj"),
                       QStringLiteral("glyph_cross.png"), QRect(136, 48, 73, 25));

  setTabOrder(Edit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  Edit1->setFocus();

  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &TFPodaj::BitBtn2Click);
}

void TFPodaj::BitBtn2Click() { done(kAbort); }

void TFPodaj::keyPressEvent(QKeyEvent* event) {
  // Escape neither cancels nor closes the prompt.
  if (event->matches(QKeySequence::Cancel)) {
    // Returning here keeps the key from QDialog's own handler, which would reject the dialog.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

std::unique_ptr<TFPodaj> TFPodaj::Open(QWidget* owner, std::function<void(std::optional<std::string>)> answered) {
  auto prompt = std::make_unique<TFPodaj>(owner);
  TFPodaj* open = prompt.get();
  // Connected before open() so that no result is missed; the lambda reads Edit1, so the prompt
  // must still exist when it runs.
  connect(open, &QDialog::finished, open, [open, answered = std::move(answered)](int result) {
    if (!answered) return;
    if (result != QDialog::Accepted) {
      answered(std::nullopt);
      return;
    }
    // An empty edit gives an empty string, distinct from none.
    answered(Cp1250FromQString(open->Edit1->text()));
  });
  open->open();
  return prompt;
}

void TFPodaj::showEvent(QShowEvent* event) {
  // Spontaneous shows, such as restoring a minimised window, leave the position alone.
  QDialog::showEvent(event);
  // Here the window exists and its frame is known, so the frame is centred.
  if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace tavik
