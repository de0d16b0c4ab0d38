#include <gtest/gtest.h>

#include <functional>

#include "fake_ports.h"
#include "match/match.h"
#include "rules/geometry.h"
#include "text/cp1250.h"

namespace tavik::test {
namespace {

using Rows = std::vector<std::string>;

class FakeMatchWorld : public MatchDisplays, public SummaryDisplay, public MessageSender, public LinkQuery {
 public:
  void SetTurnBoxes(bool local, bool opponent) override {
    czJa = local;
    czOn = opponent;
  }
  void SetColourBars(std::uint8_t local, std::uint8_t opponent) override {
    szJa = local;
    szOn = opponent;
  }
  ImageGeometry BoardImageGeometry() const override {
    return {321, 271, pictureSide, pictureSide};
  }
  void FillSummary(const GameScore& s) override {
    filled.push_back(s);
  }
  void ShowSummaryModal() override { ++summariesShown; }
  void SendRecord(const std::string& text) override { sent.push_back(text); }
  bool IsLinked() const override { return linked; }
  std::uint64_t LinkChanges() const override { return changes; }
  void SetLinked(bool l) {
    if (l != linked) ++changes;
    linked = l;
  }

  bool czJa = false, czOn = false;
  std::uint8_t szJa = 1, szOn = 2;
  int pictureSide = 200;
  std::vector<GameScore> filled;
  int summariesShown = 0;
  std::vector<std::string> sent;
  bool linked = true;
  std::uint64_t changes = 1;
};

// Records through the rules' stand-in; whileWriting runs while a write error
// box would be open.
struct HookedRecorder : GameRecorder {
  explicit HookedRecorder(GameRecorder& to) : to(to) {}
  void StartArchive() override { to.StartArchive(); }
  void RecordSnapshot(const PositionSnapshot& s) override {
    to.RecordSnapshot(s);
    if (whileWriting) whileWriting();
  }
  void CloseArchive() override { to.CloseArchive(); }
  GameRecorder& to;
  std::function<void()> whileWriting;
};

struct MatchFixture {
  FakePorts rules;
  FakeMatchWorld world;
  HookedRecorder recorder{rules};
  Board board{{&rules, &rules, &rules, &recorder}};
  Match match{board, {&world, &world, &rules, &world, &world}};

  // A linked game of the given size with the local player in colour c.
  void Start(int size, std::uint8_t colour, bool myTurn) {
    board.BoardSize = static_cast<std::uint8_t>(size);
    board.NewGame();
    world.pictureSide = PictureSize(size);
    match.LocalColour = colour;
    match.ShowColours();
    match.SetTurn(myTurn);
  }
  // Presses the mouse on the crossing of point (x, y).
  void Click(int x, int y) {
    const int off = (321 - world.pictureSide) / 2;
    const int offY = (271 - world.pictureSide) / 2;
    match.ImageMouseDown(off + 20 * (x + 1), offY + 20 * (y + 1));
  }
};

TEST(Match, LocalMoveIsSentThenPlayedAndHandsOverTheTurn) {
  MatchFixture f;
  f.Start(9, 0, true);
  EXPECT_TRUE(f.world.czJa);
  EXPECT_FALSE(f.world.czOn);
  f.Click(2, 3);
  ASSERT_EQ(f.world.sent, (std::vector<std::string>{"*CD"}));
  EXPECT_EQ(f.board.BoardGrid.At(2, 3), 1);
  EXPECT_EQ(f.board.PositionHistory.size(), 1u);
  EXPECT_EQ(f.rules.recorded.size(), 1u);
  EXPECT_FALSE(f.match.MyTurn());
  EXPECT_FALSE(f.world.czJa);
  EXPECT_TRUE(f.world.czOn);
  // The opponent answers; the turn comes back.
  f.match.OpponentMove(4, 4);
  EXPECT_EQ(f.board.BoardGrid.At(4, 4), 2);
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
    EXPECT_EQ(f.board.BoardGrid.At(c.x, c.y), 2);
  }
}

TEST(Match, ClicksThatChangeNothing) {
  struct Case {
    const char* what;
    bool linked;
    bool myTurn;
    int X, Y;  // pixel in the control; the 9 x 9 picture is at (60, 35)
  };
  const std::vector<Case> cases = {
      {"not linked", false, true, 80, 55},
      {"opponent's turn", true, false, 80, 55},
      {"off the grid, left of A", true, true, 70, 55},
      {"off the grid, far away", true, true, 5, 5},
      {"on a stone", true, true, 100, 95},       // (1,2) holds black
      {"suicide", true, true, 80, 55},           // (0,0) surrounded by white
  };
  for (const Case& c : cases) {
    MatchFixture f;
    f.Start(9, 0, c.myTurn);
    f.board.BoardGrid.At(1, 0) = 2;
    f.board.BoardGrid.At(0, 1) = 2;
    f.board.BoardGrid.At(1, 2) = 1;
    if (std::string(c.what) != "suicide") f.board.BoardGrid.At(1, 0) = 0;
    f.world.SetLinked(c.linked);
    f.match.ImageMouseDown(c.X, c.Y);
    EXPECT_TRUE(f.world.sent.empty()) << c.what;
    EXPECT_TRUE(f.board.PositionHistory.empty()) << c.what;
    EXPECT_EQ(f.match.MyTurn(), c.myTurn) << c.what;
    EXPECT_EQ(f.world.summariesShown, 0) << c.what;
  }
}

TEST(Match, KoRefusalSendsNothing) {
  MatchFixture f;
  f.Start(5, 1, false);
  SetPosition(f.board, {".XO..", "XO.O.", ".XO..", ".....", "....."});
  PositionSnapshot start;
  PackBoard(f.board.BoardGrid, start);
  f.board.PositionHistory.push_back(start);
  f.world.pictureSide = PictureSize(5);
  f.match.OpponentMove(2, 1);  // black takes at (1,1)
  ASSERT_TRUE(f.match.MyTurn());
  f.Click(1, 1);  // the immediate retake
  EXPECT_EQ(f.rules.koBoxes, 1);
  EXPECT_TRUE(f.world.sent.empty());
  EXPECT_TRUE(f.match.MyTurn());
}

TEST(Match, WholeGameToTwoPassesAndAfter) {
  // Two controllers, one per side, joined by hand.
  MatchFixture black, white;
  black.Start(9, 0, true);
  white.Start(9, 1, false);
  EXPECT_EQ(black.world.szJa, 1);
  EXPECT_EQ(black.world.szOn, 2);
  EXPECT_EQ(white.world.szJa, 2);
  EXPECT_EQ(white.world.szOn, 1);

  black.Click(4, 4);
  white.match.OpponentMove(4, 4);
  // White passes first; its second pass in a row is refused.
  white.match.Pasuj1Click();
  EXPECT_EQ(white.world.sent.back(), "*");
  white.match.Pasuj1Click();
  EXPECT_EQ(white.rules.informations,
            (std::vector<std::string>{Cp1250("Z oczywistych względów nie możesz pasować w turze przeciwnika.")}));
  black.match.OpponentPass();
  ASSERT_EQ(black.rules.notices.size(), 1u);
  EXPECT_EQ(black.rules.notices[0].first, Cp1250("Przeciwnik pasuje"));
  EXPECT_EQ(black.rules.notices[0].second, Cp1250("Przeciwnik odmówił położenia piona"));
  EXPECT_EQ(black.board.PassCount, 1);
  EXPECT_TRUE(black.match.MyTurn());

  // Black passes too: the game ends on both sides.
  black.match.Pasuj1Click();
  white.match.OpponentPass();
  for (MatchFixture* side : {&black, &white}) {
    EXPECT_EQ(side->board.PassCount, 2);
    EXPECT_FALSE(side->world.czJa);
    EXPECT_FALSE(side->world.czOn);
    ASSERT_EQ(side->world.filled.size(), 1u);
    EXPECT_EQ(side->world.summariesShown, 1);
    EXPECT_EQ(side->board.PositionHistory.size(), 3u);
    EXPECT_EQ(side->board.PositionHistory[1], side->board.PositionHistory[0]);
    EXPECT_EQ(side->board.PositionHistory[2], side->board.PositionHistory[1]);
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
  EXPECT_TRUE(black.board.BoardGrid.At(0, 0) == 0);
  for (MatchFixture* side : {&black, &white}) {
    const std::size_t sentBefore = side->world.sent.size();
    side->match.Pasuj1Click();
    EXPECT_EQ(side->rules.informations.back(), Cp1250("Nie możesz pasować. Gra jest skończona."));
    EXPECT_EQ(side->world.sent.size(), sentBefore);
  }

  // Only the side that passed first may start a new game.
  black.match.N9x91Click(13);
  EXPECT_EQ(black.rules.errors,
            (std::vector<std::string>{Cp1250("Możesz zaproponować nową grę tylko podczas swojego ruchu.")}));
  EXPECT_EQ(black.board.BoardGrid.Size(), 9);
  white.match.N9x91Click(13);
  EXPECT_EQ(white.world.sent.back(), "!N");
  black.match.OpponentNewGame(13);
  for (MatchFixture* side : {&black, &white}) {
    EXPECT_EQ(side->board.BoardGrid.Size(), 13);
    EXPECT_EQ(side->board.PassCount, 0);
    EXPECT_TRUE(side->board.PositionHistory.empty());
  }
  // Black moves first; colours are unchanged.
  EXPECT_TRUE(black.match.MyTurn());
  EXPECT_FALSE(white.match.MyTurn());
  EXPECT_TRUE(black.world.czJa);
  EXPECT_TRUE(white.world.czOn);
  EXPECT_EQ(white.match.LocalColour, 1);
}

TEST(Match, NewGameTextsForEverySize) {
  for (auto [tag, text] : std::vector<std::pair<int, std::string>>{{9, "!J"}, {13, "!N"}, {19, "!T"}}) {
    MatchFixture f;
    f.Start(9, 1, true);
    f.match.N9x91Click(tag);
    EXPECT_EQ(f.world.sent, (std::vector<std::string>{text}));
    EXPECT_EQ(f.board.BoardGrid.Size(), tag);
    EXPECT_FALSE(f.match.MyTurn());  // white waits for black
  }
}

TEST(Match, PassThenStoneStartsTheCountAgain) {
  MatchFixture f;
  f.Start(9, 0, true);
  f.match.Pasuj1Click();
  ASSERT_EQ(f.board.PositionHistory.size(), 1u);
  EXPECT_EQ(f.board.PositionHistory[0], PositionSnapshot{});  // first turn a pass: the empty board
  EXPECT_EQ(f.rules.recorded.size(), 1u);
  f.match.OpponentMove(3, 3);
  EXPECT_EQ(f.board.PassCount, 0);
  f.match.Pasuj1Click();
  f.match.OpponentPass();
  EXPECT_EQ(f.board.PassCount, 2);  // two more passes were needed
  EXPECT_EQ(f.board.PositionHistory.size(), 4u);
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
    f.board.BoardGrid.At(4, 4) = 1;
    const Rows before = Diagram(f.board);
    if (c.size == 0) f.match.OpponentMove(c.x, c.y);
    else f.match.OpponentNewGame(c.size);
    EXPECT_EQ(Diagram(f.board), before) << c.what;
    EXPECT_EQ(f.board.BoardGrid.Size(), 9) << c.what;
    EXPECT_TRUE(f.board.PositionHistory.empty()) << c.what;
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
  return {Diagram(f.board),           f.board.PositionHistory.size(), f.rules.recorded.size(),
          f.rules.notices.size(),     f.world.sent.size(),            f.world.filled.size(),
          f.world.summariesShown,     f.board.PassCount,              f.match.MyTurn(),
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
        f.match.Pasuj1Click();
        f.match.OpponentPass();
        break;
      case State::EndedPassedSecond:
        f.Start(9, 0, false);
        f.match.OpponentPass();
        f.match.Pasuj1Click();
        break;
    }
    if (c.state == State::EndedPassedFirst || c.state == State::EndedPassedSecond) {
      ASSERT_EQ(f.board.PassCount, 2);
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
      EXPECT_EQ(f.board.BoardGrid.Size(), 9);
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
        EXPECT_EQ(f.board.PassCount, 1);
        break;
      case Action::Move:
        EXPECT_EQ(after.history, before.history + 1);
        EXPECT_EQ(after.recorded, before.recorded + 1);
        EXPECT_EQ(f.board.BoardGrid.At(4, 4), 2);
        EXPECT_EQ(after.notices, before.notices);
        break;
      case Action::NewGame:  // black, this side, moves first on the new board
        EXPECT_EQ(f.board.BoardGrid.Size(), 13);
        EXPECT_EQ(after.history, 0u);
        EXPECT_EQ(f.board.PassCount, 0);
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
  EXPECT_EQ(f.board.BoardGrid.Size(), 9);
  EXPECT_EQ(f.board.PassCount, 1);
  EXPECT_EQ(f.board.PositionHistory.size(), 1u);
  EXPECT_EQ(f.board.BoardGrid.At(4, 4), 0);
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_EQ(f.world.summariesShown, 0);
  // The pass is over: the next one on the opponent's turn is shown again.
  f.match.Pasuj1Click();
  f.rules.onKo = nullptr;
  f.match.OpponentPass();
  EXPECT_EQ(f.board.PassCount, 2);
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
       [](MatchFixture& f) { return f.board.BoardGrid.At(4, 4) == 2 && f.match.MyTurn(); }},
      {"a pass while my pass's write error is open", [](MatchFixture& f) { f.match.Pasuj1Click(); },
       [](MatchFixture& f) { f.match.OpponentPass(); },
       [](MatchFixture& f) { return f.board.PassCount == 2 && f.world.summariesShown >= 1; }},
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
  f.board.BoardGrid.At(1, 0) = 1;
  f.board.BoardGrid.At(0, 1) = 1;
  f.match.OpponentMove(0, 0);
  EXPECT_EQ(f.board.BoardGrid.At(0, 0), 2);
  EXPECT_TRUE(f.match.MyTurn());
}

TEST(Match, LinkLostWhileThePassBoxIsOpenCountsNoPass) {
  MatchFixture f;
  f.Start(9, 0, false);
  f.rules.onKo = [&] { f.world.SetLinked(false); };  // runs inside every notice
  f.match.OpponentPass();
  EXPECT_EQ(f.board.PassCount, 0);
  EXPECT_TRUE(f.board.PositionHistory.empty());
}

TEST(Match, ALinkThatEndsWhileAWriteErrorIsOpenStopsTheStep) {
  struct Case {
    const char* what;
    bool myTurn;                               // at the start
    std::function<void(MatchFixture&)> before;  // recorded without a box
    std::function<void(MatchFixture&)> step;    // its record's box ends the link
    // The turn is handed over after the record (a pass hands it over before).
    bool turnAfterRecord;
  };
  const std::vector<Case> cases = {
      {"the opponent's move", false, [](MatchFixture&) {}, [](MatchFixture& f) { f.match.OpponentMove(4, 4); },
       true},
      {"the second pass here", false, [](MatchFixture& f) { f.match.OpponentPass(); },
       [](MatchFixture& f) { f.match.Pasuj1Click(); }, false},
      {"the opponent's second pass", true, [](MatchFixture& f) { f.match.Pasuj1Click(); },
       [](MatchFixture& f) { f.match.OpponentPass(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchFixture f;
    f.Start(9, 0, c.myTurn);
    c.before(f);
    const bool myTurn = f.match.MyTurn();
    const bool czJa = f.world.czJa, czOn = f.world.czOn;
    int boxes = 0;
    f.recorder.whileWriting = [&] {
      ++boxes;
      f.world.SetLinked(false);
    };
    c.step(f);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(f.world.summariesShown, 0);
    EXPECT_TRUE(f.world.filled.empty()) << "a game that is gone was counted";
    if (c.turnAfterRecord) {
      // Nothing after the record: the turn stays where it was.
      EXPECT_EQ(f.match.MyTurn(), myTurn);
      EXPECT_EQ(f.world.czJa, czJa);
      EXPECT_EQ(f.world.czOn, czOn);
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
  f.match.Pasuj1Click();
  f.match.OpponentPass();
  EXPECT_EQ(boxes, 3);
  EXPECT_EQ(f.world.summariesShown, 1);
  EXPECT_EQ(f.world.filled.size(), 1u);
}

TEST(Match, ActionsWhileNotLinkedDoNothing) {
  MatchFixture f;
  f.Start(9, 0, true);
  f.world.SetLinked(false);
  f.match.Pasuj1Click();
  f.match.N9x91Click(19);
  f.Click(3, 3);
  EXPECT_TRUE(f.world.sent.empty());
  EXPECT_TRUE(f.rules.informations.empty());
  EXPECT_TRUE(f.rules.errors.empty());
  EXPECT_EQ(f.board.BoardGrid.Size(), 9);
}

}  // namespace
}  // namespace tavik::test
