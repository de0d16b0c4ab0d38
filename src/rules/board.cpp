/*
 * Works out what a stone does on the board: which opposing groups it captures, whether its own
 * group keeps a liberty, and what position results. Check tries the move on candidate_, After
 * packs that result, and Play changes grid_ itself. Both paths run CaptureStep and then
 * CollectCaptures, which reads the marks the searches left in the shared work grids, so no other
 * search may come between the two.
 */
#include "rules/board.h"

namespace tavik {

Point Board::StepNeighbour(Point p, int d) const {
  Point n = p;
  switch (d) {
    case kLeft: n.x -= 1; break;
    case kUp: n.y -= 1; break;
    case kRight: n.x += 1; break;
    case kDown: n.y += 1; break;
    default: return p;
  }
  // Only x signals a point off the board: up from (4, 0) gives (-1, -1), left from (0, 3) gives
  // (-1, 3).
  if (!grid_.OnBoard(n.x, n.y)) n.x = -1;
  return n;
}

bool Board::Reset(int n) {
  if (n < 1 || n > kMaxBoardSize) return false;
  grid_.Resize(n);
  // The work grids must match the board's size, since the searches index them with its points.
  candidate_.Resize(n);
  for (auto& g : captured_) g.Resize(n);
  for (auto& g : visited_) g.Resize(n);
  grid_.Fill(Stone::Empty);
  return true;
}

bool Board::SetPosition(const PositionSnapshot& s) { return UnpackSnapshot(s, grid_); }

PositionSnapshot Board::Snapshot() const {
  PositionSnapshot s;
  PackBoard(grid_, s);
  return s;
}

// The search stops at the first liberty, so captured_[k] covers the whole group only when the
// result is false. The caller clears visited_[k] first.
bool Board::HasLiberty(const Grid<Stone>& g, int k, Point p, int back) const {
  const Stone colour = g.At(p);
  if (k >= 1) captured_[k].At(p) = true;
  visited_[k].At(p) = true;
  bool found = false;
  for (int d = 1; d <= 4; ++d) {
    if (d == back) continue;
    const Point n = StepNeighbour(p, d);
    if (n.x < 0) continue;
    const Stone v = g.At(n);
    if (v == colour && !visited_[k].At(n)) found = HasLiberty(g, k, n, OppositeDirection(d));
    if (v == Stone::Empty) found = true;
    if (found) break;
  }
  return found;
}

bool Board::GroupHasLiberty(Point p) const {
  visited_[0].Clear();
  return HasLiberty(grid_, 0, p, 0);
}

int Board::CaptureStep(const Grid<Stone>& g, Point p, Stone s) const {
  int taken = 0;
  const Stone other = Opposite(s);
  for (int d = 1; d <= 4; ++d) {
    const Point n = StepNeighbour(p, d);
    if (n.x < 0 || g.At(n) != other) continue;
    // Only the grids of a search that runs are cleared, and only its marks
    // are read afterwards: clearing all nine for every move cost more than
    // the searches.
    captured_[d].Clear();
    visited_[d].Clear();
    // Groups without a liberty to the left and below give 2 | 16 = 18.
    if (!HasLiberty(g, d, n, 0)) taken |= 1 << d;
  }
  return taken;
}

void Board::CollectCaptures(int taken, CapturedStones& out) const {
  if (taken == 0) return;
  const int n = grid_.Size();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      bool marked = false;
      // One group may touch the new stone on two sides and be marked in two grids; joining the
      // marks adds each point once.
      for (int d = 1; d <= 4; ++d) marked = marked || ((taken >> d & 1) && captured_[d].At(i, j));
      if (marked) out.Add({i, j});
    }
  }
}

MoveVerdict Board::Check(Point p, Stone s, std::uint64_t* hashAfter) const {
  if (!OnBoard(p) || (s != Stone::Black && s != Stone::White)) return MoveVerdict::Refused;
  if (grid_.At(p) != Stone::Empty) return MoveVerdict::Occupied;
  // The move is tried on a copy: what the board shows never changes.
  candidate_ = grid_;
  candidate_.At(p) = s;
  CapturedStones captured;
  CollectCaptures(CaptureStep(candidate_, p, s), captured);
  // Captures leave before the stone's own liberties are sought, so a stone filling its last
  // liberty is legal when it takes something.
  for (const Point c : captured) candidate_.At(c) = Stone::Empty;
  visited_[0].Clear();
  if (!HasLiberty(candidate_, 0, p, 0)) return MoveVerdict::Suicide;
  if (hashAfter != nullptr) *hashAfter = PositionHash(candidate_);
  return MoveVerdict::Legal;
}

PositionSnapshot Board::After(Point p, Stone s) const {
  PositionSnapshot after;
  if (Check(p, s) == MoveVerdict::Legal) {
    // Check has just left the stone and its captures applied in candidate_.
    PackBoard(candidate_, after);
  } else {
    PackBoard(grid_, after);
  }
  return after;
}

std::optional<PlayedMove> Board::Play(Point p, Stone s, Point previous) {
  if (!OnBoard(p) || grid_.At(p) != Stone::Empty || (s != Stone::Black && s != Stone::White)) return std::nullopt;
  PlayedMove played;
  played.stone = p;
  played.colour = s;
  played.previous = previous;
  // Read before the captures, which may remove that stone.
  if (OnBoard(previous)) played.previousValue = grid_.At(previous);
  grid_.At(p) = s;
  CollectCaptures(CaptureStep(grid_, p, s), played.captured);
  for (const Point c : played.captured) grid_.At(c) = Stone::Empty;
  return played;
}

}  // namespace tavik
