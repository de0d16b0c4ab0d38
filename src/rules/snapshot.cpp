#include "rules/snapshot.h"

namespace tavik {

void PackBoard(const Grid<std::uint8_t>& board, PositionSnapshot& out) {
  out.fill(0);
  const int n = board.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      out[SnapshotByte(x, y)] |= static_cast<std::uint8_t>(board.At(x, y) << SnapshotShift(x, y));
}

bool IsValidSnapshot(const PositionSnapshot& s, int n) {
  if (n < 1 || n > kMaxBoardSize) return false;
  for (int x = 0; x < kMaxBoardSize; ++x) {
    for (int y = 0; y < kMaxBoardSize; ++y) {
      const int v = (s[SnapshotByte(x, y)] >> SnapshotShift(x, y)) & 3;
      if (v == 3) return false;
      if (v != 0 && (x >= n || y >= n)) return false;
    }
  }
  return true;
}

bool UnpackSnapshot(const PositionSnapshot& s, Grid<std::uint8_t>& board) {
  const int n = board.Size();
  if (!IsValidSnapshot(s, n)) return false;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      board.At(x, y) = static_cast<std::uint8_t>((s[SnapshotByte(x, y)] >> SnapshotShift(x, y)) & 3);
  return true;
}

}  // namespace tavik
