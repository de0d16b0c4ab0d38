/*
 * Sets boards up from text diagrams and compares what scoring returns with fixed figures.
 * ScoreGame gives the counts, the outcome for the local colour and a grid of point owners;
 * FillRegion is also called alone for one empty region. A colour's area is its stones plus the
 * empty points that border it alone. Each case builds its own BoardFixture, so no position carries
 * over.
 */
#include <gtest/gtest.h>

#include <map>

#include "board_diagram.h"
#include "rules/scoring.h"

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
  // Territory and stones per colour; the loop adds them up for the areas. One black stone on an
  // empty 9 x 9 board gives bt 80 and bs 1, an area of 81.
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
  // The result text is only a key into this map. at() throws for a text it lacks, so a new text in
  // the table needs an entry here.
  const std::map<std::string, GameOutcome> outcomes = {
      {"Remis!", GameOutcome::Draw}, {"Wygrałeś!", GameOutcome::Won}, {"Niestety przegrałeś!", GameOutcome::Lost}};
  for (const ScoreCase& c : cases) {
    BoardFixture f;
    SetPosition(f.board, c.rows);
    const Rows before = Diagram(f.board);
    const GameScore s = ScoreGame(f.board, *ColourFromByte(c.local)).score;
    EXPECT_EQ(s.BlackTerritory, c.bt) << c.what;
    EXPECT_EQ(s.BlackStones, c.bs) << c.what;
    EXPECT_EQ(s.WhiteTerritory, c.wt) << c.what;
    EXPECT_EQ(s.WhiteStones, c.ws) << c.what;
    EXPECT_EQ(s.BlackArea, c.bt + c.bs) << c.what;
    EXPECT_EQ(s.WhiteArea, c.wt + c.ws) << c.what;
    // MaxValue counts the points whoever owns them: 81 on 9 x 9, though the areas of the draw add
    // up to 80.
    EXPECT_EQ(s.MaxValue, static_cast<int>(c.rows.size() * c.rows.size())) << c.what;
    EXPECT_EQ(s.Outcome, outcomes.at(c.result)) << c.what;
    EXPECT_EQ(Diagram(f.board), before) << c.what << ": scoring must not change the board";
  }
}

TEST(Scoring, FillRegionOwnerCodes) {
  struct Case {
    Rows rows;
    Point start;
    std::uint8_t owner;
  };
  // All colours a region touches decide its owner. In the fifth case black shuts off the corner
  // (0,0), but the region around (4,4) reaches both colours and is neutral. In the last the wall
  // keeps the fill in columns 0 and 1.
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
    Grid<bool> visited;
    visited.Resize(f.board.Size());
    EXPECT_EQ(FillRegion(f.board, c.start, visited), c.owner) << c.start.x << "," << c.start.y;
  }
}

TEST(Scoring, TheAreaGridGivesEveryPointItsOwner) {
  BoardFixture f;
  SetPosition(f.board, {".X.O", ".X.O", ".X.O", ".X.O"});
  const AreaCount count = ScoreGame(f.board, Colour::Black);
  const Rows expected = {"XX.O", "XX.O", "XX.O", "XX.O"};
  Rows area(4, std::string(4, '?'));
  // The grid takes column then row, the diagram row then column, hence the swap. The remainder
  // keeps the index inside the three characters.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) area[y][x] = ".XO"[count.area.At(x, y) % 3];
  EXPECT_EQ(area, expected);
  // Four stones and the four points of column 0; column 2 touches both colours and counts for
  // neither.
  EXPECT_EQ(count.score.BlackArea, 8);
  EXPECT_EQ(count.score.WhiteArea, 4);
}

TEST(Scoring, OutcomeBeforeAnyScoringIsALoss) { EXPECT_EQ(GameScore{}.Outcome, GameOutcome::Lost); }

}  // namespace
}  // namespace tavik::test
