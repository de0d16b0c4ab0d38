#include "rules/snapshot.h"

namespace tavik {
namespace {

// SplitMix64: a fixed, well-mixed sequence, the same in every build, so that
// the keys need no seed and no storage outside the table below.
constexpr std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One key per point and value; value 0 has none. Value 3 never reaches a
// board, but a snapshot from outside may hold it and must still hash.
struct Keys {
  std::array<std::array<std::uint64_t, 4>, kMaxBoardSize * kMaxBoardSize> table{};
  constexpr Keys() {
    std::uint64_t state = 0x7461766B;
    for (auto& point : table)
      for (int v = 1; v < 4; ++v) point[v] = SplitMix(state);
  }
};
constexpr Keys kKeys;

}  // namespace

std::uint64_t PointKey(int x, int y, std::uint8_t v) { return kKeys.table[x * kMaxBoardSize + y][v & 3]; }

std::uint64_t PositionHash(const PositionSnapshot& s) {
  std::uint64_t h = 0;
  for (int i = 0; i < kSnapshotBytes; ++i) {
    const int b = s[i];
    if (b == 0) continue;
    // Byte i holds the 2 x 2 block whose top-left point is (2 * (i / 10), 2 * (i % 10)).
    const int x = 2 * (i / 10);
    const int y = 2 * (i % 10);
    h ^= kKeys.table[x * kMaxBoardSize + y][b & 3];
    h ^= kKeys.table[(x + 1) * kMaxBoardSize + y][(b >> 2) & 3];
    h ^= kKeys.table[x * kMaxBoardSize + y + 1][(b >> 4) & 3];
    h ^= kKeys.table[(x + 1) * kMaxBoardSize + y + 1][(b >> 6) & 3];
  }
  return h;
}

std::uint64_t PositionHash(const Grid<std::uint8_t>& board) {
  std::uint64_t h = 0;
  const int n = board.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) h ^= kKeys.table[x * kMaxBoardSize + y][board.At(x, y) & 3];
  return h;
}

std::uint64_t PositionHash(const Grid<Stone>& board) {
  std::uint64_t h = 0;
  const int n = board.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) h ^= kKeys.table[x * kMaxBoardSize + y][StoneValue(board.At(x, y)) & 3];
  return h;
}

std::optional<Point> PlacedStone(const PositionSnapshot& before, const PositionSnapshot& after, int n,
                                 std::optional<Colour> c) {
  std::optional<Point> placed;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const std::uint8_t v = SnapshotPoint(after, x, y);
      if (SnapshotPoint(before, x, y) != 0 || v == 0 || (c && v != StoneValue(StoneOf(*c)))) continue;
      if (placed) return std::nullopt;
      placed = Point{x, y};
    }
  }
  return placed;
}

void PackBoard(const Grid<std::uint8_t>& board, PositionSnapshot& out) {
  out.fill(0);
  const int n = board.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      out[SnapshotByte(x, y)] |= static_cast<std::uint8_t>(board.At(x, y) << SnapshotShift(x, y));
}

void PackBoard(const Grid<Stone>& board, PositionSnapshot& out) {
  out.fill(0);
  const int n = board.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      out[SnapshotByte(x, y)] |= static_cast<std::uint8_t>(StoneValue(board.At(x, y)) << SnapshotShift(x, y));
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

bool UnpackSnapshot(const PositionSnapshot& s, Grid<Stone>& board) {
  const int n = board.Size();
  if (!IsValidSnapshot(s, n)) return false;
  // A valid snapshot holds 0, 1 or 2 on every point of the board.
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) board.At(x, y) = StoneFromValue(SnapshotPoint(s, x, y)).value_or(Stone::Empty);
  return true;
}

std::uint8_t PassesAtEnd(const std::vector<PositionSnapshot>& history) {
  if (history.empty()) return 0;
  const PositionSnapshot& last = history.back();
  // One entry: the game's first turn, a pass when it left the board empty.
  if (history.size() == 1) return last == PositionSnapshot{} ? 1 : 0;
  // Every entry before the last that repeats it is one pass, back to the
  // first that differs or to entry 0. The first of a run of empty boards is
  // not counted: every peer counts so after a transfer, and both ends of a
  // link must agree on whether the game has ended.
  std::size_t passes = 0;
  for (std::size_t i = history.size() - 1; i-- > 0 && history[i] == last;) ++passes;
  return static_cast<std::uint8_t>(passes > 255 ? 255 : passes);
}

}  // namespace tavik
