#include <gtest/gtest.h>

#include "fake_ports.h"
#include "text/cp1250.h"

namespace tavik::test {
namespace {

using Rows = std::vector<std::string>;

struct MoveCase {
  const char* what;
  Rows before;
  int x, y;
  std::uint8_t c;
  bool legal;
  Rows after;  // the board after PlayMove, when legal
};

TEST(Moves, CheckAndPlay) {
  const std::vector<MoveCase> cases = {
      {"a stone on the last liberty, with no empty neighbour of its own, captures",
       {".OX..", "OX...", "X....", ".....", "....."}, 0, 0, 1, true,
       {"X.X..", ".X...", "X....", ".....", "....."}},
      {"three groups captured by one stone, a fourth with a liberty stays",
       {".XOX.", "XO.OX", ".XOX.", ".....", "....."}, 2, 1, 1, true,
       {".X.X.", "X.X.X", ".XOX.", ".....", "....."}},
      {"plain suicide in the middle",
       {".....", "..X..", ".X.X.", "..X..", "....."}, 2, 2, 2, false, {}},
      {"a stone in the opponent's eye that captures nothing is suicide",
       {".O...", "O....", ".....", ".....", "....."}, 0, 0, 1, false, {}},
      {"a group of two on the edge captured",
       {"OO...", "XX...", ".....", ".....", "....."}, 2, 0, 1, true,
       {"..X..", "XX...", ".....", ".....", "....."}},
      {"a move next to own stones that keeps a liberty",
       {".....", ".X...", ".....", ".....", "....."}, 2, 1, 1, true,
       {".....", ".XX..", ".....", ".....", "....."}},
  };
  for (const MoveCase& c : cases) {
    BoardFixture f;
    SetPosition(f.board, c.before);
    EXPECT_EQ(f.board.CheckMove(c.x, c.y, c.c), c.legal) << c.what;
    EXPECT_EQ(Diagram(f.board), c.before) << c.what << ": CheckMove must put the board back";
    EXPECT_EQ(f.ports.koBoxes, 0) << c.what;
    EXPECT_TRUE(f.board.PositionHistory.empty()) << c.what;
    if (!c.legal) continue;
    ASSERT_TRUE(f.board.PlayMove(c.x, c.y, c.c)) << c.what;
    EXPECT_EQ(Diagram(f.board), c.after) << c.what;
    ASSERT_EQ(f.board.PositionHistory.size(), 1u);
    PositionSnapshot expected;
    PackBoard(f.board.BoardGrid, expected);
    EXPECT_EQ(f.board.PositionHistory[0], expected) << c.what;
    ASSERT_EQ(f.ports.recorded.size(), 1u);
    EXPECT_EQ(f.ports.recorded[0], expected) << c.what;
    EXPECT_EQ(f.board.LastMove, (Point{c.x, c.y}));
  }
}

TEST(Moves, SuicideIsRefusedSilentlyAndChangesNothing) {
  BoardFixture f;
  SetPosition(f.board, {".X...", "X....", ".....", ".....", "....."});
  f.board.LastMove = {1, 0};
  f.ports.calls.clear();
  EXPECT_FALSE(f.board.CheckMove(0, 0, 2));
  EXPECT_EQ(f.ports.koBoxes, 0);
  EXPECT_TRUE(f.ports.calls.empty());
  EXPECT_TRUE(f.board.PositionHistory.empty());
  EXPECT_EQ(f.board.LastMove, (Point{1, 0}));
  EXPECT_EQ(Diagram(f.board), (Rows{".X...", "X....", ".....", ".....", "....."}));
}

TEST(Moves, PeerSuicideIsPlacedAsReceived) {
  BoardFixture f;
  SetPosition(f.board, {".X...", "X....", ".....", ".....", "....."});
  ASSERT_TRUE(f.board.PlayMove(0, 0, 2));
  EXPECT_EQ(f.board.BoardGrid.At(0, 0), 2);
  EXPECT_EQ(f.board.PositionHistory.size(), 1u);
}

// A ko on the left edge:  . X O .      black takes at (1,1)'s white stone
//                         X O . O      by playing (2,1); white retaking at
//                         . X O .      (1,1) would repeat the position.
const Rows kKoShape = {".XO..", "XO.O.", ".XO..", ".....", "....."};

TEST(Moves, SimpleKoRetakeIsRefusedWithTheKoBox) {
  BoardFixture f;
  SetPosition(f.board, kKoShape);
  PositionSnapshot start;
  PackBoard(f.board.BoardGrid, start);
  f.board.PositionHistory.push_back(start);

  ASSERT_TRUE(f.board.CheckMove(2, 1, 1));
  ASSERT_TRUE(f.board.PlayMove(2, 1, 1));  // black takes (1,1)
  EXPECT_EQ(f.board.BoardGrid.At(1, 1), 0);

  // The board must already be put back when the box opens.
  const Rows beforeRetake = Diagram(f.board);
  Rows atBox;
  f.ports.onKo = [&] { atBox = Diagram(f.board); };
  EXPECT_FALSE(f.board.CheckMove(1, 1, 2));
  EXPECT_EQ(f.ports.koBoxes, 1);
  EXPECT_EQ(atBox, beforeRetake);
  ASSERT_EQ(f.ports.notices.size(), 1u);
  EXPECT_EQ(f.ports.notices[0].first, "Ko!");
  EXPECT_EQ(f.ports.notices[0].second,
            Cp1250("Ułożenie piona w tym miejscu spowodowałoby powtórzenie\r\n"
                   "sytuacji, która miała już miejsce na planszy."));
  EXPECT_EQ(Diagram(f.board), beforeRetake);
  EXPECT_EQ(f.board.PositionHistory.size(), 2u);
  EXPECT_EQ(f.board.LastMove, (Point{2, 1}));

  // Once each side has played elsewhere the retake makes a new position.
  ASSERT_TRUE(f.board.PlayMove(4, 4, 2));
  ASSERT_TRUE(f.board.PlayMove(4, 3, 1));
  EXPECT_TRUE(f.board.CheckMove(1, 1, 2));
  EXPECT_EQ(f.ports.koBoxes, 1);
}

TEST(Moves, AnyEarlierPositionIsRefusedHoweverFarBack) {
  BoardFixture f;
  SetPosition(f.board, {".....", ".....", ".....", ".....", "....."});
  // The position a black stone at (2,2) would make, stored as the first of a
  // long history of other positions.
  Grid<std::uint8_t> target = f.board.BoardGrid;
  target.At(2, 2) = 1;
  PositionSnapshot s;
  PackBoard(target, s);
  f.board.PositionHistory.push_back(s);
  for (int i = 0; i < 300; ++i) {
    Grid<std::uint8_t> other = f.board.BoardGrid;
    other.At(i % 5, (i / 5) % 5) = static_cast<std::uint8_t>(1 + (i / 25) % 2);
    other.At(4, 4) = 2;
    PackBoard(other, s);
    f.board.PositionHistory.push_back(s);
  }
  EXPECT_FALSE(f.board.CheckMove(2, 2, 1));
  EXPECT_EQ(f.ports.koBoxes, 1);
  EXPECT_TRUE(f.board.CheckMove(2, 3, 1));  // not in the history
  EXPECT_EQ(f.ports.koBoxes, 1);
}

TEST(Moves, KoFightNeedsAMoveElsewhereInEveryRound) {
  // Black takes, both play elsewhere, white retakes. Black's immediate retake
  // would recreate the position of two turns before, so it is refused; after
  // another exchange elsewhere it is legal again.
  BoardFixture f;
  SetPosition(f.board, kKoShape);
  ASSERT_TRUE(f.board.PlayMove(2, 1, 1));  // black takes (1,1)
  ASSERT_TRUE(f.board.PlayMove(4, 4, 2));
  ASSERT_TRUE(f.board.PlayMove(4, 3, 1));
  ASSERT_TRUE(f.board.CheckMove(1, 1, 2));
  ASSERT_TRUE(f.board.PlayMove(1, 1, 2));  // white retakes (2,1)
  EXPECT_EQ(f.board.BoardGrid.At(2, 1), 0);
  EXPECT_FALSE(f.board.CheckMove(2, 1, 1));
  EXPECT_EQ(f.ports.koBoxes, 1);
  ASSERT_TRUE(f.board.PlayMove(0, 4, 1));
  ASSERT_TRUE(f.board.PlayMove(1, 4, 2));
  EXPECT_TRUE(f.board.CheckMove(2, 1, 1));
  EXPECT_EQ(f.ports.koBoxes, 1);
}

TEST(Moves, EmptyHistoryRefusesNothingForRepetition) {
  BoardFixture f;
  SetPosition(f.board, kKoShape);
  ASSERT_TRUE(f.board.PlayMove(2, 1, 1));
  f.board.PositionHistory.clear();
  EXPECT_TRUE(f.board.CheckMove(1, 1, 2));  // the retake, with nothing to repeat
  EXPECT_EQ(f.ports.koBoxes, 0);
}

TEST(Moves, PlayMoveRemovesCapturesOneByOneInColumnOrder) {
  BoardFixture f;
  // Three white stones in a column-crossing shape, captured by black at (3,1).
  SetPosition(f.board, {".XX..", "XOOX.", ".XO..", "..X..", "....."});
  f.board.LastMove = {0, 1};
  f.ports.calls.clear();
  ASSERT_TRUE(f.board.CheckMove(3, 2, 1));
  ASSERT_TRUE(f.board.PlayMove(3, 2, 1));
  const std::vector<PictureCall> expected = {
      {"point", 0, 1, 1, 0},  // the previous last move loses its mark
      {"point", 3, 2, 1, 1},  // the new stone with the mark
      {"point", 1, 1, 0, 0}, {"repaint"}, {"sleep", 0, 0, 50, 0},
      {"point", 2, 1, 0, 0}, {"repaint"}, {"sleep", 0, 0, 50, 0},
      {"point", 2, 2, 0, 0}, {"repaint"}, {"sleep", 0, 0, 50, 0},
  };
  EXPECT_EQ(f.ports.calls, expected);
  EXPECT_EQ(f.board.PositionHistory.size(), 1u);
  EXPECT_EQ(f.ports.recorded.size(), 1u);
  EXPECT_EQ(f.board.LastMove, (Point{3, 2}));
}

// A 19 x 19 position in which black takes n white stones with one move:
// white on the first n points in column order (one group: the columns touch
// along the top row), black on every other point next to it but one, the
// group's last liberty, which is returned.
Point CaptureOf(Board& board, int n) {
  board.BoardSize = 19;
  board.NewGame();
  for (int k = 0; k < n; ++k) board.BoardGrid.At(k / 19, k % 19) = 2;
  const Point liberty{n / 19, n % 19};
  for (int x = 0; x < 19; ++x) {
    for (int y = 0; y < 19; ++y) {
      if (board.BoardGrid.At(x, y) != 0 || Point{x, y} == liberty) continue;
      for (int d = 1; d <= 4; ++d) {
        const Point m = board.StepNeighbour({x, y}, d);
        if (m.x >= 0 && board.BoardGrid.At(m) == 2) board.BoardGrid.At(x, y) = 1;
      }
    }
  }
  return liberty;
}

// Stones go one by one, each followed by a pause: 50 ms each up to ten
// stones, and never more than half a second for the whole move.
TEST(Moves, CapturePausesStayWithinHalfASecondPerMove) {
  struct Case {
    int stones;
    int pause;  // each one
    int total;
  };
  const std::vector<Case> cases = {
      {1, 50, 50}, {10, 50, 500}, {11, 45, 495}, {30, 16, 480}, {360, 1, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stones) + " stones");
    BoardFixture f;
    const Point move = CaptureOf(f.board, c.stones);
    f.ports.calls.clear();
    ASSERT_TRUE(f.board.PlayMove(move.x, move.y, 1));
    EXPECT_EQ(f.ports.sleeps, std::vector<int>(static_cast<std::size_t>(c.stones), c.pause));
    int total = 0;
    for (int ms : f.ports.sleeps) total += ms;
    EXPECT_EQ(total, c.total);
    // Every pause follows the removal of one stone and the repaint showing it.
    int removed = 0;
    for (std::size_t i = 0; i < f.ports.calls.size(); ++i) {
      if (f.ports.calls[i].op != "sleep") continue;
      ASSERT_GE(i, 2u);
      EXPECT_EQ(f.ports.calls[i - 1].op, "repaint");
      EXPECT_EQ(f.ports.calls[i - 2].op, "point");
      EXPECT_EQ(f.ports.calls[i - 2].v, 0);
      ++removed;
    }
    EXPECT_EQ(removed, c.stones);
    int white = 0;
    for (int x = 0; x < 19; ++x)
      for (int y = 0; y < 19; ++y) white += f.board.BoardGrid.At(x, y) == 2;
    EXPECT_EQ(white, 0);
    EXPECT_EQ(f.board.PositionHistory.size(), 1u);
  }
}

TEST(Moves, CapturePauseForEveryCount) {
  EXPECT_EQ(CapturePauseMs(0), 50);
  // Up to ten stones the pause is the full 50 ms; beyond, 500 / n rounded
  // down, so that n pauses never pass 500 ms, and never 0 on any board.
  for (int n = 1; n < kMaxBoardSize * kMaxBoardSize; ++n) {
    SCOPED_TRACE(n);
    const int pause = CapturePauseMs(n);
    EXPECT_EQ(pause, n <= 10 ? 50 : 500 / n);
    EXPECT_LE(n * pause, 500);
    EXPECT_GE(pause, 1);
  }
}

TEST(Moves, GroupTouchingFromTwoSidesIsRemovedOnce) {
  BoardFixture f;
  // Black on (1,1) touches white's one L-shaped group from the right (2,1)
  // and from below (1,2); (1,1) is its last liberty.
  SetPosition(f.board, {".XX..", "X.OX.", "XOOX.", ".XX..", "....."});
  f.ports.calls.clear();
  ASSERT_TRUE(f.board.CheckMove(1, 1, 1));
  ASSERT_TRUE(f.board.PlayMove(1, 1, 1));
  int removed = 0;
  for (const auto& call : f.ports.calls)
    if (call.op == "point" && call.v == 0) ++removed;
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(f.ports.sleeps.size(), 3u);
  EXPECT_EQ(Diagram(f.board), (Rows{".XX..", "XX.X.", "X..X.", ".XX..", "....."}));
  // Both searches found and marked the same group.
  EXPECT_TRUE(f.board.CaptureMarks[kRight].At(2, 1));
  EXPECT_TRUE(f.board.CaptureMarks[kDown].At(1, 2));
}

TEST(Moves, RefusesPointsOffTheBoardOccupiedPointsAndBadColours) {
  struct Case {
    int x, y;
    std::uint8_t c;
  };
  const std::vector<Case> cases = {{-1, 0, 1}, {0, -1, 1}, {5, 0, 1}, {0, 5, 2},
                                   {100, 100, 1}, {1, 0, 1}, {0, 0, 0}, {0, 0, 3}};
  for (const Case& c : cases) {
    BoardFixture f;
    SetPosition(f.board, {".X...", ".....", ".....", ".....", "....."});
    f.ports.calls.clear();
    EXPECT_FALSE(f.board.CheckMove(c.x, c.y, c.c));
    EXPECT_FALSE(f.board.PlayMove(c.x, c.y, c.c));
    EXPECT_TRUE(f.ports.calls.empty());
    EXPECT_TRUE(f.board.PositionHistory.empty());
    EXPECT_EQ(Diagram(f.board), (Rows{".X...", ".....", ".....", ".....", "....."}));
  }
  // No game yet: a 0 x 0 board has no points at all.
  BoardFixture none;
  EXPECT_FALSE(none.board.PlayMove(0, 0, 1));
  EXPECT_FALSE(none.board.CheckMove(0, 0, 1));
}

}  // namespace
}  // namespace tavik::test
