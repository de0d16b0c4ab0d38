// Transfers a peer may start to fill the program's memory or its archive
// directory. A peer that starts a transfer and then sends far more positions
// than any game has, without waiting for the program's "." and without an
// end: the program takes them up to the longest history it accepts
// anywhere, then ends the link. Transfer after transfer, in lock step or
// streamed, on the peer's turn or on the program's: at most one file stays.
// A transfer cut, flooded or lied about leaves no file at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "archive/header.h"
#include "network_attacks.h"
#include "process_memory.h"
#include "ui/tfczek.h"

namespace tavik::test {
namespace {

TEST(HostileTransfer, PositionsStreamedPastTheLongestHistoryEndTheLink) {
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  const std::uint64_t before = ResidentBytes();

  // Twice the longest history, in one stream from a thread of its own: the
  // program's thread reads it as fast as it can, while the peer never reads
  // the "." answers.
  constexpr std::size_t kSent = 2 * kLargestHistory;
  std::atomic<std::size_t> sent{0};
  std::thread stream([&] {
    if (!peer.SendRecord("+09")) return;
    const PositionSnapshot empty{};
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk.append(reinterpret_cast<const char*>(empty.data()), empty.size());
    while (sent < kSent && peer.SendText(chunk, 30000)) sent += 1000;
  });

  Program& logic = program.Logic();
  const bool ended = e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }, 120000);
  const std::uint64_t after = ResidentBytes();
  peer.Shutdown();
  stream.join();
  ASSERT_TRUE(ended) << "the link never ended; positions taken: " << logic.game.History().Size();

  // The link ended before the stream did, at the limit.
  EXPECT_LT(sent.load(), kSent);
  EXPECT_EQ(logic.game.Board().Size(), 0);
  EXPECT_FALSE(logic.network.InTransfer());
  EXPECT_FALSE(program.App().WaitDialog().isVisible());
  // The file the transfer started went with it: nothing of it is offered
  // for restore.
  for (const std::string& file : e2e::ArchiveFilesIn(program.Directory()))
    ADD_FAILURE() << file << " left, " << std::filesystem::file_size(file) << " bytes";
  // The positions themselves are 10 MB; their vector, the socket's buffers and
  // the sanitizer's bookkeeping stay well under this.
  EXPECT_LT(after - std::min(after, before), 150u << 20) << "resident before " << before << ", after " << after;
}

// A copy that streams restores; the resume is not what these attacks try.
const std::string kStreamingAnnouncement = "~TAVIK 1 0123456789abcdef resign takeback fastrestore";

std::string Bytes(const std::vector<PositionSnapshot>& history) {
  std::string bytes;
  for (const PositionSnapshot& s : history) bytes.append(reinterpret_cast<const char*>(s.data()), s.size());
  return bytes;
}

// One transfer of history as the peer sends it without waiting for the
// program: in lock step (the "." answers go unread) or streamed, announced
// with its count.
std::string TransferBytes(const std::vector<PositionSnapshot>& history, bool streamed, int colour = 0) {
  std::string bytes;
  if (streamed) bytes += RecordBytes("~FAST " + std::to_string(history.size()));
  bytes += RecordBytes("+" + std::to_string(colour) + "9") + Bytes(history) + "=";
  return bytes;
}

// The program's archive files, with their sizes for a failure's message.
std::string Listing(const std::string& directory) {
  std::string text;
  for (const std::string& file : e2e::ArchiveFilesIn(directory))
    text += file + " (" + std::to_string(std::filesystem::file_size(file)) + " bytes) ";
  return text;
}

// Transfer after transfer, with nothing played in between. After two
// positions of a sender playing black the peer is to move again, and its
// next start is one a conforming peer may send: each replaces the game
// before it, whose file holds no move of its own, so one file stays and
// the link goes on. After one position the program is to move, and the
// peer's next start, which no conforming peer sends, ends the link.
TEST(HostileTransfer, TransferAfterTransferLeavesAtMostOneFile) {
  constexpr int kTransfers = 300;
  struct Case {
    const char* what;
    bool streamed;
    int positions;  // in each transfer
    bool linked;    // afterwards
  };
  const Case cases[] = {
      {"lock step, on the peer's turn", false, 2, true},
      {"streamed, on the peer's turn", true, 2, true},
      {"lock step, on the program's turn", false, 1, false},
      {"streamed, on the program's turn", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttackInBothRoles([&](ProgramUnderAttack& program, RawPeer& peer, Role) {
      TavikApp& app = program.App();
      Program& logic = program.Logic();
      const std::vector<PositionSnapshot> history = WanderingStone(c.positions);
      // The file of the game the program began with, when it moved in it
      // (as the caller), is a game of its own and stays; one of no position
      // goes.
      std::vector<std::string> before;
      for (const std::string& file : e2e::ArchiveFilesIn(program.Directory()))
        if (std::filesystem::file_size(file) > kHeaderBytes) before.push_back(file);
      std::string bytes = c.streamed ? RecordBytes(kStreamingAnnouncement) : std::string();
      for (int i = 0; i < kTransfers; ++i) bytes += TransferBytes(history, c.streamed);
      bytes += RecordBytes("&koniec");
      // The program may end the link before all of it went out.
      SendWhileTheLoopTurns(peer, bytes);
      ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app) || e2e::IsIdle(app); }, 120000));
      EXPECT_EQ(e2e::IsLinked(app), c.linked);
      EXPECT_FALSE(logic.network.InTransfer());
      std::size_t added = 0;
      for (const std::string& file : e2e::ArchiveFilesIn(program.Directory()))
        added += std::find(before.begin(), before.end(), file) == before.end() ? 1 : 0;
      EXPECT_LE(added, 1u) << Listing(program.Directory());
      for (const std::string& file : before) EXPECT_TRUE(std::filesystem::exists(file)) << file;
      if (c.linked) {
        EXPECT_TRUE(logic.game.History().Positions() == history);
        EXPECT_FALSE(logic.match.MyTurn());
      } else {
        EXPECT_EQ(logic.game.Board().Size(), 0);
      }
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A transfer start on the program's own turn ends the link before a file is
// started, in either role, whatever came before it on the link.
TEST(HostileTransfer, ATransferStartOnTheProgramsTurnEndsTheLink) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "lock step");
    AttackInBothRoles([&](ProgramUnderAttack& program, RawPeer& peer, Role role) {
      TavikApp& app = program.App();
      // The peer's move makes it the program's turn.
      std::string bytes = streamed ? RecordBytes(kStreamingAnnouncement) : std::string();
      bytes += RecordBytes("*AA") + TransferBytes(WanderingStone(2), streamed) + RecordBytes("&koniec");
      SendWhileTheLoopTurns(peer, bytes);
      ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
      EXPECT_FALSE(ReadChatNumbers(app).ended) << "records after the start were taken";
      // Only the file of the game the moves were played in (the program's
      // first one too when it called): nothing of the transfer was written.
      const std::vector<std::string> files = e2e::ArchiveFilesIn(program.Directory());
      ASSERT_EQ(files.size(), 1u) << Listing(program.Directory());
      EXPECT_EQ(std::filesystem::file_size(files[0]), kHeaderBytes + (role == Role::Server ? 1 : 2) * kSnapshotBytes);
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A transfer that does not finish, however it ends: its file is gone from
// the directory once the link has ended, so the browser never offers it.
TEST(HostileTransfer, ATransferThatDoesNotFinishLeavesNoFile) {
  PositionSnapshot broken{};
  broken.fill(0xFF);  // the value 3 at every point
  const std::vector<PositionSnapshot> two = WanderingStone(2);
  struct Case {
    const char* what;
    bool announce;
    std::string bytes;
    bool reset;  // the peer resets the connection once positions have been taken
    std::size_t positions = 0;
  };
  const Case cases[] = {
      {"cut after the start", false, RecordBytes("+09"), true, 0},
      {"cut after a position", false, RecordBytes("+09") + Bytes({two[0]}), true, 1},
      {"cut inside a position", false, RecordBytes("+09") + Bytes(two).substr(0, 150), true, 1},
      {"cut before the end", false, RecordBytes("+09") + Bytes(two), true, 2},
      {"closed before the end", false, RecordBytes("+09") + Bytes(two), false},
      {"an invalid position", false, RecordBytes("+09") + Bytes({two[0], broken}) + "=", false},
      {"a stream of fewer than announced", true, RecordBytes("~FAST 3") + RecordBytes("+09") + Bytes(two) + "=", false},
      {"a stream of more than announced", true, RecordBytes("~FAST 1") + RecordBytes("+09") + Bytes(two) + "=", false},
      {"a stream cut", true, RecordBytes("~FAST 2") + RecordBytes("+09") + Bytes({two[0]}), true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramUnderAttack program;
    RawPeer peer;
    ASSERT_TRUE(program.Link(peer));
    TavikApp& app = program.App();
    const std::string bytes = (c.announce ? RecordBytes(kStreamingAnnouncement) : std::string()) + c.bytes;
    ASSERT_TRUE(SendWhileTheLoopTurns(peer, bytes));
    if (c.reset) {
      // Once the program has taken the whole positions, and its file holds
      // them.
      const Program& logic = program.Logic();
      ASSERT_TRUE(e2e::WaitUntil(
          [&] { return logic.network.InTransfer() && logic.game.History().Size() == c.positions; }, 60000));
      peer.Reset();
    } else {
      peer.Shutdown();
    }
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
    EXPECT_TRUE(e2e::ArchiveFilesIn(program.Directory()).empty()) << Listing(program.Directory());
  }
}

}  // namespace
}  // namespace tavik::test
