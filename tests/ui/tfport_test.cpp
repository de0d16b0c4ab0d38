// The dialog of "Połączenie › Port...": its Polish texts, the keyboard, the
// bounds of a port, and the locked form for a port given by --port.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/tfport.h"
#include "wait_until.h"

namespace tavik {
namespace {

// Runs act on the dialog as soon as exec() shows it, then makes sure that it
// is closed; what Ask returned and whether act ran.
struct DialogRun {
  // Stays false when no visible TFPort became the active modal widget; act has not run then, so a
  // test checks this before it trusts the rest.
  bool opened = false;
  // Read after act and one round of event processing but before the forced close, so it tells
  // whether act by itself closed the dialog.
  bool openAfterAct = false;
  // Empty for a cancelled dialog, and also as long as the callback has not come.
  std::optional<std::uint16_t> port;
};

// The probe is a zero-interval timer armed before Open, so it runs from whichever event loop turns
// next, be it inside Open or in the wait below. It finds the dialog through activeModalWidget,
// because the pointer Open returns may not be there yet when act has to run.
DialogRun AskWith(std::uint16_t current, bool locked, const std::function<void(TFPort&)>& act) {
  DialogRun run;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TFPort*>(QApplication::activeModalWidget());
    // Too early: the timer keeps running and looks again at its next timeout.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Stopped before act, since act and processEvents below may turn the event loop; a timer still
    // running would then call act a second time on the same dialog.
    timer.stop();
    run.opened = true;
    act(*dialog);
    // Lets whatever act left queued be handled before the visibility is read.
    QApplication::processEvents();
    run.openAfterAct = dialog->isVisible();
    // Without this a dialog that refused its input would stay open, the callback would not come
    // and the wait below would run out. Rejected makes the refused cases end with no port.
    if (dialog->isVisible()) dialog->done(QDialog::Rejected);
  });
  timer.start();
  // Kept apart from run.port, because a cancelled dialog also hands over an empty port and could
  // not be told from a callback that never came.
  bool closed = false;
  // The pointer owns the dialog and has to outlive the wait. It is declared after run, timer and
  // closed, so it is destroyed before the locals that the callback holds by reference.
  const std::unique_ptr<TFPort> dialog = TFPort::Open(nullptr, current, locked, [&](std::optional<std::uint16_t> port) {
    run.port = port;
    closed = true;
  });
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
  // DialogRun does not allow.
  EXPECT_TRUE(test::WaitUntil([&] { return closed; }));
  return run;
}

// Sends real key events, so the edit's own refusal of characters and its read-only state apply,
// which setText would go round. While the old text is still selected, the first accepted key
// replaces it.
void Type(TFPort& d, const char* text) { QTest::keyClicks(d.Edit1, QString::fromLatin1(text)); }
void Enter(TFPort& d) { QTest::keyClick(d.Edit1, Qt::Key_Return); }
void ClearEdit(TFPort& d) {
  d.Edit1->selectAll();
  QTest::keyClick(d.Edit1, Qt::Key_Backspace);
}

TEST(TFPort, ShowsItsPolishTextsAndTheCurrentPortReadyToBeTypedOver) {
  TFPort dialog(nullptr, 997, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Port gry"));
  EXPECT_EQ(dialog.Label1->text(), QStringLiteral("&Port gry (1–65535, domyślnie 997):"));
  // The buddy is what makes the "&P" of the label a shortcut to the edit.
  EXPECT_EQ(dialog.Label1->buddy(), dialog.Edit1);
  EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("997"));
  // The whole text has to be selected, or typing 5997 would add to 997 instead of replacing it;
  // the tests below that only call Type rely on this.
  EXPECT_EQ(dialog.Edit1->selectedText(), QStringLiteral("997"));
  EXPECT_EQ(dialog.focusWidget(), dialog.Edit1);
  EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("OK"));
  EXPECT_EQ(dialog.BitBtn2->text(), QStringLiteral("Anuluj"));
  EXPECT_TRUE(dialog.BitBtn1->isEnabled());
  EXPECT_TRUE(dialog.BitBtn1->isDefault());
  EXPECT_TRUE(dialog.Label2->text().contains(QStringLiteral("Obaj gracze muszą mieć ten sam port")))
      << dialog.Label2->text().toStdString();
  EXPECT_TRUE(dialog.Label2->text().contains(QStringLiteral("przenosi się na nowy port")));
  // Nothing of it is cut off: every text fits where it stands.
  for (QLabel* label : {dialog.Label1, dialog.Label2}) {
    SCOPED_TRACE(label->objectName().toStdString());
    // heightForWidth gives the height the text needs when wrapped at the label's present width; a
    // smaller label would lose its last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_TRUE(dialog.rect().contains(label->geometry()));
  }
  for (QPushButton* b : {dialog.BitBtn1, dialog.BitBtn2}) EXPECT_TRUE(dialog.rect().contains(b->geometry()));
}

TEST(TFPort, TheKeyboardChoosesAPortAndOnlyAPortIsConfirmed) {
  struct Case {
    const char* what;
    std::function<void(TFPort&)> act;
    std::optional<std::uint16_t> port;  // what Ask gives; none: cancelled
    bool openAfterAct;                  // the act did not close the dialog
  };
  // Each row starts from 997, fully selected. Confirmed and cancelled rows both close the dialog,
  // so the port tells them apart. In the refused rows the dialog stays open and the empty port
  // comes from the forced close in AskWith.
  const std::vector<Case> cases = {
      {"a port typed over the selection, Enter", [](TFPort& d) { Type(d, "5997"); Enter(d); }, 5997, false},
      {"Enter at once keeps the port", [](TFPort& d) { Enter(d); }, 997, false},
      {"keypad Enter", [](TFPort& d) { Type(d, "2000"); QTest::keyClick(d.Edit1, Qt::Key_Enter, Qt::KeypadModifier); },
       2000, false},
      {"the lowest port", [](TFPort& d) { Type(d, "1"); Enter(d); }, 1, false},
      {"the highest port", [](TFPort& d) { Type(d, "65535"); Enter(d); }, 65535, false},
      {"leading zeros", [](TFPort& d) { Type(d, "00080"); Enter(d); }, 80, false},
      {"OK with the mouse", [](TFPort& d) { Type(d, "4000"); QTest::mouseClick(d.BitBtn1, Qt::LeftButton); }, 4000,
       false},
      {"Tab to OK, space", [](TFPort& d) {
         Type(d, "4001");
         QTest::keyClick(d.Edit1, Qt::Key_Tab);
         // Sent straight to BitBtn1, wherever the focus went; the order of the Tab stops is
         // checked in a test of its own below.
         QTest::keyClick(d.BitBtn1, Qt::Key_Space);
       },
       4001, false},
      {"Escape", [](TFPort& d) { Type(d, "5997"); QTest::keyClick(d.Edit1, Qt::Key_Escape); }, std::nullopt, false},
      {"Anuluj", [](TFPort& d) { Type(d, "5997"); QTest::mouseClick(d.BitBtn2, Qt::LeftButton); }, std::nullopt,
       false},
      {"the close box", [](TFPort& d) { Type(d, "5997"); d.close(); }, std::nullopt, false},
      // Refused: Enter leaves the dialog open.
      {"0", [](TFPort& d) { Type(d, "0"); Enter(d); }, std::nullopt, true},
      {"65536", [](TFPort& d) { Type(d, "65536"); Enter(d); }, std::nullopt, true},
      {"99999", [](TFPort& d) { Type(d, "99999"); Enter(d); }, std::nullopt, true},
      {"nothing", [](TFPort& d) { ClearEdit(d); Enter(d); }, std::nullopt, true},
      {"asked to accept with no port", [](TFPort& d) { ClearEdit(d); d.accept(); }, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DialogRun run = AskWith(997, false, c.act);
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.openAfterAct, c.openAfterAct);
    EXPECT_EQ(run.port, c.port);
  }
}

// What cannot be a port cannot be typed; what is typed out of bounds is
// named, with OK off until it is a port again.
TEST(TFPort, TheEditTakesDigitsOnlyAndSaysWhatIsWrong) {
  struct Case {
    const char* typed;
    const char* shown;  // the edit's text after typing over the selection (refused keys leave it)
    bool valid;
  };
  // Keys are judged one at a time: in "59a97" the "a" is dropped and the digits around it stay,
  // and in "123456" the sixth digit finds no room. "65536" has only five digits, so it can be
  // typed and is refused by its value.
  const std::vector<Case> cases = {
      {"5997", "5997", true},  {"abc", "997", true},    {"59a97", "5997", true}, {"-1", "1", true},
      {" 80", "80", true},     {"123456", "12345", true}, {"0", "0", false}, {"65536", "65536", false},
      {"1.5", "15", true},     {"+7", "7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new dialog for each row, so that every text is typed over a selected 997.
    TFPort dialog(nullptr, 997, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Type(dialog, c.typed);
    EXPECT_EQ(dialog.Edit1->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(dialog.BitBtn1->isEnabled(), c.valid);
    EXPECT_EQ(dialog.Chosen().has_value(), c.valid);
    // Compares two truths: the message stands there exactly when the port is invalid, so it must
    // also be absent for a good one.
    EXPECT_EQ(dialog.Label2->text() == QStringLiteral("Port musi być liczbą od 1 do 65535."), !c.valid)
        << dialog.Label2->text().toStdString();
  }
  // Put right, it is a port again.
  TFPort dialog(nullptr, 997, false);
  dialog.show();
  Type(dialog, "0");
  ASSERT_FALSE(dialog.BitBtn1->isEnabled());
  // Nothing is selected any more, so the 7 goes after the 0 and the edit holds "07", which reads
  // as 7.
  Type(dialog, "7");
  EXPECT_TRUE(dialog.BitBtn1->isEnabled());
  EXPECT_EQ(dialog.Chosen(), std::optional<std::uint16_t>(7));
}

TEST(TFPort, TabGoesThroughEditOkAnulujAndAltPBringsBackTheEdit) {
  std::vector<QString> focus;
  bool editAfterAltP = false;
  AskWith(997, false, [&](TFPort& d) {
    // The name is noted before Tab is pressed, so the first entry is where the focus stood when
    // the dialog opened.
    for (int k = 0; k < 3; ++k) {
      QWidget* f = d.focusWidget();
      focus.push_back(f ? f->objectName() : QString());
      QTest::keyClick(f ? f : &d, Qt::Key_Tab);
    }
    QTest::keyClick(d.focusWidget(), Qt::Key_P, Qt::AltModifier);
    editAfterAltP = d.focusWidget() == d.Edit1;
    QTest::keyClick(d.Edit1, Qt::Key_Escape);
  });
  EXPECT_EQ(focus, (std::vector<QString>{QStringLiteral("Edit1"), QStringLiteral("BitBtn1"),
                                         QStringLiteral("BitBtn2")}));
  EXPECT_TRUE(editAfterAltP);
}

// A port given by --port: shown, said to come from the command line, not
// changed here.
TEST(TFPort, APortFromTheCommandLineIsShownAndNotChanged) {
  // Copied out by the lambda, since the dialog is destroyed when AskWith returns. The two flags
  // start at the values the checks below refuse, so a lambda that never ran cannot pass.
  QString note;
  bool readOnly = false;
  bool okShown = true;
  QString closeText;
  QString textAfterTyping;
  const DialogRun run = AskWith(5997, true, [&](TFPort& d) {
    note = d.Label2->text();
    readOnly = d.Edit1->isReadOnly();
    okShown = d.BitBtn1->isVisible();
    closeText = d.BitBtn2->text();
    d.Edit1->setFocus();
    Type(d, "4000");
    textAfterTyping = d.Edit1->text();
    d.accept();  // however it is asked, nothing is confirmed
    QApplication::processEvents();
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.Edit1, Qt::Key_Return);  // "Zamknij", the default
  });
  EXPECT_TRUE(run.opened);
  EXPECT_FALSE(run.openAfterAct);
  EXPECT_EQ(run.port, std::nullopt);
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(okShown);
  EXPECT_EQ(closeText, QStringLiteral("Zamknij"));
  EXPECT_EQ(textAfterTyping, QStringLiteral("5997"));
  EXPECT_TRUE(note.contains(QStringLiteral("Port 5997 podano w wierszu poleceń (opcja --port)"))) << note.toStdString();
}

TEST(PortFromText, TakesDecimalPortsOnly) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  // At most five digits, read as decimal: "00997" is 997, while "000997" is refused for its length
  // though its value would fit. Signs, spaces and the hexadecimal and exponent forms are refused
  // too.
  const std::vector<Case> cases = {
      {"997", 997},       {"1", 1},          {"65535", 65535},      {"00997", 997},      {"0", std::nullopt},
      {"65536", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt}, {"+5", std::nullopt}, {" 5", std::nullopt},
      {"5 ", std::nullopt}, {"0x10", std::nullopt}, {"1e3", std::nullopt}, {"000997", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Called without a dialog, so texts that the edit would not let anyone type are reached as
    // well.
    EXPECT_EQ(PortFromText(QString::fromLatin1(c.text)), c.port);
  }
  // Digits of other scripts are not ours.
  EXPECT_EQ(PortFromText(QStringLiteral("٩٩٧")), std::nullopt);
}

}  // namespace
}  // namespace tavik
