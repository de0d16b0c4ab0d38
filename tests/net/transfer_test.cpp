#include <gtest/gtest.h>

#include "logic_side.h"
#include "net/record.h"
#include "net/transfer.h"
#include "text/cp1250.h"

namespace tavik::test {
namespace {

using Side = LogicSide;

// Two sides joined: the server side A and the client side B. Bytes written on
// one end arrive at the other when the test pumps them.
struct LinkedPair {
  Side a, b;
  FakeConnection* aConn = nullptr;  // A's end: the opponent connection
  FakeConnection* bConn = nullptr;  // B's end: Sock's connection
  FakeConnection serverEnd{1, "10.0.0.2", "b.example"};
  std::string sentByA, sentByB;  // every byte that crossed, in order

  LinkedPair() {
    b.net.PoczzClick();
    bConn = &b.clients.created.at(0)->conn;
    a.net.OczenapoClick();
    a.server.open[1] = &serverEnd;
    aConn = &serverEnd;
    a.net.ServClientActive(serverEnd);
    Pump();
  }
  // Delivers one batch in each direction; true when anything moved.
  bool Step() {
    bool moved = false;
    if (!aConn->written.empty()) {
      sentByA += aConn->written;
      bConn->Arrive(aConn->written);
      aConn->written.clear();
      b.net.SockDataAvailable();
      moved = true;
    }
    if (!bConn->written.empty()) {
      sentByB += bConn->written;
      aConn->Arrive(bConn->written);
      bConn->written.clear();
      a.net.ServDataAvailable(*aConn);
      moved = true;
    }
    return moved;
  }
  void Pump() {
    for (int i = 0; i < 100000 && Step(); ++i) {
    }
  }
};

// A history of n entries from real moves on a 9 x 9 board, ending in the
// given number of passes.
std::vector<PositionSnapshot> MakeHistory(int moves, int passes, int size = 9) {
  FakePorts ports;
  Board board(ports.Ports());
  board.BoardSize = static_cast<std::uint8_t>(size);
  board.NewGame();
  std::uint8_t c = 1;
  for (int i = 0; i < moves; ++i) {
    const int x = (i * 7) % size, y = (i * 3 + i / size) % size;
    if (board.BoardGrid.At(x, y) == 0 && board.CheckMove(x, y, c)) board.PlayMove(x, y, c);
    else board.PositionHistory.push_back(board.PositionHistory.empty() ? PositionSnapshot{} : board.PositionHistory.back());
    c = static_cast<std::uint8_t>(3 - c);
  }
  for (int i = 0; i < passes; ++i)
    board.PositionHistory.push_back(board.PositionHistory.empty() ? PositionSnapshot{} : board.PositionHistory.back());
  return board.PositionHistory;
}

// The sender's side of a restore: history, colour and size from a "file".
void Restore(Side& s, const std::vector<PositionSnapshot>& history, std::uint8_t colour, std::uint8_t size) {
  s.board.PositionHistory = history;
  s.match.LocalColour = colour;
  s.board.BoardSize = size;
  s.transfer.StartSending();
}

TEST(Transfer, PassesAtTheEndOfAHistory) {
  PositionSnapshot stone{};
  stone[0] = 1;
  PositionSnapshot other{};
  other[0] = 2;
  const PositionSnapshot zero{};
  struct Case {
    const char* what;
    std::vector<PositionSnapshot> history;
    int passes;
  };
  std::vector<PositionSnapshot> longGame = MakeHistory(300, 2);
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"one pass", {zero}, 1},
      {"one stone", {stone}, 0},
      {"two passes on an empty board", {zero, zero}, 2},
      {"a stone then a pass", {stone, stone}, 1},
      {"a stone then two passes", {stone, stone, stone}, 2},
      {"a pass then a stone", {zero, stone}, 0},
      {"two different positions", {stone, other}, 0},
      {"a long game ending in two passes", longGame, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(PassesAtEnd(c.history), c.passes) << c.what;
  EXPECT_GT(longGame.size(), 300u);
}

TEST(Transfer, ThreeEntriesInLockStep) {
  LinkedPair p;
  const auto history = MakeHistory(3, 0);
  ASSERT_EQ(history.size(), 3u);
  p.b.rules.archivesStarted = 0;
  p.sentByA.clear();
  p.sentByB.clear();
  Restore(p.a, history, 0, 9);
  p.Pump();
  const std::string& fromA = p.sentByA;
  const std::string& fromB = p.sentByB;
  ASSERT_EQ(fromA.size(), 256u + 300u + 1u);
  const MessageRecord start = BuildRecord("+09");
  EXPECT_EQ(fromA.substr(0, 256), std::string(reinterpret_cast<const char*>(start.data()), 256));
  EXPECT_EQ(fromA.back(), '=');
  EXPECT_EQ(fromB, "....");
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->board.PositionHistory, history);
    EXPECT_FALSE(s->net.TransferMode);
    EXPECT_FALSE(s->dialog.running);
    EXPECT_TRUE(s->dialog.visible);  // stays open until the user closes it
  }
  EXPECT_EQ(p.b.rules.archivesStarted, 1);
  EXPECT_EQ(p.b.rules.recorded, history);
  EXPECT_EQ(p.b.match.LocalColour, 1);
  // Three entries: white to move.
  EXPECT_FALSE(p.a.match.MyTurn());
  EXPECT_TRUE(p.b.match.MyTurn());
  EXPECT_EQ(Diagram(p.a.board), Diagram(p.b.board));
}

TEST(Transfer, WhiteGameOnThirteenRestoredByTheConnectingSide) {
  LinkedPair p;
  const auto history = MakeHistory(5, 0, 13);
  ASSERT_EQ(history.size(), 5u);
  Restore(p.b, history, 1, 13);  // the client restores a game it played as white
  p.Pump();
  EXPECT_EQ(p.b.match.LocalColour, 1);
  EXPECT_EQ(p.a.match.LocalColour, 0);
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->board.BoardGrid.Size(), 13);
    EXPECT_EQ(s->board.PositionHistory.size(), 5u);
    EXPECT_EQ(s->rules.calls.back().op, "point");  // stones drawn after the board
  }
  // Five entries: white to move, so only the sender's own box is ticked.
  EXPECT_TRUE(p.b.match.MyTurn());
  EXPECT_TRUE(p.b.window.czJa);
  EXPECT_FALSE(p.b.window.czOn);
  EXPECT_FALSE(p.a.window.czJa);
  EXPECT_TRUE(p.a.window.czOn);
  EXPECT_EQ(p.a.window.szJa, 1);
  EXPECT_EQ(p.b.window.szJa, 2);
  // Both mark the stone of the last move.
  EXPECT_EQ(p.a.board.LastMove, p.b.board.LastMove);
  EXPECT_GE(p.a.board.LastMove.x, 0);
}

TEST(Transfer, FinishedGameArrivesEnded) {
  LinkedPair p;
  const auto history = MakeHistory(1, 2);  // one black stone owns the board
  Restore(p.a, history, 0, 9);
  p.Pump();
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->board.PassCount, 2);
    EXPECT_FALSE(s->window.czJa);
    EXPECT_FALSE(s->window.czOn);
    ASSERT_EQ(s->window.filled.size(), 1u);  // scored, the areas marked
    EXPECT_EQ(s->window.summariesShown, 0);  // but not shown
    bool shaded = false;
    for (const auto& call : s->rules.calls) shaded |= call.op == "cell" || call.op == "half";
    EXPECT_TRUE(shaded);
  }
  p.a.match.ImageMouseDown(80, 55);
  EXPECT_EQ(p.a.window.summariesShown, 1);
}

TEST(Transfer, ChatSentJustBeforeTheStartDoesNotStallIt) {
  LinkedPair p;
  const auto history = MakeHistory(4, 0);
  Restore(p.a, history, 0, 9);
  // B's chat line goes out before B has seen the transfer start.
  EXPECT_TRUE(p.b.net.Button1Click(Cp1250("już idę")));
  p.Pump();
  EXPECT_EQ(p.a.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> już idę")}));
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->board.PositionHistory, history);
    EXPECT_FALSE(s->net.TransferMode);
  }
}

TEST(Transfer, ChatRecordArrivingInPiecesBeforeTheFirstNext) {
  LinkedPair p;
  const auto history = MakeHistory(2, 0);
  Restore(p.a, history, 0, 9);
  // A whole chat record, then the "." of the receiver, arriving 100 bytes
  // at a time on the sender's side.
  const MessageRecord chat = BuildRecord("&hej");
  std::string bytes(reinterpret_cast<const char*>(chat.data()), chat.size());
  bytes += '.';
  p.aConn->written.clear();  // the start record
  for (std::size_t i = 0; i < bytes.size(); i += 100) {
    p.aConn->Arrive(bytes.substr(i, 100));
    p.a.net.ServDataAvailable(*p.aConn);
  }
  EXPECT_EQ(p.a.window.memo.size(), 1u);
  EXPECT_EQ(p.aConn->written, std::string(reinterpret_cast<const char*>(history[0].data()), 100));
}

TEST(Transfer, LinkDroppedAfterEachUnitLeavesThatSideIdle) {
  const auto history = MakeHistory(3, 0);
  for (int drop = 0; drop <= 8; ++drop) {
    for (bool dropOnSender : {true, false}) {
      LinkedPair p;
      Restore(p.a, history, 0, 9);
      for (int i = 0; i < drop; ++i) p.Step();
      Side& side = dropOnSender ? p.a : p.b;
      if (dropOnSender) p.a.net.ServClientRemoved(*p.aConn);
      else p.b.net.SockClose();
      EXPECT_EQ(side.link.State(), ConnectionState::Idle) << drop;
      EXPECT_FALSE(side.net.TransferMode) << drop;
      EXPECT_FALSE(side.dialog.visible) << drop;
      EXPECT_EQ(side.board.BoardGrid.Size(), 0) << drop;
      // Whatever still arrives on the dead link is not read as a transfer.
      side.net.SendRecord(".");
    }
  }
}

TEST(Transfer, BrokenSnapshotEndsTheLink) {
  struct Case {
    const char* what;
    int byte;
    std::uint8_t value;
  };
  const std::vector<Case> cases = {{"value 3", 0, 0x03}, {"stone off a 9 x 9 board", 45, 0x01}};
  for (const Case& c : cases) {
    LinkedPair p;
    auto history = MakeHistory(3, 0);
    history[1][c.byte] = c.value;
    Restore(p.a, history, 0, 9);
    p.Pump();
    EXPECT_EQ(p.bConn->closes, 1) << c.what;
    EXPECT_EQ(p.b.board.PositionHistory.size(), 1u) << c.what;  // only the good entry before it
    p.b.net.SockClose();
    EXPECT_EQ(p.b.link.State(), ConnectionState::Idle) << c.what;
    EXPECT_EQ(p.b.board.BoardGrid.Size(), 0) << c.what;
    EXPECT_FALSE(p.b.dialog.visible) << c.what;
  }
}

TEST(Transfer, ClosingTheDialogWhileItRunsEndsTheLink) {
  LinkedPair p;
  Restore(p.a, MakeHistory(3, 0), 0, 9);
  p.Step();  // the start record reaches B; nothing comes back yet
  EXPECT_TRUE(p.b.transfer.DialogCloseRequested());
  EXPECT_EQ(p.bConn->closes, 1);
  EXPECT_TRUE(p.a.transfer.DialogCloseRequested());
  EXPECT_EQ(p.aConn->closes, 1);
  // After the transfer the dialog simply closes.
  LinkedPair q;
  Restore(q.a, MakeHistory(2, 0), 0, 9);
  q.Pump();
  EXPECT_TRUE(q.a.transfer.DialogCloseRequested());
  EXPECT_EQ(q.aConn->closes, 0);
}

TEST(Transfer, EmptyHistoryEndsWithTheInternalError) {
  LinkedPair p;
  Restore(p.a, {}, 0, 9);
  p.Pump();
  for (Side* s : {&p.a, &p.b}) {
    ASSERT_EQ(s->rules.errors.size(), 1u);
    EXPECT_EQ(s->rules.errors[0], Cp1250("Błąd wewnętrzny HistLenEkualZiro"));
    EXPECT_FALSE(s->net.TransferMode);
  }
}

TEST(Transfer, SecondTransferInTheSameRun) {
  LinkedPair p;
  Restore(p.a, MakeHistory(2, 0), 0, 9);
  p.Pump();
  Restore(p.a, MakeHistory(4, 0), 0, 9);
  EXPECT_TRUE(p.a.dialog.running);
  EXPECT_EQ(p.a.dialog.shown, 2);
  p.Pump();
  EXPECT_EQ(p.b.board.PositionHistory.size(), 4u);
  EXPECT_FALSE(p.b.dialog.running);
}

TEST(Transfer, StrayBytesFromAHostileReceiverChangeNothing) {
  LinkedPair p;
  const auto history = MakeHistory(3, 0);
  Restore(p.a, history, 0, 9);
  // A receiver that answers with a snapshot instead of "." gets nothing.
  p.aConn->written.clear();
  p.aConn->Arrive(std::string(100, ''));
  p.a.net.ServDataAvailable(*p.aConn);
  EXPECT_TRUE(p.aConn->written.empty());
  EXPECT_EQ(p.a.board.PositionHistory, history);
  EXPECT_TRUE(p.a.net.TransferMode);
}

}  // namespace
}  // namespace tavik::test
