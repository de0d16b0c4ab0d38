// The reverse lookup of a connection's peer: a connection that goes away
// while its lookup is still queued or running ends it cleanly. The test
// binary runs under LeakSanitizer, which fails the run at exit for anything a
// cancelled lookup left behind, and AddressSanitizer reports a late answer
// delivered into a freed connection.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

#include "platform/qt_network.h"

namespace tavik {
namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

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

TEST(PeerLookup, ConnectionsThatGoAwayBeforeTheirNameIsKnownEndTheirLookups) {
  // Lookups of one name run one after another, so all but the first still
  // wait when the connections are freed, in the same turn of the loop.
  constexpr int kConnections = 40;
  AcceptedSockets sockets(kConnections);
  ASSERT_EQ(static_cast<int>(sockets.accepted.size()), kConnections);
  for (QTcpSocket* s : sockets.accepted) {
    auto* c = new QtConnection(s);
    c->MarkOpen();
    c->Established();
    c->Discard();
  }

  // A connection that stays still learns its peer's name, and it is the last
  // lookup asked for: once it has answered, the freed ones have had their
  // chance to answer into freed memory.
  sockets.clients.push_back(std::make_unique<QTcpSocket>());
  sockets.clients.back()->connectToHost(QHostAddress::LocalHost, sockets.server.serverPort());
  ASSERT_TRUE(WaitUntil([&] { return sockets.server.hasPendingConnections(); }));
  auto* kept = new QtConnection(sockets.server.nextPendingConnection());
  bool named = false;
  QObject::connect(kept, &QtConnection::peerNameKnown, [&] { named = true; });
  kept->MarkOpen();
  kept->Established();
  ASSERT_TRUE(WaitUntil([&] { return named; }));
  EXPECT_FALSE(kept->PeerName().empty());
  EXPECT_EQ(kept->PeerAddress(), "127.0.0.1");
  kept->Discard();
}

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
