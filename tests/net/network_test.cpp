#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fake_net.h"
#include "fake_ports.h"
#include "fake_window.h"
#include "logic_side.h"
#include "net/network.h"
#include "text/cp1250.h"
#include "wire/codec.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

// The rules' ports, which also note the notices the network closes.
struct NetPorts : FakePorts {
  // Captions are kept in closing order, so a test can tell both that a notice was closed and that
  // no other one was.
  void CloseNotice(const std::string& caption) override { closedNotices.push_back(caption); }
  std::vector<std::string> closedNotices;
};

struct NetFixture {
  NetPorts rules;
  FakeWindow window;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakePrompt prompt;
  ForwardSender forward;
  CountingSignal opponentActs;
  FakeSteadyClock steady;
  Game game;
  Match match{game, {&window, &window, &rules, &forward, &link, &rules, &rules, &rules, &opponentActs}};
  Link link{match, {&window, &rules, &rules}};
  Network net{link, match, {&server, &clients, &timer, &prompt, &window, &rules, &opponentActs, &steady}};
  FakeConnection opponent{1, "10.0.0.2", "gracz.example"};
  // Takes the place of the transfer: notes the starts the dispatcher hands it.
  struct StartRecorder : TransferEndpoint {
    void TransferStartArrived(Colour c, int s) override { started.push_back({ColourByte(c), s}); }
    void TransferBytesArrived(Connection&) override {}
    void TransferLinkEnded() override {}
    std::vector<std::pair<int, int>> started;
  } transferEnd;
  // Being a reference into transferEnd, it shows starts that are recorded later without any
  // copying.
  std::vector<std::pair<int, int>>& transfersStarted = transferEnd.started;

  NetFixture() {
    forward.to = &net;
    net.AttachTransfer(&transferEnd);
  }
  void LinkAsServer() {
    net.ToggleWaiting();
    server.open[1] = &opponent;
    net.OnCallerAccepted(opponent);
    opponent.written.clear();
  }
  FakeClient& LinkAsClient() {
    net.ConnectToHost();
    FakeClient& c = *clients.created.back();
    c.conn.Arrive(RecordBytes(std::string(kGreetingText)));
    net.OnServerData();
    return c;
  }
  void Receive(const std::string& bytes) {
    opponent.Arrive(bytes);
    net.OnCallerData(opponent);
  }
};

TEST(Records, LayoutAndCutting) {
  const MessageRecord r = BuildRecord("&Ala ma kota");
  // The first byte counts the text without itself: "&Ala ma kota" has 12 characters, the kind
  // character included.
  EXPECT_EQ(r[0], 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[1]), 12), "&Ala ma kota");
  EXPECT_EQ(RecordText(r), "&Ala ma kota");
  const std::string longText(300, 'x');
  const MessageRecord cut = BuildRecord(longText);
  // One byte can count to 255 at most, so of the 300 characters the last 45 are dropped and the
  // length is set to match the cut.
  EXPECT_EQ(cut[0], 255);
  EXPECT_EQ(RecordText(cut), std::string(255, 'x'));
  EXPECT_EQ(RecordText(BuildRecord("")), "");
  EXPECT_EQ(kGreetingText.size(), 34u);
  // The greeting must not begin with a kind character, or it could be taken for a chat line, a
  // move, a new game or a transfer start.
  EXPECT_EQ(std::string("&*!+").find(kGreetingText[0]), std::string::npos);
}

TEST(Network, ServerAcceptsTheFirstCallerAndGreetsIt) {
  NetFixture f;
  f.net.ToggleWaiting();
  EXPECT_EQ(f.server.listens, 1);
  EXPECT_EQ(f.window.status[0], Cp1250("serwer nasłuchuje"));
  EXPECT_TRUE(f.window.acceptingChecked);
  f.server.open[1] = &f.opponent;
  f.net.OnCallerAccepted(f.opponent);
  EXPECT_EQ(f.link.State(), kLinkedAsWaiting);
  EXPECT_EQ(f.opponent.written, RecordBytes(std::string(kGreetingText)));
  EXPECT_EQ(f.window.status[0], Cp1250("serwer odrzuca"));
  EXPECT_EQ(f.window.status[1], Cp1250("Otrzymano połączenie z gracz.example"));
  EXPECT_EQ(f.window.ip, "IP 10.0.0.2");
  EXPECT_EQ(ColourByte(f.match.LocalColour()), 1);
  EXPECT_FALSE(f.match.MyTurn());
}

TEST(Network, FurtherCallersAreRefusedAndEachClosedByItsOwnTick) {
  NetFixture f;
  f.LinkAsServer();
  std::vector<std::string> rows(9, std::string(9, '.'));
  rows[2][2] = 'X';
  SetPosition(f.game, rows);
  std::vector<std::unique_ptr<FakeConnection>> callers;
  for (int i = 0; i < 10; ++i) {
    callers.push_back(std::make_unique<FakeConnection>(10 + i, "10.0.0." + std::to_string(30 + i)));
    f.server.open[10 + i] = callers.back().get();
    f.net.OnCallerAccepted(*callers.back());
    // A refused caller's bytes are never read: its connection is told so at
    // once, and what arrives is left alone.
    EXPECT_TRUE(callers.back()->stoppedReading);
    callers.back()->Arrive(RecordBytes("!T"));
    f.net.OnCallerData(*callers.back());
  }
  EXPECT_FALSE(f.opponent.stoppedReading);
  EXPECT_EQ(callers[3]->written,
            "US Pentagon Archive, Washington, NY\r\nAccess from 10.0.0.33 denied\r\n");
  EXPECT_EQ(f.timer.starts, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(callers[i]->closes, 0);
    f.net.OnRefusalTick();
    EXPECT_EQ(callers[i]->closes, 1) << "caller " << i << " closed by its own tick";
    EXPECT_EQ(callers[i]->incoming.size(), 256u);
  }
  // The game, the status bar and the chat are untouched.
  EXPECT_EQ(f.link.State(), kLinkedAsWaiting);
  EXPECT_EQ(f.game.Board().Size(), 9);
  EXPECT_EQ(StoneValue(f.game.Board().At(2, 2)), 1);
  EXPECT_EQ(f.window.status[1], Cp1250("Otrzymano połączenie z gracz.example"));
  EXPECT_TRUE(f.opponent.written.empty());
  // A caller that went away before its tick is simply not found (a second
  // later, when it is answered again).
  f.steady.now += kRefusalWindowMs;
  FakeConnection gone(50);
  f.net.OnCallerAccepted(gone);
  f.net.OnCallerClosed(gone);
  f.net.OnRefusalTick();
  EXPECT_EQ(gone.closes, 0);
}

// A flood of callers while linked: ten a second are told they are refused
// and closed by their tick; the rest are closed at once without a word, and
// take no tick. Each answer counts for one second from when it was given.
TEST(Network, AtMostTenRefusedCallersASecondAreAnswered) {
  NetFixture f;
  f.LinkAsServer();
  std::vector<std::unique_ptr<FakeConnection>> callers;
  // callers arriving at that time; how many of them are answered
  const std::vector<std::pair<std::int64_t, int>> waves = {{0, 15}, {400, 3}, {999, 1}, {1000, 12}, {1500, 2},
                                                           {2100, 4}};
  const std::vector<int> answered = {10, 0, 0, 10, 0, 4};
  const std::string refusal = "US Pentagon Archive, Washington, NY\r\nAccess from 10.0.0.9 denied\r\n";
  for (std::size_t w = 0; w < waves.size(); ++w) {
    SCOPED_TRACE(waves[w].first);
    f.steady.now = waves[w].first;
    const int ticksBefore = f.timer.starts;
    int told = 0, closedAtOnce = 0;
    for (int i = 0; i < waves[w].second; ++i) {
      const std::uint64_t id = 100 + callers.size();
      callers.push_back(std::make_unique<FakeConnection>(id, "10.0.0.9"));
      FakeConnection& c = *callers.back();
      f.server.open[id] = &c;
      f.net.OnCallerAccepted(c);
      EXPECT_TRUE(c.stoppedReading);
      if (c.written == refusal && c.closes == 0) ++told;
      else if (c.written.empty() && c.closes == 1) ++closedAtOnce;
    }
    EXPECT_EQ(told, answered[w]);
    EXPECT_EQ(closedAtOnce, waves[w].second - answered[w]);
    EXPECT_EQ(f.timer.starts - ticksBefore, answered[w]) << "a tick for a caller closed at once";
  }
  // Each answered caller is closed by its own tick; the unanswered ones were
  // closed once and are not closed again.
  for (int i = 0; i < f.timer.starts; ++i) f.net.OnRefusalTick();
  for (const auto& c : callers) EXPECT_EQ(c->closes, 1) << c->Id();
  EXPECT_EQ(f.link.State(), kLinkedAsWaiting);
  EXPECT_TRUE(f.opponent.written.empty());
  EXPECT_EQ(f.opponent.closes, 0);
  EXPECT_EQ(f.window.status[1], Cp1250("Otrzymano połączenie z gracz.example"));
}

TEST(Network, RefusedCallerUsesItsNameWhenKnown) {
  NetFixture f;
  FakeConnection caller(7, "10.0.0.9", "ktos.example");
  f.net.OnCallerAccepted(caller);  // not accepting at all
  EXPECT_EQ(caller.written, "US Pentagon Archive, Washington, NY\r\nAccess from ktos.example denied\r\n");
  EXPECT_TRUE(caller.stoppedReading);
  EXPECT_EQ(f.link.State(), kIdleLink);
}

TEST(Network, ClientLinksOnlyOnTheGreeting) {
  NetFixture f;
  f.net.ConnectToHost();
  EXPECT_EQ(f.prompt.asked, 1);
  EXPECT_EQ(f.link.State(), kAwaitingGreetingLink);
  EXPECT_EQ(f.window.status[1], Cp1250("Rozpoczęto łączenie z serwer.example"));
  ASSERT_EQ(f.clients.created.size(), 1u);
  FakeClient& c = *f.clients.created[0];
  EXPECT_EQ(c.host, "serwer.example");
  // Texts before the greeting are dropped: a chat line, a move, the refusal.
  c.conn.Arrive(RecordBytes("&hej") + RecordBytes("*AA") + RecordBytes(std::string(kGreetingText).substr(1)));
  f.net.OnServerData();
  EXPECT_EQ(f.link.State(), kAwaitingGreetingLink);
  EXPECT_TRUE(f.window.memo.empty());
  // The greeting, and a chat line the server sent at once after it.
  c.conn.Arrive(RecordBytes(std::string(kGreetingText)) + RecordBytes("&witaj"));
  f.net.OnServerData();
  EXPECT_EQ(f.link.State(), kLinkedAsCalling);
  EXPECT_EQ(f.window.status[1], Cp1250("Połączono z serwerem na serwer.example"));
  EXPECT_EQ(f.window.ip, "IP 10.0.0.1");
  EXPECT_EQ(ColourByte(f.match.LocalColour()), 0);
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_EQ(f.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> witaj")}));
  EXPECT_TRUE(c.conn.written.empty());  // the greeting goes one way only
}

// The typed host is shown as the client factory shows it (an address in its
// short form) in the status text and the reason, and goes to the client
// component as typed.
TEST(Network, TheHostIsShownAsTheFactoryShowsIt) {
  NetFixture f;
  // The brackets (and a port or a code) come off the typed text first; the
  // factory shows what is left, and the attempt calls what it shows.
  f.clients.shown["2001:0db8::0005"] = "2001:db8::5";
  f.prompt.answer = " [2001:0db8::0005] ";
  f.net.ConnectToHost();
  EXPECT_EQ(f.window.status[1], Cp1250("Rozpoczęto łączenie z 2001:db8::5"));
  ASSERT_EQ(f.clients.created.size(), 1u);
  EXPECT_EQ(f.clients.created[0]->host, "2001:db8::5");
  f.net.OnConnectFailed({ConnectFailure::Refused, 997, {}});
  EXPECT_EQ(f.window.toolTip[1],
            Cp1250("Połączenie nie powiodło się: odmowa połączenia (port 997 na 2001:db8::5 jest zamknięty)"));
}

TEST(Network, HostPromptOutcomes) {
  struct Case {
    const char* what;
    bool confirm;
    std::string host;
    std::size_t clients;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"cancelled", false, "x", 0, ""},
      {"empty host", true, "", 0, "Połączenie nie powiodło się"},
      {"a host", true, "127.0.0.1", 1, "Rozpoczęto łączenie z 127.0.0.1"},
  };
  for (const Case& c : cases) {
    NetFixture f;
    f.net.ToggleWaiting();  // the server was accepting: the prompt stops that
    f.prompt.confirm = c.confirm;
    f.prompt.answer = c.host;
    f.net.ConnectToHost();
    EXPECT_EQ(f.clients.created.size(), c.clients) << c.what;
    EXPECT_EQ(f.window.status[1], Cp1250(c.status)) << c.what;
    EXPECT_EQ(f.window.status[0], Cp1250("serwer odrzuca")) << c.what;
    EXPECT_FALSE(f.link.ServerAccepting()) << c.what;
    EXPECT_EQ(f.link.State(), c.clients ? kAwaitingGreetingLink : kIdleLink) << c.what;
  }
}

TEST(Network, ChatBothWays) {
  NetFixture f;
  f.LinkAsServer();
  EXPECT_TRUE(f.net.SendChat("Ala ma kota"));
  EXPECT_EQ(f.opponent.written, RecordBytes("&Ala ma kota"));
  EXPECT_EQ(static_cast<unsigned char>(f.opponent.written[0]), 12);
  EXPECT_EQ(f.window.memo.back(), "Ja> Ala ma kota");
  f.opponent.written.clear();
  EXPECT_TRUE(f.net.SendChat(Cp1250("żółw")));
  EXPECT_EQ(f.opponent.written.substr(0, 6), std::string("\x05&\xBF\xF3\xB3\x77", 6));
  f.Receive(RecordBytes("&" + Cp1250("żółw")) + RecordBytes("&*"));
  EXPECT_EQ(f.window.memo[f.window.memo.size() - 2], Cp1250("Przeciwnik> żółw"));
  EXPECT_EQ(f.window.memo.back(), Cp1250("Przeciwnik> *"));
  EXPECT_EQ(f.game.History().Passes(), 0);  // "*" inside a chat line is no pass
  // A line of 255 characters reaches the peer without its last one.
  f.opponent.written.clear();
  EXPECT_TRUE(f.net.SendChat(std::string(255, 'a')));
  EXPECT_EQ(RecordText(BuildRecord("&" + std::string(255, 'a'))), "&" + std::string(254, 'a'));
  EXPECT_EQ(static_cast<unsigned char>(f.opponent.written[0]), 255);
  EXPECT_EQ(f.opponent.written.substr(1, 255), "&" + std::string(254, 'a'));
}

TEST(Network, ChatNotSentWhenEmptyIdleOrConnecting) {
  NetFixture f;
  EXPECT_FALSE(f.net.SendChat("hej"));  // idle
  f.net.ConnectToHost();
  EXPECT_FALSE(f.net.SendChat("hej"));  // connecting
  EXPECT_TRUE(f.clients.created[0]->conn.written.empty());
  NetFixture g;
  g.LinkAsServer();
  EXPECT_FALSE(g.net.SendChat(""));
  EXPECT_TRUE(g.opponent.written.empty());
  EXPECT_TRUE(g.window.memo.empty());
}

TEST(Network, HostilePeerBytesChangeNothingTheyShouldNot) {
  std::mt19937 rng(99);
  std::string randomBytes(256 * 8 + 17, '\0');
  for (char& c : randomBytes) c = static_cast<char>(rng());
  // Random records that start with no known kind character, so none applies.
  for (std::size_t i = 0; i < randomBytes.size(); i += 256) {
    if (i + 1 < randomBytes.size() && std::string("&*!+").find(randomBytes[i + 1]) != std::string::npos)
      randomBytes[i + 1] = 'q';
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t leftWaiting;
    std::vector<std::pair<int, int>> transfers;
  };
  const std::vector<Case> cases = {
      {"move off the board", RecordBytes("*ZZ"), 0, {}},
      {"move below the board", RecordBytes("*AJ"), 0, {}},
      {"move with letters below A", RecordBytes("*\x01\x02"), 0, {}},
      {"move with high bytes", RecordBytes("*\xFF\xFF"), 0, {}},
      {"move onto a stone", RecordBytes("*CC"), 0, {}},
      {"move with one letter", RecordBytes("*A"), 0, {}},
      {"new game of size 10", RecordBytes("!K"), 0, {}},
      {"new game without a size", RecordBytes("!"), 0, {}},
      {"new game of size 200", RecordBytes("!\xFF"), 0, {}},
      {"transfer colour 2", RecordBytes("+29"), 0, {}},
      {"transfer size 10", RecordBytes("+010"), 0, {}},
      {"transfer size not a number", RecordBytes("+0x"), 0, {}},
      {"transfer without a size", RecordBytes("+0"), 0, {}},
      {"transfer with a sign", RecordBytes("+0+9"), 0, {}},
      {"transfer too long", RecordBytes("+0199"), 0, {}},
      {"empty record", RecordBytes(""), 0, {}},
      {"unknown kind", RecordBytes("?xyz"), 0, {}},
      {"random bytes", randomBytes, 17, {}},
      {"a part of a record waits", RecordBytes("!T").substr(0, 255), 255, {}},
      {"a good transfer start is handed on", RecordBytes("+113"), 0, {{1, 13}}},
  };
  for (const Case& c : cases) {
    NetFixture f;
    f.LinkAsServer();
    std::vector<std::string> rows(9, std::string(9, '.'));
    rows[2][2] = 'X';
    SetPosition(f.game, rows);
    const std::vector<std::string> before = Diagram(f.game);
    const std::size_t entries = f.game.History().Size();
    f.Receive(c.bytes);
    EXPECT_EQ(Diagram(f.game), before) << c.what;
    EXPECT_EQ(f.game.Board().Size(), 9) << c.what;
    EXPECT_EQ(f.game.History().Size(), entries) << c.what;
    EXPECT_FALSE(f.match.MyTurn()) << c.what;
    EXPECT_EQ(f.opponent.incoming.size(), c.leftWaiting) << c.what;
    EXPECT_EQ(f.transfersStarted, c.transfers) << c.what;
    EXPECT_TRUE(f.window.memo.empty()) << c.what;
    EXPECT_EQ(f.link.State(), kLinkedAsWaiting) << c.what;
  }
}

TEST(Network, RecordSplitIntoSingleBytesIsDispatchedOnceWhole) {
  NetFixture f;
  f.LinkAsServer();
  const std::string bytes = RecordBytes("*DE") + RecordBytes("&x");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    f.Receive(bytes.substr(i, 1));
    if (i < 255) {
      EXPECT_EQ(StoneValue(f.game.Board().At(3, 4)), 0) << "dispatched after " << i + 1 << " bytes";
    }
  }
  EXPECT_EQ(StoneValue(f.game.Board().At(3, 4)), 1);  // the opponent plays black
  EXPECT_TRUE(f.match.MyTurn());
  EXPECT_EQ(f.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> x")}));
}

TEST(Network, TwoRecordsInOneArrivalAreBothDispatchedInOrder) {
  NetFixture f;
  f.LinkAsServer();
  f.Receive(RecordBytes("!N") + RecordBytes("*AA"));
  EXPECT_EQ(f.game.Board().Size(), 13);
  EXPECT_EQ(StoneValue(f.game.Board().At(0, 0)), 1);
}

TEST(Network, InTransferModeOnlyTheTransferWrites) {
  LogicSide side;
  FakeConnection peer{1, "10.0.0.2", "gracz.example"};
  side.net.ToggleWaiting();
  side.server.open[1] = &peer;
  side.net.OnCallerAccepted(peer);
  peer.written.clear();
  peer.Arrive(RecordBytes("+09"));
  side.net.OnCallerData(peer);
  ASSERT_TRUE(side.net.InTransfer());
  // The receiver's first request is the one byte 2E, written by the transfer.
  EXPECT_EQ(peer.written, "\x2E");
  // Records sent meanwhile would break the peer's transfer: none goes out.
  for (const char* text : {".", "&hej", "*", "*AA", "!J", ""}) side.net.Send(ParseRecord(text));
  EXPECT_EQ(peer.written, "\x2E");
  // Back in record mode after the end, records go out whole again.
  peer.Arrive("=");
  side.net.OnCallerData(peer);
  ASSERT_FALSE(side.net.InTransfer());
  side.net.Send(ParseRecord("."));
  EXPECT_EQ(peer.written, "\x2E" + RecordBytes("."));
}

TEST(Network, DisconnectFromEitherSide) {
  {
    NetFixture f;
    f.LinkAsServer();
    f.window.memo.push_back("Ja> x");
    f.net.Disconnect();
    EXPECT_EQ(f.opponent.closes, 1);
    EXPECT_EQ(f.link.State(), kLinkedAsWaiting);  // until the close is reported
    f.net.OnCallerClosed(f.opponent);
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(f.window.status[1], Cp1250("Rozłączono z gracz.example"));
    EXPECT_TRUE(f.window.memo.empty());
    EXPECT_EQ(f.game.Board().Size(), 0);
    // A new caller is refused until "Oczekuj na połączenie..." is chosen again.
    FakeConnection next(2);
    f.net.OnCallerAccepted(next);
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(next.written.substr(0, 11), "US Pentagon");
  }
  {
    NetFixture f;
    FakeClient& c = f.LinkAsClient();
    f.net.Disconnect();
    EXPECT_EQ(c.conn.closes, 1);
    f.net.OnServerClosed();
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(f.window.status[1], Cp1250("Rozłączono z serwerem na serwer.example"));
  }
  {
    NetFixture f;
    f.net.ConnectToHost();
    f.net.Disconnect();
    EXPECT_EQ(f.clients.created[0]->conn.closes, 1);
    f.net.OnServerClosed();
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(f.window.status[1], Cp1250("Połączenie nie powiodło się"));
  }
  {
    NetFixture f;
    f.net.ConnectToHost();
    f.net.OnConnectFailed({ConnectFailure::Refused, 997, {}});
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(f.window.status[1], Cp1250("Połączenie nie powiodło się"));
    EXPECT_EQ(f.net.CurrentConnection(), nullptr);
  }
}

// Every failed attempt keeps the one status text and tells why on hover; the
// next status text takes the reason away.
TEST(Network, FailedAttemptsTellTheirReasonInTheHoverText) {
  enum class End { Failed, Closed, CancelledThenClosed, EmptyHost };
  struct Case {
    const char* what;
    End end;
    ConnectError error;
    const char* toolTip;  // UTF-8
  };
  const std::vector<Case> cases = {
      {"refused", End::Failed, {ConnectFailure::Refused, 997, "Connection refused"},
       "Połączenie nie powiodło się: odmowa połączenia (port 997 na 10.0.0.5 jest zamknięty)"},
      {"unknown host", End::Failed, {ConnectFailure::HostNotFound, 997, {}},
       "Połączenie nie powiodło się: nie znaleziono komputera o nazwie „10.0.0.5”"},
      {"unreachable", End::Failed, {ConnectFailure::Unreachable, 997, {}},
       "Połączenie nie powiodło się: komputer 10.0.0.5 nie odpowiada albo sieć jest nieosiągalna"},
      {"cancelled before connected", End::Failed, {ConnectFailure::Cancelled, 997, {}},
       "Połączenie nie powiodło się: łączenie przerwano poleceniem „Rozłącz”"},
      {"any other error", End::Failed, {ConnectFailure::Other, 997, Cp1250("Błąd sieci")},
       "Połączenie nie powiodło się: Błąd sieci"},
      {"closed before the greeting", End::Closed, {},
       "Połączenie nie powiodło się: serwer na 10.0.0.5 zamknął połączenie przed powitaniem (gra już z kimś "
       "innym albo nie przyjmuje połączeń)"},
      {"cancelled before the greeting", End::CancelledThenClosed, {},
       "Połączenie nie powiodło się: łączenie przerwano poleceniem „Rozłącz”"},
      {"empty host", End::EmptyHost, {}, "Połączenie nie powiodło się: nie podano nazwy ani adresu komputera"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetFixture f;
    f.prompt.answer = c.end == End::EmptyHost ? "" : "10.0.0.5";
    f.net.ConnectToHost();
    if (c.end != End::EmptyHost) {
      EXPECT_EQ(f.window.toolTip[1], "");
    }
    switch (c.end) {
      case End::Failed:
        f.net.OnConnectFailed(c.error);
        break;
      case End::Closed:
        f.net.OnServerClosed();
        break;
      case End::CancelledThenClosed:
        f.net.Disconnect();
        f.net.OnServerClosed();
        break;
      case End::EmptyHost:
        break;
    }
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(f.window.status[1], Cp1250("Połączenie nie powiodło się"));
    EXPECT_EQ(f.window.toolTip[1], Cp1250(c.toolTip));
    EXPECT_EQ(f.window.toolTip[0], "");
    // The next attempt's text has no hover text; its own end has its own
    // reason (an earlier "Rozłącz" is not carried over), and the link's text
    // again none.
    f.prompt.answer = "serwer.example";
    f.net.ConnectToHost();
    EXPECT_EQ(f.window.status[1], Cp1250("Rozpoczęto łączenie z serwer.example"));
    EXPECT_EQ(f.window.toolTip[1], "");
    f.net.OnServerClosed();
    EXPECT_EQ(f.window.toolTip[1], Cp1250("Połączenie nie powiodło się: serwer na serwer.example zamknął "
                                          "połączenie przed powitaniem (gra już z kimś innym albo nie "
                                          "przyjmuje połączeń)"));
    f.LinkAsClient();
    EXPECT_EQ(f.window.status[1], Cp1250("Połączono z serwerem na serwer.example"));
    EXPECT_EQ(f.window.toolTip[1], "");
  }
}

TEST(Network, ListenFailuresGiveTheirReasonInPolish) {
  struct Case {
    const char* what;
    ListenFailure failure;
    const char* systemText;
    const char* text;  // UTF-8, the box's whole text up to the hint
    bool hint;         // the ways out follow: another port in the menu, --port, setcap
  };
  const std::vector<Case> cases = {
      {"port in use", ListenFailure::AddressInUse, "The bound address is already in use",
       "Nie można rozpocząć nasłuchiwania: port 997 jest już zajęty przez inny program", false},
      {"protected port", ListenFailure::AccessDenied, "The address is protected",
       "Nie można rozpocząć nasłuchiwania: brak uprawnień do portu 997", true},
      {"anything else", ListenFailure::Other, "Nieznany błąd gniazda",
       "Nie można rozpocząć nasłuchiwania: Nieznany błąd gniazda", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetFixture f;
    f.server.listenError = Cp1250(c.systemText);
    f.server.failure = c.failure;
    f.net.ToggleWaiting();
    ASSERT_EQ(f.rules.errors.size(), 1u);
    const std::string& box = f.rules.errors[0];
    const std::string text = Cp1250(c.text);
    if (c.hint) {
      EXPECT_EQ(box.substr(0, text.size() + 2), text + "\r\n") << box;
      EXPECT_NE(box.find("sudo setcap cap_net_bind_service=+ep"), std::string::npos) << box;
      EXPECT_NE(box.find("--port 5997"), std::string::npos) << box;
      EXPECT_NE(box.find(Cp1250("wybierz inny port, ten sam u obu graczy, w menu „Połączenie › Port...”")),
                std::string::npos)
          << box;
    } else {
      EXPECT_EQ(box, text);
    }
    EXPECT_FALSE(f.link.ServerAccepting());
  }
}

TEST(Network, AcceptingTogglesAndListenFailuresAreShown) {
  NetFixture f;
  f.net.ToggleWaiting();
  f.net.ToggleWaiting();
  EXPECT_EQ(f.server.listens, 1);
  EXPECT_TRUE(f.server.active);
  EXPECT_FALSE(f.link.ServerAccepting());
  EXPECT_FALSE(f.window.acceptingChecked);
  EXPECT_EQ(f.window.status[0], Cp1250("serwer odrzuca"));

  NetFixture g;
  g.server.listenError = "Permission denied";
  g.server.failure = ListenFailure::AccessDenied;
  g.net.ToggleWaiting();
  ASSERT_EQ(g.rules.errors.size(), 1u);
  // The reason in Polish, not the system's English words.
  EXPECT_EQ(g.rules.errors[0].rfind(Cp1250("Nie można rozpocząć nasłuchiwania: brak uprawnień do portu 997\r\n"), 0), 0u)
      << g.rules.errors[0];
  EXPECT_EQ(g.rules.errors[0].find("Permission denied"), std::string::npos);
  EXPECT_NE(g.rules.errors[0].find("setcap cap_net_bind_service"), std::string::npos);
  EXPECT_NE(g.rules.errors[0].find("--port"), std::string::npos);
  EXPECT_FALSE(g.link.ServerAccepting());
  g.server.listenError.clear();
  g.net.ToggleWaiting();  // a later choice tries again
  EXPECT_TRUE(g.link.ServerAccepting());
}

// A new game port: a server that listens moves there at once; one that
// does not listen is left for the next "Oczekuj"; what was waiting for a
// caller waits on the new port, or stops with the reason when it cannot.
TEST(Network, ANewPortMovesTheListenerThere) {
  struct Case {
    const char* what;
    void (*before)(NetFixture&);
    const char* newPortError;  // the system's words of a listen that fails; none: it works
    int listens;               // Listen calls in all, the first "Oczekuj" counted
    int stops;
    bool active;
    bool accepting;
    bool errorShown;
  };
  const std::vector<Case> cases = {
      {"never listened", [](NetFixture&) {}, "", 0, 0, false, false, false},
      {"waiting for a caller", [](NetFixture& f) { f.net.ToggleWaiting(); }, "", 2, 1, true, true, false},
      {"listening, refusing callers",
       [](NetFixture& f) {
         f.net.ToggleWaiting();
         f.net.ToggleWaiting();
       },
       "", 2, 1, true, false, false},
      {"waiting, the new port is protected", [](NetFixture& f) { f.net.ToggleWaiting(); }, "Permission denied", 2,
       1, false, false, true},
      {"linked as the server", [](NetFixture& f) { f.LinkAsServer(); }, "", 2, 1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetFixture f;
    c.before(f);
    const LinkState state = f.link.State();
    f.server.listenError = c.newPortError;
    f.server.failure = ListenFailure::AccessDenied;
    f.net.ServerPortChanged();
    EXPECT_EQ(f.server.listens, c.listens);
    EXPECT_EQ(f.server.stops, c.stops);
    EXPECT_EQ(f.server.active, c.active);
    EXPECT_EQ(f.link.ServerAccepting(), c.accepting);
    EXPECT_EQ(f.window.acceptingChecked, c.accepting);
    EXPECT_EQ(f.link.State(), state);
    EXPECT_EQ(f.opponent.closes, 0);
    if (c.errorShown) {
      ASSERT_EQ(f.rules.errors.size(), 1u);
      EXPECT_EQ(f.rules.errors[0].rfind(Cp1250("Nie można rozpocząć nasłuchiwania: brak uprawnień do portu 997\r\n"), 0),
                0u)
          << f.rules.errors[0];
      EXPECT_NE(f.rules.errors[0].find(Cp1250("„Połączenie › Port...”")), std::string::npos);
      EXPECT_EQ(f.window.status[0], Cp1250("serwer odrzuca"));
    } else {
      EXPECT_TRUE(f.rules.errors.empty());
    }
  }
  // The player then chooses "Oczekuj" again: it tries the port once more.
  NetFixture f;
  f.net.ToggleWaiting();
  f.server.listenError = "Permission denied";
  f.server.failure = ListenFailure::AccessDenied;
  f.net.ServerPortChanged();
  f.server.listenError.clear();
  f.net.ToggleWaiting();
  EXPECT_TRUE(f.server.active);
  EXPECT_TRUE(f.link.ServerAccepting());
}

TEST(Network, NameFoundLaterReplacesTheAddressInTheStatus) {
  NetFixture f;
  FakeConnection unnamed(1, "10.0.0.2", "");
  f.net.ToggleWaiting();
  f.net.OnCallerAccepted(unnamed);
  EXPECT_EQ(f.window.status[1], Cp1250("Otrzymano połączenie z 10.0.0.2"));
  unnamed.SetName("gracz.example");
  f.net.OnCallerNameKnown(unnamed);
  EXPECT_EQ(f.window.status[1], Cp1250("Otrzymano połączenie z gracz.example"));
  EXPECT_EQ(f.link.OpponentName, "gracz.example");
}

TEST(Network, LinkLostInsideThePassBoxStopsTheReceiveLoop) {
  NetFixture f;
  f.LinkAsServer();
  f.rules.onKo = [&] { f.net.OnCallerClosed(f.opponent); };  // runs inside the pass box
  f.Receive(RecordBytes("*") + RecordBytes("*AA"));
  EXPECT_EQ(f.link.State(), kIdleLink);
  EXPECT_EQ(f.opponent.incoming.size(), 256u);  // the move after the pass was never read
  EXPECT_TRUE(f.game.History().Empty());
}

// One record from the peer, at whichever end this side is linked by.
void PeerSends(NetFixture& f, const std::string& text) {
  if (f.link.State().role != LinkRole::Calling) {
    f.Receive(RecordBytes(text));
    return;
  }
  FakeClient& sock = *f.clients.created.back();
  sock.conn.Arrive(RecordBytes(text));
  f.net.OnServerData();
}

// The logic tells the window of exactly the opponent's actions that it
// applies: a move, a pass, a new game, a chat line shown, the link ended by
// the peer. Whatever it ignores, the local player's own actions and the end
// of a link by "Rozłącz" are not told.
TEST(Network, OpponentSignalOnlyForTheOpponentsAppliedActions) {
  struct Case {
    const char* what;
    bool asClient;                               // linked as the client; else the server
    std::function<void(NetFixture&)> before;     // not counted
    std::function<void(NetFixture&)> action;
    int acts;
  };
  const auto peerEnds = [](NetFixture& f) { f.net.OnCallerClosed(f.opponent); };
  const auto peerMoves = [](NetFixture& f) { PeerSends(f, "*AA"); };
  const auto nothing = [](NetFixture&) {};
  // The local player passes, then the opponent: the game has ended, and it is
  // the local player's turn.
  const auto passedFirstThenEnded = [](NetFixture& f) {
    f.match.Pass();
    PeerSends(f, "*");
  };
  const std::vector<Case> cases = {
      {"the opponent's move", false, nothing, peerMoves, 1},
      {"the opponent's move that takes a stone", false,
       [](NetFixture& f) {
         PeerSends(f, "*BA");
         f.match.BoardClick(Point{0, 0});
       },
       [](NetFixture& f) { PeerSends(f, "*AB"); }, 1},
      {"the opponent's pass", false, nothing, [](NetFixture& f) { PeerSends(f, "*"); }, 1},
      {"the opponent's pass that ends the game", true, [](NetFixture& f) { f.match.Pass(); },
       [](NetFixture& f) { PeerSends(f, "*"); }, 1},
      {"the opponent's new game", false, nothing, [](NetFixture& f) { PeerSends(f, "!N"); }, 1},
      {"the opponent's new game after the end, having passed first", false,
       [](NetFixture& f) {
         PeerSends(f, "*");
         f.match.Pass();
       },
       [](NetFixture& f) { PeerSends(f, "!T"); }, 1},
      {"a new game after the end from the one who passed second", true,
       passedFirstThenEnded,
       [](NetFixture& f) { PeerSends(f, "!T"); }, 0},
      {"the opponent's chat line", false, nothing, [](NetFixture& f) { PeerSends(f, "&hej"); }, 1},
      {"two records in one arrival", false, nothing,
       [](NetFixture& f) { f.Receive(RecordBytes("&hej") + RecordBytes("*AA")); }, 2},
      {"the peer ends the link (server)", false, nothing, peerEnds, 1},
      {"the peer ends the link (client)", true, nothing, [](NetFixture& f) { f.net.OnServerClosed(); }, 1},
      {"the peer ends a link after \"Rozłącz\" ended the one before", false,
       [](NetFixture& f) {
         f.net.Disconnect();
         f.net.OnCallerClosed(f.opponent);
         f.LinkAsServer();
       },
       peerEnds, 1},
      {"a move out of turn", false, peerMoves, [](NetFixture& f) { PeerSends(f, "*BB"); }, 0},
      {"a move onto a stone", false,
       [](NetFixture& f) {
         PeerSends(f, "*AA");
         f.match.BoardClick(Point{1, 1});
       },
       peerMoves, 0},
      {"a move off the board", false, nothing, [](NetFixture& f) { PeerSends(f, "*ZZ"); }, 0},
      {"a pass out of turn", true, nothing, [](NetFixture& f) { PeerSends(f, "*"); }, 0},
      {"a pass after the end", true,
       passedFirstThenEnded,
       [](NetFixture& f) { PeerSends(f, "*"); }, 0},
      {"a new game of a size not offered", false, nothing, [](NetFixture& f) { PeerSends(f, "!K"); }, 0},
      {"a new game on the local player's turn", false, peerMoves,
       [](NetFixture& f) { PeerSends(f, "!J"); }, 0},
      {"an unknown record", false, nothing, [](NetFixture& f) { PeerSends(f, "?AA"); }, 0},
      {"the local move", true, nothing, [](NetFixture& f) { f.match.BoardClick(Point{2, 2}); }, 0},
      {"the local pass", true, nothing, [](NetFixture& f) { f.match.Pass(); }, 0},
      {"the local new game", true, nothing, [](NetFixture& f) { f.match.ProposeNewGame(13); }, 0},
      {"the local chat line", false, nothing, [](NetFixture& f) { f.net.SendChat("hej"); }, 0},
      {"\"Rozłącz\" (server)", false, nothing,
       [](NetFixture& f) {
         f.net.Disconnect();
         f.net.OnCallerClosed(f.opponent);
       },
       0},
      {"\"Rozłącz\" (client)", true, nothing,
       [](NetFixture& f) {
         f.net.Disconnect();
         f.net.OnServerClosed();
       },
       0},
      {"a refused caller goes away", false, nothing,
       [](NetFixture& f) {
         FakeConnection caller(2);
         f.net.OnCallerAccepted(caller);
         f.net.OnCallerClosed(caller);
       },
       0},
  };
  for (const Case& c : cases) {
    NetFixture f;
    if (c.asClient) {
      f.LinkAsClient();
    } else {
      f.LinkAsServer();
    }
    c.before(f);
    f.opponentActs.acts = 0;
    c.action(f);
    EXPECT_EQ(f.opponentActs.acts, c.acts) << c.what;
  }
}

// An attempt that never became a link is no opponent's action: it failed, it
// was refused before the greeting, or "Rozłącz" gave it up.
TEST(Network, OpponentSignalNotForAttemptsThatNeverLinked) {
  const std::vector<std::pair<const char*, std::function<void(NetFixture&)>>> cases = {
      {"the attempt fails", [](NetFixture& f) { f.net.OnConnectFailed({ConnectFailure::Refused, 997, {}}); }},
      {"the server closes before its greeting", [](NetFixture& f) { f.net.OnServerClosed(); }},
      {"\"Rozłącz\" during the attempt",
       [](NetFixture& f) {
         f.net.Disconnect();
         f.net.OnServerClosed();
       }},
  };
  for (const auto& [what, action] : cases) {
    NetFixture f;
    f.net.ConnectToHost();
    action(f);
    EXPECT_EQ(f.link.State(), kIdleLink) << what;
    EXPECT_EQ(f.opponentActs.acts, 0) << what;
  }
}

// The player is told before a box that the action opens waits for them: the
// opponent's pass notice, and the archive error of the opponent's move.
TEST(Network, OpponentSignalComesBeforeTheBoxItsActionOpens) {
  NetFixture f;
  f.LinkAsServer();
  // A value the list cannot have here. If the signal did not come at all, 99 would remain and the
  // check for 0 would fail.
  std::size_t noticesAtAct = 99;
  f.opponentActs.onAct = [&] { noticesAtAct = f.rules.notices.size(); };
  PeerSends(f, "*");
  EXPECT_EQ(noticesAtAct, 0u);
  ASSERT_EQ(f.rules.notices.size(), 1u);
  EXPECT_EQ(f.rules.notices[0].first, Cp1250("Przeciwnik pasuje"));
  // A move: told when its stone stands, before its position is recorded.
  f.match.BoardClick(Point{4, 4});
  std::size_t recordedAtAct = 99;
  f.opponentActs.onAct = [&] { recordedAtAct = f.rules.recorded.size(); };
  // Counted after the local move at (4,4), so that only the opponent's position can make the
  // difference of one.
  const std::size_t recordedBefore = f.rules.recorded.size();
  PeerSends(f, "*AA");
  EXPECT_EQ(recordedAtAct, recordedBefore);
  EXPECT_EQ(f.rules.recorded.size(), recordedBefore + 1);
  // One for the pass and one for the move. The local move between them adds none.
  EXPECT_EQ(f.opponentActs.acts, 2);
}

// The link ends, in either role, while the opponent's pass notice is open:
// the notice is closed then and there, and the pass is not counted.
TEST(Network, TheLinkEndingClosesTheOpponentsPassNotice) {
  struct Row {
    const char* name;
    bool server;
  };
  for (const Row& row : {Row{"server: the opponent's connection is removed", true},
                         Row{"client: Sock closes", false}}) {
    SCOPED_TRACE(row.name);
    NetFixture f;
    FakeClient* sock = nullptr;
    if (row.server) {
      f.LinkAsServer();
    } else {
      sock = &f.LinkAsClient();
      f.match.SetTurn(false);  // the opponent, white, is to act
    }
    EXPECT_TRUE(f.rules.closedNotices.empty()) << "a link-up closed a notice";
    std::vector<std::string> closedWhileOpen;
    f.rules.onKo = [&] {  // runs inside the pass notice
      if (row.server) f.net.OnCallerClosed(f.opponent);
      else f.net.OnServerClosed();
      closedWhileOpen = f.rules.closedNotices;
    };
    const std::string pass = RecordBytes("*");
    if (row.server) {
      f.Receive(pass);
    } else {
      sock->conn.Arrive(pass);
      f.net.OnServerData();
    }
    ASSERT_EQ(f.rules.notices.size(), 1u);
    EXPECT_EQ(f.rules.notices[0].first, Cp1250("Przeciwnik pasuje"));
    EXPECT_EQ(closedWhileOpen, (std::vector<std::string>{Cp1250("Przeciwnik pasuje")}));
    EXPECT_EQ(f.link.State(), kIdleLink);
    EXPECT_EQ(f.game.History().Passes(), 0);
  }
}

}  // namespace
}  // namespace tavik::test
