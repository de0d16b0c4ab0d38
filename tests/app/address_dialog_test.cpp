// "Połączenie › Mój adres..." in the whole program: the port it names, the
// router's answer shown and refreshed while it is open, and the invite code
// kept in the settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QAction>

#include <functional>
#include <memory>
#include <vector>

#include "app/tavik_app.h"
#include "temp_dir.h"
#include "ui/tfadres.h"
#include "ui/tfinfo.h"
#include "ui/tfport.h"
#include "ui/tforma.h"
#include "wait_until.h"

namespace tavik {
namespace {

TEST(AddressDialog, OpensFromTheMenuWithThePortAndFollowsTheRouter) {
  test::TempDir dir;
  TavikApp app(AppSettings{5997, 5997, dir.Path()});
  app.SetInviteCode(QStringLiteral("K7QH3MZP"));
  bool ran = false;
  QStringList before, after;
  QString routerBefore, routerAfter, code;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TFAdres*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible() || ran) return;
    ran = true;
    EXPECT_EQ(app.AddressDialog(), dialog);
    for (int i = 0; i < dialog->ListBox1->count(); ++i) before << dialog->ListBox1->item(i)->data(Qt::UserRole).toString();
    routerBefore = dialog->Label2->text();
    code = dialog->Label3->text();
    app.ShowRouterMapping({RouterMapping::State::Mapped, QStringLiteral("11.22.33.1"), 997,
                           QStringLiteral("przekierowano port 997 na routerze 11.22.33.1")});
    for (int i = 0; i < dialog->ListBox1->count(); ++i) after << dialog->ListBox1->item(i)->data(Qt::UserRole).toString();
    routerAfter = dialog->Label2->text();
    QTest::keyClick(dialog->ListBox1, Qt::Key_Escape);
  });
  tick.start();
  // The dialog opens modal to the window and the command returns at once.
  app.Window().Mojadres->trigger();
  EXPECT_NE(app.AddressDialog(), nullptr);
  EXPECT_TRUE(test::WaitUntil([&] { return ran && app.AddressDialog() == nullptr; }, 30000));
  tick.stop();
  ASSERT_TRUE(ran);
  EXPECT_EQ(app.AddressDialog(), nullptr);
  // Not listening yet: the port the waiting role would listen on.
  ASSERT_FALSE(before.isEmpty());
  for (const QString& line : before) EXPECT_TRUE(line.endsWith(QStringLiteral(":5997"))) << line.toStdString();
  EXPECT_EQ(routerBefore, QStringLiteral("Router: przekierowanie portu wyłączone"));
  EXPECT_EQ(code, QStringLiteral("Kod: K7QH3MZP"));
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[0], QStringLiteral("11.22.33.1:997"));
  EXPECT_EQ(routerAfter, QStringLiteral("Router: przekierowano port 997 na routerze 11.22.33.1"));
}

TEST(AddressDialog, TheInviteCodeIsRememberedInTheSettings) {
  test::TempDir dir;
  const QString file = QString::fromStdString(dir.File("tavik.conf"));
  {
    QSettings preferences(file, QSettings::IniFormat);
    preferences.setValue(QStringLiteral("network/inviteCode"), QStringLiteral("k7qh3mzp"));
    TavikApp app(AppSettings{0, 997, dir.Path(), &preferences});
    EXPECT_EQ(app.InviteCode(), QStringLiteral("K7QH3MZP"));
    app.SetInviteCode(QStringLiteral("ABCDEFGH"));
  }
  {
    QSettings preferences(file, QSettings::IniFormat);
    TavikApp app(AppSettings{0, 997, dir.Path(), &preferences});
    EXPECT_EQ(app.InviteCode(), QStringLiteral("ABCDEFGH"));
    app.SetInviteCode(QString());
    EXPECT_FALSE(preferences.contains(QStringLiteral("network/inviteCode")));
  }
  {
    // A settings file that may not be written keeps its code.
    QSettings preferences(file, QSettings::IniFormat);
    preferences.setValue(QStringLiteral("network/inviteCode"), QStringLiteral("ABCDEFGH"));
    AppSettings settings{0, 997, dir.Path(), &preferences};
    settings.preferencesMaySave = [] { return false; };
    TavikApp app(settings);
    app.SetInviteCode(QStringLiteral("K7QH3MZP"));
    EXPECT_EQ(app.InviteCode(), QStringLiteral("K7QH3MZP"));
    EXPECT_EQ(preferences.value(QStringLiteral("network/inviteCode")).toString(), QStringLiteral("ABCDEFGH"));
  }
}

// The menu commands' dialogs open modal to the main window, run no loop of
// their own and return at once; what they choose takes effect when they
// close. A second trigger while one is open opens no second one.
TEST(MenuDialogs, OpenModalToTheWindowAndActWhenClosed) {
  struct Row {
    const char* name;
    std::function<QAction*(TForma&)> item;
    const char* className;
    std::function<void(QWidget*)> close;
    std::function<bool(TavikApp&)> effect;  // true once the close took effect
  };
  const std::vector<Row> rows = {
      {"Port...", [](TForma& w) { return w.Port; }, "tavik::TFPort",
       [](QWidget* d) {
         auto* port = qobject_cast<TFPort*>(d);
         port->Edit1->selectAll();
         QTest::keyClicks(port->Edit1, QStringLiteral("5998"));
         QTest::keyClick(port->Edit1, Qt::Key_Return);
       },
       [](TavikApp& a) { return a.ChosenPort() == 5998; }},
      {"Mój adres...", [](TForma& w) { return w.Mojadres; }, "tavik::TFAdres",
       [](QWidget* d) { QTest::keyClick(qobject_cast<TFAdres*>(d)->ListBox1, Qt::Key_Escape); },
       [](TavikApp& a) { return a.AddressDialog() == nullptr; }},
      {"O programie", [](TForma& w) { return w.Oprogramie1; }, "tavik::TFInfo",
       [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, [](TavikApp&) { return true; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir dir;
    TavikApp app(AppSettings{5997, 5997, dir.Path()});
    app.Window().show();
    row.item(app.Window())->trigger();
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->metaObject()->className(), row.className);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &app.Window());
    row.item(app.Window())->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "a second one opened";
    row.close(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(row.effect(app));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// The program may end with one of them still open: it goes with it.
TEST(MenuDialogs, AnOpenDialogGoesWithTheProgram) {
  test::TempDir dir;
  QPointer<QWidget> dialog;
  {
    TavikApp app(AppSettings{5997, 5997, dir.Path()});
    app.Window().Port->trigger();
    dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
  }
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
}  // namespace tavik
