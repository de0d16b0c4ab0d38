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

std::uint8_t PassesAtEnd(const std::vector<PositionSnapshot>& history) {
  if (history.empty()) return 0;
  const PositionSnapshot& last = history.back();
  int passes = 0;
  std::size_t i = history.size() - 1;
  while (i > 0 && history[i - 1] == last) {
    ++passes;
    --i;
  }
  // Every entry from i on is the same position. When that is the empty board
  // even the first of them was a pass (a move always leaves a stone), so the
  // game's first turn counts too: one all-zero entry is one pass, two are two.
  if (i == 0 && last == PositionSnapshot{}) ++passes;
  return static_cast<std::uint8_t>(passes > 255 ? 255 : passes);
}

}  // namespace tavik
