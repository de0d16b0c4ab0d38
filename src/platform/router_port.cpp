#include "platform/router_port.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

RouterMapping OffMapping(bool byEnvironment) {
  RouterMapping m;
  m.state = RouterMapping::State::Off;
  m.text = byEnvironment ? QStringLiteral("przekierowanie portu na routerze wyłączone (TAVIK_NO_ROUTER=1)")
                         : QStringLiteral("przekierowanie portu na routerze wyłączone");
  return m;
}

RouterMapping IdleMapping() {
  RouterMapping m;
  m.state = RouterMapping::State::Idle;
  m.text = QStringLiteral("port nie jest przekierowany na routerze: program nie czeka na połączenie");
  return m;
}

// What the router holds for us, as the worker knows it.
struct Held {
  enum class Protocol { Igd, NatPmp } protocol = Protocol::Igd;
  IgdRouter router;
  std::uint16_t port = 0;          // this computer's port
  std::uint16_t externalPort = 0;  // the router's
  Clock::time_point renewAt;
};

// Asks for the mapping of port: UPnP IGD first, NAT-PMP where no IGD
// answers (never with a test's own description). Filled in held on success.
RouterReply Map(const RouterPort::Setup& setup, std::uint16_t port, std::optional<Held>& held) {
  IgdRouter router;
  RouterReply igd = FindIgd(setup.descriptionUrl, setup.limits, router);
  if (igd.outcome == RouterOutcome::Done) {
    igd = IgdMap(router, port, setup.leaseSeconds, setup.limits);
    if (igd.outcome == RouterOutcome::Done) held = Held{Held::Protocol::Igd, router, port, igd.externalPort, {}};
    return igd;
  }
  if (!setup.descriptionUrl.empty()) return igd;
  RouterReply pmp = NatPmpMap(port, setup.leaseSeconds, setup.limits);
  if (pmp.outcome == RouterOutcome::Done) {
    held = Held{Held::Protocol::NatPmp, {}, port, pmp.externalPort, {}};
    return pmp;
  }
  // Neither mapped: the most telling reason. An IGD that answered badly says
  // more than a NAT-PMP that did not answer at all.
  if (igd.outcome != RouterOutcome::NotFound && pmp.outcome != RouterOutcome::Refused &&
      pmp.outcome != RouterOutcome::Garbage)
    return igd;
  if (pmp.outcome == RouterOutcome::NotFound || pmp.outcome == RouterOutcome::Silent) {
    pmp.reason = "nie znaleziono routera: nie odpowiedział ani przez UPnP, ani przez NAT-PMP (" + pmp.reason + ")";
  }
  return pmp;
}

// Asks the same protocol again, before the lease ends.
RouterReply Renew(const RouterPort::Setup& setup, Held& held) {
  if (held.protocol == Held::Protocol::Igd) return IgdMap(held.router, held.port, setup.leaseSeconds, setup.limits);
  return NatPmpMap(held.port, setup.leaseSeconds, setup.limits);
}

void Remove(const RouterPort::Setup& setup, const Held& held) {
  // A removal that fails leaves the lease to run out at the router.
  if (held.protocol == Held::Protocol::Igd) IgdRemove(held.router, held.externalPort, setup.limits);
  else NatPmpMap(held.port, 0, setup.limits);
}

RouterMapping Outcome(const RouterReply& reply) {
  RouterMapping m;
  if (reply.outcome == RouterOutcome::Done) {
    m.state = RouterMapping::State::Mapped;
    m.externalAddress = Text(reply.externalAddress);
    m.externalPort = reply.externalPort;
    m.text = QStringLiteral("przekierowano port %1 na routerze %2").arg(reply.externalPort).arg(m.externalAddress);
  } else {
    m.state = RouterMapping::State::Failed;
    m.text = Text(reply.reason);
  }
  return m;
}

}  // namespace

RouterPort::Setup RouterPort::FromEnvironment() {
  Setup setup;
  const char* off = std::getenv("TAVIK_NO_ROUTER");
  setup.offByEnvironment = off != nullptr && std::string(off) == "1";
  if (const char* url = std::getenv("TAVIK_ROUTER_DESCRIPTION"); url != nullptr) setup.descriptionUrl = url;
  return setup;
}

RouterPort::RouterPort(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), shared_(std::make_shared<Shared>()) {
  mapping_ = setup_.offByEnvironment ? OffMapping(true) : IdleMapping();
}

RouterPort::~RouterPort() {
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->ownerGone = true;
  shared_->quit = true;
  shared_->want = false;
  ++shared_->asked;
  shared_->wake.notify_all();
  // The worker removes the mapping and leaves; a router that takes its time
  // holds it at most one exchange's limit.
  shared_->settled.wait_for(lock, std::chrono::milliseconds(kShutdownWaitMs), [&] { return shared_->exited; });
  const bool left = shared_->exited;
  lock.unlock();
  // A worker still inside a call that has not come back in all this time is
  // left to finish on its own: it touches nothing of this object.
  if (left) worker_.join();
  else worker_.detach();
}

void RouterPort::SetEnabled(bool on) {
  enabled_ = on;
  if (setup_.offByEnvironment) return;
  Show(on ? IdleMapping() : OffMapping(false));
  SetWanted(wanted_, port_);
}

void RouterPort::SetWanted(bool wanted, std::uint16_t port) {
  wanted_ = wanted;
  port_ = port;
  if (sendQueued_ || released_) return;
  sendQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { Send(); }, Qt::QueuedConnection);
}

void RouterPort::Send() {
  sendQueued_ = false;
  if (released_) return;
  const bool want = wanted_ && port_ != 0 && Enabled();
  if (want == sentWant_ && (!want || port_ == sentPort_)) return;
  sentWant_ = want;
  sentPort_ = port_;
  if (!want && !worker_.joinable()) {
    if (Enabled()) Show(IdleMapping());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->want = want;
    shared_->port = port_;
    ++shared_->asked;
    shared_->wake.notify_all();
  }
  if (!worker_.joinable()) worker_ = std::thread(&RouterPort::Work, shared_, setup_, this);
}

bool RouterPort::Release(int waitMs) {
  released_ = true;
  if (!worker_.joinable()) return true;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->want = false;
  const std::uint64_t asked = ++shared_->asked;
  shared_->wake.notify_all();
  return shared_->settled.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
    return shared_->exited || (shared_->answered >= asked && !shared_->holding);
  });
}

void RouterPort::Show(const RouterMapping& mapping) {
  mapping_ = mapping;
  emit changed(mapping_);
}

void RouterPort::Published(const RouterMapping& mapping) {
  // What the worker says while the part is off (an answer that was on its
  // way, the removal that follows) is not shown: the part says Off.
  if (!Enabled()) return;
  Show(mapping);
}

void RouterPort::Work(std::shared_ptr<Shared> shared, Setup setup, RouterPort* owner) {
  const auto publish = [&](const RouterMapping& m) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    // The owner is alive while it has not begun to go: its destructor takes
    // the mutex first.
    if (shared->ownerGone) return;
    QMetaObject::invokeMethod(owner, [owner, m] { owner->Published(m); }, Qt::QueuedConnection);
  };
  std::optional<Held> held;
  std::uint64_t seen = 0;
  bool failedForThis = false;  // the last request failed: asked again only when the wish changes
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    const auto woken = [&] { return shared->quit || shared->asked != seen; };
    if (held) shared->wake.wait_until(lock, held->renewAt, woken);
    else shared->wake.wait(lock, woken);
    const bool changedWish = shared->asked != seen;
    seen = shared->asked;
    const bool quit = shared->quit;
    const bool want = shared->want && !quit;
    const std::uint16_t port = shared->port;
    lock.unlock();

    if (changedWish) failedForThis = false;
    if (held && (!want || held->port != port)) {
      Remove(setup, *held);
      held.reset();
      if (!want) publish(IdleMapping());
    }
    if (want && !held && !failedForThis) {
      RouterMapping asking;
      asking.state = RouterMapping::State::Asking;
      asking.text = QStringLiteral("pytanie routera o przekierowanie portu %1...").arg(port);
      publish(asking);
      const RouterReply reply = Map(setup, port, held);
      failedForThis = reply.outcome != RouterOutcome::Done;
      publish(Outcome(reply));
    } else if (want && held && Clock::now() >= held->renewAt) {
      const RouterReply reply = Renew(setup, *held);
      if (reply.outcome != RouterOutcome::Done) {
        held.reset();
        failedForThis = true;
      }
      publish(Outcome(reply));
    }
    if (held && Clock::now() >= held->renewAt)
      held->renewAt = Clock::now() + std::chrono::seconds(std::max<std::uint32_t>(setup.leaseSeconds / 2, 1));

    lock.lock();
    shared->holding = held.has_value();
    shared->answered = seen;
    shared->settled.notify_all();
    if (quit) break;
  }
  shared->exited = true;
  shared->settled.notify_all();
}

}  // namespace tavik
