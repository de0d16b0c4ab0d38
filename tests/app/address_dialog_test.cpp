// "Połączenie › Mój adres..." in the whole program: the port it names, the
// router's answer shown and refreshed while it is open, and the invite code
// kept in the settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/tavik_app.h"
#include "temp_dir.h"
#include "ui/tfadres.h"
#include "ui/tforma.h"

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
  app.Window().Mojadres->trigger();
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

}  // namespace
}  // namespace tavik
