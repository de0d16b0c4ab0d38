#include <gtest/gtest.h>

#include <random>

#include "fake_ports.h"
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
    s.fill(0xAA);
    PackBoard(board, s);
    EXPECT_EQ(s, PositionSnapshot{}) << n;
  }
}

TEST(Snapshot, UnpackGivesThePackedBoardBack) {
  std::mt19937 rng(7);
  for (int n : {9, 13, 19, 20}) {
    for (int round = 0; round < 20; ++round) {
      Grid<std::uint8_t> board;
      board.Resize(n);
      for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) board.At(x, y) = static_cast<std::uint8_t>(rng() % 3);
      PositionSnapshot s;
      PackBoard(board, s);
      Grid<std::uint8_t> back;
      back.Resize(n);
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
    if (!c.valid) {
      for (int x = 0; x < c.n; ++x)
        for (int y = 0; y < c.n; ++y) ASSERT_EQ(board.At(x, y), 1) << c.what << ": board changed";
    }
  }
  EXPECT_FALSE(IsValidSnapshot(PositionSnapshot{}, 0));
  EXPECT_FALSE(IsValidSnapshot(PositionSnapshot{}, 21));
}

TEST(BoardState, StepNeighbourStopsAtTheEdges) {
  BoardFixture f;
  f.board.BoardSize = 9;
  ASSERT_TRUE(f.board.NewGame());
  struct Case {
    Point from;
    int d;
    Point to;  // x -1 for none
  };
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
  BoardFixture f;
  SetPosition(f.board, {"X..", ".O.", "..X"});
  f.board.PositionHistory.resize(3);
  f.board.PassCount = 2;
  f.board.LastMove = {1, 1};
  f.ports.calls.clear();
  f.ports.archivesStarted = 0;

  f.board.BoardSize = 13;
  ASSERT_TRUE(f.board.NewGame());
  EXPECT_EQ(f.board.BoardGrid.Size(), 13);
  for (int x = 0; x < 13; ++x)
    for (int y = 0; y < 13; ++y) ASSERT_EQ(f.board.BoardGrid.At(x, y), 0);
  EXPECT_TRUE(f.board.PositionHistory.empty());
  EXPECT_EQ(f.board.PassCount, 0);
  EXPECT_EQ(f.board.LastMove, (Point{-1, -1}));
  for (const auto& g : f.board.CaptureMarks) EXPECT_EQ(g.Size(), 13);
  for (const auto& g : f.board.VisitedMarks) EXPECT_EQ(g.Size(), 13);
  // The board is drawn first, then the archive file started.
  ASSERT_EQ(f.ports.calls.size(), 1u);
  EXPECT_EQ(f.ports.calls[0], (PictureCall{"board", 0, 0, 13, 0}));
  EXPECT_EQ(f.ports.archivesStarted, 1);
}

TEST(BoardState, NewGameRefusesSizesTheEngineCannotHold) {
  for (int size : {0, 21, 255}) {
    BoardFixture f;
    SetPosition(f.board, {"X..", ".O.", "..X"});
    f.ports.calls.clear();
    f.board.BoardSize = static_cast<std::uint8_t>(size);
    EXPECT_FALSE(f.board.NewGame()) << size;
    EXPECT_EQ(f.board.BoardGrid.Size(), 3);
    EXPECT_EQ(f.board.BoardGrid.At(0, 0), 1);
    EXPECT_TRUE(f.ports.calls.empty());
    EXPECT_EQ(f.ports.archivesStarted, 1);  // only the set-up's own game
  }
}

}  // namespace
}  // namespace tavik::test
