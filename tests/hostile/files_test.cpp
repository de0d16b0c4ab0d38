// A peer that floods the program with new games: every "!" record starts a
// new archive file, and a game that never got a position must not leave one
// behind, nor may the peer start game after game alone. Whatever the peer sends, the directory ends up holding at most the
// file of the game in progress.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostile_peer.h"
#include "ui/tforma.h"

namespace tavik::test {
namespace {

std::uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

TEST(HostileFiles, ANewGameFloodLeavesOnlyTheFileOfTheGameInProgress) {
  constexpr int kNewGames = 2000;
  struct Case {
    const char* what;
    bool eachWithMove;     // every new game gets black's move at once
    bool thenMove;         // the flood ends with black's move, or with the peer leaving
    std::size_t filesLeft;
    std::uint64_t size;    // of the one file left
  };
  const std::vector<Case> cases = {
      {"a move after the flood", false, true, 1, 132},
      {"the peer leaves after the flood", false, false, 0, 0},
      // After black's move it is white's turn, this side's: a new game is
      // then no longer the peer's to propose, and the rest is ignored.
      {"games of one move each", true, true, 1, 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramUnderAttack program;
    RawPeer peer;
    ASSERT_TRUE(program.Link(peer));
    std::string bytes;
    const MessageRecord record = BuildRecord("!J");  // a new game on 9 x 9
    const MessageRecord move = BuildRecord("*EE");
    for (int i = 0; i < kNewGames; ++i) {
      bytes.append(record.begin(), record.end());
      if (c.eachWithMove) bytes.append(move.begin(), move.end());
    }
    if (c.thenMove) bytes.append(move.begin(), move.end());
    ASSERT_TRUE(SendWhileTheLoopTurns(peer, bytes));
    Program& logic = program.Logic();
    if (c.thenMove) {
      // Everything sent is taken once a chat line sent after it is shown.
      ASSERT_TRUE(peer.SendRecord("&koniec"));
      EXPECT_TRUE(e2e::WaitUntil([&] { return program.App().Window().Memo->toPlainText().endsWith("koniec"); },
                                 120000));
      EXPECT_EQ(logic.game.History().Size(), 1u);
      ASSERT_TRUE(logic.recorder.HasCurrentArchive());
    } else {
      peer.Close();
      EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }, 120000));
      EXPECT_FALSE(logic.recorder.HasCurrentArchive());
    }
    const std::vector<std::string> files = e2e::ArchiveFilesIn(program.Directory());
    EXPECT_EQ(files.size(), c.filesLeft);
    if (c.filesLeft == 1 && files.size() == 1) {
      EXPECT_EQ(std::filesystem::path(files[0]).filename().string(), logic.recorder.CurrentArchiveName());
      EXPECT_EQ(FileSize(files[0]), c.size);
    }
    // Nothing but archive files was ever made there either.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(program.Directory())) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, c.filesLeft);
  }
}

TEST(HostileFiles, NewGamesInADirectoryThatIsGoneOpenOneBox) {
  // Every new game fails to start its file; the failure is told once for the
  // link, not once a game, each box inside the one before.
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  std::filesystem::remove_all(program.Directory());
  std::string bytes;
  const MessageRecord record = BuildRecord("!J");
  for (int i = 0; i < 1000; ++i) bytes.append(record.begin(), record.end());
  const MessageRecord last = BuildRecord("&koniec");
  bytes.append(last.begin(), last.end());
  ASSERT_TRUE(SendWhileTheLoopTurns(peer, bytes));
  EXPECT_TRUE(e2e::WaitUntil([&] { return program.App().Window().Memo->toPlainText().endsWith("koniec"); }, 120000));
  const auto boxes = program.Driver().AnsweredFor(&program.App().Window(), e2e::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Nie można utworzyć pliku archiwum"))) << boxes[0].text.toStdString();
  EXPECT_TRUE(e2e::IsLinked(program.App()));
}

}  // namespace
}  // namespace tavik::test
