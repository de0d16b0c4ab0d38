#pragma once
// A connection attempt to a host of several addresses, tried the way
// browsers do ("Happy Eyeballs"): the families taken in turn, the preferred
// one first, each address started 250 ms after the one before while the
// earlier ones still try, the next one at once when one fails. The first to
// connect wins and every other is aborted; when all have failed, the most
// telling of their reasons is the attempt's.
//
// This is the whole decision; the platform only opens and aborts sockets and
// runs the timer, so it is tested with a fake timer and fake sockets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/ports.h"

namespace tavik {

// One address of the host, in the text form the platform gave it.
struct CandidateAddress {
  std::string text;
  bool ipv6 = false;
  friend bool operator==(const CandidateAddress&, const CandidateAddress&) = default;
};

// The addresses in the order they are tried: the two families taken in turn,
// beginning with IPv6 when preferIpv6 (the machine has a global IPv6
// address) and with IPv4 otherwise; within a family the resolver's order is
// kept, and an address given twice is tried once.
std::vector<CandidateAddress> StaggerOrder(const std::vector<CandidateAddress>& resolved, bool preferIpv6);

// The reason to tell of two failed attempts: the one that says more about
// the host (a closed port over no answer, over the system's own words, over
// no such host); the earlier one when they say as much.
const ConnectError& BetterFailure(const ConnectError& earlier, const ConnectError& later);

// What the staggered attempt needs of the platform.
class StaggerSockets {
 public:
  virtual ~StaggerSockets() = default;
  // Starts connecting to the address with that index. What comes of it is
  // told back with AttemptConnected or AttemptFailed, never from inside this
  // call.
  virtual void StartAttempt(std::size_t index, const CandidateAddress& address) = 0;
  // Gives that attempt up: its socket is closed and freed, and nothing more
  // of it is told.
  virtual void AbortAttempt(std::size_t index) = 0;
  // That attempt has connected and every other one is given up.
  virtual void AttemptWon(std::size_t index) = 0;
  // Every address has failed; error is the most telling reason.
  virtual void AllAttemptsFailed(const ConnectError& error) = 0;
};

class StaggeredConnect {
 public:
  // The wait before the next address is started while the earlier ones
  // still try.
  static constexpr int kStaggerMs = 250;

  // port: the port called, in the reason told when there is no address at all.
  StaggeredConnect(StaggerSockets& sockets, WaitTimer& timer, std::uint16_t port);

  // Starts the first address of ordered (StaggerOrder's order). With none,
  // the attempt fails at once: no such host.
  void Begin(std::vector<CandidateAddress> ordered);
  // The timer's tick: the next address starts.
  void TimerFired();
  // An attempt's socket has connected. False when that attempt is no longer
  // wanted (another won, it was given up, or the whole attempt was
  // cancelled): the platform then drops the socket.
  bool AttemptConnected(std::size_t index);
  // An attempt's socket has failed with that reason.
  void AttemptFailed(std::size_t index, const ConnectError& error);
  // Gives everything up: every attempt still trying is aborted, the timer
  // stopped, and nothing more is told.
  void Cancel();

  // Whether the attempt has ended: won, failed or cancelled.
  bool Done() const { return done_; }
  const std::vector<CandidateAddress>& Addresses() const { return addresses_; }

 private:
  enum class State : std::uint8_t { Waiting, Trying, Failed, Aborted, Won };

  // Starts the next address not yet started and arms the timer for the one
  // after it.
  void StartNext();
  void AbortOthers(std::size_t keep);
  bool AnyTrying() const;

  StaggerSockets& sockets_;
  WaitTimer& timer_;
  const std::uint16_t port_;
  std::vector<CandidateAddress> addresses_;
  std::vector<State> states_;
  std::size_t next_ = 0;
  bool done_ = false;
  bool anyFailure_ = false;
  ConnectError best_;
};

}  // namespace tavik
