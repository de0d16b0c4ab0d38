// How long a restored game of 300 positions takes to reach the opponent: two
// whole programs in one process linked over 127.0.0.1, directly and through a
// relay that holds every piece of data for a few milliseconds each way. The
// transfer needs one round trip per position plus one, so its floor is about
// 301 round trips; the plain round trip of the same units (one byte out, 100
// bytes back) is measured over the same path for comparison.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "socket_pair.h"
#include "rules/board.h"

namespace tavik::e2e {
namespace {

constexpr int kPositions = 300;

// Forwards every byte between a caller and a target, each piece after a delay.
class DelayRelay : public QObject {
 public:
  DelayRelay(std::uint16_t target, int delayMs) : target_(target), delayMs_(delayMs) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* in = server_.nextPendingConnection();
      auto* out = new QTcpSocket(this);
      in->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      out->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      out->connectToHost(QHostAddress::LocalHost, target_);
      Pipe(in, out);
      Pipe(out, in);
      connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
      connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
    });
  }
  std::uint16_t Port() const { return server_.serverPort(); }

 private:
  void Pipe(QTcpSocket* from, QTcpSocket* to) {
    connect(from, &QTcpSocket::readyRead, this, [this, from, to] {
      const QByteArray bytes = from->readAll();
      QTimer::singleShot(delayMs_, to, [to, bytes] { to->write(bytes); });
    });
  }
  QTcpServer server_;
  std::uint16_t target_;
  int delayMs_;
};

// A 19 x 19 history of kPositions entries from random legal play.
std::vector<PositionSnapshot> RandomHistory() {
  Board board;
  board.BoardSize = 19;
  board.NewGame();
  std::mt19937 rng(5);
  std::uint8_t c = 1;
  while (board.History.Size() < kPositions) {
    const int x = static_cast<int>(rng() % 19), y = static_cast<int>(rng() % 19);
    if (board.BoardGrid.At(x, y) != 0 || board.CheckMove(x, y, c) != MoveVerdict::Legal) continue;
    board.PlayMove(x, y, c);
    c = static_cast<std::uint8_t>(3 - c);
  }
  return board.History.Positions();
}

void TransferOnce(benchmark::State& state, int delayMs) {
  ModalDriver driver;
  LinkedPair pair(driver);
  std::unique_ptr<DelayRelay> relay;
  const bool linked = pair.Link(QStringLiteral("127.0.0.1"), true, {}, [&](std::uint16_t serverPort) {
    if (delayMs == 0) return serverPort;
    relay = std::make_unique<DelayRelay>(serverPort, delayMs);
    return relay->Port();
  });
  if (!linked) {
    state.SkipWithError("the two programs did not link");
    return;
  }
  const std::vector<PositionSnapshot> history = RandomHistory();
  TavikApp& sender = pair.Client();  // black, on its own turn after every transfer
  TavikApp& receiver = pair.Server();
  double totalMs = 0;
  int runs = 0;
  for (auto _ : state) {
    Program& s = sender.Logic();
    s.board.History.Assign(history);
    s.match.LocalColour = 0;
    s.board.BoardSize = 19;
    const auto start = std::chrono::steady_clock::now();
    s.transfer.StartSending();
    const bool done = WaitUntil(
        [&] {
          return !s.network.InTransfer() && !receiver.Logic().network.InTransfer() &&
                 receiver.Logic().board.History.Size() == history.size();
        },
        60000, true);
    const auto end = std::chrono::steady_clock::now();
    if (!done) {
      state.SkipWithError("the transfer did not finish");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    totalMs += seconds * 1000;
    ++runs;
  }
  if (runs > 0) state.counters["ms_per_transfer"] = totalMs / runs;
}

// 301 exchanges of one byte out and 100 bytes back over the same path.
void UnitRoundTrips(benchmark::State& state, int delayMs) {
  SocketPair pair;
  if (!pair.Listen()) {
    state.SkipWithError("no listening socket");
    return;
  }
  std::unique_ptr<DelayRelay> relay;
  if (delayMs > 0) relay = std::make_unique<DelayRelay>(pair.server.serverPort(), delayMs);
  if (!pair.Connect(relay ? relay->Port() : 0)) {
    state.SkipWithError("no connection");
    return;
  }
  QTcpSocket& a = pair.a;
  QTcpSocket* b = pair.b;
  const QByteArray snapshot(100, 'x');
  double totalMs = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i <= kPositions && ok; ++i) {
      a.write(".", 1);
      ok = WaitUntil([&] { return b->bytesAvailable() >= 1; }, 10000, true);
      b->read(1);
      b->write(snapshot);
      ok = ok && WaitUntil([&] { return a.bytesAvailable() >= 100; }, 10000, true);
      a.read(100);
    }
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("a unit was lost");
      break;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    totalMs += seconds * 1000;
    ++runs;
  }
  if (runs > 0) state.counters["ms_per_301_round_trips"] = totalMs / runs;
}

void BM_Transfer300(benchmark::State& state) { TransferOnce(state, static_cast<int>(state.range(0))); }
void BM_Floor301RoundTrips(benchmark::State& state) { UnitRoundTrips(state, static_cast<int>(state.range(0))); }

BENCHMARK(BM_Transfer300)->Arg(0)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor301RoundTrips)->Arg(0)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::e2e

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
