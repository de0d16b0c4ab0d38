// What a sound server that takes the connection and never answers costs the
// window: one whole program, linked, hears a chat line while its window is
// not the active one, so it chimes, and the chime's request reaches a server
// made here that holds it. Reported: the longest the window's thread was
// away from its event loop in the two seconds after the chat line arrived
// (a 1 ms timer's largest gap), and how long a caller probing meanwhile
// waited for its refusal. The audio machinery is one per process and stays
// stuck after the first run, so every later run only adds chimes that are
// dropped.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "hostile_peer.h"
#include "runs.h"
#include "silent_sound_server.h"
#include "socket_pair.h"
#include "ui/tforma.h"

namespace tavik::test {
namespace {

void BM_ChimeWithASoundServerThatNeverAnswers(benchmark::State& state) {
  SilentSoundServer sound;
  if (!sound.Ok()) {
    state.SkipWithError("no sound server socket");
    return;
  }
  ::setenv("PULSE_SERVER", sound.Address().c_str(), 1);
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer opponent;
    if (!program.Link(opponent)) {
      state.SkipWithError("no link");
      break;
    }
    QWidget other;
    other.show();
    other.activateWindow();
    e2e::WaitUntil([&] { return other.isActiveWindow(); });

    // The gaps of the loop, from the moment the chat line is sent.
    qint64 longestGapUs = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      longestGapUs = std::max(longestGapUs, sinceTick.nsecsElapsed() / 1000);
      sinceTick.restart();
    });
    sinceTick.start();
    ticks.start(1);
    if (!opponent.SendRecord("&hej")) {
      state.SkipWithError("the chat line did not go out");
      break;
    }
    e2e::WaitUntil([&] { return program.App().Window().Memo->toPlainText().endsWith(QStringLiteral("hej")); }, 30000,
                   true);
    QElapsedTimer refusal;
    refusal.start();
    RawPeer caller;
    std::string heard;
    const bool refused = caller.Connect(program.Port()) && e2e::WaitUntil(
                                                               [&] {
                                                                 heard += caller.Drain();
                                                                 return heard.find("denied\r\n") != std::string::npos;
                                                               },
                                                               60000, true);
    const double refusalMs = static_cast<double>(refusal.nsecsElapsed()) / 1e6;
    e2e::Settle(2000);
    ticks.stop();
    if (!refused) {
      state.SkipWithError("the caller was never refused");
      break;
    }
    state.SetIterationTime(static_cast<double>(longestGapUs) / 1e6);
    state.counters["longest_stall_ms"] = static_cast<double>(longestGapUs) / 1000.0;
    state.counters["refusal_ms"] = refusalMs;
    state.counters["server_connections"] = sound.Accepted();
  }
  ::unsetenv("PULSE_SERVER");
}
BENCHMARK(BM_ChimeWithASoundServerThatNeverAnswers)
    ->UseManualTime()
    ->Iterations(bench::Runs(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::test

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
