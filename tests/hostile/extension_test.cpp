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
#include <string>
#include <thread>
#include <vector>

#include "net/extension_record.h"
#include "network_attacks.h"

namespace tavik::test {
namespace {

// What the program's memory may grow by while a flood runs: the bounded read
// buffer is small beside it; the rest is the sanitizer's quarantine of freed
// memory (kept at 8 MiB) and the allocator's own slack.
constexpr std::uint64_t kMemoryGrowthBound = 16u << 20;
constexpr int kFlood = 100000;

const std::string kNonce = "0123456789abcdef";
const std::string kAnnouncement = "~TAVIK 1 " + kNonce + " resign takeback resume fastrestore";
const std::string kZeroPosition(200, '0');

std::string RecordBytes(const std::string& text) {
  const MessageRecord r = BuildRecord(text);
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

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
  s.history = logic.board.History.Positions();
  s.size = logic.board.BoardGrid.Size();
  for (int x = 0; x < s.size; ++x)
    for (int y = 0; y < s.size; ++y) s.points.push_back(logic.board.BoardGrid.At(x, y));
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

// Every record the program sends from now on until the chat line it is made
// to send last: its answers to what came before, in order.
std::vector<std::string> AnswersUntilMarker(ProgramUnderAttack& program, RawPeer& peer) {
  program.Logic().Button1Click("koniec");
  std::vector<std::string> got;
  std::string text;
  while (NextRecord(peer, text)) {
    if (text == "&koniec") return got;
    got.push_back(text);
  }
  got.push_back("<the link ended or went silent>");
  return got;
}

// Every record the program sends until it closes the link.
std::vector<std::string> RecordsUntilClose(RawPeer& peer) {
  std::vector<std::string> got;
  std::string text;
  while (peer.ReceiveRecord(text)) got.push_back(text);
  return got;
}

// Links in that role; the peer is then to move, and with peerMovesFirst it
// has moved at (2, 2), so that the program is.
std::unique_ptr<ProgramUnderAttack> LinkForAttack(Role role, RawPeer& listener, RawPeer& peer, bool peerMovesFirst) {
  std::unique_ptr<ProgramUnderAttack> program = LinkInRole(role, listener, peer);
  if (program == nullptr || !peerMovesFirst) return program;
  Program& logic = program->Logic();
  const std::size_t h = logic.board.History.Size();
  if (!peer.SendRecord("*CC")) return nullptr;
  if (!e2e::WaitUntil([&] { return logic.match.MyTurn() && logic.board.History.Size() == h + 1; }, 30000))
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
       {"~TAVIK 9 " + kNonce + " resign takeback resume fastrestore hologram", "~UNDO <h+1>"},
       {"~HELD", "~UNDO- <h+1>"},
       kAllFeatures},
      {"a second announcement",
       true,
       {"~TAVIK 1 1111111111111111 takeback", "~TAVIK 1 2222222222222222 resign takeback resume fastrestore",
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
       {"~HELD"},
       kAllFeatures},
      {"take-back requests of counts other than the history's",
       true,
       {kAnnouncement, "~UNDO 0", "~UNDO <h-1>", "~UNDO <h+1>", "~UNDO 100000", "~UNDO 100001"},
       {"~HELD", "~UNDO- 0", "~UNDO- <h-1>", "~UNDO- <h+1>", "~UNDO- 100000"},
       kAllFeatures},
      {"a take-back request while the program's player has the last turn",
       false,
       {kAnnouncement, "~UNDO <h>"},
       {"~HELD", "~UNDO- <h>"},
       kAllFeatures},
      {"take-back answers never asked for",
       true,
       {kAnnouncement, "~UNDO+ <h>", "~UNDO- <h>", "~UNDO+ <h-1>", "~UNDO- 0", "~UNDO+ 100000"},
       {"~HELD"},
       kAllFeatures},
      {"resume records of a game the program does not hold",
       true,
       {kAnnouncement, "~HELD " + kNonce + " 0 9 5 " + kNonce, "~HELD", "~HELD " + kNonce + " 1 19 100000 " + kNonce,
        "~ENTRY 0 " + kZeroPosition, "~ENTRY 99999 " + kZeroPosition, "~RESUME+ 5", "~RESUME-",
        "~RESUME " + kNonce + " 100000", "~ENTRY 0 " + kZeroPosition, "~RESUME+ 100000"},
       {"~HELD", "~RESUME-"},
       kAllFeatures},
      {"an acknowledgement and a stream count without a transfer",
       true,
       {kAnnouncement, "~ACK <h> " + kNonce, "~ACK 0 cbf29ce484222325", "~FAST 100000", "~FAST 0"},
       {"~HELD"},
       kAllFeatures},
      {"resignations of other games of the link, one of this game, and another after the end",
       false,
       {kAnnouncement, "~RESIGN 1 <h>", "~RESIGN 7 <h>", "~RESIGN 0 <h>", "~RESIGN 0 <h>", "~UNDO <h>", "~UNDO+ <h>",
        "~TAVIK 1 " + kNonce + " resign"},
       {"~HELD", "~UNDO- <h>"},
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
    const std::size_t h = logic.board.History.Size();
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
      const std::string ack = ExtensionText({.kind = ExtensionRecord::Kind::Ack,
                                             .count = c.announced,
                                             .checksum = HistoryChecksum(history.data(), history.size())});
      EXPECT_EQ(AnswersUntilMarker(program, peer), (std::vector<std::string>{"~HELD", ack}));
      EXPECT_TRUE(e2e::IsLinked(app));
      EXPECT_TRUE(logic.board.History.Positions() == history);
    } else {
      ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
      EXPECT_EQ(RecordsUntilClose(peer), std::vector<std::string>{"~HELD"});
      // What came of the stream is no game: the link ended with the board.
      EXPECT_EQ(logic.board.BoardGrid.Size(), 0);
      EXPECT_TRUE(logic.resume.HeldFile().empty()) << "a broken transfer is held as a game";
    }
    EXPECT_FALSE(logic.network.InTransfer());
    ExpectNoBox(program);
  });
}

// One program that holds the game of a link that broke, linked again in the
// same role to a second peer. On the first link the peer announced with
// kNonce and moved at (2, 2); then it reset the connection.
class HeldGame {
 public:
  bool Prepare(Role role) {
    role_ = role;
    program_ = LinkInRole(role, listener_, first_);
    if (program_ == nullptr || !first_.SendRecord(kAnnouncement)) return Failed("the first link");
    std::string held;
    if (!NextRecord(first_, held) || held != "~HELD" || !first_.SendRecord("*CC")) return Failed("held: " + held);
    Program& logic = program_->Logic();
    if (!e2e::WaitUntil([&] { return logic.match.MyTurn(); }, 30000)) return Failed("the move");
    history_ = logic.board.History.Positions();
    colour_ = logic.match.LocalColour;
    std::uint64_t own = 0;
    if (program_->Announcement().size() < 25) return false;
    for (const char c : program_->Announcement().substr(9, 16))
      own = own << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    linkId_ = own ^ 0x0123456789abcdefULL;
    first_.Reset();
    TavikApp& app = program_->App();
    if (!e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 30000)) return Failed("idle");
    if (logic.resume.HeldFile().empty()) return Failed("no held game");
    if (role == Role::Client) return program_->LinkAsClient(listener_, second_);
    const bool accepting = e2e::WaitUntil(
        [&] {
          if (!logic.link.ServerAccepting()) app.Window().Oczenapo->trigger();
          return logic.link.ServerAccepting();
        },
        30000);
    return accepting && program_->Link(second_);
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

 private:
  RawPeer listener_;
  RawPeer first_;
  RawPeer second_;
  std::unique_ptr<ProgramUnderAttack> program_;
  std::vector<PositionSnapshot> history_;
  std::uint8_t colour_ = 0;
  std::uint64_t linkId_ = 0;
  Role role_ = Role::Server;
};

// Runs run(c, held game, its second peer) for each case in each role, the
// second peer announced as a copy of the given features.
template <class Cases, class Run>
void OnAHeldGame(const Cases& cases, const std::string& features, Run run) {
  EachCaseInBothRoles(cases, [&](const auto& c, Role role) {
    HeldGame held;
    ASSERT_TRUE(held.Prepare(role));
    ASSERT_TRUE(held.Peer().SendRecord("~TAVIK 1 fedcba9876543210 " + features));
    run(c, held, held.Peer());
  });
}

std::string Hex64(std::uint64_t v) {
  return ExtensionText({.kind = ExtensionRecord::Kind::Ack, .checksum = v}).substr(7);
}
std::string HexPosition(const PositionSnapshot& s) {
  return ExtensionText({.kind = ExtensionRecord::Kind::Entry, .position = s}).substr(9);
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
      EXPECT_TRUE(logic.board.History.Positions() == history);
      EXPECT_EQ(logic.match.LocalColour, held.Colour());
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

// A peer that resumes and lies about the held game: another link's, the same
// colour, another size, a wrong beginning of the program's history, a
// request of another game or count, entries never asked for, out of order or
// no positions. The program refuses or ends the link, and never goes on with
// a game other than its own and the entries it lacked, in order.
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
      {"the entries in order, with the peer's own answer first",
       {heldMore, "~RESUME <id> <k>", "~RESUME+ <k>", "<entries>"}, {"~RESUME+ <k>"}, Outcome::GoesOn},
  };
  OnAHeldGame(cases, "resign takeback resume fastrestore", [&](const Case& c, HeldGame& held, RawPeer& peer) {
    ProgramUnderAttack& program = held.Attacked();
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    const std::vector<PositionSnapshot>& history = held.History();
    const std::size_t n = history.size();
    std::string told;
    ASSERT_TRUE(NextRecord(peer, told));
    EXPECT_EQ(told, ExtensionText({.kind = ExtensionRecord::Kind::Held,
                                   .holds = true,
                                   .id = held.LinkId(),
                                   .colour = held.Colour(),
                                   .size = 9,
                                   .count = static_cast<std::uint32_t>(n),
                                   .checksum = HistoryChecksum(history.data(), n)}))
        << "the held game told differs";
    // The held game's id is of the first link: the first peer's nonce and
    // the program's first one.
    const std::uint64_t id = held.LinkId();
    // The peer holds one or two entries more, so that it is to move and
    // asks; the program lacks them.
    const std::size_t k = n + ((n + 1) % 2 != held.Colour() ? 1 : 2);
    const std::vector<PositionSnapshot> more = WanderingStone(static_cast<int>(k));
    std::string entries;
    for (std::size_t i = n; i < k; ++i)
      entries += RecordBytes("~ENTRY " + std::to_string(i) + " " + HexPosition(more[i]));
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"<wid>", Hex64(id ^ 1)},
        {"<id>", Hex64(id)},
        {"<pc>", std::to_string(1 - held.Colour())},
        {"<P>", std::to_string(held.Colour())},
        {"<n-1>", std::to_string(n - 1)},
        {"<n+1>", std::to_string(n + 1)},
        {"<n>", std::to_string(n)},
        {"<k>", std::to_string(k)},
        {"<pos>", HexPosition(more[k - 1])},
        {"<bad>", std::string(200, 'f')},
    };
    std::string bytes;
    for (const std::string& r : c.records) bytes += r == "<entries>" ? entries : RecordBytes(Replace(r, marks));
    bytes += RecordBytes("&koniec");
    peer.SendText(bytes);  // the program may end the link before all of it went out
    std::vector<std::string> expected;
    for (const std::string& a : c.answers) expected.push_back(Replace(a, marks));

    if (c.outcome == Outcome::Ended) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 60000));
      EXPECT_EQ(RecordsUntilClose(peer), expected);
      EXPECT_FALSE(logic.resume.HeldFile().empty()) << "a broken exchange forgot the held game";
    } else {
      ASSERT_TRUE(e2e::WaitUntil([&] { return StreamEndShown(app); }, 60000));
      EXPECT_EQ(AnswersUntilMarker(program, peer), expected);
      EXPECT_TRUE(e2e::IsLinked(app));
      EXPECT_EQ(logic.resume.Agreeing(), c.outcome == Outcome::Waiting);
      EXPECT_EQ(logic.resume.HeldFile().empty(), c.outcome != Outcome::Kept && c.outcome != Outcome::Waiting);
      if (c.outcome == Outcome::GoesOn) {
        std::vector<PositionSnapshot> whole = history;
        whole.insert(whole.end(), more.begin() + static_cast<std::ptrdiff_t>(n), more.end());
        EXPECT_TRUE(logic.board.History.Positions() == whole);
        EXPECT_EQ(logic.match.LocalColour, held.Colour());
      } else {
        EXPECT_TRUE(logic.board.History.Empty()) << "the fresh game of the new link changed";
        EXPECT_EQ(logic.board.BoardGrid.Size(), 9);
      }
    }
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
    const std::string h = std::to_string(logic.board.History.Size());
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
