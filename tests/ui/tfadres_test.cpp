// "Mój adres...": the choice and order of the addresses a friend is given,
// and the dialog that lists them, used with the mouse and with the keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/reach_addresses.h"
#include "wait_until.h"
#include "ui/tfadres.h"

namespace tavik {
namespace {

// Parses a numeric address as QHostAddress does, scope included ("fe80::1%eth0"). The flag marks
// an address as temporary; the ordering of global IPv6 addresses depends on it.
LocalAddress At(const char* text, bool temporary = false) { return {QHostAddress(QString::fromLatin1(text)), temporary}; }

// A successful router answer. The port is the one opened on the router, which need not be the port
// the program listens on. The last field is the ready-made text that RouterNote hands back.
RouterMapping Mapped(const char* address, std::uint16_t port) {
  return {RouterMapping::State::Mapped, QString::fromLatin1(address), port,
          QStringLiteral("przekierowano port %1 na routerze %2").arg(port).arg(QString::fromLatin1(address))};
}

// Keeps the order and any repeats, so comparing the result with a list checks order, absence and
// duplicates at once.
QStringList AddressesOf(const std::vector<ReachLine>& lines) {
  QStringList out;
  for (const ReachLine& line : lines) out << line.address;
  return out;
}

TEST(ReachLines, OrdersWhatAFriendCanCallBestFirst) {
  struct Case {
    const char* name;
    std::vector<LocalAddress> addresses;
    std::optional<RouterMapping> router;
    QStringList expected;
  };
  // Several cases give the addresses in an order other than the expected one, so a function that
  // merely kept the input order would fail them.
  const std::vector<Case> cases = {
      {"a home computer behind a mapping router: the router's address first, the LAN one after",
       {At("127.0.0.1"), At("192.168.77.2"), At("::1"), At("fe80::1%eth0")},
       Mapped("11.22.33.1", 997),
       {"11.22.33.1:997", "192.168.77.2:997"}},
      {"the router's own port, where it mapped another",
       {At("192.168.1.5")},
       Mapped("11.22.33.1", 41997),
       {"11.22.33.1:41997", "192.168.1.5:997"}},
      {"global IPv6 before every IPv4; ULA after the LAN IPv4; link-local never",
       {At("10.0.0.7"), At("fd12:3456::7"), At("fe80::abcd"), At("2001:db8::5"), At("::1"), At("127.0.0.1")},
       std::nullopt,
       {"[2001:db8::5]:997", "10.0.0.7:997", "[fd12:3456::7]:997"}},
      {"a stable global IPv6 before the temporary one the system swaps every few hours",
       {At("2001:db8::aaaa", true), At("2001:db8::5")},
       std::nullopt,
       {"[2001:db8::5]:997", "[2001:db8::aaaa]:997"}},
      {"a public IPv4 before the private ranges, and those before a link-local one",
       {At("169.254.10.1"), At("172.16.0.9"), At("100.64.1.2"), At("84.10.20.30"), At("192.168.0.3")},
       std::nullopt,
       {"84.10.20.30:997", "172.16.0.9:997", "100.64.1.2:997", "192.168.0.3:997", "169.254.10.1:997"}},
      {"172.32/12 is no private range",
       {At("172.32.0.1"), At("172.31.255.1")},
       std::nullopt,
       {"172.32.0.1:997", "172.31.255.1:997"}},
      {"a machine with loopback alone offers it, IPv4 and IPv6",
       {At("127.0.0.1"), At("::1"), At("fe80::1")},
       std::nullopt,
       {"127.0.0.1:997", "[::1]:997"}},
      {"a router asked but not mapping adds nothing",
       {At("192.168.1.5")},
       RouterMapping{RouterMapping::State::Failed, QString(), 0, QStringLiteral("router nie odpowiedział")},
       {"192.168.1.5:997"}},
      {"a router that says mapped without a port or address adds nothing",
       {At("192.168.1.5")},
       RouterMapping{RouterMapping::State::Mapped, QStringLiteral("11.22.33.1"), 0, QString()},
       {"192.168.1.5:997"}},
      {"one address on two interfaces, and the router's address on one of them, once",
       {At("84.10.20.30"), At("84.10.20.30"), At("192.168.1.5")},
       Mapped("84.10.20.30", 997),
       {"84.10.20.30:997", "192.168.1.5:997"}},
      {"an IPv4 address in its IPv6 form is an IPv4 address",
       {At("::ffff:192.168.1.5")},
       std::nullopt,
       {"192.168.1.5:997"}},
      {"multicast, unspecified and site-local are never offered",
       {At("0.0.0.0"), At("224.0.0.1"), At("ff02::1"), At("::"), At("fec0::1"), At("192.168.1.5")},
       std::nullopt,
       {"192.168.1.5:997"}},
      {"nothing at all", {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddressesOf(ReachLines(c.addresses, c.router, 997)), c.expected);
  }
}

TEST(ReachLines, EveryLineSaysWhatItIsInPolish) {
  // The listening port 5997 differs from the mapped 997, so a line built with the wrong one of the
  // two shows up. The LAN address is given first but has to come fourth, after the router, the
  // global IPv6 and the public IPv4.
  const std::vector<ReachLine> lines =
      ReachLines({At("192.168.1.5"), At("2001:db8::5"), At("84.10.20.30"), At("fd00::1")}, Mapped("11.22.33.1", 997), 5997);
  // An assertion that stops the test, since the lines below index up to lines[4].
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].note, QStringLiteral("przez router, z internetu"));
  EXPECT_EQ(lines[1].note, QStringLiteral("IPv6, z internetu"));
  EXPECT_EQ(lines[1].address, QStringLiteral("[2001:db8::5]:5997"));
  EXPECT_EQ(lines[2].note, QStringLiteral("IPv4, z internetu"));
  EXPECT_EQ(lines[3].note, QStringLiteral("sieć lokalna"));
  EXPECT_EQ(lines[4].note, QStringLiteral("sieć lokalna, IPv6"));
}

TEST(ReachLines, TheRouterIsSpokenOfOnlyWhenItWasAsked) {
  // No value means the router was never asked, which is not the same as a router answer in its
  // default state: the first gives an empty note, the second says that forwarding is turned off.
  EXPECT_EQ(RouterNote(std::nullopt), QString());
  EXPECT_EQ(RouterNote(RouterMapping{}), QStringLiteral("przekierowanie portu wyłączone"));
  EXPECT_EQ(RouterNote(Mapped("11.22.33.1", 997)), QStringLiteral("przekierowano port 997 na routerze 11.22.33.1"));
  EXPECT_EQ(RouterNote(RouterMapping{RouterMapping::State::Failed, {}, 0, QStringLiteral("router odmówił")}),
            QStringLiteral("router odmówił"));
}

TEST(ReachLines, TheSystemsAddressesIncludeLoopback) {
  // Every Linux machine has lo up; the list is never empty because of it.
  bool loopback = false;
  // Looks for loopback among all the addresses, because neither their order nor their number is
  // known on the machine running the test.
  for (const LocalAddress& a : SystemAddresses()) loopback = loopback || a.address.isLoopback();
  EXPECT_TRUE(loopback);
  EXPECT_FALSE(ReachLines(SystemAddresses(), std::nullopt, 997).empty());
}

// ------------------------------------------------------------- the dialog

// A dialog over fixed addresses, a router answer and a code that the test
// changes.
struct Fixture {
  // The LAN address stands before the global IPv6 one, so the dialog has to reorder them. Loopback
  // is left out when there are others, hence two lines without a router and three with one.
  std::vector<LocalAddress> addresses = {At("192.168.77.2"), At("2001:db8::5"), At("127.0.0.1")};
  std::optional<RouterMapping> router;
  QString code;
  // Numbers the codes made, so each differs from the last and can be foretold: KOD1ABCD, then
  // KOD2ABCD.
  int codesMade = 0;

  // The functions capture this and read the fields at each call, so a test changes a field and the
  // dialog sees it the next time it asks. The fixture must therefore outlive the dialog and stay
  // where it is: declare it first.
  TFAdres::Sources Sources(bool withCode = true) {
    TFAdres::Sources s;
    s.addresses = [this] { return addresses; };
    s.router = [this] { return router; };
    s.port = [] { return std::uint16_t{997}; };
    // Without a code the three functions stay empty, and the dialog then hides its check box and
    // the button that renews the code.
    if (withCode) {
      s.inviteCode = [this] { return code; };
      s.setInviteCode = [this](const QString& c) { code = c; };
      s.newInviteCode = [this] { return QStringLiteral("KOD%1ABCD").arg(++codesMade); };
    }
    return s;
  }
};

// The text as shown, note included. What gets copied is the bare address, kept in the item's
// Qt::UserRole data.
QStringList ListLines(const TFAdres& dialog) {
  QStringList out;
  for (int i = 0; i < dialog.ListBox1->count(); ++i) out << dialog.ListBox1->item(i)->text();
  return out;
}

TEST(TFAdres, ListsTheAddressesAndCopiesTheChosenOne) {
  Fixture f;
  f.router = Mapped("11.22.33.1", 997);
  TFAdres dialog(f.Sources(false));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mój adres"));
  EXPECT_EQ(ListLines(dialog), (QStringList{QStringLiteral("11.22.33.1:997   (przez router, z internetu)"),
                                            QStringLiteral("[2001:db8::5]:997   (IPv6, z internetu)"),
                                            QStringLiteral("192.168.77.2:997   (sieć lokalna)")}));
  EXPECT_EQ(dialog.Label2->text(), QStringLiteral("Router: przekierowano port 997 na routerze 11.22.33.1"));
  // Without a code to show, nothing is said of one.
  EXPECT_TRUE(dialog.CheckBox1->isHidden());
  EXPECT_TRUE(dialog.BitBtn3->isHidden());

  // A known text beforehand, so that the check below cannot pass on something left from earlier.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // The second line, not the first, so that copying the best address regardless of the choice
  // would fail.
  dialog.ListBox1->setCurrentRow(1);
  QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[2001:db8::5]:997"));
  EXPECT_EQ(dialog.Label4->text(), QStringLiteral("Skopiowano: [2001:db8::5]:997"));
}

TEST(TFAdres, RefreshShowsTheRoutersNewAnswerAndKeepsTheChoice) {
  Fixture f;
  f.router = RouterMapping{};  // turned off
  TFAdres dialog(f.Sources(false));
  EXPECT_EQ(dialog.Label2->text(), QStringLiteral("Router: przekierowanie portu wyłączone"));
  // Two lines, as loopback is not listed beside other addresses; row 1 has to exist before it is
  // chosen.
  ASSERT_EQ(dialog.ListBox1->count(), 2);
  dialog.ListBox1->setCurrentRow(1);  // 192.168.77.2

  f.router = Mapped("11.22.33.1", 997);
  dialog.Refresh();
  ASSERT_EQ(dialog.ListBox1->count(), 3);
  EXPECT_EQ(dialog.ListBox1->item(0)->data(Qt::UserRole).toString(), QStringLiteral("11.22.33.1:997"));
  EXPECT_EQ(dialog.ChosenText(), QStringLiteral("192.168.77.2:997"));

  // No answer given at all: the router is not spoken of.
  f.router.reset();
  dialog.Refresh();
  EXPECT_EQ(dialog.Label2->text(), QString());
  EXPECT_EQ(dialog.ListBox1->count(), 2);
}

TEST(TFAdres, TheInviteCodeIsTurnedOnShownCopiedRenewedAndTurnedOff) {
  Fixture f;
  TFAdres dialog(f.Sources());
  EXPECT_FALSE(dialog.CheckBox1->isChecked());
  EXPECT_FALSE(dialog.BitBtn3->isEnabled());
  EXPECT_EQ(dialog.Label3->text(), QStringLiteral("każdy może się połączyć"));
  EXPECT_EQ(dialog.ChosenText(), QStringLiteral("[2001:db8::5]:997"));

  // A check box takes clicks only on its indicator and label, and the default point, the widget's
  // centre, may lie past them. Five pixels from the left edge hits the indicator.
  QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {}, QPoint(5, dialog.CheckBox1->height() / 2));
  EXPECT_EQ(f.code, QStringLiteral("KOD1ABCD"));
  EXPECT_TRUE(dialog.CheckBox1->isChecked());
  EXPECT_EQ(dialog.Label3->text(), QStringLiteral("Kod: KOD1ABCD"));
  QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
  // The code follows the address after a "#", so one pasted text carries both.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[2001:db8::5]:997#KOD1ABCD"));

  QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
  // Renewing replaces the stored code at once, and the chosen text follows without a call to
  // Refresh.
  EXPECT_EQ(f.code, QStringLiteral("KOD2ABCD"));
  EXPECT_EQ(dialog.ChosenText(), QStringLiteral("[2001:db8::5]:997#KOD2ABCD"));

  QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {}, QPoint(5, dialog.CheckBox1->height() / 2));
  // An empty string is how "no code" is stored; the address then loses its "#" part as well.
  EXPECT_EQ(f.code, QString());
  EXPECT_EQ(dialog.ChosenText(), QStringLiteral("[2001:db8::5]:997"));
}

TEST(TFAdres, NewInviteCodesAreEightUnambiguousCharacters) {
  const QString a = NewInviteCode(), b = NewInviteCode();
  for (const QString& code : {a, b}) {
    ASSERT_EQ(code.size(), 8);
    for (QChar c : code) EXPECT_TRUE(QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").contains(c)) << code.toStdString();
  }
  // 40 bits each: two equal ones would mean no randomness at all.
  EXPECT_NE(a, b);
}

// Runs steps, in order, on the dialog while its exec() loop runs; each step
// after the loop has had a turn.
struct Keyboard {
  std::vector<std::function<void(TFAdres&)>> steps;
  // The index of the next step, and so also the number of steps started.
  std::size_t done = 0;
};

TEST(TFAdres, WorksWithTheKeyboardAlone) {
  Fixture f;
  // The test before may have left this same address on the clipboard, which would hide an Enter
  // that copies nothing.
  QGuiApplication::clipboard()->clear();
  Keyboard k;
  // What the clipboard held after each of the three copying steps, compared as a whole at the end.
  std::vector<QString> clipboard;
  TFAdres* seen = nullptr;
  k.steps = {
      [&](TFAdres& d) {
        // The list has the focus, on the best line.
        seen = &d;
        d.activateWindow();
        // Without an active window there is no focus widget, so the focus can be checked only
        // after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.ListBox1);
        EXPECT_EQ(d.ListBox1->currentRow(), 0);
        QTest::keyClick(d.ListBox1, Qt::Key_Return);
        clipboard.push_back(QGuiApplication::clipboard()->text());
      },
      [&](TFAdres& d) {
        QTest::keyClick(d.ListBox1, Qt::Key_Down);
        // Copies through the button's mnemonic instead of Enter. The wait can end because row 1
        // holds another address than the one copied in the step before.
        QTest::keyClick(d.ListBox1, Qt::Key_K, Qt::AltModifier);
        // A mnemonic presses its button as a click shown on the screen,
        // which ends a moment later.
        EXPECT_TRUE(test::WaitUntil([&] { return QGuiApplication::clipboard()->text() != clipboard.back(); }));
        clipboard.push_back(QGuiApplication::clipboard()->text());
      },
      [&](TFAdres& d) {
        // Alt+W turns the code on, the focus goes back to the list with
        // Alt+A, and Enter copies the address with it.
        QTest::keyClick(&d, Qt::Key_W, Qt::AltModifier);
        EXPECT_TRUE(test::WaitUntil([&] { return !f.code.isEmpty(); }));
        QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), d.ListBox1);
        QTest::keyClick(d.ListBox1, Qt::Key_Return);
        clipboard.push_back(QGuiApplication::clipboard()->text());
      },
      [&](TFAdres& d) { QTest::keyClick(d.ListBox1, Qt::Key_Escape); },
  };
  QTimer tick;
  tick.setInterval(0);
  // With an interval of 0 the timer fires on each turn of the event loop and starts at most one
  // step, so the events a step causes can be handled before the next.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TFAdres*>(QApplication::activeModalWidget());
    // Waits until the dialog is up, and does nothing more once the last step has been started.
    if (dialog == nullptr || !dialog->isVisible() || k.done == k.steps.size()) return;
    // The index moves on before the step runs, so a step that itself turns the event loop is not
    // started twice.
    k.steps[k.done++](*dialog);
  });
  tick.start();
  bool closed = false;
  // Declared after the fixture and the flag its functions refer to, so it is destroyed before
  // them.
  const std::unique_ptr<TFAdres> dialog = TFAdres::Open(nullptr, f.Sources(), [&] { closed = true; });
  EXPECT_TRUE(test::WaitUntil([&] { return closed; }));
  tick.stop();
  // Escape closed it, after every step ran.
  EXPECT_EQ(k.done, k.steps.size());
  // Set by the first step, so null would mean that no step ever reached the dialog.
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(clipboard, (std::vector<QString>{QStringLiteral("[2001:db8::5]:997"), QStringLiteral("192.168.77.2:997"),
                                             QStringLiteral("192.168.77.2:997#KOD1ABCD")}));
  // Closing with Escape does not undo the code turned on in the dialog: it took effect when Alt+W
  // was pressed.
  EXPECT_EQ(f.code, QStringLiteral("KOD1ABCD"));
}

}  // namespace
}  // namespace tavik
