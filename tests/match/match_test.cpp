#include <gtest/gtest.h>

#include <functional>

#include "fake_displays.h"
#include "fake_link.h"
#include "fake_ports.h"
#include "match/board_view.h"
#include "match/match.h"
#include "text/cp1250.h"
#include "wire/codec.h"

namespace tavik::test {
namespace {

using Rows = std::vector<std::string>;

// What the match shows, sends and asks of the link, in one.
struct FakeMatchWorld : FakeMatchDisplays, FakeSummary, FakeSender, FakeLinkQuery {};

struct MatchFixture {
  FakePorts rules;
  FakeMatchWorld world;
  ForwardRecorder recorder{rules};
  Game game;
  Match match{game, {&world, &world, &rules, &world, &world, &rules, &rules, &recorder}};

  // A linked game of the given size with the local player in colour c.
  void Start(int size, std::uint8_t colour, bool myTurn) {
    match.BeginGame(size, *ColourFromByte(colour));
    match.ShowColours();
    match.SetTurn(myTurn);
  }
  // Presses the mouse on the crossing of point (x, y).
  void Click(int x, int y) { match.BoardClick(Point{x, y}); }
};

TEST(Match, LocalMoveIsSentThenPlayedAndHandsOverTheTurn) {
  MatchFixture f;
  f.Start(9, 0, true);
  EXPECT_TRUE(f.world.czJa);
  EXPECT_FALSE(f.world.czOn);
  f.Click(2, 3);
  ASSERT_EQ(f.world.sent, (std::vector<std::string>{"*CD"}));
  EXPECT_EQ(StoneValue(f.game.Board().At(2, 3)), 1);
  EXPECT_EQ(f.game.History().Size(), 1u);
  ASSERT_EQ(f.rules.recorded.size(), 1u);
  EXPECT_EQ(f.rules.recorded[0], f.game.History().Last());
  EXPECT_EQ(f.game.LastMove(), (Point{2, 3}));
  EXPECT_FALSE(f.match.MyTurn());
  EXPECT_FALSE(f.world.czJa);
  EXPECT_TRUE(f.world.czOn);
  // The opponent answers; the turn comes back.
  f.match.OpponentMove(4, 4);
  EXPECT_EQ(StoneValue(f.game.Board().At(4, 4)), 2);
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_TRUE(f.world.czJa);
}

TEST(Match, MoveLettersOnTheWire) {
  struct Case {
    int size, x, y;
    const char* text;
  };
  const std::vector<Case> cases = {{19, 3, 15, "*DP"}, {9, 8, 8, "*II"}, {19, 0, 0, "*AA"},
                                   {19, 18, 18, "*SS"}, {13, 12, 0, "*MA"}};
  for (const Case& c : cases) {
    MatchFixture f;
    f.Start(c.size, 1, true);
    f.Click(c.x, c.y);
    EXPECT_EQ(f.world.sent, (std::vector<std::string>{c.text}));
    EXPECT_EQ(StoneValue(f.game.Board().At(c.x, c.y)), 2);
  }
}

TEST(Match, ClicksThatChangeNothing) {
  struct Case {
    const char* what;
    bool linked;
    bool myTurn;
    std::optional<Point> point;  // none: the mouse is off the board
  };
  const std::vector<Case> cases = {
      {"not linked", false, true, Point{0, 0}},
      {"opponent's turn", true, false, Point{0, 0}},
      {"off the grid", true, true, std::nullopt},
      {"a point of no board of this size", true, true, Point{9, 0}},
      {"a point left of the board", true, true, Point{-1, 3}},
      {"on a stone", true, true, Point{1, 2}},  // (1,2) holds black
      {"suicide", true, true, Point{0, 0}},     // (0,0) surrounded by white
  };
  for (const Case& c : cases) {
    MatchFixture f;
    f.Start(9, 0, c.myTurn);
    Rows rows(9, std::string(9, '.'));
    rows[1][0] = 'O';
    rows[2][1] = 'X';
    if (std::string(c.what) == "suicide") rows[0][1] = 'O';
    SetPosition(f.game, rows);
    const std::size_t entries = f.game.History().Size();
    f.world.SetLinked(c.linked);
    f.match.BoardClick(c.point);
    EXPECT_TRUE(f.world.sent.empty()) << c.what;
    EXPECT_EQ(f.game.History().Size(), entries) << c.what;
    EXPECT_EQ(f.match.MyTurn(), c.myTurn) << c.what;
    EXPECT_EQ(f.world.summariesShown, 0) << c.what;
  }
}

TEST(Match, KoRefusalSendsNothing) {
  MatchFixture f;
  f.Start(5, 1, false);
  SetPosition(f.game, {".XO..", "XO.O.", ".XO..", ".....", "....."});
  // The start is the history's one position.
  f.match.OpponentMove(2, 1);  // black takes at (1,1)
  ASSERT_TRUE(f.match.MyTurn());
  // The board must already be put back when the box opens: handlers run
  // inside its loop.
  const Rows beforeRetake = Diagram(f.game);
  Rows atBox;
  f.rules.onKo = [&] { atBox = Diagram(f.game); };
  const std::size_t recorded = f.rules.recorded.size();
  f.Click(1, 1);  // the immediate retake
  EXPECT_EQ(f.rules.koBoxes, 1);
  EXPECT_EQ(atBox, beforeRetake);
  ASSERT_EQ(f.rules.notices.size(), 1u);
  EXPECT_EQ(f.rules.notices[0].first, "Ko!");
  EXPECT_EQ(f.rules.notices[0].second,
            Cp1250("Ułożenie piona w tym miejscu spowodowałoby powtórzenie\r\n"
                   "sytuacji, która miała już miejsce na planszy."));
  EXPECT_EQ(Diagram(f.game), beforeRetake);
  EXPECT_TRUE(f.world.sent.empty());
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_EQ(f.game.History().Size(), 2u);
  EXPECT_EQ(f.rules.recorded.size(), recorded);
  // Suicide and an occupied point are refused without a box.
  SetPosition(f.game, {".X...", "X....", ".....", ".....", "....."});
  f.Click(0, 0);
  f.Click(1, 0);
  EXPECT_EQ(f.rules.koBoxes, 1);
  EXPECT_EQ(f.rules.notices.size(), 1u);
  EXPECT_TRUE(f.world.sent.empty());
}

TEST(Match, WholeGameToTwoPassesAndAfter) {
  // Two controllers, one per side, joined by hand.
  MatchFixture black, white;
  black.Start(9, 0, true);
  white.Start(9, 1, false);
  EXPECT_EQ(StoneValue(black.world.szJa), 1);
  EXPECT_EQ(StoneValue(black.world.szOn), 2);
  EXPECT_EQ(StoneValue(white.world.szJa), 2);
  EXPECT_EQ(StoneValue(white.world.szOn), 1);

  black.Click(4, 4);
  white.match.OpponentMove(4, 4);
  // White passes first; its second pass in a row is refused.
  white.match.Pass();
  EXPECT_EQ(white.world.sent.back(), "*");
  white.match.Pass();
  EXPECT_EQ(white.rules.informations,
            (std::vector<std::string>{Cp1250("Z oczywistych względów nie możesz pasować w turze przeciwnika.")}));
  black.match.OpponentPass();
  ASSERT_EQ(black.rules.notices.size(), 1u);
  EXPECT_EQ(black.rules.notices[0].first, Cp1250("Przeciwnik pasuje"));
  EXPECT_EQ(black.rules.notices[0].second, Cp1250("Przeciwnik odmówił położenia piona"));
  EXPECT_EQ(black.game.History().Passes(), 1);
  EXPECT_TRUE(black.match.MyTurn());

  // Black passes too: the game ends on both sides.
  black.match.Pass();
  white.match.OpponentPass();
  for (MatchFixture* side : {&black, &white}) {
    EXPECT_EQ(side->game.History().Passes(), 2);
    EXPECT_FALSE(side->world.czJa);
    EXPECT_FALSE(side->world.czOn);
    ASSERT_EQ(side->world.filled.size(), 1u);
    EXPECT_EQ(side->world.summariesShown, 1);
    EXPECT_EQ(side->game.History().Size(), 3u);
    EXPECT_EQ(side->game.History().Positions()[1], side->game.History().Positions()[0]);
    EXPECT_EQ(side->game.History().Positions()[2], side->game.History().Positions()[1]);
    EXPECT_EQ(side->rules.recorded.size(), 3u);
  }
  EXPECT_EQ(black.world.filled[0].ResultText, Cp1250("Wygrałeś!"));
  EXPECT_EQ(white.world.filled[0].ResultText, Cp1250("Niestety przegrałeś!"));
  EXPECT_EQ(black.world.filled[0].BlackArea, 81);
  // The side that passed first keeps MyTurn, the other does not.
  EXPECT_TRUE(white.match.MyTurn());
  EXPECT_FALSE(black.match.MyTurn());

  // A board click shows the summary again; passing is refused on both sides.
  black.Click(0, 0);
  EXPECT_EQ(black.world.summariesShown, 2);
  EXPECT_TRUE(StoneValue(black.game.Board().At(0, 0)) == 0);
  for (MatchFixture* side : {&black, &white}) {
    const std::size_t sentBefore = side->world.sent.size();
    side->match.Pass();
    EXPECT_EQ(side->rules.informations.back(), Cp1250("Nie możesz pasować. Gra jest skończona."));
    EXPECT_EQ(side->world.sent.size(), sentBefore);
  }

  // Only the side that passed first may start a new game.
  black.match.ProposeNewGame(13);
  EXPECT_EQ(black.rules.errors,
            (std::vector<std::string>{Cp1250("Możesz zaproponować nową grę tylko podczas swojego ruchu.")}));
  EXPECT_EQ(black.game.Board().Size(), 9);
  white.match.ProposeNewGame(13);
  EXPECT_EQ(white.world.sent.back(), "!N");
  black.match.OpponentNewGame(13);
  for (MatchFixture* side : {&black, &white}) {
    EXPECT_EQ(side->game.Board().Size(), 13);
    EXPECT_EQ(side->game.History().Passes(), 0);
    EXPECT_TRUE(side->game.History().Empty());
  }
  // Black moves first; colours are unchanged.
  EXPECT_TRUE(black.match.MyTurn());
  EXPECT_FALSE(white.match.MyTurn());
  EXPECT_TRUE(black.world.czJa);
  EXPECT_TRUE(white.world.czOn);
  EXPECT_EQ(ColourByte(white.match.LocalColour()), 1);
}

TEST(Match, NewGameTextsForEverySize) {
  for (auto [tag, text] : std::vector<std::pair<int, std::string>>{{9, "!J"}, {13, "!N"}, {19, "!T"}}) {
    MatchFixture f;
    f.Start(9, 1, true);
    f.match.ProposeNewGame(tag);
    EXPECT_EQ(f.world.sent, (std::vector<std::string>{text}));
    EXPECT_EQ(f.game.Board().Size(), tag);
    EXPECT_FALSE(f.match.MyTurn());  // white waits for black
  }
}

TEST(Match, PassThenStoneStartsTheCountAgain) {
  MatchFixture f;
  f.Start(9, 0, true);
  f.match.Pass();
  ASSERT_EQ(f.game.History().Size(), 1u);
  EXPECT_EQ(f.game.History().Positions()[0], PositionSnapshot{});  // first turn a pass: the empty board
  EXPECT_EQ(f.rules.recorded.size(), 1u);
  f.match.OpponentMove(3, 3);
  EXPECT_EQ(f.game.History().Passes(), 0);
  f.match.Pass();
  f.match.OpponentPass();
  EXPECT_EQ(f.game.History().Passes(), 2);  // two more passes were needed
  EXPECT_EQ(f.game.History().Size(), 4u);
}

TEST(Match, OpponentMessagesThatCannotBeAppliedAreIgnored) {
  struct Case {
    const char* what;
    int x, y, size;  // size 0: a move; otherwise a new game of that size
  };
  const std::vector<Case> cases = {
      {"move left of the board", -1, 0, 0}, {"move below the board", 0, 9, 0},
      {"move far off", 200, 200, 0},        {"move onto a stone", 4, 4, 0},
      {"new game 10", 0, 0, 10},            {"new game -1", 0, 0, -1},
      {"new game 20", 0, 0, 20},            {"new game 255", 0, 0, 255},
  };
  for (const Case& c : cases) {
    MatchFixture f;
    f.Start(9, 1, false);
    Rows rows(9, std::string(9, '.'));
    rows[4][4] = 'X';
    SetPosition(f.game, rows);
    const Rows before = Diagram(f.game);
    const std::size_t entries = f.game.History().Size();
    if (c.size == 0) f.match.OpponentMove(c.x, c.y);
    else f.match.OpponentNewGame(c.size);
    EXPECT_EQ(Diagram(f.game), before) << c.what;
    EXPECT_EQ(f.game.Board().Size(), 9) << c.what;
    EXPECT_EQ(f.game.History().Size(), entries) << c.what;
    EXPECT_FALSE(f.match.MyTurn()) << c.what;
  }
}

// What a side shows, records and sends, to tell that an action changed
// nothing.
struct Trace {
  Rows board;
  std::size_t history, recorded, notices, sent, filled;
  int summaries, passes;
  bool myTurn, czJa, czOn;
  friend bool operator==(const Trace&, const Trace&) = default;
};
Trace TraceOf(MatchFixture& f) {
  return {Diagram(f.game),           f.game.History().Size(), f.rules.recorded.size(),
          f.rules.notices.size(),     f.world.sent.size(),            f.world.filled.size(),
          f.world.summariesShown,     f.game.History().Passes(),              f.match.MyTurn(),
          f.world.czJa,               f.world.czOn};
}

// A move or a pass that a conforming opponent can never send, on the local
// player's turn or after the game has ended, is dropped: no box, nothing
// drawn, recorded or sent. The same on the opponent's turn is applied.
TEST(Match, OpponentActionsOutOfTurnOrAfterTheEndAreIgnored) {
  enum class State { MyTurn, OpponentsTurn, EndedPassedFirst, EndedPassedSecond };
  enum class Action { Move, Pass, NewGame };
  struct Case {
    const char* what;
    State state;
    Action action;  // a move on (4, 4), a pass, or a new 13 x 13 game
    bool applied;
  };
  const std::vector<Case> cases = {
      {"a move on my turn", State::MyTurn, Action::Move, false},
      {"a pass on my turn", State::MyTurn, Action::Pass, false},
      {"a new game on my turn", State::MyTurn, Action::NewGame, false},
      {"a move after the end, I passed first", State::EndedPassedFirst, Action::Move, false},
      {"a pass after the end, I passed first", State::EndedPassedFirst, Action::Pass, false},
      {"a new game after the end, I passed first", State::EndedPassedFirst, Action::NewGame, false},
      {"a move after the end, I passed second", State::EndedPassedSecond, Action::Move, false},
      {"a pass after the end, I passed second", State::EndedPassedSecond, Action::Pass, false},
      {"a new game after the end, I passed second", State::EndedPassedSecond, Action::NewGame, true},
      {"a move on the opponent's turn", State::OpponentsTurn, Action::Move, true},
      {"a pass on the opponent's turn", State::OpponentsTurn, Action::Pass, true},
      {"a new game on the opponent's turn", State::OpponentsTurn, Action::NewGame, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    switch (c.state) {
      case State::MyTurn: f.Start(9, 0, true); break;
      case State::OpponentsTurn: f.Start(9, 0, false); break;
      case State::EndedPassedFirst:
        f.Start(9, 0, true);
        f.match.Pass();
        f.match.OpponentPass();
        break;
      case State::EndedPassedSecond:
        f.Start(9, 0, false);
        f.match.OpponentPass();
        f.match.Pass();
        break;
    }
    if (c.state == State::EndedPassedFirst || c.state == State::EndedPassedSecond) {
      ASSERT_EQ(f.game.History().Passes(), 2);
      ASSERT_EQ(f.world.summariesShown, 1);
      ASSERT_EQ(f.match.MyTurn(), c.state == State::EndedPassedFirst);
    }
    const Trace before = TraceOf(f);
    switch (c.action) {
      case Action::Move: f.match.OpponentMove(4, 4); break;
      case Action::Pass: f.match.OpponentPass(); break;
      case Action::NewGame: f.match.OpponentNewGame(13); break;
    }
    const Trace after = TraceOf(f);
    if (!c.applied) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(f.game.Board().Size(), 9);
      continue;
    }
    EXPECT_TRUE(after.myTurn);
    EXPECT_TRUE(f.world.czJa);
    EXPECT_EQ(after.sent, before.sent);
    switch (c.action) {
      case Action::Pass:
        EXPECT_EQ(after.history, before.history + 1);
        EXPECT_EQ(after.recorded, before.recorded + 1);
        EXPECT_EQ(after.notices, before.notices + 1);
        EXPECT_EQ(f.game.History().Passes(), 1);
        break;
      case Action::Move:
        EXPECT_EQ(after.history, before.history + 1);
        EXPECT_EQ(after.recorded, before.recorded + 1);
        EXPECT_EQ(StoneValue(f.game.Board().At(4, 4)), 2);
        EXPECT_EQ(after.notices, before.notices);
        break;
      case Action::NewGame:  // black, this side, moves first on the new board
        EXPECT_EQ(f.game.Board().Size(), 13);
        EXPECT_EQ(after.history, 0u);
        EXPECT_EQ(f.game.History().Passes(), 0);
        EXPECT_EQ(after.notices, before.notices);
        break;
    }
  }
}

// While the opponent's pass is being shown its turn is spent: a pass, a move
// or a new game that arrives inside that box is dropped, and the pass counts
// once.
TEST(Match, ActionsArrivingInsideTheOpponentsPassBoxAreIgnored) {
  MatchFixture f;
  f.Start(9, 0, false);
  int boxes = 0;
  f.rules.onKo = [&] {
    if (++boxes > 1) return;  // what a nested box would do again
    f.match.OpponentPass();
    f.match.OpponentMove(4, 4);
    f.match.OpponentNewGame(13);
  };
  f.match.OpponentPass();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(f.game.Board().Size(), 9);
  EXPECT_EQ(f.game.History().Passes(), 1);
  EXPECT_EQ(f.game.History().Size(), 1u);
  EXPECT_EQ(StoneValue(f.game.Board().At(4, 4)), 0);
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_EQ(f.world.summariesShown, 0);
  // The pass is over: the next one on the opponent's turn is shown again.
  f.match.Pass();
  f.rules.onKo = nullptr;
  f.match.OpponentPass();
  EXPECT_EQ(f.game.History().Passes(), 2);
  EXPECT_EQ(f.world.summariesShown, 1);
}

// The turn is handed over before the steps that may open a box, so the
// opponent's answer that arrives while one is open is on its turn and stays.
TEST(Match, AnswersArrivingInsideALocalBoxAreApplied) {
  struct Case {
    const char* what;
    std::function<void(MatchFixture&)> local;
    std::function<void(MatchFixture&)> answer;
    std::function<bool(MatchFixture&)> answered;
  };
  const std::vector<Case> cases = {
      {"a move while my move's write error is open", [](MatchFixture& f) { f.Click(2, 2); },
       [](MatchFixture& f) { f.match.OpponentMove(4, 4); },
       [](MatchFixture& f) { return StoneValue(f.game.Board().At(4, 4)) == 2 && f.match.MyTurn(); }},
      {"a pass while my pass's write error is open", [](MatchFixture& f) { f.match.Pass(); },
       [](MatchFixture& f) { f.match.OpponentPass(); },
       [](MatchFixture& f) { return f.game.History().Passes() == 2 && f.world.summariesShown >= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    f.Start(9, 0, true);
    int boxes = 0;
    f.recorder.whileWriting = [&] {
      if (++boxes == 1) c.answer(f);
    };
    c.local(f);
    EXPECT_TRUE(c.answered(f));
  }
}

TEST(Match, PeerSuicideIsPlacedAsReceived) {
  MatchFixture f;
  f.Start(9, 0, false);
  Rows rows(9, std::string(9, '.'));
  rows[0][1] = 'X';
  rows[1][0] = 'X';
  SetPosition(f.game, rows);
  f.match.OpponentMove(0, 0);
  EXPECT_EQ(StoneValue(f.game.Board().At(0, 0)), 2);
  EXPECT_TRUE(f.match.MyTurn());
}

TEST(Match, LinkLostWhileThePassBoxIsOpenCountsNoPass) {
  MatchFixture f;
  f.Start(9, 0, false);
  f.rules.onKo = [&] { f.world.SetLinked(false); };  // runs inside every notice
  f.match.OpponentPass();
  EXPECT_EQ(f.game.History().Passes(), 0);
  EXPECT_TRUE(f.game.History().Empty());
}

// A write error box is left open and runs nothing: the step that recorded
// has gone to its end before the link can end while the box is still open.
TEST(Match, AStepGoesToItsEndBeforeALinkEndWhileItsWriteErrorIsOpen) {
  struct Case {
    const char* what;
    bool myTurn;                               // at the start
    std::function<void(MatchFixture&)> before;  // recorded without a box
    std::function<void(MatchFixture&)> step;    // its record's box stays open
    // The step is the opponent's move, which hands the turn over after the
    // record; otherwise the game's second pass, counted at once.
    bool turnAfterRecord;
  };
  const std::vector<Case> cases = {
      {"the opponent's move", false, [](MatchFixture&) {}, [](MatchFixture& f) { f.match.OpponentMove(4, 4); },
       true},
      {"the second pass here", false, [](MatchFixture& f) { f.match.OpponentPass(); },
       [](MatchFixture& f) { f.match.Pass(); }, false},
      {"the opponent's second pass", true, [](MatchFixture& f) { f.match.Pass(); },
       [](MatchFixture& f) { f.match.OpponentPass(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    f.Start(9, 0, c.myTurn);
    c.before(f);
    const bool myTurn = f.match.MyTurn();
    int boxes = 0;
    f.recorder.whileWriting = [&] { ++boxes; };
    c.step(f);
    f.world.SetLinked(false);
    EXPECT_EQ(boxes, 1);
    if (c.turnAfterRecord) {
      // The turn came over after the record.
      EXPECT_NE(f.match.MyTurn(), myTurn);
      EXPECT_TRUE(f.world.czJa);
      EXPECT_FALSE(f.world.czOn);
      EXPECT_EQ(f.world.summariesShown, 0);
      EXPECT_TRUE(f.world.filled.empty());
    } else {
      // The game was counted and its summary opened.
      EXPECT_EQ(f.world.summariesShown, 1);
      EXPECT_EQ(f.world.filled.size(), 1u);
      EXPECT_FALSE(f.world.czJa || f.world.czOn) << "turn boxes ticked after the end";
    }
  }
}

TEST(Match, TheStepsGoOnWhenTheLinkOutlivesTheWriteError) {
  MatchFixture f;
  f.Start(9, 0, false);
  int boxes = 0;
  f.recorder.whileWriting = [&] { ++boxes; };
  f.match.OpponentMove(4, 4);
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_TRUE(f.world.czJa);
  f.match.Pass();
  f.match.OpponentPass();
  EXPECT_EQ(boxes, 3);
  EXPECT_EQ(f.world.summariesShown, 1);
  EXPECT_EQ(f.world.filled.size(), 1u);
}

TEST(Match, ActionsWhileNotLinkedDoNothing) {
  MatchFixture f;
  f.Start(9, 0, true);
  f.world.SetLinked(false);
  f.match.Pass();
  f.match.ProposeNewGame(19);
  f.Click(3, 3);
  EXPECT_TRUE(f.world.sent.empty());
  EXPECT_TRUE(f.rules.informations.empty());
  EXPECT_TRUE(f.rules.errors.empty());
  EXPECT_EQ(f.game.Board().Size(), 9);
}

TEST(Match, BeginGameDrawsTheBoardThenStartsItsFile) {
  MatchFixture f;
  f.Start(9, 0, true);
  f.match.BoardClick(Point{4, 4});
  f.rules.calls.clear();
  f.rules.archivesStarted = 0;
  f.match.BeginGame(13, f.match.LocalColour());
  EXPECT_EQ(f.game.Board().Size(), 13);
  EXPECT_TRUE(f.game.History().Empty());
  EXPECT_EQ(f.game.LastMove(), (Point{-1, -1}));
  ASSERT_EQ(f.rules.calls.size(), 1u);
  EXPECT_EQ(f.rules.calls[0], (PictureCall{"board", 0, 0, 13, 0}));
  EXPECT_EQ(f.rules.archivesStarted, 1);
  // A size the board cannot hold starts nothing.
  f.match.BeginGame(21, f.match.LocalColour());
  EXPECT_EQ(f.game.Board().Size(), 13);
  EXPECT_EQ(f.rules.calls.size(), 1u);
  EXPECT_EQ(f.rules.archivesStarted, 1);
}

TEST(Match, ResultTexts) {
  EXPECT_EQ(ResultTextFor(GameOutcome::Draw), Cp1250("Remis!"));
  EXPECT_EQ(ResultTextFor(GameOutcome::Won), Cp1250("Wygrałeś!"));
  EXPECT_EQ(ResultTextFor(GameOutcome::Lost), Cp1250("Niestety przegrałeś!"));
}

TEST(BoardView, AMoveRemovesItsCapturesOneByOneInColumnOrder) {
  MatchFixture f;
  f.Start(5, 1, false);  // the opponent plays black
  // Three white stones in a column-crossing shape, captured by black at (3,2).
  SetPosition(f.game, {".XX..", ".OOX.", ".XO..", "..X..", "....."});
  ASSERT_TRUE(f.game.Play({0, 1}, Stone::Black));  // the last move before
  f.rules.calls.clear();
  f.rules.recorded.clear();
  f.match.OpponentMove(3, 2);
  // The move returns with the first stone gone and the timer going for the
  // others, one a tick.
  EXPECT_EQ(f.rules.calls.size(), 4u);
  EXPECT_TRUE(f.rules.Ticking());
  EXPECT_EQ(f.rules.TickAll(), 2);
  EXPECT_FALSE(f.rules.Ticking());
  const std::vector<PictureCall> expected = {
      {"point", 0, 1, 1, 0},  // the previous last move loses its mark
      {"point", 3, 2, 1, 1},  // the new stone with the mark
      {"point", 1, 1, 0, 0}, {"repaint"}, {"tick", 0, 0, 50, 0},
      {"point", 2, 1, 0, 0}, {"repaint"}, {"tick", 0, 0, 50, 0},
      {"point", 2, 2, 0, 0}, {"repaint"},
  };
  EXPECT_EQ(f.rules.calls, expected);
  ASSERT_EQ(f.rules.recorded.size(), 1u);
  EXPECT_EQ(f.rules.recorded[0], f.game.History().Last());
  EXPECT_EQ(f.game.LastMove(), (Point{3, 2}));
}

TEST(BoardView, APreviousMoveTakenIsDrawnWithItsStoneFirst) {
  MatchFixture f;
  f.Start(5, 1, false);
  SetPosition(f.game, {".X...", "X....", ".X...", ".....", "....."});
  ASSERT_TRUE(f.game.Play({1, 1}, Stone::White));  // white, with (2,1) its last liberty
  f.rules.calls.clear();
  f.match.OpponentMove(2, 1);  // black takes it
  const std::vector<PictureCall> expected = {
      {"point", 1, 1, 2, 0}, {"point", 2, 1, 1, 1}, {"point", 1, 1, 0, 0}, {"repaint"},
  };
  EXPECT_EQ(f.rules.calls, expected);
  // One stone: nothing is left for the timer.
  EXPECT_FALSE(f.rules.Ticking());
}

// Stones go one by one, the first with the move and each further one a
// tick later: 50 ms apart up to ten stones, and the last gone within half a
// second of the move.
TEST(BoardView, CapturePausesStayWithinHalfASecondPerMove) {
  struct Case {
    int stones;
    int pause;  // between two
    int total;  // from the move to the last stone's going
  };
  const std::vector<Case> cases = {
      {1, 50, 0}, {10, 50, 450}, {11, 45, 450}, {30, 16, 464}, {360, 1, 359},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stones) + " stones");
    MatchFixture f;
    f.Start(19, 1, false);
    const Point move = CaptureOf(f.game, c.stones);
    f.rules.calls.clear();
    f.match.OpponentMove(move.x, move.y);
    f.rules.TickAll();
    EXPECT_EQ(f.rules.ticks, std::vector<int>(static_cast<std::size_t>(c.stones - 1), c.pause));
    int total = 0;
    for (int ms : f.rules.ticks) total += ms;
    EXPECT_EQ(total, c.total);
    EXPECT_LE(total + c.pause, 500);
    // Every removal of a stone is shown at once; every one but the first
    // comes with a tick of its own.
    int removed = 0;
    for (std::size_t i = 0; i < f.rules.calls.size(); ++i) {
      if (f.rules.calls[i].op != "point" || f.rules.calls[i].v != 0) continue;
      ASSERT_LT(i + 1, f.rules.calls.size());
      EXPECT_EQ(f.rules.calls[i + 1].op, "repaint");
      ASSERT_GE(i, 1u);
      EXPECT_EQ(f.rules.calls[i - 1].op, removed == 0 ? "point" : "tick");
      ++removed;
    }
    EXPECT_EQ(removed, c.stones);
    EXPECT_FALSE(f.rules.Ticking());
    EXPECT_EQ(f.game.History().Size(), 2u);  // the adopted start and the move
  }
}

// A capture still being drawn is finished at once before anything else is
// drawn, and at the link's end: the stones left go in their order, the timer
// stops, and the picture is the board at rest.
TEST(BoardView, ACaptureBeingDrawnIsFinishedBeforeAnyOtherDrawing) {
  struct Row {
    const char* name;
    std::function<void(BoardView&, const Game&)> draw;
    std::vector<PictureCall> own;  // what the drawing itself draws
  };
  Grid<std::uint8_t> area;
  area.Resize(3);
  area.Fill(0);
  area.At(2, 2) = 1;
  const std::vector<Row> rows = {
      {"the next move",
       [](BoardView& v, const Game& b) {
         PlayedMove next;
         next.stone = {0, 2};
         next.colour = Stone::White;
         next.previous = {1, 1};
         next.previousValue = Stone::Black;
         v.ShowMove(b, next);
       },
       {{"point", 1, 1, 1, 0}, {"point", 0, 2, 2, 1}}},
      {"a new board", [](BoardView& v, const Game& b) { v.ShowNewBoard(b); }, {{"board", 0, 0, 3, 0}}},
      {"a whole position", [](BoardView& v, const Game& b) { v.ShowStones(b); }, {{"point", 1, 1, 1, 0}}},
      {"a count's areas", [&area](BoardView& v, const Game& b) { v.ShowArea(b, area); }, {{"cell", 2, 2, 1, 0}}},
      {"one point", [](BoardView& v, const Game& b) { v.ShowPoint(b, 1, 1); }, {{"point", 1, 1, 1, 0}}},
      {"the link's end", [](BoardView& v, const Game&) { v.Flush(); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Black on (1,1), adopted after a position with white there: no stone
    // is new, so no point carries the last move's mark.
    Game board;
    board.BeginAdopting(3, Colour::Black);
    board.AdoptPositions({SnapshotOf({"...", ".O.", "..."}), SnapshotOf({"...", ".X.", "..."})});
    ASSERT_TRUE(board.FinishAdopting());
    FakePorts ports;
    BoardView view(ports, ports);
    PlayedMove move;
    move.stone = {1, 1};
    move.colour = Stone::Black;
    for (const Point p : {Point{0, 0}, Point{0, 1}, Point{1, 0}, Point{2, 0}}) move.captured.Add(p);
    view.ShowMove(board, move);
    ASSERT_TRUE(ports.Tick());
    ports.calls.clear();
    row.draw(view, board);
    std::vector<PictureCall> expected = {{"point", 1, 0, 0, 0}, {"point", 2, 0, 0, 0}};
    expected.insert(expected.end(), row.own.begin(), row.own.end());
    EXPECT_EQ(ports.calls, expected);
    EXPECT_FALSE(ports.Ticking());
    EXPECT_FALSE(view.Drawing());
    // Nothing more is drawn later, and a second finish draws nothing.
    ports.calls.clear();
    view.Flush();
    EXPECT_FALSE(ports.Tick());
    EXPECT_TRUE(ports.calls.empty());
  }
}

TEST(BoardView, CapturePauseForEveryCount) {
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

TEST(BoardView, TheCountShadesAreasInBoardOrder) {
  MatchFixture f;
  f.Start(4, 0, true);
  SetPosition(f.game, {".X.O", ".X..", ".X.O", ".X.O"});
  f.match.SetTurn(false);
  f.match.OpponentMove(3, 1);  // white's last move is on (3,1)
  f.rules.calls.clear();
  f.match.ScoreIntoSummary();
  const std::vector<PictureCall> expected = {
      {"cell", 0, 0, 1, 0}, {"cell", 0, 1, 1, 0}, {"cell", 0, 2, 1, 0}, {"cell", 0, 3, 1, 0},
      {"half", 1, 0, 1, kLeft}, {"half", 1, 0, 1, kDown},
      {"half", 1, 1, 1, kLeft}, {"half", 1, 1, 1, kUp}, {"half", 1, 1, 1, kDown},
      {"half", 1, 2, 1, kLeft}, {"half", 1, 2, 1, kUp}, {"half", 1, 2, 1, kDown},
      {"half", 1, 3, 1, kLeft}, {"half", 1, 3, 1, kUp},
      // column 2 is neutral: no marks
      {"half", 3, 0, 2, kDown}, {"point", 3, 0, 2, 0},
      {"half", 3, 1, 2, kUp}, {"half", 3, 1, 2, kDown}, {"point", 3, 1, 2, 1},
      {"half", 3, 2, 2, kUp}, {"half", 3, 2, 2, kDown}, {"point", 3, 2, 2, 0},
      {"half", 3, 3, 2, kUp}, {"point", 3, 3, 2, 0},
  };
  EXPECT_EQ(f.rules.calls, expected);
  ASSERT_EQ(f.world.filled.size(), 1u);
  EXPECT_EQ(f.world.filled[0].BlackArea, 8);
  EXPECT_EQ(f.world.filled[0].WhiteArea, 4);
  EXPECT_EQ(f.world.filled[0].ResultText, Cp1250("Wygrałeś!"));
}

TEST(BoardView, ALargeNeutralRegionGetsNoMark) {
  MatchFixture f;
  f.Start(19, 1, true);
  Rows rows(19, std::string(19, '.'));
  rows[0][0] = 'X';
  rows[18][18] = 'O';
  SetPosition(f.game, rows);
  f.rules.calls.clear();
  f.match.ScoreIntoSummary();
  // Only the white stone is drawn again; no cell or half cell is shaded.
  EXPECT_EQ(f.rules.calls, (std::vector<PictureCall>{{"point", 18, 18, 2, 0}}));
  ASSERT_EQ(f.world.filled.size(), 1u);
  EXPECT_EQ(f.world.filled[0].BlackArea, 1);
  EXPECT_EQ(f.world.filled[0].WhiteArea, 1);
  EXPECT_EQ(f.world.filled[0].MaxValue, 361);
  EXPECT_EQ(f.world.filled[0].ResultText, Cp1250("Remis!"));
}

TEST(Match, GameResultLines) {
  struct Case {
    int black, white;
    const char* line;
  };
  const std::vector<Case> cases = {
      {45, 40, "Koniec gry: wygrywają czarne o 5 pkt (czarne 45, białe 40)"},
      {40, 41, "Koniec gry: wygrywają białe o 1 pkt (białe 41, czarne 40)"},
      {40, 40, "Koniec gry: remis (czarne 40, białe 40)"},
      {0, 0, "Koniec gry: remis (czarne 0, białe 0)"},
      {361, 0, "Koniec gry: wygrywają czarne o 361 pkt (czarne 361, białe 0)"},
  };
  for (const Case& c : cases) {
    GameScore s;
    s.BlackArea = static_cast<std::uint16_t>(c.black);
    s.WhiteArea = static_cast<std::uint16_t>(c.white);
    EXPECT_EQ(GameResultLine(s), Cp1250(c.line)) << c.line;
  }
}

TEST(Match, TheResultIsShownAtTheEndAndTakenBackByTheNextGame) {
  MatchFixture f;
  f.Start(9, 0, true);
  f.Click(4, 4);
  f.match.OpponentPass();
  f.match.ShowSummaryAgain();  // not ended: nothing to show
  EXPECT_EQ(f.world.summariesShown, 0);
  for (const std::string& line : f.world.results) EXPECT_TRUE(line.empty());
  f.match.Pass();
  ASSERT_FALSE(f.world.results.empty());
  EXPECT_EQ(f.world.results.back(), Cp1250("Koniec gry: wygrywają czarne o 81 pkt (czarne 81, białe 0)"));
  EXPECT_EQ(f.world.summariesShown, 1);
  // "Gra › Podsumowanie gry" shows it again, as long as the link is up.
  f.match.ShowSummaryAgain();
  EXPECT_EQ(f.world.summariesShown, 2);
  // The next game takes the result back: white, whose turn it is, starts it.
  f.match.OpponentNewGame(9);
  EXPECT_TRUE(f.world.results.back().empty());
  f.match.ShowSummaryAgain();
  EXPECT_EQ(f.world.summariesShown, 2);
  // So does the end of the link.
  f.match.Pass();
  f.match.OpponentPass();
  EXPECT_FALSE(f.world.results.back().empty());
  f.world.SetLinked(false);
  f.match.ClearTurnBoxes();
  EXPECT_TRUE(f.world.results.back().empty());
  const int shown = f.world.summariesShown;
  f.match.ShowSummaryAgain();
  EXPECT_EQ(f.world.summariesShown, shown);
}

TEST(Match, AResignationEndsTheGameWithItsResultOnEitherSide) {
  struct Case {
    std::uint8_t local, resigned;
    const char* result;
    GameOutcome outcome;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, "Niestety przegrałeś! Poddałeś grę.", GameOutcome::Lost, "Koniec gry: czarne poddały grę, wygrywają białe"},
      {0, 1, "Wygrałeś! Przeciwnik poddał grę.", GameOutcome::Won, "Koniec gry: białe poddały grę, wygrywają czarne"},
      {1, 1, "Niestety przegrałeś! Poddałeś grę.", GameOutcome::Lost, "Koniec gry: białe poddały grę, wygrywają czarne"},
      {1, 0, "Wygrałeś! Przeciwnik poddał grę.", GameOutcome::Won, "Koniec gry: czarne poddały grę, wygrywają białe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.local) + " resigned by " + std::to_string(c.resigned));
    MatchFixture f;
    f.Start(9, c.local, c.local == 0);
    if (c.local == 0) {
      f.Click(4, 4);
    } else {
      f.match.OpponentMove(4, 4);
    }
    const auto history = f.game.History().Positions();
    f.match.EndByResignation(*ColourFromByte(c.resigned));
    EXPECT_TRUE(f.match.GameEnded());
    EXPECT_EQ(f.match.ResignedColour(), ColourFromByte(c.resigned));
    EXPECT_FALSE(f.world.czJa);
    EXPECT_FALSE(f.world.czOn);
    EXPECT_EQ(f.rules.resignations, (std::vector<Colour>{*ColourFromByte(c.resigned)}));
    ASSERT_EQ(f.world.filled.size(), 1u);
    EXPECT_EQ(f.world.filled[0].ResultText, Cp1250(c.result));
    EXPECT_EQ(f.world.filled[0].Outcome, c.outcome);
    EXPECT_EQ(f.world.results.back(), Cp1250(c.line));
    EXPECT_EQ(f.world.summariesShown, 1);

    // Nothing ends it twice, and nothing is played in it any more.
    f.match.EndByResignation(Opponent(*ColourFromByte(c.resigned)));
    f.match.OpponentMove(2, 2);
    f.match.OpponentPass();
    f.Click(6, 6);
    EXPECT_FALSE(f.match.TakeBackLast());
    EXPECT_EQ(f.rules.resignations.size(), 1u);
    EXPECT_EQ(f.world.filled.size(), 1u);
    EXPECT_EQ(f.world.summariesShown, 2);  // the click shows it again
    EXPECT_EQ(f.game.History().Positions(), history);
    EXPECT_TRUE(f.rules.cutBacks.empty());
    EXPECT_EQ(f.world.results.back(), Cp1250(c.line));

    // The next game has no result.
    if (f.match.MyTurn()) {
      f.match.ProposeNewGame(9);
    } else {
      f.match.OpponentNewGame(9);
    }
    EXPECT_FALSE(f.match.GameEnded());
    EXPECT_FALSE(f.match.ResignedColour().has_value());
    EXPECT_TRUE(f.world.results.back().empty());
  }
}

// The opponent's resignation as it arrives: sent at `count` entries, it
// withdraws this side's turn that crossed it, and when this side resigned
// too, black's resignation stands on both sides.
TEST(Match, TheOpponentsResignationEndsBothSidesAlike) {
  struct Case {
    const char* what;
    std::uint8_t local;
    std::function<void(MatchFixture&)> before;  // this side's part, on its turn
    std::size_t count;                          // the resigner's history
    std::uint8_t resigned;                      // the resignation that stands
    std::size_t entries;                        // this side's history after it
    std::size_t cutBacks;
  };
  const std::vector<Case> cases = {
      {"nothing crossed it", 0, [](MatchFixture&) {}, 0, 1, 0, 0},
      {"this side's move crossed it", 0, [](MatchFixture& f) { f.Click(4, 4); }, 0, 1, 0, 1},
      {"this side's pass crossed it", 0, [](MatchFixture& f) { f.match.Pass(); }, 0, 1, 0, 1},
      {"a move the resigner had seen", 0, [](MatchFixture& f) { f.Click(4, 4); }, 1, 1, 1, 0},
      {"white resigned too: black's resignation stands", 1,
       [](MatchFixture& f) { f.match.EndByResignation(Colour::White); }, 0, 0, 0, 0},
      {"black resigned too: its own resignation stands", 0,
       [](MatchFixture& f) { f.match.EndByResignation(Colour::Black); }, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    f.Start(9, c.local, true);
    c.before(f);
    f.match.OpponentResigned(c.count);
    EXPECT_TRUE(f.match.GameEnded());
    EXPECT_EQ(f.match.ResignedColour(), ColourFromByte(c.resigned));
    EXPECT_EQ(f.game.History().Size(), c.entries);
    EXPECT_EQ(f.rules.cutBacks.size(), c.cutBacks);
    ASSERT_FALSE(f.rules.resignations.empty());
    EXPECT_EQ(f.rules.resignations.back(), ColourFromByte(c.resigned));
    ASSERT_FALSE(f.world.results.empty());
    EXPECT_EQ(f.world.results.back(), ResignationLine(*ColourFromByte(c.resigned)));
    EXPECT_EQ(f.world.filled.back().Outcome, c.resigned == c.local ? GameOutcome::Lost : GameOutcome::Won);
    EXPECT_FALSE(f.world.czJa);
    EXPECT_FALSE(f.world.czOn);
  }
}

TEST(Match, WhatHappensInsideTheResignationsWriteErrorBox) {
  struct Case {
    const char* what;
    std::function<void(MatchFixture&)> inside;
    bool summary;  // the result is shown
  };
  const std::vector<Case> cases = {
      {"the link ends", [](MatchFixture& f) { f.world.SetLinked(false); }, true},
      {"the opponent's move arrives", [](MatchFixture& f) { f.match.OpponentMove(2, 2); }, true},
      {"the opponent's pass arrives", [](MatchFixture& f) { f.match.OpponentPass(); }, true},
      {"the player clicks the board", [](MatchFixture& f) { f.Click(6, 6); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    f.Start(9, 0, true);
    f.Click(4, 4);
    const std::size_t sent = f.world.sent.size();
    int boxes = 0;
    f.recorder.whileResigning = [&] { ++boxes; };
    f.match.EndByResignation(Colour::Black);
    // The box is left open; what happens while it is comes after the step.
    ASSERT_EQ(boxes, 1);
    c.inside(f);
    // The game had ended before the box opened: nothing is played in it.
    EXPECT_EQ(f.game.History().Size(), 1u);
    EXPECT_EQ(StoneValue(f.game.Board().At(2, 2)), 0);
    EXPECT_EQ(StoneValue(f.game.Board().At(6, 6)), 0);
    EXPECT_EQ(f.world.sent.size(), sent);
    EXPECT_TRUE(f.rules.notices.empty());
    EXPECT_FALSE(f.world.czJa);
    EXPECT_FALSE(f.world.czOn);
    EXPECT_EQ(f.world.filled.size(), c.summary ? 1u : 0u);
    EXPECT_EQ(!f.world.results.empty() && !f.world.results.back().empty(), c.summary);
  }
}

TEST(Match, ATurnTakenBackLeavesBothSidesAsBeforeIt) {
  struct Case {
    const char* what;
    bool asker;  // this side made the turn and asked; otherwise it agreed
    bool pass;   // the turn was a pass
  };
  const Case cases[] = {
      {"the asker's move", true, false},
      {"the asker's pass", true, true},
      {"the opponent's move", false, false},
      {"the opponent's pass", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Black makes every last turn: the asker plays black, the other white.
    MatchFixture f;
    const auto black = [&](int x, int y) {
      if (c.asker) {
        f.Click(x, y);
      } else {
        f.match.OpponentMove(x, y);
      }
    };
    const auto white = [&](int x, int y) {
      if (c.asker) {
        f.match.OpponentMove(x, y);
      } else {
        f.Click(x, y);
      }
    };
    f.Start(9, c.asker ? 0 : 1, c.asker);
    // White's 0,1 takes black's 0,0: the last move before the taken one
    // is a capture.
    black(0, 0);
    white(1, 0);
    black(8, 8);
    white(0, 1);
    ASSERT_EQ(StoneValue(f.game.Board().At(0, 0)), 0);
    const Game before = f.game;
    const bool turnBefore = f.match.MyTurn();
    const std::size_t recorded = f.rules.recorded.size();
    if (c.pass) {
      if (c.asker) {
        f.match.Pass();
      } else {
        f.match.OpponentPass();
      }
    } else {
      black(4, 4);
    }
    ASSERT_EQ(f.game.History().Size(), 5u);
    ASSERT_NE(f.match.MyTurn(), turnBefore);
    f.rules.calls.clear();

    ASSERT_TRUE(f.match.TakeBackLast());
    EXPECT_EQ(f.rules.cutBacks, (std::vector<std::size_t>{4}));
    EXPECT_EQ(f.game.History().Positions(), before.History().Positions());
    EXPECT_EQ(f.game.History().Passes(), 0);
    EXPECT_EQ(f.game.LastMove(), (Point{0, 1}));
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 9; ++y) EXPECT_EQ(StoneValue(f.game.Board().At(x, y)), StoneValue(before.Board().At(x, y))) << x << "," << y;
    EXPECT_EQ(f.match.MyTurn(), turnBefore);
    EXPECT_EQ(f.world.czJa, turnBefore);
    EXPECT_EQ(f.world.czOn, !turnBefore);
    // The picture is drawn afresh, with the stone at 4,4 gone.
    ASSERT_FALSE(f.rules.calls.empty());
    EXPECT_EQ(f.rules.calls[0].op, "board");
    EXPECT_EQ(f.rules.recorded.size(), recorded + 1) << "the take back recorded a position";

    // The same move again is no repetition: the position taken back is no
    // part of the history any more.
    black(4, 4);
    EXPECT_EQ(StoneValue(f.game.Board().At(4, 4)), 1);
    EXPECT_EQ(f.game.History().Size(), 5u);
    EXPECT_EQ(f.rules.koBoxes, 0);
    EXPECT_EQ(f.match.MyTurn(), !turnBefore);
  }
}

TEST(Match, NoTurnToTakeBack) {
  struct Case {
    const char* what;
    std::function<void(MatchFixture&)> play;
  };
  const std::vector<Case> cases = {
      {"an empty history", [](MatchFixture&) {}},
      {"a game ended by two passes",
       [](MatchFixture& f) {
         f.Click(4, 4);
         f.match.OpponentPass();
         f.match.Pass();
       }},
      {"a resigned game",
       [](MatchFixture& f) {
         f.Click(4, 4);
         f.match.EndByResignation(Colour::White);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    f.Start(9, 0, true);
    c.play(f);
    const auto history = f.game.History().Positions();
    const bool turn = f.match.MyTurn();
    const bool czJa = f.world.czJa, czOn = f.world.czOn;
    EXPECT_FALSE(f.match.TakeBackLast());
    EXPECT_TRUE(f.rules.cutBacks.empty());
    EXPECT_EQ(f.game.History().Positions(), history);
    EXPECT_EQ(f.match.MyTurn(), turn);
    EXPECT_EQ(f.world.czJa, czJa);
    EXPECT_EQ(f.world.czOn, czOn);
  }
}

TEST(Match, TheAskersMoveArrivingInsideTheCutsErrorBoxIsPlayed) {
  // This side agreed to take back black's move; its file cannot be cut and
  // the error box is open when black plays again.
  MatchFixture f;
  f.Start(9, 1, false);
  f.match.OpponentMove(4, 4);
  f.Click(6, 6);
  f.match.OpponentMove(2, 2);
  ASSERT_TRUE(f.match.MyTurn());
  f.recorder.whileCutting = [&] { f.match.OpponentMove(2, 6); };
  ASSERT_TRUE(f.match.TakeBackLast());
  EXPECT_EQ(f.rules.cutBacks, (std::vector<std::size_t>{2}));
  EXPECT_EQ(StoneValue(f.game.Board().At(2, 2)), 0);
  EXPECT_EQ(StoneValue(f.game.Board().At(2, 6)), 1);
  EXPECT_EQ(f.game.History().Size(), 3u);
  EXPECT_EQ(f.rules.recorded.back(), f.game.History().Last());
  // The turn had come back to black before the box opened: black's move
  // gives it to this side, and nothing after the box takes it away.
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_TRUE(f.world.czJa);
  EXPECT_FALSE(f.world.czOn);
}

}  // namespace
}  // namespace tavik::test
