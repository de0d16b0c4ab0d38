#pragma once
// The TCP components of the network logic over Qt Network: the listening
// server Serv (QTcpServer, up to ten connections at once), the client Sock
// (one per connection attempt: the host's addresses looked up on threads the
// lookup owns and tried staggered over QTcpSockets, StaggeredConnect deciding
// which to start, keep and abort), the connection both hand out, and the
// 50 ms refusal timer.
//
// Every event runs on the user-interface thread. The logic may open a modal
// box inside any handler, so a nested event loop can deliver further events
// (even the close of the very connection whose handler is still running), and
// it may close any connection or discard Sock from inside any handler. Hence:
//  - a connection object stays alive until no delivery of its own is running
//    any more, and is only ever freed through deleteLater;
//  - Close() never reports the close from inside itself: the report is queued;
//  - after a connection's removal or close event nothing more is reported
//    for it, and that event comes exactly once.
//
// What a peer sends is held only up to a bound per connection: Qt's read
// buffer of each socket is limited from the moment the socket exists, so
// that a peer the logic does not read (a modal box is open, or the caller is
// being refused) is held back by the system's flow control. What the program
// writes is held by the logic's bound: it stops taking records while too much
// of its output is unsent, and each drain of the output while received bytes
// wait reports them again, as their arrival did.

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/ports.h"
#include "net/staggered_connect.h"
#include "platform/reverse_lookup.h"

namespace tavik {

// What Qt's error of a failed listen or connection attempt means to the logic.
ListenFailure ListenFailureOf(QAbstractSocket::SocketError error);
ConnectFailure ConnectFailureOf(QAbstractSocket::SocketError error);

// The host the player typed into the prompt: spaces around it and the
// brackets of an IPv6 address ("[::1]") taken off; literal holds the address
// when it is one, an IPv4 address in an IPv6 form (::ffff:a.b.c.d) as the
// plain IPv4 one.
struct HostText {
  QString host;
  std::optional<QHostAddress> literal;
};
HostText HostOfText(const QString& typed);
// The host as the status texts and the reasons show it: an address in its
// short form (IPv6 as QHostAddress writes it, "2001:db8::5"), a name as
// typed without the spaces around it.
QString ShownHostOf(const QString& typed);
// Whether these addresses of the machine include a global IPv6 one (not
// loopback, link-local or unique-local): then a host's IPv6 addresses are
// tried first.
bool HasGlobalIpv6(const QList<QHostAddress>& own);

// One TCP connection over a QTcpSocket, which it owns.
class QtConnection : public QObject, public Connection {
  Q_OBJECT

 public:
  // What Qt reads ahead of the logic for one connection. At least one whole
  // record (256 bytes), since the record loop takes only whole records; 64
  // KiB is 256 records or over 600 snapshots of a transfer, so a conforming
  // peer's bursts seldom wait for the logic, and ten connections hold little.
  static constexpr qint64 kReadBufferBytes = 64 * 1024;

  // names: where the peer's name is looked up; none leaves the name the
  // address.
  QtConnection(QTcpSocket* socket, ReverseLookup* names);
  ~QtConnection() override;

  std::uint64_t Id() const override { return id_; }
  std::size_t BytesWaiting() const override;
  std::size_t Read(std::uint8_t* buffer, std::size_t n) override;
  void Write(const std::uint8_t* data, std::size_t n) override;
  std::size_t BytesUnsent() const override;
  void Close() override;
  void StopReading() override;
  std::string PeerAddress() const override { return address_; }
  std::string PeerName() const override { return name_; }

  QTcpSocket* Socket() const { return socket_; }
  // Open: connected, and neither closed by Close() nor seen to close.
  bool IsOpen() const { return open_; }
  void MarkOpen() { open_ = true; }
  void MarkClosed() { open_ = false; }
  // True the first time only: the removal or close is reported once.
  bool TakeEnd() { return !std::exchange(ended_, true); }
  // Whether one of its events is being handled now.
  bool Delivering() const { return delivering_ > 0; }

  // True when no report of waiting bytes after a drain of the output is
  // queued yet, and marks one queued; the queued report clears it. So the
  // writes of one handler queue one report, not one each.
  bool TakeRedelivery() { return !std::exchange(redeliveryQueued_, true); }
  void RedeliveryRan() { redeliveryQueued_ = false; }

  // Whether StopReading() has been called.
  bool StoppedReading() const { return stopped_; }
  // Bytes held here on the way from Qt's buffer to the logic.
  std::size_t HeldBytes() const { return held_.size() - heldAt_; }

  // Takes the peer's dotted address as given, sets TCP_NODELAY and starts
  // the reverse lookup, whose answer comes as peerNameKnown (at once, from
  // the event loop, without a lookup service).
  void Established(const QString& dottedAddress);
  // The same with the address of the socket's peer as it is now.
  void Established();
  // Before the connection is established: socket takes the place of the one
  // it was made with, which is freed.
  void AdoptSocket(QTcpSocket* socket);

  // Runs one event handler of the logic for this connection. The object
  // outlives the call even when the handler (or a nested loop inside it)
  // releases it.
  template <typename Handler>
  void Deliver(Handler&& handler) {
    ++delivering_;
    handler();
    if (--delivering_ == 0 && released_) deleteLater();
  }
  // The owner is done with this connection: its lookup ends, and it is freed
  // once no delivery of its own is running, and never from inside this call.
  void Release();
  // The owner itself is going away: freed at once when no delivery of its
  // own is running (so nothing is left behind at the end of the run),
  // otherwise as Release().
  void Discard();

 signals:
  // Close() was called on an open connection; emitted inside Close() just
  // before the socket is aborted, so the owner can queue its report.
  void closeCalled();
  void peerNameKnown();

 private:
  // Moves all that Qt holds for the socket into held_.
  void TakeFromSocket();
  void NameKnown(const QString& name);
  void CancelLookup();

  const std::uint64_t id_;
  QTcpSocket* socket_;
  // Taken from Qt's buffer by a read that it could not satisfy; the logic
  // reads from here first. Less than one read's worth plus Qt's buffer.
  std::vector<std::uint8_t> held_;
  std::size_t heldAt_ = 0;
  bool stopped_ = false;
  std::string address_;
  std::string name_;
  ReverseLookup* names_;
  ReverseLookup::Ticket lookup_ = 0;
  bool open_ = false;
  bool ended_ = false;
  int delivering_ = 0;
  bool released_ = false;
  bool redeliveryQueued_ = false;
};

// Serv's listening socket. Each caller's socket is made here, at the accept:
// its read buffer is bounded before a byte of the caller is read, and its
// peer's address is taken before the event loop runs again (Qt forgets the
// address once it has seen the connection end). A caller whose address the
// system no longer knows has already gone: it is closed here and never
// handed out.
class QtListener : public QTcpServer {
  Q_OBJECT

 public:
  using QTcpServer::QTcpServer;
  // The peer's dotted address, taken at the accept of a socket handed out
  // by this listener.
  static QString AcceptedPeer(const QTcpSocket* socket);

 protected:
  void incomingConnection(qintptr descriptor) override;
};

// The listening server Serv.
class QtServerComponent : public QObject, public ServerComponent {
  Q_OBJECT

 public:
  static constexpr int kMaxConnections = 10;

  QtServerComponent(quint16 port, ServerEvents& events, QObject* parent = nullptr);
  ~QtServerComponent() override;

  bool Active() const override { return server_.isListening(); }
  bool Listen(ListenError& error) override;
  void StopListening() override;
  Connection* Find(std::uint64_t id) override;
  // Where the next Listen listens; one listening now stays where it is.
  void SetPort(quint16 port) { port_ = port; }

  // The port actually listened on (the system picks one when constructed
  // with 0); 0 while not listening.
  quint16 ServerPort() const { return server_.serverPort(); }
  // Connections held now: open ones and those whose removal is not yet
  // reported.
  int ConnectionCount() const { return static_cast<int>(connections_.size()); }

 private slots:
  void onNewConnection();
  void onReadyRead(QtConnection* c);
  void onBytesWritten(QtConnection* c);
  void onDisconnected(QtConnection* c);
  void onCloseCalled(QtConnection* c);
  void onPeerNameKnown(QtConnection* c);
  void onStateSettled(QtConnection* c);

 private:
  // Reports c's removal (once), forgets it and frees it.
  void Remove(QtConnection* c);

  quint16 port_;
  ServerEvents& events_;
  // Before the listener and the connections, so that it goes after them.
  ReverseLookup names_;
  QtListener server_;
  std::vector<QtConnection*> connections_;
  bool paused_ = false;
};

// The client component Sock, made for one connection attempt. A name is
// looked up first; each address gets a socket of its own when StaggeredConnect
// starts it, and the one that connects becomes the connection's socket.
class QtClientComponent : public QObject,
                          public ClientComponent,
                          private StaggerSockets,
                          private WaitTimer {
  Q_OBJECT

 public:
  // names: the lookup of the server's name, shared with the factory and the
  // other components it made.
  QtClientComponent(quint16 port, ClientEvents& events, std::shared_ptr<ReverseLookup> names,
                    QObject* parent = nullptr);
  // Safe from inside the handling of this component's own event: nothing
  // more is reported, and the socket is freed later.
  ~QtClientComponent() override;

  // host: Windows-1250 bytes; a name, an IPv4 address or an IPv6 one, with
  // or without brackets. An empty host fails at once (reported queued).
  // port: 0 for the factory's.
  void Connect(const std::string& host, std::uint16_t port) override;
  using ClientComponent::Connect;
  // Tries these addresses as the addresses of the typed host, without a
  // lookup (Connect does this with the lookup's answer).
  void ConnectTo(const QList<QHostAddress>& addresses);
  Connection& Conn() override { return *conn_; }

  // Sockets of attempts under way (for tests: each given-up one goes at once).
  int AttemptsUnderWay() const;

 private slots:
  void onDisconnected();
  void onErrorOccurred(QAbstractSocket::SocketError error);
  void onErrorSettled();
  void onReadyRead();
  void onBytesWritten();
  void onCloseCalled();
  void onPeerNameKnown();
  void onEndDue();

 private:
  enum class Phase { Idle, Connecting, Connected, Ended };
  enum class Ending { None, ConnectFailed, Close };

  // StaggerSockets
  void StartAttempt(std::size_t index, const CandidateAddress& address) override;
  void AbortAttempt(std::size_t index) override;
  void AttemptWon(std::size_t index) override;
  void AllAttemptsFailed(const ConnectError& error) override;
  // WaitTimer: the stagger between two addresses.
  void Start(int ms) override { staggerTimer_.start(ms); }
  void Stop() override { staggerTimer_.stop(); }

  void Resolved(const QList<QHostAddress>& addresses);
  void onAttemptConnected(std::size_t index);
  void onAttemptError(std::size_t index, QAbstractSocket::SocketError error);
  // Connects the signals of the connection's socket, once it has one that
  // connected.
  void WireSocket();
  // Gives up the lookup and every attempt.
  void CancelAttempt();

  // Ends the attempt or the connection; its one event is reported queued,
  // a failed attempt's with failure.
  void EndQueued(Ending ending, ConnectError failure = {});

  quint16 port_;  // the factory's, or the one of the attempt
  ClientEvents& events_;
  // Goes after the connection, whose lookup it may still hold.
  const std::shared_ptr<ReverseLookup> names_;
  QtConnection* conn_;
  Phase phase_ = Phase::Idle;
  Ending due_ = Ending::None;
  ConnectError failure_;  // of a due ConnectFailed
  ReverseLookup::Ticket lookup_ = 0;  // of the host's addresses
  QTimer staggerTimer_;
  StaggeredConnect stagger_;
  // The attempts' sockets by StaggeredConnect's index; null once given up,
  // failed or won.
  std::vector<QTcpSocket*> attempts_;
  bool starting_ = false;  // inside an attempt's connectToHost()
};

// Makes one client component for each attempt; they share one name lookup,
// which goes with the last of them and the factory.
class QtClientFactory : public ClientFactory {
 public:
  explicit QtClientFactory(quint16 port) : port_(port), names_(std::make_shared<ReverseLookup>()) {}
  std::unique_ptr<ClientComponent> CreateClient(ClientEvents& events) override;
  // Where the next attempts call; one already made keeps its port.
  void SetPort(quint16 port) { port_ = port; }
  quint16 Port() const { return port_; }
  std::string ShownHost(const std::string& host) const override;

 private:
  quint16 port_;
  const std::shared_ptr<ReverseLookup> names_;
};

// The main window's 50 ms timer: every Start gives its own tick, so several
// callers refused within 50 ms each get theirs.
class QtRefusalTimer : public QObject, public RefusalTimer {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 50;

  explicit QtRefusalTimer(QObject* parent = nullptr) : QObject(parent) {}
  // The owner's handler (OnRefusalTick), run on each tick.
  void SetTick(std::function<void()> tick) { tick_ = std::move(tick); }
  void Start() override;

 private:
  std::function<void()> tick_;
};

// A one-shot timer of the main window, for waits of the logic.
class QtWaitTimer : public QObject, public WaitTimer {
  Q_OBJECT

 public:
  explicit QtWaitTimer(QObject* parent = nullptr);
  // The owner's handler, run when the wait is over.
  void SetTick(std::function<void()> tick) { tick_ = std::move(tick); }
  void Start(int ms) override;
  void Stop() override;

 private:
  QTimer* timer_;
  std::function<void()> tick_;
};

}  // namespace tavik
