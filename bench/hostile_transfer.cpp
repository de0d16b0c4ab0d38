// What a peer that streams positions costs one whole program: after a
// transfer start it sends twice the longest history the program takes, in
// one stream without waiting for the "." answers and without an end. The
// program takes them in order up to the limit and then ends the link.
// Reported: the resident memory before and at the end, the positions taken,
// what the peer got through; timed: from the start record to the link's end.
//
// And a peer that sends transfer after transfer of two positions each, on
// its own turn, in lock step (1,000) or streamed (20,000): reported, the
// archive files left; timed, from the first byte to the last transfer taken.
// Then the same transfers of one position each, so that every start after
// the first comes on the program's turn.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "network_attacks.h"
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
          taken = std::max(taken, program.Logic().game.History().Size());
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

// state.range(0): 1 streamed, 0 lock step; range(1): transfers; range(2):
// positions in each.
void BM_TransferAfterTransfer(benchmark::State& state) {
  const bool streamed = state.range(0) != 0;
  const auto transfers = static_cast<int>(state.range(1));
  const std::vector<PositionSnapshot> history = WanderingStone(static_cast<int>(state.range(2)));
  std::string one;
  if (streamed) one += RecordBytes("~FAST " + std::to_string(history.size()));
  one += RecordBytes("+09");
  for (const PositionSnapshot& s : history) one.append(reinterpret_cast<const char*>(s.data()), s.size());
  one += '=';
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      break;
    }
    std::string bytes = streamed ? RecordBytes("~TAVIK 1 0123456789abcdef resign takeback fastrestore") : "";
    bytes.reserve(bytes.size() + one.size() * static_cast<std::size_t>(transfers) + kRecordBytes);
    for (int i = 0; i < transfers; ++i) bytes += one;
    bytes += RecordBytes("&koniec");
    const auto start = std::chrono::steady_clock::now();
    std::thread sender([&] { peer.SendText(bytes, 300000); });
    const bool done = e2e::WaitUntil(
        [&] { return StreamEndShown(program.App()) || e2e::IsIdle(program.App()); }, 600000, true);
    const auto end = std::chrono::steady_clock::now();
    peer.Shutdown();
    sender.join();
    if (!done) {
      state.SkipWithError("the transfers never ended");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["files_left"] = static_cast<double>(e2e::ArchiveFilesIn(program.Directory()).size());
    state.counters["linked"] = e2e::IsLinked(program.App()) ? 1 : 0;
  }
}
BENCHMARK(BM_TransferAfterTransfer)
    ->ArgNames({"streamed", "transfers", "positions"})
    ->Args({0, 1000, 2})
    ->Args({1, 20000, 2})
    ->Args({0, 1000, 1})
    ->Args({1, 20000, 1})
    ->UseManualTime()
    ->Iterations(bench::Runs(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::test

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
