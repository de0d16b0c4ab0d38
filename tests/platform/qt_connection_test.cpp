// One connection over a real socket on 127.0.0.1: what it writes is on its
// way at once, and the reverse lookup of its peer ends cleanly when the
// connection goes away while the lookup is still queued or running, and
// with the lookup's owner. The test
// binary runs under LeakSanitizer, which fails the run at exit for anything a
// cancelled lookup left behind, and AddressSanitizer reports a late answer
// delivered into a freed connection.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_network.h"
#include "platform/reverse_lookup.h"
#include "loopback_socket.h"
#include "wait_until.h"
#include "left_behind.h"
#include "process_threads.h"

namespace tavik {
namespace {

using test::WaitUntil;

// n accepted sockets on 127.0.0.1, each with its connected client kept open.
struct AcceptedSockets {
  QTcpServer server;
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  std::vector<QTcpSocket*> accepted;

  explicit AcceptedSockets(int n) {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    server.setMaxPendingConnections(n);
    for (int i = 0; i < n; ++i) {
      clients.push_back(std::make_unique<QTcpSocket>());
      clients.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
    }
    EXPECT_TRUE(WaitUntil([&] {
      while (server.hasPendingConnections()) accepted.push_back(server.nextPendingConnection());
      return static_cast<int>(accepted.size()) == n;
    }));
  }
};

TEST(ConnectionWrite, BytesLeaveWithoutTheEventLoopTurning) {
  // A move's record is written and then the stones it takes are removed with
  // pauses that hold the loop: the record must reach the peer meanwhile. The
  // peer is a plain system socket, read with system calls, and the loop is
  // not turned between a write and the read of its first bytes.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const int peer = test::ConnectToLoopback(server.serverPort());
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
  auto* c = new QtConnection(server.nextPendingConnection(), nullptr);
  c->MarkOpen();

  const auto readInto = [&](std::string& got) {
    char buffer[65536];
    const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  };
  for (const std::string& record : {std::string("*CA"), std::string(256, 'r'), std::string(1000000, 'b')}) {
    c->Write(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    // All of a small record goes out at once; of a large one, at least what
    // the system's buffers take without the loop.
    const std::size_t want = std::min<std::size_t>(record.size(), 256);
    std::string got;
    while (got.size() < want) {
      pollfd pfd{peer, POLLIN, 0};
      ASSERT_EQ(::poll(&pfd, 1, 30000), 1) << "nothing more of a " << record.size() << "-byte write arrived";
      readInto(got);
    }
    // The rest of a large write goes out from the loop, in order.
    ASSERT_TRUE(WaitUntil([&] {
      readInto(got);
      return got.size() >= record.size();
    }));
    EXPECT_EQ(got, record);
  }
  c->Discard();
  ::close(peer);
}

TEST(PeerLookup, ConnectionsThatGoAwayBeforeTheirNameIsKnownEndTheirLookups) {
  // More connections than the lookup has threads: most lookups still wait
  // when the connections are freed, in the same turn of the loop, and the
  // others are under way.
  constexpr int kConnections = 40;
  ReverseLookup names;
  AcceptedSockets sockets(kConnections);
  ASSERT_EQ(static_cast<int>(sockets.accepted.size()), kConnections);
  for (QTcpSocket* s : sockets.accepted) {
    auto* c = new QtConnection(s, &names);
    c->MarkOpen();
    c->Established();
    c->Discard();
  }
  EXPECT_EQ(names.Pending(), 0);
  EXPECT_LE(names.Threads(), ReverseLookup::kThreads);

  // A connection that stays learns its peer's name, the one the system
  // gives: once it has it, the freed ones have had their chance to answer
  // into freed memory.
  sockets.clients.push_back(std::make_unique<QTcpSocket>());
  sockets.clients.back()->connectToHost(QHostAddress::LocalHost, sockets.server.serverPort());
  ASSERT_TRUE(WaitUntil([&] { return sockets.server.hasPendingConnections(); }));
  auto* kept = new QtConnection(sockets.server.nextPendingConnection(), &names);
  bool named = false;
  QObject::connect(kept, &QtConnection::peerNameKnown, [&] { named = true; });
  kept->MarkOpen();
  kept->Established();
  EXPECT_FALSE(named) << "the name came from inside Established()";
  ASSERT_TRUE(WaitUntil([&] { return named; }));
  const QString system = ReverseLookup::NameOf(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(kept->PeerName(), system.isEmpty() ? std::string("127.0.0.1") : system.toStdString());
  EXPECT_EQ(kept->PeerAddress(), "127.0.0.1");
  kept->Discard();
}

// Without a lookup service the name is the address, told from the loop.
TEST(PeerLookup, WithoutALookupTheNameIsTheAddress) {
  AcceptedSockets sockets(1);
  ASSERT_EQ(sockets.accepted.size(), 1u);
  auto* c = new QtConnection(sockets.accepted[0], nullptr);
  bool named = false;
  QObject::connect(c, &QtConnection::peerNameKnown, [&] { named = true; });
  c->MarkOpen();
  c->Established();
  EXPECT_FALSE(named);
  ASSERT_TRUE(WaitUntil([&] { return named; }));
  EXPECT_EQ(c->PeerName(), "127.0.0.1");
  c->Discard();
}

// The lookups run on threads that their owner joins when it goes: none is
// left running into the end of the process, where a thread that used the
// resolver takes its resolver state with it (the leak checker saw that).
TEST(PeerLookup, TheLookupsThreadsGoWithTheirOwner) {
  const int before = test::ThreadsOfThisProcess();
  {
    ReverseLookup names;
    int answered = 0;
    // Only an address the hosts file names: one that goes to a name server
    // would wait on it, and an owner leaves a thread stuck there behind.
    const std::vector<QString> addresses(4, QStringLiteral("127.0.0.1"));
    for (const QString& a : addresses) names.Start(a, [&](const QString&) { ++answered; });
    EXPECT_EQ(answered, 0) << "answered from inside Start()";
    ASSERT_TRUE(WaitUntil([&] { return answered == static_cast<int>(addresses.size()); }));
    EXPECT_GE(test::ThreadsOfThisProcess(), before + 1);
    // Lookups still under way or waiting when the owner goes are never
    // answered.
    for (const QString& a : addresses) names.Start(a, [&](const QString&) { ++answered; });
  }
  // A joined thread may stay listed for a moment while the system reaps it.
  EXPECT_TRUE(WaitUntil([&] { return test::ThreadsOfThisProcess() == before; }))
      << test::ThreadsOfThisProcess() << " threads, " << before << " before";
}

// Each answer is the system's own name for that address; a cancelled one
// never comes, and what is not an address is answered empty.
TEST(PeerLookup, AnswersAreTheSystemsNamesAndCancelledOnesNeverCome) {
  ReverseLookup names;
  struct Asked {
    QString address;
    bool cancel;
    std::optional<QString> answer;
  };
  std::vector<Asked> asked = {{QStringLiteral("127.0.0.1"), false, {}},
                              {QStringLiteral("::1"), false, {}},
                              {QStringLiteral("127.0.0.1"), true, {}},
                              {QStringLiteral("no address"), false, {}},
                              {QStringLiteral("::ffff:127.0.0.1"), false, {}}};
  std::vector<ReverseLookup::Ticket> tickets;
  for (Asked& a : asked) tickets.push_back(names.Start(a.address, [&a](const QString& n) { a.answer = n; }));
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (asked[i].cancel) names.Cancel(tickets[i]);
  ASSERT_TRUE(WaitUntil([&] { return names.Pending() == 0; }));
  for (const Asked& a : asked) {
    SCOPED_TRACE(a.address.toStdString());
    if (a.cancel) {
      EXPECT_FALSE(a.answer.has_value());
    } else {
      ASSERT_TRUE(a.answer.has_value());
      EXPECT_EQ(*a.answer, ReverseLookup::NameOf(a.address));
    }
  }
  EXPECT_EQ(ReverseLookup::NameOf(QStringLiteral("no address")), QString());
}

// A name server that does not answer while callers keep coming: at most
// kMaxNamesInFlight names are asked of it at once, queued or on a thread;
// every lookup beyond them is answered empty at once (the peer shown by its
// address), and a slot is free again when the system has answered or a
// queued lookup was cancelled. A lookup that a thread has begun counts until
// the system answers it, cancelled or not.
TEST(PeerLookup, AtMostSixteenNamesAreAskedForAtOnce) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int asked = 0;
    void Open() {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
      opened.notify_all();
    }
  };
  auto gate = std::make_shared<Gate>();
  // Opened on every way out, so that no thread stays blocked at the end.
  struct Opener {
    std::shared_ptr<Gate> gate;
    ~Opener() { gate->Open(); }
  } opener{gate};
  ReverseLookup names([gate](const QString& address) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    ++gate->asked;
    gate->opened.wait(lock, [&] { return gate->open; });
    return QStringLiteral("name of ") + address;
  });
  constexpr int kAsked = ReverseLookup::kMaxNamesInFlight + 6;
  std::vector<std::optional<QString>> answers(kAsked);
  std::vector<ReverseLookup::Ticket> tickets;
  for (int i = 0; i < kAsked; ++i) {
    tickets.push_back(names.Start(QStringLiteral("192.0.2.%1").arg(i + 1),
                                  [&answers, i](const QString& n) { answers[static_cast<std::size_t>(i)] = n; }));
  }
  EXPECT_EQ(names.NamesInFlight(), ReverseLookup::kMaxNamesInFlight);
  auto answered = [&] {
    return static_cast<int>(std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); }));
  };
  EXPECT_EQ(answered(), 0) << "answered from inside Start()";
  // Those beyond the bound are answered without a name while the resolver
  // still holds the others.
  ASSERT_TRUE(WaitUntil([&] { return answered() == kAsked - ReverseLookup::kMaxNamesInFlight; }));
  for (int i = ReverseLookup::kMaxNamesInFlight; i < kAsked; ++i) {
    ASSERT_TRUE(answers[static_cast<std::size_t>(i)].has_value());
    EXPECT_EQ(*answers[static_cast<std::size_t>(i)], QString()) << i;
  }
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(gate->mutex);
    return gate->asked == ReverseLookup::kThreads;
  }));
  // A cancelled lookup still waiting for a thread frees its place; one the
  // resolver holds does not.
  names.Cancel(tickets[0]);
  names.Cancel(tickets[ReverseLookup::kMaxNamesInFlight - 1]);
  EXPECT_EQ(names.NamesInFlight(), ReverseLookup::kMaxNamesInFlight - 1);
  std::optional<QString> late;
  names.Start(QStringLiteral("192.0.2.200"), [&late](const QString& n) { late = n; });
  EXPECT_EQ(names.NamesInFlight(), ReverseLookup::kMaxNamesInFlight);

  gate->Open();
  ASSERT_TRUE(WaitUntil([&] { return late.has_value() && names.Pending() == 0; }));
  EXPECT_EQ(*late, QStringLiteral("name of 192.0.2.200"));
  for (int i = 1; i < ReverseLookup::kMaxNamesInFlight - 1; ++i) {
    ASSERT_TRUE(answers[static_cast<std::size_t>(i)].has_value()) << i;
    EXPECT_EQ(*answers[static_cast<std::size_t>(i)], QStringLiteral("name of 192.0.2.%1").arg(i + 1));
  }
  EXPECT_FALSE(answers[0].has_value());
  EXPECT_FALSE(answers[ReverseLookup::kMaxNamesInFlight - 1].has_value());
  // The cancelled lookup that the resolver held has no answer to wait for:
  // its place is freed when its thread has the system's answer, which may
  // come after every other answer has been delivered.
  EXPECT_TRUE(WaitUntil([&] { return names.NamesInFlight() == 0; })) << names.NamesInFlight();
}

// The addresses of a host name come from the system's resolver through the
// same threads, every one once; a name it does not know has none, and a
// cancelled lookup is never answered.
TEST(PeerLookup, AHostsAddressesComeFromTheLoop) {
  ReverseLookup names;
  std::optional<QList<QHostAddress>> local, none, cancelled;
  names.StartAddresses(QStringLiteral("localhost"), [&](const QList<QHostAddress>& a) { local = a; });
  // A label longer than DNS allows: the resolver refuses it without asking.
  names.StartAddresses(QString(64, QLatin1Char('x')) + QStringLiteral(".invalid"),
                       [&](const QList<QHostAddress>& a) { none = a; });
  names.Cancel(names.StartAddresses(QStringLiteral("localhost"), [&](const QList<QHostAddress>& a) { cancelled = a; }));
  EXPECT_FALSE(local.has_value()) << "answered from inside StartAddresses()";
  ASSERT_TRUE(WaitUntil([&] { return names.Pending() == 0; }));
  ASSERT_TRUE(local.has_value());
  EXPECT_TRUE(local->contains(QHostAddress(QHostAddress::LocalHost))) << "localhost without 127.0.0.1";
  for (const QHostAddress& a : *local) EXPECT_EQ(local->count(a), 1) << a.toString().toStdString();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->isEmpty());
  EXPECT_FALSE(cancelled.has_value());
  EXPECT_EQ(names.NamesInFlight(), 0) << "an addresses lookup counted as a name";
}

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return tavik::test::RunAllTestsCheckingLeftBehind();
}
