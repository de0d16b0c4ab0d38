// The invite code between two copies, one program against a peer played
// record by record over a faked link: the waiting side with the code on
// takes nothing of the game before the caller's proof holds, and a caller
// with a code proves it first.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "invite_proof.h"
#include "resume_proof.h"
#include "text/cp1250.h"
#include "whole_program.h"
#include "wire/codec.h"
#include "wire/record.h"

namespace tavik::test {
namespace {


// The form every proof here is computed over. Tests also type it as k7qh3mzp and k7qh-3mzp and
// still expect a proof of these eight capitals.
constexpr char kCode[] = "K7QH3MZP";
// The faked caller's nonce, fixed so that a test can compute the proof itself. The program's own
// nonce is not known beforehand and is read from what it writes.
constexpr std::uint64_t kCallerNonce = 0x0123456789abcdefULL;

// Cuts the raw bytes a fake connection collected into records of kRecordBytes each and gives their
// texts in the order sent. A tail shorter than one record is dropped, and empty input gives an
// empty list.
std::vector<std::string> RecordsIn(const std::string& written) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + kRecordBytes <= written.size(); at += kRecordBytes) {
    MessageRecord r{};
    std::copy(written.begin() + static_cast<long>(at), written.begin() + static_cast<long>(at + kRecordBytes),
              r.begin());
    texts.push_back(RecordText(r));
  }
  return texts;
}

// Parses the records in order and returns the first that holds a T, or nullopt when there is none.
// The result is a copy, because the parsed message lives only for one turn of the loop.
template <class T>
std::optional<T> FirstOf(const std::string& written) {
  for (const std::string& text : RecordsIn(written)) {
    const Message r = ParseRecord(text);
    if (const T* found = std::get_if<T>(&r)) return *found;
  }
  return std::nullopt;
}

QString Status(const WholeProgram& p) { return p.window->StatusPanel[1]->text(); }

// The program as the waiting side, with one faked caller. A test that wants the code asked for has
// to set it before TakeCaller, since a code set during a link does not count for that link.
class Waiting : public WholeProgram {
 public:
  Waiting() {
    Build();
    window->show();
  }
  // A caller is taken: the greeting and this side's announcement go out.
  void TakeCaller() {
    // The call is a toggle, so a side that is already accepting is left alone.
    if (!program->link.ServerAccepting()) program->ToggleWaiting();
    // 77 is also the key under which RefusalTick looks the connection up in server.open, and the
    // address is what the refusal's tooltip is expected to show.
    conn = std::make_unique<FakeConnection>(77, "10.0.0.9");
    server.open[77] = conn.get();
    program->network.OnCallerAccepted(*conn);
    ASSERT_TRUE(program->link.IsLinked());
    const std::optional<tavik::Announcement> own = FirstOf<tavik::Announcement>(conn->written);
    ASSERT_TRUE(own.has_value());
    // A proof covers both nonces, so the peer's records can only be made after this is known.
    ownNonce = own->nonce;
  }
  void Receive(const std::string& text) { Arrive(RecordBytes(text)); }
  // Two steps: the bytes are put into the fake connection, then the program is told that there is
  // data. Arrive on the connection alone does not make the program look at them.
  void Arrive(const std::string& bytes) {
    conn->Arrive(bytes);
    program->network.OnCallerData(*conn);
  }
  // The refused caller's close comes with the refusal timer's next tick.
  void RefusalTick() {
    program->network.OnRefusalTick();
    // The close is reported only after the program has asked for it, and only once: the erased
    // entry keeps a later tick from reporting it again.
    if (conn->closes > 0 && server.open.count(77) != 0) {
      server.open.erase(77);
      program->network.OnCallerClosed(*conn);
    }
  }
  // Looks through everything written so far, so once a refusal has gone out this stays true.
  bool Refused() const { return FirstOf<InviteNo>(conn->written).has_value(); }

  std::unique_ptr<FakeConnection> conn;
  std::uint64_t ownNonce = 0;
};

// One row of the table: what the peer sends and how the waiting side must answer.
struct PeerCase {
  // Shown in the trace of a failure, but also read by the loop: a name containing "small" makes
  // the waiting side set its code in small letters.
  const char* name;
  // What the caller sends once the link is up, given the waiting side's
  // nonce.
  std::function<std::vector<std::string>(std::uint64_t waiterNonce)> sends;
  // When true, the reason below is not looked at.
  bool admitted;
  const char* why;  // the refusal's reason in the status, UTF-8
  // The wait timer runs out after the records.
  bool waitRunsOut = false;
};

std::string AnnouncementText(std::uint64_t nonce, FeatureSet features) {
  return WriteRecord(tavik::Announcement{.nonce = nonce, .features = features});
}

// Has the same name as the message type and hides it from here on, which is why the type is
// written tavik::Announcement.
std::string Announcement() { return AnnouncementText(kCallerNonce, kAllFeatures); }

TEST(InviteCheck, TheWaitingSideTakesTheGameOnlyAfterTheRightProof) {
  const std::string right = "right";
  const std::vector<PeerCase> cases = {
      {"the right code",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), InviteProofText(kCode, kCallerNonce, w)}; },
       true, ""},
      {"the right code typed in small letters by the caller, which writes it in capitals",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), InviteProofText(kCode, kCallerNonce, w)}; },
       true, ""},
      {"a wrong code",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), InviteProofText("K7QH3MZQ", kCallerNonce, w)}; },
       false, "błędny kod zaproszenia"},
      {"the right code over the nonces the other way round (a proof turned back on its maker)",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), InviteProofText(kCode, w, kCallerNonce)}; },
       false, "błędny kod zaproszenia"},
      {"the right code for another nonce of the caller",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), InviteProofText(kCode, kCallerNonce + 1, w)}; },
       false, "błędny kod zaproszenia"},
      {"no code: the announcement, then a move",
       [](std::uint64_t) { return std::vector<std::string>{Announcement(), "*CC"}; }, false,
       "nie podano kodu zaproszenia"},
      {"no code: the announcement, then the resume's proof",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), ResumeProof(1, 2, false, kCallerNonce, w)}; },
       false, "nie podano kodu zaproszenia"},
      {"no code: the announcement, then chat",
       [](std::uint64_t) { return std::vector<std::string>{Announcement(), "&cześć"}; }, false,
       "nie podano kodu zaproszenia"},
      {"no code: the announcement, then nothing until the wait is over",
       [](std::uint64_t) { return std::vector<std::string>{Announcement()}; }, false, "nie podano kodu zaproszenia",
       true},
      {"a proof before the announcement",
       [](std::uint64_t w) { return std::vector<std::string>{InviteProofText(kCode, kCallerNonce, w), Announcement()}; },
       false, "błędny kod zaproszenia"},
      {"a proof one digit short",
       [](std::uint64_t w) {
         // A proof of the wrong length is expected to count as no code given, not as a wrong code.
         // The same goes for the rows with a digit too many, with garbage and with the bare code;
         // "wrong code" is kept for a well-formed proof that does not match.
         std::string p = InviteProofText(kCode, kCallerNonce, w);
         p.pop_back();
         return std::vector<std::string>{Announcement(), p};
       },
       false, "nie podano kodu zaproszenia"},
      {"a proof one digit long",
       [](std::uint64_t w) { return std::vector<std::string>{Announcement(), InviteProofText(kCode, kCallerNonce, w) + "0"}; },
       false, "nie podano kodu zaproszenia"},
      {"a proof of garbage",
       [](std::uint64_t) {
         return std::vector<std::string>{Announcement(), "~INVITE " + std::string(64, 'z')};
       },
       false, "nie podano kodu zaproszenia"},
      {"the code itself in the clear",
       [](std::uint64_t) { return std::vector<std::string>{Announcement(), std::string("~INVITE ") + kCode}; }, false,
       "nie podano kodu zaproszenia"},
      {"a peer that never announces, and moves (a program that knows no codes)",
       [](std::uint64_t) { return std::vector<std::string>{"*CC"}; }, false, "nie podano kodu zaproszenia"},
      {"a peer that never announces and waits",
       [](std::uint64_t) { return std::vector<std::string>{}; }, false, "nie podano kodu zaproszenia", true},
  };
  // Each row gets a program of its own, so no link, history or status carries over from the row
  // before.
  for (const PeerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Waiting side;
    // Set before the caller is taken, or the code would be for the next link only.
    side.program->extensions.SetInviteCode(std::string(c.name).find("small") != std::string::npos ? "k7qh3mzp" : kCode);
    side.TakeCaller();
    // The table is written in UTF-8 while the records carry CP1250, which matters for the chat
    // row. Some rows are refused at their first record, and what follows must then change nothing.
    for (const std::string& text : c.sends(side.ownNonce)) side.Receive(Cp1250(text.c_str()));
    if (c.waitRunsOut) {
      // Without this check a wait that was never started would not be told apart from one that ran
      // out.
      ASSERT_TRUE(side.waitTimer.armed);
      side.waitTimer.Fire();
    }
    if (c.admitted) {
      EXPECT_FALSE(side.Refused());
      EXPECT_FALSE(side.conn->stoppedReading);
      // The game goes on: black's move is taken.
      side.Receive("*CC");
      EXPECT_EQ(side.program->game.History().Size(), 1u);
      EXPECT_TRUE(side.program->extensions.PeerAnnounced());
      EXPECT_TRUE(side.program->link.IsLinked());
      continue;
    }
    // Refused: "~INVITE-" went out, nothing more is read, and the close
    // follows at the refusal timer's tick.
    EXPECT_TRUE(side.Refused());
    EXPECT_TRUE(side.conn->stoppedReading);
    EXPECT_EQ(side.program->game.History().Size(), 0u);
    // Holds also for the rows that did announce: the announcement does not count until the proof
    // has been accepted.
    EXPECT_FALSE(side.program->extensions.PeerAnnounced());
    // What comes after the refusal is not taken either.
    side.conn->Arrive(RecordBytes("*CC"));
    side.program->network.OnCallerData(*side.conn);
    EXPECT_EQ(side.program->game.History().Size(), 0u);
    // The refusal is written first and the connection stays open until the tick.
    EXPECT_EQ(side.conn->closes, 0);
    side.RefusalTick();
    EXPECT_EQ(side.conn->closes, 1);
    EXPECT_EQ(side.program->link.State(), kIdleLink);
    // The player still waits for the friend the code was for.
    EXPECT_TRUE(side.program->link.ServerAccepting());
    // The whole text is compared, so the caller's address must not be in the panel itself; it
    // belongs in the tooltip.
    EXPECT_EQ(Status(side), QStringLiteral("Odrzucono połączenie: ") + QString::fromUtf8(c.why));
    EXPECT_TRUE(Status(side).size() > 0);
    EXPECT_TRUE(side.window->StatusPanel[1]->toolTip().contains(QStringLiteral("10.0.0.9")));
    // No box: the refusal is told in the status bar alone.
    EXPECT_TRUE(side.notices.shown.empty());
  }
}

TEST(InviteCheck, WithTheCodeOffEveryPeerPlaysAsBefore) {
  // Without a code neither kind of peer has to prove anything, and the first move is taken at
  // once.
  for (bool announces : {false, true}) {
    SCOPED_TRACE(announces ? "a copy" : "a program that knows no codes");
    Waiting side;
    side.TakeCaller();
    if (announces) side.Receive(Announcement());
    side.Receive("*CC");
    EXPECT_EQ(side.program->game.History().Size(), 1u);
    EXPECT_FALSE(side.Refused());
    // A proof nobody asked for changes nothing either.
    side.Receive(InviteProofText(kCode, kCallerNonce, side.ownNonce));
    EXPECT_TRUE(side.program->link.IsLinked());
  }
}

TEST(InviteCheck, ACodeSetDuringALinkIsForTheNext) {
  Waiting side;
  side.TakeCaller();
  // Comes after TakeCaller on purpose: the link is already up, so the move below is taken without
  // a proof.
  side.program->extensions.SetInviteCode(kCode);
  side.Receive("*CC");
  EXPECT_EQ(side.program->game.History().Size(), 1u);
  EXPECT_FALSE(side.Refused());
}

// The program as the calling side, against a faked server. A test fills prompt.answer, then calls
// ConnectToHost, and only then plays the server's records through Receive.
class Calling : public WholeProgram {
 public:
  Calling() {
    Build();
    window->show();
  }
  // The client made last. There is none before ConnectToHost, so calling this earlier would read
  // from an empty list.
  FakeClient& Client() { return *clients.created.back(); }
  void Receive(const std::string& text) {
    Client().conn.Arrive(RecordBytes(text));
    program->network.OnServerData();
  }
};

TEST(InviteCheck, TheCallerProvesTheTypedCodeFirstAndNeverSendsIt) {
  Calling side;
  // An IPv6 address in brackets, the port, then the code after "#". The small letters and the dash
  // must be gone by the time the proof is made.
  side.prompt.answer = "[2001:db8::5]:5997#k7qh-3mzp";
  side.program->ConnectToHost();
  EXPECT_EQ(side.Client().host, "2001:db8::5");
  EXPECT_EQ(side.Client().port, 5997);
  side.Receive(std::string(kGreetingText));
  const std::uint64_t waiter = 0xfedcba9876543210ULL;
  // Brings the waiting side's nonce, without which the caller cannot compute its proof.
  side.Receive(AnnouncementText(waiter, kAllFeatures));
  const std::vector<std::string> sent = RecordsIn(side.Client().conn.written);
  ASSERT_GE(sent.size(), 3u);
  // Kept in a variable because the pointer taken on the next line points into it.
  const Message first = ParseRecord(sent[0]);
  const auto* own = std::get_if<tavik::Announcement>(&first);
  ASSERT_TRUE(own);
  // Right after its announcement, before the resume's proof.
  EXPECT_EQ(sent[1], InviteProofText(kCode, own->nonce, waiter));
  EXPECT_TRUE(std::holds_alternative<Proof>(ParseRecord(sent[2])));
  for (const std::string& text : sent) EXPECT_EQ(text.find(kCode), std::string::npos) << text;
  // The status never shows the code either.
  EXPECT_FALSE(Status(side).contains(QStringLiteral("K7QH")));
}

TEST(InviteCheck, TheCallerRefusedSaysWhyInPolish) {
  struct Case {
    const char* typed;
    const char* status;
  };
  // The server's refusal is the same record in both rows. The status differs by whether a code was
  // typed: one was turned down, or one is needed.
  for (const Case& c : {Case{"serwer.example#K7QH3MZQ", "Serwer odrzucił kod zaproszenia"},
                        Case{"serwer.example", "Serwer wymaga kodu zaproszenia"}}) {
    SCOPED_TRACE(c.typed);
    Calling side;
    side.prompt.answer = c.typed;
    side.program->ConnectToHost();
    side.Receive(std::string(kGreetingText));
    side.Receive(AnnouncementText(0x42, kAllFeatures));
    side.Receive("~INVITE-");
    // The caller closes as soon as it reads the refusal, with no timer tick as on the waiting
    // side.
    EXPECT_EQ(side.Client().conn.closes, 1);
    side.program->network.OnServerClosed();
    EXPECT_EQ(side.program->link.State(), kIdleLink);
    EXPECT_EQ(Status(side), QString::fromUtf8(c.status));
    EXPECT_TRUE(side.window->StatusPanel[1]->toolTip().contains(QStringLiteral("adres#kod")));
  }
}

TEST(InviteCheck, ARefusalFromAPeerThatWaitsForNothingIsTakenOnlyByTheCaller) {
  // The waiting side never takes "~INVITE-" for its own refusal.
  Waiting side;
  // No code is set here, so the link is open for play, and the move after the stray refusal shows
  // that it still is.
  side.TakeCaller();
  side.Receive(Announcement());
  side.Receive("~INVITE-");
  side.Receive("*CC");
  EXPECT_TRUE(side.program->link.IsLinked());
  EXPECT_EQ(side.program->game.History().Size(), 1u);
}

}  // namespace
}  // namespace tavik::test
