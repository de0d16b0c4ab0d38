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
    GameFixture f;
    SetPosition(f.game, c.before);
    EXPECT_EQ(f.game.CheckMove({c.x, c.y}, static_cast<Stone>(c.c)), c.verdict) << c.what;
    EXPECT_EQ(Diagram(f.game), c.before) << c.what << ": CheckMove must put the board back";
    // The start is the history's one position; a check adds nothing.
    EXPECT_EQ(f.game.History().Size(), 1u) << c.what;
    if (c.verdict != MoveVerdict::Legal) continue;
    ASSERT_TRUE(f.game.Play({c.x, c.y}, static_cast<Stone>(c.c))) << c.what;
    EXPECT_EQ(Diagram(f.game), c.after) << c.what;
    ASSERT_EQ(f.game.History().Size(), 2u);
    PositionSnapshot expected;
    PackBoard(f.game.Board().Points(), expected);
    EXPECT_EQ(f.game.History().Positions()[1], expected) << c.what;
    EXPECT_EQ(f.game.LastMove(), (Point{c.x, c.y}));
    EXPECT_EQ(f.game.History().Passes(), 0);
  }
}

TEST(Moves, SuicideIsRefusedAndChangesNothing) {
  GameFixture f;
  SetPosition(f.game, {".....", "X....", ".....", ".....", "....."});
  ASSERT_TRUE(f.game.Play({1, 0}, static_cast<Stone>(1)));
  const std::vector<PositionSnapshot> history = f.game.History().Positions();
  EXPECT_EQ(f.game.CheckMove({0, 0}, static_cast<Stone>(2)), MoveVerdict::Suicide);
  EXPECT_EQ(f.game.History().Positions(), history);
  EXPECT_EQ(f.game.LastMove(), (Point{1, 0}));
  EXPECT_EQ(Diagram(f.game), (Rows{".X...", "X....", ".....", ".....", "....."}));
}

TEST(Moves, PeerSuicideIsPlacedAsReceived) {
  GameFixture f;
  SetPosition(f.game, {".X...", "X....", ".....", ".....", "....."});
  ASSERT_TRUE(f.game.Play({0, 0}, static_cast<Stone>(2)));
  EXPECT_EQ(StoneValue(f.game.Board().At(0, 0)), 2);
  EXPECT_EQ(f.game.History().Size(), 2u);  // the start and the move
}

// A ko on the left edge:  . X O .      black takes at (1,1)'s white stone
//                         X O . O      by playing (2,1); white retaking at
//                         . X O .      (1,1) would repeat the position.
const Rows kKoShape = {".XO..", "XO.O.", ".XO..", ".....", "....."};

TEST(Moves, SimpleKoRetakeIsARepetition) {
  GameFixture f;
  SetPosition(f.game, kKoShape);
  // The start is the history's first position.

  ASSERT_EQ(f.game.CheckMove({2, 1}, static_cast<Stone>(1)), MoveVerdict::Legal);
  ASSERT_TRUE(f.game.Play({2, 1}, static_cast<Stone>(1)));  // black takes (1,1)
  EXPECT_EQ(StoneValue(f.game.Board().At(1, 1)), 0);

  const Rows beforeRetake = Diagram(f.game);
  EXPECT_EQ(f.game.CheckMove({1, 1}, static_cast<Stone>(2)), MoveVerdict::Superko);
  EXPECT_EQ(Diagram(f.game), beforeRetake);
  EXPECT_EQ(f.game.History().Size(), 2u);
  EXPECT_EQ(f.game.LastMove(), (Point{2, 1}));

  // Once each side has played elsewhere the retake makes a new position.
  ASSERT_TRUE(f.game.Play({4, 4}, static_cast<Stone>(2)));
  ASSERT_TRUE(f.game.Play({4, 3}, static_cast<Stone>(1)));
  EXPECT_EQ(f.game.CheckMove({1, 1}, static_cast<Stone>(2)), MoveVerdict::Legal);
}

TEST(Moves, AnyEarlierPositionIsRefusedHoweverFarBack) {
  GameFixture f;
  // The position a black stone at (2,2) would make, stored as the first of a
  // long history of other positions; the board is empty again at its end.
  Grid<std::uint8_t> empty;
  empty.Resize(5);
  empty.Fill(0);
  Grid<std::uint8_t> target = empty;
  target.At(2, 2) = 1;
  PositionSnapshot s;
  PackBoard(target, s);
  std::vector<PositionSnapshot> history{s};
  for (int i = 0; i < 300; ++i) {
    Grid<std::uint8_t> other = empty;
    other.At(i % 5, (i / 5) % 5) = static_cast<std::uint8_t>(1 + (i / 25) % 2);
    other.At(4, 4) = 2;
    PackBoard(other, s);
    history.push_back(s);
  }
  history.push_back(PositionSnapshot{});
  f.game.BeginAdopting(5, Colour::Black);
  f.game.AdoptPositions(history);
  ASSERT_TRUE(f.game.FinishAdopting());
  EXPECT_EQ(f.game.CheckMove({2, 2}, static_cast<Stone>(1)), MoveVerdict::Superko);
  EXPECT_EQ(f.game.CheckMove({2, 3}, static_cast<Stone>(1)), MoveVerdict::Legal);  // not in the history
}

TEST(Moves, KoFightNeedsAMoveElsewhereInEveryRound) {
  // Black takes, both play elsewhere, white retakes. Black's immediate retake
  // would recreate the position of two turns before, so it is refused; after
  // another exchange elsewhere it is legal again.
  GameFixture f;
  SetPosition(f.game, kKoShape);
  ASSERT_TRUE(f.game.Play({2, 1}, static_cast<Stone>(1)));  // black takes (1,1)
  ASSERT_TRUE(f.game.Play({4, 4}, static_cast<Stone>(2)));
  ASSERT_TRUE(f.game.Play({4, 3}, static_cast<Stone>(1)));
  ASSERT_EQ(f.game.CheckMove({1, 1}, static_cast<Stone>(2)), MoveVerdict::Legal);
  ASSERT_TRUE(f.game.Play({1, 1}, static_cast<Stone>(2)));  // white retakes (2,1)
  EXPECT_EQ(StoneValue(f.game.Board().At(2, 1)), 0);
  EXPECT_EQ(f.game.CheckMove({2, 1}, static_cast<Stone>(1)), MoveVerdict::Superko);
  ASSERT_TRUE(f.game.Play({0, 4}, static_cast<Stone>(1)));
  ASSERT_TRUE(f.game.Play({1, 4}, static_cast<Stone>(2)));
  EXPECT_EQ(f.game.CheckMove({2, 1}, static_cast<Stone>(1)), MoveVerdict::Legal);
}

TEST(Moves, EmptyHistoryRefusesNothingForRepetition) {
  // The position after black's take, as the start of a game: the retake
  // brings back a position the game never had.
  GameFixture f;
  SetPosition(f.game, {".XO..", "X.XO.", ".XO..", ".....", "....."});
  EXPECT_EQ(f.game.CheckMove({1, 1}, static_cast<Stone>(2)), MoveVerdict::Legal);  // the retake, with nothing to repeat
}

TEST(Moves, PlayMoveTellsTheCapturesInColumnOrder) {
  GameFixture f;
  // Three white stones in a column-crossing shape, captured by black at (3,2).
  SetPosition(f.game, {".XX..", ".OOX.", ".XO..", "..X..", "....."});
  ASSERT_TRUE(f.game.Play({0, 1}, static_cast<Stone>(1)));  // the previous last move
  ASSERT_EQ(f.game.CheckMove({3, 2}, static_cast<Stone>(1)), MoveVerdict::Legal);
  const auto played = f.game.Play({3, 2}, static_cast<Stone>(1));
  ASSERT_TRUE(played);
  EXPECT_EQ(played->stone, (Point{3, 2}));
  EXPECT_EQ(StoneValue(played->colour), 1);
  EXPECT_EQ(played->previous, (Point{0, 1}));
  EXPECT_EQ(StoneValue(played->previousValue), 1);
  const std::vector<Point> captured(played->captured.begin(), played->captured.end());
  EXPECT_EQ(captured, (std::vector<Point>{{1, 1}, {2, 1}, {2, 2}}));
  EXPECT_EQ(f.game.History().Size(), 3u);  // the start and two moves
  EXPECT_EQ(f.game.LastMove(), (Point{3, 2}));
}

TEST(Moves, APreviousMoveTakenByThisOneIsToldWithItsStone) {
  GameFixture f;
  SetPosition(f.game, {".X...", "X....", ".X...", ".....", "....."});
  ASSERT_TRUE(f.game.Play({1, 1}, static_cast<Stone>(2)));  // white's stone, with (2,1) its last liberty
  const auto played = f.game.Play({2, 1}, static_cast<Stone>(1));  // black takes it
  ASSERT_TRUE(played);
  EXPECT_EQ(played->previous, (Point{1, 1}));
  EXPECT_EQ(StoneValue(played->previousValue), 2);
  const std::vector<Point> captured(played->captured.begin(), played->captured.end());
  EXPECT_EQ(captured, (std::vector<Point>{{1, 1}}));
  EXPECT_EQ(StoneValue(f.game.Board().At(1, 1)), 0);
}

TEST(Moves, LargeCapturesAreToldWhole) {
  for (int stones : {1, 10, 11, 30, 360}) {
    SCOPED_TRACE(std::to_string(stones) + " stones");
    GameFixture f;
    const Point move = CaptureOf(f.game, stones);
    const auto played = f.game.Play({move.x, move.y}, static_cast<Stone>(1));
    ASSERT_TRUE(played);
    EXPECT_EQ(played->captured.Size(), stones);
    int white = 0;
    for (int x = 0; x < 19; ++x)
      for (int y = 0; y < 19; ++y) white += StoneValue(f.game.Board().At(x, y)) == 2;
    EXPECT_EQ(white, 0);
    EXPECT_EQ(f.game.History().Size(), 2u);  // the start and the move
  }
}

TEST(Moves, GroupTouchingFromTwoSidesIsRemovedOnce) {
  GameFixture f;
  // Black on (1,1) touches white's one L-shaped group from the right (2,1)
  // and from below (1,2); (1,1) is its last liberty.
  SetPosition(f.game, {".XX..", "X.OX.", "XOOX.", ".XX..", "....."});
  ASSERT_EQ(f.game.CheckMove({1, 1}, static_cast<Stone>(1)), MoveVerdict::Legal);
  const auto played = f.game.Play({1, 1}, static_cast<Stone>(1));
  ASSERT_TRUE(played);
  EXPECT_EQ(played->captured.Size(), 3);
  EXPECT_EQ(Diagram(f.game), (Rows{".XX..", "XX.X.", "X..X.", ".XX..", "....."}));
  // Both searches found the same group: each of its stones is told once.
  const std::vector<Point> captured(played->captured.begin(), played->captured.end());
  EXPECT_EQ(captured, (std::vector<Point>{{1, 2}, {2, 1}, {2, 2}}));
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
    GameFixture f;
    SetPosition(f.game, {".X...", ".....", ".....", ".....", "....."});
    EXPECT_EQ(f.game.CheckMove({c.x, c.y}, static_cast<Stone>(c.c)), c.verdict) << c.x << "," << c.y << " colour " << int{c.c};
    EXPECT_FALSE(f.game.Play({c.x, c.y}, static_cast<Stone>(c.c)));
    EXPECT_EQ(f.game.History().Size(), 1u);  // the start alone
    EXPECT_EQ(Diagram(f.game), (Rows{".X...", ".....", ".....", ".....", "....."}));
  }
  // No game yet: a 0 x 0 board has no points at all.
  GameFixture none;
  EXPECT_FALSE(none.game.Play({0, 0}, static_cast<Stone>(1)));
  EXPECT_EQ(none.game.CheckMove({0, 0}, static_cast<Stone>(1)), MoveVerdict::Refused);
}

}  // namespace
}  // namespace tavik::test

namespace tavik::test {
namespace {

// Taking back the last turn leaves the board, the pass count, the last move
// and the repetition search exactly as before that turn, whatever it was.
TEST(TakeBack, EachTurnTakenBackLeavesTheGameAsBeforeIt) {
  GameFixture f;
  // From an empty 5 x 5 board: a capture, passes and moves, then every turn
  // taken back one by one.
  SetPosition(f.game, {".....", ".....", ".....", ".....", "....."});
  struct Turn {
    const char* what;
    std::function<void(Game&)> play;
  };
  const std::vector<Turn> turns = {
      {"white passes first", [](Game& b) { b.Pass(); }},
      {"black at (1, 0)", [](Game& b) { ASSERT_TRUE(b.Play({1, 0}, static_cast<Stone>(1))); }},
      {"white at (0, 0)", [](Game& b) { ASSERT_TRUE(b.Play({0, 0}, static_cast<Stone>(2))); }},
      {"black captures at (0, 1)", [](Game& b) {
         ASSERT_TRUE(b.Play({0, 1}, static_cast<Stone>(1)));
         ASSERT_EQ(StoneValue(b.Board().At(0, 0)), 0);
       }},
      {"white passes", [](Game& b) { b.Pass(); }},
      {"black at (4, 4)", [](Game& b) { ASSERT_TRUE(b.Play({4, 4}, static_cast<Stone>(1))); }},
      {"black passes", [](Game& b) { b.Pass(); }},
      {"white passes", [](Game& b) { b.Pass(); }},
  };
  struct State {
    std::vector<std::string> diagram;
    std::uint8_t passes;
    Point last;
    std::vector<PositionSnapshot> positions;
  };
  std::vector<State> before;
  for (const Turn& t : turns) {
    before.push_back({Diagram(f.game), f.game.History().Passes(), f.game.LastMove(), f.game.History().Positions()});
    t.play(f.game);
  }
  EXPECT_TRUE(f.game.Ended());
  for (std::size_t i = turns.size(); i-- > 0;) {
    SCOPED_TRACE(turns[i].what);
    ASSERT_TRUE(f.game.TakeBack());
    EXPECT_EQ(Diagram(f.game), before[i].diagram);
    EXPECT_EQ(f.game.History().Passes(), before[i].passes);
    EXPECT_EQ(f.game.History().Positions(), before[i].positions);
    if (!before[i].positions.empty()) {
      EXPECT_EQ(f.game.LastMove(), before[i].last);
    }
  }
  EXPECT_TRUE(f.game.History().Empty());
  EXPECT_EQ(f.game.LastMove(), (Point{-1, -1}));
  EXPECT_FALSE(f.game.TakeBack());
}

TEST(TakeBack, ATakenBackPositionMayBePlayedAgain) {
  GameFixture f;
  ASSERT_TRUE(f.game.NewGame(9));
  ASSERT_TRUE(f.game.Play({2, 2}, static_cast<Stone>(1)));
  const PositionSnapshot afterBlack = f.game.History().Last();
  ASSERT_TRUE(f.game.Play({3, 3}, static_cast<Stone>(2)));
  ASSERT_TRUE(f.game.TakeBack());
  // The position after white's move is gone from the history, so the same
  // move is no repetition; one still in the history stays refused.
  EXPECT_EQ(f.game.CheckMove({3, 3}, static_cast<Stone>(2)), MoveVerdict::Legal);
  ASSERT_TRUE(f.game.Play({3, 3}, static_cast<Stone>(2)));
  EXPECT_EQ(f.game.History().Size(), 2u);
  EXPECT_EQ(f.game.LastMove(), (Point{3, 3}));
  ASSERT_TRUE(f.game.TakeBack());
  ASSERT_TRUE(f.game.TakeBack());
  EXPECT_EQ(Diagram(f.game)[2], ".........");
  EXPECT_TRUE(f.game.History().Empty());
  EXPECT_FALSE(f.game.History().HasHash(PositionHash(afterBlack)));
}

}  // namespace
}  // namespace tavik::test
