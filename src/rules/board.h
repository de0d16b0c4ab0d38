#pragma once
// The game board: its size, its points, the work grids of the rules searches
// and the history, with the operations that start a game, test and play
// moves. It only computes: what a move means for the picture, the player and
// the archive file is for its caller to show.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "rules/grid.h"
#include "rules/history.h"
#include "rules/snapshot.h"

namespace tavik {

// Neighbour codes, tried in this order by every search.
enum Direction : int { kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

inline int OppositeDirection(int d) { return ((d + 1) % 4) + 1; }

// Whether v is a board size the game is played on.
inline bool IsPlayableBoardSize(int v) { return v == 9 || v == 13 || v == 19; }

// What a stone of the local player would do on a point.
enum class MoveVerdict : std::uint8_t {
  Legal,
  Refused,     // off the board, no board at all, or a colour other than 1 and 2
  Occupied,    // a stone stands there
  Suicide,     // the stone would be left without a liberty
  Repetition,  // the position would repeat one of the history
};

// The stones one move takes, in the order they leave the board: column by
// column from the left, each column from the top. Never allocates, and
// costs nothing to make: only the points added are ever read.
class CapturedStones {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Point;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Point;
    explicit Iterator(const std::uint16_t* at) : at_(at) {}
    Point operator*() const { return {*at_ / kMaxBoardSize, *at_ % kMaxBoardSize}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const std::uint16_t* at_;
  };

  void Add(Point p) { points_[static_cast<std::size_t>(count_++)] = static_cast<std::uint16_t>(p.x * kMaxBoardSize + p.y); }
  int Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  Iterator begin() const { return Iterator(points_.data()); }
  Iterator end() const { return Iterator(points_.data() + count_); }

 private:
  std::array<std::uint16_t, kMaxBoardSize * kMaxBoardSize> points_;  // x * kMaxBoardSize + y
  int count_ = 0;
};

// What PlayMove did.
struct PlayedMove {
  Point stone;
  std::uint8_t colour = 0;
  // The last move before this one, (-1, -1) for none, and what stood on it
  // before the captures (this move may have taken it).
  Point previous{-1, -1};
  std::uint8_t previousValue = 0;
  CapturedStones captured;
};

class Board {
 public:
  // Game state, read by every part of the program.
  std::uint8_t BoardSize = 9;
  Grid<std::uint8_t> BoardGrid;
  // Work grids of the searches: each holds the marks of the last search that
  // used it (CaptureMarks 1 to 4 and VisitedMarks 1 to 4 the searches of the
  // neighbours of a new stone, VisitedMarks 0 the stone's own group).
  std::array<Grid<bool>, 5> CaptureMarks;
  std::array<Grid<bool>, 5> VisitedMarks;
  GameHistory History;

  // The neighbour of p in direction d; x is -1 when it lies off the board.
  // A direction outside 1 to 4 gives p itself.
  Point StepNeighbour(Point p, int d) const;

  // Starts an empty game at BoardSize: grids sized and cleared, the history
  // emptied. A BoardSize outside 1 to 20 is refused and nothing changes.
  bool NewGame();

  // Sizes the board and the nine work grids to BoardSize (refused outside
  // 1 to 20) without touching anything else.
  bool SizeGrids();

  // Drops the board to 0 x 0 when a link ends.
  void DropBoard() { BoardGrid.Resize(0); }

  // The board at BoardSize set to the history's last position, with the
  // pass count and last move worked out from the history (a game taken over
  // from a transfer). False, and nothing changed, when the history is empty
  // or its last position is not one of this board.
  bool SetUpFromHistory();

  // The last turn of the history taken back: the board, the pass count and
  // the last move as they were before it. False, with nothing changed, when
  // there is no turn to take back.
  bool TakeBackLast();

  // Depth-first search from the stone at p: does its group have a liberty?
  // Search k uses VisitedMarks[k] and, for k >= 1, marks CaptureMarks[k].
  bool GroupHasLiberty(int k, Point p, int back);

  // Whether a stone of colour c may go on (x, y). The board is always put
  // back; nothing else changes.
  MoveVerdict CheckMove(int x, int y, std::uint8_t c);

  // Puts a stone of colour c on (x, y), removes what it captures and records
  // the position in the history. None, and nothing changed, for a point off
  // the board, a point holding a stone, or a colour other than 1 and 2. The
  // move is not checked otherwise: the opponent's moves are played as they
  // come.
  std::optional<PlayedMove> PlayMove(int x, int y, std::uint8_t c);

  // Whether (x, y) is a point of the current board.
  bool OnBoard(int x, int y) const { return BoardGrid.OnBoard(x, y); }

  // The stone of the last move, (-1, -1) for none.
  Point LastMove() const { return History.LastMove(); }

 private:
  // Searches every opponent group next to the stone just put on p, search d
  // from the neighbour in direction d. Returns the set of d (bit d) whose
  // group has no liberty: its points are those marked in CaptureMarks[d].
  int CaptureStep(Point p, std::uint8_t c);
  // The points of the groups in `taken`, in removal order.
  void CollectCaptures(int taken, CapturedStones& out) const;
};

}  // namespace tavik
