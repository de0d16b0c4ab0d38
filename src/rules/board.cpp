#include "rules/board.h"

#include "text/cp1250.h"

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
  if (BoardSize < 1 || BoardSize > kMaxBoardSize) return false;
  BoardGrid.Resize(BoardSize);
  PositionHistory.clear();
  PassCount = 0;
  SizeGrids();
  BoardGrid.Fill(0);
  LastMove = {-1, -1};
  ports_.picture->DrawBoard(BoardSize);
  ports_.recorder->StartArchive();
  return true;
}

bool Board::SnapshotEquals(int i) const {
  if (i < 0 || i >= static_cast<int>(PositionHistory.size())) return false;
  const PositionSnapshot& entry = PositionHistory[static_cast<std::size_t>(i)];
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 10; ++col)
      if (CandidateSnapshot[row * 10 + col] != entry[row * 10 + col]) return false;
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

void Board::ClearWorkGrids() {
  for (auto& g : CaptureMarks) g.Fill(false);
  for (auto& g : VisitedMarks) g.Fill(false);
}

void Board::CaptureStep(Point p, std::uint8_t c) {
  ClearWorkGrids();
  for (int d = 1; d <= 4; ++d) {
    const Point n = StepNeighbour(p, d);
    if (n.x < 0 || BoardGrid.At(n) != 3 - c) continue;
    if (GroupHasLiberty(d, n, 0)) CaptureMarks[d].Fill(false);
  }
}

bool Board::IsCaptured(int x, int y) const {
  return CaptureMarks[1].At(x, y) || CaptureMarks[2].At(x, y) || CaptureMarks[3].At(x, y) ||
         CaptureMarks[4].At(x, y);
}

bool Board::CheckMove(int x, int y, std::uint8_t c) {
  if (!OnBoard(x, y) || BoardGrid.At(x, y) != 0 || (c != 1 && c != 2)) return false;
  const int n = BoardGrid.Size();
  BoardGrid.At(x, y) = c;
  CaptureStep({x, y}, c);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (IsCaptured(i, j)) BoardGrid.At(i, j) = 0;
  const bool ownLiberty = GroupHasLiberty(0, {x, y}, 0);
  bool repeated = false;
  if (ownLiberty) {
    PackBoard(BoardGrid, CandidateSnapshot);
    const int count = static_cast<int>(PositionHistory.size());
    for (int i = 0; i < count; ++i) {
      if (SnapshotEquals(i)) {
        repeated = true;
        break;
      }
    }
  }
  // Put the board back before any box opens: handlers run inside its loop.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (IsCaptured(i, j)) BoardGrid.At(i, j) = static_cast<std::uint8_t>(3 - c);
  BoardGrid.At(x, y) = 0;
  if (repeated) {
    ports_.notices->ShowNotice(Cp1250("Ko!"),
                               Cp1250("Ułożenie piona w tym miejscu spowodowałoby powtórzenie\r\n"
                                      "sytuacji, która miała już miejsce na planszy."));
    return false;
  }
  return ownLiberty;
}

void Board::RedrawPoint(int x, int y) {
  ports_.picture->DrawPoint(x, y, BoardGrid.At(x, y), LastMove == Point{x, y});
}

bool Board::PlayMove(int x, int y, std::uint8_t c) {
  if (!OnBoard(x, y) || BoardGrid.At(x, y) != 0 || (c != 1 && c != 2)) return false;
  BoardGrid.At(x, y) = c;
  const Point previous = LastMove;
  LastMove = {x, y};
  if (previous.x >= 0 && previous.y >= 0 && OnBoard(previous.x, previous.y))
    RedrawPoint(previous.x, previous.y);
  ports_.picture->DrawPoint(x, y, c, true);
  CaptureStep({x, y}, c);
  const int n = BoardGrid.Size();
  int taken = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) taken += IsCaptured(i, j);
  // The stones go one at a time; a large capture goes faster, so that the
  // window's thread is never held for long.
  const int pause = CapturePauseMs(taken);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (!IsCaptured(i, j)) continue;
      BoardGrid.At(i, j) = 0;
      ports_.picture->DrawPoint(i, j, 0, false);
      ports_.picture->RepaintNow();
      ports_.pause->Sleep(pause);
    }
  }
  PositionHistory.emplace_back();
  PackBoard(BoardGrid, PositionHistory.back());
  ports_.recorder->RecordSnapshot(PositionHistory.back());
  return true;
}

}  // namespace tavik
