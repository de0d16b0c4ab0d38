// The Qt Network components over real sockets on 127.0.0.1 and ::1, with ports chosen
// by the system. Peers are plain QTcpSocket / QTcpServer objects, or the other
// component, so that what the components report can be held against what
// really happened on the wire.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/qt_network.h"
#include "loopback_socket.h"
#include "wait_until.h"
#include "unprivileged.h"
#include "left_behind.h"
#include "process_threads.h"

namespace tavik {
namespace {

using test::WaitUntil;

// Lets whatever is still queued or on its way be delivered, so that an event
// that should not come has its chance to show up.
void Settle() {
  QDeadlineTimer deadline(200);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
}

// A modal box in miniature: a nested event loop, run from inside a handler,
// until done() holds (or five seconds pass).
void RunNestedLoopUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  poll.start(2);
  loop.exec();
}

// Close() wrapped so that an event delivered from inside it is noticed.
int g_insideClose = 0;
void CloseNow(Connection& c) {
  ++g_insideClose;
  c.Close();
  --g_insideClose;
}

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Record i of a burst: 256 bytes that depend on i, so loss, duplication and
// reordering all show.
std::string BurstRecord(int i) {
  std::string r(256, '\0');
  r[0] = static_cast<char>(i & 0xFF);
  r[1] = static_cast<char>((i >> 8) & 0xFF);
  for (int k = 2; k < 256; ++k) r[k] = static_cast<char>((i * 7 + k) & 0xFF);
  return r;
}

constexpr int kBurstRecords = 1000;

std::string Burst() {
  std::string all;
  for (int i = 0; i < kBurstRecords; ++i) all += BurstRecord(i);
  return all;
}

void WriteAll(Connection& c, const std::string& bytes) {
  // One write per record, as the logic does.
  for (std::size_t at = 0; at < bytes.size(); at += 256) {
    c.Write(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), std::min<std::size_t>(256, bytes.size() - at));
  }
}

std::string Drain(Connection& c) {
  std::string out;
  std::uint8_t buffer[4096];
  while (c.BytesWaiting() > 0) {
    const std::size_t got = c.Read(buffer, sizeof buffer);
    if (got == 0) break;
    out.append(reinterpret_cast<const char*>(buffer), got);
  }
  return out;
}

QtConnection& Qt(Connection& c) { return dynamic_cast<QtConnection&>(c); }

// ---------------------------------------------------------------------------
// A peer that sends more than the system can hold while the logic does not
// read.

// Field index of /proc/sys/net/ipv4/<name> (min, default, max); 0 when unknown.
qint64 TcpBufferSetting(const char* name, int index) {
  std::ifstream in(std::string("/proc/sys/net/ipv4/") + name);
  qint64 v[3] = {0, 0, 0};
  in >> v[0] >> v[1] >> v[2];
  return v[index];
}

// More than the system holds between a peer and a reader that does not read:
// the sender's largest buffer and the receiver's first one (the buffer of a
// connection that is not read does not grow), twice over. A whole number of
// 256- and 100-byte units.
qint64 MoreThanTheSystemHolds() {
  const qint64 wanted = std::max<qint64>(16 << 20, 2 * (TcpBufferSetting("tcp_wmem", 2) +
                                                       TcpBufferSetting("tcp_rmem", 1)) + (4 << 20));
  constexpr qint64 kUnits = 256 * 100;
  return (wanted + kUnits - 1) / kUnits * kUnits;
}

// n bytes whose every stretch differs, so that loss, duplication and
// reordering all show.
QByteArray Stream(qint64 n) {
  QByteArray b(n, '\0');
  for (qint64 k = 0; k < n; ++k) b[k] = static_cast<char>((k * 131 + (k >> 8) + (k >> 16)) & 0xFF);
  return b;
}

// Takes whole units of the given size while one waits, as the record loop
// takes records; less than a unit stays waiting.
void ReadWholeUnits(Connection& c, std::size_t unit, QByteArray& into) {
  std::vector<std::uint8_t> buffer(unit);
  while (c.BytesWaiting() >= unit) {
    const std::size_t got = c.Read(buffer.data(), unit);
    ASSERT_EQ(got, unit) << "BytesWaiting promised a whole unit";
    into.append(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(got));
  }
}

struct Holding {
  qint64 mostHeld = 0;      // the most that Qt held for the connection
  qint64 leftWithPeer = 0;  // what the peer could not send meanwhile
};

// A modal box opened inside the first arrival's handler, which reads nothing
// while it is open: it stays open until Qt's buffer for the connection has
// been full for a while, or at once when Qt holds more than its bound.
Holding HoldWhilePeerStreams(QTcpSocket& own, QTcpSocket& peer) {
  Holding h;
  QElapsedTimer fullFor;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    h.mostHeld = std::max(h.mostHeld, own.bytesAvailable());
    if (h.mostHeld > QtConnection::kReadBufferBytes) loop.quit();
    if (own.bytesAvailable() < QtConnection::kReadBufferBytes) return;
    if (!fullFor.isValid()) fullFor.start();
    if (fullFor.elapsed() >= 300) loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  poll.start(2);
  loop.exec();
  h.leftWithPeer = peer.bytesToWrite();
  return h;
}

// After the box: Qt never held more than its bound, the peer was held back
// by the system, and the reader got all of the stream in order.
void ExpectHeldBackThenWhole(const Holding& h, const QByteArray& got, const QByteArray& sent) {
  EXPECT_LE(h.mostHeld, QtConnection::kReadBufferBytes) << "Qt read past its bound while nobody read";
  EXPECT_GT(h.leftWithPeer, 0) << "the peer was not held back";
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "the stream came through altered";
}

// ---------------------------------------------------------------------------
// What the server reported, in order.

enum class Ev { Active, Removed, Data, Name };

class ServerLog : public ServerEvents {
 public:
  struct Entry {
    Ev ev;
    std::uint64_t id;
    bool insideClose;
  };

  std::vector<Entry> entries;
  std::map<std::uint64_t, Connection*> open;  // reported active, not yet removed
  std::vector<std::uint64_t> activeOrder;
  std::map<std::uint64_t, std::string> received;
  std::map<std::uint64_t, std::string> nameAtActive;
  std::size_t maxOpen = 0;
  bool autoRead = true;
  std::function<void(Connection&)> onActive, onData, onRemoved, onName;

  void OnCallerAccepted(Connection& c) override {
    Log(Ev::Active, c);
    open[c.Id()] = &c;
    activeOrder.push_back(c.Id());
    nameAtActive[c.Id()] = c.PeerName();
    maxOpen = std::max(maxOpen, open.size());
    if (onActive) onActive(c);
  }
  void OnCallerClosed(Connection& c) override {
    Log(Ev::Removed, c);
    open.erase(c.Id());
    if (onRemoved) onRemoved(c);
  }
  void OnCallerData(Connection& c) override {
    Log(Ev::Data, c);
    if (autoRead) received[c.Id()] += Drain(c);
    if (onData) onData(c);
  }
  void OnCallerNameKnown(Connection& c) override {
    Log(Ev::Name, c);
    if (onName) onName(c);
  }

  int Count(Ev ev, std::uint64_t id) const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [&](const Entry& e) { return e.ev == ev && e.id == id; }));
  }
  int Count(Ev ev) const {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.ev == ev; }));
  }

  // Every connection: first its activation, at most one removal and nothing
  // after it, and nothing ever from inside Close().
  void ExpectConsistent() const {
    std::set<std::uint64_t> active, removed;
    for (const Entry& e : entries) {
      EXPECT_FALSE(e.insideClose) << "event reported from inside Close() for " << e.id;
      EXPECT_EQ(removed.count(e.id), 0u) << "event after removal for " << e.id;
      if (e.ev == Ev::Active) {
        EXPECT_EQ(active.count(e.id), 0u) << "activated twice: " << e.id;
        active.insert(e.id);
      } else {
        EXPECT_EQ(active.count(e.id), 1u) << "event before activation for " << e.id;
      }
      if (e.ev == Ev::Removed) removed.insert(e.id);
    }
  }

 private:
  void Log(Ev ev, Connection& c) { entries.push_back({ev, c.Id(), g_insideClose > 0}); }
};

class ClientLog : public ClientEvents {
 public:
  int failed = 0, closed = 0, data = 0, names = 0;
  int insideClose = 0;
  std::string received;
  ClientComponent* client = nullptr;  // set by the test, to read on arrival
  std::function<void()> onFailed, onClose, onData;

  ConnectError failure;  // the last failed attempt's
  void OnConnectFailed(const ConnectError& error) override {
    Note();
    ++failed;
    failure = error;
    if (onFailed) onFailed();
  }
  void OnServerClosed() override {
    Note();
    ++closed;
    if (onClose) onClose();
  }
  void OnServerData() override {
    Note();
    ++data;
    if (client) received += Drain(client->Conn());
    if (onData) onData();
  }
  void OnServerNameKnown() override {
    Note();
    ++names;
  }
  int Ends() const { return failed + closed; }

 private:
  void Note() {
    if (g_insideClose > 0) ++insideClose;
  }
};

// A plain socket as the peer of the server.
std::unique_ptr<QTcpSocket> Caller(quint16 port) {
  auto s = std::make_unique<QTcpSocket>();
  s->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  return s;
}

// A port on which nothing listens: taken from the system and given back.
quint16 ClosedPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ListenError error;
    ASSERT_FALSE(server.Active());
    ASSERT_TRUE(server.Listen(error)) << error.systemText;
    ASSERT_TRUE(server.Active());
    ASSERT_NE(server.ServerPort(), 0);
  }
  void TearDown() override {
    Settle();
    log.ExpectConsistent();
  }

  // Connects a caller and waits until the server has reported it.
  QTcpSocket* Call() {
    callers.push_back(Caller(server.ServerPort()));
    const std::size_t before = log.activeOrder.size();
    EXPECT_TRUE(WaitUntil([&] { return log.activeOrder.size() > before; }));
    return callers.back().get();
  }
  std::uint64_t LastId() const { return log.activeOrder.empty() ? 0 : log.activeOrder.back(); }

  ServerLog log;
  QtServerComponent server{0, log};
  std::vector<std::unique_ptr<QTcpSocket>> callers;
};

// ---------------------------------------------------------------------------
// Server

TEST_F(ServerTest, AcceptedCallerIsReportedWithItsDottedIpv4AddressAndNoDelay) {
  QTcpSocket* caller = Call();
  const std::uint64_t id = LastId();
  ASSERT_EQ(log.Count(Ev::Active, id), 1);
  Connection* c = server.Find(id);
  ASSERT_NE(c, nullptr);
  // Listening on both IPv6 and IPv4, an IPv4 caller still shows as a.b.c.d.
  EXPECT_EQ(c->PeerAddress(), "127.0.0.1");
  EXPECT_EQ(Qt(*c).Socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
  EXPECT_TRUE(WaitUntil([&] { return caller->state() == QAbstractSocket::ConnectedState; }));
  EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(ServerTest, ReverseLookupAnswersAfterTheCallerIsReported) {
  Call();
  const std::uint64_t id = LastId();
  // The lookup runs in the background: nothing is known while the caller is
  // being reported.
  EXPECT_EQ(log.nameAtActive[id], "");
  ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Name, id) == 1; }));
  Connection* c = server.Find(id);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->PeerName().empty());
  Settle();
  EXPECT_EQ(log.Count(Ev::Name, id), 1);
}

TEST_F(ServerTest, ReadTakesOnlyWhatIsWaitingAndNeverWaits) {
  log.autoRead = false;
  QTcpSocket* caller = Call();
  Connection* c = server.Find(LastId());
  ASSERT_NE(c, nullptr);
  caller->write("abcde", 5);
  ASSERT_TRUE(WaitUntil([&] { return c->BytesWaiting() == 5; }));
  EXPECT_GE(log.Count(Ev::Data, c->Id()), 1);
  std::vector<std::uint8_t> buffer(256, 0);
  ASSERT_EQ(c->Read(buffer.data(), buffer.size()), 5u);
  EXPECT_EQ(Bytes(buffer).substr(0, 5), "abcde");
  EXPECT_EQ(c->BytesWaiting(), 0u);
  EXPECT_EQ(c->Read(buffer.data(), buffer.size()), 0u);
}

TEST_F(ServerTest, BurstsBothWaysArriveWholeAndInOrder) {
  const std::string burst = Burst();
  QtClientFactory factory(server.ServerPort());
  ClientLog clientLog;
  std::unique_ptr<ClientComponent> client = factory.CreateClient(clientLog);
  clientLog.client = client.get();
  log.onActive = [&](Connection& c) { WriteAll(c, burst); };
  client->Connect("127.0.0.1");
  ASSERT_TRUE(WaitUntil(
      [&] { return Qt(client->Conn()).Socket()->state() == QAbstractSocket::ConnectedState; }));
  WriteAll(client->Conn(), burst);

  ASSERT_TRUE(WaitUntil([&] {
    return clientLog.received.size() >= burst.size() && log.received[LastId()].size() >= burst.size();
  }));
  EXPECT_TRUE(clientLog.received == burst) << "the server's burst came back altered";
  EXPECT_TRUE(log.received[LastId()] == burst) << "the client's burst came back altered";
  EXPECT_EQ(clientLog.Ends(), 0);
  EXPECT_EQ(client->Conn().PeerAddress(), "127.0.0.1");
  EXPECT_EQ(Qt(client->Conn()).Socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
}

// A new game port while listening: the listener moves there, the caller
// already taken stays connected, the old port is closed, and clients made
// afterwards call the new one.
TEST_F(ServerTest, AMovedListenerKeepsItsCallersAndTakesNewOnesOnlyOnTheNewPort) {
  log.autoRead = false;
  QTcpSocket* first = Call();
  const std::uint64_t firstId = LastId();
  const quint16 oldPort = server.ServerPort();
  const quint16 newPort = ClosedPort();
  ASSERT_NE(newPort, oldPort);

  server.SetPort(newPort);
  EXPECT_EQ(server.ServerPort(), oldPort) << "a port set moved the listener before it listened again";
  server.StopListening();
  EXPECT_FALSE(server.Active());
  ListenError error;
  ASSERT_TRUE(server.Listen(error)) << error.systemText;
  EXPECT_EQ(server.ServerPort(), newPort);

  Connection* c = server.Find(firstId);
  ASSERT_NE(c, nullptr);
  first->write("abc", 3);
  EXPECT_TRUE(WaitUntil([&] { return c->BytesWaiting() == 3; }));

  auto atOldPort = Caller(oldPort);
  EXPECT_TRUE(WaitUntil([&] { return atOldPort->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(atOldPort->error(), QAbstractSocket::ConnectionRefusedError);

  QtClientFactory factory(oldPort);
  factory.SetPort(newPort);
  EXPECT_EQ(factory.Port(), newPort);
  ClientLog clientLog;
  std::unique_ptr<ClientComponent> client = factory.CreateClient(clientLog);
  clientLog.client = client.get();
  client->Connect("127.0.0.1");
  EXPECT_TRUE(WaitUntil([&] { return log.Count(Ev::Active) == 2; }));
  EXPECT_TRUE(WaitUntil(
      [&] { return Qt(client->Conn()).Socket()->state() == QAbstractSocket::ConnectedState; }));
  EXPECT_EQ(Qt(client->Conn()).Socket()->peerPort(), newPort);
  EXPECT_EQ(clientLog.Ends(), 0);
}

// However a connection ends, and wherever Close() is called from, its removal
// is reported once, not from inside Close(), after which it is gone.
TEST_F(ServerTest, EveryWayOfClosingReportsOneRemoval) {
  enum class How { CloseFromOutside, CloseTwice, CloseInActive, CloseInData, CloseInName, PeerCloses, PeerAborts };
  struct Row {
    const char* name;
    How how;
    bool serverCloses;
  };
  const std::vector<Row> rows = {
      {"Close from outside any handler", How::CloseFromOutside, true},
      {"Close twice", How::CloseTwice, true},
      {"Close inside OnCallerAccepted", How::CloseInActive, true},
      {"Close inside OnCallerData", How::CloseInData, true},
      {"Close inside OnCallerNameKnown", How::CloseInName, true},
      {"peer disconnects", How::PeerCloses, false},
      {"peer aborts", How::PeerAborts, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log.onActive = row.how == How::CloseInActive ? [](Connection& c) { CloseNow(c); } : std::function<void(Connection&)>();
    log.onData = row.how == How::CloseInData ? [](Connection& c) { CloseNow(c); } : std::function<void(Connection&)>();
    log.onName = row.how == How::CloseInName ? [](Connection& c) { CloseNow(c); } : std::function<void(Connection&)>();
    QTcpSocket* caller = Call();
    const std::uint64_t id = LastId();
    if (row.how != How::CloseInActive && row.how != How::CloseInName) {
      // Those two may be closed before the caller has even seen its connect.
      ASSERT_TRUE(WaitUntil([&] { return caller->state() == QAbstractSocket::ConnectedState; }));
    }
    switch (row.how) {
      case How::CloseFromOutside:
        ASSERT_NE(server.Find(id), nullptr);
        CloseNow(*server.Find(id));
        break;
      case How::CloseTwice: {
        Connection* c = server.Find(id);
        ASSERT_NE(c, nullptr);
        CloseNow(*c);
        EXPECT_EQ(server.Find(id), nullptr);
        CloseNow(*c);  // still valid until its removal is reported
        break;
      }
      case How::CloseInData:
        caller->write("x", 1);
        break;
      case How::PeerCloses:
        caller->disconnectFromHost();
        break;
      case How::PeerAborts:
        caller->abort();
        break;
      case How::CloseInActive:
      case How::CloseInName:
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Removed, id) == 1; }));
    EXPECT_EQ(server.Find(id), nullptr);
    if (row.serverCloses) {
      EXPECT_TRUE(WaitUntil([&] { return caller->state() == QAbstractSocket::UnconnectedState; }))
          << "the caller never saw the close";
    }
    Settle();
    EXPECT_EQ(log.Count(Ev::Removed, id), 1);
    EXPECT_EQ(server.ConnectionCount(), 0);
  }
}

// A handler that runs a nested loop (a modal box) in which its own connection
// goes away still finds the connection object intact afterwards, and hears
// nothing more about it once its removal has been reported.
TEST_F(ServerTest, ConnectionOutlivesANestedLoopInWhichItIsRemoved) {
  enum class How { PeerAborts, CloseFromNestedLoop, CloseThenPeerSendsMore };
  const std::vector<std::pair<const char*, How>> rows = {
      {"peer aborts during the nested loop", How::PeerAborts},
      {"Close from inside the nested loop", How::CloseFromNestedLoop},
      {"Close, and the peer goes on sending", How::CloseThenPeerSendsMore},
  };
  for (const auto& [name, how] : rows) {
    SCOPED_TRACE(name);
    log.autoRead = false;
    QTcpSocket* caller = Call();
    const std::uint64_t id = LastId();
    bool handled = false;
    std::string afterLoop;
    log.onData = [&, how = how](Connection& c) {
      if (handled) return;
      handled = true;
      if (how == How::PeerAborts) caller->abort();
      if (how == How::CloseFromNestedLoop) QTimer::singleShot(0, &server, [&c] { CloseNow(c); });
      if (how == How::CloseThenPeerSendsMore) {
        CloseNow(c);
        caller->write("more", 4);
      }
      RunNestedLoopUntil([&] { return log.Count(Ev::Removed, id) == 1; });
      // Everything still answers after the loop: the object was not freed.
      afterLoop = c.PeerAddress();
      std::uint8_t buffer[16];
      c.Read(buffer, c.BytesWaiting() < sizeof buffer ? c.BytesWaiting() : sizeof buffer);
      EXPECT_EQ(c.Id(), id);
    };
    caller->write("first", 5);
    ASSERT_TRUE(WaitUntil([&] { return handled && log.Count(Ev::Removed, id) == 1; }));
    EXPECT_EQ(afterLoop, "127.0.0.1");
    EXPECT_EQ(server.Find(id), nullptr);
    log.onData = nullptr;
    Settle();
  }
}

TEST_F(ServerTest, AtMostTenConnectionsAtOnceAndTheRestWait) {
  constexpr int kCallers = 12;
  for (int i = 0; i < kCallers; ++i) {
    callers.push_back(Caller(server.ServerPort()));
    // Each caller names itself by its first byte.
    const char tag = static_cast<char>('A' + i);
    callers.back()->write(&tag, 1);
  }
  ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Active) == QtServerComponent::kMaxConnections; }));
  Settle();
  EXPECT_EQ(log.Count(Ev::Active), QtServerComponent::kMaxConnections) << "an eleventh caller was taken";
  EXPECT_EQ(server.ConnectionCount(), QtServerComponent::kMaxConnections);

  // One closed by the server and one whose caller leaves let the two waiting
  // callers in.
  Connection* first = log.open.begin()->second;
  Connection* second = std::next(log.open.begin())->second;
  const quint16 leaving = Qt(*second).Socket()->peerPort();
  CloseNow(*first);
  ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Active) == 11; }));
  auto caller = std::find_if(callers.begin(), callers.end(), [&](const auto& s) { return s->localPort() == leaving; });
  ASSERT_NE(caller, callers.end());
  (*caller)->disconnectFromHost();
  ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Active) == kCallers; }));
  EXPECT_EQ(log.Count(Ev::Removed), 2);
  EXPECT_LE(log.maxOpen, static_cast<std::size_t>(QtServerComponent::kMaxConnections));

  // Every caller was eventually served: all twelve tags arrived.
  ASSERT_TRUE(WaitUntil([&] {
    std::set<char> tags;
    for (const auto& [id, bytes] : log.received)
      for (char b : bytes) tags.insert(b);
    return tags.size() == static_cast<std::size_t>(kCallers);
  }));
}

// The logic opens a box on the first arrival and reads nothing while it is
// open, as the peer streams. Once the box has closed, a reader of whole units
// gets the rest of the stream too, however much of a unit it leaves behind.
TEST_F(ServerTest, AReaderInABoxHoldsThePeerBackAndThenGetsTheWholeStream) {
  const QByteArray stream = Stream(MoreThanTheSystemHolds());
  for (const std::size_t unit : {std::size_t{256}, std::size_t{100}}) {
    SCOPED_TRACE(unit);
    log.autoRead = false;
    QTcpSocket* caller = Call();
    const std::uint64_t id = LastId();
    Connection* c = server.Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Qt(*c).Socket()->readBufferSize(), QtConnection::kReadBufferBytes);
    QByteArray got;
    Holding h;
    bool boxShown = false;
    log.onData = [&](Connection& arrived) {
      if (arrived.Id() != id) return;
      if (!boxShown) {
        boxShown = true;
        h = HoldWhilePeerStreams(*Qt(arrived).Socket(), *caller);
      }
      ReadWholeUnits(arrived, unit, got);
    };
    caller->write(stream);
    ASSERT_TRUE(WaitUntil([&] { return got.size() >= stream.size(); }, 120000))
        << "the stream stopped after " << got.size() << " bytes";
    ExpectHeldBackThenWhole(h, got, stream);
    log.onData = nullptr;
    caller->abort();
    ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Removed, id) == 1; }));
  }
}

// A refused caller is never read: once told, the connection holds at most
// Qt's one byte of it, drops what had come, and reads as empty; writing and
// closing still work, for the refusal texts and the close.
TEST_F(ServerTest, AConnectionThatStopsReadingHoldsNothingOfItsPeer) {
  const QByteArray flood = Stream(MoreThanTheSystemHolds());
  for (const bool afterBytes : {false, true}) {
    SCOPED_TRACE(afterBytes ? "told after bytes had come" : "told at once");
    log.autoRead = false;
    log.onActive = afterBytes ? std::function<void(Connection&)>() : [](Connection& c) { c.StopReading(); };
    QTcpSocket* caller = Call();
    const std::uint64_t id = LastId();
    Connection* c = server.Find(id);
    ASSERT_NE(c, nullptr);
    QtConnection& q = Qt(*c);
    if (afterBytes) {
      caller->write(flood.left(1000));
      ASSERT_TRUE(WaitUntil([&] { return c->BytesWaiting() == 1000; }));
      c->StopReading();
    }
    EXPECT_TRUE(q.StoppedReading());
    EXPECT_EQ(c->BytesWaiting(), 0u);
    EXPECT_EQ(q.Socket()->readBufferSize(), 1);
    const int dataBefore = log.Count(Ev::Data, id);
    caller->write(flood);
    // Qt takes its one byte and reports it; the rest stays with the system.
    ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Data, id) > dataBefore; }));
    qint64 mostHeld = 0;
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      mostHeld = std::max(mostHeld, q.Socket()->bytesAvailable());
    }
    EXPECT_LE(mostHeld, 1);
    EXPECT_EQ(q.HeldBytes(), 0u);
    EXPECT_EQ(c->BytesWaiting(), 0u);
    std::uint8_t buffer[256];
    EXPECT_EQ(c->Read(buffer, sizeof buffer), 0u);
    EXPECT_GT(caller->bytesToWrite(), 0) << "the caller was not held back";

    const std::string refusal = "Access denied\r\n";
    c->Write(reinterpret_cast<const std::uint8_t*>(refusal.data()), refusal.size());
    ASSERT_TRUE(WaitUntil([&] { return caller->bytesAvailable() >= static_cast<qint64>(refusal.size()); }));
    EXPECT_EQ(caller->readAll().toStdString(), refusal);
    CloseNow(*c);
    ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Removed, id) == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return caller->state() == QAbstractSocket::UnconnectedState; }));
    log.onActive = nullptr;
  }
}

// A caller that resets its connection before the server has taken it has no
// address left to show; it is dropped, never reported. The server's callers
// wait in the system while ten connections are open, so the resets surely
// come before their accepts.
TEST_F(ServerTest, CallersThatResetBeforeTheAcceptAreNeverReported) {
  for (int i = 0; i < QtServerComponent::kMaxConnections; ++i) Call();
  ASSERT_EQ(server.ConnectionCount(), QtServerComponent::kMaxConnections);
  const std::string pass(256, '\0');
  for (const bool withRecord : {false, true}) {
    const int fd = test::ConnectToLoopback(server.ServerPort());
    ASSERT_GE(fd, 0);
    if (withRecord) {
      ASSERT_EQ(::send(fd, pass.data(), pass.size(), MSG_NOSIGNAL), static_cast<ssize_t>(pass.size()));
    }
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
  }
  // Room for the waiting callers: both are accepted and dropped.
  const int reported = log.Count(Ev::Active);
  CloseNow(*log.open.begin()->second);
  CloseNow(*std::next(log.open.begin())->second);
  ASSERT_TRUE(WaitUntil([&] { return server.ConnectionCount() == QtServerComponent::kMaxConnections - 2; }));
  Settle();
  EXPECT_EQ(log.Count(Ev::Active), reported) << "a caller that had gone was reported";
  EXPECT_EQ(server.ConnectionCount(), QtServerComponent::kMaxConnections - 2);
  // The next caller is taken as ever, with its address.
  Call();
  Connection* next = server.Find(LastId());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->PeerAddress(), "127.0.0.1");
}

// A socket the listener has accepted keeps the address taken at the accept
// even when the caller resets before the socket is handed out, and Qt has
// forgotten its peer.
TEST(ListenerTest, TheAddressOfAnAcceptedSocketOutlivesItsReset) {
  QtListener listener;
  listener.setMaxPendingConnections(5);
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
  QTcpSocket caller;
  caller.connectToHost(QHostAddress::LocalHost, listener.serverPort());
  ASSERT_TRUE(WaitUntil([&] { return listener.hasPendingConnections(); }));
  ASSERT_TRUE(WaitUntil([&] { return caller.state() == QAbstractSocket::ConnectedState; }));
  caller.abort();
  QTcpSocket* accepted = listener.nextPendingConnection();
  ASSERT_NE(accepted, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return accepted->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(accepted->peerAddress().isNull());
  EXPECT_EQ(QtListener::AcceptedPeer(accepted).toStdString(), "127.0.0.1");
  EXPECT_EQ(accepted->readBufferSize(), QtConnection::kReadBufferBytes);
}

// Each caller's name is looked up in the background; when the server goes,
// so do the threads that looked the names up, whatever they were doing:
// none runs on into the end of the process.
TEST(ServerLifetimeTest, TheNameLookupsGoWithTheServer) {
  const int before = test::ThreadsOfThisProcess();
  {
    ServerLog log;
    QtServerComponent server(0, log);
    ListenError error;
    ASSERT_TRUE(server.Listen(error)) << error.systemText;
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    for (int i = 0; i < 3; ++i) callers.push_back(Caller(server.ServerPort()));
    ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Name) == 3; }));
    EXPECT_GT(test::ThreadsOfThisProcess(), before);
    // And two more whose names are still being looked up as the server goes.
    for (int i = 0; i < 2; ++i) callers.push_back(Caller(server.ServerPort()));
    ASSERT_TRUE(WaitUntil([&] { return log.Count(Ev::Active) == 5; }));
  }
  // A joined thread may stay listed for a moment while the system reaps it.
  EXPECT_TRUE(WaitUntil([&] { return test::ThreadsOfThisProcess() == before; }))
      << test::ThreadsOfThisProcess() << " threads, " << before << " before";
}

TEST(ServerListenTest, APortInUseIsRefusedWithAReason) {
  struct Row {
    const char* name;
    QHostAddress holder;
  };
  const std::vector<Row> rows = {
      {"held on all addresses, IPv6 and IPv4", QHostAddress(QHostAddress::Any)},
      {"held on all IPv4 addresses", QHostAddress(QHostAddress::AnyIPv4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(row.holder, 0));
    ServerLog log;
    QtServerComponent server(holder.serverPort(), log);
    ListenError error;
    EXPECT_FALSE(server.Listen(error));
    EXPECT_FALSE(error.systemText.empty());
    EXPECT_EQ(error.failure, ListenFailure::AddressInUse);
    EXPECT_EQ(error.port, holder.serverPort());
    EXPECT_FALSE(server.Active());
  }
}

TEST(SocketErrorTest, QtsErrorsMapToTheLogicsFailures) {
  struct Row {
    QAbstractSocket::SocketError error;
    ListenFailure listen;
    ConnectFailure connect;
  };
  const std::vector<Row> rows = {
      {QAbstractSocket::AddressInUseError, ListenFailure::AddressInUse, ConnectFailure::Other},
      {QAbstractSocket::SocketAccessError, ListenFailure::AccessDenied, ConnectFailure::Other},
      {QAbstractSocket::ConnectionRefusedError, ListenFailure::Other, ConnectFailure::Refused},
      {QAbstractSocket::HostNotFoundError, ListenFailure::Other, ConnectFailure::HostNotFound},
      {QAbstractSocket::NetworkError, ListenFailure::Other, ConnectFailure::Unreachable},
      {QAbstractSocket::SocketTimeoutError, ListenFailure::Other, ConnectFailure::Unreachable},
      {QAbstractSocket::SocketAddressNotAvailableError, ListenFailure::Other, ConnectFailure::Other},
      {QAbstractSocket::SocketResourceError, ListenFailure::Other, ConnectFailure::Other},
      {QAbstractSocket::RemoteHostClosedError, ListenFailure::Other, ConnectFailure::Other},
      {QAbstractSocket::UnknownSocketError, ListenFailure::Other, ConnectFailure::Other},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.error));
    EXPECT_EQ(ListenFailureOf(row.error), row.listen);
    EXPECT_EQ(ConnectFailureOf(row.error), row.connect);
  }
}

TEST(ServerListenTest, ListeningTwiceKeepsTheFirstPort) {
  ServerLog log;
  QtServerComponent server(0, log);
  ListenError error;
  ASSERT_TRUE(server.Listen(error));
  const quint16 port = server.ServerPort();
  EXPECT_TRUE(server.Listen(error));
  EXPECT_EQ(server.ServerPort(), port);
}

TEST(ServerListenTest, APrivilegedPortWithoutPermissionSaysSo) {
  if (test::RunAsNobodyWhenRoot()) return;  // root may bind every port
  int unprivilegedStart = 1024;
  std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> unprivilegedStart;
  if (unprivilegedStart <= 1) GTEST_SKIP() << "this system lets anyone bind port 1";
  ServerLog log;
  QtServerComponent server(1, log);
  ListenError error;
  EXPECT_FALSE(server.Listen(error));
  EXPECT_EQ(error.failure, ListenFailure::AccessDenied);
  EXPECT_EQ(error.port, 1);
  EXPECT_FALSE(error.systemText.empty());
}

// ---------------------------------------------------------------------------
// Client

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peerServer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&peerServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = peerServer.nextPendingConnection()) peers.push_back(s);
    });
  }
  void TearDown() override {
    client.reset();
    Settle();
    EXPECT_EQ(log.insideClose, 0) << "an event came from inside Close()";
    EXPECT_LE(log.Ends(), 1) << "more than one end event";
  }

  void Create(quint16 port) {
    client = QtClientFactory(port).CreateClient(log);
    log.client = client.get();
  }
  // Connects to the peer server and waits until both ends are connected.
  QTcpSocket* Link() {
    Create(peerServer.serverPort());
    client->Connect("127.0.0.1");
    EXPECT_TRUE(WaitUntil([&] {
      return !peers.empty() && Qt(client->Conn()).Socket()->state() == QAbstractSocket::ConnectedState;
    }));
    return peers.empty() ? nullptr : peers.back();
  }

  QTcpServer peerServer;
  std::vector<QTcpSocket*> peers;  // children of peerServer
  ClientLog log;
  std::unique_ptr<ClientComponent> client;
};

TEST_F(ClientTest, AttemptsThatCannotSucceedFailOnce) {
  struct Row {
    const char* name;
    std::string host;
    bool closedPort;
    ConnectFailure failure;
  };
  const std::vector<Row> rows = {
      {"nothing listens on the port", "127.0.0.1", true, ConnectFailure::Refused},
      {"empty host", "", false, ConnectFailure::EmptyHost},
      {"blank host", "   ", false, ConnectFailure::EmptyHost},
      // A label longer than DNS allows: no such host can exist, and the
      // resolver refuses the name without asking any server.
      {"a host that cannot exist", std::string(64, 'x') + ".invalid", false, ConnectFailure::HostNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log = ClientLog();
    const quint16 port = row.closedPort ? ClosedPort() : peerServer.serverPort();
    Create(port);
    client->Connect(row.host);
    // Never from inside Connect().
    EXPECT_EQ(log.failed, 0);
    ASSERT_TRUE(WaitUntil([&] { return log.failed == 1; }));
    Settle();
    EXPECT_EQ(log.failed, 1);
    EXPECT_EQ(log.closed, 0);
    EXPECT_EQ(log.failure.failure, row.failure);
    EXPECT_EQ(log.failure.port, port);
    client.reset();
  }
}

TEST_F(ClientTest, ConnectedClientGetsDataAndItsPeersAddressAndName) {
  QTcpSocket* peer = Link();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(client->Conn().PeerAddress(), "127.0.0.1");
  EXPECT_EQ(Qt(client->Conn()).Socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
  peer->write("greeting", 8);
  ASSERT_TRUE(WaitUntil([&] { return log.received == "greeting"; }));
  ASSERT_TRUE(WaitUntil([&] { return log.names == 1; }));
  EXPECT_FALSE(client->Conn().PeerName().empty());
  const char reply[] = "reply";
  client->Conn().Write(reinterpret_cast<const std::uint8_t*>(reply), 5);
  ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() == 5; }));
  EXPECT_EQ(peer->readAll(), QByteArray("reply"));
  EXPECT_EQ(log.Ends(), 0);
}

// As the server's callers: a box opened on the first arrival holds the peer
// back, and afterwards the whole stream arrives.
TEST_F(ClientTest, AReaderInABoxHoldsThePeerBackAndThenGetsTheWholeStream) {
  const QByteArray stream = Stream(MoreThanTheSystemHolds());
  for (const std::size_t unit : {std::size_t{256}, std::size_t{100}}) {
    SCOPED_TRACE(unit);
    log = ClientLog();
    QTcpSocket* peer = Link();
    ASSERT_NE(peer, nullptr);
    log.client = nullptr;  // the test reads
    Connection& c = client->Conn();
    EXPECT_EQ(Qt(c).Socket()->readBufferSize(), QtConnection::kReadBufferBytes);
    QByteArray got;
    Holding h;
    bool boxShown = false;
    log.onData = [&] {
      if (!boxShown) {
        boxShown = true;
        h = HoldWhilePeerStreams(*Qt(c).Socket(), *peer);
      }
      ReadWholeUnits(c, unit, got);
    };
    peer->write(stream);
    ASSERT_TRUE(WaitUntil([&] { return got.size() >= stream.size(); }, 120000))
        << "the stream stopped after " << got.size() << " bytes";
    ExpectHeldBackThenWhole(h, got, stream);
    log.onData = nullptr;
    client.reset();
  }
}

// A connection that ends after being made reports OnServerClosed once, whoever
// closed it, and never from inside Close().
TEST_F(ClientTest, EndOfAnEstablishedConnectionReportsOneClose) {
  enum class How { Close, CloseTwice, PeerCloses, PeerAborts, CloseInData };
  const std::vector<std::pair<const char*, How>> rows = {
      {"Close", How::Close},
      {"Close twice", How::CloseTwice},
      {"peer disconnects", How::PeerCloses},
      {"peer aborts", How::PeerAborts},
      {"Close inside OnServerData", How::CloseInData},
  };
  for (const auto& [name, how] : rows) {
    SCOPED_TRACE(name);
    log = ClientLog();
    QTcpSocket* peer = Link();
    ASSERT_NE(peer, nullptr);
    switch (how) {
      case How::Close:
        CloseNow(client->Conn());
        EXPECT_EQ(log.closed, 0) << "reported from inside Close()";
        break;
      case How::CloseTwice:
        CloseNow(client->Conn());
        CloseNow(client->Conn());
        break;
      case How::PeerCloses:
        peer->disconnectFromHost();
        break;
      case How::PeerAborts:
        peer->abort();
        break;
      case How::CloseInData:
        log.onData = [&] { CloseNow(client->Conn()); };
        peer->write("x", 1);
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return log.closed == 1; }));
    if (how != How::PeerCloses && how != How::PeerAborts) {
      EXPECT_TRUE(WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }))
          << "the peer never saw the close";
    }
    Settle();
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(log.failed, 0);
    EXPECT_EQ(log.insideClose, 0);
    client.reset();
    log.onData = nullptr;
  }
}

TEST_F(ClientTest, CloseWhileStillConnectingReportsOneFailure) {
  const std::vector<std::string> hosts = {"127.0.0.1", "localhost"};
  for (const std::string& host : hosts) {
    SCOPED_TRACE(host);
    log = ClientLog();
    Create(peerServer.serverPort());
    client->Connect(host);
    ASSERT_NE(Qt(client->Conn()).Socket()->state(), QAbstractSocket::ConnectedState);
    CloseNow(client->Conn());
    EXPECT_EQ(log.Ends(), 0) << "reported from inside Close()";
    ASSERT_TRUE(WaitUntil([&] { return log.Ends() == 1; }));
    Settle();
    EXPECT_EQ(log.failed, 1);
    EXPECT_EQ(log.failure.failure, ConnectFailure::Cancelled);
    EXPECT_EQ(log.closed, 0);
    EXPECT_EQ(log.data, 0);
    client.reset();
  }
}

// The logic discards Sock from inside the handling of its own events; that
// must neither crash (the test build runs under AddressSanitizer) nor let
// any further event through.
TEST_F(ClientTest, DiscardingTheClientInsideItsOwnEventIsSafe) {
  enum class How {
    InCloseAfterClose,
    InCloseAfterPeerClose,
    InConnectFailed,
    InDataWithMoreComing,
    InNestedClose,
    WhileLinkedOutsideAnyEvent
  };
  const std::vector<std::pair<const char*, How>> rows = {
      {"in OnServerClosed after Close()", How::InCloseAfterClose},
      {"in OnServerClosed after the peer closed", How::InCloseAfterPeerClose},
      {"in OnConnectFailed", How::InConnectFailed},
      {"in OnServerData while more is coming", How::InDataWithMoreComing},
      {"in a OnServerClosed nested inside OnServerData", How::InNestedClose},
      {"while linked, outside any event", How::WhileLinkedOutsideAnyEvent},
  };
  for (const auto& [name, how] : rows) {
    SCOPED_TRACE(name);
    log = ClientLog();
    int eventsWhenDiscarded = -1;
    auto discard = [&] {
      client.reset();
      log.client = nullptr;
      eventsWhenDiscarded = log.failed + log.closed + log.data + log.names;
    };
    log.onClose = discard;
    log.onFailed = discard;
    QTcpSocket* peer = nullptr;
    if (how == How::InConnectFailed) {
      Create(ClosedPort());
      client->Connect("127.0.0.1");
    } else {
      peer = Link();
      ASSERT_NE(peer, nullptr);
    }
    switch (how) {
      case How::InCloseAfterClose:
        CloseNow(client->Conn());
        break;
      case How::InCloseAfterPeerClose:
        peer->abort();
        break;
      case How::InConnectFailed:
        break;
      case How::WhileLinkedOutsideAnyEvent:
        discard();
        // Going away is not an end to be reported.
        EXPECT_EQ(log.Ends(), 0);
        break;
      case How::InDataWithMoreComing:
        log.onData = [&] {
          if (client) discard();
        };
        peer->write(QByteArray(64 * 1024, 'a'));
        break;
      case How::InNestedClose:
        // A modal box opened on arrival; the peer leaves while it is open,
        // and the close handler discards the client under it.
        log.onData = [&] {
          if (log.data != 1) return;
          peer->abort();
          RunNestedLoopUntil([&] { return !client; });
        };
        peer->write("x", 1);
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return eventsWhenDiscarded >= 0; }));
    if (how == How::InDataWithMoreComing) peer->write(QByteArray(64 * 1024, 'b'));
    Settle();
    EXPECT_EQ(log.failed + log.closed + log.data + log.names, eventsWhenDiscarded) << "an event after the discard";
    if (peer && how != How::InCloseAfterPeerClose) {
      EXPECT_TRUE(WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }))
          << "the discarded client left its connection open";
    }
    log.onClose = log.onFailed = log.onData = nullptr;
  }
}


// ---------------------------------------------------------------------------
// The typed host, and the addresses tried for it

// Whether this machine can listen on ::1 (a system without IPv6 cannot).
bool HasIpv6Loopback() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

TEST(HostTextTest, TheTypedHostIsAnAddressInItsShortFormOrAName) {
  struct Row {
    QString typed;
    QString host;     // what is looked up or called
    bool literal;     // an address, called without a lookup
    QString shown;    // in the status texts and the reasons
  };
  const std::vector<Row> rows = {
      {"::1", "::1", true, "::1"},
      {"[::1]", "::1", true, "::1"},
      {"  [::1]  ", "::1", true, "::1"},
      {"\t[ ::1 ] ", "::1", true, "::1"},
      {"0:0:0:0:0:0:0:1", "0:0:0:0:0:0:0:1", true, "::1"},
      {"2001:db8::5", "2001:db8::5", true, "2001:db8::5"},
      {"[2001:0DB8:0000:0000:0000:0000:0000:0005]", "2001:0DB8:0000:0000:0000:0000:0000:0005", true, "2001:db8::5"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8:0:0:1:0:0:1", true, "2001:db8::1:0:0:1"},
      {"fe80::1%lo", "fe80::1%lo", true, "fe80::1%lo"},
      // An IPv4 address in its IPv6 form is called and shown as IPv4.
      {"::ffff:127.0.0.1", "::ffff:127.0.0.1", true, "127.0.0.1"},
      {" 127.0.0.1 ", "127.0.0.1", true, "127.0.0.1"},
      {"localhost", "localhost", false, "localhost"},
      {"  serwer.example ", "serwer.example", false, "serwer.example"},
      {"[::1", "[::1", false, "[::1"},
      {"[]", "", false, ""},
      {"   ", "", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed.toStdString());
    const HostText text = HostOfText(row.typed);
    EXPECT_EQ(text.host, row.host);
    EXPECT_EQ(text.literal.has_value(), row.literal);
    EXPECT_EQ(ShownHostOf(row.typed), row.shown);
    EXPECT_EQ(QtClientFactory(997).ShownHost(row.typed.toStdString()), row.shown.toStdString());
  }
}

TEST(HostTextTest, OnlyAGlobalIpv6AddressPutsIpv6First) {
  struct Row {
    const char* name;
    std::vector<const char*> own;
    bool ipv6First;
  };
  const std::vector<Row> rows = {
      {"no address", {}, false},
      {"loopback, link-local, unique-local and IPv4",
       {"127.0.0.1", "::1", "fe80::fc:ff:fe00:1", "fd00::2", "192.168.1.2", "10.0.0.7"},
       false},
      {"a global IPv6 address among them", {"127.0.0.1", "::1", "fe80::1", "2a00:1450:4001:81c::200e"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QList<QHostAddress> own;
    for (const char* a : row.own) own.push_back(QHostAddress(QString::fromLatin1(a)));
    EXPECT_EQ(HasGlobalIpv6(own), row.ipv6First);
  }
}

QtClientComponent& QtClient(ClientComponent& c) { return dynamic_cast<QtClientComponent&>(c); }

// The connecting side over IPv6, to a server on ::1: typed bare or in
// brackets, the peer's address is ::1 in its short form.
TEST_F(ClientTest, AnIpv6AddressConnectsOverIpv6) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  QTcpServer server6;
  ASSERT_TRUE(server6.listen(QHostAddress::LocalHostIPv6, 0));
  std::vector<QTcpSocket*> accepted;
  QObject::connect(&server6, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server6.nextPendingConnection()) accepted.push_back(s);
  });
  for (const std::string host : {"::1", "[::1]", " [::1] ", "0:0:0:0:0:0:0:1"}) {
    SCOPED_TRACE(host);
    log = ClientLog();
    accepted.clear();
    Create(server6.serverPort());
    client->Connect(host);
    ASSERT_TRUE(WaitUntil([&] {
      return !accepted.empty() && Qt(client->Conn()).Socket()->state() == QAbstractSocket::ConnectedState;
    }));
    EXPECT_EQ(client->Conn().PeerAddress(), "::1");
    EXPECT_EQ(accepted.back()->peerAddress(), QHostAddress(QHostAddress::LocalHostIPv6));
    accepted.back()->write("ok", 2);
    ASSERT_TRUE(WaitUntil([&] { return log.received == "ok"; }));
    EXPECT_EQ(log.Ends(), 0);
    EXPECT_EQ(QtClient(*client).AttemptsUnderWay(), 0);
    client.reset();
  }
}

// A host whose one address is refused and whose other answers: the link is
// made over the one that answers, whichever comes first, and the refused
// attempt leaves nothing behind.
TEST_F(ClientTest, OneAddressRefusedAndTheOtherAnswering) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  struct Row {
    const char* name;
    QHostAddress listening;      // where the server is
    QList<QHostAddress> tried;   // the host's addresses, the refused one first
  };
  const QHostAddress v4(QHostAddress::LocalHost), v6(QHostAddress::LocalHostIPv6);
  const std::vector<Row> rows = {
      {"IPv6 refused, IPv4 answers", v4, {v6, v4}},
      {"IPv4 refused, IPv6 answers", v6, {v4, v6}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log = ClientLog();
    QTcpServer server;
    ASSERT_TRUE(server.listen(row.listening, 0));
    // Nothing listens at the other address on that port.
    {
      const QHostAddress other = row.listening == v4 ? v6 : v4;
      QTcpServer probe;
      if (!probe.listen(other, server.serverPort())) GTEST_SKIP() << "the port is taken at the other address";
    }
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      while (QTcpSocket* s = server.nextPendingConnection()) accepted.push_back(s);
    });
    Create(server.serverPort());
    QtClient(*client).ConnectTo(row.tried);
    ASSERT_TRUE(WaitUntil([&] {
      return !accepted.empty() && Qt(client->Conn()).Socket()->state() == QAbstractSocket::ConnectedState;
    }));
    EXPECT_EQ(client->Conn().PeerAddress(), row.listening.toString().toStdString());
    Settle();
    EXPECT_EQ(accepted.size(), 1u);
    EXPECT_EQ(log.Ends(), 0) << "the refused address was told";
    EXPECT_EQ(QtClient(*client).AttemptsUnderWay(), 0);
    client.reset();
  }
}

// Every address refused: the attempt fails once, as a closed port, and an
// address typed as one is never "no such host".
TEST_F(ClientTest, EveryAddressRefusedIsAClosedPortNeverNoSuchHost) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  const quint16 port = ClosedPort();
  {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, port)) GTEST_SKIP() << "the port is taken on ::1";
  }
  for (const char* host : {"[::1]", "::1", "both"}) {
    SCOPED_TRACE(host);
    log = ClientLog();
    Create(port);
    if (std::string(host) == "both") {
      QtClient(*client).ConnectTo({QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)});
    } else {
      client->Connect(host);
    }
    ASSERT_TRUE(WaitUntil([&] { return log.failed == 1; }));
    Settle();
    EXPECT_EQ(log.failed, 1);
    EXPECT_EQ(log.closed, 0);
    EXPECT_EQ(log.failure.failure, ConnectFailure::Refused);
    EXPECT_EQ(log.failure.port, port);
    EXPECT_EQ(QtClient(*client).AttemptsUnderWay(), 0);
    client.reset();
  }
}

// "Rozłącz" while addresses are being tried: every socket goes at once, the
// one failure told is the cancel, and the server sees no link stay.
TEST_F(ClientTest, CloseWhileAddressesAreTriedAbortsEverySocket) {
  const QList<QHostAddress> addresses = {QHostAddress(QHostAddress::LocalHost),
                                         QHostAddress(QHostAddress::LocalHostIPv6)};
  Create(peerServer.serverPort());
  QtClient(*client).ConnectTo(addresses);
  EXPECT_EQ(QtClient(*client).AttemptsUnderWay(), 1);
  CloseNow(client->Conn());
  EXPECT_EQ(QtClient(*client).AttemptsUnderWay(), 0) << "a socket still tries";
  EXPECT_EQ(log.Ends(), 0) << "reported from inside Close()";
  ASSERT_TRUE(WaitUntil([&] { return log.Ends() == 1; }));
  Settle();
  EXPECT_EQ(log.failed, 1);
  EXPECT_EQ(log.failure.failure, ConnectFailure::Cancelled);
  EXPECT_EQ(log.data, 0);
  EXPECT_EQ(QtClient(*client).AttemptsUnderWay(), 0) << "an address started after the cancel";
  for (QTcpSocket* p : peers) {
    EXPECT_TRUE(WaitUntil([&] { return p->state() == QAbstractSocket::UnconnectedState; }))
        << "a connection made before the cancel stayed open";
  }
}

// ---------------------------------------------------------------------------
// Refusal timer

TEST(RefusalTimerTest, EveryStartGivesItsOwnTick) {
  QtRefusalTimer timer;
  int ticks = 0;
  timer.SetTick([&] { ++ticks; });
  for (int i = 0; i < 3; ++i) timer.Start();
  EXPECT_EQ(ticks, 0) << "a tick came from inside Start()";
  ASSERT_TRUE(WaitUntil([&] { return ticks == 3; }));
  Settle();
  EXPECT_EQ(ticks, 3);
}

TEST(RefusalTimerTest, NoTickAfterTheTimerIsGone) {
  int ticks = 0;
  {
    QtRefusalTimer timer;
    timer.SetTick([&] { ++ticks; });
    timer.Start();
  }
  QtRefusalTimer witness;
  bool witnessed = false;
  witness.SetTick([&] { witnessed = true; });
  witness.Start();
  ASSERT_TRUE(WaitUntil([&] { return witnessed; }));
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return tavik::test::RunAllTestsCheckingLeftBehind();
}
