#pragma once
// Positions from short diagrams, and the diagram of a board, for tests.

#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/game.h"

namespace tavik::test {

// Rows top to bottom, columns left to right: '.' empty, 'X' black, 'O' white.
inline PositionSnapshot SnapshotOf(const std::vector<std::string>& rows) {
  Grid<Stone> g;
  g.Resize(static_cast<int>(rows.size()));
  g.Fill(Stone::Empty);
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      g.At(x, y) = rows[y][x] == 'X' ? Stone::Black : rows[y][x] == 'O' ? Stone::White : Stone::Empty;
  PositionSnapshot s;
  PackBoard(g, s);
  return s;
}

inline void SetPosition(Board& board, const std::vector<std::string>& rows) {
  board.Reset(static_cast<int>(rows.size()));
  board.SetPosition(SnapshotOf(rows));
}

// The game goes on from the position: an empty one is a new game with no
// history, any other is adopted as the one position of its history. The
// local colour and the turn stay as they were.
inline void SetPosition(Game& game, const std::vector<std::string>& rows) {
  const bool mine = game.MyTurn();
  const int n = static_cast<int>(rows.size());
  const PositionSnapshot s = SnapshotOf(rows);
  if (s == PositionSnapshot{}) {
    game.NewGame(n);
  } else {
    game.BeginAdopting(n, game.LocalColour());
    game.AdoptPositions({s});
    game.FinishAdopting();
  }
  game.GiveTurn(mine);
}

inline std::vector<std::string> Diagram(const Board& board) {
  const int n = board.Size();
  std::vector<std::string> rows(n, std::string(n, '.'));
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) rows[y][x] = ".XO?"[StoneValue(board.At(x, y)) & 3];
  return rows;
}
inline std::vector<std::string> Diagram(const Game& game) { return Diagram(game.Board()); }

// A 19 x 19 position in which black takes n white stones with one move:
// white on the first n points in column order (one group: the columns touch
// along the top row), black on every other point next to it but one, the
// group's last liberty, which is returned.
inline PositionSnapshot CapturePosition(int n, Point& liberty) {
  Board board;
  board.Reset(19);
  Grid<Stone> g;
  g.Resize(19);
  g.Fill(Stone::Empty);
  for (int k = 0; k < n; ++k) g.At(k / 19, k % 19) = Stone::White;
  liberty = {n / 19, n % 19};
  for (int x = 0; x < 19; ++x) {
    for (int y = 0; y < 19; ++y) {
      if (g.At(x, y) != Stone::Empty || Point{x, y} == liberty) continue;
      for (int d = 1; d <= 4; ++d) {
        const Point m = board.StepNeighbour({x, y}, d);
        if (m.x >= 0 && g.At(m) == Stone::White) g.At(x, y) = Stone::Black;
      }
    }
  }
  PositionSnapshot s;
  PackBoard(g, s);
  return s;
}
inline Point CaptureOf(Board& board, int n) {
  Point liberty;
  const PositionSnapshot s = CapturePosition(n, liberty);
  board.Reset(19);
  board.SetPosition(s);
  return liberty;
}
// The same position adopted as the game's one position.
inline Point CaptureOf(Game& game, int n) {
  Point liberty;
  const PositionSnapshot s = CapturePosition(n, liberty);
  const bool mine = game.MyTurn();
  game.BeginAdopting(19, game.LocalColour());
  game.AdoptPositions({s});
  game.FinishAdopting();
  game.GiveTurn(mine);
  return liberty;
}

struct BoardFixture {
  Board board;
};

struct GameFixture {
  Game game;
};

}  // namespace tavik::test
