#pragma once
// What the board's changes look like on the picture: a new board, a move
// with its captures taken one stone at a time, a whole position, the areas
// of a count. The rules compute; this draws what they computed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/animation.h"
#include "match/ports.h"
#include "rules/board.h"
#include "rules/game.h"
#include "rules/scoring.h"

namespace tavik {

// The time between two of n stones taken by one move, in milliseconds, so
// that a move's stones are all gone within kCapturePauseBudgetMs: 50 ms each
// up to ten stones, 500 / n rounded down beyond (n of them never pass
// 500 ms; at least 1 ms on any board). The window goes on meanwhile.
constexpr int kCapturePauseMs = 50;
constexpr int kCapturePauseBudgetMs = 500;
inline int CapturePauseMs(int n) {
  if (n * kCapturePauseMs <= kCapturePauseBudgetMs) return kCapturePauseMs;
  return kCapturePauseBudgetMs / n;
}

class BoardView {
 public:
  BoardView(BoardPicture& picture, AnimationTimer& timer) : picture_(picture), timer_(timer) {}
  ~BoardView() { timer_.Stop(); }
  BoardView(const BoardView&) = delete;
  BoardView& operator=(const BoardView&) = delete;

  // Every drawing below first finishes a capture still being drawn (Flush).
  // The empty board of the board's size.
  void ShowNewBoard(const Game& game) {
    Flush();
    picture_.DrawBoard(game.Board().Size());
  }
  // The previous last move loses its mark, the new stone comes with it, and
  // the captured stones go one by one in the order the rules took them: the
  // first at once, each further one a tick of the animation timer later
  // (CapturePauseMs apart), each shown at once. The call returns with the
  // rest still to go.
  void ShowMove(const Game& game, const PlayedMove& move);
  // Takes every stone of the capture being drawn off the picture at once and
  // stops the timer: the picture is the board at rest. Nothing while no
  // capture is being drawn.
  void Flush();
  // Whether stones of a capture are still to go.
  bool Drawing() const { return next_ < taking_.size(); }
  // Every stone of the board, over a board just drawn empty.
  void ShowStones(const Game& game);
  // Each side's area of a count shaded: whole cells of empty points, and the
  // halves of a stone's cell that face points of the same area; white stones
  // in white's area are drawn again on top.
  void ShowArea(const Game& game, const Grid<std::uint8_t>& area);
  // One point with its current value and its last-move mark.
  void ShowPoint(const Game& game, int x, int y);

 private:
  // One stone of the capture off the picture, shown at once.
  void TakeNext();

  BoardPicture& picture_;
  AnimationTimer& timer_;
  std::vector<Point> taking_;  // the capture being drawn
  std::size_t next_ = 0;       // the first of its stones still on the picture
};

}  // namespace tavik
