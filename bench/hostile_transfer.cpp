// What a peer that streams positions costs one whole program: after a
// transfer start it sends twice the longest history the program takes, in
// one stream without waiting for the "." answers and without an end. The
// program takes them in order up to the limit and then ends the link.
// Reported: the resident memory before and at the end, the positions taken,
// what the peer got through; timed: from the start record to the link's end.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "hostile_peer.h"
#include "process_memory.h"
#include "runs.h"
#include "socket_pair.h"

namespace tavik::test {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

void BM_PositionsStreamedPastTheLongestHistory(benchmark::State& state) {
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      break;
    }
    const double before = static_cast<double>(ResidentBytes());
    std::atomic<std::size_t> sent{0};
    const auto start = std::chrono::steady_clock::now();
    std::thread stream([&] {
      if (!peer.SendRecord("+09")) return;
      const std::string chunk(1000 * kSnapshotBytes, '\0');  // empty boards
      while (sent < 2 * kLargestHistory && peer.SendText(chunk, 30000)) sent += 1000;
    });
    std::size_t taken = 0;
    const bool ended = e2e::WaitUntil(
        [&] {
          taken = std::max(taken, program.Logic().board.History.Size());
          return e2e::IsIdle(program.App());
        },
        120000, true);
    const auto end = std::chrono::steady_clock::now();
    const double after = static_cast<double>(ResidentBytes());
    peer.Shutdown();
    stream.join();
    if (!ended) {
      state.SkipWithError("the link never ended");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["rss_before_MiB"] = before / kMiB;
    state.counters["rss_after_MiB"] = after / kMiB;
    state.counters["positions_taken"] = static_cast<double>(taken);
    state.counters["positions_sent"] = static_cast<double>(sent.load());
  }
}
BENCHMARK(BM_PositionsStreamedPastTheLongestHistory)
    ->UseManualTime()
    ->Iterations(bench::Runs(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::test

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
