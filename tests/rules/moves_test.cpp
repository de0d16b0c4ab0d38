#include <gtest/gtest.h>

#include <functional>

#include "board_diagram.h"

namespace tavik::test {
namespace {

using Rows = std::vector<std::string>;

struct MoveCase {
  const char* what;
  Rows before;
  int x, y;
  std::uint8_t c;
  MoveVerdict verdict;
  Rows after;  // the board after PlayMove, when legal
};

TEST(Moves, CheckAndPlay) {
  const std::vector<MoveCase> cases = {
      {"a stone on the last liberty, with no empty neighbour of its own, captures",
       {".OX..", "OX...", "X....", ".....", "....."}, 0, 0, 1, MoveVerdict::Legal,
       {"X.X..", ".X...", "X....", ".....", "....."}},
      {"three groups captured by one stone, a fourth with a liberty stays",
       {".XOX.", "XO.OX", ".XOX.", ".....", "....."}, 2, 1, 1, MoveVerdict::Legal,
       {".X.X.", "X.X.X", ".XOX.", ".....", "....."}},
      {"plain suicide in the middle",
       {".....", "..X..", ".X.X.", "..X..", "....."}, 2, 2, 2, MoveVerdict::Suicide, {}},
      {"a stone in the opponent's eye that captures nothing is suicide",
       {".O...", "O....", ".....", ".....", "....."}, 0, 0, 1, MoveVerdict::Suicide, {}},
      {"a group of two on the edge captured",
       {"OO...", "XX...", ".....", ".....", "....."}, 2, 0, 1, MoveVerdict::Legal,
       {"..X..", "XX...", ".....", ".....", "....."}},
      {"a move next to own stones that keeps a liberty",
       {".....", ".X...", ".....", ".....", "....."}, 2, 1, 1, MoveVerdict::Legal,
       {".....", ".XX..", ".....", ".....", "....."}},
  };
  for (const MoveCase& c : cases) {
    BoardFixture f;
    SetPosition(f.board, c.before);
    EXPECT_EQ(f.board.CheckMove(c.x, c.y, c.c), c.verdict) << c.what;
    EXPECT_EQ(Diagram(f.board), c.before) << c.what << ": CheckMove must put the board back";
    EXPECT_TRUE(f.board.History.Empty()) << c.what;
    if (c.verdict != MoveVerdict::Legal) continue;
    ASSERT_TRUE(f.board.PlayMove(c.x, c.y, c.c)) << c.what;
    EXPECT_EQ(Diagram(f.board), c.after) << c.what;
    ASSERT_EQ(f.board.History.Size(), 1u);
    PositionSnapshot expected;
    PackBoard(f.board.BoardGrid, expected);
    EXPECT_EQ(f.board.History.Positions()[0], expected) << c.what;
    EXPECT_EQ(f.board.LastMove(), (Point{c.x, c.y}));
    EXPECT_EQ(f.board.History.Passes(), 0);
  }
}

TEST(Moves, SuicideIsRefusedAndChangesNothing) {
  BoardFixture f;
  SetPosition(f.board, {".....", "X....", ".....", ".....", "....."});
  ASSERT_TRUE(f.board.PlayMove(1, 0, 1));
  const std::vector<PositionSnapshot> history = f.board.History.Positions();
  EXPECT_EQ(f.board.CheckMove(0, 0, 2), MoveVerdict::Suicide);
  EXPECT_EQ(f.board.History.Positions(), history);
  EXPECT_EQ(f.board.LastMove(), (Point{1, 0}));
  EXPECT_EQ(Diagram(f.board), (Rows{".X...", "X....", ".....", ".....", "....."}));
}

TEST(Moves, PeerSuicideIsPlacedAsReceived) {
  BoardFixture f;
  SetPosition(f.board, {".X...", "X....", ".....", ".....", "....."});
  ASSERT_TRUE(f.board.PlayMove(0, 0, 2));
  EXPECT_EQ(f.board.BoardGrid.At(0, 0), 2);
  EXPECT_EQ(f.board.History.Size(), 1u);
}

// A ko on the left edge:  . X O .      black takes at (1,1)'s white stone
//                         X O . O      by playing (2,1); white retaking at
//                         . X O .      (1,1) would repeat the position.
const Rows kKoShape = {".XO..", "XO.O.", ".XO..", ".....", "....."};

TEST(Moves, SimpleKoRetakeIsARepetition) {
  BoardFixture f;
  SetPosition(f.board, kKoShape);
  PositionSnapshot start;
  PackBoard(f.board.BoardGrid, start);
  f.board.History.Append(start);

  ASSERT_EQ(f.board.CheckMove(2, 1, 1), MoveVerdict::Legal);
  ASSERT_TRUE(f.board.PlayMove(2, 1, 1));  // black takes (1,1)
  EXPECT_EQ(f.board.BoardGrid.At(1, 1), 0);

  const Rows beforeRetake = Diagram(f.board);
  EXPECT_EQ(f.board.CheckMove(1, 1, 2), MoveVerdict::Repetition);
  EXPECT_EQ(Diagram(f.board), beforeRetake);
  EXPECT_EQ(f.board.History.Size(), 2u);
  EXPECT_EQ(f.board.LastMove(), (Point{2, 1}));

  // Once each side has played elsewhere the retake makes a new position.
  ASSERT_TRUE(f.board.PlayMove(4, 4, 2));
  ASSERT_TRUE(f.board.PlayMove(4, 3, 1));
  EXPECT_EQ(f.board.CheckMove(1, 1, 2), MoveVerdict::Legal);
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
  f.board.History.Append(s);
  for (int i = 0; i < 300; ++i) {
    Grid<std::uint8_t> other = f.board.BoardGrid;
    other.At(i % 5, (i / 5) % 5) = static_cast<std::uint8_t>(1 + (i / 25) % 2);
    other.At(4, 4) = 2;
    PackBoard(other, s);
    f.board.History.Append(s);
  }
  EXPECT_EQ(f.board.CheckMove(2, 2, 1), MoveVerdict::Repetition);
  EXPECT_EQ(f.board.CheckMove(2, 3, 1), MoveVerdict::Legal);  // not in the history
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
  ASSERT_EQ(f.board.CheckMove(1, 1, 2), MoveVerdict::Legal);
  ASSERT_TRUE(f.board.PlayMove(1, 1, 2));  // white retakes (2,1)
  EXPECT_EQ(f.board.BoardGrid.At(2, 1), 0);
  EXPECT_EQ(f.board.CheckMove(2, 1, 1), MoveVerdict::Repetition);
  ASSERT_TRUE(f.board.PlayMove(0, 4, 1));
  ASSERT_TRUE(f.board.PlayMove(1, 4, 2));
  EXPECT_EQ(f.board.CheckMove(2, 1, 1), MoveVerdict::Legal);
}

TEST(Moves, EmptyHistoryRefusesNothingForRepetition) {
  BoardFixture f;
  SetPosition(f.board, kKoShape);
  ASSERT_TRUE(f.board.PlayMove(2, 1, 1));
  f.board.History.Clear();
  EXPECT_EQ(f.board.CheckMove(1, 1, 2), MoveVerdict::Legal);  // the retake, with nothing to repeat
}

TEST(Moves, PlayMoveTellsTheCapturesInColumnOrder) {
  BoardFixture f;
  // Three white stones in a column-crossing shape, captured by black at (3,2).
  SetPosition(f.board, {".XX..", ".OOX.", ".XO..", "..X..", "....."});
  ASSERT_TRUE(f.board.PlayMove(0, 1, 1));  // the previous last move
  ASSERT_EQ(f.board.CheckMove(3, 2, 1), MoveVerdict::Legal);
  const auto played = f.board.PlayMove(3, 2, 1);
  ASSERT_TRUE(played);
  EXPECT_EQ(played->stone, (Point{3, 2}));
  EXPECT_EQ(played->colour, 1);
  EXPECT_EQ(played->previous, (Point{0, 1}));
  EXPECT_EQ(played->previousValue, 1);
  const std::vector<Point> captured(played->captured.begin(), played->captured.end());
  EXPECT_EQ(captured, (std::vector<Point>{{1, 1}, {2, 1}, {2, 2}}));
  EXPECT_EQ(f.board.History.Size(), 2u);
  EXPECT_EQ(f.board.LastMove(), (Point{3, 2}));
}

TEST(Moves, APreviousMoveTakenByThisOneIsToldWithItsStone) {
  BoardFixture f;
  SetPosition(f.board, {".X...", "X....", ".X...", ".....", "....."});
  ASSERT_TRUE(f.board.PlayMove(1, 1, 2));  // white's stone, with (2,1) its last liberty
  const auto played = f.board.PlayMove(2, 1, 1);  // black takes it
  ASSERT_TRUE(played);
  EXPECT_EQ(played->previous, (Point{1, 1}));
  EXPECT_EQ(played->previousValue, 2);
  const std::vector<Point> captured(played->captured.begin(), played->captured.end());
  EXPECT_EQ(captured, (std::vector<Point>{{1, 1}}));
  EXPECT_EQ(f.board.BoardGrid.At(1, 1), 0);
}

TEST(Moves, LargeCapturesAreToldWhole) {
  for (int stones : {1, 10, 11, 30, 360}) {
    SCOPED_TRACE(std::to_string(stones) + " stones");
    BoardFixture f;
    const Point move = CaptureOf(f.board, stones);
    const auto played = f.board.PlayMove(move.x, move.y, 1);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->captured.Size(), stones);
    int white = 0;
    for (int x = 0; x < 19; ++x)
      for (int y = 0; y < 19; ++y) white += f.board.BoardGrid.At(x, y) == 2;
    EXPECT_EQ(white, 0);
    EXPECT_EQ(f.board.History.Size(), 1u);
  }
}

TEST(Moves, GroupTouchingFromTwoSidesIsRemovedOnce) {
  BoardFixture f;
  // Black on (1,1) touches white's one L-shaped group from the right (2,1)
  // and from below (1,2); (1,1) is its last liberty.
  SetPosition(f.board, {".XX..", "X.OX.", "XOOX.", ".XX..", "....."});
  ASSERT_EQ(f.board.CheckMove(1, 1, 1), MoveVerdict::Legal);
  const auto played = f.board.PlayMove(1, 1, 1);
  ASSERT_TRUE(played);
  EXPECT_EQ(played->captured.Size(), 3);
  EXPECT_EQ(Diagram(f.board), (Rows{".XX..", "XX.X.", "X..X.", ".XX..", "....."}));
  // Both searches found and marked the same group.
  EXPECT_TRUE(f.board.CaptureMarks[kRight].At(2, 1));
  EXPECT_TRUE(f.board.CaptureMarks[kDown].At(1, 2));
}

TEST(Moves, RefusesPointsOffTheBoardOccupiedPointsAndBadColours) {
  struct Case {
    int x, y;
    std::uint8_t c;
    MoveVerdict verdict;
  };
  const std::vector<Case> cases = {
      {-1, 0, 1, MoveVerdict::Refused}, {0, -1, 1, MoveVerdict::Refused},  {5, 0, 1, MoveVerdict::Refused},
      {0, 5, 2, MoveVerdict::Refused},  {100, 100, 1, MoveVerdict::Refused}, {1, 0, 1, MoveVerdict::Occupied},
      {1, 0, 2, MoveVerdict::Occupied}, {0, 0, 0, MoveVerdict::Refused},   {0, 0, 3, MoveVerdict::Refused}};
  for (const Case& c : cases) {
    BoardFixture f;
    SetPosition(f.board, {".X...", ".....", ".....", ".....", "....."});
    EXPECT_EQ(f.board.CheckMove(c.x, c.y, c.c), c.verdict) << c.x << "," << c.y << " colour " << int{c.c};
    EXPECT_FALSE(f.board.PlayMove(c.x, c.y, c.c));
    EXPECT_TRUE(f.board.History.Empty());
    EXPECT_EQ(Diagram(f.board), (Rows{".X...", ".....", ".....", ".....", "....."}));
  }
  // No game yet: a 0 x 0 board has no points at all.
  BoardFixture none;
  EXPECT_FALSE(none.board.PlayMove(0, 0, 1));
  EXPECT_EQ(none.board.CheckMove(0, 0, 1), MoveVerdict::Refused);
}

}  // namespace
}  // namespace tavik::test

namespace tavik::test {
namespace {

// Taking back the last turn leaves the board, the pass count, the last move
// and the repetition search exactly as before that turn, whatever it was.
TEST(TakeBack, EachTurnTakenBackLeavesTheGameAsBeforeIt) {
  BoardFixture f;
  // From an empty 5 x 5 board: a capture, passes and moves, then every turn
  // taken back one by one.
  SetPosition(f.board, {".....", ".....", ".....", ".....", "....."});
  struct Turn {
    const char* what;
    std::function<void(Board&)> play;
  };
  const std::vector<Turn> turns = {
      {"white passes first", [](Board& b) { b.History.RecordPass(); }},
      {"black at (1, 0)", [](Board& b) { ASSERT_TRUE(b.PlayMove(1, 0, 1)); }},
      {"white at (0, 0)", [](Board& b) { ASSERT_TRUE(b.PlayMove(0, 0, 2)); }},
      {"black captures at (0, 1)", [](Board& b) {
         ASSERT_TRUE(b.PlayMove(0, 1, 1));
         ASSERT_EQ(b.BoardGrid.At(0, 0), 0);
       }},
      {"white passes", [](Board& b) { b.History.RecordPass(); }},
      {"black at (4, 4)", [](Board& b) { ASSERT_TRUE(b.PlayMove(4, 4, 1)); }},
      {"black passes", [](Board& b) { b.History.RecordPass(); }},
      {"white passes", [](Board& b) { b.History.RecordPass(); }},
  };
  struct State {
    std::vector<std::string> diagram;
    std::uint8_t passes;
    Point last;
    std::vector<PositionSnapshot> positions;
  };
  std::vector<State> before;
  for (const Turn& t : turns) {
    before.push_back({Diagram(f.board), f.board.History.Passes(), f.board.LastMove(), f.board.History.Positions()});
    t.play(f.board);
  }
  EXPECT_TRUE(f.board.History.Ended());
  for (std::size_t i = turns.size(); i-- > 0;) {
    SCOPED_TRACE(turns[i].what);
    ASSERT_TRUE(f.board.TakeBackLast());
    EXPECT_EQ(Diagram(f.board), before[i].diagram);
    EXPECT_EQ(f.board.History.Passes(), before[i].passes);
    EXPECT_EQ(f.board.History.Positions(), before[i].positions);
    if (!before[i].positions.empty()) {
      EXPECT_EQ(f.board.LastMove(), before[i].last);
    }
  }
  EXPECT_TRUE(f.board.History.Empty());
  EXPECT_EQ(f.board.LastMove(), (Point{-1, -1}));
  EXPECT_FALSE(f.board.TakeBackLast());
}

TEST(TakeBack, ATakenBackPositionMayBePlayedAgain) {
  BoardFixture f;
  ASSERT_TRUE(f.board.NewGame());
  ASSERT_TRUE(f.board.PlayMove(2, 2, 1));
  const PositionSnapshot afterBlack = f.board.History.Last();
  ASSERT_TRUE(f.board.PlayMove(3, 3, 2));
  ASSERT_TRUE(f.board.TakeBackLast());
  // The position after white's move is gone from the history, so the same
  // move is no repetition; one still in the history stays refused.
  EXPECT_EQ(f.board.CheckMove(3, 3, 2), MoveVerdict::Legal);
  ASSERT_TRUE(f.board.PlayMove(3, 3, 2));
  EXPECT_EQ(f.board.History.Size(), 2u);
  EXPECT_EQ(f.board.LastMove(), (Point{3, 3}));
  ASSERT_TRUE(f.board.TakeBackLast());
  ASSERT_TRUE(f.board.TakeBackLast());
  EXPECT_EQ(Diagram(f.board)[2], ".........");
  EXPECT_TRUE(f.board.History.Empty());
  EXPECT_FALSE(f.board.History.HasHash(PositionHash(afterBlack)));
}

}  // namespace
}  // namespace tavik::test
