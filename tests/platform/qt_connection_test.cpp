// One connection over a real socket on 127.0.0.1: what it writes is on its
// way at once, and the reverse lookup of its peer ends cleanly when the
// connection goes away while the lookup is still queued or running. The test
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

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_network.h"
#include "loopback_socket.h"
#include "wait_until.h"
#include "left_behind.h"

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
  auto* c = new QtConnection(server.nextPendingConnection());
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
  return tavik::test::RunAllTestsCheckingLeftBehind();
}
