// The invite code between two whole copies of the program in one process,
// linked over 127.0.0.1: the waiting side asks for a code, the caller types
// the address with the code (or a wrong one, or none) into "Połącz z...".

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "app/tavik_app.h"
#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "temp_dir.h"
#include "ui/tforma.h"

namespace tavik::e2e {
namespace {

struct InviteCase {
  const char* name;
  const char* typedAfterHost;  // appended to "127.0.0.1:<port>"
  bool plays;
  const char* callerStatus;
  const char* waiterStatus;
};

class InviteBetweenTwoCopies : public ::testing::TestWithParam<InviteCase> {};

TEST_P(InviteBetweenTwoCopies, OnlyTheRightCodeGetsAGame) {
  const InviteCase& c = GetParam();
  ModalDriver driver;
  test::TempDir serverDir, clientDir;
  ASSERT_TRUE(serverDir.Ok() && clientDir.Ok());
  auto server = std::make_unique<TavikApp>(AppSettings{0, 997, serverDir.Path()});
  server->SetInviteCode(QStringLiteral("k7qh3mzp"));
  EXPECT_EQ(server->InviteCode(), QStringLiteral("K7QH3MZP"));
  server->Window().show();
  server->Window().Oczenapo->trigger();
  const std::uint16_t port = server->ListeningPort();
  ASSERT_NE(port, 0);
  // The caller's own usual port is another: the typed one must be used.
  auto client = std::make_unique<TavikApp>(AppSettings{0, 1, clientDir.Path()});
  client->Window().show();
  driver.SetHost(QStringLiteral("127.0.0.1:%1").arg(port) + QString::fromUtf8(c.typedAfterHost));
  client->Window().Poczz->trigger();

  if (c.plays) {
    ASSERT_TRUE(WaitUntil([&] { return IsLinked(*server) && IsLinked(*client) && server->Logic().extensions.PeerAnnounced(); }));
    // Black moves and white sees it; the link stays.
    QTest::mouseClick(client->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(client->Window(), 2, 2));
    ASSERT_TRUE(WaitUntil([&] { return server->Logic().game.History().Size() == 1; }));
    Settle();
    EXPECT_TRUE(IsLinked(*server));
    EXPECT_TRUE(IsLinked(*client));
    return;
  }
  ASSERT_TRUE(WaitUntil([&] {
    return IsIdle(*client) && IsIdle(*server) &&
           client->Window().StatusPanel[1]->text() == QString::fromUtf8(c.callerStatus);
  })) << client->Window().StatusPanel[1]->text().toStdString() << " / "
      << server->Window().StatusPanel[1]->text().toStdString();
  EXPECT_EQ(server->Window().StatusPanel[1]->text(), QString::fromUtf8(c.waiterStatus));
  EXPECT_EQ(server->Logic().game.History().Size(), 0u);
  // The waiting side goes on waiting for the friend, who then gets in.
  EXPECT_TRUE(server->Logic().link.ServerAccepting());
  EXPECT_TRUE(ArchiveFilesIn(serverDir.Path()).empty());
  driver.SetHost(QStringLiteral("127.0.0.1:%1#K7QH3MZP").arg(port));
  client->Window().Poczz->trigger();
  ASSERT_TRUE(WaitUntil([&] { return IsLinked(*server) && IsLinked(*client) && server->Logic().extensions.PeerAnnounced(); }));
  client.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const InviteCase kCases[] = {
    {"RightCode", "#K7QH-3MZP", true, "", ""},
    {"WrongCode", "#K7QH3MZQ", false, "Serwer odrzucił kod zaproszenia", "Odrzucono połączenie: błędny kod zaproszenia"},
    {"NoCode", "", false, "Serwer wymaga kodu zaproszenia", "Odrzucono połączenie: nie podano kodu zaproszenia"},
};

INSTANTIATE_TEST_SUITE_P(Cases, InviteBetweenTwoCopies, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InviteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::e2e
