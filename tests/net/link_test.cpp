/*
 * Covers what the player sees and what the match holds as a link comes up, ends or changes whether
 * it accepts callers. Each test builds a new fixture and brings the link up either by bare Enter
 * calls or by LinkUpAsServer and LinkUpAsClient, which also take the peer's address and name. The
 * server's call works straight from idle, while the client's comes after connecting and awaiting
 * the greeting. The results are then read from the fake window, the recorded picture calls, the
 * archive counters and the game.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fake_link_events.h"
#include "link_fixture.h"
#include "text/cp1250.h"

namespace tavik::test {
namespace {

TEST(Link, MenusFollowTheState) {
  struct Case {
    // The rows below are filled by position, so the flags must keep this order.
    std::vector<LinkState> path;  // from idle; the state is its last
    bool nowagra, oczenapo, poczz, rozcz, pasuj;
  };
  const std::vector<Case> cases = {
      {{kCallingLink}, false, false, false, true, false},
      {{kLinkedAsWaiting}, true, false, false, true, true},
      {{kCallingLink, kAwaitingGreetingLink, kLinkedAsCalling}, true, false, false, true, true},
      {{kCallingLink, kIdleLink}, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    LinkFixture f;
    for (const LinkState& s : c.path) f.link.Enter(s);
    // The results of Enter are not looked at above; a refused last step would show here.
    EXPECT_EQ(f.link.State(), c.path.back());
    EXPECT_EQ(f.window.menus[MenuItem::NewGame], c.nowagra);
    EXPECT_EQ(f.window.menus[MenuItem::WaitForCaller], c.oczenapo);
    EXPECT_EQ(f.window.menus[MenuItem::Connect], c.poczz);
    EXPECT_EQ(f.window.menus[MenuItem::Disconnect], c.rozcz);
    EXPECT_EQ(f.window.menus[MenuItem::Pass], c.pasuj);
  }
}

// Picture, archive and panel wait for the link itself, so an attempt that fails has nothing of a
// game to take back.
TEST(Link, ConnectingChangesOnlyMenusAndState) {
  LinkFixture f;
  f.link.Enter(kCallingLink);
  EXPECT_EQ(f.rules.archivesStarted, 0);
  EXPECT_TRUE(f.rules.calls.empty());
  EXPECT_FALSE(f.window.panelShown);
}

TEST(Link, BothRolesStartAFreshNineByNineGame) {
  struct Case {
    bool server;
    std::uint8_t colour;
    bool myTurn;
    const char* status;
    // In both rows this is the colour byte plus one: colour 1 gives 2, colour 0 gives 1.
    std::uint8_t szJa;
  };
  const std::vector<Case> cases = {
      {true, 1, false, "Otrzymano połączenie z gracz.example", 2},
      {false, 0, true, "Połączono z serwerem na gracz.example", 1},
  };
  for (const Case& c : cases) {
    LinkFixture f;
    // A board of another size is set up first, so the 9 found at the end can only come from the
    // link-up.
    f.game.NewGame(19);
    if (c.server) {
      f.link.LinkUpAsServer("192.168.1.20", "gracz.example");
    } else {
      f.link.Enter(kCallingLink);
      f.link.Enter(kAwaitingGreetingLink);
      f.link.LinkUpAsClient("192.168.1.20", "gracz.example");
    }
    EXPECT_EQ(f.link.State(), c.server ? kLinkedAsWaiting : kLinkedAsCalling);
    EXPECT_EQ(f.window.ip, "IP 192.168.1.20");
    EXPECT_EQ(f.window.status[1], Cp1250(c.status));
    EXPECT_EQ(ColourByte(f.match.LocalColour()), c.colour);
    EXPECT_EQ(f.match.MyTurn(), c.myTurn);
    EXPECT_EQ(f.window.czJa, c.myTurn);
    EXPECT_EQ(f.window.czOn, !c.myTurn);
    EXPECT_EQ(StoneValue(f.window.szJa), c.szJa);
    EXPECT_TRUE(f.window.panelShown);
    EXPECT_EQ(f.game.Board().Size(), 9);
    EXPECT_EQ(f.rules.archivesStarted, 1);
    // Only the first picture call is fixed: the empty board of size 9 comes before anything else
    // is drawn.
    EXPECT_EQ(f.rules.calls.front(), (PictureCall{"board", 0, 0, 9, 0}));
  }
}

// With an empty name the address is stored as OpponentName too, not just shown in the status text.
TEST(Link, NameFallsBackToTheAddress) {
  LinkFixture f;
  f.link.LinkUpAsServer("10.0.0.7", "");
  EXPECT_EQ(f.link.OpponentName, "10.0.0.7");
  EXPECT_EQ(f.window.status[1], Cp1250("Otrzymano połączenie z 10.0.0.7"));
}

TEST(Link, GoingIdleEndsTheGameDisplay) {
  LinkFixture f;
  f.link.LinkUpAsServer("10.0.0.7", "peer");
  f.window.memo = {"Ja> hej"};
  FakeLinkEvents events(f.link);
  // Runs while the ending is being told and checks that the second notice, counted in ended, has
  // not come yet.
  events.whileEnding = [&] { EXPECT_EQ(events.ended, 0); };
  f.link.SetEvents(&events);
  f.rules.calls.clear();
  f.link.Enter(kIdleLink);
  EXPECT_EQ(f.rules.calls, (std::vector<PictureCall>{{"clear"}}));
  EXPECT_EQ(f.rules.archivesClosed, 1);
  EXPECT_TRUE(f.window.memo.empty());
  EXPECT_EQ(f.game.Board().Size(), 0);
  EXPECT_FALSE(f.window.panelShown);
  EXPECT_EQ(events.ended, 1);
  EXPECT_EQ(f.window.ip, "IP 10.0.0.7");  // kept until the next link
  // The colour also outlives the link: 1 is what the server's side was given at link-up.
  EXPECT_EQ(ColourByte(f.match.LocalColour()), 1);
  // Entering the same state again does nothing at all.
  f.link.Enter(kIdleLink);
  EXPECT_EQ(events.ended, 1);
  EXPECT_EQ(f.rules.archivesClosed, 1);
}

TEST(Link, EveryChangeOfStateIsCounted) {
  struct Step {
    LinkState to;
    std::uint64_t changes;
  };
  // Six calls make four changes: the repeated kCallingLink and the repeated kIdleLink add nothing.
  // The count keeps growing from one link to the next and does not start again at idle.
  const std::vector<Step> steps = {{kCallingLink, 1},     {kCallingLink, 1}, {kIdleLink, 2},
                                   {kLinkedAsWaiting, 3}, {kIdleLink, 4},    {kIdleLink, 4}};
  LinkFixture f;
  EXPECT_EQ(f.link.LinkChanges(), 0u);
  for (const Step& s : steps) {
    f.link.Enter(s.to);
    EXPECT_EQ(f.link.LinkChanges(), s.changes) << static_cast<int>(s.to.phase);
  }
}

TEST(Link, ALinkThatEndsWhileTheNewGameBoxIsOpenShowsNoGame) {
  for (const bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "client");
    LinkFixture f;
    if (!server) {
      f.link.Enter(kCallingLink);
      f.link.Enter(kAwaitingGreetingLink);
    }
    int starts = 0;
    // The hook only counts, which shows that the recorder was asked to start exactly once before
    // the link is ended.
    f.recorder.whileStarting = [&] { ++starts; };
    if (server) f.link.LinkUpAsServer("10.0.0.7", "peer");
    else f.link.LinkUpAsClient("10.0.0.7", "peer");
    // The new game's file error box is left open; the link ends meanwhile.
    ASSERT_EQ(starts, 1);
    f.link.Enter(kIdleLink);
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_FALSE(f.window.panelShown);
    // The server's link-up ticks czOn and the client's czJa, so both boxes are checked for both
    // sides.
    EXPECT_FALSE(f.window.czJa);
    EXPECT_FALSE(f.window.czOn);
    EXPECT_EQ(f.game.Board().Size(), 0);
    EXPECT_FALSE(f.window.menus[MenuItem::NewGame]);
    EXPECT_TRUE(f.window.menus[MenuItem::Connect]);
  }
}

TEST(Link, GoingIdleUnticksTheTurnBoxes) {
  for (const bool server : {true, false}) {
    LinkFixture f;
    if (server) {
      f.link.LinkUpAsServer("10.0.0.7", "peer");
    } else {
      f.link.Enter(kCallingLink);
      f.link.Enter(kAwaitingGreetingLink);
      f.link.LinkUpAsClient("10.0.0.7", "peer");
    }
    // One box must be ticked first, or finding both unticked afterwards would prove nothing.
    ASSERT_TRUE(f.window.czJa || f.window.czOn);
    const bool myTurn = f.match.MyTurn();
    f.link.Enter(kIdleLink);
    EXPECT_FALSE(f.window.czJa);
    EXPECT_FALSE(f.window.czOn);
    // Only the boxes are reset; the match still holds false for the server and true for the
    // client.
    EXPECT_EQ(f.match.MyTurn(), myTurn);  // kept until the next link
  }
}

// Accepting callers is kept apart from the link's state: it is switched here while the link is
// idle, and its text goes to status[0], while the connection's text uses status[1].
TEST(Link, AcceptingSwitchesItsTextAndCheckMark) {
  LinkFixture f;
  f.link.SetAccepting(true);
  EXPECT_TRUE(f.link.ServerAccepting());
  EXPECT_TRUE(f.window.acceptingChecked);
  EXPECT_EQ(f.window.status[0], Cp1250("serwer nasłuchuje"));
  f.link.SetAccepting(false);
  EXPECT_FALSE(f.link.ServerAccepting());
  EXPECT_FALSE(f.window.acceptingChecked);
  EXPECT_EQ(f.window.status[0], Cp1250("serwer odrzuca"));
}

}  // namespace
}  // namespace tavik::test
