// The resume of a broken game as one program does it, with the peer played
// by the test record by record over a faked link: the program calls (black),
// the test answers with the greeting, the announcement and the resume's
// records, and reads what the program wrote back.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/extension_record.h"
#include "net/record.h"
#include "text/cp1250.h"
#include "whole_program.h"

namespace tavik::test {
namespace {

using Kind = ExtensionRecord::Kind;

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
    program->network.SockDataAvailable();
  }
  // A new link: the greeting, and the peer's announcement with its nonce.
  void LinkUp(std::uint64_t peerNonce) {
    program->PoczzClick();
    Receive(std::string(kGreetingText));
    Receive(AnnouncementText(peerNonce, kAllFeatures));
  }
  void PeerLeaves() { program->network.SockClose(); }

  // The extension records this side wrote on the link of now.
  std::vector<ExtensionRecord> Sent(Kind kind) {
    std::vector<ExtensionRecord> found;
    const std::string& w = Conn().written;
    for (std::size_t at = 0; at + kRecordBytes <= w.size(); at += kRecordBytes) {
      MessageRecord r{};
      std::copy(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at + kRecordBytes), r.begin());
      const std::optional<ExtensionRecord> e = ParseExtensionRecord(RecordText(r));
      if (e && e->kind == kind) found.push_back(*e);
    }
    return found;
  }
  std::uint64_t LinkId() { return *program->extensions.LinkId(); }

  // Black's and white's stones in turn; this side plays black.
  void Play(const std::vector<Point>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      if (i % 2 == 0) {
        Click(moves[i].x, moves[i].y);
      } else {
        Receive(std::string{'*', WireLetter(moves[i].x), WireLetter(moves[i].y)});
      }
    }
  }
  std::size_t History() const { return program->board.History.Size(); }
};

// The peer's ~HELD matching what this side told.
std::string MatchingHeld(const ExtensionRecord& told) {
  ExtensionRecord r = told;
  r.colour = told.colour == 0 ? 1 : 0;
  return ExtensionText(r);
}

class ResumeOverAFakedLink : public ::testing::Test {
 protected:
  // Two turns on the first link, then the peer is gone: black is to move.
  void SetUp() override {
    side.LinkUp(0x1111);
    side.Play({{2, 2}, {6, 6}});
    ASSERT_EQ(side.History(), 2u);
    firstId = side.LinkId();
    side.PeerLeaves();
    held = side.program->resume.HeldFile();
    ASSERT_FALSE(held.empty());
    heldBytes = side.storage.files[held].bytes;
  }

  // The next link, up to the point where both have told what they hold.
  ExtensionRecord TellBoth(std::uint64_t peerNonce) {
    side.LinkUp(peerNonce);
    const std::vector<ExtensionRecord> told = side.Sent(Kind::Held);
    EXPECT_EQ(told.size(), 1u);
    if (told.empty()) return {};
    side.Receive(MatchingHeld(told[0]));
    return told[0];
  }

  // The next link, up to where the peer has told it holds one entry more
  // than this side: white is to move, and so the peer is the one to ask.
  ::testing::AssertionResult PeerHoldsOneMore(std::uint64_t peerNonce) {
    side.LinkUp(peerNonce);
    const std::vector<ExtensionRecord> told = side.Sent(Kind::Held);
    if (told.size() != 1u) return ::testing::AssertionFailure() << "this side told " << told.size() << " ~HELD";
    ExtensionRecord peer = told[0];
    peer.colour = 1;
    peer.count = 3;
    side.Receive(ExtensionText(peer));
    return ::testing::AssertionSuccess();
  }
  // The peer's question for the three entries.
  void PeerAsks() { side.Receive(ExtensionText({.kind = Kind::ResumeAsk, .id = firstId, .count = 3})); }

  // Once a link has ended without the resume: this side is idle and the game
  // is held as before, its file untouched, and this side never agreed.
  void ExpectStillHeld() {
    EXPECT_EQ(side.program->link.State(), ConnectionState::Idle);
    EXPECT_EQ(side.program->resume.HeldFile(), held);
    EXPECT_EQ(side.storage.files[held].bytes, heldBytes);
    EXPECT_TRUE(side.Sent(Kind::ResumeYes).empty());
  }

  Caller side;
  std::uint64_t firstId = 0;
  std::string held;                    // the held game's file after the first link
  std::vector<std::uint8_t> heldBytes;  // and its bytes
};

// The program went on with the game while the peer, cut off before the
// answer reached it, still holds it under the first link's id: when the
// link it went on over breaks too, the program must name the game by that
// first id, or the two never find each other's game again.
TEST_F(ResumeOverAFakedLink, AGameGoneOnWithAndBrokenAgainIsHeldUnderItsFirstId) {
  const ExtensionRecord told = TellBoth(0x2222);
  EXPECT_TRUE(told.holds);
  EXPECT_EQ(told.id, firstId);
  EXPECT_EQ(told.count, 2u);
  ASSERT_EQ(side.Sent(Kind::ResumeAsk).size(), 1u) << "black, to move, was asked and said Tak";
  ASSERT_TRUE(side.czek->isVisible());
  side.Receive(ExtensionText({.kind = Kind::ResumeYes, .count = 2}));
  ASSERT_TRUE(side.program->match.MyTurn());
  EXPECT_FALSE(side.czek->isVisible());
  EXPECT_NE(side.LinkId(), firstId);
  side.PeerLeaves();

  const ExtensionRecord again = TellBoth(0x3333);
  EXPECT_TRUE(again.holds);
  EXPECT_EQ(again.id, firstId);
  EXPECT_EQ(again.count, 2u);
  EXPECT_EQ(side.Sent(Kind::ResumeAsk).size(), 1u);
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
    EXPECT_TRUE(side.Sent(Kind::ResumeAsk).empty());
    // The peer's question; this side waits for the missing entry.
    PeerAsks();
    EXPECT_TRUE(side.czek->isVisible());
    EXPECT_TRUE(side.program->resume.Agreeing());
    const int closes = side.Conn().closes;
    PositionSnapshot position{};
    position.fill(row.fill);
    side.Receive(ExtensionText({.kind = Kind::Entry, .count = row.index, .position = position}));
    EXPECT_GT(side.Conn().closes, closes) << "the link did not end";
    side.PeerLeaves();
    ExpectStillHeld();
    EXPECT_FALSE(side.czek->isVisible());
    EXPECT_EQ(side.History(), 0u);
  }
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

}  // namespace
}  // namespace tavik::test
