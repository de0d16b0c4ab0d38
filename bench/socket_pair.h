#pragma once
// Pieces the link benchmarks share: two bare sockets joined over loopback
// (the measure the program's own traffic is set against), and a main that
// runs the benchmarks inside a QApplication on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>

#include "linked_pair.h"

namespace tavik::e2e {

// a calls b's listening server, directly or through whatever listens on
// `via`; both ends set as the program sets its connections.
struct SocketPair {
  QTcpServer server;
  QTcpSocket a;
  QTcpSocket* b = nullptr;

  bool Listen() { return server.listen(QHostAddress::LocalHost, 0); }
  bool Connect(std::uint16_t via = 0) {
    a.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    a.connectToHost(QHostAddress::LocalHost, via ? via : server.serverPort());
    if (!WaitUntil([&] { return a.state() == QAbstractSocket::ConnectedState && server.hasPendingConnections(); },
                   10000, true))
      return false;
    b = server.nextPendingConnection();
    b->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
  }
};

inline int RunBenchmarksInQtApplication(int argc, char** argv, const std::function<void()>& afterwards = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (afterwards) afterwards();
  return 0;
}

}  // namespace tavik::e2e
