#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_link_events.h"
#include "link_fixture.h"
#include "net/link_state.h"

namespace tavik::test {
namespace {

using P = LinkPhase;
using R = LinkRole;

// Both arrays are indexed by the enumerator's value without a range check, so their texts must
// stand in the order of the enumerators. A new phase or role needs its text here at the same
// position.
std::string Name(LinkState s) {
  static const char* const phases[] = {"Idle",         "Connecting",      "AwaitingGreeting",  "Linked",
                                       "TransferHeld", "TransferSending", "TransferReceiving", "TransferAcknowledging"};
  static const char* const roles[] = {"none", "waiting", "calling"};
  return std::string(phases[static_cast<int>(s.phase)]) + "/" + roles[static_cast<int>(s.role)];
}

// Every phase with every role, the impossible pairs too.
std::vector<LinkState> EveryPair() {
  // With the eight phases and three roles that Name has texts for, this gives 24 states.
  std::vector<LinkState> all;
  for (std::size_t p = 0; p < kLinkPhaseCount; ++p)
    for (std::size_t r = 0; r < kLinkRoleCount; ++r) all.push_back({static_cast<P>(p), static_cast<R>(r)});
  return all;
}

// The moves the link may make, written out one by one.
const std::vector<LinkMove>& ExpectedMoves() {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid.
  static const std::vector<LinkMove> moves = [] {
    std::vector<LinkMove> m = {
        {{P::Idle, R::None}, {P::Connecting, R::Calling}},
        {{P::Connecting, R::Calling}, {P::Idle, R::None}},
        {{P::Connecting, R::Calling}, {P::AwaitingGreeting, R::Calling}},
        {{P::AwaitingGreeting, R::Calling}, {P::Idle, R::None}},
        {{P::AwaitingGreeting, R::Calling}, {P::Linked, R::Calling}},
        {{P::Idle, R::None}, {P::Linked, R::Waiting}},
    };
    // A linked state keeps its role through the transfer phases and drops it only on going idle,
    // so the same fifteen moves are added for each role: 6 + 2 * 15 = 36 in all. TransferHeld has
    // no move straight to Linked; it goes on to TransferReceiving or ends idle.
    for (const R r : {R::Waiting, R::Calling}) {
      const std::vector<LinkMove> linked = {
          {{P::Linked, r}, {P::Idle, R::None}},
          {{P::Linked, r}, {P::TransferSending, r}},
          {{P::Linked, r}, {P::TransferHeld, r}},
          {{P::TransferHeld, r}, {P::TransferReceiving, r}},
          {{P::TransferHeld, r}, {P::Idle, R::None}},
          {{P::TransferSending, r}, {P::TransferAcknowledging, r}},
          {{P::TransferSending, r}, {P::TransferHeld, r}},
          {{P::TransferSending, r}, {P::Linked, r}},
          {{P::TransferSending, r}, {P::Idle, R::None}},
          {{P::TransferReceiving, r}, {P::TransferHeld, r}},
          {{P::TransferReceiving, r}, {P::Linked, r}},
          {{P::TransferReceiving, r}, {P::Idle, R::None}},
          {{P::TransferAcknowledging, r}, {P::TransferHeld, r}},
          {{P::TransferAcknowledging, r}, {P::Linked, r}},
          {{P::TransferAcknowledging, r}, {P::Idle, R::None}},
      };
      m.insert(m.end(), linked.begin(), linked.end());
    }
    return m;
  }();
  return moves;
}

// Both ends must match in phase and in role, so a move that would switch the role in the middle of
// a link is not expected.
bool Expected(LinkState from, LinkState to) {
  const auto& m = ExpectedMoves();
  return std::any_of(m.begin(), m.end(), [&](const LinkMove& e) { return e.from == from && e.to == to; });
}

TEST(LinkStateTable, EveryPairOfStatesIsAllowedOrRefusedAsListed) {
  int allowed = 0;
  for (const LinkState from : EveryPair()) {
    for (const LinkState to : EveryPair()) {
      // The same pair is checked once per outer turn below, outside this loop.
      if (from == to) continue;  // staying is no move
      EXPECT_EQ(IsAllowedMove(from, to), Expected(from, to)) << Name(from) << " -> " << Name(to);
      if (IsAllowedMove(from, to)) ++allowed;
    }
    // Staying where it is is no entry of the table.
    EXPECT_FALSE(IsAllowedMove(from, from)) << Name(from);
  }
  // No move is listed twice: the table holds exactly the moves expected.
  EXPECT_EQ(allowed, static_cast<int>(ExpectedMoves().size()));
  // The count above visits each pair once and so cannot see an entry repeated in kLinkMoves;
  // comparing the sizes can.
  EXPECT_EQ(std::size(kLinkMoves), ExpectedMoves().size());
}

// This asks the table directly, without ExpectedMoves, so a wrong entry added to both lists would
// still fail here. Target states of every role are tried, not just the caller's.
TEST(LinkStateTable, ATransferCannotStartBeforeTheGreeting) {
  for (const LinkState from : {kCallingLink, kAwaitingGreetingLink}) {
    for (const LinkState to : EveryPair()) {
      if (!IsTransferPhase(to.phase)) continue;
      EXPECT_FALSE(IsAllowedMove(from, to)) << Name(from) << " -> " << Name(to);
    }
  }
}

// Real moves from idle to s, through the table.
std::vector<LinkState> PathTo(LinkState s) {
  // A new link is idle already, so there is no step to take.
  if (s == kIdleLink) return {};
  if (s == kCallingLink) return {kCallingLink};
  if (s == kAwaitingGreetingLink) return {kCallingLink, kAwaitingGreetingLink};
  // The role decides the way up: a waiting link comes up from idle in one move, a calling one must
  // pass through connecting and the greeting. From here on s is taken to be a linked or transfer
  // state with a real role.
  std::vector<LinkState> path = s.role == R::Waiting
                                    ? std::vector<LinkState>{kLinkedAsWaiting}
                                    : std::vector<LinkState>{kCallingLink, kAwaitingGreetingLink, kLinkedAsCalling};
  switch (s.phase) {
    case P::TransferHeld: path.push_back({P::TransferHeld, s.role}); break;
    case P::TransferSending: path.push_back({P::TransferSending, s.role}); break;
    // Receiving can be entered only from TransferHeld, and acknowledging only from
    // TransferSending, so each needs the step in between. For TransferAcknowledging as the caller
    // the path has five states: connecting, awaiting the greeting, linked, sending, acknowledging.
    case P::TransferReceiving:
      path.push_back({P::TransferHeld, s.role});
      path.push_back({P::TransferReceiving, s.role});
      break;
    case P::TransferAcknowledging:
      path.push_back({P::TransferSending, s.role});
      path.push_back({P::TransferAcknowledging, s.role});
      break;
    // Linked itself: the path built above already ends there.
    default: break;
  }
  return path;
}

// MenusOf fills these by position, so the order of the fields matters. They stand for NewGame,
// Pass, Connect, WaitForCaller and Disconnect, in that order.
struct Menus {
  bool nowagra, pasuj, poczz, oczenapo, rozcz;
};

// The menus as they are after a move into the stage of phase.
Menus MenusOf(P phase) {
  if (phase == P::Idle) return {false, false, true, true, false};
  if (IsLinkedPhase(phase)) return {true, true, false, false, true};
  return {false, false, false, false, true};  // calling, before the greeting
}

TEST(LinkStateEffects, EachAllowedMoveRunsTheEffectsOfItsEntry) {
  for (const LinkMove& m : ExpectedMoves()) {
    SCOPED_TRACE(Name(m.from) + " -> " + Name(m.to));
    LinkFixture f;
    int watched = 0;
    f.link.SetStateWatcher([&] { ++watched; });
    FakeLinkEvents events(f.link);
    f.link.SetEvents(&events);
    // A refused step stops the test here, since the checks below mean nothing from another
    // starting state.
    for (const LinkState s : PathTo(m.from)) ASSERT_TRUE(f.link.Enter(s));
    ASSERT_EQ(f.link.State(), m.from);
    // A line in the memo makes it visible whether the move cleared it or left it alone.
    f.window.memo = {"Ja> hej"};
    f.window.menus.clear();  // only what the move itself enables shows
    f.rules.calls.clear();
    // The baselines are taken after the path, because the path has effects of its own. Reaching
    // Linked as the caller already counts two changes, idle to calling and calling to linked, and
    // starts one archive.
    const std::uint64_t changes = f.link.LinkChanges();
    const int started = f.rules.archivesStarted, closed = f.rules.archivesClosed;
    const bool panel = f.window.panelShown;
    watched = 0;

    EXPECT_TRUE(f.link.Enter(m.to));
    EXPECT_EQ(f.link.State(), m.to);
    EXPECT_EQ(f.link.PreviousState(), m.from);

    // Only a move into another stage (idle, calling, linked) is a change of
    // the link: counted once, watched once, and the menus follow it.
    const bool newStage = (m.from.phase == P::Idle) != (m.to.phase == P::Idle) ||
                          IsLinkedPhase(m.from.phase) != IsLinkedPhase(m.to.phase);
    // Connecting to AwaitingGreeting stays within the calling stage and adds nothing;
    // AwaitingGreeting to Linked adds one.
    EXPECT_EQ(f.link.LinkChanges(), changes + (newStage ? 1 : 0));
    EXPECT_EQ(watched, newStage ? 1 : 0);
    if (newStage) {
      const Menus menus = MenusOf(m.to.phase);
      // The size comes before the lookups, because indexing a map adds a missing key. Five entries
      // show that the move set every one of these menus itself, also those it switched off.
      EXPECT_EQ(f.window.menus.size(), 5u);
      EXPECT_EQ(f.window.menus[MenuItem::NewGame], menus.nowagra);
      EXPECT_EQ(f.window.menus[MenuItem::Pass], menus.pasuj);
      EXPECT_EQ(f.window.menus[MenuItem::Connect], menus.poczz);
      EXPECT_EQ(f.window.menus[MenuItem::WaitForCaller], menus.oczenapo);
      EXPECT_EQ(f.window.menus[MenuItem::Disconnect], menus.rozcz);
    } else {
      // Within a stage no menu may be set at all, not even to the value it already has.
      EXPECT_TRUE(f.window.menus.empty());
    }

    // A link coming up begins its game; a transfer ending goes on with the
    // game it brought.
    const bool linkUp = m.to.phase == P::Linked && newStage;
    // Going from a transfer back to Linked is no new stage, so it must not start a second archive.
    EXPECT_EQ(f.rules.archivesStarted, started + (linkUp ? 1 : 0));
    if (linkUp) {
      EXPECT_TRUE(f.window.panelShown);
    }

    // The end of a link or an attempt clears the game display and tells the
    // record layer, which then sees the state it ended from.
    const bool end = m.to.phase == P::Idle;
    EXPECT_EQ(events.endings, end ? 1 : 0);
    EXPECT_EQ(events.ended, end ? 1 : 0);
    EXPECT_EQ(f.rules.archivesClosed, closed + (end ? 1 : 0));
    if (end) {
      // By the time the ending is told, the link is already idle and the change already counted,
      // while the state it came from is still handed over.
      EXPECT_EQ(events.stateAtEnding, kIdleLink);
      EXPECT_EQ(events.endedFrom, m.from);
      EXPECT_EQ(events.changesAtEnding, changes + 1);
      EXPECT_EQ(f.rules.calls, (std::vector<PictureCall>{{"clear"}}));
      EXPECT_TRUE(f.window.memo.empty());
      EXPECT_FALSE(f.window.panelShown);
    }
    // A link coming up is left out because it draws the new board; any other move that ends
    // nothing must leave picture, memo and panel as they were.
    if (!linkUp && !end) {
      EXPECT_TRUE(f.rules.calls.empty());
      EXPECT_EQ(f.window.memo, std::vector<std::string>{"Ja> hej"});
      EXPECT_EQ(f.window.panelShown, panel);
    }
    // The events object is destroyed before f, so the link has to let go of it while it still
    // exists.
    f.link.SetEvents(nullptr);
  }
}

TEST(LinkStateEffects, StayingInAStateDoesNothing) {
  // Three states before the link and five for each role make thirteen. Pairs such as Idle with a
  // role are left out, as no path leads to them.
  std::vector<LinkState> reachable = {kIdleLink, kCallingLink, kAwaitingGreetingLink};
  for (const R r : {R::Waiting, R::Calling})
    for (const P p : {P::Linked, P::TransferHeld, P::TransferSending, P::TransferReceiving, P::TransferAcknowledging})
      reachable.push_back({p, r});
  for (const LinkState s : reachable) {
    SCOPED_TRACE(Name(s));
    LinkFixture f;
    for (const LinkState step : PathTo(s)) ASSERT_TRUE(f.link.Enter(step));
    f.window.menus.clear();
    f.rules.calls.clear();
    const std::uint64_t changes = f.link.LinkChanges();
    const int started = f.rules.archivesStarted, closed = f.rules.archivesClosed;
    // Enter reports success here although IsAllowedMove refuses a state to itself, so staying has
    // to be settled before the table is asked.
    EXPECT_TRUE(f.link.Enter(s));
    EXPECT_EQ(f.link.State(), s);
    EXPECT_EQ(f.link.LinkChanges(), changes);
    EXPECT_TRUE(f.window.menus.empty());
    EXPECT_TRUE(f.rules.calls.empty());
    EXPECT_EQ(f.rules.archivesStarted, started);
    EXPECT_EQ(f.rules.archivesClosed, closed);
  }
}

// The transfer's steps as the link takes them, in either role.
TEST(LinkStateEffects, TheTransfersStepsMoveInTheRoleOfTheLink) {
  for (const R r : {R::Waiting, R::Calling}) {
    SCOPED_TRACE(r == R::Waiting ? "waiting" : "calling");
    LinkFixture f;
    for (const LinkState s : PathTo({P::Linked, r})) ASSERT_TRUE(f.link.Enter(s));
    const std::uint64_t changes = f.link.LinkChanges();
    // The sender starts streaming at once, while the receiver below is first held until its side
    // is opened.
    EXPECT_TRUE(f.link.BeginTransfer(TransferSide::Sender));
    EXPECT_EQ(f.link.State(), (LinkState{P::TransferSending, r}));
    EXPECT_TRUE(f.link.InTransfer());
    EXPECT_TRUE(f.link.IsLinked());
    EXPECT_TRUE(f.link.TransferStreamed());
    EXPECT_EQ(f.link.State(), (LinkState{P::TransferAcknowledging, r}));
    EXPECT_TRUE(f.link.EndTransfer());
    EXPECT_EQ(f.link.State(), (LinkState{P::Linked, r}));
    EXPECT_FALSE(f.link.InTransfer());
    EXPECT_TRUE(f.link.BeginTransfer(TransferSide::Receiver));
    EXPECT_EQ(f.link.State(), (LinkState{P::TransferHeld, r}));
    EXPECT_TRUE(f.link.TransferReceiveOpened());
    EXPECT_EQ(f.link.State(), (LinkState{P::TransferReceiving, r}));
    EXPECT_TRUE(f.link.HoldTransfer());
    EXPECT_EQ(f.link.State(), (LinkState{P::TransferHeld, r}));
    EXPECT_TRUE(f.link.InTransfer());
    // None of it is a change of the link.
    EXPECT_EQ(f.link.LinkChanges(), changes);
    // The one archive is that of the link-up; EndTransfer, though it returns to Linked, starts
    // none.
    EXPECT_EQ(f.rules.archivesStarted, 1);
  }
}

// A move that the table does not list is a fault of the program: a debug
// build stops at it; otherwise it is refused and nothing changes.
TEST(LinkStateEffectsDeathTest, AMoveNotInTheTableIsRefused) {
  struct Case {
    const char* what;
    std::vector<LinkState> path;
    // The link is passed in because each case builds its own fixture later.
    std::function<bool(Link&)> move;
  };
  const std::vector<Case> cases = {
      {"a send while the host is asked for", {kCallingLink},
       [](Link& l) { return l.BeginTransfer(TransferSide::Sender); }},
      {"a receive while the host is asked for", {kCallingLink},
       [](Link& l) { return l.BeginTransfer(TransferSide::Receiver); }},
      {"a send before the greeting", {kCallingLink, kAwaitingGreetingLink},
       [](Link& l) { return l.BeginTransfer(TransferSide::Sender); }},
      {"a receive before the greeting", {kCallingLink, kAwaitingGreetingLink},
       [](Link& l) { return l.BeginTransfer(TransferSide::Receiver); }},
      {"a transfer while idle", {}, [](Link& l) { return l.BeginTransfer(TransferSide::Sender); }},
      {"linked as the caller without the greeting", {kCallingLink},
       [](Link& l) { return l.Enter(kLinkedAsCalling); }},
      {"a stream acknowledged before it was sent", {kLinkedAsWaiting},
       [](Link& l) { return l.TransferStreamed(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFixture f;
    for (const LinkState s : c.path) ASSERT_TRUE(f.link.Enter(s));
    const LinkState before = f.link.State();
    const std::uint64_t changes = f.link.LinkChanges();
    f.window.menus.clear();
    // Without NDEBUG the statement runs in a child process that must die with this message, so the
    // link here is never touched and the checks below hold by themselves. With NDEBUG it runs in
    // this process, and then the false result and those checks are what prove the refusal.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(c.move(f.link)), "table does not allow");
    EXPECT_EQ(f.link.State(), before);
    EXPECT_EQ(f.link.LinkChanges(), changes);
    EXPECT_TRUE(f.window.menus.empty());
  }
}

}  // namespace
}  // namespace tavik::test
