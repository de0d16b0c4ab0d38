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
// Each benchmark times 1,000 moves (or round trips) and reports their median
// and 90th percentile as counters; the reported time is their mean.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "e2e_modal_driver.h"
#include "linked_pair.h"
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
    black.Logic().N9x91Click(kBoard);
    return WaitUntil(
        [&] {
          return white.Logic().board.BoardGrid.Size() == kBoard && white.Logic().board.PositionHistory.empty();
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
    const std::uint8_t stone = mover.Logic().match.LocalStone();
    const QPoint pixel = PixelOf(mover.Window(), p.x, p.y);
    const Grid<std::uint8_t>& peerBoard = peer.Logic().board.BoardGrid;

    const auto start = std::chrono::steady_clock::now();
    mover.Logic().ImageMouseDown(pixel.x(), pixel.y());
    const bool arrived = WaitUntil([&] { return peerBoard.At(p.x, p.y) == stone; }, 10000, true);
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
BENCHMARK(BM_MoveToPeerBoard)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_LoopbackRoundTrip256)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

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
