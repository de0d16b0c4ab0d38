// What a flood of new games from a peer costs: one whole program against a
// peer of plain blocking sockets on a thread of its own, which sends 10,000
// "!J" records (a new 9 x 9 game each) and then a move. Timed: from the first
// record sent to the move being applied. Reported: the archive files left in
// the program's directory (only the game in progress should be), the time
// per new game and how long the archive browser's listing of what is left
// takes.
//
// For comparison, the same number of real games of one move each: black, the
// peer, plays E5, and the program, then to move, starts the next game from
// its menu; the peer waits for that "!J" before its next move. Every such game
// keeps its file. (A "!J" from the peer right after its own move comes on the
// program's turn and is ignored, so the peer alone cannot make such games.)

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "archive/listing.h"
#include "fake_archive_listing.h"
#include "hostile_peer.h"
#include "platform/posix_archive_directory.h"
#include "runs.h"
#include "socket_pair.h"

namespace tavik::test {
namespace {

// 100 when the test run only checks that the benchmark runs: more than one
// game's file, far fewer than the 10,000 files of the measure.
const int kNewGames = bench::Amount(10000, 100);

std::int64_t NowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// kNewGames new games, then a last move on A9, which no game of the flood has.
std::string Flood() {
  std::string bytes;
  const MessageRecord newGame = BuildRecord("!J");
  for (int i = 0; i < kNewGames; ++i) bytes.append(newGame.begin(), newGame.end());
  const MessageRecord last = BuildRecord("*AA");
  bytes.append(last.begin(), last.end());
  return bytes;
}

// The peer's side of kNewGames games of one move each, then the move on A9.
bool PlayOneMoveGames(RawPeer& peer) {
  for (int i = 0; i < kNewGames; ++i) {
    if (!peer.SendRecord("*EE")) return false;
    std::string text;
    do {
      if (!peer.ReceiveRecord(text, 600000)) return false;
    } while (text != "!J");
  }
  return peer.SendRecord("*AA");
}

// The program's side: each time the peer's move has made it the program's
// turn, it starts the next game. False when a move does not come.
bool StartEachNextGame(Program& logic) {
  for (int i = 0; i < kNewGames; ++i) {
    const bool moved = e2e::WaitUntil(
        [&] { return logic.match.MyTurn() && logic.game.History().Size() == 1; }, 600000, true);
    if (!moved) return false;
    // The question before a game under way is lost opens without waiting;
    // the next game begins once it has been answered.
    logic.ProposeNewGame(9);
    if (!e2e::WaitUntil([&] { return logic.game.History().Empty(); }, 600000, true)) return false;
  }
  return true;
}

// The last move of the flood is on the board: everything before it is done.
bool LastMoveApplied(Program& logic) {
  return logic.game.History().Size() == 1 && StoneValue(logic.game.Board().At(0, 0)) == 1;
}

void BM_NewGameFlood(benchmark::State& state) {
  const bool oneMoveGames = state.range(0) != 0;
  const std::string bytes = Flood();
  std::size_t filesLeft = 0;
  double listingMs = 0, totalSeconds = 0;
  int runs = 0;
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      return;
    }
    bool sent = false;
    const std::int64_t start = NowNs();
    std::thread flood([&] { sent = oneMoveGames ? PlayOneMoveGames(peer) : peer.SendText(bytes, 600000); });
    Program& logic = program.Logic();
    const bool applied = (!oneMoveGames || StartEachNextGame(logic)) &&
                         e2e::WaitUntil([&] { return LastMoveApplied(logic); }, 600000, true);
    const std::int64_t end = NowNs();
    flood.join();
    if (!sent || !applied) {
      state.SkipWithError("the flood or the move did not get through");
      return;
    }
    const double seconds = static_cast<double>(end - start) / 1e9;
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
    ++runs;
    filesLeft = e2e::ArchiveFilesIn(program.Directory()).size();
    // What the next archive browser meets.
    PosixArchiveDirectory directory(program.Directory());
    FakeDates dates;
    const std::int64_t listed = NowNs();
    benchmark::DoNotOptimize(ListArchive(directory, dates));
    listingMs = static_cast<double>(NowNs() - listed) / 1e6;
  }
  state.counters["files_left"] = static_cast<double>(filesLeft);
  state.counters["new_games"] = kNewGames;
  if (runs > 0) state.counters["us_per_new_game"] = totalSeconds * 1e6 / (runs * kNewGames);
  state.counters["listing_ms"] = listingMs;
}
BENCHMARK(BM_NewGameFlood)
    ->ArgName("one_move_games")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(bench::Runs(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::test

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
