#pragma once
// The game board: its size and its points, with the rules of one move on
// them. It only computes: the history, the turn and what a move means for the
// picture, the player and the archive file belong to the game and its
// callers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "rules/grid.h"
#include "rules/snapshot.h"
#include "rules/stone.h"

namespace tavik {

// Neighbour codes, tried in this order by every search.
enum Direction : int { kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

inline int OppositeDirection(int d) { return ((d + 1) % 4) + 1; }

// Whether v is a board size the game is played on.
inline bool IsPlayableBoardSize(int v) { return v == 9 || v == 13 || v == 19; }

// What a stone would do on a point. The board answers the first four; the
// game adds the repetition of an earlier position.
enum class MoveVerdict : std::uint8_t {
  Legal,
  Refused,   // off the board, no board at all, or not a black or white stone
  Occupied,  // a stone stands there
  Suicide,   // the stone would be left without a liberty
  Superko,   // positional superko: the position would repeat one of the history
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

// What a move did.
struct PlayedMove {
  Point stone;
  Stone colour = Stone::Empty;
  // The last move before this one, (-1, -1) for none, and what stood on it
  // before the captures (this move may have taken it).
  Point previous{-1, -1};
  Stone previousValue = Stone::Empty;
  CapturedStones captured;
};

// A position and the rules of one move on it: liberties and captures. It
// keeps no history and does not know whose turn it is; the game does.
class Board {
 public:
  // The board's size: 0 before the first game and after a link has ended.
  int Size() const { return grid_.Size(); }
  Stone At(Point p) const { return grid_.At(p); }
  Stone At(int x, int y) const { return grid_.At(x, y); }
  const Grid<Stone>& Points() const { return grid_; }
  // Whether (x, y) is a point of the current board.
  bool OnBoard(int x, int y) const { return grid_.OnBoard(x, y); }
  bool OnBoard(Point p) const { return grid_.OnBoard(p.x, p.y); }

  // The neighbour of p in direction d; x is -1 when it lies off the board.
  // A direction outside 1 to 4 gives p itself.
  Point StepNeighbour(Point p, int d) const;

  // An empty board of n x n; refused outside 1 to 20, and nothing changes.
  bool Reset(int n);
  // Drops the board to 0 x 0.
  void Drop() { grid_.Resize(0); }
  // The board, at its size, set to s; false, and nothing changed, when s is
  // not a position of this board.
  bool SetPosition(const PositionSnapshot& s);
  // The board packed into a snapshot.
  PositionSnapshot Snapshot() const;

  // Whether the group of the stone on p has a liberty.
  bool GroupHasLiberty(Point p) const;

  // Whether a stone s may go on p by the board alone: on the board, on an
  // empty point, not left without a liberty once its captures are taken.
  // For a legal move, hashAfter (when given) receives the hash of the
  // position it would leave, as PositionHash of its snapshot. The board is
  // not changed.
  MoveVerdict Check(Point p, Stone s, std::uint64_t* hashAfter = nullptr) const;
  // The position that a stone s on p leaves once its captures are taken,
  // packed; only for a move that Check found legal.
  PositionSnapshot After(Point p, Stone s) const;

  // Puts a stone s on p and removes what it captures. None, and nothing
  // changed, for a point off the board, a point holding a stone, or no
  // stone. The move is not checked otherwise: the opponent's moves are
  // played as they come. `previous` is the last move before it, given back
  // in the result with what stood there.
  std::optional<PlayedMove> Play(Point p, Stone s, Point previous = {-1, -1});

 private:
  // Depth-first search from the stone at p over the grid g: does its group
  // have a liberty? Search k uses visited_[k] and, for k >= 1, marks
  // captured_[k].
  bool HasLiberty(const Grid<Stone>& g, int k, Point p, int back) const;
  // Searches every opponent group next to a stone s just put on p in g,
  // search d from the neighbour in direction d. Returns the set of d (bit d)
  // whose group has no liberty: its points are those marked in captured_[d].
  int CaptureStep(const Grid<Stone>& g, Point p, Stone s) const;
  // The points of the groups in `taken`, in removal order.
  void CollectCaptures(int taken, CapturedStones& out) const;

  Grid<Stone> grid_;
  // Work grids of the searches: each holds the marks of the last search that
  // used it (captured_ 1 to 4 and visited_ 1 to 4 the searches of the
  // neighbours of a new stone, visited_ 0 the stone's own group). They are
  // never part of what the board shows.
  mutable std::array<Grid<bool>, 5> captured_;
  mutable std::array<Grid<bool>, 5> visited_;
  // The candidate of Check: the board with the stone and its captures.
  mutable Grid<Stone> candidate_;
};

}  // namespace tavik
