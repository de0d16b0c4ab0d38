/*
 * Drives one connection over several addresses as a small state machine, moved by Begin, the
 * timer's ticks and the sockets' reports. StaggerOrder prepares the list, Begin stores it, and
 * StartNext advances next_ through it on a tick or a failure. states_ runs parallel to addresses_,
 * and only an index in Trying can win, fail or be aborted. done_ is never cleared: once it is set,
 * later ticks and reports change nothing.
 */
#include "net/staggered_connect.h"

#include <algorithm>
#include <utility>

namespace tavik {
namespace {

// How much a failed attempt's reason says about the host.
int Weight(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::Refused:
      return 4;  // the host is there and answered
    case ConnectFailure::Unreachable:
      return 3;  // no answer, or no route to it
    case ConnectFailure::Other:
      return 2;  // the system's own words
    case ConnectFailure::HostNotFound:
      return 1;
    case ConnectFailure::EmptyHost:
    case ConnectFailure::Cancelled:
    case ConnectFailure::ClosedBeforeGreeting:
      break;
  }
  return 0;
}

}  // namespace

std::vector<CandidateAddress> StaggerOrder(const std::vector<CandidateAddress>& resolved, bool preferIpv6) {
  std::vector<CandidateAddress> first, second;
  for (const CandidateAddress& a : resolved) {
    std::vector<CandidateAddress>& family = a.ipv6 == preferIpv6 ? first : second;
    if (std::find(family.begin(), family.end(), a) == family.end()) family.push_back(a);
  }
  std::vector<CandidateAddress> ordered;
  ordered.reserve(first.size() + second.size());
  // Runs to the longer family's length, so its surplus follows in a row: with IPv6 preferred, 4a,
  // 6a, 4a, 4b becomes 6a, 4a, 4b.
  for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
    if (i < first.size()) ordered.push_back(first[i]);
    if (i < second.size()) ordered.push_back(second[i]);
  }
  return ordered;
}

const ConnectError& BetterFailure(const ConnectError& earlier, const ConnectError& later) {
  // Returns a reference to one of its arguments, so both must outlive the use of the result.
  return Weight(later.failure) > Weight(earlier.failure) ? later : earlier;
}

StaggeredConnect::StaggeredConnect(StaggerSockets& sockets, WaitTimer& timer, std::uint16_t port)
    : sockets_(sockets), timer_(timer), port_(port) {}

void StaggeredConnect::Begin(std::vector<CandidateAddress> ordered) {
  if (done_ || !addresses_.empty()) return;
  addresses_ = std::move(ordered);
  states_.assign(addresses_.size(), State::Waiting);
  if (addresses_.empty()) {
    done_ = true;
    sockets_.AllAttemptsFailed({ConnectFailure::HostNotFound, port_, {}});
    return;
  }
  StartNext();
}

void StaggeredConnect::StartNext() {
  if (next_ >= addresses_.size()) return;
  // next_ moves on before any call out, so no index is started twice.
  const std::size_t index = next_++;
  states_[index] = State::Trying;
  if (next_ < addresses_.size()) timer_.Start(kStaggerMs);
  else timer_.Stop();
  sockets_.StartAttempt(index, addresses_[index]);
}

void StaggeredConnect::TimerFired() {
  if (done_) return;
  StartNext();
}

bool StaggeredConnect::AttemptConnected(std::size_t index) {
  if (done_ || index >= states_.size() || states_[index] != State::Trying) return false;
  // Set before the sockets are called, so a report made from inside those calls is turned away.
  done_ = true;
  timer_.Stop();
  states_[index] = State::Won;
  AbortOthers(index);
  sockets_.AttemptWon(index);
  return true;
}

void StaggeredConnect::AttemptFailed(std::size_t index, const ConnectError& error) {
  if (done_ || index >= states_.size() || states_[index] != State::Trying) return;
  states_[index] = State::Failed;
  // best_ holds no real reason until the first failure, which is therefore taken without
  // comparison.
  best_ = anyFailure_ ? BetterFailure(best_, error) : error;
  anyFailure_ = true;
  if (next_ < addresses_.size()) {
    // Nothing is gained by waiting out the stagger for an address that has
    // already failed: the next one starts now.
    StartNext();
    return;
  }
  // No address is left to start, but one still trying may yet connect.
  if (AnyTrying()) return;
  done_ = true;
  timer_.Stop();
  sockets_.AllAttemptsFailed(best_);
}

void StaggeredConnect::Cancel() {
  if (done_) return;
  done_ = true;
  timer_.Stop();
  // states_.size() matches no index, so no attempt is spared.
  AbortOthers(states_.size());
}

void StaggeredConnect::AbortOthers(std::size_t keep) {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (i == keep || states_[i] != State::Trying) continue;
    states_[i] = State::Aborted;
    sockets_.AbortAttempt(i);
  }
}

bool StaggeredConnect::AnyTrying() const {
  return std::any_of(states_.begin(), states_.end(), [](State s) { return s == State::Trying; });
}

}  // namespace tavik
