// How long a restored game of 300 positions takes to reach the opponent: two
// whole programs in one process linked over 127.0.0.1, directly and through a
// relay that holds every piece of data for a few milliseconds each way. Two
// copies that announce stream the history in one round trip and its sending
// time; with a peer that speaks the common protocol only, the lock step needs
// one round trip per position plus one, so its floor is about 301 round
// trips. The plain round trip of the same units (one byte out, 100 bytes
// back) is measured over the same path for comparison.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "long_game.h"
#include "runs.h"
#include "socket_pair.h"
#include "thread_relay.h"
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
std::vector<PositionSnapshot> RandomHistory() { return e2e::RandomHistory(kPositions); }

// Times each iteration's transfer of the history from the client (black, on
// its own turn after every transfer) to the server, from its start until both
// sides are back on records; the mean in milliseconds, 0 for none.
double TimeTransfers(benchmark::State& state, LinkedPair& pair) {
  const std::vector<PositionSnapshot> history = RandomHistory();
  TavikApp& sender = pair.Client();
  TavikApp& receiver = pair.Server();
  double totalMs = 0;
  int runs = 0;
  for (auto _ : state) {
    Program& s = sender.Logic();
    s.match.BeginAdopting(19, *ColourFromByte(0));
  s.match.AdoptPositions(history);
    const auto start = std::chrono::steady_clock::now();
    s.transfer.StartSending();
    const bool done = WaitUntil(
        [&] {
          return !s.network.InTransfer() && !receiver.Logic().network.InTransfer() &&
                 receiver.Logic().game.History().Size() == history.size();
        },
        120000, true);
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
  return runs > 0 ? totalMs / runs : 0;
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
  if (const double ms = TimeTransfers(state, pair); ms > 0) state.counters["ms_per_transfer"] = ms;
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

// A restore of kPositions positions over a link of 20 ms each way (a relay
// of its own threads): the lock step, when the relay leaves out both
// announcements so that each side takes the other for a copy of the common
// protocol, against the stream between two announcing copies. Round trips:
// the time over the 40 ms of one.
void RestoreOverSlowLink(benchmark::State& state, bool announcing) {
  constexpr int kDelayMs = 20;
  ModalDriver driver;
  LinkedPair pair(driver);
  std::unique_ptr<ThreadRelay> relay;
  const bool linked = pair.Link(QStringLiteral("127.0.0.1"), true, {}, [&](std::uint16_t serverPort) {
    relay = std::make_unique<ThreadRelay>(serverPort, kDelayMs, !announcing);
    return relay->Port();
  });
  if (!linked) {
    state.SkipWithError("the two programs did not link");
    return;
  }
  TavikApp& sender = pair.Client();
  TavikApp& receiver = pair.Server();
  // Both announcements have come, or the wait for them is over.
  if (announcing) {
    WaitUntil([&] {
      return sender.Logic().extensions.Enabled(Feature::FastRestore) &&
             receiver.Logic().extensions.Enabled(Feature::FastRestore);
    });
  } else {
    Settle(kAnnouncementWaitMs + 500);
  }
  if (sender.Logic().extensions.Enabled(Feature::FastRestore) != announcing ||
      receiver.Logic().extensions.PeerAnnounced() != announcing) {
    state.SkipWithError("the announcements did not go as meant");
    return;
  }
  if (const double ms = TimeTransfers(state, pair); ms > 0) {
    state.counters["ms_per_restore"] = ms;
    state.counters["round_trips"] = ms / (2 * kDelayMs);
  }
}

void BM_Restore300LockStep20ms(benchmark::State& state) { RestoreOverSlowLink(state, false); }
void BM_Restore300Stream20ms(benchmark::State& state) { RestoreOverSlowLink(state, true); }

BENCHMARK(BM_Restore300LockStep20ms)->UseManualTime()->Iterations(bench::Runs(2))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore300Stream20ms)->UseManualTime()->Iterations(bench::Runs(10))->Unit(benchmark::kMillisecond);

void BM_Transfer300(benchmark::State& state) { TransferOnce(state, static_cast<int>(state.range(0))); }
void BM_Floor301RoundTrips(benchmark::State& state) { UnitRoundTrips(state, static_cast<int>(state.range(0))); }

BENCHMARK(BM_Transfer300)->Arg(0)->Arg(2)->UseManualTime()->Iterations(bench::Runs(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor301RoundTrips)
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(bench::Runs(5))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::e2e

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
