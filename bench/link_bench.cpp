// How long a move takes to reach the other program: two whole copies of the
// program in one process, linked over 127.0.0.1, with their windows shown on
// the offscreen platform. Each iteration is one move: the side to move
// clicks a point (through the window's handler) and the event loop turns
// until the other side's board holds the stone. The sides take turns.
//
// For comparison, the plain loopback round trip of one 256-byte record
// between two QTcpSockets in the same process, driven by the same event
// loop: what is left of a move's time beyond that is the program's own.
//
// And a move's record against the stones it takes: one program plays white
// against a peer of plain blocking sockets on a thread of its own, which sets
// up a 19 x 19 position by a transfer and notes when the move's record
// reaches its socket. The time from the click to that moment is measured for
// a move that takes nothing and for one that takes 30 stones (30 pauses of
// 50 ms on the clicking side): the record must leave before those pauses.
//
// Each benchmark times 1,000 moves (or round trips) and reports their median
// and 90th percentile as counters; the reported time is their mean.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e_modal_driver.h"
#include "hostile_peer.h"
#include "linked_pair.h"
#include "rules/snapshot.h"
#include "runs.h"
#include "socket_pair.h"

namespace tavik::e2e {
namespace {

constexpr int kSamples = 1000;
constexpr int kBoard = 19;

double g_moveMedianUs = 0;
double g_roundTripMedianUs = 0;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[i];
}

void Report(benchmark::State& state, const std::vector<double>& us, const char* name) {
  state.counters["median_us"] = Percentile(us, 0.5);
  state.counters["p90_us"] = Percentile(us, 0.9);
  state.counters["min_us"] = Percentile(us, 0.0);
  state.SetLabel(name);
}

// The points each colour fills in one game: black columns 0 to 7, white
// columns 11 to 18, column by column. Columns 8 to 10 stay empty, so every
// group keeps a liberty and no stone is ever taken (the pause after a
// capture never runs), and every position is new.
std::vector<Point> Filling(int firstColumn) {
  std::vector<Point> points;
  for (int x = firstColumn; x < firstColumn + 8; ++x)
    for (int y = 0; y < kBoard; ++y) points.push_back({x, y});
  return points;
}

void BM_MoveToPeerBoard(benchmark::State& state) {
  ModalDriver driver;
  LinkedPair pair(driver);
  if (!pair.Link(QStringLiteral("127.0.0.1"), true)) {
    state.SkipWithError("the two programs did not link");
    return;
  }
  TavikApp& black = pair.Client();
  TavikApp& white = pair.Server();
  const std::vector<Point> blackPoints = Filling(0);
  const std::vector<Point> whitePoints = Filling(11);
  const auto newGame = [&] {
    black.Logic().ProposeNewGame(kBoard);
    return WaitUntil(
        [&] {
          return white.Logic().game.Board().Size() == kBoard && white.Logic().game.History().Empty();
        },
        10000, true);
  };
  if (!newGame()) {
    state.SkipWithError("no 19 x 19 game");
    return;
  }

  std::vector<double> us;
  us.reserve(kSamples);
  std::size_t k = 0;  // moves played in this game
  for (auto _ : state) {
    if (k == blackPoints.size() + whitePoints.size()) {
      // Black is to move again: a fresh board, not timed.
      if (!newGame()) {
        state.SkipWithError("no new game");
        break;
      }
      k = 0;
    }
    const bool blackMoves = k % 2 == 0;
    TavikApp& mover = blackMoves ? black : white;
    TavikApp& peer = blackMoves ? white : black;
    const Point p = blackMoves ? blackPoints[k / 2] : whitePoints[k / 2];
    const std::uint8_t stone = StoneValue(mover.Logic().match.LocalStone());
    const Board& peerBoard = peer.Logic().game.Board();

    const auto start = std::chrono::steady_clock::now();
    mover.Logic().BoardClick(p);
    const bool arrived = WaitUntil([&] { return StoneValue(peerBoard.At(p.x, p.y)) == stone; }, 10000, true);
    const auto end = std::chrono::steady_clock::now();
    if (!arrived) {
      state.SkipWithError("a move never reached the other side");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
    ++k;
  }
  Report(state, us, "click to the peer's board");
  g_moveMedianUs = Percentile(us, 0.5);
}
BENCHMARK(BM_MoveToPeerBoard)->UseManualTime()->Iterations(bench::Runs(kSamples))->Unit(benchmark::kMicrosecond);

// Black's 30 stones in columns 0 and 1 with one liberty left at (2, 0);
// white's stones around them. White to play (2, 0) takes all 30.
constexpr Point kCapturingMove{2, 0};
constexpr Point kQuietMove{12, 12};
PositionSnapshot ThirtyStonesInAtari() {
  Grid<std::uint8_t> g;
  g.Resize(kBoard);
  g.Fill(0);
  for (int y = 0; y < kBoard; ++y) g.At(0, y) = 1;
  for (int y = 0; y <= 10; ++y) g.At(1, y) = 1;
  for (int y = 11; y < kBoard; ++y) g.At(1, y) = 2;
  for (int y = 1; y <= 11; ++y) g.At(2, y) = 2;
  PositionSnapshot s;
  PackBoard(g, s);
  return s;
}

// Per iteration: the peer sends the position as a one-entry game (it plays
// black, so the program plays white and is to move); the program clicks;
// the time runs from the click to the record's arrival on the peer's socket.
// The peer speaks only the common protocol: after the greeting it takes the
// program's announcement, checks it and answers nothing.
void BM_MoveRecordReachesPeer(benchmark::State& state) {
  const bool capture = state.range(0) != 0;
  test::ProgramUnderAttack program;
  test::RawPeer peer;
  if (!program.Link(peer)) {
    state.SkipWithError("no link, or not the greeting and the announcement after it");
    return;
  }
  const PositionSnapshot position = ThirtyStonesInAtari();
  const Point move = capture ? kCapturingMove : kQuietMove;
  const std::string expected{'*', static_cast<char>('A' + move.x), static_cast<char>('A' + move.y)};

  std::atomic<bool> failed{false};
  std::atomic<int> rounds{0};  // records that have reached the peer
  std::atomic<std::int64_t> arrivedNs{0};
  const int iterations = static_cast<int>(state.max_iterations);
  std::thread script([&] {
    for (int i = 0; i < iterations; ++i) {
      std::string text;
      if (!test::RestoreGameByPeer(peer, 0, kBoard, {position}) || !peer.ReceiveRecord(text, 20000)) {
        failed = true;
        return;
      }
      arrivedNs = std::chrono::steady_clock::now().time_since_epoch().count();
      if (text != expected) {
        std::fprintf(stderr, "the peer got \"%s\" instead of the move \"%s\"\n", text.c_str(), expected.c_str());
        failed = true;
        return;
      }
      ++rounds;
    }
  });

  Program& logic = program.Logic();
  std::vector<double> us;
  for (auto _ : state) {
    const int done = rounds;
    const bool ready = WaitUntil(
        [&] {
          return failed || (!logic.network.InTransfer() && logic.match.MyTurn() &&
                            logic.game.History().Size() == 1 && logic.game.Board().Size() == kBoard);
        },
        20000, true);
    if (!ready || failed) {
      state.SkipWithError("the position did not arrive");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    logic.BoardClick(move);
    if (!WaitUntil([&] { return failed || rounds > done; }, 20000, true) || failed) {
      state.SkipWithError("the move's record never reached the peer");
      break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::nanoseconds(arrivedNs.load()) - start.time_since_epoch()).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  // Whatever stopped the run, the peer's thread ends before its socket goes.
  if (failed || rounds < iterations) peer.Shutdown();
  script.join();
  Report(state, us, capture ? "click to the record, 30 stones taken" : "click to the record, nothing taken");
}
BENCHMARK(BM_MoveRecordReachesPeer)
    ->ArgName("captured")
    ->Arg(0)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(bench::Runs(20))
    ->Unit(benchmark::kMicrosecond);

void BM_LoopbackRoundTrip256(benchmark::State& state) {
  SocketPair pair;
  if (!pair.Listen() || !pair.Connect()) {
    state.SkipWithError("no connection");
    return;
  }
  QTcpSocket& a = pair.a;
  QTcpSocket* b = pair.b;
  const QByteArray record(256, 'x');

  std::vector<double> us;
  us.reserve(kSamples);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    a.write(record);
    bool ok = WaitUntil([&] { return b->bytesAvailable() >= 256; }, 10000, true);
    b->read(256);
    b->write(record);
    ok = ok && WaitUntil([&] { return a.bytesAvailable() >= 256; }, 10000, true);
    a.read(256);
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("a record was lost");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  Report(state, us, "256 bytes there and back");
  g_roundTripMedianUs = Percentile(us, 0.5);
}
BENCHMARK(BM_LoopbackRoundTrip256)->UseManualTime()->Iterations(bench::Runs(kSamples))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavik::e2e

int main(int argc, char** argv) {
  return tavik::e2e::RunBenchmarksInQtApplication(argc, argv, [] {
    using tavik::e2e::g_moveMedianUs;
    using tavik::e2e::g_roundTripMedianUs;
    if (g_moveMedianUs > 0 && g_roundTripMedianUs > 0) {
      std::printf("median move %.1f us, median loopback round trip %.1f us: %.1f us beyond the round trip\n",
                  g_moveMedianUs, g_roundTripMedianUs, g_moveMedianUs - g_roundTripMedianUs);
    }
  });
}
