/*
 * Translates board states, moves and counted areas into drawing calls on the picture, keeping no
 * state of its own beyond the two references. ShowMove repaints only the points a move touched,
 * while ShowStones and ShowArea walk the whole grid.
 */
#include "match/board_view.h"

namespace tavik {

void BoardView::ShowPoint(const Board& board, int x, int y) {
  picture_.DrawPoint(x, y, board.BoardGrid.At(x, y), board.LastMove() == Point{x, y});
}

void BoardView::ShowMove(const Board& board, const PlayedMove& move) {
  // The old value comes with the move, since the board already holds the position after it.
  if (board.OnBoard(move.previous.x, move.previous.y))
    picture_.DrawPoint(move.previous.x, move.previous.y, move.previousValue, false);
  picture_.DrawPoint(move.stone.x, move.stone.y, move.colour, true);
  // The stones go one at a time; a large capture goes faster, so that the
  // window's thread is never held for long.
  const int pause = CapturePauseMs(move.captured.Size());
  // Thirty captures wait 500 / 30 = 16 ms each, 480 ms together. Each repaint precedes its sleep,
  // which blocks the thread.
  for (const Point& p : move.captured) {
    picture_.DrawPoint(p.x, p.y, 0, false);
    picture_.RepaintNow();
    pause_.Sleep(pause);
  }
}

void BoardView::ShowStones(const Board& board) {
  const int n = board.BoardGrid.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board.BoardGrid.At(x, y) != 0) ShowPoint(board, x, y);
}

void BoardView::ShowArea(const Board& board, const Grid<std::uint8_t>& area) {
  const int n = board.BoardGrid.Size();
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const std::uint8_t a = area.At(x, y);
      if (a != 1 && a != 2) continue;
      if (board.BoardGrid.At(x, y) == 0) {
        picture_.ShadeCell(x, y, a);
        continue;
      }
      for (int d = 1; d <= 4; ++d) {
        // A negative x marks a neighbour off the board and is tested before area is read there.
        const Point nb = board.StepNeighbour({x, y}, d);
        if (nb.x >= 0 && area.At(nb) == a) picture_.ShadeHalfCell(x, y, a, d);
      }
      if (a == 2) ShowPoint(board, x, y);
    }
  }
}

}  // namespace tavik
