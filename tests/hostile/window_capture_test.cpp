// A capture of a whole board's stones: the peer sends a 19 x 19 board full of
// one colour, and the move on its one empty point takes 360 stones. The stones
// still go one at a time, but the pauses between them, which block the
// window's thread, add up to half a second at most.

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "match/board_view.h"
#include "ui/tforma.h"
#include "window_peer.h"

namespace tavik::test {
namespace {

// The sleeps of one thread, each as long as it was asked to be, noted by the
// nanosleep below while a SleepCount is alive on that thread. The program's
// pause is a real sleep of the window's thread (std::this_thread::sleep_for
// ends in nanosleep), so what this sees is what the pause held the thread for.
std::atomic<bool> counting{false};
std::atomic<std::thread::id> countedThread{};
std::vector<int>* countedSleeps = nullptr;

class SleepCount {
 public:
  SleepCount() {
    countedSleeps = &requested;
    countedThread = std::this_thread::get_id();
    counting = true;
  }
  ~SleepCount() { Stop(); }
  SleepCount(const SleepCount&) = delete;
  SleepCount& operator=(const SleepCount&) = delete;

  void Stop() {
    counting = false;
    countedSleeps = nullptr;
  }
  int Total() const {
    int total = 0;
    for (int ms : requested) total += ms;
    return total;
  }

  std::vector<int> requested;  // milliseconds, rounded up
};

void NoteSleep(const timespec& t) {
  if (!counting || std::this_thread::get_id() != countedThread.load() || countedSleeps == nullptr) return;
  const long long ns = static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  countedSleeps->push_back(static_cast<int>((ns + 999999) / 1000000));
}

}  // namespace
}  // namespace tavik::test

// Stands in front of the C library's nanosleep for this test program: every
// sleep is noted and then slept for real.
extern "C" int nanosleep(const timespec* requested, timespec* remaining) {
  if (requested != nullptr) tavik::test::NoteSleep(*requested);
  const int error = clock_nanosleep(CLOCK_REALTIME, 0, requested, remaining);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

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
  // What main runs: the program's pause is the window thread's own sleep, so
  // the counting of that thread's sleeps below sees every pause. One white
  // stone at A9 beside a black one at B9; black, the peer, takes it at A8.
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  Program& logic = program.Logic();
  Grid<std::uint8_t> g;
  g.Resize(9);
  g.Fill(0);
  g.At(0, 0) = 2;
  g.At(1, 0) = 1;
  PositionSnapshot beforeTheCapture;
  PackBoard(g, beforeTheCapture);
  const std::vector<PositionSnapshot> game{PositionSnapshot{}, beforeTheCapture};
  SleepCount sleeps;
  PeerScript script(peer, [&] { return RestoreGameByPeer(peer, 0, 9, game) && peer.SendRecord("*AB"); });
  // Spinning: a wait that slept would be counted too.
  ASSERT_TRUE(e2e::WaitUntil([&] { return logic.board.History.Size() == game.size() + 1; }, 60000, true));
  ASSERT_TRUE(script.Join());
  sleeps.Stop();
  EXPECT_EQ(logic.board.BoardGrid.At(0, 0), 0);
  EXPECT_EQ(sleeps.requested, std::vector<int>{kCapturePauseMs});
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
    SleepCount counting;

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
      return !logic.network.InTransfer() && logic.board.History.Size() == game.size() &&
             logic.board.BoardGrid.Size() == kSize;
    };
    // The waits spin: a wait that slept would be counted with the pauses.
    if (c.peerTakes) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return logic.board.History.Size() == game.size() + 1; }, 60000, true));
    } else {
      ASSERT_TRUE(e2e::WaitUntil([&] { return received() && logic.match.MyTurn(); }, 60000, true));
      logic.BoardClick(Point{0, 0});
    }
    const bool scriptOk = script.Join();
    counting.Stop();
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
    EXPECT_EQ(logic.board.History.Size(), game.size() + 1);
    EXPECT_EQ(logic.match.MyTurn(), c.peerTakes);
    EXPECT_TRUE(program.Driver().Answered().empty());
  }
}

}  // namespace
}  // namespace tavik::test
