/*
 * Translates game changes into calls on the picture. A capture is the one drawing that outlasts
 * its call: ShowMove queues the stones, and TakeNext, run by the timer, removes them until the
 * queue is empty. The other drawings call Flush first, because a late tick would paint an empty
 * point over whatever had been drawn there since.
 */
#include "match/board_view.h"

namespace tavik {

void BoardView::ShowPoint(const Game& game, int x, int y) {
  Flush();
  picture_.DrawPoint(x, y, game.Board().At(x, y), game.LastMove() == Point{x, y});
}

void BoardView::ShowMove(const Game& game, const PlayedMove& move) {
  Flush();
  // With no previous move on the board there is no mark to remove.
  if (game.Board().OnBoard(move.previous))
    picture_.DrawPoint(move.previous.x, move.previous.y, move.previousValue, false);
  picture_.DrawPoint(move.stone.x, move.stone.y, move.colour, true);
  if (move.captured.Size() == 0) return;
  // The stones go one at a time, the first with the move; a large capture
  // goes faster, so that it is over within half a second.
  taking_.clear();
  for (const Point& p : move.captured) taking_.push_back(p);
  next_ = 0;
  TakeNext();
  // A single captured stone is already gone by now, so the timer starts only for two or more.
  // Twenty stones give 500 / 20 = 25 ms, and the 19 left take 475 ms.
  if (Drawing()) timer_.Start(CapturePauseMs(move.captured.Size()), [this] { TakeNext(); });
}

void BoardView::TakeNext() {
  if (!Drawing()) {
    timer_.Stop();
    return;
  }
  const Point p = taking_[next_++];
  picture_.DrawPoint(p.x, p.y, Stone::Empty, false);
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
  // Starts at next_, as earlier stones are already off: with five taken and next_ at 2, indices 2
  // to 4 are cleared.
  for (std::size_t i = next_; i < taking_.size(); ++i) picture_.DrawPoint(taking_[i].x, taking_[i].y, Stone::Empty, false);
  taking_.clear();
  next_ = 0;
}

void BoardView::ShowStones(const Game& game) {
  Flush();
  const Board& board = game.Board();
  const int n = board.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board.At(x, y) != Stone::Empty) ShowPoint(game, x, y);
}

void BoardView::ShowArea(const Game& game, const Grid<std::uint8_t>& area) {
  Flush();
  const Board& board = game.Board();
  const int n = board.Size();
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const std::uint8_t a = area.At(x, y);
      // Points that are not exactly one side's stay unshaded.
      if (a != kBlackOnly && a != kWhiteOnly) continue;
      const Stone shade = a == kBlackOnly ? Stone::Black : Stone::White;
      if (board.At(x, y) == Stone::Empty) {
        picture_.ShadeCell(x, y, shade);
        continue;
      }
      for (int d = 1; d <= 4; ++d) {
        // A step off the board gives a negative x, so a corner stone gets at most two shaded
        // halves.
        const Point nb = board.StepNeighbour({x, y}, d);
        if (nb.x >= 0 && area.At(nb) == a) picture_.ShadeHalfCell(x, y, shade, d);
      }
      if (shade == Stone::White) ShowPoint(game, x, y);
    }
  }
}

}  // namespace tavik
