#pragma once
// The one game board of the program: its size, its points, the work grids of
// the rules searches, the history of positions, the pass count and the last
// move, with the operations that start a game, test and play moves.

#include <array>
#include <cstdint>
#include <vector>

#include "rules/grid.h"
#include "rules/ports.h"
#include "rules/snapshot.h"

namespace tavik {

// Neighbour codes, tried in this order by every search.
enum Direction : int { kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

inline int OppositeDirection(int d) { return ((d + 1) % 4) + 1; }

// Whether v is a board size the game is played on.
inline bool IsPlayableBoardSize(int v) { return v == 9 || v == 13 || v == 19; }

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

struct BoardPorts {
  BoardPicture* picture;
  Pause* pause;
  Notices* notices;
  GameRecorder* recorder;
};

class Board {
 public:
  explicit Board(BoardPorts ports) : ports_(ports) {}

  // Game state, read by every part of the program.
  std::uint8_t BoardSize = 9;
  Grid<std::uint8_t> BoardGrid;
  std::array<Grid<bool>, 5> CaptureMarks;  // grids 1 to 4 are used
  std::array<Grid<bool>, 5> VisitedMarks;  // grids 0 to 4
  PositionSnapshot CandidateSnapshot{};
  std::vector<PositionSnapshot> PositionHistory;
  std::uint8_t PassCount = 0;
  Point LastMove{-1, -1};

  // The neighbour of p in direction d; x is -1 when it lies off the board.
  // A direction outside 1 to 4 gives p itself.
  Point StepNeighbour(Point p, int d) const;

  // Starts an empty game at BoardSize: grids sized and cleared, history
  // emptied, PassCount 0, LastMove none, the board drawn, a new archive file.
  // A BoardSize outside 1 to 20 is refused and nothing changes.
  bool NewGame();

  // Sizes the board and the nine work grids to BoardSize (refused outside
  // 1 to 20) without touching anything else.
  bool SizeGrids();

  // Drops the board to 0 x 0 when a link ends.
  void DropBoard() { BoardGrid.Resize(0); }

  bool SnapshotEquals(int i) const;

  // Depth-first search from the stone at p: does its group have a liberty?
  // Search k uses VisitedMarks[k] and, for k >= 1, marks CaptureMarks[k].
  bool GroupHasLiberty(int k, Point p, int back);

  // Whether the local player may put a stone of colour c on the empty point
  // (x, y): suicide is refused silently, a repeated position after the Ko box.
  // The board is always put back. Off-board or occupied points, or a colour
  // other than 1 and 2, are refused.
  bool CheckMove(int x, int y, std::uint8_t c);

  // Plays a stone of colour c on (x, y): draws it, removes captures one at a
  // time with a pause (CapturePauseMs), appends one history entry and
  // records it. Refuses (and changes nothing) for a point off the board, a
  // point holding a stone, or a colour other than 1 and 2.
  bool PlayMove(int x, int y, std::uint8_t c);

  // Whether (x, y) is a point of the current board.
  bool OnBoard(int x, int y) const { return BoardGrid.OnBoard(x, y); }

  // Draws one point with its current value and its last-move mark.
  void RedrawPoint(int x, int y);

  BoardPorts& Ports() { return ports_; }

 private:
  void ClearWorkGrids();
  // Marks every opponent group without a liberty next to the stone just put
  // on p; the captured points are those marked in any CaptureMarks grid.
  void CaptureStep(Point p, std::uint8_t c);
  bool IsCaptured(int x, int y) const;

  BoardPorts ports_;
};

}  // namespace tavik
