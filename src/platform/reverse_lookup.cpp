#include "platform/reverse_lookup.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QUrl>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace tavik {

QString ReverseLookup::NameOf(const QString& address) {
  const QHostAddress a(address);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (a.protocol() == QAbstractSocket::IPv4Protocol) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(a.toIPv4Address());
    length = sizeof(sockaddr_in);
  } else if (a.protocol() == QAbstractSocket::IPv6Protocol) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    const Q_IPV6ADDR bytes = a.toIPv6Address();
    std::memcpy(in6->sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
    in6->sin6_scope_id = a.scopeId().toUInt();
    length = sizeof(sockaddr_in6);
  } else {
    return {};
  }
  char host[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
    return {};
  // A name in the resolver's ASCII form (IDNA) is shown as it is written.
  return QUrl::fromAce(QByteArray(host));
}

QList<QHostAddress> ReverseLookup::AddressesOf(const QString& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Both families, whatever the machine's own addresses: an address of a
  // family it cannot reach fails fast, and the other family is tried.
  hints.ai_flags = 0;
  addrinfo* found = nullptr;
  // A name typed with letters outside ASCII goes to the resolver in its
  // ASCII form (IDNA).
  const QByteArray ace = QUrl::toAce(host);
  const QByteArray name = ace.isEmpty() ? host.toUtf8() : ace;
  if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0) return {};
  QList<QHostAddress> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    const QHostAddress address(a->ai_addr);
    if (!address.isNull() && !addresses.contains(address)) addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

ReverseLookup::ReverseLookup(QObject* parent) : ReverseLookup(NameSource(&ReverseLookup::NameOf), parent) {}

ReverseLookup::ReverseLookup(NameSource names, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->names = std::move(names);
}

ReverseLookup::~ReverseLookup() {
  answers_.clear();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stopping = true;
  shared_->jobs.clear();
  shared_->work.notify_all();
  // Lookups that have begun run to the system's answer; the threads leave
  // as soon as they have it.
  shared_->exited.wait_for(lock, std::chrono::milliseconds(kShutdownWaitMs),
                           [&] { return shared_->running == 0; });
  const bool allLeft = shared_->running == 0;
  lock.unlock();
  for (std::thread& t : threads_) {
    // A thread still inside a name server that has not answered in all this
    // time is left to finish on its own; it touches nothing of this object.
    if (allLeft) t.join();
    else t.detach();
  }
}

ReverseLookup::Ticket ReverseLookup::Start(const QString& address, Answer answer) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->namesInFlight >= kMaxNamesInFlight) {
      // Too many wait already: this one is answered without a name, from
      // the loop as every answer is.
      const Ticket ticket = ++last_;
      answers_.emplace(ticket, Asked{std::move(answer), {}});
      QMetaObject::invokeMethod(this, [this, ticket] { Answered(ticket, {}); }, Qt::QueuedConnection);
      return ticket;
    }
    ++shared_->namesInFlight;
  }
  return Queue({0, address, false}, Asked{std::move(answer), {}});
}

ReverseLookup::Ticket ReverseLookup::StartAddresses(const QString& host, AddressesAnswer answer) {
  return Queue({0, host, true}, Asked{{}, std::move(answer)});
}

int ReverseLookup::NamesInFlight() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->namesInFlight;
}

ReverseLookup::Ticket ReverseLookup::Queue(Job job, Asked asked) {
  const Ticket ticket = ++last_;
  job.ticket = ticket;
  answers_.emplace(ticket, std::move(asked));
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->jobs.push_back(std::move(job));
  if (shared_->idle == 0 && static_cast<int>(threads_.size()) < kThreads) {
    ++shared_->running;
    threads_.emplace_back([shared = shared_, owner = this] { Work(shared, owner); });
  } else {
    shared_->work.notify_one();
  }
  return ticket;
}

void ReverseLookup::Cancel(Ticket ticket) {
  if (answers_.erase(ticket) == 0) return;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  for (auto it = shared_->jobs.begin(); it != shared_->jobs.end(); ++it) {
    if (it->ticket == ticket) {
      if (!it->addresses) --shared_->namesInFlight;
      shared_->jobs.erase(it);
      break;
    }
  }
}

void ReverseLookup::Work(const std::shared_ptr<Shared>& shared, ReverseLookup* owner) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    ++shared->idle;
    shared->work.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
    --shared->idle;
    if (shared->stopping) break;
    const Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    lock.unlock();
    Result result;
    if (job.addresses) result.addresses = AddressesOf(job.text);
    else result.name = shared->names(job.text);
    lock.lock();
    if (!job.addresses) --shared->namesInFlight;
    // The owner is alive while it has not begun to stop: its destructor
    // takes the mutex first.
    if (shared->stopping) break;
    QMetaObject::invokeMethod(
        owner, [owner, ticket = job.ticket, result = std::move(result)] { owner->Answered(ticket, result); },
        Qt::QueuedConnection);
  }
  --shared->running;
  shared->exited.notify_all();
}

void ReverseLookup::Answered(Ticket ticket, const Result& result) {
  const auto it = answers_.find(ticket);
  if (it == answers_.end()) return;
  const Asked asked = std::move(it->second);
  answers_.erase(it);
  if (asked.addresses) asked.addresses(result.addresses);
  else if (asked.name) asked.name(result.name);
}

}  // namespace tavik
