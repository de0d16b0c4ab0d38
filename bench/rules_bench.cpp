// Speed of the rules engine on 19 x 19: legality tests against a long
// history, whole random games, and counting a full board.

#include <benchmark/benchmark.h>

#include <random>

#include "rules/board.h"
#include "rules/scoring.h"
#include "rules/silent_ports.h"

namespace tavik {
namespace {

// Plays one random legal move for colour c; passes when none is found.
void PlayRandomTurn(Board& board, std::mt19937& rng, std::uint8_t c) {
  const int n = board.BoardSize;
  for (int attempt = 0; attempt < 4 * n * n; ++attempt) {
    const int x = static_cast<int>(rng() % n);
    const int y = static_cast<int>(rng() % n);
    if (board.BoardGrid.At(x, y) != 0) continue;
    if (board.CheckMove(x, y, c)) {
      board.PlayMove(x, y, c);
      return;
    }
  }
  board.PositionHistory.push_back(board.PositionHistory.empty() ? PositionSnapshot{}
                                                                 : board.PositionHistory.back());
}

// A 19 x 19 game whose history has reached `entries` positions.
void PlayGameTo(Board& board, std::mt19937& rng, std::size_t entries) {
  board.BoardSize = 19;
  board.NewGame();
  std::uint8_t c = 1;
  while (board.PositionHistory.size() < entries) {
    PlayRandomTurn(board, rng, c);
    c = static_cast<std::uint8_t>(3 - c);
  }
}

void BM_CheckMoveWith400Positions(benchmark::State& state) {
  SilentPorts ports;
  Board board(ports.Ports());
  std::mt19937 rng(1);
  PlayGameTo(board, rng, 400);
  std::vector<Point> empty;
  for (int x = 0; x < 19; ++x)
    for (int y = 0; y < 19; ++y)
      if (board.BoardGrid.At(x, y) == 0) empty.push_back({x, y});
  std::size_t i = 0;
  for (auto _ : state) {
    const Point p = empty[i++ % empty.size()];
    benchmark::DoNotOptimize(board.CheckMove(p.x, p.y, 1 + (i & 1)));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["history"] = static_cast<double>(board.PositionHistory.size());
  state.counters["empty_points"] = static_cast<double>(empty.size());
}
BENCHMARK(BM_CheckMoveWith400Positions);

void BM_RandomGame19(benchmark::State& state) {
  SilentPorts ports;
  Board board(ports.Ports());
  std::mt19937 rng(2);
  for (auto _ : state) PlayGameTo(board, rng, 300);
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_RandomGame19)->Unit(benchmark::kMillisecond);

void BM_ScoreGameFullBoard(benchmark::State& state) {
  SilentPorts ports;
  Board board(ports.Ports());
  board.BoardSize = 19;
  board.NewGame();
  // Every point a stone except a regular scatter of one-point eyes, so every
  // point is classified and every stone shaded.
  for (int x = 0; x < 19; ++x)
    for (int y = 0; y < 19; ++y)
      board.BoardGrid.At(x, y) = ((x + 2 * y) % 5 == 0) ? 0 : (x < 10 ? 1 : 2);
  for (auto _ : state) benchmark::DoNotOptimize(ScoreGame(board, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreGameFullBoard);

}  // namespace
}  // namespace tavik

BENCHMARK_MAIN();
