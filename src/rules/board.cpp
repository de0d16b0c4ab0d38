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
  if (!BoardGrid.OnBoard(n.x, n.y)) n.x = -1;
  return n;
}

bool Board::SizeGrids() {
  if (BoardSize < 1 || BoardSize > kMaxBoardSize) return false;
  BoardGrid.Resize(BoardSize);
  for (auto& g : CaptureMarks) g.Resize(BoardSize);
  for (auto& g : VisitedMarks) g.Resize(BoardSize);
  return true;
}

bool Board::NewGame() {
  if (!SizeGrids()) return false;
  History.Clear();
  BoardGrid.Fill(0);
  return true;
}

bool Board::SetUpFromHistory() {
  if (History.Empty() || !IsValidSnapshot(History.Last(), BoardSize)) return false;
  SizeGrids();
  UnpackSnapshot(History.Last(), BoardGrid);
  History.Settle(BoardSize);
  return true;
}

bool Board::TakeBackLast() {
  if (History.Empty()) return false;
  History.PopLast();
  if (History.Empty()) {
    BoardGrid.Fill(0);
    History.Settle(BoardSize);
    return true;
  }
  UnpackSnapshot(History.Last(), BoardGrid);
  History.Settle(BoardSize);
  return true;
}

bool Board::GroupHasLiberty(int k, Point p, int back) {
  const std::uint8_t colour = BoardGrid.At(p);
  if (k >= 1) CaptureMarks[k].At(p) = true;
  VisitedMarks[k].At(p) = true;
  bool found = false;
  for (int d = 1; d <= 4; ++d) {
    if (d == back) continue;
    const Point n = StepNeighbour(p, d);
    if (n.x < 0) continue;
    const std::uint8_t v = BoardGrid.At(n);
    if (v == colour && !VisitedMarks[k].At(n)) found = GroupHasLiberty(k, n, OppositeDirection(d));
    if (v == 0) found = true;
    if (found) break;
  }
  return found;
}

int Board::CaptureStep(Point p, std::uint8_t c) {
  int taken = 0;
  for (int d = 1; d <= 4; ++d) {
    const Point n = StepNeighbour(p, d);
    if (n.x < 0 || BoardGrid.At(n) != 3 - c) continue;
    // Only the grids of a search that runs are cleared, and only its marks
    // are read afterwards: clearing all nine for every move cost more than
    // the searches.
    CaptureMarks[d].Clear();
    VisitedMarks[d].Clear();
    if (!GroupHasLiberty(d, n, 0)) taken |= 1 << d;
  }
  return taken;
}

void Board::CollectCaptures(int taken, CapturedStones& out) const {
  if (taken == 0) return;
  const int n = BoardGrid.Size();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      bool marked = false;
      for (int d = 1; d <= 4; ++d) marked = marked || ((taken >> d & 1) && CaptureMarks[d].At(i, j));
      if (marked) out.Add({i, j});
    }
  }
}

MoveVerdict Board::CheckMove(int x, int y, std::uint8_t c) {
  if (!OnBoard(x, y) || (c != 1 && c != 2)) return MoveVerdict::Refused;
  if (BoardGrid.At(x, y) != 0) return MoveVerdict::Occupied;
  CapturedStones captured;
  BoardGrid.At(x, y) = c;
  CollectCaptures(CaptureStep({x, y}, c), captured);
  for (const Point p : captured) BoardGrid.At(p) = 0;
  MoveVerdict verdict = MoveVerdict::Suicide;
  VisitedMarks[0].Clear();
  if (GroupHasLiberty(0, {x, y}, 0)) {
    verdict = MoveVerdict::Legal;
    // The candidate's hash from the board as it stands; the position itself
    // is packed only when some entry shares that hash.
    const std::uint64_t h = PositionHash(BoardGrid);
    if (History.HasHash(h)) {
      PositionSnapshot candidate;
      PackBoard(BoardGrid, candidate);
      if (History.Contains(h, candidate)) verdict = MoveVerdict::Repetition;
    }
  }
  for (const Point p : captured) BoardGrid.At(p) = static_cast<std::uint8_t>(3 - c);
  BoardGrid.At(x, y) = 0;
  return verdict;
}

std::optional<PlayedMove> Board::PlayMove(int x, int y, std::uint8_t c) {
  if (!OnBoard(x, y) || BoardGrid.At(x, y) != 0 || (c != 1 && c != 2)) return std::nullopt;
  PlayedMove played;
  played.stone = {x, y};
  played.colour = c;
  played.previous = History.LastMove();
  if (OnBoard(played.previous.x, played.previous.y)) played.previousValue = BoardGrid.At(played.previous);
  BoardGrid.At(x, y) = c;
  CollectCaptures(CaptureStep({x, y}, c), played.captured);
  for (const Point p : played.captured) BoardGrid.At(p) = 0;
  PositionSnapshot after;
  PackBoard(BoardGrid, after);
  History.RecordMove(after, {x, y});
  return played;
}

}  // namespace tavik
