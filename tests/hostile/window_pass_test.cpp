// Records that keep boxes opening: passes and moves after the game has ended,
// or on the program's own turn, are none a conforming peer sends, and open
// nothing; a flood of new games opens nothing either. "Rozłącz" stays within
// reach and ends the link.

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/tforma.h"
#include "window_peer.h"

namespace tavik::test {
namespace {

constexpr int kFlood = 1000;
const std::string kMarker = "&koniec";

// The chat area's last line: the marker that ends a flood shows there once
// every record before it has been handled.
bool MarkerShown(TavikApp& app) {
  return app.Window().Memo->toPlainText().endsWith(QStringLiteral("Przeciwnik> koniec"));
}

std::uintmax_t ArchiveBytes(const std::string& directory) {
  std::uintmax_t bytes = 0;
  for (const std::string& file : e2e::ArchiveFilesIn(directory)) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec) bytes += size;
  }
  return bytes;
}

TEST(HostileWindow, PassesAndMovesAfterTheEndOpenNoBox) {
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  Program& logic = program.Logic();
  TForma& window = program.App().Window();

  // The peer, black, passes; the program's player passes too: the game ends
  // with the pass box and the summary.
  ASSERT_TRUE(peer.SendRecord("*"));
  ASSERT_TRUE(e2e::WaitUntil([&] { return logic.game.History().Passes() == 1 && logic.match.MyTurn(); }, 30000));
  window.Pasuj1->trigger();
  ASSERT_EQ(logic.game.History().Passes(), 2);
  std::string pass;
  ASSERT_TRUE(peer.ReceiveRecord(pass));
  ASSERT_EQ(pass, "*");
  // The summary opened without waiting; the driver closes it.
  ASSERT_TRUE(e2e::WaitUntil([&] { return program.Driver().Answered().size() >= 2u; }, 30000));
  const std::vector<e2e::AnsweredWindow> shown = program.Driver().Answered();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, QStringLiteral("Przeciwnik pasuje"));
  EXPECT_EQ(shown[1].kind, e2e::ModalKind::Summary);
  const std::size_t history = logic.game.History().Size();
  const std::uintmax_t archived = ArchiveBytes(program.Directory());

  PeerScript script(peer, [&] {
    for (int i = 0; i < kFlood; ++i) {
      const std::string move{'*', static_cast<char>('A' + i % 9), static_cast<char>('A' + i / 9 % 9)};
      if (!peer.SendRecord("*") || !peer.SendRecord(move)) return false;
    }
    return peer.SendRecord(kMarker);
  });
  ASSERT_TRUE(e2e::WaitUntil([&] { return MarkerShown(program.App()); }, 300000));
  ASSERT_TRUE(script.Join());

  // Nothing more was shown, played or recorded.
  EXPECT_EQ(program.Driver().Answered().size(), shown.size());
  EXPECT_EQ(logic.game.History().Passes(), 2);
  EXPECT_EQ(logic.game.History().Size(), history);
  EXPECT_EQ(ArchiveBytes(program.Directory()), archived);
  int stones = 0;
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) stones += StoneValue(logic.game.Board().At(x, y)) != 0;
  EXPECT_EQ(stones, 0);
  EXPECT_EQ(peer.Drain(), "");

  // "Rozłącz" is taken and ends the link (once the closed connection has
  // been reported).
  ASSERT_TRUE(window.Rozcz->isEnabled());
  window.Rozcz->trigger();
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }, 30000));
  EXPECT_TRUE(PeerSeesClose(peer));
}

TEST(HostileWindow, MovesAndPassesOnTheProgramsTurnOpenNoBox) {
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  Program& logic = program.Logic();
  // Black's first stone: the program's player, white, is to move, and the
  // peer has no turn until it has.
  ASSERT_TRUE(peer.SendRecord("*EE"));
  ASSERT_TRUE(e2e::WaitUntil([&] { return logic.match.MyTurn(); }, 30000));
  PeerScript script(peer, [&] {
    for (int i = 0; i < kFlood; ++i)
      if (!peer.SendRecord("*") || !peer.SendRecord("*AA")) return false;
    return peer.SendRecord(kMarker);
  });
  ASSERT_TRUE(e2e::WaitUntil([&] { return MarkerShown(program.App()); }, 300000));
  ASSERT_TRUE(script.Join());
  EXPECT_TRUE(program.Driver().Answered().empty());
  EXPECT_EQ(logic.game.History().Passes(), 0);
  EXPECT_EQ(logic.game.History().Size(), 1u);
  EXPECT_EQ(StoneValue(logic.game.Board().At(0, 0)), 0);
  EXPECT_TRUE(logic.match.MyTurn());
  program.App().Window().Rozcz->trigger();
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }, 30000));
  EXPECT_TRUE(PeerSeesClose(peer));
}

TEST(HostileWindow, AFloodOfNewGamesOpensNoBox) {
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  PeerScript script(peer, [&] {
    for (int i = 0; i < kFlood; ++i)
      if (!peer.SendRecord("!J")) return false;
    return peer.SendRecord(kMarker);
  });
  ASSERT_TRUE(e2e::WaitUntil([&] { return MarkerShown(program.App()); }, 300000));
  ASSERT_TRUE(script.Join());
  EXPECT_TRUE(program.Driver().Answered().empty());
  EXPECT_TRUE(e2e::IsLinked(program.App()));
  program.App().Window().Rozcz->trigger();
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }, 30000));
  EXPECT_TRUE(PeerSeesClose(peer));
}

}  // namespace
}  // namespace tavik::test
