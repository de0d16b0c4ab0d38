// The resume of a broken game as one program does it, with the peer played
// by the test record by record over a faked link: the program calls (black),
// the test answers with the greeting, the announcement and the resume's
// records, and reads what the program wrote back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "resume_proof.h"
#include "rules/snapshot.h"
#include "text/cp1250.h"
#include "whole_program.h"
#include "wire/codec.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

class Caller : public WholeProgram {
 public:
  Caller() {
    Build();
    czek->closeRequested = [this] { return program->TransferDialogCloseRequested(); };
    window->show();
  }

  FakeConnection& Conn() { return clients.created.back()->conn; }
  void Receive(const std::string& text) {
    Conn().Arrive(RecordBytes(text));
    program->network.OnServerData();
  }
  // A new link: the greeting, and the peer's announcement with its nonce.
  void LinkUp(std::uint64_t peerNonce) {
    program->ConnectToHost();
    Receive(std::string(kGreetingText));
    Receive(WriteRecord(Announcement{.nonce = peerNonce, .features = kAllFeatures}));
    nonces = *program->extensions.Nonces();
  }
  // The peer proves it was on the link of those nonces; it waits, the
  // program calls.
  void Prove(const LinkNonces& old) { Receive(ResumeProof(old.own, old.peer, true, nonces.peer, nonces.own)); }
  void PeerLeaves() { program->network.OnServerClosed(); }

  // The extension records this side wrote on the link of now.
  template <class T>
  std::vector<T> Sent() {
    std::vector<T> found;
    const std::string& w = Conn().written;
    for (std::size_t at = 0; at + kRecordBytes <= w.size(); at += kRecordBytes) {
      MessageRecord r{};
      std::copy(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at + kRecordBytes), r.begin());
      const Message e = ReadRecord(r);
      if (const T* kind = std::get_if<T>(&e)) found.push_back(*kind);
    }
    return found;
  }
  std::uint64_t LinkId() { return *program->extensions.LinkId(); }
  LinkNonces nonces;  // of the link of now

  // Black's and white's stones in turn; this side plays black.
  void Play(const std::vector<Point>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      if (i % 2 == 0) {
        Click(moves[i].x, moves[i].y);
      } else {
        Receive(WriteRecord(Move{moves[i].x, moves[i].y}));
      }
    }
  }
  std::size_t History() const { return program->game.History().Size(); }
};

// The peer's ~HELD matching what this side told.
std::string MatchingHeld(const Held& told) {
  Held r = told;
  if (r.game) r.game->colour = Opponent(r.game->colour);
  return WriteRecord(r);
}

class ResumeOverAFakedLink : public ::testing::Test {
 protected:
  // Two turns on the first link, then the peer is gone: black is to move.
  void SetUp() override {
    side.LinkUp(0x1111);
    side.Play({{2, 2}, {6, 6}});
    ASSERT_EQ(side.History(), 2u);
    firstId = side.LinkId();
    first = side.nonces;
    side.PeerLeaves();
    held = side.program->resume.HeldFile();
    ASSERT_FALSE(held.empty());
    heldBytes = side.storage.files[held].bytes;
  }

  // The next link, up to the point where both have told what they hold.
  Held TellBoth(std::uint64_t peerNonce) {
    side.LinkUp(peerNonce);
    side.Prove(first);
    const std::vector<Held> told = side.Sent<Held>();
    EXPECT_EQ(told.size(), 1u);
    if (told.empty()) return {};
    side.Receive(MatchingHeld(told[0]));
    return told[0];
  }

  // The next link, up to where the peer has told it holds one entry more
  // than this side: white is to move, and so the peer is the one to ask.
  ::testing::AssertionResult PeerHoldsOneMore(std::uint64_t peerNonce) {
    side.LinkUp(peerNonce);
    side.Prove(first);
    const std::vector<Held> told = side.Sent<Held>();
    if (told.size() != 1u) return ::testing::AssertionFailure() << "this side told " << told.size() << " ~HELD";
    Held peer = told[0];
    if (peer.game) {
      peer.game->colour = Colour::White;
      peer.game->count = 3;
    }
    side.Receive(WriteRecord(peer));
    return ::testing::AssertionSuccess();
  }
  // The peer's question for the three entries.
  void PeerAsks() { side.Receive(WriteRecord(ResumeAsk{.id = firstId, .count = 3})); }

  // Once a link has ended without the resume: this side is idle and the game
  // is held as before, its file untouched, and this side never agreed.
  void ExpectStillHeld() {
    EXPECT_EQ(side.program->link.State(), kIdleLink);
    EXPECT_EQ(side.program->resume.HeldFile(), held);
    EXPECT_EQ(side.storage.files[held].bytes, heldBytes);
    EXPECT_TRUE(side.Sent<ResumeYes>().empty());
  }

  Caller side;
  std::uint64_t firstId = 0;
  LinkNonces first;                    // the nonces of the first link
  std::string held;                    // the held game's file after the first link
  std::vector<std::uint8_t> heldBytes;  // and its bytes
};

// The program went on with the game while the peer, cut off before the
// answer reached it, still holds it under the first link's id: when the
// link it went on over breaks too, the program must name the game by that
// first id, or the two never find each other's game again.
TEST_F(ResumeOverAFakedLink, AGameGoneOnWithAndBrokenAgainIsHeldUnderItsFirstId) {
  const Held told = TellBoth(0x2222);
  ASSERT_TRUE(told.game);
  EXPECT_EQ(told.game->id, firstId);
  EXPECT_EQ(told.game->count, 2u);
  ASSERT_EQ(side.Sent<ResumeAsk>().size(), 1u) << "black, to move, was asked and said Tak";
  ASSERT_TRUE(side.czek->isVisible());
  side.Receive(WriteRecord(ResumeYes{.count = 2}));
  ASSERT_TRUE(side.program->match.MyTurn());
  EXPECT_FALSE(side.czek->isVisible());
  EXPECT_NE(side.LinkId(), firstId);
  side.PeerLeaves();

  const Held again = TellBoth(0x3333);
  ASSERT_TRUE(again.game);
  EXPECT_EQ(again.game->id, firstId);
  EXPECT_EQ(again.game->count, 2u);
  EXPECT_EQ(side.Sent<ResumeAsk>().size(), 1u);
}

// An entry that does not fit ends the link and leaves the game held, its
// file as it was.
TEST_F(ResumeOverAFakedLink, AnEntryThatDoesNotFitEndsTheLinkAndTheGameStaysHeld) {
  struct Row {
    const char* what;
    std::uint32_t index;
    std::uint8_t fill;  // every byte of the position
  };
  const std::vector<Row> rows = {
      {"an index past the missing one", 3, 0},
      {"an index this side holds", 1, 0},
      {"a position with points of no colour", 2, 0xFF},
  };
  std::uint64_t nonce = 0x4000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(PeerHoldsOneMore(++nonce));
    EXPECT_TRUE(side.Sent<ResumeAsk>().empty());
    // The peer's question; this side waits for the missing entry.
    PeerAsks();
    EXPECT_TRUE(side.czek->isVisible());
    EXPECT_TRUE(side.program->resume.Agreeing());
    const int closes = side.Conn().closes;
    PositionSnapshot position{};
    position.fill(row.fill);
    side.Receive(WriteRecord(Entry{.index = row.index, .position = position}));
    EXPECT_GT(side.Conn().closes, closes) << "the link did not end";
    side.PeerLeaves();
    ExpectStillHeld();
    EXPECT_FALSE(side.czek->isVisible());
    EXPECT_EQ(side.History(), 0u);
  }
}

// The number of moves in the waiting side's question, with its Polish
// ending: "ruch" for one, "ruchy" after 2 to 4 but not 12 to 14, "ruchów"
// otherwise.
TEST(MovesText, TakesThePolishEndingOfItsNumber) {
  const std::vector<std::pair<std::uint32_t, std::string>> rows = {
      {0, "0 ruchów"},   {1, "1 ruch"},     {2, "2 ruchy"},     {4, "4 ruchy"},       {5, "5 ruchów"},
      {11, "11 ruchów"}, {12, "12 ruchów"}, {14, "14 ruchów"},  {21, "21 ruchów"},    {22, "22 ruchy"},
      {104, "104 ruchy"}, {112, "112 ruchów"}, {1001, "1001 ruchów"}, {100000, "100000 ruchów"},
  };
  for (const auto& [n, text] : rows) EXPECT_EQ(MovesText(n), Cp1250(text)) << n;
}

// A 9 x 9 position holding the given stones (x, y, 1 for black, 2 for
// white).
struct Stone {
  int x, y;
  std::uint8_t colour;
};
PositionSnapshot PositionOf(const std::vector<Stone>& stones) {
  Grid<std::uint8_t> g;
  g.Resize(9);
  g.Fill(0);
  for (const Stone& s : stones) g.At(s.x, s.y) = s.colour;
  PositionSnapshot p;
  PackBoard(g, p);
  return p;
}

// The entry the peer holds beyond this side's two must be black's turn from
// the last common position (black at (2, 2), white at (6, 6)): a move by the
// rules or a pass. Any other position ends the link, the held file as it
// was; a legal one is taken only once this side's player, told what goes
// on, says "Tak".
// The file's address is whatever bytes were written there: the waiting
// side's question shows its control bytes escaped, as the browser does.
TEST_F(ResumeOverAFakedLink, TheWaitingQuestionShowsTheFilesAddressEscaped) {
  std::vector<std::uint8_t>& bytes = side.storage.files[held].bytes;
  const std::string address = "1\x1b[2J\n";
  bytes[8] = static_cast<std::uint8_t>(address.size());
  std::fill(bytes.begin() + 9, bytes.begin() + 24, std::uint8_t{0});
  std::copy(address.begin(), address.end(), bytes.begin() + 9);
  side.notices.answer = false;
  ASSERT_TRUE(PeerHoldsOneMore(0x4444));
  PeerAsks();
  side.Receive(WriteRecord(Entry{.index = 2, .position = PositionOf({{2, 2, 1}, {6, 6, 2}})}));
  ASSERT_EQ(side.notices.asked.size(), 1u);
  EXPECT_NE(side.notices.asked[0].find("(1\\x1b[2J\\n, 3 ruchy)"), std::string::npos) << side.notices.asked[0];
}

TEST_F(ResumeOverAFakedLink, AnEntryMustBeALegalTurnOfTheSideToPlay) {
  std::vector<Stone> eighty;
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y)
      if (x != 8 || y != 8) eighty.push_back({x, y, 1});
  struct Row {
    const char* what;
    PositionSnapshot entry;
    bool legal;
  };
  const std::vector<Row> rows = {
      {"a black move", PositionOf({{2, 2, 1}, {6, 6, 2}, {4, 4, 1}}), true},
      {"a pass", PositionOf({{2, 2, 1}, {6, 6, 2}}), true},
      {"a board of 80 black stones", PositionOf(eighty), false},
      {"a white stone on black's turn", PositionOf({{2, 2, 1}, {6, 6, 2}, {4, 4, 2}}), false},
      {"two black stones at once", PositionOf({{2, 2, 1}, {6, 6, 2}, {4, 4, 1}, {5, 5, 1}}), false},
      {"a white stone taken away uncaptured", PositionOf({{2, 2, 1}, {4, 4, 1}}), false},
      {"a stone that changed colour", PositionOf({{2, 2, 1}, {6, 6, 1}, {4, 4, 1}}), false},
      {"the empty board", PositionOf({}), false},
  };
  std::uint64_t nonce = 0x5000;
  for (const Row& row : rows) {
    for (const bool tak : {true, false}) {
      if (!row.legal && !tak) continue;
      SCOPED_TRACE(std::string(row.what) + (tak ? ", Tak" : ", Nie"));
      side.notices.answer = tak;
      side.notices.asked.clear();
      ASSERT_TRUE(PeerHoldsOneMore(++nonce));
      PeerAsks();
      const int closes = side.Conn().closes;
      side.Receive(WriteRecord(Entry{.index = 2, .position = row.entry}));
      if (!row.legal) {
        EXPECT_GT(side.Conn().closes, closes) << "the link did not end";
        EXPECT_TRUE(side.notices.asked.empty());
        side.PeerLeaves();
        ExpectStillHeld();
        continue;
      }
      // Asked, with the game's date, its opponent and its moves.
      ASSERT_EQ(side.notices.asked.size(), 1u);
      EXPECT_EQ(side.notices.asked[0],
                Cp1250("Przerwana gra: Przeciwnik chce kontynuować przerwaną grę z 2026-12-18 12:00:00 (10.0.0.1, 3 "
                       "ruchy). Kontynuować?"));
      EXPECT_EQ(side.Conn().closes, closes);
      if (tak) {
        EXPECT_EQ(side.Sent<ResumeYes>().size(), 1u);
        EXPECT_EQ(side.History(), 3u);
        EXPECT_EQ(side.program->game.History().Last(), row.entry);
        EXPECT_EQ(side.storage.files[held].bytes.size(), heldBytes.size() + 100);
        EXPECT_EQ(side.program->resume.HeldFile(), "");
        EXPECT_FALSE(side.program->match.MyTurn());  // white's turn: the peer's
        side.PeerLeaves();
        SetUp();
      } else {
        // "Nie" ends the resume for both: the peer is told, and the game is
        // given up here as after the question of the side to move.
        EXPECT_EQ(side.Sent<ResumeNo>().size(), 1u);
        EXPECT_TRUE(side.Sent<ResumeYes>().empty());
        EXPECT_EQ(side.History(), 0u);
        EXPECT_EQ(side.storage.files[held].bytes, heldBytes);
        EXPECT_EQ(side.program->resume.HeldFile(), "");
        side.PeerLeaves();
        SetUp();
      }
    }
  }
}

// Only a peer that proves it was on the broken link learns of the held game
// and can go on with it. Without that proof, with a proof of random bytes,
// with a proof the real peer would give on another link, with this side's
// own proof sent back or with one made for the other role, this side's
// ~HELD names no game, and what the peer then claims and asks is refused:
// the file stays as it was and the game stays held.
TEST_F(ResumeOverAFakedLink, NoProofOfTheBrokenLinkNoHeldGame) {
  struct Row {
    const char* what;
    std::function<std::string(Caller&)> proof;  // empty for none
  };
  const LinkNonces old = first;
  const std::vector<Row> rows = {
      {"no proof", [](Caller&) { return std::string(); }},
      {"random bytes", [](Caller&) { return "~PROOF " + std::string(64, 'a'); }},
      {"the proof of another link",
       [old](Caller& c) { return ResumeProof(old.own, old.peer, true, c.nonces.peer, c.nonces.own ^ 1); }},
      {"this side's own proof sent back",
       [](Caller& c) { return WriteRecord(c.Sent<Proof>().at(0)); }},
      {"the proof of the calling side",
       [old](Caller& c) { return ResumeProof(old.own, old.peer, false, c.nonces.peer, c.nonces.own); }},
      {"a proof keyed by the old id instead of its nonces",
       [old](Caller& c) { return ResumeProof(old.Id(), 0, true, c.nonces.peer, c.nonces.own); }},
  };
  std::uint64_t nonce = 0x6000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    side.LinkUp(++nonce);
    ASSERT_EQ(side.Sent<Proof>().size(), 1u);
    // The stranger repeats what the real peer would say of the game.
    HeldGame claim{.id = firstId, .colour = Colour::White, .size = 9, .count = 3};
    std::vector<PositionSnapshot> history(2);
    std::copy_n(heldBytes.begin() + 32, 100, history[0].begin());
    std::copy_n(heldBytes.begin() + 132, 100, history[1].begin());
    claim.checksum = HistoryChecksum(history.data(), 2);
    const std::string proof = row.proof(side);
    if (!proof.empty()) side.Receive(proof);
    const std::vector<Held> told = side.Sent<Held>();
    EXPECT_EQ(told.size(), proof.empty() ? 0u : 1u);
    for (const Held& t : told) EXPECT_FALSE(t.game.has_value()) << "the held game was told to a stranger";
    side.Receive(WriteRecord(Held{claim}));
    PeerAsks();
    side.Receive(WriteRecord(Entry{.index = 2, .position = PositionOf({{2, 2, 1}, {6, 6, 2}, {4, 4, 1}})}));
    side.Receive(WriteRecord(ResumeYes{.count = 3}));
    EXPECT_TRUE(side.Sent<ResumeYes>().empty());
    EXPECT_TRUE(side.notices.asked.empty());
    EXPECT_FALSE(side.program->resume.Agreeing());
    EXPECT_EQ(side.History(), 0u);
    side.PeerLeaves();
    ExpectStillHeld();
  }
  // The real peer, with the right proof, is told the game.
  side.LinkUp(++nonce);
  side.Prove(first);
  const std::vector<Held> told = side.Sent<Held>();
  ASSERT_EQ(told.size(), 1u);
  ASSERT_TRUE(told[0].game);
  EXPECT_EQ(told[0].game->id, firstId);
}

// The peer asked and this side waits for the entry it lacks: the player
// closing the wait dialog ends the link, and the game stays held.
TEST_F(ResumeOverAFakedLink, ClosingTheWaitDialogWhileEntriesAreAwaitedEndsTheLink) {
  ASSERT_TRUE(PeerHoldsOneMore(0x7777));
  PeerAsks();
  ASSERT_TRUE(side.czek->isVisible());
  ASSERT_TRUE(side.program->resume.Agreeing());
  const int closes = side.Conn().closes;
  side.czek->close();
  EXPECT_GT(side.Conn().closes, closes) << "the link did not end";
  EXPECT_FALSE(side.czek->isVisible());
  EXPECT_FALSE(side.program->resume.Agreeing());
  side.PeerLeaves();
  ExpectStillHeld();
  EXPECT_TRUE(side.window->isEnabled());
}

// The next link is with a peer that never announces. The held game (two
// turns: black to move) is offered on the program's own first turn of that
// link only: at once when it calls and plays black, after the peer's first
// move when it waits and plays white; "Tak" restores it through the common
// transfer, as the archive browser does.
enum class Role { Calls, Waits };

class ResumeWithASilentPeer : public ResumeOverAFakedLink, public ::testing::WithParamInterface<Role> {
 protected:
  // The next link, the greeting at most: the peer announces nothing.
  void LinkSilently() {
    if (GetParam() == Role::Calls) {
      side.program->ConnectToHost();
      side.Receive(std::string(kGreetingText));
      conn = &side.Conn();
    } else {
      if (!side.program->link.ServerAccepting()) side.program->ToggleWaiting();
      waiting = std::make_unique<FakeConnection>(77, "10.0.0.9");
      side.server.open[77] = waiting.get();
      side.program->network.OnCallerAccepted(*waiting);
      conn = waiting.get();
    }
    ASSERT_TRUE(side.program->link.IsLinked());
    ASSERT_TRUE(side.waitTimer.armed);
    EXPECT_EQ(side.waitTimer.startedMs, 2000);
    conn->written.clear();
  }
  void Receive(const std::string& text) { Arrive(RecordBytes(text)); }
  void Arrive(const std::string& bytes) {
    conn->Arrive(bytes);
    if (GetParam() == Role::Calls) {
      side.program->network.OnServerData();
    } else {
      side.program->network.OnCallerData(*conn);
    }
  }
  void Leave() {
    if (GetParam() == Role::Calls) {
      side.PeerLeaves();
    } else {
      side.program->network.OnCallerClosed(*waiting);
      side.server.open.clear();
    }
  }
  // Black's first move on the new board when the peer plays black: after
  // it, it is the program's turn in either role.
  void PeerMovesFirstWhenBlack() {
    if (GetParam() == Role::Waits) Receive("*CC");
  }
  // The records the program wrote on this link, in order.
  std::vector<std::string> Records() const {
    std::vector<std::string> texts;
    for (std::size_t at = 0; at + kRecordBytes <= conn->written.size(); at += kRecordBytes) {
      MessageRecord r{};
      std::copy_n(conn->written.begin() + static_cast<long>(at), kRecordBytes, r.begin());
      texts.push_back(RecordText(r));
    }
    return texts;
  }
  std::vector<std::string> Questions() const { return side.notices.asked; }
  std::string Question() const { return Cp1250("Przerwana gra: Kontynuować przerwaną grę z "); }
  // The held file's two positions.
  std::vector<PositionSnapshot> HeldHistory() const {
    std::vector<PositionSnapshot> h(2);
    std::copy_n(heldBytes.begin() + 32, 100, h[0].begin());
    std::copy_n(heldBytes.begin() + 132, 100, h[1].begin());
    return h;
  }
  // The lock step as the peer, the receiver, makes it: a "." for each
  // position and one more; true when the program sent exactly the held
  // positions and "=".
  bool TakeTheLockStep() {
    conn->written.clear();
    for (int i = 0; i < 3; ++i) Arrive(".");
    std::string expected;
    for (const PositionSnapshot& p : HeldHistory()) expected.append(p.begin(), p.end());
    return conn->written == expected + "=";
  }

  FakeConnection* conn = nullptr;
  std::unique_ptr<FakeConnection> waiting;
};

TEST_P(ResumeWithASilentPeer, ItIsAskedOnItsFirstTurnAndTakRestoresInLockStep) {
  LinkSilently();
  ASSERT_TRUE(side.waitTimer.Fire());
  if (GetParam() == Role::Waits) {
    // Black is to move on the new board: nothing yet.
    EXPECT_TRUE(Questions().empty());
    EXPECT_TRUE(side.program->resume.OfferAwaitsTurn());
    EXPECT_TRUE(conn->written.empty());
    EXPECT_EQ(side.program->resume.HeldFile(), held);
    Receive("*CC");
    EXPECT_EQ(StoneValue(side.program->game.Board().At(2, 2)), 1);
  }
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0].rfind(Question(), 0), 0u) << Questions()[0];
  EXPECT_FALSE(side.program->resume.OfferAwaitsTurn());
  // The common restore: the start record with the held game's colour
  // (black) and size, then the lock step.
  EXPECT_EQ(Records(), std::vector<std::string>{"+09"});
  EXPECT_TRUE(side.program->network.InTransfer());
  ASSERT_TRUE(TakeTheLockStep());
  EXPECT_FALSE(side.program->network.InTransfer());
  EXPECT_EQ(side.program->game.History().Positions(), HeldHistory());
  EXPECT_EQ(ColourByte(side.program->match.LocalColour()), 0);
  EXPECT_TRUE(side.program->match.MyTurn());  // two turns: black's
  EXPECT_EQ(side.program->recorder.CurrentArchiveName(), held);
  EXPECT_EQ(side.program->resume.HeldFile(), "");
  // The game goes on from the file, once the player has closed the wait
  // dialog.
  side.czek->close();
  EXPECT_FALSE(side.czek->isVisible());
  conn->written.clear();
  side.Click(4, 4);
  EXPECT_EQ(Records(), std::vector<std::string>{"*EE"});
  EXPECT_EQ(side.storage.files[held].bytes.size(), heldBytes.size() + 100);
}

// What the peer does while the question is open. It is the program's turn:
// a move, a pass or a new game of the peer's is out of its turn and
// ignored, as every one out of turn is, and "Tak" restores; a transfer
// start, out of turn too, ends the link, and then nothing of the program's
// starts.
TEST_P(ResumeWithASilentPeer, WhatThePeerSendsWhileTheQuestionIsOpen) {
  struct Case {
    const char* what;
    std::string record;
    bool restored;
  };
  const Case cases[] = {
      {"a move", "*GG", true},
      {"a pass", "*", true},
      {"a new game", "!N", true},
      {"a transfer start", "+19", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkSilently();
    PeerMovesFirstWhenBlack();
    const std::vector<PositionSnapshot> before = side.program->game.History().Positions();
    bool askedOnItsTurn = false;
    bool sent = false;
    const int closes = conn->closes;
    side.notices.whileAsked = [&] {
      if (std::exchange(sent, true)) return;
      askedOnItsTurn = side.program->match.MyTurn();
      Receive(c.record);
      if (c.restored) {
        // Nothing of it was taken.
        EXPECT_EQ(side.program->game.History().Positions(), before);
        EXPECT_EQ(side.program->game.Board().Size(), 9);
        EXPECT_TRUE(side.program->match.MyTurn());
      }
    };
    ASSERT_TRUE(side.waitTimer.Fire());
    side.notices.whileAsked = nullptr;
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(askedOnItsTurn);
    if (c.restored) {
      EXPECT_EQ(Records(), std::vector<std::string>{"+09"});
      ASSERT_TRUE(TakeTheLockStep());
      EXPECT_EQ(side.program->game.History().Positions(), HeldHistory());
      EXPECT_TRUE(side.program->match.MyTurn());
    } else {
      // A transfer start on the program's own turn ends the link: nothing
      // of a receiver's began, and nothing of the program's was sent.
      EXPECT_TRUE(Records().empty());
      EXPECT_EQ(conn->written, "");
      EXPECT_GT(conn->closes, closes) << "the link did not end";
      EXPECT_EQ(side.storage.files[held].bytes, heldBytes);
    }
    EXPECT_TRUE(side.notices.shown.empty());
    side.notices.asked.clear();
    Leave();
    SetUp();
  }
}

// The question belongs to the program's first turn of the link: when that
// turn has gone by without it, or was answered "Nie", the game is given up
// and not offered again on the link.
TEST_P(ResumeWithASilentPeer, TheMomentGoneTheGameIsGone) {
  using Step = std::function<void()>;
  struct Case {
    const char* what;
    Step before;  // before the wait is over
    Step after;   // after it
    bool asked;
  };
  const Case cases[] = {
      {"Nie",
       [this] { side.notices.answer = false; },
       [this] { PeerMovesFirstWhenBlack(); }, true},
      {"the program played first",
       [this] {
         PeerMovesFirstWhenBlack();
         side.Click(4, 4);
       },
       [this] { Receive("*GG"); }, false},
      {"a new game before the program's first turn",
       [this] {
         if (GetParam() == Role::Calls) side.program->ProposeNewGame(13);
       },
       [this] {
         if (GetParam() == Role::Waits) Receive("!N");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkSilently();
    c.before();
    ASSERT_TRUE(side.waitTimer.Fire());
    c.after();
    EXPECT_EQ(Questions().size(), c.asked ? 1u : 0u);
    EXPECT_EQ(side.program->resume.HeldFile(), "");
    EXPECT_FALSE(side.program->resume.OfferAwaitsTurn());
    EXPECT_FALSE(side.program->network.InTransfer());
    EXPECT_NE(side.program->recorder.CurrentArchiveName(), held);
    for (const std::string& r : Records()) EXPECT_NE(r.substr(0, 1), "+") << r;
    EXPECT_EQ(side.storage.files[held].bytes, heldBytes);
    // A round more on the link asks nothing.
    if (!side.program->match.MyTurn()) Receive("*HB");
    ASSERT_TRUE(side.program->match.MyTurn());
    const std::size_t entries = side.History();
    side.Click(1, 7);
    Receive("*HH");
    EXPECT_EQ(side.History(), entries + 2);
    EXPECT_TRUE(side.program->match.MyTurn());
    EXPECT_EQ(Questions().size(), c.asked ? 1u : 0u);
    side.notices.answer = true;
    side.notices.asked.clear();
    Leave();
    SetUp();
  }
}

// A link that ends before the program's turn has come has asked nothing:
// the game is still held, and the next link offers it.
TEST_P(ResumeWithASilentPeer, ALinkEndedBeforeTheTurnCameKeepsTheGameHeld) {
  // Before the wait is over.
  LinkSilently();
  Leave();
  EXPECT_EQ(side.program->resume.HeldFile(), held);
  if (GetParam() == Role::Waits) {
    // After it, with black yet to move.
    LinkSilently();
    ASSERT_TRUE(side.waitTimer.Fire());
    EXPECT_TRUE(side.program->resume.OfferAwaitsTurn());
    Leave();
    EXPECT_FALSE(side.program->resume.OfferAwaitsTurn());
    EXPECT_EQ(side.program->resume.HeldFile(), held);
  }
  EXPECT_TRUE(Questions().empty());
  LinkSilently();
  ASSERT_TRUE(side.waitTimer.Fire());
  PeerMovesFirstWhenBlack();
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Records(), std::vector<std::string>{"+09"});
  ASSERT_TRUE(TakeTheLockStep());
}

INSTANTIATE_TEST_SUITE_P(BothRoles, ResumeWithASilentPeer, ::testing::Values(Role::Calls, Role::Waits),
                         [](const auto& info) { return info.param == Role::Calls ? "ItCalls" : "ItWaits"; });

}  // namespace
}  // namespace tavik::test
