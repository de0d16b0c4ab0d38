#include "platform/qt_network.h"

#include <QMetaObject>
#include <QNetworkInterface>
#include <QTimer>
#include <QVariant>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "qt_text/qt_text.h"

namespace tavik {
namespace {

// An IPv4 peer of a dual-stack socket arrives as ::ffff:a.b.c.d; the program
// shows, looks up and calls the plain a.b.c.d. An IPv6 address proper has no
// IPv4 form and stays as it is.
QHostAddress PlainAddress(const QHostAddress& address) {
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  return isIpv4 ? QHostAddress(ipv4) : address;
}

// The address as the program shows it: dotted IPv4, or IPv6 in its short
// form (QHostAddress writes the longest run of zero groups as "::", in
// lower case).
QString DottedAddress(const QHostAddress& address) { return PlainAddress(address).toString(); }

std::uint64_t NextConnectionId() {
  static std::uint64_t last = 0;
  return ++last;
}

// The socket property that carries the peer's address from the accept.
constexpr char kAcceptedPeerProperty[] = "tavikAcceptedPeer";

}  // namespace

ListenFailure ListenFailureOf(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::AddressInUseError:
      return ListenFailure::AddressInUse;
    case QAbstractSocket::SocketAccessError:
      return ListenFailure::AccessDenied;
    default:
      return ListenFailure::Other;
  }
}

ConnectFailure ConnectFailureOf(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return ConnectFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
      return ConnectFailure::HostNotFound;
    // Qt reports a connect that timed out, and a host or network without a
    // route, as a network error.
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
      return ConnectFailure::Unreachable;
    default:
      return ConnectFailure::Other;
  }
}

HostText HostOfText(const QString& typed) {
  HostText text;
  text.host = typed.trimmed();
  if (text.host.size() >= 2 && text.host.front() == QLatin1Char('[') && text.host.back() == QLatin1Char(']')) {
    text.host = text.host.mid(1, text.host.size() - 2).trimmed();
  }
  QHostAddress address;
  if (!text.host.isEmpty() && address.setAddress(text.host) &&
      (address.protocol() == QAbstractSocket::IPv4Protocol || address.protocol() == QAbstractSocket::IPv6Protocol)) {
    text.literal = PlainAddress(address);
  }
  return text;
}

QString ShownHostOf(const QString& typed) {
  const HostText text = HostOfText(typed);
  return text.literal ? text.literal->toString() : text.host;
}

bool HasGlobalIpv6(const QList<QHostAddress>& own) {
  for (const QHostAddress& a : own) {
    if (a.protocol() == QAbstractSocket::IPv6Protocol && a.isGlobal() && !a.isUniqueLocalUnicast()) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// QtConnection

QtConnection::QtConnection(QTcpSocket* socket, ReverseLookup* names)
    : id_(NextConnectionId()), socket_(socket), names_(names) {
  socket_->setParent(this);
  socket_->setReadBufferSize(kReadBufferBytes);
}

QtConnection::~QtConnection() {
  CancelLookup();
  // Freeing the socket aborts a live connection, which would emit
  // disconnected to handlers that no longer expect this connection.
  socket_->disconnect();
  delete socket_;
}

std::size_t QtConnection::BytesWaiting() const {
  if (stopped_) return 0;
  const qint64 n = socket_->bytesAvailable();
  return HeldBytes() + (n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::size_t QtConnection::Read(std::uint8_t* buffer, std::size_t n) {
  if (n == 0 || stopped_) return 0;
  if (HeldBytes() < n) TakeFromSocket();
  const std::size_t k = std::min(n, HeldBytes());
  if (k > 0) std::memcpy(buffer, held_.data() + heldAt_, k);
  heldAt_ += k;
  if (heldAt_ == held_.size()) {
    held_.clear();
    heldAt_ = 0;
  }
  return k;
}

void QtConnection::TakeFromSocket() {
  // Qt stops reading from the system while its buffer is full and starts
  // again only when a read asks it for more than it holds. A read of part of
  // its buffer (whole records, with half of the next one left behind) would
  // leave it stopped for good; so the bytes come here, all of them at once.
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldAt_));
  heldAt_ = 0;
  if (!socket_->isOpen()) return;
  const QByteArray bytes = socket_->readAll();
  held_.insert(held_.end(), bytes.begin(), bytes.end());
}

void QtConnection::StopReading() {
  if (stopped_) return;
  stopped_ = true;
  held_.clear();
  held_.shrink_to_fit();
  heldAt_ = 0;
  // One byte is Qt's smallest bound (0 would mean no bound at all); the
  // system's buffer for the connection is made as small as it allows, so the
  // peer is held back after a few KiB.
  socket_->setReadBufferSize(1);
  socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1);
  socket_->skip(socket_->bytesAvailable());
}

void QtConnection::Write(const std::uint8_t* data, std::size_t n) {
  // The bytes go to the system at once, without waiting for the event loop:
  // a move's record must be on its way before the stones it takes are
  // removed one by one, which holds the loop. flush() never blocks; what the
  // system does not take now stays buffered and goes out in order later.
  if (n == 0 || !socket_->isOpen()) return;
  socket_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
  socket_->flush();
}

std::size_t QtConnection::BytesUnsent() const {
  const qint64 n = socket_->bytesToWrite();
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void QtConnection::Close() {
  if (!open_) return;
  open_ = false;
  // Like Qt's own buffer, which the abort below empties, nothing held stays
  // waiting once the connection is closed.
  held_.clear();
  heldAt_ = 0;
  // The owner queues its report first: abort() below emits disconnected
  // synchronously, and that must not reach the logic from inside Close().
  emit closeCalled();
  socket_->abort();
}

void QtConnection::Established(const QString& dottedAddress) {
  address_ = dottedAddress.toStdString();
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // In the background: the window goes on while the resolver works.
  CancelLookup();
  if (names_ == nullptr) {
    QMetaObject::invokeMethod(this, [this] { NameKnown({}); }, Qt::QueuedConnection);
    return;
  }
  lookup_ = names_->Start(QString::fromStdString(address_), [this](const QString& name) {
    lookup_ = 0;
    NameKnown(name);
  });
}

void QtConnection::Established() { Established(DottedAddress(socket_->peerAddress())); }

void QtConnection::AdoptSocket(QTcpSocket* socket) {
  QTcpSocket* old = std::exchange(socket_, socket);
  socket_->setParent(this);
  socket_->setReadBufferSize(kReadBufferBytes);
  old->disconnect();
  delete old;
}

void QtConnection::NameKnown(const QString& name) {
  name_ = name.isEmpty() ? address_ : Cp1250FromQString(name);
  emit peerNameKnown();
}

void QtConnection::CancelLookup() {
  if (lookup_ == 0) return;
  names_->Cancel(lookup_);
  lookup_ = 0;
}

void QtConnection::Release() {
  // Nobody waits for the name any more, and the lookup service may go
  // before this object does.
  CancelLookup();
  released_ = true;
  if (delivering_ == 0) deleteLater();
}

void QtConnection::Discard() {
  if (delivering_ == 0) {
    delete this;
    return;
  }
  Release();
}

// ---------------------------------------------------------------------------
// QtListener

QString QtListener::AcceptedPeer(const QTcpSocket* socket) {
  return socket->property(kAcceptedPeerProperty).toString();
}

void QtListener::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  socket->setReadBufferSize(QtConnection::kReadBufferBytes);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    ::close(static_cast<int>(descriptor));
    return;
  }
  // A caller that reset its connection before the accept has no peer any
  // more: there is nobody to play with or to refuse.
  const QHostAddress peer = socket->peerAddress();
  if (peer.isNull()) {
    delete socket;  // closes the descriptor
    return;
  }
  socket->setProperty(kAcceptedPeerProperty, DottedAddress(peer));
  addPendingConnection(socket);
}

// ---------------------------------------------------------------------------
// QtServerComponent

QtServerComponent::QtServerComponent(quint16 port, ServerEvents& events, QObject* parent)
    : QObject(parent), port_(port), events_(events) {
  // Qt keeps at most one accepted socket of its own waiting for us; while ten
  // connections are open the rest wait in the system's backlog.
  server_.setMaxPendingConnections(1);
  connect(&server_, &QTcpServer::newConnection, this, &QtServerComponent::onNewConnection);
}

QtServerComponent::~QtServerComponent() {
  server_.disconnect(this);
  server_.close();
  for (QtConnection* c : connections_) {
    c->Socket()->disconnect(this);
    c->disconnect(this);
    c->MarkClosed();
    c->Discard();
  }
  connections_.clear();
}

bool QtServerComponent::Listen(ListenError& error) {
  if (server_.isListening()) return true;
  bool listening = server_.listen(QHostAddress::Any, port_);
  if (!listening && server_.serverError() != QAbstractSocket::AddressInUseError &&
      server_.serverError() != QAbstractSocket::SocketAccessError) {
    // A system without IPv6: IPv4 alone then.
    listening = server_.listen(QHostAddress::AnyIPv4, port_);
  }
  if (listening) {
    // A listener made again while ten connections are held takes no more
    // than the one before it did.
    if (paused_) server_.pauseAccepting();
    return true;
  }
  error = {ListenFailureOf(server_.serverError()), port_, Cp1250FromQString(server_.errorString())};
  return false;
}

void QtServerComponent::StopListening() {
  // Only the listening socket: the connections it handed out go on.
  server_.close();
}

Connection* QtServerComponent::Find(std::uint64_t id) {
  for (QtConnection* c : connections_) {
    if (c->Id() == id && c->IsOpen()) return c;
  }
  return nullptr;
}

void QtServerComponent::onNewConnection() {
  // The handler of one caller may run a nested loop that takes the next one;
  // the count is tested again on every turn.
  while (ConnectionCount() < kMaxConnections && server_.hasPendingConnections()) {
    QTcpSocket* socket = server_.nextPendingConnection();
    if (!socket) break;
    auto* c = new QtConnection(socket, &names_);
    connections_.push_back(c);
    if (ConnectionCount() >= kMaxConnections && !paused_) {
      paused_ = true;
      server_.pauseAccepting();
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, c] { onBytesWritten(c); });
    connect(socket, &QTcpSocket::disconnected, this, [this, c] { onDisconnected(c); });
    connect(c, &QtConnection::closeCalled, this, [this, c] { onCloseCalled(c); });
    connect(c, &QtConnection::peerNameKnown, this, [this, c] { onPeerNameKnown(c); });
    c->MarkOpen();
    c->Established(QtListener::AcceptedPeer(socket));
    c->Deliver([this, c] { events_.OnCallerAccepted(*c); });
    // What the socket did before its signals were connected (bytes that came
    // with the caller, or a caller already gone) is looked at once more.
    QMetaObject::invokeMethod(
        this, [this, p = QPointer<QtConnection>(c)] { if (p) onStateSettled(p); }, Qt::QueuedConnection);
  }
}

void QtServerComponent::onReadyRead(QtConnection* c) {
  if (!c->IsOpen()) return;
  c->Deliver([this, c] { events_.OnCallerData(*c); });
}

void QtServerComponent::onBytesWritten(QtConnection* c) {
  // The logic may have left records waiting while its output was unsent;
  // they are reported again from the loop (bytesWritten can come from inside
  // a write of the logic's own handler). A refused caller waits no bytes.
  if (!c->IsOpen() || c->BytesWaiting() == 0 || !c->TakeRedelivery()) return;
  QMetaObject::invokeMethod(
      this,
      [this, p = QPointer<QtConnection>(c)] {
        if (!p) return;
        p->RedeliveryRan();
        if (p->BytesWaiting() > 0) onReadyRead(p);
      },
      Qt::QueuedConnection);
}

void QtServerComponent::onDisconnected(QtConnection* c) {
  if (!c->IsOpen()) return;  // closed by Close(): its report is already queued
  c->MarkClosed();
  Remove(c);
}

void QtServerComponent::onCloseCalled(QtConnection* c) {
  QMetaObject::invokeMethod(
      this, [this, p = QPointer<QtConnection>(c)] { if (p) Remove(p); }, Qt::QueuedConnection);
}

void QtServerComponent::onPeerNameKnown(QtConnection* c) {
  if (!c->IsOpen()) return;
  c->Deliver([this, c] { events_.OnCallerNameKnown(*c); });
}

void QtServerComponent::onStateSettled(QtConnection* c) {
  if (!c->IsOpen()) return;
  if (c->Socket()->state() == QAbstractSocket::UnconnectedState) {
    c->MarkClosed();
    Remove(c);
    return;
  }
  if (c->Socket()->bytesAvailable() > 0) onReadyRead(c);
}

void QtServerComponent::Remove(QtConnection* c) {
  if (!c->TakeEnd()) return;
  c->Socket()->disconnect(this);
  c->disconnect(this);
  // Still in the table and alive during the report, so the logic can tell it
  // from the others.
  c->Deliver([this, c] { events_.OnCallerClosed(*c); });
  connections_.erase(std::remove(connections_.begin(), connections_.end(), c), connections_.end());
  if (paused_ && ConnectionCount() < kMaxConnections) {
    paused_ = false;
    server_.resumeAccepting();
    // A caller Qt took while we were full is handed out from the loop.
    QMetaObject::invokeMethod(this, &QtServerComponent::onNewConnection, Qt::QueuedConnection);
  }
  c->Release();
}

// ---------------------------------------------------------------------------
// QtClientComponent

QtClientComponent::QtClientComponent(quint16 port, ClientEvents& events, std::shared_ptr<ReverseLookup> names,
                                     QObject* parent)
    : QObject(parent),
      port_(port),
      events_(events),
      names_(std::move(names)),
      // A socket of its own until an attempt's socket has connected and
      // takes its place: the logic may close the connection before that.
      conn_(new QtConnection(new QTcpSocket, names_.get())),
      stagger_(*this, *this, port) {
  staggerTimer_.setSingleShot(true);
  connect(&staggerTimer_, &QTimer::timeout, this, [this] { stagger_.TimerFired(); });
  connect(conn_, &QtConnection::closeCalled, this, &QtClientComponent::onCloseCalled);
  connect(conn_, &QtConnection::peerNameKnown, this, &QtClientComponent::onPeerNameKnown);
}

QtClientComponent::~QtClientComponent() {
  CancelAttempt();
  conn_->Socket()->disconnect(this);
  conn_->disconnect(this);
  conn_->MarkClosed();
  // Inside one of the socket's own signals the socket is left alone; it
  // closes when it is freed, once that signal has returned.
  if (!conn_->Delivering() && conn_->Socket()->state() != QAbstractSocket::UnconnectedState) {
    conn_->Socket()->abort();
  }
  conn_->Discard();
}

int QtClientComponent::AttemptsUnderWay() const {
  return static_cast<int>(std::count_if(attempts_.begin(), attempts_.end(), [](QTcpSocket* s) { return s != nullptr; }));
}

void QtClientComponent::Connect(const std::string& host, std::uint16_t port) {
  if (phase_ != Phase::Idle) return;
  if (port != 0) port_ = port;
  phase_ = Phase::Connecting;
  conn_->MarkOpen();
  const HostText text = HostOfText(QStringFromCp1250(host));
  if (text.host.isEmpty()) {
    EndQueued(Ending::ConnectFailed, {ConnectFailure::EmptyHost, port_, {}});
    return;
  }
  // An address is called as it is: no lookup, and so never "no such host".
  if (text.literal) {
    Resolved({*text.literal});
    return;
  }
  // Off the window's thread: a name server may take seconds.
  lookup_ = names_->StartAddresses(text.host, [this](const QList<QHostAddress>& addresses) {
    lookup_ = 0;
    Resolved(addresses);
  });
}

void QtClientComponent::ConnectTo(const QList<QHostAddress>& addresses) {
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::Connecting;
  conn_->MarkOpen();
  Resolved(addresses);
}

void QtClientComponent::Resolved(const QList<QHostAddress>& addresses) {
  if (phase_ != Phase::Connecting) return;
  std::vector<CandidateAddress> candidates;
  for (const QHostAddress& a : addresses) {
    const QHostAddress plain = PlainAddress(a);
    candidates.push_back({plain.toString().toStdString(), plain.protocol() == QAbstractSocket::IPv6Protocol});
  }
  stagger_.Begin(StaggerOrder(candidates, HasGlobalIpv6(QNetworkInterface::allAddresses())));
}

void QtClientComponent::StartAttempt(std::size_t index, const CandidateAddress& address) {
  auto* socket = new QTcpSocket(this);
  socket->setReadBufferSize(QtConnection::kReadBufferBytes);
  if (attempts_.size() <= index) attempts_.resize(index + 1, nullptr);
  attempts_[index] = socket;
  connect(socket, &QTcpSocket::connected, this, [this, index] { onAttemptConnected(index); });
  connect(socket, &QTcpSocket::errorOccurred, this,
          [this, index](QAbstractSocket::SocketError error) { onAttemptError(index, error); });
  starting_ = true;
  socket->connectToHost(QHostAddress(QString::fromStdString(address.text)), port_, QIODevice::ReadWrite);
  starting_ = false;
}

void QtClientComponent::onAttemptConnected(std::size_t index) {
  if (starting_) {
    // Connected inside connectToHost(): taken from the loop, not from
    // inside StaggeredConnect's call.
    QMetaObject::invokeMethod(this, [this, index] { onAttemptConnected(index); }, Qt::QueuedConnection);
    return;
  }
  if (index >= attempts_.size() || attempts_[index] == nullptr) return;
  if (attempts_[index]->state() != QAbstractSocket::ConnectedState) return;
  if (!stagger_.AttemptConnected(index)) AbortAttempt(index);
}

void QtClientComponent::onAttemptError(std::size_t index, QAbstractSocket::SocketError error) {
  if (starting_) {
    QMetaObject::invokeMethod(this, [this, index, error] { onAttemptError(index, error); }, Qt::QueuedConnection);
    return;
  }
  if (index >= attempts_.size() || attempts_[index] == nullptr) return;
  QTcpSocket* socket = std::exchange(attempts_[index], nullptr);
  const ConnectError failure{ConnectFailureOf(error), port_, Cp1250FromQString(socket->errorString())};
  socket->disconnect(this);
  // Inside its own signal: freed once the signal has returned.
  socket->deleteLater();
  stagger_.AttemptFailed(index, failure);
}

void QtClientComponent::AbortAttempt(std::size_t index) {
  if (index >= attempts_.size() || attempts_[index] == nullptr) return;
  QTcpSocket* socket = std::exchange(attempts_[index], nullptr);
  socket->disconnect(this);
  socket->abort();
  // Never inside one of its own signals: an attempt is given up from
  // another's, from the logic's Close() or with this component.
  delete socket;
}

void QtClientComponent::AttemptWon(std::size_t index) {
  QTcpSocket* socket = std::exchange(attempts_[index], nullptr);
  socket->disconnect(this);
  conn_->AdoptSocket(socket);
  WireSocket();
  phase_ = Phase::Connected;
  conn_->Established();
  // What the socket did before its signals were connected here (bytes that
  // came at once, or a peer already gone) is looked at from the loop.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (phase_ != Phase::Connected) return;
        if (conn_->Socket()->state() == QAbstractSocket::UnconnectedState) onDisconnected();
        else if (conn_->Socket()->bytesAvailable() > 0) onReadyRead();
      },
      Qt::QueuedConnection);
}

void QtClientComponent::AllAttemptsFailed(const ConnectError& error) {
  EndQueued(Ending::ConnectFailed, error);
}

void QtClientComponent::WireSocket() {
  QTcpSocket* socket = conn_->Socket();
  connect(socket, &QTcpSocket::disconnected, this, &QtClientComponent::onDisconnected);
  connect(socket, &QTcpSocket::errorOccurred, this, &QtClientComponent::onErrorOccurred);
  connect(socket, &QTcpSocket::readyRead, this, &QtClientComponent::onReadyRead);
  connect(socket, &QTcpSocket::bytesWritten, this, &QtClientComponent::onBytesWritten);
}

void QtClientComponent::CancelAttempt() {
  if (lookup_ != 0) names_->Cancel(std::exchange(lookup_, 0));
  stagger_.Cancel();
  staggerTimer_.stop();
  // Failed attempts are already on their way out; anything left goes now.
  for (std::size_t i = 0; i < attempts_.size(); ++i) AbortAttempt(i);
}

void QtClientComponent::EndQueued(Ending ending, ConnectError failure) {
  if (!conn_->TakeEnd()) return;
  phase_ = Phase::Ended;
  conn_->MarkClosed();
  due_ = ending;
  failure_ = std::move(failure);
  QMetaObject::invokeMethod(this, &QtClientComponent::onEndDue, Qt::QueuedConnection);
}

void QtClientComponent::onEndDue() {
  const Ending ending = std::exchange(due_, Ending::None);
  const ConnectError failure = std::exchange(failure_, {});
  if (ending == Ending::ConnectFailed) conn_->Deliver([this, &failure] { events_.OnConnectFailed(failure); });
  else if (ending == Ending::Close) conn_->Deliver([this] { events_.OnServerClosed(); });
  // The handler may have discarded this component: nothing here after it.
}

void QtClientComponent::onDisconnected() {
  if (phase_ != Phase::Connected || !conn_->TakeEnd()) return;
  phase_ = Phase::Ended;
  conn_->MarkClosed();
  conn_->Deliver([this] { events_.OnServerClosed(); });
}

void QtClientComponent::onErrorOccurred(QAbstractSocket::SocketError) {
  // Only the socket that connected reports here. Normally disconnected
  // follows; should it not, the socket's state tells once the error has
  // been dealt with.
  if (phase_ == Phase::Connected) {
    QMetaObject::invokeMethod(this, &QtClientComponent::onErrorSettled, Qt::QueuedConnection);
  }
}

void QtClientComponent::onErrorSettled() {
  if (phase_ == Phase::Connected && conn_->Socket()->state() == QAbstractSocket::UnconnectedState) {
    onDisconnected();
  }
}

void QtClientComponent::onReadyRead() {
  if (phase_ != Phase::Connected) return;
  conn_->Deliver([this] { events_.OnServerData(); });
}

void QtClientComponent::onBytesWritten() {
  // As the server's: waiting bytes are reported again from the loop once
  // some output has drained.
  if (phase_ != Phase::Connected || conn_->BytesWaiting() == 0 || !conn_->TakeRedelivery()) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        conn_->RedeliveryRan();
        if (conn_->BytesWaiting() > 0) onReadyRead();
      },
      Qt::QueuedConnection);
}

void QtClientComponent::onCloseCalled() {
  // Called from inside Close(), before the abort: the event waits for the
  // loop. Every socket still trying goes now, and the lookup's answer, should
  // it come, is never taken.
  if (phase_ == Phase::Connecting) {
    CancelAttempt();
    EndQueued(Ending::ConnectFailed, {ConnectFailure::Cancelled, port_, {}});
  } else if (phase_ == Phase::Connected) {
    EndQueued(Ending::Close);
  }
}

void QtClientComponent::onPeerNameKnown() {
  if (phase_ != Phase::Connected) return;
  conn_->Deliver([this] { events_.OnServerNameKnown(); });
}

std::unique_ptr<ClientComponent> QtClientFactory::CreateClient(ClientEvents& events) {
  return std::make_unique<QtClientComponent>(port_, events, names_);
}

std::string QtClientFactory::ShownHost(const std::string& host) const {
  return Cp1250FromQString(ShownHostOf(QStringFromCp1250(host)));
}

// ---------------------------------------------------------------------------
// QtRefusalTimer

void QtRefusalTimer::Start() {
  QTimer::singleShot(kIntervalMs, this, [this] {
    if (tick_) tick_();
  });
}

// ---------------------------------------------------------------------------
// QtWaitTimer

QtWaitTimer::QtWaitTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (tick_) tick_();
  });
}

void QtWaitTimer::Start(int ms) { timer_->start(ms); }

void QtWaitTimer::Stop() { timer_->stop(); }

}  // namespace tavik
