// Speed of the rules engine on 19 x 19: legality tests against a long
// history, whole random games, and counting a full board.

#include <benchmark/benchmark.h>

#include <random>

#include "rules/board.h"
#include "rules/scoring.h"

namespace tavik {
namespace {

// Plays one random legal move for colour c; passes when none is found.
void PlayRandomTurn(Board& board, std::mt19937& rng, std::uint8_t c) {
  const int n = board.BoardSize;
  for (int attempt = 0; attempt < 4 * n * n; ++attempt) {
    const int x = static_cast<int>(rng() % n);
    const int y = static_cast<int>(rng() % n);
    if (board.BoardGrid.At(x, y) != 0) continue;
    if (board.CheckMove(x, y, c) == MoveVerdict::Legal) {
      board.PlayMove(x, y, c);
      return;
    }
  }
  board.History.RecordPass();
}

// A 19 x 19 game whose history has reached `entries` positions.
void PlayGameTo(Board& board, std::mt19937& rng, std::size_t entries) {
  board.BoardSize = 19;
  board.NewGame();
  std::uint8_t c = 1;
  while (board.History.Size() < entries) {
    PlayRandomTurn(board, rng, c);
    c = static_cast<std::uint8_t>(3 - c);
  }
}

// CheckMove on the empty points of a 19 x 19 game whose history holds
// range(0) positions. The search for a repeated position goes by hash, so
// the cost must not grow with the history.
void BM_CheckMove(benchmark::State& state) {
  Board board;
  std::mt19937 rng(1);
  const auto entries = static_cast<std::size_t>(state.range(0));
  PlayGameTo(board, rng, 400);
  // A history longer than a random game stays playable: the 400-position
  // game's own positions, then positions of other games of the same length.
  if (entries > board.History.Size()) {
    std::vector<PositionSnapshot> positions = board.History.Positions();
    Board other;
    std::mt19937 more(3);
    while (positions.size() < entries) {
      PlayGameTo(other, more, 400);
      for (const PositionSnapshot& p : other.History.Positions()) {
        if (positions.size() == entries) break;
        positions.insert(positions.end() - 1, p);  // the game's last position stays last
      }
    }
    board.History.Assign(std::move(positions));
  }
  std::vector<Point> empty;
  for (int x = 0; x < 19; ++x)
    for (int y = 0; y < 19; ++y)
      if (board.BoardGrid.At(x, y) == 0) empty.push_back({x, y});
  std::size_t i = 0;
  for (auto _ : state) {
    const Point p = empty[i++ % empty.size()];
    benchmark::DoNotOptimize(board.CheckMove(p.x, p.y, static_cast<std::uint8_t>(1 + (i & 1))));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["history"] = static_cast<double>(board.History.Size());
  state.counters["empty_points"] = static_cast<double>(empty.size());
}
BENCHMARK(BM_CheckMove)->Arg(400)->Arg(10000);

void BM_RandomGame19(benchmark::State& state) {
  Board board;
  std::mt19937 rng(2);
  for (auto _ : state) PlayGameTo(board, rng, 300);
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_RandomGame19)->Unit(benchmark::kMillisecond);

void BM_ScoreGameFullBoard(benchmark::State& state) {
  Board board;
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
