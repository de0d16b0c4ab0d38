#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "logic_side.h"
#include "net/extensions.h"
#include "net/transfer.h"
#include "text/cp1250.h"
#include "wire/codec.h"
#include "wire/record.h"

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
  std::size_t chunk = 0;         // each batch arrives in pieces of this size; 0: whole
  std::optional<Extensions> extA, extB;  // both or neither: announcing copies

  explicit LinkedPair(bool announcing = false) {
    if (announcing) {
      extA.emplace(a.game, a.match, a.link, a.net, a.transfer, ExtensionPorts{&a.rules});
      extB.emplace(b.game, b.match, b.link, b.net, b.transfer, ExtensionPorts{&b.rules});
    }
    b.net.ConnectToHost();
    bConn = &b.clients.created.at(0)->conn;
    a.net.ToggleWaiting();
    a.server.open[1] = &serverEnd;
    aConn = &serverEnd;
    a.net.OnCallerAccepted(serverEnd);
    Pump();
  }
  // Delivers one batch in each direction; true when anything moved.
  bool Step() {
    bool moved = false;
    if (!aConn->written.empty()) {
      const std::string batch = std::exchange(aConn->written, {});
      sentByA += batch;
      for (const std::string& piece : Pieces(batch)) {
        bConn->Arrive(piece);
        b.net.OnServerData();
      }
      moved = true;
    }
    if (!bConn->written.empty()) {
      const std::string batch = std::exchange(bConn->written, {});
      sentByB += batch;
      for (const std::string& piece : Pieces(batch)) {
        aConn->Arrive(piece);
        a.net.OnCallerData(*aConn);
      }
      moved = true;
    }
    return moved;
  }
  std::vector<std::string> Pieces(const std::string& batch) const {
    if (chunk == 0) return {batch};
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < batch.size(); i += chunk) pieces.push_back(batch.substr(i, chunk));
    return pieces;
  }
  void Pump() {
    for (int i = 0; i < 100000 && Step(); ++i) {
    }
  }
  // The turn made the restoring side's, as after the other side's turn: a
  // restore is made on the restorer's own turn, and a transfer start that
  // comes on the receiver's own turn ends the link.
  void TurnTo(Side& restorer) {
    Side& other = &restorer == &a ? b : a;
    other.match.SetTurn(false);
    restorer.match.SetTurn(true);
  }
};

// A history of n entries from real moves on a 9 x 9 board, ending in the
// given number of passes.
std::vector<PositionSnapshot> MakeHistory(int moves, int passes, int size = 9) {
  // A board and its history rather than a game: passes in the middle end
  // nothing here, and play goes on after them.
  Board board;
  board.Reset(size);
  GameHistory history;
  Stone c = Stone::Black;
  for (int i = 0; i < moves; ++i) {
    const Point p{(i * 7) % size, (i * 3 + i / size) % size};
    std::uint64_t h = 0;
    if (board.At(p) == Stone::Empty && board.Check(p, c, &h) == MoveVerdict::Legal &&
        !history.Contains(h, board.After(p, c))) {
      board.Play(p, c);
      history.RecordMove(board.Snapshot(), p);
    } else {
      history.RecordPass();
    }
    c = Opposite(c);
  }
  for (int i = 0; i < passes; ++i) history.RecordPass();
  return history.Positions();
}

// The sender's side of a restore: history, colour and size from a "file".
void Restore(Side& s, const std::vector<PositionSnapshot>& history, std::uint8_t colour, std::uint8_t size) {
  s.match.BeginAdopting(size, *ColourFromByte(colour));
  s.match.AdoptPositions(history);
  s.transfer.StartSending();
}

std::string Bytes(const PositionSnapshot& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

std::string Bytes(const std::vector<PositionSnapshot>& entries) {
  std::string bytes;
  for (const PositionSnapshot& s : entries) bytes += Bytes(s);
  return bytes;
}

// The board that the last entry of a history shows.
std::vector<std::string> DiagramOf(const PositionSnapshot& s, int size) {
  Board board;
  board.Reset(size);
  board.SetPosition(s);
  return Diagram(board);
}

// A connection that can find the link gone inside a write, as a real socket
// does when the system refuses the bytes: the end comes before the write
// returns.
struct EndingConnection : FakeConnection {
  using FakeConnection::FakeConnection;
  int writes = 0;
  int endAtWrite = 0;  // the write, counted from 1, inside which onEnd runs; 0: none
  std::function<void()> onEnd;
  void Write(const std::uint8_t* data, std::size_t n) override {
    FakeConnection::Write(data, n);
    if (++writes == endAtWrite && onEnd) onEnd();
  }
};

// One side linked as server to a peer whose bytes the test hands over in
// arrivals cut where it chooses.
struct HandFed : Side {
  EndingConnection peer{1, "10.0.0.2", "b.example"};
  std::optional<Extensions> extensions;  // an announcing copy's
  explicit HandFed(bool announcing = false) {
    if (announcing) extensions.emplace(game, match, link, net, transfer, ExtensionPorts{&rules});
    net.ToggleWaiting();
    server.open[1] = &peer;
    net.OnCallerAccepted(peer);
    peer.written.clear();  // the greeting
  }
  void Arrive(const std::string& bytes) {
    peer.Arrive(bytes);
    net.OnCallerData(peer);
    transferNotices.RunLeftOpen();
  }
  void ArriveAll(const std::vector<std::string>& arrivals) {
    for (const std::string& bytes : arrivals) Arrive(bytes);
  }
};

// A receiver whose sender played black on 9 x 9: it has written its first ".".
struct Receiver : HandFed {
  Receiver() { Arrive(RecordBytes("+09")); }
};

// A sender with a restored history whose start record has gone out.
struct Sender : HandFed {
  explicit Sender(const std::vector<PositionSnapshot>& history) {
    Restore(*this, history, 0, 9);
    peer.written.clear();
  }
};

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
      // A pass repeats the entry before it; only the entries before the last
      // are counted, so the first of a run of empty boards is not.
      {"two passes on an empty board", {zero, zero}, 1},
      {"three passes on an empty board", {zero, zero, zero}, 2},
      {"four passes on an empty board", {zero, zero, zero, zero}, 3},
      {"an emptied board, then a pass", {stone, zero, zero}, 1},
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
  p.TurnTo(p.a);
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
    EXPECT_EQ(s->game.History().Positions(), history);
    EXPECT_FALSE(s->net.InTransfer());
    EXPECT_FALSE(s->dialog.running);
    EXPECT_TRUE(s->dialog.visible);  // stays open until the user closes it
  }
  EXPECT_EQ(p.b.rules.archivesStarted, 1);
  EXPECT_EQ(p.b.rules.recorded, history);
  EXPECT_EQ(ColourByte(p.b.match.LocalColour()), 1);
  // Three entries: white to move.
  EXPECT_FALSE(p.a.match.MyTurn());
  EXPECT_TRUE(p.b.match.MyTurn());
  EXPECT_EQ(Diagram(p.a.game), Diagram(p.b.game));
}

TEST(Transfer, WhiteGameOnThirteenRestoredByTheConnectingSide) {
  LinkedPair p;
  const auto history = MakeHistory(5, 0, 13);
  ASSERT_EQ(history.size(), 5u);
  Restore(p.b, history, 1, 13);  // the client restores a game it played as white
  p.Pump();
  EXPECT_EQ(ColourByte(p.b.match.LocalColour()), 1);
  EXPECT_EQ(ColourByte(p.a.match.LocalColour()), 0);
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->game.Board().Size(), 13);
    EXPECT_EQ(s->game.History().Size(), 5u);
    EXPECT_EQ(s->rules.calls.back().op, "point");  // stones drawn after the board
  }
  // Five entries: white to move, so only the sender's own box is ticked.
  EXPECT_TRUE(p.b.match.MyTurn());
  EXPECT_TRUE(p.b.window.czJa);
  EXPECT_FALSE(p.b.window.czOn);
  EXPECT_FALSE(p.a.window.czJa);
  EXPECT_TRUE(p.a.window.czOn);
  EXPECT_EQ(StoneValue(p.a.window.szJa), 1);
  EXPECT_EQ(StoneValue(p.b.window.szJa), 2);
  // Both mark the stone of the last move.
  EXPECT_EQ(p.a.game.LastMove(), p.b.game.LastMove());
  EXPECT_GE(p.a.game.LastMove().x, 0);
}

TEST(Transfer, FinishedGameArrivesEnded) {
  LinkedPair p;
  const auto history = MakeHistory(1, 2);  // one black stone owns the board
  p.TurnTo(p.a);
  Restore(p.a, history, 0, 9);
  p.Pump();
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->game.History().Passes(), 2);
    EXPECT_FALSE(s->window.czJa);
    EXPECT_FALSE(s->window.czOn);
    ASSERT_EQ(s->window.filled.size(), 1u);  // scored, the areas marked
    EXPECT_EQ(s->window.summariesShown, 0);  // but not shown
    bool shaded = false;
    for (const auto& call : s->rules.calls) shaded |= call.op == "cell" || call.op == "half";
    EXPECT_TRUE(shaded);
  }
  p.a.match.BoardClick(Point{0, 0});
  EXPECT_EQ(p.a.window.summariesShown, 1);
}

TEST(Transfer, ChatSentJustBeforeTheStartDoesNotStallIt) {
  LinkedPair p;
  const auto history = MakeHistory(4, 0);
  p.TurnTo(p.a);
  Restore(p.a, history, 0, 9);
  // B's chat line goes out before B has seen the transfer start.
  EXPECT_TRUE(p.b.net.SendChat(Cp1250("już idę")));
  p.Pump();
  EXPECT_EQ(p.a.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> już idę")}));
  for (Side* s : {&p.a, &p.b}) {
    EXPECT_EQ(s->game.History().Positions(), history);
    EXPECT_FALSE(s->net.InTransfer());
  }
}

TEST(Transfer, ChatRecordArrivingInPiecesBeforeTheFirstNext) {
  LinkedPair p;
  const auto history = MakeHistory(2, 0);
  p.TurnTo(p.a);
  Restore(p.a, history, 0, 9);
  // A whole chat record, then the "." of the receiver, arriving 100 bytes
  // at a time on the sender's side.
  const MessageRecord chat = BuildRecord("&hej");
  std::string bytes(reinterpret_cast<const char*>(chat.data()), chat.size());
  bytes += '.';
  p.aConn->written.clear();  // the start record
  for (std::size_t i = 0; i < bytes.size(); i += 100) {
    p.aConn->Arrive(bytes.substr(i, 100));
    p.a.net.OnCallerData(*p.aConn);
  }
  EXPECT_EQ(p.a.window.memo.size(), 1u);
  EXPECT_EQ(p.aConn->written, std::string(reinterpret_cast<const char*>(history[0].data()), 100));
}

TEST(Transfer, LinkDroppedAfterEachUnitLeavesThatSideIdle) {
  const auto history = MakeHistory(3, 0);
  for (int drop = 0; drop <= 8; ++drop) {
    for (bool dropOnSender : {true, false}) {
      LinkedPair p;
      p.TurnTo(p.a);
      Restore(p.a, history, 0, 9);
      for (int i = 0; i < drop; ++i) p.Step();
      Side& side = dropOnSender ? p.a : p.b;
      if (dropOnSender) p.a.net.OnCallerClosed(*p.aConn);
      else p.b.net.OnServerClosed();
      EXPECT_EQ(side.link.State(), kIdleLink) << drop;
      EXPECT_FALSE(side.net.InTransfer()) << drop;
      EXPECT_FALSE(side.dialog.visible) << drop;
      EXPECT_EQ(side.game.Board().Size(), 0) << drop;
      // Whatever still arrives on the dead link is not read as a transfer.
      side.net.Send(ParseRecord("."));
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
    p.TurnTo(p.a);
    Restore(p.a, history, 0, 9);
    p.Pump();
    EXPECT_EQ(p.bConn->closes, 1) << c.what;
    EXPECT_EQ(p.b.game.History().Size(), 1u) << c.what;  // only the good entry before it
    p.b.net.OnServerClosed();
    EXPECT_EQ(p.b.link.State(), kIdleLink) << c.what;
    EXPECT_EQ(p.b.game.Board().Size(), 0) << c.what;
    EXPECT_FALSE(p.b.dialog.visible) << c.what;
  }
}

TEST(Transfer, ClosingTheDialogWhileItRunsEndsTheLink) {
  LinkedPair p;
  p.TurnTo(p.a);
  Restore(p.a, MakeHistory(3, 0), 0, 9);
  p.Step();  // the start record reaches B; nothing comes back yet
  EXPECT_TRUE(p.b.transfer.DialogCloseRequested());
  EXPECT_EQ(p.bConn->closes, 1);
  EXPECT_TRUE(p.a.transfer.DialogCloseRequested());
  EXPECT_EQ(p.aConn->closes, 1);
  // After the transfer the dialog simply closes.
  LinkedPair q;
  q.TurnTo(q.a);
  Restore(q.a, MakeHistory(2, 0), 0, 9);
  q.Pump();
  EXPECT_TRUE(q.a.transfer.DialogCloseRequested());
  EXPECT_EQ(q.aConn->closes, 0);
}

// A broken unit ends the link as a failure, which the window is told of like
// the peer's end; closing the dialog is the player's own end, not told.
TEST(Transfer, LinkEndTellsTheOpponentSignalUnlessThePlayerClosedTheDialog) {
  {
    LinkedPair p;
    auto history = MakeHistory(3, 0);
    history[1][0] = 0x03;
    p.TurnTo(p.a);
    Restore(p.a, history, 0, 9);
    p.Pump();
    ASSERT_EQ(p.bConn->closes, 1);
    p.b.net.OnServerClosed();
    EXPECT_EQ(p.b.opponentActs.acts, 1);
  }
  {
    LinkedPair p;
    p.TurnTo(p.a);
    Restore(p.a, MakeHistory(3, 0), 0, 9);
    p.Step();
    EXPECT_TRUE(p.b.transfer.DialogCloseRequested());
    ASSERT_EQ(p.bConn->closes, 1);
    p.b.net.OnServerClosed();
    EXPECT_EQ(p.b.link.State(), kIdleLink);
    EXPECT_EQ(p.b.opponentActs.acts, 0);
  }
}

TEST(Transfer, EmptyHistoryEndsWithTheInternalErrorAndAnEmptyBoard) {
  LinkedPair p;
  // A game with stones before: after the box, neither board keeps them.
  p.TurnTo(p.a);
  Restore(p.a, MakeHistory(3, 0), 0, 9);
  p.Pump();
  ASSERT_EQ(p.b.game.History().Size(), 3u);
  p.TurnTo(p.a);
  Restore(p.a, {}, 0, 13);
  p.Pump();
  for (Side* s : {&p.a, &p.b}) {
    ASSERT_EQ(s->rules.errors.size(), 1u);
    EXPECT_EQ(s->rules.errors[0], Cp1250("Błąd wewnętrzny HistLenEkualZiro"));
    EXPECT_FALSE(s->net.InTransfer());
    // What is shown, the history and the turn agree: an empty board of the
    // transferred size, black to move.
    EXPECT_TRUE(s->game.History().Empty());
    ASSERT_EQ(s->game.Board().Size(), 13);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) EXPECT_EQ(StoneValue(s->game.Board().At(x, y)), 0);
    EXPECT_EQ(s->match.MyTurn(), ColourByte(s->match.LocalColour()) == 0);
  }
}

TEST(Transfer, SecondTransferInTheSameRun) {
  LinkedPair p;
  p.TurnTo(p.a);
  Restore(p.a, MakeHistory(2, 0), 0, 9);
  p.Pump();
  p.TurnTo(p.a);
  Restore(p.a, MakeHistory(4, 0), 0, 9);
  EXPECT_TRUE(p.a.dialog.running);
  EXPECT_EQ(p.a.dialog.shown, 2);
  p.Pump();
  EXPECT_EQ(p.b.game.History().Size(), 4u);
  EXPECT_FALSE(p.b.dialog.running);
}

TEST(Transfer, StrayBytesFromAHostileReceiverChangeNothing) {
  LinkedPair p;
  const auto history = MakeHistory(3, 0);
  p.TurnTo(p.a);
  Restore(p.a, history, 0, 9);
  // A receiver that answers with a snapshot instead of "." gets nothing.
  p.aConn->written.clear();
  p.aConn->Arrive(std::string(100, ''));
  p.a.net.OnCallerData(*p.aConn);
  EXPECT_TRUE(p.aConn->written.empty());
  EXPECT_EQ(p.a.game.History().Positions(), history);
  EXPECT_TRUE(p.a.net.InTransfer());
}

TEST(TransferFraming, ReceiverTakesASnapshotCutAtAnyPoint) {
  const auto history = MakeHistory(2, 0);
  for (std::size_t cut = 1; cut < kSnapshotBytes; ++cut) {
    Receiver r;
    ASSERT_EQ(r.peer.written, ".") << cut;
    for (std::size_t i = 0; i < history.size(); ++i) {
      const std::string unit = Bytes(history[i]);
      r.Arrive(unit.substr(0, cut));
      EXPECT_EQ(r.game.History().Size(), i) << "taken before it was whole, cut " << cut;
      EXPECT_EQ(r.peer.written, std::string(i + 1, '.')) << cut;
      r.Arrive(unit.substr(cut));
      EXPECT_EQ(r.peer.written, std::string(i + 2, '.')) << cut;
    }
    EXPECT_TRUE(r.net.InTransfer()) << cut;
    r.Arrive("=");
    EXPECT_EQ(r.game.History().Positions(), history) << cut;
    EXPECT_EQ(r.rules.recorded, history) << cut;
    EXPECT_EQ(r.peer.written, "...") << cut;
    EXPECT_FALSE(r.net.InTransfer()) << cut;
    EXPECT_FALSE(r.dialog.running) << cut;
    EXPECT_EQ(Diagram(r.game), DiagramOf(history.back(), 9)) << cut;
    EXPECT_FALSE(r.match.MyTurn()) << cut;  // two entries: black to move, and the receiver plays white
  }
}

TEST(TransferFraming, ReceiverUnitsGluedTogetherOrToRecords) {
  const auto history = MakeHistory(2, 0);
  const std::string s0 = Bytes(history[0]), s1 = Bytes(history[1]);
  const std::string chat = RecordBytes("&hej");
  struct Case {
    const char* what;
    std::vector<std::string> arrivals;
    std::size_t entries;
    std::string written;
    bool finished;
    std::vector<std::string> memo;
  };
  const std::vector<Case> cases = {
      {"each unit alone", {s0, s1, "="}, 2, "...", true, {}},
      {"the last snapshot and the end together", {s0, s1 + "="}, 2, "...", true, {}},
      {"every unit in one arrival", {s0 + s1 + "="}, 2, "...", true, {}},
      {"the end with a chat record after it", {s0, "=" + chat}, 1, "..", true, {Cp1250("Przeciwnik> hej")}},
      {"the last snapshot, the end and a chat record", {s0 + "=" + chat}, 1, "..", true,
       {Cp1250("Przeciwnik> hej")}},
      {"the end and half a record: the half waits", {s0, "=" + chat.substr(0, 128)}, 1, "..", true, {}},
      {"a next arriving at the receiver is consumed", {".", s0, ".", "="}, 1, "..", true, {}},
      {"a snapshot still on its way", {s0, s1.substr(0, 99)}, 1, "..", false, {}},
      {"the end before any snapshot", {"="}, 0, ".", true, {}},
  };
  for (const Case& c : cases) {
    Receiver r;
    r.ArriveAll(c.arrivals);
    EXPECT_EQ(r.game.History().Positions(), std::vector<PositionSnapshot>(history.begin(), history.begin() + static_cast<long>(c.entries)))
        << c.what;
    EXPECT_EQ(r.peer.written, c.written) << c.what;
    EXPECT_EQ(r.net.InTransfer(), !c.finished) << c.what;
    EXPECT_EQ(r.dialog.running, !c.finished) << c.what;
    EXPECT_EQ(r.window.memo, c.memo) << c.what;
    EXPECT_TRUE(r.link.IsLinked()) << c.what;
    EXPECT_EQ(r.link.State().role, LinkRole::Waiting) << c.what;
    if (c.finished && c.entries > 0) {
      EXPECT_EQ(Diagram(r.game), DiagramOf(history[c.entries - 1], 9)) << c.what;
    }
  }
}

TEST(TransferFraming, ReceiverHandsTheRecordAfterTheEndBackAtAnyCut) {
  const auto history = MakeHistory(1, 0);
  const std::string record = RecordBytes("&dalej");
  for (std::size_t cut = 0; cut <= kRecordBytes; ++cut) {
    Receiver r;
    r.Arrive(Bytes(history[0]) + "=" + record.substr(0, cut));
    EXPECT_FALSE(r.net.InTransfer()) << cut;
    EXPECT_EQ(r.game.History().Positions(), history) << cut;
    EXPECT_EQ(r.window.memo.size(), cut == kRecordBytes ? 1u : 0u) << cut;
    if (cut < kRecordBytes) r.Arrive(record.substr(cut));
    EXPECT_EQ(r.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> dalej")})) << cut;
    EXPECT_EQ(r.peer.written, "..") << cut;
    EXPECT_TRUE(r.peer.incoming.empty()) << cut;
  }
}

TEST(TransferFraming, ReceiverTakesASecondStartRightAfterTheEnd) {
  // Two entries: the sender's turn again after them, and its second start
  // is taken.
  const auto history = MakeHistory(2, 0);
  Receiver r;
  r.Arrive(Bytes(history) + "=" + RecordBytes("+113"));
  EXPECT_TRUE(r.net.InTransfer());
  EXPECT_EQ(r.peer.written, "....");  // the first next of the second transfer
  EXPECT_TRUE(r.game.History().Empty());
  EXPECT_EQ(r.game.Size(), 13);
  EXPECT_EQ(ColourByte(r.match.LocalColour()), 0);
  EXPECT_EQ(r.dialog.shown, 2);
}

TEST(TransferFraming, SenderStrayRecordsBeforeTheFirstNextCutAtAnyPoint) {
  const auto history = MakeHistory(2, 0);
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::vector<std::string> memo;
  };
  const std::string dotLength = "&" + std::string(45, 'k');  // its length byte is 46, a "."
  const std::string endLength = "&" + std::string(60, 'r');  // its length byte is 61, a "="
  ASSERT_EQ(BuildRecord(dotLength)[0], '.');
  ASSERT_EQ(BuildRecord(endLength)[0], '=');
  const std::vector<Case> cases = {
      {"a chat line", {"&hej"}, {Cp1250("Przeciwnik> hej")}},
      {"a chat line whose length byte is a next", {dotLength}, {"Przeciwnik> " + dotLength.substr(1)}},
      {"a chat line whose length byte is an end", {endLength}, {"Przeciwnik> " + endLength.substr(1)}},
      {"a move", {"*AA"}, {}},
      {"an empty record", {""}, {}},
      {"two chat lines", {"&a", dotLength}, {"Przeciwnik> a", "Przeciwnik> " + dotLength.substr(1)}},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (const std::string& text : c.texts) bytes += RecordBytes(text);
    bytes += '.';
    for (std::size_t cut = 1; cut <= bytes.size(); ++cut) {
      Sender s(history);
      s.Arrive(bytes.substr(0, cut));
      if (cut < bytes.size()) s.Arrive(bytes.substr(cut));
      EXPECT_EQ(s.window.memo, c.memo) << c.what << ", cut " << cut;
      EXPECT_EQ(s.peer.written, Bytes(history[0])) << c.what << ", cut " << cut;
      EXPECT_TRUE(s.peer.incoming.empty()) << c.what << ", cut " << cut;
      // The rest of the transfer goes on in lock step.
      s.Arrive(".");
      EXPECT_EQ(s.peer.written, Bytes(history)) << c.what << ", cut " << cut;
      EXPECT_TRUE(s.net.InTransfer()) << c.what << ", cut " << cut;
      s.Arrive(".");
      EXPECT_EQ(s.peer.written, Bytes(history) + "=") << c.what << ", cut " << cut;
      EXPECT_FALSE(s.net.InTransfer()) << c.what << ", cut " << cut;
      EXPECT_EQ(s.game.History().Positions(), history) << c.what << ", cut " << cut;
      EXPECT_TRUE(s.match.MyTurn()) << c.what << ", cut " << cut;  // two entries: black, the sender, moves
    }
  }
}

TEST(TransferFraming, SenderUnitsGluedTogetherOrToRecords) {
  const auto history = MakeHistory(2, 0);
  const std::string chat = RecordBytes("&hej");
  struct Case {
    const char* what;
    std::vector<std::string> arrivals;
    std::string written;
    bool finished;
    std::vector<std::string> memo;
  };
  const std::string all = Bytes(history) + "=";
  const std::vector<Case> cases = {
      {"each next alone", {".", ".", "."}, all, true, {}},
      {"a record after the last next is a record again", {".", ".", "." + chat}, all, true,
       {Cp1250("Przeciwnik> hej")}},
      {"a record cut after the last next", {".", ".", "." + chat.substr(0, 1), chat.substr(1)}, all, true,
       {Cp1250("Przeciwnik> hej")}},
      {"two nexts in one arrival are both answered", {"..", "."}, all, true, {}},
      {"another byte once the first next is sure is consumed", {"..", "x", "."}, all, true, {}},
      // After its "." a receiver writes only "."s: a lone first "." followed
      // by anything else was a record's length byte, and the record waits.
      {"a lone first next followed by another byte", {".", "x", "."}, Bytes(history[0]), false, {}},
      {"a stray record glued before the first next", {chat + "."}, Bytes(history[0]), false, {Cp1250("Przeciwnik> hej")}},
      {"a part of a record waits", {chat.substr(0, 200)}, "", false, {}},
  };
  for (const Case& c : cases) {
    Sender s(history);
    s.ArriveAll(c.arrivals);
    EXPECT_EQ(s.peer.written, c.written) << c.what;
    EXPECT_EQ(s.net.InTransfer(), !c.finished) << c.what;
    EXPECT_EQ(s.dialog.running, !c.finished) << c.what;
    EXPECT_EQ(s.window.memo, c.memo) << c.what;
    EXPECT_EQ(s.game.History().Positions(), history) << c.what;
  }
}

TEST(TransferFraming, WholeTransferInArrivalsOfAnySize) {
  const auto history = MakeHistory(5, 0);
  // A chat line of 45 characters: its record's length byte is a ".".
  const std::string line(45, 'z');
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 45u, 99u, 100u, 101u, 255u, 256u, 257u}) {
    LinkedPair p;
    p.chunk = chunk;
    p.sentByA.clear();
    p.sentByB.clear();
    p.TurnTo(p.a);
    Restore(p.a, history, 0, 9);
    // B's chat line goes out before B has seen the transfer start.
    EXPECT_TRUE(p.b.net.SendChat(line));
    p.Pump();
    EXPECT_EQ(p.sentByB, RecordBytes("&" + line) + "......") << chunk;
    EXPECT_EQ(p.sentByA, RecordBytes("+09") + Bytes(history) + "=") << chunk;
    EXPECT_EQ(p.a.window.memo, (std::vector<std::string>{"Przeciwnik> " + line})) << chunk;
    for (Side* s : {&p.a, &p.b}) {
      EXPECT_EQ(s->game.History().Positions(), history) << chunk;
      EXPECT_FALSE(s->net.InTransfer()) << chunk;
      EXPECT_EQ(Diagram(s->game), DiagramOf(history.back(), 9)) << chunk;
    }
    // Both ends are back in step on records.
    EXPECT_TRUE(p.a.net.SendChat("dalej"));
    EXPECT_TRUE(p.b.net.SendChat("ok"));
    p.Pump();
    EXPECT_EQ(p.b.window.memo.back(), "Przeciwnik> dalej") << chunk;
    EXPECT_EQ(p.a.window.memo.back(), "Przeciwnik> ok") << chunk;
  }
}

// The archive's error box is left open: the receiver's first "." has gone
// out when the link ends while the box is still open.
TEST(TransferBoxes, LinkEndingWhileAnArchiveErrorBoxIsOpenStopsTheReceiver) {
  const auto history = MakeHistory(2, 0);
  struct Case {
    const char* what;
    bool createFails;  // else the first snapshot's write fails
    std::function<void(HandFed&, FakeConnection&)> insideBox;
    LinkRole after;       // linked in that role afterwards; None: idle
    std::string written;  // on the first link
    bool running;
  };
  const auto leave = [](HandFed& s, FakeConnection&) { s.net.OnCallerClosed(s.peer); };
  const auto leaveAndRelink = [](HandFed& s, FakeConnection& next) {
    s.net.OnCallerClosed(s.peer);
    s.net.ToggleWaiting();
    s.server.open[2] = &next;
    s.net.OnCallerAccepted(next);
  };
  const std::vector<Case> cases = {
      {"create fails, the box is closed", true, nullptr, LinkRole::Waiting, ".", true},
      {"create fails, the peer leaves meanwhile", true, leave, LinkRole::None, ".", false},
      {"create fails, the peer leaves and another links", true, leaveAndRelink, LinkRole::Waiting, ".", false},
      {"a write fails, the peer leaves meanwhile", false, leave, LinkRole::None, "..", false},
      {"a write fails, the peer leaves and another links", false, leaveAndRelink, LinkRole::Waiting, "..", false},
  };
  for (const Case& c : cases) {
    HandFed s;
    FakeConnection next{2, "10.0.0.3", "c.example"};
    (c.createFails ? s.transferRecorder.createFails : s.transferRecorder.writeFails) = true;
    s.transferNotices.afterNextError = [&] {
      if (c.insideBox) c.insideBox(s, next);
    };
    s.Arrive(RecordBytes("+09"));
    if (!c.createFails && s.net.InTransfer()) s.Arrive(Bytes(history[0]));
    EXPECT_EQ(s.rules.errors.size(), 1u) << c.what;  // the box was shown
    EXPECT_EQ(s.link.State().role, c.after) << c.what;
    EXPECT_EQ(s.link.IsLinked(), c.after != LinkRole::None) << c.what;
    EXPECT_EQ(s.peer.written, c.written) << c.what;
    EXPECT_EQ(s.net.InTransfer(), c.running) << c.what;
    EXPECT_EQ(s.dialog.visible, c.running) << c.what;
    if (c.createFails) {
      // The wait dialog opened before the link could end.
      EXPECT_EQ(s.dialog.shown, 1) << c.what;
    }
    if (c.after == LinkRole::Waiting && !c.running) {
      // The new opponent gets its greeting and nothing of the old transfer.
      EXPECT_EQ(next.written, RecordBytes(std::string(kGreetingText))) << c.what;
      EXPECT_EQ(s.game.Board().Size(), 9) << c.what;
      EXPECT_TRUE(s.game.History().Empty()) << c.what;
    }
  }
}

TEST(TransferBoxes, SnapshotArrivingInsideTheCreateErrorBoxWaitsForTheFirstNext) {
  const auto history = MakeHistory(2, 0);
  HandFed s;
  s.transferRecorder.createFails = true;
  s.transferNotices.whileNextErrorOpen = [&] { s.Arrive(Bytes(history[0])); };
  s.Arrive(RecordBytes("+09"));
  EXPECT_EQ(s.game.History().Positions(), std::vector<PositionSnapshot>{history[0]});
  EXPECT_EQ(s.rules.recorded, std::vector<PositionSnapshot>{history[0]});
  EXPECT_EQ(s.peer.written, "..");
  EXPECT_TRUE(s.net.InTransfer());
  EXPECT_TRUE(s.dialog.running);
}


TEST(TransferLimits, AHistoryPastTheLongestTheProgramTakesEndsTheLink) {
  // A peer may send snapshots without waiting for "." and without end: the
  // receiver takes them in order up to the longest history, and one more
  // ends the link, nothing of it becoming the game.
  struct Case {
    const char* what;
    std::size_t snapshots;
    bool end;      // "=" follows them
    bool linked;   // the transfer finished and the link stays
  };
  const std::vector<Case> cases = {
      {"the longest history, then the end", kLargestHistory, true, true},
      {"one position more, in lock step or not", kLargestHistory + 1, true, false},
      {"a stream without end", kLargestHistory + 5000, false, false},
  };
  const std::string empty = Bytes(PositionSnapshot{});
  for (const Case& c : cases) {
    Receiver r;
    std::string stream;
    stream.reserve(c.snapshots * kSnapshotBytes + 1);
    for (std::size_t i = 0; i < c.snapshots; ++i) stream += empty;
    if (c.end) stream += '=';
    for (std::size_t at = 0; at < stream.size() && r.peer.closes == 0; at += 1 << 16) r.Arrive(stream.substr(at, 1 << 16));
    EXPECT_EQ(r.peer.closes, c.linked ? 0 : 1) << c.what;
    EXPECT_LE(r.game.History().Size(), kLargestHistory) << c.what;
    EXPECT_LE(r.rules.recorded.size(), kLargestHistory) << c.what;
    EXPECT_LE(r.peer.written.size(), kLargestHistory + 1) << c.what;
    if (c.linked) {
      EXPECT_FALSE(r.net.InTransfer()) << c.what;
      EXPECT_EQ(r.game.History().Size(), kLargestHistory) << c.what;
      EXPECT_EQ(r.game.Board().Size(), 9) << c.what;
      continue;
    }
    r.net.OnCallerClosed(r.peer);
    EXPECT_EQ(r.link.State(), kIdleLink) << c.what;
    EXPECT_EQ(r.game.Board().Size(), 0) << c.what;
    EXPECT_FALSE(r.dialog.visible) << c.what;
  }
}

}  // namespace
}  // namespace tavik::test

namespace tavik::test {
namespace {

// The link's phase through one client's life: what the bytes mean at each
// step, as the one place that says it reports.
TEST(StreamModes, AClientFromTheGreetingThroughATransferToTheEnd) {
  LogicSide s;
  EXPECT_EQ(s.link.State().phase, LinkPhase::Idle);
  s.net.ConnectToHost();
  FakeConnection& c = s.clients.created.back()->conn;
  EXPECT_EQ(s.link.State().phase, LinkPhase::AwaitingGreeting);
  // Before the greeting nothing is a message: a chat line is dropped.
  c.Arrive(RecordBytes("&hej"));
  s.net.OnServerData();
  EXPECT_EQ(s.link.State().phase, LinkPhase::AwaitingGreeting);
  EXPECT_TRUE(s.window.memo.empty());
  c.Arrive(RecordBytes(std::string(kGreetingText)) + RecordBytes("&hej"));
  s.net.OnServerData();
  EXPECT_EQ(s.link.State().phase, LinkPhase::Linked);
  EXPECT_EQ(s.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> hej")}));
  // A transfer start, on the peer's turn (as after this side's first move):
  // held while its archive file's error box is open, then receiving; the end
  // gives the stream back to records in the same arrival.
  s.match.SetTurn(false);
  s.transferRecorder.createFails = true;
  LinkPhase inBox = LinkPhase::Linked;
  s.transferNotices.whileNextErrorOpen = [&] { inBox = s.link.State().phase; };
  c.written.clear();
  c.Arrive(RecordBytes("+19"));
  s.net.OnServerData();
  EXPECT_EQ(inBox, LinkPhase::TransferHeld);
  EXPECT_EQ(s.link.State().phase, LinkPhase::TransferReceiving);
  EXPECT_TRUE(s.net.InTransfer());
  const PositionSnapshot empty{};
  c.Arrive(std::string(empty.begin(), empty.end()) + "=" + RecordBytes("&po"));
  s.net.OnServerData();
  EXPECT_EQ(s.link.State().phase, LinkPhase::Linked);
  EXPECT_FALSE(s.net.InTransfer());
  EXPECT_EQ(s.window.memo.back(), Cp1250("Przeciwnik> po"));
  EXPECT_EQ(c.written, "..");
  // Sending: the start record goes out as a record, then the stream is the
  // transfer's until the link ends.
  s.transfer.StartSending();
  EXPECT_EQ(s.link.State().phase, LinkPhase::TransferSending);
  s.net.Disconnect();
  s.net.OnServerClosed();
  EXPECT_EQ(s.link.State(), kIdleLink);
  EXPECT_FALSE(s.link.InTransfer());
}

}  // namespace
}  // namespace tavik::test

namespace tavik::test {
namespace {

// The streamed transfer between two copies that both announce fastrestore.

std::string FastRecord(std::size_t count) {
  return RecordBytes(WriteRecord(Fast{static_cast<std::uint32_t>(count)}));
}

std::string AckText(std::size_t count, std::uint64_t checksum) {
  return WriteRecord(Ack{static_cast<std::uint32_t>(count), checksum});
}

std::uint64_t ChecksumOf(const std::vector<PositionSnapshot>& history, std::size_t count) {
  return HistoryChecksum(history.data(), count);
}

// A hand-fed side linked to a peer that has announced every feature.
struct Announced : HandFed {
  Announced() : HandFed(true) { Arrive(RecordBytes(WriteRecord(Announcement{.nonce = 0x0123456789abcdefULL, .features = kAllFeatures}))); }
};

// A streaming sender whose whole stream has gone out.
struct StreamSender : Announced {
  explicit StreamSender(const std::vector<PositionSnapshot>& history) {
    Restore(*this, history, 0, 9);
    sent = std::exchange(peer.written, {});
  }
  std::string sent;
};

// Whether a side's link has ended with nothing of the game left: the peer's
// end of the connection is told closed, as the system would after Close.
void ExpectLinkEndedWithoutGame(HandFed& s, const std::string& what) {
  EXPECT_GE(s.peer.closes, 1) << what;
  s.net.OnCallerClosed(s.peer);
  EXPECT_EQ(s.link.State(), kIdleLink) << what;
  EXPECT_FALSE(s.net.InTransfer()) << what;
  EXPECT_EQ(s.game.Board().Size(), 0) << what;
  EXPECT_FALSE(s.dialog.visible) << what;
}

TEST(StreamTransfer, TheSenderWritesTheWholeHistoryAtOnceAndWaitsForTheAcknowledgement) {
  const auto history = MakeHistory(6, 0);
  StreamSender s(history);
  EXPECT_EQ(s.sent, FastRecord(history.size()) + RecordBytes("+09") + Bytes(history) + "=");
  EXPECT_EQ(s.link.State().phase, LinkPhase::TransferAcknowledging);
  EXPECT_TRUE(s.dialog.running);
  EXPECT_EQ(s.transfer.nextToSend, static_cast<std::int32_t>(history.size()));
  // A move of the opponent's is nothing while the answer is awaited; a chat
  // line is shown.
  s.Arrive(RecordBytes("*AB") + RecordBytes("&chwila"));
  EXPECT_EQ(s.link.State().phase, LinkPhase::TransferAcknowledging);
  EXPECT_EQ(s.window.memo.back(), "Przeciwnik> chwila");
  s.Arrive(RecordBytes(AckText(history.size(), ChecksumOf(history, history.size()))));
  EXPECT_EQ(s.link.State().phase, LinkPhase::Linked);
  EXPECT_FALSE(s.dialog.running);
  EXPECT_TRUE(s.dialog.visible);  // "Przesyłanie zakończone" until closed
  EXPECT_EQ(s.game.History().Positions(), history);
  EXPECT_EQ(Diagram(s.game), DiagramOf(history.back(), 9));
  EXPECT_TRUE(s.match.MyTurn());  // six entries and black: black's turn
  EXPECT_EQ(s.peer.written, "");
  EXPECT_EQ(s.peer.closes, 0);
  // Records flow again both ways.
  EXPECT_TRUE(s.net.SendChat("dalej"));
  EXPECT_EQ(s.peer.written, RecordBytes("&dalej"));
}

TEST(StreamTransfer, AWrongAcknowledgementEndsTheLinkWithNothingOfTheGame) {
  const auto history = MakeHistory(6, 0);
  const std::uint64_t good = ChecksumOf(history, history.size());
  struct Case {
    const char* what;
    std::string arrival;
  };
  const std::vector<Case> cases = {
      {"count one less", RecordBytes(AckText(history.size() - 1, good))},
      {"count one more", RecordBytes(AckText(history.size() + 1, good))},
      {"checksum off by one", RecordBytes(AckText(history.size(), good ^ 1))},
      {"before the stream ended: the entries so far", RecordBytes(AckText(3, ChecksumOf(history, 3)))},
      {"of no entries", RecordBytes(AckText(0, ChecksumOf(history, 0)))},
  };
  for (const Case& c : cases) {
    StreamSender s(history);
    s.Arrive(c.arrival);
    EXPECT_EQ(s.link.State().phase, LinkPhase::TransferHeld) << c.what;
    EXPECT_EQ(s.peer.written, "") << c.what;
    ExpectLinkEndedWithoutGame(s, c.what);
  }
}

TEST(StreamTransfer, AnAcknowledgementThatCameBeforeTheTransferFinishesNothing) {
  const auto history = MakeHistory(4, 0);
  Announced s;
  // An answer nobody asked for, to exactly the history restored afterwards.
  s.Arrive(RecordBytes(AckText(history.size(), ChecksumOf(history, history.size()))));
  Restore(s, history, 0, 9);
  EXPECT_EQ(s.link.State().phase, LinkPhase::TransferAcknowledging);
  EXPECT_TRUE(s.dialog.running);
}

// The receiver's arrival of a whole stream from an announcing sender, and a
// chat record after it.
std::string StreamFrom(const std::vector<PositionSnapshot>& history, const std::string& start = "+09") {
  return FastRecord(history.size()) + RecordBytes(start) + Bytes(history) + "=" + RecordBytes("&po");
}

TEST(StreamTransfer, TheReceiverAsksForNothingAndAcknowledgesOnceInAnySplit) {
  const auto history = MakeHistory(7, 1);
  const std::string stream = StreamFrom(history);
  for (std::size_t piece : {1u, 2u, 3u, 7u, 99u, 100u, 101u, 255u, 256u, 257u, 511u, 512u, 513u, 1000u}) {
    Announced r;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
      r.Arrive(stream.substr(i, piece));
      // Nothing goes out before the whole history is there.
      if (i + piece < stream.size() - kRecordBytes) {
        EXPECT_EQ(r.peer.written, "") << piece << " at " << i;
      }
    }
    EXPECT_EQ(r.peer.written, RecordBytes(AckText(history.size(), ChecksumOf(history, history.size())))) << piece;
    EXPECT_EQ(r.game.History().Positions(), history) << piece;
    EXPECT_EQ(r.rules.recorded, history) << piece;
    EXPECT_EQ(Diagram(r.game), DiagramOf(history.back(), 9)) << piece;
    EXPECT_EQ(r.link.State().phase, LinkPhase::Linked) << piece;
    EXPECT_FALSE(r.dialog.running) << piece;
    EXPECT_EQ(r.window.memo.back(), "Przeciwnik> po") << piece;
    EXPECT_EQ(ColourByte(r.match.LocalColour()), 1) << piece;
    EXPECT_EQ(r.peer.closes, 0) << piece;
  }
}

TEST(StreamTransfer, AStreamOtherThanAnnouncedEndsTheLinkWithoutAnAcknowledgement) {
  const auto history = MakeHistory(5, 0);
  auto broken = history;
  broken[2][0] = 0x03;  // a point of value 3
  struct Case {
    const char* what;
    std::string arrival;
  };
  const std::vector<Case> cases = {
      {"one more than announced", FastRecord(4) + RecordBytes("+09") + Bytes(history) + "="},
      {"one fewer, then the end", FastRecord(6) + RecordBytes("+09") + Bytes(history) + "="},
      {"none, then the end", FastRecord(5) + RecordBytes("+09") + "="},
      {"an invalid snapshot", FastRecord(5) + RecordBytes("+09") + Bytes(broken) + "="},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1u, 100u, 256u, 100000u}) {
      Announced r;
      for (std::size_t i = 0; i < c.arrival.size(); i += piece) r.Arrive(c.arrival.substr(i, piece));
      EXPECT_EQ(r.peer.written, "") << c.what << ", " << piece;
      ExpectLinkEndedWithoutGame(r, c.what);
    }
  }
}

TEST(StreamTransfer, WithoutTheAnnouncementBothSidesStayInLockStep) {
  const auto history = MakeHistory(3, 0);
  {
    // A copy that announces, linked to one that never does.
    HandFed s(true);
    Restore(s, history, 0, 9);
    EXPECT_EQ(s.peer.written, RecordBytes("+09"));
    EXPECT_EQ(s.link.State().phase, LinkPhase::TransferSending);
  }
  {
    // A "~FAST" from a peer that has not announced is dropped unread.
    HandFed r(true);
    r.Arrive(FastRecord(history.size()) + RecordBytes("+09"));
    EXPECT_EQ(r.peer.written, ".");
    for (const PositionSnapshot& s : history) r.Arrive(Bytes(s));
    EXPECT_EQ(r.peer.written, "....");
    r.Arrive("=");
    EXPECT_EQ(r.peer.written, "....");
    EXPECT_EQ(r.game.History().Positions(), history);
  }
}

TEST(StreamTransfer, AStreamThatArrivesInsideTheArchiveErrorBoxIsTakenAfterIt) {
  const auto history = MakeHistory(4, 0);
  Announced r;
  r.transferRecorder.createFails = true;
  r.transferNotices.whileNextErrorOpen = [&] { r.Arrive(Bytes(history) + "=" + RecordBytes("&po")); };
  r.Arrive(FastRecord(history.size()) + RecordBytes("+09"));
  EXPECT_EQ(r.game.History().Positions(), history);
  EXPECT_EQ(r.peer.written, RecordBytes(AckText(history.size(), ChecksumOf(history, history.size()))));
  EXPECT_EQ(r.window.memo.back(), "Przeciwnik> po");
  EXPECT_EQ(r.link.State().phase, LinkPhase::Linked);
}

TEST(StreamTransfer, TheRestOfTheStreamArrivingInsideAWriteErrorBoxKeepsItsOrder) {
  const auto history = MakeHistory(6, 0);
  Announced r;
  r.Arrive(FastRecord(history.size()) + RecordBytes("+09") + Bytes(history[0]));
  r.transferRecorder.writeFails = true;
  std::vector<PositionSnapshot> rest(history.begin() + 2, history.end());
  r.transferNotices.afterNextError = [&] {
    r.transferRecorder.writeFails = false;
    r.Arrive(Bytes(rest) + "=");
  };
  r.Arrive(Bytes(history[1]));
  EXPECT_EQ(r.game.History().Positions(), history);
  EXPECT_EQ(r.rules.recorded, history);
  EXPECT_EQ(r.peer.written, RecordBytes(AckText(history.size(), ChecksumOf(history, history.size()))));
  EXPECT_EQ(r.link.State().phase, LinkPhase::Linked);
}

TEST(StreamTransfer, TwoAnnouncingSidesInArrivalsOfAnySize) {
  const auto history = MakeHistory(9, 0);
  for (std::size_t chunk : {0u, 1u, 2u, 3u, 7u, 99u, 100u, 101u, 255u, 256u, 257u}) {
    LinkedPair p(true);
    p.chunk = chunk;
    p.sentByA.clear();
    p.sentByB.clear();
    Restore(p.b, history, 0, 9);  // the connecting side restores
    p.Pump();
    EXPECT_EQ(p.sentByB, FastRecord(history.size()) + RecordBytes("+09") + Bytes(history) + "=") << chunk;
    EXPECT_EQ(p.sentByA, RecordBytes(AckText(history.size(), ChecksumOf(history, history.size())))) << chunk;
    for (Side* s : {&p.a, &p.b}) {
      EXPECT_EQ(s->game.History().Positions(), history) << chunk;
      EXPECT_EQ(s->link.State().phase, LinkPhase::Linked) << chunk;
      EXPECT_FALSE(s->dialog.running) << chunk;
      EXPECT_EQ(Diagram(s->game), DiagramOf(history.back(), 9)) << chunk;
    }
    EXPECT_NE(p.a.match.MyTurn(), p.b.match.MyTurn()) << chunk;
  }
}

TEST(StreamTransfer, ALinkCutAtAnyByteOfTheStreamLeavesBothSidesIdle) {
  const auto history = MakeHistory(3, 0);
  // Cut after k bytes of what the sender wrote have reached the receiver.
  const std::size_t total = 2 * kRecordBytes + history.size() * kSnapshotBytes + 1;
  for (std::size_t k = 0; k <= total; k += (k < 2 * kRecordBytes ? 64 : 17)) {
    LinkedPair p(true);
    p.chunk = 0;
    p.TurnTo(p.a);
    Restore(p.a, history, 0, 9);
    const std::string stream = std::exchange(p.aConn->written, {});
    ASSERT_EQ(stream.size(), total);
    p.bConn->Arrive(stream.substr(0, k));
    p.b.net.OnServerData();
    p.a.net.OnCallerClosed(*p.aConn);
    p.b.net.OnServerClosed();
    for (Side* s : {&p.a, &p.b}) {
      EXPECT_EQ(s->link.State(), kIdleLink) << k;
      EXPECT_FALSE(s->net.InTransfer()) << k;
      EXPECT_FALSE(s->dialog.visible) << k;
      EXPECT_EQ(s->game.Board().Size(), 0) << k;
    }
  }
}

TEST(StreamTransfer, ALinkEndingInsideAWriteStopsTheTransferThere) {
  const auto history = MakeHistory(2, 0);
  const std::string stream = FastRecord(history.size()) + RecordBytes("+09") + Bytes(history) + "=";
  struct Case {
    const char* what;
    bool announced;
    int endAtWrite;
    std::function<void(HandFed&)> act;
  };
  const auto restore = [&](HandFed& s) { Restore(s, history, 0, 9); };
  const auto askAll = [&](HandFed& s) {
    Restore(s, history, 0, 9);
    for (int i = 0; i < 3 && s.link.IsLinked(); ++i) s.Arrive(".");
  };
  const std::vector<Case> cases = {
      {"stream: inside ~FAST", true, 1, restore},
      {"stream: inside the start", true, 2, restore},
      {"stream: inside the history", true, 3, restore},
      {"stream: inside ~ACK", true, 1, [&](HandFed& s) { s.Arrive(stream); }},
      {"lock step: inside the start", false, 1, restore},
      {"lock step: inside an entry", false, 2, askAll},
      {"lock step: inside =", false, 4, askAll},
      {"lock step: inside the first .", false, 1, [](HandFed& s) { s.Arrive(RecordBytes("+09")); }},
  };
  const auto check = [](HandFed& s, const Case& c) {
    s.peer.writes = 0;
    s.peer.endAtWrite = c.endAtWrite;
    s.peer.onEnd = [&] { s.net.OnCallerClosed(s.peer); };
    c.act(s);
    ASSERT_EQ(s.peer.writes, c.endAtWrite) << c.what;
    EXPECT_EQ(s.link.State(), kIdleLink) << c.what;
    EXPECT_FALSE(s.link.InTransfer()) << c.what;
    EXPECT_FALSE(s.dialog.visible) << c.what;
    EXPECT_EQ(s.game.Board().Size(), 0) << c.what;
  };
  for (const Case& c : cases) {
    if (c.announced) {
      Announced s;
      check(s, c);
    } else {
      HandFed s(true);
      check(s, c);
    }
  }
}

}  // namespace
}  // namespace tavik::test
