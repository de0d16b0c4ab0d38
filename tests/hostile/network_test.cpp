// What a peer sends is held only up to a bound: a stream of records while
// the opponent's pass notice is open, in either role, is read and shown as
// it comes, and what callers that are refused send is never read. A caller that resets
// at once never becomes an opponent without an address, and a pass that came
// with the reset leaves no notice open over the idle window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e_script.h"
#include "fake_steady_clock.h"
#include "net/network.h"
#include "network_attacks.h"
#include "platform/qt_notices.h"
#include "text/cp1250.h"

namespace tavik::test {
namespace {

// What the program's memory may grow by while an attack runs: the bounded
// read buffers are small beside it; the rest is the sanitizer's quarantine of
// freed memory (kept at 8 MiB) and the allocator's own slack.
constexpr std::uint64_t kMemoryGrowthBound = 16u << 20;

// Records sent after the first part of a stream: a long burst.
constexpr int kTailRecords = 32768;


// The peer passes and then streams while the program's player leaves the
// pass notice open: the program goes on reading meanwhile, so the peer gets
// more through than the system could hold for it, each chat line is shown in
// order while the notice is still open, and the program's memory hardly
// grows. The pass is counted only when the notice closes.
TEST(HostileNetwork, AStreamWhileThePassNoticeIsOpenIsShownAtOnce) {
  // As the caller the program, black, moves first; then the peer may pass.
  AttackInBothRoles([&](ProgramUnderAttack& program, RawPeer& peer, Role) {
    TavikApp& app = program.App();
    const std::uint64_t bound = HeldBackBound();
    RecordStream stream(peer, 2 * bound, kTailRecords);
    PeakMemory memory;
    bool released = false;
    program.Driver().Hold(&app.Window(), e2e::ModalKind::MessageBox, [&] { return released; }, 600000);
    e2e::Script script;
    script.Then([&] { return app.Notices().OpenBox() != nullptr; }, [&] { stream.Start(); });
    ASSERT_TRUE(peer.SendRecord("*"));
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          memory.Sample();
          return script.Done() && stream.Done() && StreamEndShown(app);
        },
        600000));
    ASSERT_TRUE(stream.Join());

    // All of it came while the notice was open, and it still is.
    ASSERT_NE(app.Notices().OpenBox(), nullptr);
    EXPECT_EQ(app.Notices().OpenBox()->windowTitle(), QStringLiteral("Przeciwnik pasuje"));
    EXPECT_GT(stream.Pushed(), bound) << "the peer was held back";
    EXPECT_LT(memory.Growth(), kMemoryGrowthBound) << "pushed " << stream.Pushed() << " bytes";
    // Every chat line of the stream, in order, up to the last one sent.
    const ChatNumbers chat = ReadChatNumbers(app);
    ASSERT_FALSE(chat.numbers.empty());
    EXPECT_TRUE(chat.ended);
    EXPECT_EQ(chat.numbers.back(), stream.LastChat());
    for (std::size_t k = 1; k < chat.numbers.size(); ++k) {
      ASSERT_EQ(chat.numbers[k], chat.numbers[k - 1] + 1) << "a record lost or out of order at line " << k;
    }
    EXPECT_EQ(app.Logic().game.History().Passes(), 0) << "the pass counted before its notice closed";
    // The pass is counted when the notice closes; the link goes on.
    released = true;
    ASSERT_TRUE(e2e::WaitUntil([&] { return app.Notices().OpenBox() == nullptr; }, 30000));
    EXPECT_TRUE(e2e::IsLinked(app));
    EXPECT_EQ(app.Logic().game.History().Passes(), 1);
    const auto boxes = program.Driver().AnsweredFor(&app.Window(), e2e::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Przeciwnik pasuje"));
  });
}

// A game of many positions restored by the peer, and a record right after
// its end, arrive whole through the bounded read buffer, in either role: the
// transfer's single bytes and snapshots are read as they come.
TEST(HostileNetwork, ARestoredGameOfManyPositionsArrivesWhole) {
  constexpr int kPositions = 3000;
  const std::vector<PositionSnapshot> history = WanderingStone(kPositions);
  AttackInBothRoles([&](ProgramUnderAttack& program, RawPeer& peer, Role) {
    TavikApp& app = program.App();
    Program& logic = app.Logic();
    std::atomic<bool> sent{false};
    std::thread restore([&] {
      sent = RestoreGameByPeer(peer, 0, 9, history) && peer.SendRecord("&koniec");
    });
    const bool arrived = e2e::WaitUntil([&] { return StreamEndShown(app); }, 300000);
    restore.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(logic.network.InTransfer());
    ASSERT_EQ(logic.game.History().Size(), history.size());
    EXPECT_TRUE(logic.game.History().Positions() == history) << "a position came through altered";
    EXPECT_TRUE(e2e::IsLinked(app));
  });
}

// A game goes on while hundreds of callers are refused, each sending
// megabytes of records that would change the game: none gets more into the
// program than its system's first receive buffer takes, nothing of theirs
// changes the game, the program's memory hardly grows, and each is told it
// is refused. The program's clock jumps a second at each look, so that every
// caller is answered, as at most ten a second are: those are the ones it
// writes to while they send.
TEST(HostileNetwork, RefusedCallersAreNotRead) {
  constexpr int kCallers = 300;
  constexpr int kAtOnce = 10;
  constexpr std::size_t kBytesEach = 4u << 20;
  // A second later at every look: the program answers every refused caller,
  // as it answers ten a second.
  FakeSteadyClock clock;
  clock.stepEachLook = kRefusalWindowMs;
  ProgramUnderAttack program(&clock);
  RawPeer opponent;
  ASSERT_TRUE(program.Link(opponent));
  TavikApp& app = program.App();
  // The name from the reverse lookup is in the status bar before the count
  // starts.
  const QString status = QStringLiteral("Otrzymano połączenie z ") + e2e::PeerNameFor(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(e2e::WaitUntil([&] { return app.Window().StatusPanel[1]->text() == status; }));
  // Callers that send nothing first: the threads, the sockets and the name
  // lookups of a refusal cost what they cost before the count starts.
  {
    PeakMemory unused;
    RefusedCallers warmUp(program.Port(), kAtOnce * 3, kAtOnce, 0, "", unused);
    ASSERT_TRUE(e2e::WaitUntil([&] { return warmUp.Done(); }, 600000));
  }
  PeakMemory memory;
  for (const std::string text : {"&hej", "!T", "*"}) {
    SCOPED_TRACE(text);
    RefusedCallers callers(program.Port(), kCallers / 3, kAtOnce, kBytesEach, text, memory);
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          memory.Sample();
          return callers.Done();
        },
        600000));
    EXPECT_EQ(callers.ToldRefused(), kCallers / 3);
    EXPECT_LE(callers.MostDelivered(), RefusedCallerBound()) << "a refused caller was read";
  }
  EXPECT_LT(memory.Growth(), kMemoryGrowthBound);
  // The game, the chat and the status bar are as they were.
  EXPECT_TRUE(e2e::IsLinked(app));
  EXPECT_EQ(app.Logic().game.Board().Size(), 9);
  EXPECT_EQ(app.Logic().game.History().Passes(), 0);
  EXPECT_TRUE(app.Window().Memo->toPlainText().isEmpty());
  EXPECT_EQ(app.Window().StatusPanel[1]->text(), status);
  EXPECT_TRUE(program.Driver().Answered().empty());
  // The opponent is still heard.
  ASSERT_TRUE(opponent.SendRecord("&dalej"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return app.Window().Memo->toPlainText() == QStringLiteral("Przeciwnik> dalej"); }));
}

// A flood of callers while a game is on, twenty at a time, each waiting for
// the program's words: at most ten a second are told they are refused, the
// others are closed at once without a word, every caller is done with, and
// the game and its opponent go on untouched. The bound is counted against
// the whole time of the flood as the callers saw it: ten answers for each
// second begun.
TEST(HostileNetwork, AFloodOfCallersWhileLinkedIsAnsweredTenASecond) {
  constexpr int kCallers = 3000;
  constexpr int kAtOnce = 20;
  ProgramUnderAttack program;
  RawPeer opponent;
  ASSERT_TRUE(program.Link(opponent));
  TavikApp& app = program.App();
  // The name from the reverse lookup is in the status bar before the flood.
  const QString status = QStringLiteral("Otrzymano połączenie z ") + e2e::PeerNameFor(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(e2e::WaitUntil([&] { return app.Window().StatusPanel[1]->text() == status; }));
  PeakMemory memory;
  const auto start = std::chrono::steady_clock::now();
  RefusedCallers flood(program.Port(), kCallers, kAtOnce, 0, "", memory);
  ASSERT_TRUE(e2e::WaitUntil([&] { return flood.Done(); }, 600000));
  const auto end = std::chrono::steady_clock::now();
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();

  EXPECT_EQ(flood.Finished(), kCallers) << "a caller was left waiting";
  const int told = flood.ToldRefused();
  const std::int64_t bound = kMaxAnsweredRefusals * (elapsedMs / kRefusalWindowMs + 1);
  EXPECT_GE(told, 1) << "nobody was told";
  EXPECT_LE(told, bound) << "in " << elapsedMs << " ms";
  // The most answers the callers saw within one second, for the figures.
  std::vector<std::chrono::steady_clock::time_point> at = flood.ToldAt();
  std::sort(at.begin(), at.end());
  std::size_t most = 0;
  for (std::size_t i = 0, j = 0; i < at.size(); ++i) {
    while (j < at.size() && at[j] - at[i] < std::chrono::milliseconds(kRefusalWindowMs)) ++j;
    most = std::max(most, j - i);
  }
  std::printf("%d callers in %lld ms: %d told, %d closed at once, at most %zu told within a second\n", kCallers,
              static_cast<long long>(elapsedMs), told, kCallers - told, most);

  EXPECT_TRUE(e2e::IsLinked(app));
  EXPECT_EQ(app.Window().StatusPanel[1]->text(), status);
  EXPECT_TRUE(app.Window().Memo->toPlainText().isEmpty());
  EXPECT_TRUE(program.Driver().Answered().empty());
  ASSERT_TRUE(opponent.SendRecord("&dalej"));
  EXPECT_TRUE(e2e::WaitUntil([&] { return app.Window().Memo->toPlainText() == QStringLiteral("Przeciwnik> dalej"); }));
}

// Callers that connect and reset at once (SO_LINGER 0), with a pass record
// or without, before the program has taken them or just after its greeting.
// After each, a real caller links as ever: its accept comes after the reset
// caller's, so by then the program has dealt with that one. None becomes the
// opponent without an address, and a pass read with the reset leaves no
// notice open once the link has ended (the person at the program never
// answers one).
TEST(HostileNetwork, CallersThatResetAtOnceLeaveNothingBehind) {
  struct Row {
    const char* name;
    bool pass;
    bool afterGreeting;
  };
  const std::vector<Row> rows = {
      {"connects and resets", false, false},
      {"sends a pass and resets", true, false},
      {"is greeted, then sends a pass and resets", true, true},
  };
  constexpr int kRepeats = 10;
  ProgramUnderAttack program;
  TavikApp& app = program.App();
  TForma& window = app.Window();
  // A notice left open is answered after half a minute, and then counted.
  program.Driver().Hold(&window, e2e::ModalKind::MessageBox, [] { return false; }, 30000);
  const QString linkedPrefix = QStringLiteral("Otrzymano połączenie z ");
  const QString endedPrefix = QStringLiteral("Rozłączono z ");
  auto accepting = [&] {
    if (!app.Logic().link.ServerAccepting()) window.Oczenapo->trigger();
    return app.Logic().link.ServerAccepting();
  };
  auto idleWithNothingOpen = [&] { return e2e::IsIdle(app) && app.Notices().OpenBox() == nullptr; };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (int i = 0; i < kRepeats; ++i) {
      ASSERT_TRUE(accepting());
      RawPeer caller;
      if (row.afterGreeting) {
        ASSERT_TRUE(program.Link(caller));
      } else {
        ASSERT_TRUE(caller.Connect(program.Port()));
      }
      if (row.pass) {
        ASSERT_TRUE(caller.SendRecord("*"));
      }
      caller.Reset();
      if (row.afterGreeting) {
        ASSERT_TRUE(e2e::WaitUntil(idleWithNothingOpen, 60000));
        EXPECT_TRUE(program.Driver().Answered().empty()) << "a notice stayed open over the idle window";
        EXPECT_NE(window.StatusPanel[1]->text(), endedPrefix);
        ASSERT_TRUE(accepting());
      }

      RawPeer next;
      ASSERT_TRUE(program.Link(next)) << "the next caller was not taken";
      EXPECT_EQ(window.IP->text(), QStringLiteral("IP 127.0.0.1"));
      EXPECT_TRUE(window.StatusPanel[1]->text().startsWith(linkedPrefix));
      EXPECT_GT(window.StatusPanel[1]->text().size(), linkedPrefix.size()) << "linked with no name";
      EXPECT_EQ(app.Notices().OpenBox(), nullptr);
      next.Close();
      ASSERT_TRUE(e2e::WaitUntil(idleWithNothingOpen, 60000));
    }
  }
  EXPECT_TRUE(program.Driver().Answered().empty()) << "a notice waited for an answer";
}

}  // namespace
}  // namespace tavik::test
