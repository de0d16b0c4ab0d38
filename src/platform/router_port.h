#pragma once
// The router's part: while the program waits for a caller, or is linked to
// one that came that way, it asks the home router to forward the game port
// to this computer (UPnP IGD, else NAT-PMP), renews the lease before it
// ends, and removes the mapping when neither holds any more, when it goes,
// and when Release is called (the end of the process by a signal).
//
// Every question to the router blocks until the router answers or its time
// limit passes (router_protocol.h), so all of them run on one worker thread
// that this object owns; the window's thread only hands over what it wants
// and returns. The outcome comes back through the event loop as a
// RouterMapping: Mapping() holds the newest, and `changed` tells of each.
// The worker starts with the first wish for a mapping, so a program that
// never waits, or that has the part off, starts no thread and sends nothing.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/router_mapping.h"
#include "platform/router_protocol.h"

namespace tavik {

class RouterPort : public QObject {
  Q_OBJECT

 public:
  // How long a mapping is asked for; it is asked again at half of it.
  static constexpr std::uint32_t kLeaseSeconds = 3600;
  // How long the destructor waits for the worker to remove the mapping and
  // leave: one exchange with the router, with room to spare.
  static constexpr int kShutdownWaitMs = 5000;

  struct Setup {
    // TAVIK_NO_ROUTER=1: the part is off whatever the menu says.
    bool offByEnvironment = false;
    // For tests: the one IGD description asked (no multicast search, no
    // NAT-PMP), from TAVIK_ROUTER_DESCRIPTION.
    std::string descriptionUrl;
    RouterLimits limits;
    std::uint32_t leaseSeconds = kLeaseSeconds;
  };
  // The setup the environment asks for.
  static Setup FromEnvironment();

  explicit RouterPort(Setup setup, QObject* parent = nullptr);
  ~RouterPort() override;
  RouterPort(const RouterPort&) = delete;
  RouterPort& operator=(const RouterPort&) = delete;

  // "Przekierowanie portu na routerze": off removes any mapping and shows
  // Off.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_ && !setup_.offByEnvironment; }
  // Whether the program waits or is linked, and on which port. Calls within
  // one turn of the event loop count as their last: a caller taken by the
  // waiting side stops the waiting and begins the link in one turn, and
  // the mapping stays.
  void SetWanted(bool wanted, std::uint16_t port);

  // The newest outcome.
  const RouterMapping& Mapping() const { return mapping_; }

  // Removes the mapping the router holds, waiting at most waitMs for it;
  // true when nothing is mapped any more. For the end of the process, when
  // no destructor runs; the part asks for nothing afterwards.
  bool Release(int waitMs);

  // Whether the worker thread has been started; for tests.
  bool WorkerStarted() const { return worker_.joinable(); }

 signals:
  void changed(const tavik::RouterMapping& mapping);

 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    bool want = false;
    std::uint16_t port = 0;
    std::uint64_t asked = 0;     // each change of want and port
    std::uint64_t answered = 0;  // the last change the worker has acted on
    bool holding = false;        // the router holds a mapping of ours
    bool quit = false;
    bool ownerGone = false;
    bool exited = false;
  };

 private:
  static void Work(std::shared_ptr<Shared> shared, Setup setup, RouterPort* owner);
  void Send();
  void Show(const RouterMapping& mapping);
  void Published(const RouterMapping& mapping);

  const Setup setup_;
  const std::shared_ptr<Shared> shared_;
  std::thread worker_;
  RouterMapping mapping_;
  bool enabled_ = true;
  bool released_ = false;
  bool wanted_ = false;
  std::uint16_t port_ = 0;
  bool sendQueued_ = false;
  bool sentWant_ = false;
  std::uint16_t sentPort_ = 0;
};

}  // namespace tavik
