// The record layer takes no records while too much of its own output is
// still unsent, and takes them again when the output has drained and the
// data is reported once more; the transfer's byte modes go on regardless.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic_side.h"
#include "net/extensions.h"
#include "net/network.h"
#include "text/cp1250.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

const std::string kAnnouncement = "~TAVIK 1 0123456789abcdef resign takeback resume2 fastrestore";

// A connection whose queue is everything written and not yet drained by the
// test, as a peer that does not read leaves it.
struct QueueingConnection : FakeConnection {
  using FakeConnection::FakeConnection;
  std::size_t BytesUnsent() const override { return written.size() - drained; }
  // The peer takes all that is queued.
  std::string Drain() {
    const std::string taken = written.substr(drained);
    drained = written.size();
    return taken;
  }
  std::size_t drained = 0;
};

// The records of bytes, as texts.
std::vector<std::string> Texts(const std::string& bytes) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    MessageRecord r;
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kRecordBytes), r.begin());
    texts.push_back(RecordText(r));
  }
  return texts;
}

// One side linked, in either role, to a peer whose unsent bytes the test sets.
struct Linked : LogicSide {
  FakeConnection serverEnd{1, "10.0.0.2", "b.example"};
  FakeConnection* peer = nullptr;
  bool client = false;
  explicit Linked(bool asClient) : client(asClient) {
    if (client) {
      net.ConnectToHost();
      peer = &clients.created.at(0)->conn;
      peer->Arrive(RecordBytes(std::string(kGreetingText)));
      net.OnServerData();
    } else {
      net.ToggleWaiting();
      server.open[1] = &serverEnd;
      net.OnCallerAccepted(serverEnd);
      peer = &serverEnd;
    }
    peer->written.clear();
  }
  void DataAvailable() {
    if (client) net.OnServerData();
    else net.OnCallerData(*peer);
  }
  void Arrive(const std::string& bytes) {
    peer->Arrive(bytes);
    DataAvailable();
  }
};

TEST(UnsentBound, RecordsWaitWhileTheOutputIsAboveTheBoundInEveryRecordMode) {
  struct Case {
    const char* what;
    bool client;
    // Before the records come, the side has streamed a history and waits
    // for its acknowledgement; else it is just linked.
    bool awaitingAcknowledgement;
  };
  const Case cases[] = {
      {"server, records", false, false},
      {"client, records", true, false},
      {"server, awaiting a stream's acknowledgement", false, true},
      {"client, awaiting a stream's acknowledgement", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked side(c.client);
    if (c.awaitingAcknowledgement) {
      side.link.BeginTransfer(TransferSide::Sender);
      side.link.TransferStreamed();
      ASSERT_EQ(side.link.State().phase, LinkPhase::TransferAcknowledging);
    }
    const std::string bytes = RecordBytes("&raz") + RecordBytes("&dwa");
    side.peer->unsent = kMaxUnsentBytes + 1;
    side.Arrive(bytes);
    EXPECT_TRUE(side.window.memo.empty());
    EXPECT_EQ(side.peer->BytesWaiting(), bytes.size());
    // Reported again while still above: still nothing taken.
    side.DataAvailable();
    EXPECT_TRUE(side.window.memo.empty());
    // Drained down to the bound itself: taken, in order.
    side.peer->unsent = kMaxUnsentBytes;
    side.DataAvailable();
    EXPECT_EQ(side.window.memo, (std::vector<std::string>{Cp1250("Przeciwnik> raz"), Cp1250("Przeciwnik> dwa")}));
    EXPECT_EQ(side.peer->BytesWaiting(), 0u);
  }
}

TEST(UnsentBound, TheGreetingWaitsWhileTheOutputIsAboveTheBound) {
  LogicSide side;
  side.net.ConnectToHost();
  FakeConnection& conn = side.clients.created.at(0)->conn;
  conn.unsent = kMaxUnsentBytes + 1;
  conn.Arrive(RecordBytes(std::string(kGreetingText)));
  side.net.OnServerData();
  EXPECT_EQ(side.link.State(), kAwaitingGreetingLink);
  EXPECT_EQ(conn.BytesWaiting(), kRecordBytes);
  conn.unsent = 0;
  side.net.OnServerData();
  EXPECT_EQ(side.link.State(), kLinkedAsCalling);
}

// Requests that are each answered: the side answers until its queue passes
// the bound, leaves the rest waiting, and after the peer has drained the
// queue answers the rest, every answer in order.
TEST(UnsentBound, AnsweredRequestsStopAtTheBoundAndGoOnAfterTheDrain) {
  LogicSide side;
  Extensions extensions(side.game, side.match, side.link, side.net, side.transfer, ExtensionPorts{&side.rules});
  QueueingConnection peer{1, "10.0.0.2", "b.example"};
  side.net.ToggleWaiting();
  side.server.open[1] = &peer;
  side.net.OnCallerAccepted(peer);
  peer.Arrive(RecordBytes(kAnnouncement));
  side.net.OnCallerData(peer);
  peer.Drain();
  // One answer more than fits under the bound is taken: the one that takes
  // the queue past it.
  const std::size_t taken = kMaxUnsentBytes / kRecordBytes + 1;
  const std::size_t requests = taken + 1000;
  std::string bytes;
  for (std::size_t i = 0; i < requests; ++i) bytes += RecordBytes("~UNDO 0");
  peer.Arrive(bytes);
  side.net.OnCallerData(peer);
  EXPECT_EQ(peer.BytesUnsent(), taken * kRecordBytes);
  EXPECT_EQ(peer.BytesWaiting(), (requests - taken) * kRecordBytes);
  std::vector<std::string> answers = Texts(peer.Drain());
  side.net.OnCallerData(peer);
  EXPECT_EQ(peer.BytesWaiting(), 0u);
  const std::vector<std::string> rest = Texts(peer.Drain());
  answers.insert(answers.end(), rest.begin(), rest.end());
  EXPECT_EQ(answers, std::vector<std::string>(requests, "~UNDO- 0"));
  EXPECT_EQ(side.link.State(), kLinkedAsWaiting);
}

// The transfer's byte modes take their units whatever is unsent: their lock
// step writes one unit for each unit read. Records after the transfer's end
// wait again.
TEST(UnsentBound, TheTransferBytesAreTakenAboveTheBound) {
  {
    SCOPED_TRACE("receiving");
    Linked side(false);
    side.Arrive(RecordBytes("+09"));
    ASSERT_EQ(side.link.State().phase, LinkPhase::TransferReceiving);
    EXPECT_EQ(side.peer->written, ".");
    side.peer->unsent = kMaxUnsentBytes + 1;
    side.Arrive("=" + RecordBytes("&po"));
    EXPECT_FALSE(side.net.InTransfer());
    EXPECT_TRUE(side.window.memo.empty());
    EXPECT_EQ(side.peer->BytesWaiting(), kRecordBytes);
    side.peer->unsent = 0;
    side.DataAvailable();
    EXPECT_EQ(side.window.memo, std::vector<std::string>{Cp1250("Przeciwnik> po")});
  }
  {
    SCOPED_TRACE("sending");
    Linked side(false);
    side.game.NewGame(9);
    side.game.Pass();
    side.game.Pass();
    const std::size_t entries = side.game.History().Positions().size();
    ASSERT_GT(entries, 0u);
    side.transfer.StartSending();
    ASSERT_EQ(side.link.State().phase, LinkPhase::TransferSending);
    side.peer->written.clear();
    side.peer->unsent = kMaxUnsentBytes + 1;
    for (std::size_t i = 0; i <= entries && side.net.InTransfer(); ++i) side.Arrive(".");
    EXPECT_FALSE(side.net.InTransfer());
    EXPECT_EQ(side.peer->written.size(), entries * static_cast<std::size_t>(kSnapshotBytes) + 1);
    EXPECT_EQ(side.peer->written.back(), '=');
  }
}

}  // namespace
}  // namespace tavik::test
