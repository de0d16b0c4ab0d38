/*
 * Static assertions hold Stone and Colour apart at compile time, and the tests then drive Game and
 * Board through their public calls and compare phase, history, result and points with expected
 * values. Most of the rules run as tables. In the phase table the steps of one case share one
 * Game, so each step builds on the state the step before it left. Adoption has its own order:
 * BeginAdopting, then the incoming positions, then FinishAdopting, which makes them the game. The
 * last two tests separate what a Board judges from its points alone, such as suicide, from
 * superko, which needs Game's history.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "board_diagram.h"
#include "rules/game.h"
#include "rules/stone.h"

namespace tavik::test {
namespace {

using Rows = std::vector<std::string>;

// A stone and a colour are their own types: no number becomes one unasked.
static_assert(!std::is_convertible_v<int, Stone>);
static_assert(!std::is_convertible_v<int, Colour>);
static_assert(!std::is_convertible_v<std::uint8_t, Stone>);
static_assert(!std::is_convertible_v<std::uint8_t, Colour>);
// The two types number the same colours differently: 1 is black as a stone but white as a colour
// byte. A silent conversion would therefore swap sides instead of failing.
static_assert(!std::is_convertible_v<Stone, Colour>);
static_assert(StoneOf(Colour::Black) == Stone::Black && StoneOf(Colour::White) == Stone::White);
static_assert(Opponent(Colour::Black) == Colour::White && Opponent(Colour::White) == Colour::Black);
// Empty is its own opposite, so Opposite can take any point's value, while Opponent takes a Colour
// and has no empty case.
static_assert(Opposite(Stone::Black) == Stone::White && Opposite(Stone::Empty) == Stone::Empty);

// Values outside an encoding come back as an empty optional, not as a clamped stone: 3 and -1 for
// stones, 2 for colours. An empty point is a valid stone value but has no colour.
TEST(StoneAndColour, TheNumbersOfEachEncoding) {
  EXPECT_EQ(StoneValue(Stone::Empty), 0);
  EXPECT_EQ(StoneValue(Stone::Black), 1);
  EXPECT_EQ(StoneValue(Stone::White), 2);
  EXPECT_EQ(ColourByte(Colour::Black), 0);
  EXPECT_EQ(ColourByte(Colour::White), 1);
  EXPECT_EQ(StoneFromValue(2), Stone::White);
  EXPECT_FALSE(StoneFromValue(3).has_value());
  EXPECT_FALSE(StoneFromValue(-1).has_value());
  EXPECT_EQ(ColourFromByte(1), Colour::White);
  EXPECT_FALSE(ColourFromByte(2).has_value());
  EXPECT_EQ(ColourOf(Stone::White), Colour::White);
  EXPECT_FALSE(ColourOf(Stone::Empty).has_value());
}

// Where a game stands, as each step of the table checks it.
struct Expect {
  Phase phase;
  // Moves and passes each add one entry; a resignation adds none.
  std::size_t entries;
  // Passes in a row at the end of the history. A move sets it back to 0, so pass, move, pass gives
  // 1 and not 2.
  int passes;
  std::optional<EndReason> reason = std::nullopt;  // none: no result
  std::optional<Colour> resigned = std::nullopt;
  std::optional<Colour> winner = std::nullopt;
};

// Ended is compared with the presence of a result, not with the phase: after DropBoard the phase
// is NoBoard while the game still counts as ended by its resignation.
void Check(const Game& g, const Expect& e, const std::string& what) {
  EXPECT_EQ(g.Phase(), e.phase) << what;
  EXPECT_EQ(g.History().Size(), e.entries) << what;
  EXPECT_EQ(g.History().Passes(), e.passes) << what;
  EXPECT_EQ(g.Ended(), e.reason.has_value()) << what;
  // Either optional may be empty here, and reading through an empty one is undefined. A game whose
  // Ended disagrees with the expected reason has already been reported by the comparison above.
  if (!g.Result() || !e.reason) return;
  EXPECT_EQ(g.Result()->reason, *e.reason) << what;
  EXPECT_EQ(g.Result()->resigned, e.resigned) << what;
  EXPECT_EQ(g.Result()->winner, e.winner) << what;
}

TEST(Game, OperationsAndPhases) {
  // The expectation describes the game after op has run, so a refused operation repeats the
  // expectation of the step before it.
  struct Step {
    const char* what;
    std::function<void(Game&)> op;
    Expect expect;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // The inner lambda copies x, y and s because it runs long after this call has returned;
  // references would dangle. A failing ASSERT leaves only that lambda, so the step's Check still
  // runs.
  const auto play = [](int x, int y, Stone s) {
    return [=](Game& g) { ASSERT_TRUE(g.Play({x, y}, s)); };
  };
  const auto pass = [](Game& g) { g.Pass(); };
  // In the first case black's move and two passes make 3 entries with 2 passes, which ends the
  // game for black, who owns the one stone on the board. After a resignation, passes still raise
  // the entries and the pass count, but reason and winner stay.
  const Case cases[] = {
      {"two passes end it",
       {{"new game", [](Game& g) { ASSERT_TRUE(g.NewGame(9, Colour::White)); }, {Phase::Playing, 0, 0}},
        {"black plays", play(4, 4, Stone::Black), {Phase::Playing, 1, 0}},
        {"white passes", pass, {Phase::Playing, 2, 1}},
        {"black passes", pass,
         {Phase::Ended, 3, 2, EndReason::Passes, std::nullopt, Colour::Black}},
        {"no move after the end", [](Game& g) { EXPECT_FALSE(g.Play({0, 0}, Stone::White)); },
         {Phase::Ended, 3, 2, EndReason::Passes, std::nullopt, Colour::Black}},
        {"a resignation changes no result by passes", [](Game& g) { EXPECT_FALSE(g.Resign(Colour::Black)); },
         {Phase::Ended, 3, 2, EndReason::Passes, std::nullopt, Colour::Black}}}},
      {"a pass, a move and a pass end nothing",
       {{"new game", [](Game& g) { g.NewGame(9, Colour::Black); }, {Phase::Playing, 0, 0}},
        {"black passes", pass, {Phase::Playing, 1, 1}},
        {"white plays", play(2, 2, Stone::White), {Phase::Playing, 2, 0}},
        {"black passes", pass, {Phase::Playing, 3, 1}}}},
      {"a resignation",
       {{"new game", [](Game& g) { g.NewGame(9, Colour::Black); }, {Phase::Playing, 0, 0}},
        {"black plays", play(4, 4, Stone::Black), {Phase::Playing, 1, 0}},
        {"white resigns", [](Game& g) { EXPECT_TRUE(g.Resign(Colour::White)); },
         {Phase::Ended, 1, 0, EndReason::Resignation, Colour::White, Colour::Black}},
        {"a pass on its way is recorded and ends nothing new", pass,
         {Phase::Ended, 2, 1, EndReason::Resignation, Colour::White, Colour::Black}},
        {"and a second one", pass,
         {Phase::Ended, 3, 2, EndReason::Resignation, Colour::White, Colour::Black}},
        {"nothing is taken back after it", [](Game& g) { EXPECT_FALSE(g.TakeBack()); },
         {Phase::Ended, 3, 2, EndReason::Resignation, Colour::White, Colour::Black}}}},
      {"crossing resignations: black's stands over white's",
       {{"new game", [](Game& g) { g.NewGame(9, Colour::White); }, {Phase::Playing, 0, 0}},
        {"white resigns", [](Game& g) { EXPECT_TRUE(g.Resign(Colour::White)); },
         {Phase::Ended, 0, 0, EndReason::Resignation, Colour::White, Colour::Black}},
        {"black's crossing resignation replaces it", [](Game& g) { EXPECT_TRUE(g.Resign(Colour::Black)); },
         {Phase::Ended, 0, 0, EndReason::Resignation, Colour::Black, Colour::White}},
        {"white's again changes nothing", [](Game& g) { EXPECT_FALSE(g.Resign(Colour::White)); },
         {Phase::Ended, 0, 0, EndReason::Resignation, Colour::Black, Colour::White}}}},
      {"crossing resignations: white's does not replace black's",
       {{"new game", [](Game& g) { g.NewGame(9, Colour::Black); }, {Phase::Playing, 0, 0}},
        {"black resigns", [](Game& g) { EXPECT_TRUE(g.Resign(Colour::Black)); },
         {Phase::Ended, 0, 0, EndReason::Resignation, Colour::Black, Colour::White}},
        {"white's stays unheard", [](Game& g) { EXPECT_FALSE(g.Resign(Colour::White)); },
         {Phase::Ended, 0, 0, EndReason::Resignation, Colour::Black, Colour::White}}}},
      {"take back across a pass",
       {{"new game", [](Game& g) { g.NewGame(9, Colour::Black); }, {Phase::Playing, 0, 0}},
        {"black plays", play(4, 4, Stone::Black), {Phase::Playing, 1, 0}},
        {"white passes", pass, {Phase::Playing, 2, 1}},
        {"black passes: the end", pass, {Phase::Ended, 3, 2, EndReason::Passes, std::nullopt, Colour::Black}},
        {"the second pass taken back: playing again", [](Game& g) { EXPECT_TRUE(g.TakeBack()); },
         {Phase::Playing, 2, 1}},
        {"the first pass taken back", [](Game& g) { EXPECT_TRUE(g.TakeBack()); }, {Phase::Playing, 1, 0}},
        {"the move taken back", [](Game& g) {
           // The third take back undoes the only move, so the point is empty again and the last
           // move returns to (-1, -1), the value for no move.
           EXPECT_TRUE(g.TakeBack());
           EXPECT_EQ(g.Board().At(4, 4), Stone::Empty);
           EXPECT_EQ(g.LastMove(), (Point{-1, -1}));
         }, {Phase::Playing, 0, 0}},
        {"nothing left to take back", [](Game& g) { EXPECT_FALSE(g.TakeBack()); }, {Phase::Playing, 0, 0}}}},
      {"the link ends: no board, the history and the result stay",
       {{"new game", [](Game& g) { g.NewGame(13, Colour::Black); }, {Phase::Playing, 0, 0}},
        {"black resigns", [](Game& g) { g.Resign(Colour::Black); },
         {Phase::Ended, 0, 0, EndReason::Resignation, Colour::Black, Colour::White}},
        {"the board dropped", [](Game& g) {
           // Dropping the board shrinks it to size 0, so even (0, 0) is off it and the move is
           // refused. The result outlives the board until NewGame clears it.
           g.DropBoard();
           EXPECT_EQ(g.Board().Size(), 0);
           EXPECT_FALSE(g.Play({0, 0}, Stone::Black));
         }, {Phase::NoBoard, 0, 0, EndReason::Resignation, Colour::Black, Colour::White}},
        {"a new game takes the result away", [](Game& g) {
           g.NewGame(9);
           EXPECT_EQ(g.LocalColour(), Colour::Black);
         }, {Phase::Playing, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Game for each case keeps results and history from leaking between cases; it has no
    // board until the first step calls NewGame.
    Game g;
    EXPECT_EQ(g.Phase(), Phase::NoBoard);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.what);
      s.op(g);
      Check(g, s.expect, s.what);
    }
  }
}

TEST(Game, ANewGameGivesBlackTheMove) {
  for (const Colour local : {Colour::Black, Colour::White}) {
    Game g;
    ASSERT_TRUE(g.NewGame(19, local));
    EXPECT_EQ(g.MyTurn(), local == Colour::Black);
    EXPECT_EQ(g.LocalStone(), StoneOf(local));
    EXPECT_EQ(g.OpponentStone(), StoneOf(Opponent(local)));
    EXPECT_EQ(g.Size(), 19);
    EXPECT_EQ(g.GamesBegun(), 1u);
  }
  Game g;
  // A refused size must leave no trace: there is still no board, and the count of games begun
  // stays at 0.
  EXPECT_FALSE(g.NewGame(21, Colour::White));
  EXPECT_EQ(g.Phase(), Phase::NoBoard);
  EXPECT_EQ(g.GamesBegun(), 0u);
}

TEST(Game, AdoptingAHistory) {
  const PositionSnapshot one = SnapshotOf({"X....", ".....", ".....", ".....", "....."});
  const PositionSnapshot two = SnapshotOf({"X....", ".O...", ".....", ".....", "....."});
  PositionSnapshot bad{};
  bad[0] = 3;  // a point holding the value no position holds
  // One incoming history and the state that FinishAdopting must work out from its positions alone,
  // since no moves or passes are sent with them.
  struct Case {
    const char* what;
    std::vector<PositionSnapshot> history;
    bool finished;
    Phase phase;
    int passes;
    bool myTurn;  // for the local player in white
    Point last;
  };
  // A pass shows as an entry equal to the one before it, and the first entry has none before it:
  // two empty positions count 1 pass, three count 2 and end the game. The turn follows the number
  // of entries: with black first, an odd count leaves white to move. Passes do not disturb the
  // last move, so one, one, one still gives (0, 0).
  const Case cases[] = {
      {"an empty history: an empty board, black to move", {}, true, Phase::Playing, 0, false, {-1, -1}},
      {"one move", {one}, true, Phase::Playing, 0, true, {0, 0}},
      {"two moves", {one, two}, true, Phase::Playing, 0, false, {1, 1}},
      {"two passes on an empty board count one", {PositionSnapshot{}, PositionSnapshot{}}, true, Phase::Playing, 1,
       false, {-1, -1}},
      {"three passes end it", {PositionSnapshot{}, PositionSnapshot{}, PositionSnapshot{}}, true, Phase::Ended, 2,
       true, {-1, -1}},
      {"a move then two passes end it", {one, one, one}, true, Phase::Ended, 2, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    // A 9 x 9 game with one move comes first, so that the checks below can tell old state from
    // adopted state.
    g.NewGame(9, Colour::Black);
    ASSERT_TRUE(g.Play({4, 4}, Stone::Black));
    const std::uint32_t begun = g.GamesBegun();
    g.BeginAdopting(5, Colour::White);
    EXPECT_EQ(g.Phase(), Phase::Adopting);
    EXPECT_EQ(g.Size(), 5);
    EXPECT_EQ(g.Board().Size(), 9) << "the board shows the game before until the end";
    EXPECT_EQ(g.History().Size(), 1u) << "the history stays until it is replaced";
    // Called with no positions this empties the history; otherwise the old game's entry would
    // stand before the appended ones.
    g.AdoptPositions();
    for (const PositionSnapshot& s : c.history) ASSERT_TRUE(g.AppendAdopted(s));
    EXPECT_EQ(g.FinishAdopting(), c.finished);
    EXPECT_EQ(g.Phase(), c.phase);
    EXPECT_EQ(g.History().Positions(), c.history);
    EXPECT_EQ(g.History().Passes(), c.passes);
    EXPECT_EQ(g.Ended(), c.phase == Phase::Ended);
    if (g.Ended()) {
      EXPECT_EQ(g.Result()->reason, EndReason::Passes);
    }
    EXPECT_EQ(g.MyTurn(), c.myTurn);
    EXPECT_EQ(g.LastMove(), c.last);
    EXPECT_EQ(g.Board().Size(), 5);
    EXPECT_EQ(g.Board().Snapshot(), c.history.empty() ? PositionSnapshot{} : c.history.back());
    EXPECT_EQ(g.LocalColour(), Colour::White);
    // An adopted history counts as one new game, whatever its length.
    EXPECT_EQ(g.GamesBegun(), begun + 1);
  }

  // Entries that are no position of the incoming size are refused one by
  // one; a last position that is none leaves the game as it was.
  Game g;
  g.NewGame(9, Colour::Black);
  g.BeginAdopting(5, Colour::White);
  EXPECT_FALSE(g.AppendAdopted(bad));
  // The black stones stand in column 8, outside the 5 x 5 board being adopted, though the stone
  // values themselves are valid.
  EXPECT_FALSE(g.AppendAdopted(SnapshotOf(Rows(9, "........X"))));
  EXPECT_TRUE(g.History().Empty());
  // Handing over a whole list stores it unjudged, unlike AppendAdopted; the bad last entry is
  // found only by FinishAdopting. The phase then stays Adopting, so a better list can still
  // follow.
  g.AdoptPositions({one, bad});
  const std::uint32_t begun = g.GamesBegun();
  EXPECT_FALSE(g.FinishAdopting());
  EXPECT_EQ(g.Phase(), Phase::Adopting);
  EXPECT_EQ(g.History().Positions(), (std::vector<PositionSnapshot>{one, bad}));
  EXPECT_EQ(g.Board().Size(), 9);
  EXPECT_EQ(g.GamesBegun(), begun);
  // Nothing is played while a history comes in, and nothing is appended
  // once it has become the game.
  EXPECT_FALSE(g.Play({0, 0}, Stone::Black));
  g.AdoptPositions({one});
  ASSERT_TRUE(g.FinishAdopting());
  // The position two would be a valid next entry, so it is the finished adoption that refuses it.
  EXPECT_FALSE(g.AppendAdopted(two));
  EXPECT_EQ(g.History().Size(), 1u);
}

TEST(Game, SuperkoRefusesAPositionSeveralTurnsBack) {
  // Black takes the ko at (2,1), both play elsewhere, white retakes: black's
  // retake would bring back the position after black's "elsewhere" move,
  // three turns before, not the last one.
  Game g;
  SetPosition(g, {".XO..", "XO.O.", ".XO..", ".....", "....."});
  ASSERT_TRUE(g.Play({2, 1}, Stone::Black));
  ASSERT_TRUE(g.Play({4, 4}, Stone::White));
  ASSERT_TRUE(g.Play({4, 3}, Stone::Black));
  // The position after the first three moves, kept to compare with what black's retake would make.
  const PositionSnapshot threeBack = g.History().Last();
  ASSERT_EQ(g.CheckMove({1, 1}, Stone::White), MoveVerdict::Legal);
  ASSERT_TRUE(g.Play({1, 1}, Stone::White));
  // After gives the resulting position without playing, which proves the repetition itself before
  // the verdict is asked for. The next line shows that a search of the last entry alone would miss
  // it.
  EXPECT_EQ(g.Board().After({2, 1}, Stone::Black), threeBack);
  EXPECT_NE(g.History().Last(), threeBack);
  const std::size_t entries = g.History().Size();
  EXPECT_EQ(g.CheckMove({2, 1}, Stone::Black), MoveVerdict::Superko);
  // The board alone knows nothing of the history: to it the move is legal.
  EXPECT_EQ(g.Board().Check({2, 1}, Stone::Black), MoveVerdict::Legal);
  EXPECT_EQ(g.History().Size(), entries);
  // The side to move is asked for when no stone is given.
  g.GiveTurn(g.LocalColour() == Colour::Black);
  // Superko shows that black was asked for: a white stone at (2, 1) would join its own stones and
  // make a new position.
  EXPECT_EQ(g.CheckMove({2, 1}), MoveVerdict::Superko);
  // The opposite argument gives white the turn, whichever colour the local player has.
  g.GiveTurn(g.LocalColour() != Colour::Black);
  EXPECT_EQ(g.CheckMove({0, 4}), MoveVerdict::Legal);
}

TEST(Board, CheckIsConstAndLeavesTheBoardAsItWas) {
  // Naming the exact member type makes the build fail if Check loses its const, so a check cannot
  // quietly become a trial move on the board.
  static_assert(std::is_same_v<decltype(&Board::Check), MoveVerdict (Board::*)(Point, Stone, std::uint64_t*) const>);
  struct Case {
    const char* what;
    Rows rows;
    Point p;
    Stone s;
    MoveVerdict verdict;
  };
  // In the capture, black at (0, 0) has no empty neighbour but takes the white stones at (1, 0)
  // and (0, 1), which gives it liberties. In the last row the point is empty, so the refusal comes
  // from the stone value.
  const Case cases[] = {
      {"a capture", {".OX..", "OX...", "X....", ".....", "....."}, {0, 0}, Stone::Black, MoveVerdict::Legal},
      {"a plain move", {".....", ".X...", ".....", ".....", "....."}, {3, 3}, Stone::White, MoveVerdict::Legal},
      {"suicide", {".....", "..X..", ".X.X.", "..X..", "....."}, {2, 2}, Stone::White, MoveVerdict::Suicide},
      {"a stone there", {".X...", ".....", ".....", ".....", "....."}, {1, 0}, Stone::White, MoveVerdict::Occupied},
      {"off the board", {".X...", ".....", ".....", ".....", "....."}, {5, 0}, Stone::Black, MoveVerdict::Refused},
      {"no stone", {".X...", ".....", ".....", ".....", "....."}, {0, 0}, Stone::Empty, MoveVerdict::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    SetPosition(board, c.rows);
    // A const view of the same board, not a copy: once Play runs below, it shows the new position,
    // so the comparisons with the old one must come first.
    const Board& shown = board;
    const PositionSnapshot before = shown.Snapshot();
    std::uint64_t hash = 0;
    EXPECT_EQ(shown.Check(c.p, c.s, &hash), c.verdict);
    EXPECT_EQ(Diagram(shown), c.rows);
    EXPECT_EQ(shown.Snapshot(), before);
    if (c.verdict != MoveVerdict::Legal) continue;
    // The hash and the position of the move, without playing it: the ones
    // that playing it leaves.
    const PositionSnapshot after = shown.After(c.p, c.s);
    EXPECT_EQ(Diagram(shown), c.rows);
    ASSERT_TRUE(board.Play(c.p, c.s));
    EXPECT_EQ(board.Snapshot(), after);
    // Check's hash must equal the hash of the finished position, captures included, for a
    // repetition to be found before the move is played.
    EXPECT_EQ(PositionHash(after), hash);
  }
}

}  // namespace
}  // namespace tavik::test
