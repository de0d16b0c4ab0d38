#include "match/board_view.h"

namespace tavik {

void BoardView::ShowPoint(const Board& board, int x, int y) {
  Flush();
  picture_.DrawPoint(x, y, board.BoardGrid.At(x, y), board.LastMove() == Point{x, y});
}

void BoardView::ShowMove(const Board& board, const PlayedMove& move) {
  Flush();
  if (board.OnBoard(move.previous.x, move.previous.y))
    picture_.DrawPoint(move.previous.x, move.previous.y, move.previousValue, false);
  picture_.DrawPoint(move.stone.x, move.stone.y, move.colour, true);
  if (move.captured.Size() == 0) return;
  // The stones go one at a time, the first with the move; a large capture
  // goes faster, so that it is over within half a second.
  taking_.clear();
  for (const Point& p : move.captured) taking_.push_back(p);
  next_ = 0;
  TakeNext();
  if (Drawing()) timer_.Start(CapturePauseMs(move.captured.Size()), [this] { TakeNext(); });
}

void BoardView::TakeNext() {
  if (!Drawing()) {
    timer_.Stop();
    return;
  }
  const Point p = taking_[next_++];
  picture_.DrawPoint(p.x, p.y, 0, false);
  picture_.RepaintNow();
  if (!Drawing()) {
    timer_.Stop();
    taking_.clear();
    next_ = 0;
  }
}

void BoardView::Flush() {
  if (!Drawing()) return;
  timer_.Stop();
  for (std::size_t i = next_; i < taking_.size(); ++i) picture_.DrawPoint(taking_[i].x, taking_[i].y, 0, false);
  taking_.clear();
  next_ = 0;
}

void BoardView::ShowStones(const Board& board) {
  Flush();
  const int n = board.BoardGrid.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board.BoardGrid.At(x, y) != 0) ShowPoint(board, x, y);
}

void BoardView::ShowArea(const Board& board, const Grid<std::uint8_t>& area) {
  Flush();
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
        const Point nb = board.StepNeighbour({x, y}, d);
        if (nb.x >= 0 && area.At(nb) == a) picture_.ShadeHalfCell(x, y, a, d);
      }
      if (a == 2) ShowPoint(board, x, y);
    }
  }
}

}  // namespace tavik
