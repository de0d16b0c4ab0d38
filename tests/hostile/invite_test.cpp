// Callers that do not know the invite code, against one whole program that
// waits for callers with the code on: over a real socket, each announces and
// proves wrongly, sends a proof too long, too short or of garbage, never
// proves, or never announces and plays at once. Each must be refused before
// anything of the game is taken, and the program must go on waiting for the
// friend the code is for, who then gets a game.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "hostile_peer.h"
#include "invite_proof.h"
#include "ui/tforma.h"
#include "wire/codec.h"

namespace tavik::test {
namespace {

constexpr char kCode[] = "K7QH3MZP";
constexpr std::uint64_t kPeerNonce = 0x0123456789abcdefULL;
const std::string kAnnouncement = "~TAVIK 1 0123456789abcdef resign takeback resume2 fastrestore";

// The records the program sends from now until it closes the connection;
// false when it does not close within the time.
bool RecordsUntilClosed(RawPeer& peer, std::vector<std::string>& texts, int timeoutMs = 30000) {
  QDeadlineTimer deadline(timeoutMs);
  std::string bytes;
  for (;;) {
    if (deadline.hasExpired()) return false;
    pollfd p{peer.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 10) < 0) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t r = ::recv(peer.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (r > 0) {
      bytes.append(buffer, static_cast<std::size_t>(r));
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    break;  // the end, orderly or by reset
  }
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    MessageRecord rec{};
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kRecordBytes), rec.begin());
    texts.push_back(RecordText(rec));
  }
  return true;
}

std::uint64_t NonceOf(const std::string& announcement) {
  const Message r = ParseRecord(announcement);
  const auto* a = std::get_if<Announcement>(&r);
  return a != nullptr ? a->nonce : 0;
}

struct Attack {
  const char* name;
  // What the caller sends after the program's announcement, given its nonce.
  std::function<std::string(std::uint64_t programNonce)> bytes;
};

TEST(HostileInvite, CallersWithoutTheCodeAreRefusedBeforeTheGameAndTheFriendStillGetsIn) {
  ProgramUnderAttack program;
  program.App().SetInviteCode(QString::fromLatin1(kCode));
  const auto announced = [](const std::string& then) { return RecordBytes(kAnnouncement) + then; };
  const std::vector<Attack> attacks = {
      {"a wrong proof",
       [&](std::uint64_t n) { return announced(RecordBytes(InviteProofText("K7QH3MZQ", kPeerNonce, n))); }},
      {"the program's own nonce as the caller's",
       [&](std::uint64_t n) { return announced(RecordBytes(InviteProofText(kCode, n, n))); }},
      {"a proof of 65 digits",
       [&](std::uint64_t n) { return announced(RecordBytes(InviteProofText(kCode, kPeerNonce, n) + "0")); }},
      {"a proof of 63 digits",
       [&](std::uint64_t n) {
         std::string p = InviteProofText(kCode, kPeerNonce, n);
         p.pop_back();
         return announced(RecordBytes(p));
       }},
      {"a record filled to its 255 bytes",
       [&](std::uint64_t) { return announced(RecordBytes("~INVITE " + std::string(247, 'f'))); }},
      {"binary garbage after the mark",
       [&](std::uint64_t) {
         std::string g = "~INVITE ";
         for (int i = 0; i < 64; ++i) g.push_back(static_cast<char>(0x80 + i));
         return announced(RecordBytes(g));
       }},
      {"the code itself in the clear", [&](std::uint64_t) { return announced(RecordBytes(std::string("~INVITE ") + kCode)); }},
      {"moves and chat at once, with no announcement",
       [&](std::uint64_t) { return RecordBytes("*CC") + RecordBytes("&hej") + RecordBytes("*DD"); }},
      {"10,000 moves after the announcement, before any proof",
       [&](std::uint64_t) {
         std::string flood;
         for (int i = 0; i < 10000; ++i) flood += RecordBytes("*CC");
         return announced(flood);
       }},
      {"the announcement, and then nothing", [&](std::uint64_t) { return RecordBytes(kAnnouncement); }},
      {"nothing at all", [&](std::uint64_t) { return std::string(); }},
  };
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    RawPeer peer;
    ASSERT_TRUE(program.Link(peer));
    const std::uint64_t nonce = NonceOf(program.Announcement());
    ASSERT_NE(nonce, 0u);
    const std::string bytes = a.bytes(nonce);
    ASSERT_TRUE(bytes.empty() || SendWhileTheLoopTurns(peer, bytes));
    QElapsedTimer sent;
    sent.start();
    std::vector<std::string> texts;
    ASSERT_TRUE(RecordsUntilClosed(peer, texts));
    std::fprintf(stderr, "%s: closed %lld ms after the last byte\n", a.name, static_cast<long long>(sent.elapsed()));
    // The refusal, and nothing else.
    EXPECT_EQ(texts, std::vector<std::string>{"~INVITE-"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }));
    EXPECT_EQ(program.Logic().game.History().Size(), 0u);
    EXPECT_TRUE(program.Logic().link.ServerAccepting());
    EXPECT_TRUE(program.App().Window().StatusPanel[1]->text().startsWith(QStringLiteral("Odrzucono połączenie: ")));
    EXPECT_TRUE(e2e::ArchiveFilesIn(program.Directory()).empty());
    EXPECT_TRUE(program.App().Window().Memo->toPlainText().isEmpty());
  }

  // The friend with the code: linked, and black's move is taken.
  RawPeer friendPeer;
  ASSERT_TRUE(program.Link(friendPeer));
  const std::uint64_t nonce = NonceOf(program.Announcement());
  ASSERT_TRUE(friendPeer.SendText(RecordBytes(kAnnouncement) + RecordBytes(InviteProofText(kCode, kPeerNonce, nonce)) +
                                  RecordBytes("*CC")));
  ASSERT_TRUE(e2e::WaitUntil([&] { return program.Logic().game.History().Size() == 1; }));
  EXPECT_TRUE(e2e::IsLinked(program.App()));
}

}  // namespace
}  // namespace tavik::test
