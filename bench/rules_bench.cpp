// Speed of the rules engine on 19 x 19: legality tests against a long
// history, whole random games, and counting a full board.

#include <benchmark/benchmark.h>

#include <random>

#include "rules/board.h"
#include "rules/game.h"
#include "rules/scoring.h"

namespace tavik {
namespace {

// Plays one random legal move for colour c; passes when none is found.
void PlayRandomTurn(Game& game, std::mt19937& rng, Stone c) {
  const int n = game.Size();
  for (int attempt = 0; attempt < 4 * n * n; ++attempt) {
    const int x = static_cast<int>(rng() % n);
    const int y = static_cast<int>(rng() % n);
    if (game.Board().At(x, y) != Stone::Empty) continue;
    if (game.CheckMove({x, y}, c) == MoveVerdict::Legal && game.Play({x, y}, c)) return;
  }
  game.Pass();
}

// A 19 x 19 game whose history has reached `entries` positions.
void PlayGameTo(Game& game, std::mt19937& rng, std::size_t entries) {
  game.NewGame(19);
  Stone c = Stone::Black;
  while (game.History().Size() < entries) {
    PlayRandomTurn(game, rng, c);
    c = Opposite(c);
  }
}

// CheckMove on the empty points of a 19 x 19 game whose history holds
// range(0) positions. The search for a repeated position goes by hash, so
// the cost must not grow with the history.
void BM_CheckMove(benchmark::State& state) {
  Game game;
  std::mt19937 rng(1);
  const auto entries = static_cast<std::size_t>(state.range(0));
  PlayGameTo(game, rng, 400);
  // A history longer than a random game stays playable: the 400-position
  // game's own positions, then positions of other games of the same length.
  if (entries > game.History().Size()) {
    std::vector<PositionSnapshot> positions = game.History().Positions();
    Game other;
    std::mt19937 more(3);
    while (positions.size() < entries) {
      PlayGameTo(other, more, 400);
      for (const PositionSnapshot& p : other.History().Positions()) {
        if (positions.size() == entries) break;
        positions.insert(positions.end() - 1, p);  // the game's last position stays last
      }
    }
    game.BeginAdopting(19, Colour::Black);
    game.AdoptPositions(std::move(positions));
    game.FinishAdopting();
  }
  std::vector<Point> empty;
  for (int x = 0; x < 19; ++x)
    for (int y = 0; y < 19; ++y)
      if (game.Board().At(x, y) == Stone::Empty) empty.push_back({x, y});
  std::size_t i = 0;
  for (auto _ : state) {
    const Point p = empty[i++ % empty.size()];
    benchmark::DoNotOptimize(game.CheckMove(p, (i & 1) != 0 ? Stone::White : Stone::Black));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["history"] = static_cast<double>(game.History().Size());
  state.counters["empty_points"] = static_cast<double>(empty.size());
}
BENCHMARK(BM_CheckMove)->Arg(400)->Arg(10000);

void BM_RandomGame19(benchmark::State& state) {
  Game game;
  std::mt19937 rng(2);
  for (auto _ : state) PlayGameTo(game, rng, 300);
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_RandomGame19)->Unit(benchmark::kMillisecond);

void BM_ScoreGameFullBoard(benchmark::State& state) {
  // Every point a stone except a regular scatter of one-point eyes, so every
  // point is classified and every stone shaded.
  Grid<Stone> grid;
  grid.Resize(19);
  for (int x = 0; x < 19; ++x)
    for (int y = 0; y < 19; ++y)
      grid.At(x, y) = ((x + 2 * y) % 5 == 0) ? Stone::Empty : (x < 10 ? Stone::Black : Stone::White);
  PositionSnapshot s;
  PackBoard(grid, s);
  Board board;
  board.Reset(19);
  board.SetPosition(s);
  for (auto _ : state) benchmark::DoNotOptimize(ScoreGame(board, Colour::Black));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreGameFullBoard);

}  // namespace
}  // namespace tavik

BENCHMARK_MAIN();
