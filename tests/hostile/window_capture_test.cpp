// A capture of a whole board's stones: the peer sends a 19 x 19 board full of
// one colour, and the move on its one empty point takes 360 stones. The stones
// still go one at a time, each shown by a paint of its own, but from a timer:
// the window's thread never sleeps, and the move is applied and answered
// before the stones have gone.

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include <QEvent>
#include <QObject>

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
// nanosleep below while a SleepCount is alive on that thread. A sleep of the
// window's thread (std::this_thread::sleep_for ends in nanosleep) is seen
// here; the event loop waits in poll, which is not.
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

int StonesOn(const Game& game) {
  int stones = 0;
  const int n = game.Board().Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) stones += StoneValue(game.Board().At(x, y)) != 0;
  return stones;
}

// The paints of one widget, each counted as it happens.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~PaintCount() override { widget_->removeEventFilter(this); }
  PaintCount(const PaintCount&) = delete;
  PaintCount& operator=(const PaintCount&) = delete;
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  QWidget* widget_;
};

TEST(HostileWindow, ACaptureDoesNotSleepTheWindowsThread) {
  // What main runs, with the window thread's sleeps counted. One white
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
  ASSERT_TRUE(e2e::WaitUntil([&] { return logic.game.History().Size() == game.size() + 1; }, 60000, true));
  ASSERT_TRUE(script.Join());
  sleeps.Stop();
  EXPECT_EQ(StoneValue(logic.game.Board().At(0, 0)), 0);
  EXPECT_EQ(sleeps.requested, std::vector<int>{});
}

TEST(HostileWindow, AWholeBoardCaptureGoesAStoneAPaintWithoutSleeping) {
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
      return !logic.network.InTransfer() && logic.game.History().Size() == game.size() &&
             logic.game.Board().Size() == kSize;
    };
    // The waits spin: a wait that slept would be counted.
    if (!c.peerTakes) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return received() && logic.match.MyTurn(); }, 60000, true));
    }
    PaintCount paints(program.App().Window().Image);
    int paintsWhenApplied = -1;
    if (c.peerTakes) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return logic.game.History().Size() == game.size() + 1; }, 60000, true));
      paintsWhenApplied = paints.paints;
    } else {
      logic.BoardClick(Point{0, 0});
      paintsWhenApplied = paints.paints;
    }
    // The move is on the board and the stones are still going: most of
    // their paints are yet to come.
    EXPECT_EQ(StonesOn(logic.game), 1);
    EXPECT_LT(paintsWhenApplied, kTaken / 2);
    // Each stone is shown going by a paint of its own.
    ASSERT_TRUE(e2e::WaitUntil([&] { return paints.paints >= kTaken; }, 60000, true));
    const bool scriptOk = script.Join();
    counting.Stop();
    ASSERT_TRUE(scriptOk);
    if (!c.peerTakes) {
      EXPECT_EQ(answer, "*AA");
    }

    EXPECT_EQ(counting.requested, std::vector<int>{});
    EXPECT_EQ(StonesOn(logic.game), 1);
    EXPECT_EQ(StoneValue(logic.game.Board().At(0, 0)), c.peerTakes ? 1 : 2);
    EXPECT_EQ(logic.game.History().Size(), game.size() + 1);
    EXPECT_EQ(logic.match.MyTurn(), c.peerTakes);
    EXPECT_TRUE(program.Driver().Answered().empty());
  }
}

}  // namespace
}  // namespace tavik::test
