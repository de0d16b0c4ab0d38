#pragma once
// Positions from short diagrams, and the diagram of a board, for tests.

#include <string>
#include <vector>

#include "rules/board.h"

namespace tavik::test {

// Rows top to bottom, columns left to right: '.' empty, 'X' black, 'O' white.
inline void SetPosition(Board& board, const std::vector<std::string>& rows) {
  board.BoardSize = static_cast<std::uint8_t>(rows.size());
  board.NewGame();
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      board.BoardGrid.At(x, y) = rows[y][x] == 'X' ? 1 : rows[y][x] == 'O' ? 2 : 0;
}

inline std::vector<std::string> Diagram(const Board& board) {
  const int n = board.BoardGrid.Size();
  std::vector<std::string> rows(n, std::string(n, '.'));
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      rows[y][x] = ".XO?"[board.BoardGrid.At(x, y) & 3];
  return rows;
}

// A 19 x 19 position in which black takes n white stones with one move:
// white on the first n points in column order (one group: the columns touch
// along the top row), black on every other point next to it but one, the
// group's last liberty, which is returned.
inline Point CaptureOf(Board& board, int n) {
  board.BoardSize = 19;
  board.NewGame();
  for (int k = 0; k < n; ++k) board.BoardGrid.At(k / 19, k % 19) = 2;
  const Point liberty{n / 19, n % 19};
  for (int x = 0; x < 19; ++x) {
    for (int y = 0; y < 19; ++y) {
      if (board.BoardGrid.At(x, y) != 0 || Point{x, y} == liberty) continue;
      for (int d = 1; d <= 4; ++d) {
        const Point m = board.StepNeighbour({x, y}, d);
        if (m.x >= 0 && board.BoardGrid.At(m) == 2) board.BoardGrid.At(x, y) = 1;
      }
    }
  }
  return liberty;
}

struct BoardFixture {
  Board board;
};

}  // namespace tavik::test
