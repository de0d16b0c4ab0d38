/*
 * Checks how a position is packed into bytes, validated, unpacked and hashed, and how the game and
 * its history use the result. A history is a list of packed positions in which a pass repeats the
 * one before, so passes and the last move can be worked out again by comparing neighbours. Hashes
 * speed up the search for a repeated position, but the bytes decide. The history tests either
 * record moves and passes one by one, or load a list with Assign and then call Settle.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "board_diagram.h"
#include "rules/history.h"
#include "rules/snapshot.h"

namespace tavik::test {
namespace {

TEST(Snapshot, PacksSingleStonesToTheirBits) {
  struct Case {
    int n, x, y;
    std::uint8_t v;
    int byte;
    std::uint8_t value;
  };
  // Each byte holds a 2 x 2 block of points, two bits a point: the byte is (x / 2) * 10 + y / 2,
  // the shift 2 * (x % 2) + 4 * (y % 2), whatever the board size. For (3,15) with value 2 that is
  // byte 10 + 7 = 17 and 2 << 6 = 0x80.
  const std::vector<Case> cases = {
      {19, 1, 0, 1, 0, 0x04},   {19, 0, 1, 2, 0, 0x20},  {19, 17, 17, 1, 88, 0x40},
      {19, 18, 18, 1, 99, 0x01}, {9, 8, 8, 2, 44, 0x02},  {19, 0, 0, 2, 0, 0x02},
      {13, 12, 3, 1, 61, 0x10},  {19, 3, 15, 2, 17, 0x80},
  };
  for (const Case& c : cases) {
    Grid<std::uint8_t> board;
    board.Resize(c.n);
    board.Fill(0);
    board.At(c.x, c.y) = c.v;
    PositionSnapshot s;
    s.fill(0xFF);  // packing must clear what was there
    PackBoard(board, s);
    for (int i = 0; i < kSnapshotBytes; ++i)
      EXPECT_EQ(s[i], i == c.byte ? c.value : 0) << c.n << " (" << c.x << "," << c.y << ") byte " << i;
  }
}

TEST(Snapshot, EmptyBoardOfAnySizePacksToZeros) {
  for (int n : {1, 9, 13, 19, 20}) {
    Grid<std::uint8_t> board;
    board.Resize(n);
    board.Fill(0);
    PositionSnapshot s;
    // 0xAA is value 2 at all four points of a byte, so a byte that packing leaves alone shows up.
    s.fill(0xAA);
    PackBoard(board, s);
    EXPECT_EQ(s, PositionSnapshot{}) << n;
  }
}

// An n x n board with every point empty, black or white at random.
Grid<std::uint8_t> RandomBoard(int n, std::mt19937& rng) {
  Grid<std::uint8_t> board;
  board.Resize(n);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) board.At(x, y) = static_cast<std::uint8_t>(rng() % 3);
  return board;
}

TEST(Snapshot, UnpackGivesThePackedBoardBack) {
  // The fixed seed gives the same boards on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int n : {9, 13, 19, 20}) {
    for (int round = 0; round < 20; ++round) {
      Grid<std::uint8_t> board = RandomBoard(n, rng);
      PositionSnapshot s;
      PackBoard(board, s);
      Grid<std::uint8_t> back;
      back.Resize(n);
      // Starting from black everywhere shows whether unpacking also writes the empty points.
      back.Fill(1);
      ASSERT_TRUE(UnpackSnapshot(s, back));
      for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) ASSERT_EQ(back.At(x, y), board.At(x, y));
    }
  }
}

TEST(Snapshot, RefusesValueThreeAndStonesOffTheBoard) {
  struct Case {
    const char* what;
    int n;
    int byte;
    std::uint8_t value;
    bool valid;
  };
  // The board size decides whether a stone is valid, since the bytes don't carry it. Byte 40 with
  // 0x04 is (9,0), one column past a 9 x 9 board, and the point (19,19) exists only at size 20.
  const std::vector<Case> cases = {
      {"value 3 at (0,0)", 19, 0, 0x03, false},
      {"value 3 in the high bits", 19, 99, 0xC0, false},
      {"stone at (9,0) on 9x9", 9, 40, 0x04, false},
      {"stone at (0,9) on 9x9", 9, 4, 0x20, false},
      {"stone at (19,19) on 19x19 cannot exist", 19, 99, 0x40, false},
      {"stone at (8,8) on 9x9", 9, 44, 0x01, true},
      {"stone at (18,18) on 19x19", 19, 99, 0x02, true},
      {"stone at (19,19) on 20x20", 20, 99, 0x80, true},
  };
  for (const Case& c : cases) {
    PositionSnapshot s{};
    s[c.byte] = c.value;
    EXPECT_EQ(IsValidSnapshot(s, c.n), c.valid) << c.what;
    Grid<std::uint8_t> board;
    board.Resize(c.n);
    board.Fill(1);
    EXPECT_EQ(UnpackSnapshot(s, board), c.valid) << c.what;
    // A refused snapshot must leave the target as it was, with no points written before the bad
    // one is found.
    if (!c.valid) {
      for (int x = 0; x < c.n; ++x)
        for (int y = 0; y < c.n; ++y) ASSERT_EQ(board.At(x, y), 1) << c.what << ": board changed";
    }
  }
  // Sizes outside 1 to 20 are refused even when the snapshot holds no stone.
  EXPECT_FALSE(IsValidSnapshot(PositionSnapshot{}, 0));
  EXPECT_FALSE(IsValidSnapshot(PositionSnapshot{}, 21));
}

TEST(BoardState, StepNeighbourStopsAtTheEdges) {
  BoardFixture f;
  ASSERT_TRUE(f.board.Reset(9));
  struct Case {
    Point from;
    int d;
    Point to;  // x -1 for none
  };
  // A step off the board is marked by x = -1 alone, so y is compared only for points on the board.
  // Directions 0 and 5 lie outside 1 to 4 and give the point back unchanged.
  const std::vector<Case> cases = {
      {{0, 4}, kLeft, {-1, 4}},  {{4, 0}, kUp, {-1, -1}},  {{8, 4}, kRight, {-1, 4}},
      {{4, 8}, kDown, {-1, 9}},  {{4, 4}, kLeft, {3, 4}},  {{4, 4}, kUp, {4, 3}},
      {{4, 4}, kRight, {5, 4}},  {{4, 4}, kDown, {4, 5}},  {{4, 4}, 0, {4, 4}},
      {{4, 4}, 5, {4, 4}},
  };
  for (const Case& c : cases) {
    const Point n = f.board.StepNeighbour(c.from, c.d);
    EXPECT_EQ(n.x, c.to.x) << c.from.x << "," << c.from.y << " d" << c.d;
    if (c.to.x >= 0) {
      EXPECT_EQ(n.y, c.to.y);
    }
  }
  EXPECT_EQ(OppositeDirection(1), 3);
  EXPECT_EQ(OppositeDirection(2), 4);
  EXPECT_EQ(OppositeDirection(3), 1);
  EXPECT_EQ(OppositeDirection(4), 2);
}

TEST(BoardState, NewGameStartsAnEmptyGame) {
  GameFixture f;
  SetPosition(f.game, {"X..", ".O.", "..X"});
  ASSERT_TRUE(f.game.Play({1, 0}, Stone::Black));
  f.game.Pass();
  f.game.Pass();
  ASSERT_EQ(f.game.History().Passes(), 2);

  // The old game has stones, a last move and two passes, so anything NewGame fails to reset is
  // seen below.
  ASSERT_TRUE(f.game.NewGame(13));
  EXPECT_EQ(f.game.Board().Size(), 13);
  for (int x = 0; x < 13; ++x)
    for (int y = 0; y < 13; ++y) ASSERT_EQ(f.game.Board().At(x, y), Stone::Empty);
  EXPECT_TRUE(f.game.History().Empty());
  EXPECT_EQ(f.game.History().Passes(), 0);
  EXPECT_FALSE(f.game.Ended());
  EXPECT_EQ(f.game.LastMove(), (Point{-1, -1}));
  // The searches work over the whole new board, to its far corner.
  EXPECT_EQ(f.game.CheckMove({12, 12}, Stone::Black), MoveVerdict::Legal);
}

TEST(BoardState, NewGameRefusesSizesTheEngineCannotHold) {
  for (int size : {0, 21, 255}) {
    GameFixture f;
    SetPosition(f.game, {"X..", ".O.", "..X"});
    f.game.Pass();
    // The count is taken after the pass, so a refused size that still cleared or shortened the
    // history would be noticed.
    const std::size_t entries = f.game.History().Size();
    EXPECT_FALSE(f.game.NewGame(size)) << size;
    EXPECT_EQ(f.game.Board().Size(), 3);
    EXPECT_EQ(f.game.Board().At(0, 0), Stone::Black);
    EXPECT_EQ(f.game.History().Size(), entries);
  }
}

// Goes through a Board and its own Snapshot, unlike SnapshotOf, which packs a plain grid. The rows
// must form a square, as their number sets the size.
PositionSnapshot Packed(const std::vector<std::string>& rows) {
  Board board;
  SetPosition(board, rows);
  return board.Snapshot();
}

TEST(History, PassesMovesAndTheEnd) {
  GameHistory h;
  EXPECT_EQ(h.Passes(), 0);
  h.RecordPass();  // a pass before any move repeats the empty board
  ASSERT_EQ(h.Size(), 1u);
  EXPECT_EQ(h.Last(), PositionSnapshot{});
  EXPECT_EQ(h.Passes(), 1);
  EXPECT_LT(h.Passes(), 2);
  const PositionSnapshot one = Packed({"X..", "...", "..."});
  h.RecordMove(one, {0, 0});
  EXPECT_EQ(h.Passes(), 0);
  EXPECT_EQ(h.LastMove(), (Point{0, 0}));
  h.RecordPass();
  h.RecordPass();
  EXPECT_EQ(h.Positions(), (std::vector<PositionSnapshot>{PositionSnapshot{}, one, one, one}));
  EXPECT_EQ(h.Passes(), 2);
  EXPECT_EQ(h.LastMove(), (Point{0, 0}));  // a pass leaves the last move's mark
  // With the two before, 302 passes in a row: the count stops at 255, where a wrapping byte would
  // show 46 and a smaller count could hide that the game is over.
  for (int i = 0; i < 300; ++i) h.RecordPass();
  EXPECT_EQ(h.Passes(), 255);
  h.Clear();
  EXPECT_TRUE(h.Empty());
  EXPECT_EQ(h.Passes(), 0);
  EXPECT_EQ(h.LastMove(), (Point{-1, -1}));
  EXPECT_FALSE(h.HasHash(PositionHash(one)));
}

TEST(History, SettleWorksOutPassesAndTheLastMoveFromThePositions) {
  const PositionSnapshot empty{};
  const PositionSnapshot b = Packed({"X..", "...", "..."});
  const PositionSnapshot bw = Packed({"X..", ".O.", "..."});
  const PositionSnapshot taken = Packed({".X.", "X..", "..."});  // a capture and a new stone
  const PositionSnapshot two = Packed({"XX.", "...", "..."});    // two new stones at once
  struct Case {
    const char* what;
    std::vector<PositionSnapshot> positions;
    int passes;
    Point last;
  };
  // Passes are the equal neighbours at the end of the list: b, bw, bw, bw has two. A lone empty
  // board counts as one pass, so one to four empty boards give 1, 1, 2, 3. The last move is the
  // single new stone of the latest change, the first position being compared with an empty board;
  // without exactly one new stone it is (-1,-1).
  const std::vector<Case> cases = {
      {"nothing", {}, 0, {-1, -1}},
      {"one move", {b}, 0, {0, 0}},
      {"two moves", {b, bw}, 0, {1, 1}},
      {"a move and two passes", {b, bw, bw, bw}, 2, {1, 1}},
      {"a pass first", {empty}, 1, {-1, -1}},
      {"two passes first", {empty, empty}, 1, {-1, -1}},
      {"three passes first", {empty, empty, empty}, 2, {-1, -1}},
      {"four passes first", {empty, empty, empty, empty}, 3, {-1, -1}},
      {"the new stone of a position with a capture", {Packed({"O..", "X..", "..."}), taken}, 0, {1, 0}},
      {"two new stones are no move", {two}, 0, {-1, -1}},
      {"the stone of the last change, not the one before", {b, two, two}, 1, {1, 0}},
  };
  for (const Case& c : cases) {
    GameHistory h;
    // Leaves a last move and a pass behind, which Assign and Settle must replace.
    h.RecordMove(Packed({"...", "...", ".X."}), {1, 2});
    h.RecordPass();
    h.Assign(c.positions);
    EXPECT_EQ(h.Positions(), c.positions) << c.what;
    h.Settle(3);
    EXPECT_EQ(h.Passes(), c.passes) << c.what;
    EXPECT_EQ(h.LastMove(), c.last) << c.what;
  }
}

TEST(History, SearchByHashComparesTheWholePosition) {
  GameHistory h;
  const PositionSnapshot a = Packed({"X..", "...", "..."});
  const PositionSnapshot b = Packed({".X.", "...", "..."});
  h.Append(a);
  EXPECT_TRUE(h.HasHash(PositionHash(a)));
  EXPECT_TRUE(h.Contains(PositionHash(a), a));
  EXPECT_FALSE(h.HasHash(PositionHash(b)));
  // An entry that shares the hash but not the bytes is no repetition.
  EXPECT_FALSE(h.Contains(PositionHash(a), b));
  // The position is in the history, but it is looked up under the wrong hash and so isn't found.
  EXPECT_FALSE(h.Contains(PositionHash(b), a));
  // Assign must drop the old hashes along with the old positions, and take a list with duplicates.
  h.Assign({b, b});
  EXPECT_FALSE(h.HasHash(PositionHash(a)));
  EXPECT_TRUE(h.Contains(PositionHash(b), b));
}

TEST(Snapshot, HashOfABoardIsTheHashOfItsSnapshot) {
  std::mt19937 rng(11);
  // Shared by all sizes. There are only three 1 x 1 boards for 20 rounds, so repeated hashes are
  // certain and the comparison below does run.
  std::map<std::uint64_t, PositionSnapshot> seen;
  for (int n : {1, 9, 13, 19, 20}) {
    for (int round = 0; round < 20; ++round) {
      Grid<std::uint8_t> board = RandomBoard(n, rng);
      PositionSnapshot s;
      PackBoard(board, s);
      const std::uint64_t h = PositionHash(s);
      ASSERT_EQ(PositionHash(board), h) << n;
      // A stone put on an empty point changes the hash by that point's key.
      const int x = static_cast<int>(rng() % n), y = static_cast<int>(rng() % n);
      // The hash is the XOR of the keys of all stones, so putting the removed stone's key back
      // must restore h. An empty point has nothing to remove and is skipped.
      const std::uint8_t v = board.At(x, y);
      board.At(x, y) = 0;
      if (v != 0) {
        EXPECT_EQ(PositionHash(board) ^ PointKey(x, y, v), h);
        EXPECT_NE(PositionHash(board), h);
      }
      // Equal hashes only for equal positions.
      const auto [it, added] = seen.emplace(h, s);
      // emplace keeps the earlier entry when the hash is known, so it->second is the position seen
      // first.
      if (!added) {
        EXPECT_EQ(it->second, s) << "two positions hashed equal";
      }
    }
  }
  EXPECT_EQ(PositionHash(PositionSnapshot{}), 0u);
}

TEST(Snapshot, PlacedStoneFindsTheOneNewStone) {
  struct Case {
    const char* what;
    std::vector<std::string> before, after;
    std::optional<Colour> colour;  // none: either
    std::optional<Point> stone;
  };
  // A stone is new only where the point was empty before; removed stones are ignored, which lets a
  // capture through. A given colour filters first: XO. on an empty board has one new black stone,
  // (0,0), but without a colour there are two and the answer is none.
  const std::vector<Case> cases = {
      {"one black stone", {"...", "...", "..."}, {"...", ".X.", "..."}, Colour::Black, Point{1, 1}},
      {"of either colour", {"...", "...", "..."}, {"...", "...", "..O"}, std::nullopt, Point{2, 2}},
      {"not of the colour asked for", {"...", "...", "..."}, {"...", "...", "..O"}, Colour::Black, std::nullopt},
      {"with a capture", {"O..", "X..", "..."}, {".X.", "X..", "..."}, Colour::Black, Point{1, 0}},
      {"two new stones", {"...", "...", "..."}, {"XX.", "...", "..."}, std::nullopt, std::nullopt},
      {"two new stones, one of the colour", {"...", "...", "..."}, {"XO.", "...", "..."}, Colour::Black, Point{0, 0}},
      {"no change", {"X..", "...", "..."}, {"X..", "...", "..."}, std::nullopt, std::nullopt},
      {"a stone turned over is not new", {"X..", "...", "..."}, {"O..", "...", "..."}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlacedStone(Packed(c.before), Packed(c.after), 3, c.colour), c.stone) << c.what;
}

}  // namespace
}  // namespace tavik::test
