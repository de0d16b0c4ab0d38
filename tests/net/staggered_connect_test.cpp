#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_net.h"
#include "net/ports.h"
#include "net/staggered_connect.h"

namespace tavik::test {
namespace {

struct Sockets : StaggerSockets {
  explicit Sockets(const FakeWaitTimer& clock) : clock(clock) {}
  void StartAttempt(std::size_t index, const CandidateAddress& address) override {
    started.push_back({index, address.text, clock.now});
  }
  void AbortAttempt(std::size_t index) override { aborted.push_back(index); }
  void AttemptWon(std::size_t index) override { won.push_back(index); }
  void AllAttemptsFailed(const ConnectError& error) override { failures.push_back(error); }

  struct Start {
    std::size_t index;
    std::string address;
    std::int64_t at;
  };
  const FakeWaitTimer& clock;
  std::vector<Start> started;
  std::vector<std::size_t> aborted, won;
  std::vector<ConnectError> failures;
};

struct Attempt {
  FakeWaitTimer timer;
  Sockets sockets{timer};
  StaggeredConnect connect{sockets, timer, 997};
  Attempt() { timer.onTick = [this] { connect.TimerFired(); }; }
};

CandidateAddress V6(const std::string& text) { return {text, true}; }
CandidateAddress V4(const std::string& text) { return {text, false}; }

std::vector<std::string> Texts(const std::vector<CandidateAddress>& addresses) {
  std::vector<std::string> out;
  for (const CandidateAddress& a : addresses) out.push_back(a.text);
  return out;
}

std::vector<CandidateAddress> Three() { return {V6("2001:db8::1"), V4("192.0.2.1"), V6("2001:db8::2")}; }

TEST(StaggerOrderTest, FamiliesTakeTurnsBeginningWithThePreferredOne) {
  struct Row {
    const char* name;
    std::vector<CandidateAddress> resolved;
    bool preferIpv6;
    std::vector<std::string> order;
  };
  const std::vector<Row> rows = {
      {"a global IPv6 address: IPv6 first",
       {V4("192.0.2.1"), V4("192.0.2.2"), V6("2001:db8::1"), V6("2001:db8::2")},
       true,
       {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"}},
      {"none: IPv4 first",
       {V6("2001:db8::1"), V6("2001:db8::2"), V4("192.0.2.1"), V4("192.0.2.2")},
       false,
       {"192.0.2.1", "2001:db8::1", "192.0.2.2", "2001:db8::2"}},
      {"more of one family: the rest of it at the end",
       {V6("2001:db8::1"), V4("192.0.2.1"), V4("192.0.2.2"), V4("192.0.2.3")},
       true,
       {"2001:db8::1", "192.0.2.1", "192.0.2.2", "192.0.2.3"}},
      {"only the other family", {V4("192.0.2.1"), V4("192.0.2.2")}, true, {"192.0.2.1", "192.0.2.2"}},
      {"an address given twice is tried once",
       {V4("127.0.0.1"), V6("::1"), V4("127.0.0.1"), V6("::1")},
       false,
       {"127.0.0.1", "::1"}},
      {"nothing", {}, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Texts(StaggerOrder(row.resolved, row.preferIpv6)), row.order);
  }
}

// Nobody answers: each address starts 250 ms after the one before, and once
// the last has started the timer is not armed again.
TEST(StaggeredConnectTest, EachAddressStartsAQuarterSecondAfterTheOneBefore) {
  Attempt a;
  a.connect.Begin(Three());
  ASSERT_EQ(a.sockets.started.size(), 1u);
  a.timer.Advance(249);
  EXPECT_EQ(a.sockets.started.size(), 1u) << "the second address started early";
  a.timer.Advance(10'000);
  ASSERT_EQ(a.sockets.started.size(), 3u);
  const std::vector<std::int64_t> at = {a.sockets.started[0].at, a.sockets.started[1].at, a.sockets.started[2].at};
  EXPECT_EQ(at, (std::vector<std::int64_t>{0, 250, 500}));
  EXPECT_EQ(Texts(a.connect.Addresses()), (std::vector<std::string>{"2001:db8::1", "192.0.2.1", "2001:db8::2"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a.sockets.started[i].index, i);
    EXPECT_EQ(a.sockets.started[i].address, a.connect.Addresses()[i].text);
  }
  EXPECT_FALSE(a.timer.due.has_value());
  EXPECT_TRUE(a.sockets.aborted.empty());
  EXPECT_TRUE(a.sockets.failures.empty()) << "the attempts still try";
  EXPECT_FALSE(a.connect.Done());
}

// A failure does not wait out the quarter second: the next address starts
// at once, and the one after it 250 ms later.
TEST(StaggeredConnectTest, AFailedAddressStartsTheNextAtOnce) {
  Attempt a;
  a.connect.Begin(Three());
  a.timer.Advance(40);
  a.connect.AttemptFailed(0, {ConnectFailure::Unreachable, 997, {}});
  ASSERT_EQ(a.sockets.started.size(), 2u);
  EXPECT_EQ(a.sockets.started[1].at, 40);
  a.timer.Advance(249);
  EXPECT_EQ(a.sockets.started.size(), 2u);
  a.timer.Advance(1);
  ASSERT_EQ(a.sockets.started.size(), 3u);
  EXPECT_EQ(a.sockets.started[2].at, 290);
  EXPECT_TRUE(a.sockets.failures.empty());
}

// The first to connect wins, whichever it is; every other one still trying
// is aborted, those not begun never start, and a late success of an aborted
// one is not taken.
TEST(StaggeredConnectTest, TheFirstToConnectWinsAndTheOthersAreAborted) {
  for (std::size_t winner : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(winner);
    Attempt a;
    a.connect.Begin(Three());
    a.timer.Advance(300);  // two have started
    ASSERT_EQ(a.sockets.started.size(), 2u);
    EXPECT_TRUE(a.connect.AttemptConnected(winner));
    EXPECT_TRUE(a.connect.Done());
    EXPECT_EQ(a.sockets.won, (std::vector<std::size_t>{winner}));
    EXPECT_EQ(a.sockets.aborted, (std::vector<std::size_t>{1 - winner}));
    EXPECT_FALSE(a.timer.due.has_value());
    a.timer.Advance(10'000);
    EXPECT_EQ(a.sockets.started.size(), 2u) << "an address started after the win";
    EXPECT_FALSE(a.connect.AttemptConnected(1 - winner));
    a.connect.AttemptFailed(1 - winner, {ConnectFailure::Refused, 997, {}});
    EXPECT_EQ(a.sockets.won.size(), 1u);
    EXPECT_TRUE(a.sockets.failures.empty());
    EXPECT_EQ(a.sockets.aborted.size(), 1u);
  }
}

// When every address has failed, the attempt fails once, after the last one
// still trying, with the reason that says most about the host.
TEST(StaggeredConnectTest, WhenAllFailTheMostTellingReasonIsTold) {
  struct Row {
    const char* name;
    std::vector<ConnectFailure> failures;  // in the order they come
    ConnectFailure told;
  };
  const std::vector<Row> rows = {
      {"a closed port over no such host", {ConnectFailure::HostNotFound, ConnectFailure::Refused},
       ConnectFailure::Refused},
      {"a closed port over no answer", {ConnectFailure::Refused, ConnectFailure::Unreachable, ConnectFailure::Other},
       ConnectFailure::Refused},
      {"no answer over the system's words", {ConnectFailure::Other, ConnectFailure::Unreachable, ConnectFailure::Other},
       ConnectFailure::Unreachable},
      {"the system's words over no such host",
       {ConnectFailure::HostNotFound, ConnectFailure::Other, ConnectFailure::HostNotFound},
       ConnectFailure::Other},
      {"all alike", {ConnectFailure::Unreachable, ConnectFailure::Unreachable, ConnectFailure::Unreachable},
       ConnectFailure::Unreachable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Attempt a;
    std::vector<CandidateAddress> addresses;
    for (std::size_t i = 0; i < row.failures.size(); ++i) addresses.push_back(V4("192.0.2." + std::to_string(i + 1)));
    a.connect.Begin(addresses);
    a.timer.Advance(10'000);  // all have started, none has answered
    ASSERT_EQ(a.sockets.started.size(), row.failures.size());
    for (std::size_t i = 0; i < row.failures.size(); ++i) {
      EXPECT_TRUE(a.sockets.failures.empty()) << "told before the last attempt failed";
      // Each reason carries its own text, to tell which one was taken.
      a.connect.AttemptFailed(i, {row.failures[i], 997, "reason " + std::to_string(i)});
    }
    ASSERT_EQ(a.sockets.failures.size(), 1u);
    EXPECT_EQ(a.sockets.failures[0].failure, row.told);
    EXPECT_EQ(a.sockets.failures[0].port, 997);
    std::size_t first = 0;
    while (row.failures[first] != row.told) ++first;
    EXPECT_EQ(a.sockets.failures[0].systemText, "reason " + std::to_string(first)) << "not the first of the best";
    EXPECT_TRUE(a.connect.Done());
    EXPECT_TRUE(a.sockets.aborted.empty());
    EXPECT_TRUE(a.sockets.won.empty());
  }
}

// A host without an address fails at once, as no such host.
TEST(StaggeredConnectTest, NoAddressAtAllIsNoSuchHost) {
  Attempt a;
  a.connect.Begin({});
  ASSERT_EQ(a.sockets.failures.size(), 1u);
  EXPECT_EQ(a.sockets.failures[0].failure, ConnectFailure::HostNotFound);
  EXPECT_EQ(a.sockets.failures[0].port, 997);
  EXPECT_TRUE(a.sockets.started.empty());
}

// "Rozłącz" during the attempt: every socket still trying is aborted, no
// further address starts, and nothing that comes afterwards is told.
TEST(StaggeredConnectTest, CancelAbortsEverySocketAndTellsNothingMore) {
  Attempt a;
  a.connect.Begin(Three());
  a.timer.Advance(260);
  a.connect.AttemptFailed(0, {ConnectFailure::Refused, 997, {}});  // the third starts at once
  ASSERT_EQ(a.sockets.started.size(), 3u);
  a.connect.Cancel();
  EXPECT_TRUE(a.connect.Done());
  EXPECT_EQ(a.sockets.aborted, (std::vector<std::size_t>{1, 2}));
  EXPECT_FALSE(a.timer.due.has_value());
  a.timer.Advance(10'000);
  EXPECT_FALSE(a.connect.AttemptConnected(1));
  a.connect.AttemptFailed(2, {ConnectFailure::Refused, 997, {}});
  a.connect.Cancel();
  EXPECT_TRUE(a.sockets.won.empty());
  EXPECT_TRUE(a.sockets.failures.empty());
  EXPECT_EQ(a.sockets.aborted.size(), 2u);
  EXPECT_EQ(a.sockets.started.size(), 3u);
}

}  // namespace
}  // namespace tavik::test
