// A capture of a whole board's stones: the peer sends a 19 x 19 board full of
// one colour, and the move on its one empty point takes 360 stones. The stones
// still go one at a time, but the pauses between them, which block the
// window's thread, add up to half a second at most.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/thread_pause.h"
#include "ui/tforma.h"
#include "window_peer.h"

namespace tavik::test {
namespace {

int StonesOn(const Board& board) {
  int stones = 0;
  const int n = board.BoardGrid.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) stones += board.BoardGrid.At(x, y) != 0;
  return stones;
}

TEST(HostileWindow, TheProgramPausesTheRealThread) {
  ProgramUnderAttack program;
  // What main runs: the program's pause is the thread's own sleep, so the
  // counting stand-in below sits in front of the real one.
  EXPECT_NE(dynamic_cast<ThreadPause*>(program.Logic().board.Ports().pause), nullptr);
}

TEST(HostileWindow, AWholeBoardCapturePausesHalfASecondAtMost) {
  constexpr int kSize = 19;
  constexpr int kTaken = kSize * kSize - 1;
  struct Case {
    const char* what;
    bool peerTakes;  // otherwise the program's player does
  };
  const std::vector<Case> cases = {
      {"the peer takes 360 of the program's stones", true},
      {"the program's player takes 360 of the peer's stones", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramUnderAttack program;
    RawPeer peer;
    ASSERT_TRUE(program.Link(peer));
    Program& logic = program.Logic();
    Pause*& port = logic.board.Ports().pause;
    ASSERT_NE(dynamic_cast<ThreadPause*>(port), nullptr);
    CountingPause counting(*port);
    port = &counting;

    // The program plays white. Two positions leave black, the peer, to move;
    // one leaves white to move.
    const std::vector<PositionSnapshot> game =
        c.peerTakes ? std::vector<PositionSnapshot>{PositionSnapshot{}, FullBoardBut00(kSize, 2)}
                    : std::vector<PositionSnapshot>{FullBoardBut00(kSize, 1)};
    std::string answer;
    PeerScript script(peer, [&] {
      if (!RestoreGameByPeer(peer, 0, kSize, game)) return false;
      if (c.peerTakes) return peer.SendRecord("*AA");
      return peer.ReceiveRecord(answer);
    });
    const auto received = [&] {
      return !logic.network.TransferMode && logic.board.PositionHistory.size() == game.size() &&
             logic.board.BoardGrid.Size() == kSize;
    };
    if (c.peerTakes) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return logic.board.PositionHistory.size() == game.size() + 1; }, 60000));
    } else {
      ASSERT_TRUE(e2e::WaitUntil([&] { return received() && logic.match.MyTurn(); }, 60000));
      const QPoint pixel = e2e::PixelOf(program.App().Window(), 0, 0);
      logic.ImageMouseDown(pixel.x(), pixel.y());
    }
    const bool scriptOk = script.Join();
    port = &counting.Real();
    ASSERT_TRUE(scriptOk);
    if (!c.peerTakes) {
      EXPECT_EQ(answer, "*AA");
    }

    // Every stone went with its own pause, and all of them together took at
    // most half a second of the window's thread.
    EXPECT_EQ(counting.requested.size(), static_cast<std::size_t>(kTaken));
    EXPECT_LE(counting.Total(), 500);
    for (int ms : counting.requested) EXPECT_LE(ms, 50);
    EXPECT_EQ(StonesOn(logic.board), 1);
    EXPECT_EQ(logic.board.BoardGrid.At(0, 0), c.peerTakes ? 1 : 2);
    EXPECT_EQ(logic.board.PositionHistory.size(), game.size() + 1);
    EXPECT_EQ(logic.match.MyTurn(), c.peerTakes);
    EXPECT_TRUE(program.Driver().Answered().empty());
  }
}

}  // namespace
}  // namespace tavik::test
