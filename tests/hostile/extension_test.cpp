// A peer that announces itself as a copy and then lies, or floods the link
// with extension records: unknown features, later versions, announcements
// again and at the wrong time, records before any announcement, garbage after
// the "~", answers to questions never asked, counts and indexes that do not
// fit, a stream other than its count, acknowledgements that do not match.
// Whatever it sends, the program does no more than the record legitimately
// does: the game stays as it was, no box opens for a record that asks
// nothing, what it answers is exactly what the record asks for, and its
// memory stays within a bound.

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "network_attacks.h"
#include "resume_proof.h"
#include "rules/board.h"
#include "rules/game.h"
#include "wire/codec.h"

namespace tavik::test {
namespace {

// What the program's memory may grow by while a flood runs: the bounded read
// buffer is small beside it; the rest is the sanitizer's quarantine of freed
// memory (kept at 8 MiB) and the allocator's own slack.
constexpr std::uint64_t kMemoryGrowthBound = 16u << 20;
constexpr int kFlood = 100000;

const std::string kNonce = "0123456789abcdef";
const std::string kAnnouncement = "~TAVIK 1 " + kNonce + " resign takeback resume2 fastrestore";
const std::string kZeroPosition(200, '0');

// The peer's colour: black when the program waits for it, white when the
// program calls it.
int PeerColour(Role role) { return role == Role::Server ? 0 : 1; }

// Replaces each mark by its value, every time it occurs.
std::string Replace(std::string text, const std::vector<std::pair<std::string, std::string>>& marks) {
  for (const auto& [mark, value] : marks) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// A record's text with "<h>", "<h-1>", "<h+1>" replaced by the history size
// when the attack starts (and one less, one more).
std::string Fill(const std::string& text, std::size_t h) {
  return Replace(text, {{"<h>", std::to_string(h)},
                        {"<h-1>", std::to_string(h == 0 ? 0 : h - 1)},
                        {"<h+1>", std::to_string(h + 1)}});
}

// The game as the program holds it.
struct GameState {
  std::vector<PositionSnapshot> history;
  std::vector<std::uint8_t> points;
  int size = 0;
  bool myTurn = false;
  bool ended = false;
  bool operator==(const GameState&) const = default;
};
GameState StateOf(const Program& logic) {
  GameState s;
  s.history = logic.game.History().Positions();
  s.size = logic.game.Board().Size();
  for (int x = 0; x < s.size; ++x)
    for (int y = 0; y < s.size; ++y) s.points.push_back(StoneValue(logic.game.Board().At(x, y)));
  s.myTurn = logic.match.MyTurn();
  s.ended = logic.match.GameEnded();
  return s;
}

// The boxes the program opened, other than the host prompt of its call.
std::vector<e2e::AnsweredWindow> BoxesOf(ProgramUnderAttack& program) {
  std::vector<e2e::AnsweredWindow> boxes;
  for (const e2e::AnsweredWindow& a : program.Driver().Answered())
    if (a.kind != e2e::ModalKind::HostPrompt) boxes.push_back(a);
  return boxes;
}

void ExpectNoBox(ProgramUnderAttack& program) {
  const std::vector<e2e::AnsweredWindow> boxes = BoxesOf(program);
  EXPECT_TRUE(boxes.empty()) << boxes.size() << " boxes, the first: " << boxes[0].caption.toStdString() << " / "
                             << boxes[0].text.toStdString();
}

FeatureSet EnabledOf(const Program& logic) {
  FeatureSet on = 0;
  for (const Feature f : {Feature::Resign, Feature::TakeBack, Feature::Resume, Feature::FastRestore})
    if (logic.extensions.Enabled(f)) on |= static_cast<FeatureSet>(f);
  return on;
}

// A record as the tables name it: a proof, whose bytes are random or keyed,
// as "~PROOF <mac>".
std::string Named(const std::string& text) { return IsProof(text) ? "~PROOF <mac>" : text; }

// Every record the program sends from now on until the chat line it is made
// to send last: its answers to what came before, in order.
std::vector<std::string> AnswersUntilMarker(ProgramUnderAttack& program, RawPeer& peer) {
  program.Logic().SendChat("koniec");
  std::vector<std::string> got;
  std::string text;
  while (NextRecord(peer, text)) {
    if (text == "&koniec") return got;
    got.push_back(Named(text));
  }
  got.push_back("<the link ended or went silent>");
  return got;
}

// Every record the program sends until it closes the link.
std::vector<std::string> RecordsUntilClose(RawPeer& peer) {
  std::vector<std::string> got;
  std::string text;
  while (peer.ReceiveRecord(text)) got.push_back(Named(text));
  return got;
}

// Links in that role; the peer is then to move, and with peerMovesFirst it
// has moved at (2, 2), so that the program is.
std::unique_ptr<ProgramUnderAttack> LinkForAttack(Role role, RawPeer& listener, RawPeer& peer, bool peerMovesFirst) {
  std::unique_ptr<ProgramUnderAttack> program = LinkInRole(role, listener, peer);
  if (program == nullptr || !peerMovesFirst) return program;
  Program& logic = program->Logic();
  const std::size_t h = logic.game.History().Size();
  if (!peer.SendRecord("*CC")) return nullptr;
  if (!e2e::WaitUntil([&] { return logic.match.MyTurn() && logic.game.History().Size() == h + 1; }, 30000))
    return nullptr;
  return program;
}

// Runs run(c, role) for each case in each role, the role and the case's
// name in the trace. A fatal failure ends it, as it ends a test.
template <class Cases, class Run>
void EachCaseInBothRoles(const Cases& cases, Run run) {
  for (const auto& c : cases) {
    for (const Role role : {Role::Server, Role::Client}) {
      SCOPED_TRACE(RoleName(role));
      SCOPED_TRACE(c.what);
      run(c, role);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}
// The same with run(c, program, peer, role) on a program linked for the
// attack, the peer moving first as the case's peerMovesFirst says.
template <class Cases, class Run>
void AttackEachCase(const Cases& cases, Run run) {
  EachCaseInBothRoles(cases, [&](const auto& c, Role role) {
    RawPeer listener;
    RawPeer peer;
    const std::unique_ptr<ProgramUnderAttack> program = LinkForAttack(role, listener, peer, c.peerMovesFirst);
    ASSERT_NE(program, nullptr);
    run(c, *program, peer, role);
  });
}

constexpr FeatureSet kNone = 0;
constexpr FeatureSet kTakeBack = static_cast<FeatureSet>(Feature::TakeBack);

struct Attack {
  const char* what;
  bool peerMovesFirst;
  std::vector<std::string> records;  // see Fill
  std::vector<std::string> answers;  // all the program sends back, in order
  FeatureSet enabled;                // the features on afterwards
  bool peerResigns = false;          // the game ends by the peer's resignation
};

std::vector<Attack> Attacks() {
  const std::string undoLong = "~UNDO " + std::string(249, '9');
  return {
      {"records before any announcement",
       true,
       {"~RESIGN 0 <h>", "~UNDO <h>", "~UNDO <h-1>", "~UNDO+ <h>", "~UNDO- <h>", "~HELD", "~HELD " + kNonce + " 0 9 3 " + kNonce,
        "~RESUME " + kNonce + " <h>", "~RESUME+ <h>", "~RESUME-", "~ENTRY 0 " + kZeroPosition, "~FAST 3",
        "~ACK <h> " + kNonce},
       {},
       kNone},
      {"an announcement of unknown features only",
       true,
       {"~TAVIK 1 " + kNonce + " teleport undo Resign resign2", "~RESIGN 0 <h>", "~UNDO <h-1>", "~HELD"},
       {},
       kNone},
      {"unknown features beside a known one",
       true,
       {"~TAVIK 1 " + kNonce + " teleport takeback chess960", "~RESIGN 0 <h>", "~UNDO <h+1>", "~HELD", "~FAST 2"},
       {"~UNDO- <h+1>"},
       kTakeBack},
      {"a later version with more features",
       true,
       {"~TAVIK 9 " + kNonce + " resign takeback resume2 fastrestore hologram", "~UNDO <h+1>"},
       {"~PROOF <mac>", "~UNDO- <h+1>"},
       kAllFeatures},
      {"an announcement of the resume of older copies",
       true,
       {"~TAVIK 1 " + kNonce + " resign takeback resume fastrestore", "~HELD", "~PROOF " + std::string(64, '0'),
        "~HELD " + kNonce + " 0 9 3 " + kNonce, "~RESUME " + kNonce + " <h>"},
       {},
       kAllFeatures & ~static_cast<FeatureSet>(Feature::Resume)},
      {"a second announcement",
       true,
       {"~TAVIK 1 1111111111111111 takeback", "~TAVIK 1 2222222222222222 resign takeback resume2 fastrestore",
        "~TAVIK 9 3333333333333333 resign", "~RESIGN 0 <h>", "~UNDO <h+1>"},
       {"~UNDO- <h+1>"},
       kTakeBack},
      {"records that are none after the \"~\"",
       true,
       {kAnnouncement,
        "~",
        "~ ",
        "~~",
        "~~RESIGN",
        " ~RESIGN",
        "~resign",
        "~RESIGN",
        "~RESIGN ",
        "~RESIGN x",
        "~RESIGN 0",
        "~RESIGN 0 <h> 1",
        "~RESIGN 00 <h>",
        std::string("~RESIGN\0", 8),
        "~TAVIK",
        "~TAVIK 1",
        "~TAVIK 0 " + kNonce + " resign",
        "~TAVIK 01 " + kNonce + " resign",
        "~TAVIK 1 0123456789abcdeg resign",
        "~TAVIK 1 0123456789abcde resign",
        "~TAVIK 1 " + kNonce + "  resign",
        "~UNDO",
        "~UNDO  <h>",
        "~UNDO 0<h>",
        "~UNDO -1",
        "~UNDO +1",
        "~UNDO 100001",
        "~UNDO 4294967297",
        "~UNDO 1 2",
        undoLong,
        "~UNDO+",
        "~HELD " + kNonce,
        "~HELD " + kNonce + " 0 9 1",
        "~HELD " + kNonce + " 2 9 1 " + kNonce,
        "~HELD " + kNonce + " 0 10 1 " + kNonce,
        "~HELD " + kNonce + " 0 9 100001 " + kNonce,
        "~RESUME 0123456789abcde 1",
        "~RESUME " + kNonce,
        "~RESUME- 1",
        "~ENTRY 0 " + kZeroPosition.substr(1),
        "~ENTRY 0 " + kZeroPosition + "0",
        "~ENTRY 100000 " + kZeroPosition,
        "~ENTRY 0 " + std::string(200, 'z'),
        "~FAST",
        "~FAST 100001",
        "~ACK 1",
        "~ACK 1 " + kNonce + " 1",
        "~" + std::string(254, 'A'),
        std::string("~\0\xff\x80\x7f\x01 \x1b[2J", 11),
        std::string("~UNDO \xff", 7),
        std::string("~TAVIK 1 " + kNonce + " resign\0takeback", 31)},
       {"~PROOF <mac>"},
       kAllFeatures},
      {"take-back requests of counts other than the history's",
       true,
       {kAnnouncement, "~UNDO 0", "~UNDO <h-1>", "~UNDO <h+1>", "~UNDO 100000", "~UNDO 100001"},
       {"~PROOF <mac>", "~UNDO- 0", "~UNDO- <h-1>", "~UNDO- <h+1>", "~UNDO- 100000"},
       kAllFeatures},
      {"a take-back request while the program's player has the last turn",
       false,
       {kAnnouncement, "~UNDO <h>"},
       {"~PROOF <mac>", "~UNDO- <h>"},
       kAllFeatures},
      {"take-back answers never asked for",
       true,
       {kAnnouncement, "~UNDO+ <h>", "~UNDO- <h>", "~UNDO+ <h-1>", "~UNDO- 0", "~UNDO+ 100000"},
       {"~PROOF <mac>"},
       kAllFeatures},
      {"resume records of a game the program does not hold",
       true,
       {kAnnouncement, "~HELD " + kNonce + " 0 9 5 " + kNonce, "~HELD", "~HELD " + kNonce + " 1 19 100000 " + kNonce,
        "~ENTRY 0 " + kZeroPosition, "~ENTRY 99999 " + kZeroPosition, "~RESUME+ 5", "~RESUME-",
        "~RESUME " + kNonce + " 100000", "~ENTRY 0 " + kZeroPosition, "~RESUME+ 100000"},
       {"~PROOF <mac>", "~RESUME-"},
       kAllFeatures},
      {"an acknowledgement and a stream count without a transfer",
       true,
       {kAnnouncement, "~ACK <h> " + kNonce, "~ACK 0 cbf29ce484222325", "~FAST 100000", "~FAST 0"},
       {"~PROOF <mac>"},
       kAllFeatures},
      {"resignations of other games of the link, one of this game, and another after the end",
       false,
       {kAnnouncement, "~RESIGN 1 <h>", "~RESIGN 7 <h>", "~RESIGN 0 <h>", "~RESIGN 0 <h>", "~UNDO <h>", "~UNDO+ <h>",
        "~TAVIK 1 " + kNonce + " resign"},
       {"~PROOF <mac>", "~UNDO- <h>"},
       kAllFeatures,
       true},
  };
}

// Each attack in both roles: exactly the answers the records ask for, the
// game as it was (but for a resignation), no box but a resignation's
// summary, the link up.
TEST(HostileExtensions, LiesAndGarbageDoNoMoreThanTheRecordsAsk) {
  AttackEachCase(Attacks(), [&](const Attack& attack, ProgramUnderAttack& program, RawPeer& peer, Role) {
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    const std::size_t h = logic.game.History().Size();
    const GameState before = StateOf(logic);
    std::string bytes;
    for (const std::string& r : attack.records) bytes += RecordBytes(Fill(r, h));
    bytes += RecordBytes("&koniec");
    ASSERT_TRUE(peer.SendText(bytes));
    ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app); }, 60000));

    std::vector<std::string> expected;
    for (const std::string& a : attack.answers) expected.push_back(Fill(a, h));
    EXPECT_EQ(AnswersUntilMarker(program, peer), expected);
    EXPECT_EQ(EnabledOf(logic), attack.enabled);
    EXPECT_TRUE(e2e::IsLinked(app));
    EXPECT_FALSE(logic.network.InTransfer());
    GameState after = StateOf(logic);
    EXPECT_EQ(after.ended, attack.peerResigns);
    after.ended = before.ended;
    EXPECT_TRUE(after == before) << "the game changed";
    // A resignation's summary opens without waiting; the driver closes it.
    if (attack.peerResigns) {
      EXPECT_TRUE(e2e::WaitUntil([&] { return !BoxesOf(program).empty(); }, 30000));
    }
    const std::vector<e2e::AnsweredWindow> boxes = BoxesOf(program);
    if (attack.peerResigns) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].kind, e2e::ModalKind::Summary);
      EXPECT_EQ(boxes[0].text, QStringLiteral("Wygrałeś! Przeciwnik poddał grę."));
    } else {
      ExpectNoBox(program);
    }
  });
}

// The peer restores a game as a streaming copy does, with a count other
// than what it sends, in both roles: the link ends, nothing is acknowledged,
// no "." is written and no box opens. The same stream with the count it
// announced is taken and acknowledged.
TEST(HostileExtensions, AStreamOtherThanItsCountEndsTheLink) {
  struct Case {
    const char* what;
    std::uint32_t announced;
    int sent;
    bool peerMovesFirst = false;
  };
  const Case cases[] = {
      {"as many as announced", 3, 3},
      {"a huge count and three positions", 100000, 3},
      {"fewer than announced", 3, 2},
      {"more than announced", 2, 3},
  };
  AttackEachCase(cases, [&](const Case& c, ProgramUnderAttack& program, RawPeer& peer, Role role) {
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    const std::vector<PositionSnapshot> history = WanderingStone(c.sent);
    std::string bytes = RecordBytes(kAnnouncement) + RecordBytes("~FAST " + std::to_string(c.announced)) +
                        RecordBytes("+" + std::to_string(PeerColour(role)) + "9");
    for (const PositionSnapshot& s : history) bytes.append(reinterpret_cast<const char*>(s.data()), s.size());
    bytes += '=';
    bytes += RecordBytes("&koniec");
    // The program may close the link before all of it went out.
    peer.SendText(bytes);
    const bool taken = c.announced == static_cast<std::uint32_t>(c.sent);
    if (taken) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app); }, 60000));
      const std::string ack =
          WriteRecord(Ack{.count = c.announced, .checksum = HistoryChecksum(history.data(), history.size())});
      EXPECT_EQ(AnswersUntilMarker(program, peer), (std::vector<std::string>{"~PROOF <mac>", ack}));
      EXPECT_TRUE(e2e::IsLinked(app));
      EXPECT_TRUE(logic.game.History().Positions() == history);
    } else {
      ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
      EXPECT_EQ(RecordsUntilClose(peer), std::vector<std::string>{"~PROOF <mac>"});
      // What came of the stream is no game: the link ended with the board.
      EXPECT_EQ(logic.game.Board().Size(), 0);
      EXPECT_TRUE(logic.resume.HeldFile().empty()) << "a broken transfer is held as a game";
    }
    EXPECT_FALSE(logic.network.InTransfer());
    ExpectNoBox(program);
  });
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The nonce of an announcement's text.
std::uint64_t NonceOf(const std::string& announcement) {
  std::uint64_t v = 0;
  if (announcement.size() < 25) return 0;
  for (const char c : announcement.substr(9, 16))
    v = v << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  return v;
}

// The nonce every later peer of a held game announces.
constexpr std::uint64_t kLaterNonce = 0xfedcba9876543210ULL;

// One program that holds the game of a link that broke, linked again in the
// same role to a second peer. On the first link the peer announced with
// kNonce and moved at (2, 2); then it reset the connection.
class HeldGame {
 public:
  bool Prepare(Role role) {
    role_ = role;
    program_ = LinkInRole(role, listener_, first_);
    if (program_ == nullptr || !first_.SendRecord(kAnnouncement)) return Failed("the first link");
    // The program holds nothing yet: its proof is of random bytes.
    std::string proof;
    if (!NextRecord(first_, proof) || !IsProof(proof) || !first_.SendRecord("*CC")) return Failed("proof: " + proof);
    Program& logic = program_->Logic();
    if (!e2e::WaitUntil([&] { return logic.match.MyTurn(); }, 30000)) return Failed("the move");
    history_ = logic.game.History().Positions();
    colour_ = ColourByte(logic.match.LocalColour());
    firstNonce_ = NonceOf(program_->Announcement());
    linkId_ = firstNonce_ ^ 0x0123456789abcdefULL;
    first_.Reset();
    TavikApp& app = program_->App();
    if (!e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 30000)) return Failed("idle");
    if (logic.resume.HeldFile().empty()) return Failed("no held game");
    heldPath_ = program_->Directory() + "/" + logic.resume.HeldFile();
    heldBytes_ = FileBytes(heldPath_);
    return LinkAgain(second_);
  }

  // The link of now ends from the peer's side, and the program links again
  // in its role to peer.
  bool BreakAndLinkAgain(RawPeer& now, RawPeer& peer) {
    now.Reset();
    if (!e2e::WaitUntil([&] { return e2e::IsIdle(program_->App()); }, 30000)) return Failed("idle again");
    return LinkAgain(peer);
  }

  ProgramUnderAttack& Attacked() { return *program_; }
  static bool Failed(const std::string& step) {
    ADD_FAILURE() << "preparing the held game: " << step;
    return false;
  }
  RawPeer& Peer() { return second_; }
  // The program's role on both links.
  Role LinkRole() const { return role_; }
  // The held game: its history, the program's colour in it, the link's id.
  const std::vector<PositionSnapshot>& History() const { return history_; }
  std::uint8_t Colour() const { return colour_; }
  std::uint64_t LinkId() const { return linkId_; }
  // The held file's bytes as the break left them, and the file now.
  const std::string& HeldBytes() const { return heldBytes_; }
  std::string HeldBytesNow() const { return FileBytes(heldPath_); }
  // The proof the first peer, who knows both nonces of the first link, gives
  // on the link of now, announced with kLaterNonce.
  std::string RealProof() const {
    return ResumeProof(firstNonce_, 0x0123456789abcdefULL, role_ == Role::Client, kLaterNonce,
                       NonceOf(program_->Announcement()));
  }

 private:
  bool LinkAgain(RawPeer& peer) {
    Program& logic = program_->Logic();
    TavikApp& app = program_->App();
    if (role_ == Role::Client) return program_->LinkAsClient(listener_, peer);
    const bool accepting = e2e::WaitUntil(
        [&] {
          if (!logic.link.ServerAccepting()) app.Window().Oczenapo->trigger();
          return logic.link.ServerAccepting();
        },
        30000);
    return accepting && program_->Link(peer);
  }

  RawPeer listener_;
  RawPeer first_;
  RawPeer second_;
  std::unique_ptr<ProgramUnderAttack> program_;
  std::vector<PositionSnapshot> history_;
  std::uint8_t colour_ = 0;
  std::uint64_t firstNonce_ = 0;
  std::uint64_t linkId_ = 0;
  std::string heldPath_;
  std::string heldBytes_;
  Role role_ = Role::Server;
};

// Runs run(c, held game, its second peer) for each case in each role, the
// second peer announced as a copy of the given features with kLaterNonce.
template <class Cases, class Run>
void OnAHeldGame(const Cases& cases, const std::string& features, Run run) {
  EachCaseInBothRoles(cases, [&](const auto& c, Role role) {
    HeldGame held;
    ASSERT_TRUE(held.Prepare(role));
    ASSERT_TRUE(held.Peer().SendRecord("~TAVIK 1 fedcba9876543210 " + features));
    run(c, held, held.Peer());
  });
}

// The history after the given one, played on by the rules to count entries:
// each turn a legal move of the side to play, black first.
// A 9 x 9 board of 80 black stones, no play reaches it.
PositionSnapshot EightyBlackStones() {
  Grid<std::uint8_t> g;
  g.Resize(9);
  g.Fill(1);
  g.At(8, 8) = 0;
  PositionSnapshot eighty;
  PackBoard(g, eighty);
  return eighty;
}

std::vector<PositionSnapshot> PlayedOn(const std::vector<PositionSnapshot>& history, std::size_t count) {
  if (history.empty()) return {};
  Game b;
  b.BeginAdopting(9, Colour::Black);
  b.AdoptPositions(history);
  if (!b.FinishAdopting()) return {};
  while (b.History().Size() < count) {
    const Stone colour = b.History().Size() % 2 == 0 ? Stone::Black : Stone::White;
    bool played = false;
    for (int i = 0; i < 81 && !played; ++i) {
      const int k = (i * 7) % 81, x = k % 9, y = k / 9;
      if (b.CheckMove({x, y}, colour) == MoveVerdict::Legal) played = b.Play({x, y}, colour).has_value();
    }
    if (!played) return {};
  }
  return b.History().Positions();
}

std::string Hex64(std::uint64_t v) {
  return WriteRecord(Ack{.checksum = v}).substr(7);
}
std::string HexPosition(const PositionSnapshot& s) {
  return WriteRecord(Entry{.position = s}).substr(9);
}

// The program restores its held game to a peer that streams but does not
// resume (it asks its player on the program's first turn of the link, who
// says "Tak"), and the peer answers with
// acknowledgements that do not match, or with other records first: only the
// acknowledgement of the whole history ends the transfer; a wrong one ends
// the link; whatever comes before it is taken for nothing.
TEST(HostileExtensions, OnlyTheRightAcknowledgementEndsTheProgramsStream) {
  struct Case {
    const char* what;
    std::vector<std::string> records;  // "<n>": the count, "<s>": the checksum, "<t>": a wrong one
    bool finished;
  };
  const Case cases[] = {
      {"the right acknowledgement", {"~ACK <n> <s>"}, true},
      {"an announcement, a resignation, requests and a stream count first",
       {kAnnouncement, "~RESIGN 0 0", "~RESIGN 0 <n>", "~UNDO <n>", "~HELD", "~RESUME " + kNonce + " <n>", "~FAST 9",
        "~ACK <n> <s>"},
       true},
      {"a wrong checksum", {"~ACK <n> <t>"}, false},
      {"a count one more", {"~ACK <n>1 <s>"}, false},
      {"a count of none", {"~ACK 0 cbf29ce484222325"}, false},
  };
  OnAHeldGame(cases, "resign takeback fastrestore", [&](const Case& c, HeldGame& held, RawPeer& peer) {
    ProgramUnderAttack& program = held.Attacked();
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    const std::vector<PositionSnapshot>& history = held.History();
    // The waiting program plays white: its first turn comes after the
    // peer's first move, and only then is it asked.
    if (held.LinkRole() == Role::Server) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return logic.resume.OfferAwaitsTurn(); }, 30000));
      ASSERT_TRUE(peer.SendRecord("*CC"));
    }

    // The stream: its count, the start, every position and the end at once.
    const std::string n = std::to_string(history.size());
    std::string fast, start;
    ASSERT_TRUE(NextRecord(peer, fast));
    ASSERT_TRUE(NextRecord(peer, start));
    EXPECT_EQ(fast, "~FAST " + n);
    EXPECT_EQ(start, "+" + std::to_string(held.Colour()) + "9");
    ASSERT_TRUE(BytesCame(peer, static_cast<int>(history.size() * kSnapshotBytes + 1)));
    std::vector<PositionSnapshot> streamed(history.size());
    for (PositionSnapshot& s : streamed) ASSERT_TRUE(peer.Receive(s.data(), s.size()));
    EXPECT_TRUE(streamed == history);
    std::uint8_t end = 0;
    ASSERT_TRUE(peer.Receive(&end, 1));
    EXPECT_EQ(end, '=');
    ASSERT_TRUE(logic.network.InTransfer());

    const std::uint64_t checksum = HistoryChecksum(history.data(), history.size());
    std::string bytes;
    for (const std::string& r : c.records)
      bytes += RecordBytes(Replace(r, {{"<n>", n}, {"<s>", Hex64(checksum)}, {"<t>", Hex64(checksum ^ 1)}}));
    bytes += RecordBytes("&koniec");
    ASSERT_TRUE(peer.SendText(bytes));
    if (c.finished) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app); }, 60000));
      EXPECT_EQ(AnswersUntilMarker(program, peer), std::vector<std::string>{});
      EXPECT_TRUE(e2e::IsLinked(app));
      EXPECT_FALSE(logic.network.InTransfer());
      EXPECT_FALSE(logic.match.GameEnded());
      EXPECT_TRUE(logic.game.History().Positions() == history);
      EXPECT_EQ(ColourByte(logic.match.LocalColour()), held.Colour());
    } else {
      ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
      EXPECT_EQ(RecordsUntilClose(peer), std::vector<std::string>{});
    }
    // The one box: the question whether to go on with the held game.
    const std::vector<e2e::AnsweredWindow> boxes = BoxesOf(program);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, e2e::ModalKind::Question);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Przerwana gra"));
  });
}

// The real peer of the broken link, which proves it, resumes and lies about
// the held game: another link's, the same colour, another size, a wrong
// beginning of the program's history, a request of another game or count,
// entries never asked for, out of order, no positions, positions no turn
// makes (a board of 80 black stones, a flood up to the longest history). The
// program refuses or ends the link, the held file as it was, and never goes
// on with a game other than its own and legal turns it lacked, in order, and
// then only after its own player's "Tak".
TEST(HostileExtensions, ResumeLiesNeverBecomeTheGame) {
  // Kept: the link goes on, the game stays held; Waiting: the same, with the
  // program waiting for the peer's player behind the wait dialog.
  enum class Outcome { Kept, Waiting, Forgotten, Ended, GoesOn };
  struct Case {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> answers;
    Outcome outcome;
  };
  const std::string heldMore = "~HELD <id> <pc> 9 <k> 0000000000000000";
  const Case cases[] = {
      {"a held game of another link", {"~HELD <wid> <pc> 9 <k> 0000000000000000", "~RESUME <id> <k>", "~ENTRY <n> <pos>"},
       {"~RESUME-"}, Outcome::Kept},
      {"the same colour", {"~HELD <id> <P> 9 <k> 0000000000000000", "~RESUME <id> <k>"}, {"~RESUME-"}, Outcome::Kept},
      {"another board size", {"~HELD <id> <pc> 13 <k> 0000000000000000", "~RESUME <id> <k>"}, {"~RESUME-"},
       Outcome::Kept},
      // The program is the side asked in its longer history, in both roles.
      {"a shorter history that is not the program's beginning", {"~HELD <id> <pc> 9 <n-1> 0000000000000000"},
       {"~RESUME-"}, Outcome::Forgotten},
      {"entries and an answer never asked for", {heldMore, "~ENTRY <n> <pos>", "~RESUME+ <k>", "~UNDO+ <n>"}, {},
       Outcome::Waiting},
      {"a request of another link's game", {heldMore, "~RESUME <wid> <k>", "~ENTRY <n> <pos>"}, {"~RESUME-"},
       Outcome::Forgotten},
      {"a request of a huge count", {heldMore, "~RESUME <id> 100000"}, {"~RESUME-"}, Outcome::Forgotten},
      {"an entry out of order", {heldMore, "~RESUME <id> <k>", "~ENTRY <n+1> <pos>"}, {}, Outcome::Ended},
      {"an entry that is no position", {heldMore, "~RESUME <id> <k>", "~ENTRY <n> <bad>"}, {}, Outcome::Ended},
      {"an entry past the longest history", {heldMore, "~RESUME <id> <k>", "~ENTRY 99999 <pos>"}, {},
       Outcome::Ended},
      {"an entry no play reaches: 80 black stones", {heldMore, "~RESUME <id> <k>", "~ENTRY <n> <eighty>"}, {},
       Outcome::Ended},
      {"a flood of entries up to the longest history",
       {"~HELD <id> <pc> 9 <K> 0000000000000000", "~RESUME <id> <K>", "<flood>"}, {}, Outcome::Ended},
      {"the entries in order, with the peer's own answer first",
       {heldMore, "~RESUME <id> <k>", "~RESUME+ <k>", "<entries>"}, {"~RESUME+ <k>"}, Outcome::GoesOn},
  };
  OnAHeldGame(cases, "resign takeback resume2 fastrestore", [&](const Case& c, HeldGame& held, RawPeer& peer) {
    ProgramUnderAttack& program = held.Attacked();
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    const std::vector<PositionSnapshot>& history = held.History();
    const std::size_t n = history.size();
    std::string proof, told;
    ASSERT_TRUE(NextRecord(peer, proof));
    EXPECT_TRUE(IsProof(proof)) << proof;
    ASSERT_TRUE(peer.SendRecord(held.RealProof()));
    ASSERT_TRUE(NextRecord(peer, told));
    EXPECT_EQ(told, WriteRecord(Held{tavik::HeldGame{.id = held.LinkId(),
                                                     .colour = ColourFromByte(held.Colour()).value(),
                                                     .size = 9,
                                                     .count = static_cast<std::uint32_t>(n),
                                                     .checksum = HistoryChecksum(history.data(), n)}}))
        << "the held game told differs";
    // The held game's id is of the first link: the first peer's nonce and
    // the program's first one.
    const std::uint64_t id = held.LinkId();
    // The peer holds one or two entries more, so that it is to move and
    // asks; the program lacks them. The flood goes up to the longest
    // history, as far as the same parity allows.
    const std::size_t k = n + ((n + 1) % 2 != held.Colour() ? 1 : 2);
    const std::size_t longest = kLargestHistory % 2 != held.Colour() ? kLargestHistory : kLargestHistory - 1;
    const std::vector<PositionSnapshot> more = PlayedOn(history, k);
    ASSERT_EQ(more.size(), k);
    std::string entries;
    for (std::size_t i = n; i < k; ++i)
      entries += RecordBytes("~ENTRY " + std::to_string(i) + " " + HexPosition(more[i]));
    // The flood: the first move again and again, that is one move and
    // passes after it, which end the game after two.
    std::string flood;
    if (std::string(c.what).find("flood") != std::string::npos) {
      for (std::size_t i = n; i < longest; ++i)
        flood += RecordBytes("~ENTRY " + std::to_string(i) + " " + HexPosition(more[n]));
    }
    const PositionSnapshot eighty = EightyBlackStones();
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"<wid>", Hex64(id ^ 1)},
        {"<id>", Hex64(id)},
        {"<pc>", std::to_string(1 - held.Colour())},
        {"<P>", std::to_string(held.Colour())},
        {"<n-1>", std::to_string(n - 1)},
        {"<n+1>", std::to_string(n + 1)},
        {"<n>", std::to_string(n)},
        {"<k>", std::to_string(k)},
        {"<K>", std::to_string(longest)},
        {"<pos>", HexPosition(more[k - 1])},
        {"<bad>", std::string(200, 'f')},
        {"<eighty>", HexPosition(eighty)},
    };
    std::string bytes;
    for (const std::string& r : c.records)
      bytes += r == "<entries>" ? entries : r == "<flood>" ? flood : RecordBytes(Replace(r, marks));
    bytes += RecordBytes("&koniec");
    // The program may end the link before all of it went out.
    SendWhileTheLoopTurns(peer, bytes);
    std::vector<std::string> expected;
    for (const std::string& a : c.answers) expected.push_back(Replace(a, marks));

    if (c.outcome == Outcome::Ended) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
      EXPECT_EQ(RecordsUntilClose(peer), expected);
      EXPECT_FALSE(logic.resume.HeldFile().empty()) << "a broken exchange forgot the held game";
    } else {
      // The stream's end is read while the program's own question is still
      // open; where its player is asked, the answer comes after.
      ASSERT_TRUE(e2e::WaitUntil([&] {
        return StreamEndShown(app) && (c.outcome != Outcome::GoesOn || logic.game.History().Size() == k);
      }, 60000));
      EXPECT_EQ(AnswersUntilMarker(program, peer), expected);
      EXPECT_TRUE(e2e::IsLinked(app));
      EXPECT_EQ(logic.resume.Agreeing(), c.outcome == Outcome::Waiting);
      EXPECT_EQ(logic.resume.HeldFile().empty(), c.outcome != Outcome::Kept && c.outcome != Outcome::Waiting);
      if (c.outcome == Outcome::GoesOn) {
        EXPECT_TRUE(logic.game.History().Positions() == more);
        EXPECT_EQ(ColourByte(logic.match.LocalColour()), held.Colour());
      } else {
        EXPECT_TRUE(logic.game.History().Empty()) << "the fresh game of the new link changed";
        EXPECT_EQ(logic.game.Board().Size(), 9);
      }
    }
    if (c.outcome == Outcome::GoesOn) {
      EXPECT_EQ(held.HeldBytesNow().size(), held.HeldBytes().size() + 100 * (k - n));
      // The program's own player was asked too, and said "Tak".
      const std::vector<e2e::AnsweredWindow> boxes = BoxesOf(program);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].kind, e2e::ModalKind::Question);
      EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Przeciwnik chce kontynuować przerwaną grę z ")))
          << boxes[0].text.toStdString();
    } else {
      EXPECT_EQ(held.HeldBytesNow(), held.HeldBytes()) << "the held file changed";
      ExpectNoBox(program);
    }
  });
}

// A stranger who links after the break, whatever it proves or repeats of
// what it saw, is told of no held game and cannot go on with it: the
// program's ~HELD names nothing, its requests are refused, and the held file
// stays as the break left it, byte for byte. The stranger tries no proof, a
// proof of random bytes, the program's own proof sent back, the real peer's
// proof from the link before (announcing the nonce it announced there), and
// a proof keyed by the broken link's id; then it repeats the id, colour,
// size, count and checksum the program told on the broken link, claims more
// entries, a board of 80 black stones among them, and answers for the
// program.
TEST(HostileExtensions, AStrangerAfterTheBreakNeitherLearnsNorResumesTheHeldGame) {
  struct Case {
    const char* what;
    std::string proof;  // "<own>": the program's, "<old>": the real peer's of the link before, "<id>": keyed by the id
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"no proof", "", {"~PROOF <mac>", "~RESUME-"}},
      {"random bytes", "~PROOF " + std::string(64, '7'),
       {"~PROOF <mac>", "~HELD", "~RESUME-"}},
      {"the program's own proof", "<own>", {"~PROOF <mac>", "~HELD", "~RESUME-"}},
      {"the real peer's proof of the link before", "<old>",
       {"~PROOF <mac>", "~HELD", "~RESUME-"}},
      {"a proof keyed by the broken link's id", "<id>",
       {"~PROOF <mac>", "~HELD", "~RESUME-"}},
  };
  EachCaseInBothRoles(cases, [&](const Case& c, Role role) {
    HeldGame held;
    ASSERT_TRUE(held.Prepare(role));
    RawPeer& real = held.Peer();
    std::string oldProof;
    if (c.proof == "<old>") {
      // The real peer proves itself on a second link, sees the game told,
      // and the link breaks before anything more.
      ASSERT_TRUE(real.SendRecord("~TAVIK 1 fedcba9876543210 resign takeback resume2 fastrestore"));
      std::string proof, told;
      ASSERT_TRUE(NextRecord(real, proof));
      oldProof = held.RealProof();
      ASSERT_TRUE(real.SendRecord(oldProof));
      ASSERT_TRUE(NextRecord(real, told));
      ASSERT_TRUE(told.size() > 6) << "the real peer was not told the game: " << told;
    }
    RawPeer stranger;
    ASSERT_TRUE(held.BreakAndLinkAgain(real, stranger));
    ProgramUnderAttack& program = held.Attacked();
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    // The stranger copies the nonce the real peer announced.
    ASSERT_TRUE(stranger.SendRecord("~TAVIK 1 fedcba9876543210 resign takeback resume2 fastrestore"));
    std::string own;
    ASSERT_TRUE(NextRecord(stranger, own));
    ASSERT_TRUE(IsProof(own)) << own;
    std::string proof = c.proof;
    if (proof == "<own>") proof = own;
    if (proof == "<old>") proof = oldProof;
    if (proof == "<id>") proof = ResumeProof(held.LinkId(), 0, role == Role::Client, kLaterNonce, NonceOf(program.Announcement()));

    const std::vector<PositionSnapshot>& history = held.History();
    const std::size_t n = history.size();
    const std::size_t k = n + ((n + 1) % 2 != held.Colour() ? 1 : 2);
    const std::vector<PositionSnapshot> more = PlayedOn(history, k);
    ASSERT_EQ(more.size(), k);
    const PositionSnapshot eighty = EightyBlackStones();
    const std::string id = Hex64(held.LinkId());
    const std::string pc = std::to_string(1 - held.Colour());
    std::string bytes;
    // No answer is taken from the program before the records go out: what
    // it sends is read after the marker.
    if (!proof.empty()) bytes += RecordBytes(proof);
    // What the program told of the game on the broken link, repeated, and a
    // claim of more.
    bytes += RecordBytes("~HELD " + id + " " + pc + " 9 " + std::to_string(n) + " " +
                         Hex64(HistoryChecksum(history.data(), n)));
    bytes += RecordBytes("~HELD " + id + " " + pc + " 9 " + std::to_string(k) + " " +
                         Hex64(HistoryChecksum(more.data(), k)));
    bytes += RecordBytes("~RESUME " + id + " " + std::to_string(k));
    for (std::size_t i = n; i < k; ++i)
      bytes += RecordBytes("~ENTRY " + std::to_string(i) + " " + HexPosition(i + 1 == k ? eighty : more[i]));
    bytes += RecordBytes("~RESUME+ " + std::to_string(k));
    bytes += RecordBytes("&koniec");
    ASSERT_TRUE(stranger.SendText(bytes));
    ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app); }, 60000));
    std::vector<std::string> got = AnswersUntilMarker(program, stranger);
    if (!own.empty()) got.insert(got.begin(), Named(own));
    EXPECT_EQ(got, c.answers);
    EXPECT_TRUE(e2e::IsLinked(app));
    EXPECT_FALSE(logic.resume.Agreeing());
    EXPECT_FALSE(logic.resume.HeldFile().empty()) << "the stranger made the program forget its game";
    EXPECT_TRUE(logic.game.History().Empty()) << "the fresh game of the new link changed";
    EXPECT_EQ(held.HeldBytesNow(), held.HeldBytes()) << "the held file changed";
    ExpectNoBox(program);
  });
}

// The resignation names the link's game, the first one 0, and the history
// size: the program's own, and the only one of the peer it takes, in both
// roles. A resignation of another game of the link changes nothing.
TEST(HostileExtensions, AResignationNamesTheFirstGameOfTheLinkZero) {
  struct Case {
    const char* what;
    bool peerResigns;
    bool peerMovesFirst = true;
  };
  const Case cases[] = {{"the program's player resigns", false}, {"the peer resigns", true}};
  AttackEachCase(cases, [&](const Case& c, ProgramUnderAttack& program, RawPeer& peer, Role) {
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    ASSERT_TRUE(AnnouncedAndNothingHeld(peer, kAnnouncement));
    const std::string h = std::to_string(logic.game.History().Size());
    if (c.peerResigns) {
      ASSERT_TRUE(peer.SendText(RecordBytes("~RESIGN 1 " + h) + RecordBytes("&koniec")));
      ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app); }, 60000));
      EXPECT_FALSE(logic.match.GameEnded()) << "a resignation of the link's second game ended the first";
      ASSERT_TRUE(peer.SendRecord("~RESIGN 0 " + h));
      EXPECT_TRUE(e2e::WaitUntil([&] { return logic.match.GameEnded(); }, 60000));
    } else {
      logic.extensions.Resign();
      std::string resign;
      ASSERT_TRUE(NextRecord(peer, resign));
      EXPECT_EQ(resign, "~RESIGN 0 " + h);
      EXPECT_TRUE(logic.match.GameEnded());
    }
  });
}

// A flood of 100,000 extension records from a thread of its own, in both
// roles, while the program's resident memory is sampled. The records either
// ask nothing, or each asks for one refusal, which the peer reads as they
// come on a thread of its own.
TEST(HostileExtensions, AFloodOfExtensionRecordsStaysWithinBoundedMemory) {
  const std::vector<std::string> askingNothing = {
      "~TAVIK 1 1111111111111111 resign", "~UNDO+ 1", "~UNDO- 1", "~HELD", "~HELD " + kNonce + " 0 9 5 " + kNonce,
      "~RESUME+ 1", "~RESUME-", "~ENTRY 0 " + kZeroPosition, "~ACK 1 " + kNonce, "~NOTHING 1 2 3", "~RESIGN 1 0",
      "~" + std::string(254, '7'), "~UNDO 100001"};
  struct Case {
    const char* what;
    std::vector<std::string> cycle;
    std::string answer;  // what the program answers each record with; empty for nothing
    bool peerMovesFirst = false;
  };
  const Case cases[] = {
      {"records that ask nothing", askingNothing, ""},
      {"take-back requests of no turn", {"~UNDO 0"}, "~UNDO- 0"},
  };
  AttackEachCase(cases, [&](const Case& c, ProgramUnderAttack& program, RawPeer& peer, Role role) {
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    ASSERT_TRUE(AnnouncedAndNothingHeld(peer, kAnnouncement));
    const GameState before = StateOf(logic);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kFlood + 1) * kRecordBytes);
    for (int i = 0; i < kFlood; ++i) bytes += RecordBytes(c.cycle[static_cast<std::size_t>(i) % c.cycle.size()]);
    bytes += RecordBytes("&koniec");

    PeakMemory memory;
    std::atomic<bool> sent{false}, done{false};
    std::thread sender([&] {
      sent = peer.SendText(bytes, 300000);
      done = true;
    });
    AnswerReader reader(peer, c.answer, c.answer.empty() ? 0 : kFlood);
    const bool arrived = e2e::WaitUntil(
        [&] {
          memory.Sample();
          return done.load() && reader.Done() && StreamEndShown(app);
        },
        400000);
    if (!done || !reader.Done()) peer.Shutdown();
    sender.join();
    reader.Join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(arrived);
    memory.Sample();

    EXPECT_EQ(reader.Stray(), "");
    EXPECT_EQ(reader.Answered(), c.answer.empty() ? 0 : kFlood);
    EXPECT_EQ(AnswersUntilMarker(program, peer), std::vector<std::string>{});
    EXPECT_LT(memory.Growth(), kMemoryGrowthBound);
    std::printf("%s, %s: resident memory %.1f -> +%.2f MiB\n", c.what, RoleName(role), memory.Base() / 1048576.0,
                memory.Growth() / 1048576.0);
    EXPECT_TRUE(StateOf(logic) == before) << "the game changed";
    EXPECT_TRUE(e2e::IsLinked(app));
    EXPECT_EQ(EnabledOf(logic), kAllFeatures);
    ExpectNoBox(program);
    // The game goes on after it.
    ASSERT_TRUE(peer.SendRecord("*CC"));
    EXPECT_TRUE(e2e::WaitUntil([&] { return logic.match.MyTurn(); }, 30000));
  });
}

}  // namespace
}  // namespace tavik::test
