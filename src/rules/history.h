#pragma once
// The history of a game: every position after each turn in order (a pass
// repeats the position before it), the passes at its end and the last move.
// Each position is kept with its hash, so that the search for a repeated
// position costs the same however long the game is.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rules/grid.h"
#include "rules/snapshot.h"

namespace tavik {

class GameHistory {
 public:
  // No positions, no passes, no last move: a new game.
  void Clear();

  // A move that left `after` on the board, its stone at `stone`: the passes
  // start again from none.
  void RecordMove(const PositionSnapshot& after, Point stone);
  // A pass: the last position once more (the empty board when there is
  // none), one pass more (at most 255).
  void RecordPass();

  // A position taken as it stands (a transfer, a saved game): the pass count
  // and the last move stay as they are until Settle.
  void Append(const PositionSnapshot& s);
  void Assign(std::vector<PositionSnapshot> positions);
  // The last entry taken away (a turn taken back); the pass count and the
  // last move stay as they are until Settle. Nothing happens when empty.
  void PopLast();
  // The pass count and the last move worked out from the positions alone,
  // for an n x n board: the passes at the end, and the stone that the last
  // position with a change added, when it added exactly one.
  void Settle(int n);

  const std::vector<PositionSnapshot>& Positions() const { return positions_; }
  std::size_t Size() const { return positions_.size(); }
  bool Empty() const { return positions_.empty(); }
  const PositionSnapshot& Last() const { return positions_.back(); }

  // The passes at the end of the history; the game decides what they end.
  std::uint8_t Passes() const { return passes_; }
  // The stone of the last move; (-1, -1) for none.
  Point LastMove() const { return lastMove_; }

  // Whether some position of the history hashes to h.
  bool HasHash(std::uint64_t h) const { return byHash_.find(h) != byHash_.end(); }
  // Whether s, whose hash is h, is one of the positions: only entries with
  // that hash are compared byte by byte.
  bool Contains(std::uint64_t h, const PositionSnapshot& s) const;

 private:
  void Index(std::size_t i);

  std::vector<PositionSnapshot> positions_;
  // Every hash of the history with the entries that have it. Passes repeat
  // a position; its entries share one hash.
  std::unordered_multimap<std::uint64_t, std::uint32_t> byHash_;
  std::uint8_t passes_ = 0;
  Point lastMove_{-1, -1};
};

}  // namespace tavik
