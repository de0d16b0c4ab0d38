#pragma once
// PositionSnapshot: a position packed into 100 bytes, two bits a point.
// Byte 10*(x/2) + y/2 holds the 2 x 2 block of points around (x, y); a point's
// value sits at bit offset 2*(x%2) + 4*(y%2). The same bytes are the unit of
// the archive file and of the game state transfer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/grid.h"
#include "rules/stone.h"

namespace tavik {

constexpr int kSnapshotBytes = 100;
using PositionSnapshot = std::array<std::uint8_t, kSnapshotBytes>;

// The longest history the program takes anywhere: from a transfer, from a
// file it restores or exports, in tavik-archive. Far more turns than any game
// has; a peer or a file that would pass it is refused rather than held in
// memory or on disk.
constexpr std::size_t kLargestHistory = 100000;

inline int SnapshotByte(int x, int y) { return 10 * (x / 2) + (y / 2); }
inline int SnapshotShift(int x, int y) { return 2 * (x % 2) + 4 * (y % 2); }

// Packs the board into a snapshot: all bytes cleared, then each point's value
// ORed in at its place.
// A grid of values packs as it holds them; a grid of stones packs their
// values.
void PackBoard(const Grid<std::uint8_t>& board, PositionSnapshot& out);
void PackBoard(const Grid<Stone>& board, PositionSnapshot& out);

// True when the snapshot is a position of an n x n board: every point value is
// 0, 1 or 2 and no bit is set for a point off the board. Snapshots from the
// peer or from a file are checked with this before they are used.
bool IsValidSnapshot(const PositionSnapshot& s, int n);

// The inverse of PackBoard onto a board already sized n x n. A snapshot that
// is not valid for that size is refused and the board is left unchanged.
bool UnpackSnapshot(const PositionSnapshot& s, Grid<std::uint8_t>& board);
bool UnpackSnapshot(const PositionSnapshot& s, Grid<Stone>& board);

// The value 0 to 3 that the snapshot holds for point (x, y).
inline std::uint8_t SnapshotPoint(const PositionSnapshot& s, int x, int y) {
  return static_cast<std::uint8_t>((s[SnapshotByte(x, y)] >> SnapshotShift(x, y)) & 3);
}

// A 64-bit Zobrist hash of a position: the XOR of one random key for every
// point and value it holds (empty points add nothing). Equal snapshots hash
// equal; two different ones almost never do. PositionHash(board) is the hash
// of the snapshot PackBoard would make of it.
std::uint64_t PositionHash(const PositionSnapshot& s);
std::uint64_t PositionHash(const Grid<std::uint8_t>& board);
std::uint64_t PositionHash(const Grid<Stone>& board);
// The key of value v (1 or 2) on point (x, y): XOR it in or out as the stone
// comes and goes.
std::uint64_t PointKey(int x, int y, std::uint8_t v);

// The one stone that `after` adds to `before` on an n x n board: the only
// point empty in before that after holds a stone on (of colour c, or of
// either colour for none). None when there is no such point or more than one.
std::optional<Point> PlacedStone(const PositionSnapshot& before, const PositionSnapshot& after, int n,
                                 std::optional<Colour> c);

// The passes that ended a history, as every peer works them out after a
// transfer: the entries before the last that repeat it, counted back to the
// first that differs or to entry 0; a history of one entry counts 1 when that
// entry is the empty board (a pass as the first turn), else 0. So two passes
// on an empty board count 1, three count 2 (at most 255).
std::uint8_t PassesAtEnd(const std::vector<PositionSnapshot>& history);

}  // namespace tavik
