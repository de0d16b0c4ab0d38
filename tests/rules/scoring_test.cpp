#include <gtest/gtest.h>

#include "fake_ports.h"
#include "rules/scoring.h"
#include "text/cp1250.h"

namespace tavik::test {
namespace {

using Rows = std::vector<std::string>;

Rows EmptyRows(int n) { return Rows(n, std::string(n, '.')); }

// 9 x 9, 40 points each: black walls off the left and the top of column 4,
// white the rest; (4,4) touches both and counts for nobody.
const Rows kDraw40 = {
    "....XO...", "....XO...", "....XO...", "....XO...", "...X.O...",
    "...XO....", "...XO....", "...XO....", "...XO....",
};

// 9 x 9: black owns columns 0-2, white columns 5-8, and a black stone
// stands in white's area, which makes that whole region neutral.
const Rows kDeadStone = {
    "...XO....", "...XO....", "...XO....", "...XO....", "...XO..X.",
    "...XO....", "...XO....", "...XO....", "...XO....",
};

struct ScoreCase {
  const char* what;
  Rows rows;
  int local;  // 0 black, 1 white
  int bt, bs, wt, ws;
  const char* result;
};

TEST(Scoring, CountsAreaAndDecidesFromTheLocalSide) {
  const std::vector<ScoreCase> cases = {
      {"empty board, black", EmptyRows(9), 0, 0, 0, 0, 0, "Remis!"},
      {"empty board, white", EmptyRows(19), 1, 0, 0, 0, 0, "Remis!"},
      {"one black stone, black", {".........", ".........", "....X....", ".........", ".........",
                                  ".........", ".........", ".........", "........."},
       0, 80, 1, 0, 0, "Wygrałeś!"},
      {"one black stone, white", {".........", ".........", "....X....", ".........", ".........",
                                  ".........", ".........", ".........", "........."},
       1, 80, 1, 0, 0, "Niestety przegrałeś!"},
      {"40 to 40 is a draw for black", kDraw40, 0, 31, 9, 31, 9, "Remis!"},
      {"40 to 40 is a draw for white, no komi", kDraw40, 1, 31, 9, 31, 9, "Remis!"},
      {"a stone left in the opponent's area", kDeadStone, 0, 27, 10, 0, 9, "Wygrałeś!"},
      {"white ahead, seen by white", {"XO...", "XO...", "XO...", "XO...", "XO..."}, 1, 0, 5, 15, 5,
       "Wygrałeś!"},
      {"white ahead, seen by black", {"XO...", "XO...", "XO...", "XO...", "XO..."}, 0, 0, 5, 15, 5,
       "Niestety przegrałeś!"},
  };
  for (const ScoreCase& c : cases) {
    BoardFixture f;
    SetPosition(f.board, c.rows);
    const Rows before = Diagram(f.board);
    const GameScore s = ScoreGame(f.board, c.local);
    EXPECT_EQ(s.BlackTerritory, c.bt) << c.what;
    EXPECT_EQ(s.BlackStones, c.bs) << c.what;
    EXPECT_EQ(s.WhiteTerritory, c.wt) << c.what;
    EXPECT_EQ(s.WhiteStones, c.ws) << c.what;
    EXPECT_EQ(s.BlackArea, c.bt + c.bs) << c.what;
    EXPECT_EQ(s.WhiteArea, c.wt + c.ws) << c.what;
    EXPECT_EQ(s.MaxValue, static_cast<int>(c.rows.size() * c.rows.size())) << c.what;
    EXPECT_EQ(s.ResultText, Cp1250(c.result)) << c.what;
    EXPECT_EQ(Diagram(f.board), before) << c.what << ": scoring must not change the board";
  }
}

TEST(Scoring, FillRegionOwnerCodes) {
  struct Case {
    Rows rows;
    Point start;
    std::uint8_t owner;
  };
  const std::vector<Case> cases = {
      {EmptyRows(5), {2, 2}, kNoStone},
      {{".X...", "X....", ".....", ".....", "....."}, {0, 0}, kBlackOnly},
      {{".O...", "O....", ".....", ".....", "....."}, {0, 0}, kWhiteOnly},
      {{".X...", "O....", ".....", ".....", "....."}, {0, 0}, kNeutral},
      {{".X...", "X....", "....O", ".....", "....."}, {4, 4}, kNeutral},
      {{"..X..", "..X..", "..X..", "..X..", "..X.."}, {0, 0}, kBlackOnly},
  };
  for (const Case& c : cases) {
    BoardFixture f;
    SetPosition(f.board, c.rows);
    f.board.VisitedMarks[0].Fill(false);
    EXPECT_EQ(FillRegion(f.board, c.start), c.owner) << c.start.x << "," << c.start.y;
  }
}

TEST(Scoring, ShadesAreasInBoardOrder) {
  BoardFixture f;
  SetPosition(f.board, {".X.O", ".X.O", ".X.O", ".X.O"});
  f.board.LastMove = {3, 3};
  f.ports.calls.clear();
  ScoreGame(f.board, 0);
  const std::vector<PictureCall> expected = {
      {"cell", 0, 0, 1, 0}, {"cell", 0, 1, 1, 0}, {"cell", 0, 2, 1, 0}, {"cell", 0, 3, 1, 0},
      {"half", 1, 0, 1, kLeft}, {"half", 1, 0, 1, kDown},
      {"half", 1, 1, 1, kLeft}, {"half", 1, 1, 1, kUp}, {"half", 1, 1, 1, kDown},
      {"half", 1, 2, 1, kLeft}, {"half", 1, 2, 1, kUp}, {"half", 1, 2, 1, kDown},
      {"half", 1, 3, 1, kLeft}, {"half", 1, 3, 1, kUp},
      // column 2 is neutral: no marks
      {"half", 3, 0, 2, kDown}, {"point", 3, 0, 2, 0},
      {"half", 3, 1, 2, kUp}, {"half", 3, 1, 2, kDown}, {"point", 3, 1, 2, 0},
      {"half", 3, 2, 2, kUp}, {"half", 3, 2, 2, kDown}, {"point", 3, 2, 2, 0},
      {"half", 3, 3, 2, kUp}, {"point", 3, 3, 2, 1},
  };
  EXPECT_EQ(f.ports.calls, expected);
}

TEST(Scoring, LargeNeutralRegionGetsNoMark) {
  BoardFixture f;
  Rows rows = EmptyRows(19);
  rows[0][0] = 'X';
  rows[18][18] = 'O';
  SetPosition(f.board, rows);
  f.ports.calls.clear();
  const GameScore s = ScoreGame(f.board, 1);
  // Only the white stone is drawn again; no cell or half cell is shaded.
  EXPECT_EQ(f.ports.calls, (std::vector<PictureCall>{{"point", 18, 18, 2, 0}}));
  EXPECT_EQ(s.BlackArea, 1);
  EXPECT_EQ(s.WhiteArea, 1);
  EXPECT_EQ(s.MaxValue, 361);
}

TEST(Scoring, ResultTextBeforeAnyScoringIsALoss) {
  EXPECT_EQ(GameScore{}.Outcome, GameOutcome::Lost);
  EXPECT_EQ(ResultTextFor(GameOutcome::Lost), Cp1250("Niestety przegrałeś!"));
}

}  // namespace
}  // namespace tavik::test
