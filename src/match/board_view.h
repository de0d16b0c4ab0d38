#pragma once
// What the board's changes look like on the picture: a new board, a move
// with its captures taken one stone at a time, a whole position, the areas
// of a count. The rules compute; this draws what they computed.

#include <cstdint>

#include "match/ports.h"
#include "rules/board.h"
#include "rules/scoring.h"

namespace tavik {

// The pause after each of n stones taken by one move, in milliseconds. The
// pauses block the window's thread, so a move's pauses together stay within
// kCapturePauseBudgetMs: 50 ms each up to ten stones, 500 / n rounded down
// beyond (n pauses of it never pass 500 ms; at least 1 ms on any board).
constexpr int kCapturePauseMs = 50;
constexpr int kCapturePauseBudgetMs = 500;
inline int CapturePauseMs(int n) {
  if (n * kCapturePauseMs <= kCapturePauseBudgetMs) return kCapturePauseMs;
  return kCapturePauseBudgetMs / n;
}

class BoardView {
 public:
  BoardView(BoardPicture& picture, Pause& pause) : picture_(picture), pause_(pause) {}

  // The empty board of the board's size.
  void ShowNewBoard(const Board& board) { picture_.DrawBoard(board.BoardGrid.Size()); }
  // The previous last move loses its mark, the new stone comes with it, and
  // the captured stones go one by one, each shown at once and followed by a
  // pause (CapturePauseMs).
  void ShowMove(const Board& board, const PlayedMove& move);
  // Every stone of the board, over a board just drawn empty.
  void ShowStones(const Board& board);
  // Each side's area of a count shaded: whole cells of empty points, and the
  // halves of a stone's cell that face points of the same area; white stones
  // in white's area are drawn again on top.
  void ShowArea(const Board& board, const Grid<std::uint8_t>& area);
  // One point with its current value and its last-move mark.
  void ShowPoint(const Board& board, int x, int y);

 private:
  BoardPicture& picture_;
  Pause& pause_;
};

}  // namespace tavik
