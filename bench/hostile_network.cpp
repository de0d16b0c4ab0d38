// What peers that send and are not read cost one whole program:
//
// - a stream during the opponent's pass notice: the peer passes, then
//   streams records from a thread of its own while the notice stays open for
//   three seconds, with the program waiting for callers and with the program
//   connected to the peer. Reported: the resident memory before and at its
//   highest, what the peer got through while the notice was open; timed: from
//   the notice's closing to the last record of the stream (a backlog, and a
//   burst of 8 MiB after it) being taken;
// - refused callers: a game goes on while 1,000 callers, ten at a time, are
//   refused, each sending up to 4 MiB of records. Reported: the resident
//   memory at its highest, what all of them sent and the most that reached
//   the program from one; timed: the whole attack;
// - a flood of callers that send nothing, twenty at a time, while a game goes
//   on. Reported: how many were told they are refused, how many closed at
//   once, the most told within one second; timed: the whole flood.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include "e2e_script.h"
#include "fake_steady_clock.h"
#include "hostile_peer.h"
#include "network_attacks.h"
#include "platform/qt_notices.h"
#include "socket_pair.h"
#include "ui/tforma.h"

namespace tavik::test {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kHoldMs = 3000;
constexpr int kTailRecords = 32768;  // 8 MiB

void BM_StreamWhileThePassNoticeIsOpen(benchmark::State& state) {
  const bool programConnects = state.range(0) == 1;
  for (auto _ : state) {
    RawPeer listener;
    RawPeer peer;
    // As the caller the program makes black's first move, so that the peer
    // may pass.
    const std::unique_ptr<ProgramUnderAttack> program =
        LinkInRole(programConnects ? Role::Client : Role::Server, listener, peer);
    if (!program) {
      state.SkipWithError("no link");
      return;
    }
    TavikApp& app = program->App();
    RecordStream stream(peer, HeldBackBound() + (64u << 20), kTailRecords);
    PeakMemory memory;
    std::uint64_t pushedWhileOpen = 0;
    bool released = false;
    std::chrono::steady_clock::time_point openedAt, releasedAt;
    program->Driver().Hold(&app.Window(), e2e::ModalKind::MessageBox, [&] { return released; }, 600000);
    e2e::Script script;
    script
        .Then([&] { return app.Notices().OpenBox() != nullptr; },
              [&] {
                openedAt = std::chrono::steady_clock::now();
                stream.Start();
              })
        .Then(
            [&] {
              memory.Sample();
              return stream.StoppedPushing() &&
                     std::chrono::steady_clock::now() - openedAt >= std::chrono::milliseconds(kHoldMs);
            },
            [&] {
              memory.Sample();
              pushedWhileOpen = stream.Pushed();
              releasedAt = std::chrono::steady_clock::now();
              released = true;
            });
    if (!peer.SendRecord("*") ||
        !e2e::WaitUntil([&] { return script.Done() && stream.Done() && StreamEndShown(app); }, 600000, true) ||
        !stream.Join()) {
      state.SkipWithError("the stream did not come through");
      return;
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - releasedAt).count());
    state.counters["rss_before_mib"] = static_cast<double>(memory.Base()) / kMiB;
    state.counters["rss_growth_mib"] = static_cast<double>(memory.Growth()) / kMiB;
    state.counters["pushed_while_open_mib"] = static_cast<double>(pushedWhileOpen) / kMiB;
    state.counters["bound_mib"] = static_cast<double>(HeldBackBound()) / kMiB;
  }
  state.SetLabel(programConnects ? "program connects; notice closed to stream taken"
                                 : "program waits; notice closed to stream taken");
}
BENCHMARK(BM_StreamWhileThePassNoticeIsOpen)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_RefusedCallersThatSend(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Every caller answered, as the ten of each second are: the ones the
    // program writes to while they send.
    FakeSteadyClock clock;
    clock.stepEachLook = kRefusalWindowMs;  // a second later at every look
    ProgramUnderAttack program(&clock);
    RawPeer opponent;
    if (!program.Link(opponent)) {
      state.SkipWithError("no link");
      return;
    }
    PeakMemory memory;
    const auto start = std::chrono::steady_clock::now();
    RefusedCallers attack(program.Port(), callers, 10, 4u << 20, "&hej", memory);
    const bool done = e2e::WaitUntil(
        [&] {
          memory.Sample();
          return attack.Done();
        },
        3600000);
    const auto end = std::chrono::steady_clock::now();
    if (!done || attack.ToldRefused() != callers) {
      state.SkipWithError("not every caller was refused");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["rss_before_mib"] = static_cast<double>(memory.Base()) / kMiB;
    state.counters["rss_growth_mib"] = static_cast<double>(memory.Growth()) / kMiB;
    state.counters["sent_mib"] = static_cast<double>(attack.Pushed()) / kMiB;
    state.counters["most_delivered_kib"] = static_cast<double>(attack.MostDelivered()) / 1024.0;
  }
  state.SetLabel("1,000 refused callers, 4 MiB each, 10 at a time");
}
BENCHMARK(BM_RefusedCallersThatSend)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A flood of callers that wait for the program's words, twenty at a time,
// while a game is on: ten a second are answered, the rest closed at once.
void BM_AFloodOfCallersWhileLinked(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer opponent;
    if (!program.Link(opponent)) {
      state.SkipWithError("no link");
      return;
    }
    PeakMemory memory;
    const auto start = std::chrono::steady_clock::now();
    RefusedCallers attack(program.Port(), callers, 20, 0, "", memory);
    const bool done = e2e::WaitUntil([&] { return attack.Done(); }, 3600000);
    const auto end = std::chrono::steady_clock::now();
    if (!done || attack.Finished() != callers) {
      state.SkipWithError("a caller was left waiting");
      return;
    }
    std::vector<std::chrono::steady_clock::time_point> at = attack.ToldAt();
    std::sort(at.begin(), at.end());
    std::size_t most = 0;
    for (std::size_t i = 0, j = 0; i < at.size(); ++i) {
      while (j < at.size() && at[j] - at[i] < std::chrono::milliseconds(kRefusalWindowMs)) ++j;
      most = std::max(most, j - i);
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["told"] = attack.ToldRefused();
    state.counters["closed_at_once"] = callers - attack.ToldRefused();
    state.counters["most_told_in_a_second"] = static_cast<double>(most);
    state.counters["rss_growth_mib"] = static_cast<double>(memory.Growth()) / kMiB;
  }
  state.SetLabel("3,000 callers, 20 at a time, while linked");
}
BENCHMARK(BM_AFloodOfCallersWhileLinked)->Arg(3000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::test

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
