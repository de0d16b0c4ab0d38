// A saved game of 300 positions restored between two whole programs that
// both announce, through the archive browser as a player restores it: the
// history streams without a "." from the receiver, and a link cut at any
// point of the stream leaves both sides idle with nothing of the game kept.
// A relay of plain sockets stands between them and sees every byte.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/restore.h"
#include "browser_restore.h"
#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "long_game.h"
#include "thread_relay.h"
#include "ui/tfarch.h"
#include "ui/tfczek.h"
#include "ui/tforma.h"
#include "wait_until.h"
#include "wire/codec.h"
#include "wire/record.h"

namespace tavik::e2e {
namespace {

constexpr std::size_t kPositions = 300;
const std::string kSavedName = "3000001.tvk";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RecordOf(const std::string& text) {
  const MessageRecord r = BuildRecord(text);
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

std::string Bytes(const std::vector<PositionSnapshot>& history) {
  std::string bytes;
  for (const PositionSnapshot& s : history) bytes.append(s.begin(), s.end());
  return bytes;
}

enum class Restorer { Server, Client };

class StreamRestore : public ::testing::TestWithParam<Restorer> {
 protected:
  void SetUp() override {
    pair = std::make_unique<LinkedPair>(driver);
    ASSERT_TRUE(pair->Link(QStringLiteral("127.0.0.1"), false, {}, [&](std::uint16_t port) {
      relay = std::make_unique<ThreadRelay>(port, 0);
      return relay->Port();
    }));
    ASSERT_TRUE(test::WaitUntil([&] {
      return Sender().Logic().extensions.Enabled(Feature::FastRestore) &&
             Receiver().Logic().extensions.Enabled(Feature::FastRestore);
    }));
    // Whatever each side says at link-up has been said: its "~HELD" is the
    // last of it.
    ASSERT_TRUE(test::WaitUntil([&] { return SaidHeld(ThreadRelay::kToCaller) && SaidHeld(ThreadRelay::kToListener); }));
    // The restorer must be on its turn: the server's comes after the
    // client's first move.
    if (GetParam() == Restorer::Server) {
      TavikApp& client = pair->Client();
      ASSERT_TRUE(test::WaitUntil([&] { return client.Logic().match.MyTurn(); }));
      QTest::mouseClick(client.Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(client.Window(), 3, 3));
      ASSERT_TRUE(test::WaitUntil([&] { return pair->Server().Logic().match.MyTurn(); }));
      Settle();
    }
    senderPath = (std::filesystem::path(SenderDirectory()) / kSavedName).string();
    ASSERT_TRUE(WriteSavedGame(senderPath, history, 0));
    saved = FileBytes(senderPath);
    sentBefore = relay->Forwarded(SenderWay()).size();
    receivedBefore = relay->Forwarded(ReceiverWay()).size();
  }
  void TearDown() override {
    relay.reset();
    pair.reset();
  }

  TavikApp& Sender() { return GetParam() == Restorer::Server ? pair->Server() : pair->Client(); }
  TavikApp& Receiver() { return GetParam() == Restorer::Server ? pair->Client() : pair->Server(); }
  const std::string& SenderDirectory() {
    return GetParam() == Restorer::Server ? pair->ServerDirectory() : pair->ClientDirectory();
  }
  const std::string& ReceiverDirectory() {
    return GetParam() == Restorer::Server ? pair->ClientDirectory() : pair->ServerDirectory();
  }
  // The relay's direction of the sender's bytes and of the receiver's.
  ThreadRelay::Direction SenderWay() {
    return GetParam() == Restorer::Server ? ThreadRelay::kToCaller : ThreadRelay::kToListener;
  }
  ThreadRelay::Direction ReceiverWay() {
    return SenderWay() == ThreadRelay::kToCaller ? ThreadRelay::kToListener : ThreadRelay::kToCaller;
  }
  bool SaidHeld(ThreadRelay::Direction d) {
    const std::string bytes = relay->Forwarded(d);
    for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes)
      if (bytes.compare(at, kRecordBytes, RecordOf("~HELD")) == 0) return true;
    return false;
  }
  std::string SentSinceRestore() { return relay->Forwarded(SenderWay()).substr(sentBefore); }
  std::string ReceivedSinceRestore() { return relay->Forwarded(ReceiverWay()).substr(receivedBefore); }

  // The sender's player restores the saved game through the archive browser.
  bool RestoreThroughTheBrowser() { return e2e::RestoreThroughTheBrowser(driver, Sender(), kSavedName); }

  ModalDriver driver;
  std::unique_ptr<LinkedPair> pair;
  std::unique_ptr<ThreadRelay> relay;
  const std::vector<PositionSnapshot> history = RandomHistory(kPositions);
  std::string senderPath;
  std::string saved;  // the saved file's bytes before the restore
  std::size_t sentBefore = 0, receivedBefore = 0;
};

int PointOn(TavikApp& app, int x, int y) { return StoneValue(app.Logic().game.Board().At(x, y)); }

TEST_P(StreamRestore, TheHistoryStreamsAndOneAcknowledgementAnswersIt) {
  ASSERT_TRUE(RestoreThroughTheBrowser());
  TavikApp& sender = Sender();
  TavikApp& receiver = Receiver();
  ASSERT_TRUE(test::WaitUntil([&] {
    return !sender.Logic().network.InTransfer() && !receiver.Logic().network.InTransfer() &&
           receiver.Logic().game.History().Size() == kPositions;
  }));
  Settle();
  const std::uint64_t checksum = HistoryChecksum(history.data(), history.size());
  // On the wire: the count, the start, every position and the end; and back
  // one acknowledgement and nothing else, so no "." at all.
  EXPECT_EQ(SentSinceRestore(), RecordOf("~FAST 300") + RecordOf("+019") + Bytes(history) + "=");
  EXPECT_EQ(ReceivedSinceRestore(),
            RecordOf(WriteRecord(Ack{.count = 300, .checksum = checksum})));
  for (TavikApp* app : {&sender, &receiver}) {
    EXPECT_EQ(app->Logic().game.History().Positions(), history);
    EXPECT_EQ(app->Logic().game.Board().Size(), 19);
    EXPECT_TRUE(IsLinked(*app));
  }
  for (int x = 0; x < 19; ++x)
    for (int y = 0; y < 19; ++y) ASSERT_EQ(PointOn(sender, x, y), PointOn(receiver, x, y)) << x << "," << y;
  // 300 positions with black restoring: black's turn.
  EXPECT_TRUE(sender.Logic().match.MyTurn());
  EXPECT_FALSE(receiver.Logic().match.MyTurn());
  EXPECT_EQ(ColourByte(receiver.Logic().match.LocalColour()), 1);
  // The receiver's new file holds every record; the sender's is the one it
  // restored, as it was.
  const std::string receiverFile = receiver.Logic().recorder.CurrentArchiveName();
  ASSERT_FALSE(receiverFile.empty());
  SavedGame got;
  std::string reason;
  const std::string bytes = FileBytes((std::filesystem::path(ReceiverDirectory()) / receiverFile).string());
  ASSERT_TRUE(ParseSavedGame(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), got, reason)) << reason;
  EXPECT_EQ(got.history, history);
  EXPECT_EQ(got.header.LocalColour, 1);
  EXPECT_EQ(got.header.BoardSize, 19);
  EXPECT_EQ(sender.Logic().recorder.CurrentArchiveName(), kSavedName);
  EXPECT_EQ(FileBytes(senderPath), saved);
}

struct Cut {
  const char* where;
  bool onSenderWay;  // otherwise on the receiver's
  std::size_t after;  // bytes of that way since the restore began
};

class StreamRestoreCut : public StreamRestore {
 protected:
  void ExpectIdleAndFree(TavikApp& app, const char* side, const Cut& cut) {
    EXPECT_TRUE(IsIdle(app)) << side << ", " << cut.where;
    EXPECT_FALSE(app.Logic().network.InTransfer()) << side << ", " << cut.where;
    EXPECT_EQ(app.Logic().game.Board().Size(), 0) << side << ", " << cut.where;
    EXPECT_FALSE(app.WaitDialog().isVisible()) << side << ", " << cut.where;
    EXPECT_TRUE(app.Window().isEnabled()) << side << ", " << cut.where;
  }
};

TEST_P(StreamRestoreCut, ALinkCutAnywhereInTheStreamLeavesBothIdleWithTheFileIntact) {
  const std::size_t snapshots = 2 * kRecordBytes;
  const std::vector<Cut> cuts = {
      {"before ~FAST", true, 0},
      {"inside ~FAST", true, 100},
      {"between ~FAST and +", true, kRecordBytes},
      {"before the first snapshot", true, snapshots},
      {"inside the first snapshot", true, snapshots + 37},
      {"after one snapshot", true, snapshots + kSnapshotBytes},
      {"inside the 151st snapshot", true, snapshots + 150 * kSnapshotBytes + 51},
      {"inside the last snapshot", true, snapshots + 299 * kSnapshotBytes + 99},
      {"before =", true, snapshots + 300 * kSnapshotBytes},
      {"before ~ACK", false, 0},
      {"inside ~ACK", false, 128},
  };
  bool first = true;
  for (const Cut& cut : cuts) {
    if (!first) {
      TearDown();
      driver.Forget();
      SetUp();
      if (HasFatalFailure()) return;
    }
    first = false;
    relay->CutAfter(cut.onSenderWay ? SenderWay() : ReceiverWay(), cut.after);
    ASSERT_TRUE(RestoreThroughTheBrowser()) << cut.where;
    ASSERT_TRUE(test::WaitUntil([&] { return relay->Cut() && IsIdle(Sender()) && IsIdle(Receiver()); })) << cut.where;
    // Any box the end opened is answered and gone.
    ASSERT_TRUE(test::WaitUntil([&] { return QApplication::activeModalWidget() == nullptr; })) << cut.where;
    Settle();
    ExpectIdleAndFree(Sender(), "sender", cut);
    ExpectIdleAndFree(Receiver(), "receiver", cut);
    EXPECT_EQ(FileBytes(senderPath), saved) << cut.where;
    // What crossed stops where the cut was made.
    const std::string crossed = cut.onSenderWay ? SentSinceRestore() : ReceivedSinceRestore();
    EXPECT_EQ(crossed.size(), cut.after) << cut.where;
  }
}

std::string RoleName(const ::testing::TestParamInfo<Restorer>& info) {
  return info.param == Restorer::Server ? "ServerRestores" : "ClientRestores";
}

INSTANTIATE_TEST_SUITE_P(BothRoles, StreamRestore, ::testing::Values(Restorer::Server, Restorer::Client), RoleName);
INSTANTIATE_TEST_SUITE_P(BothRoles, StreamRestoreCut, ::testing::Values(Restorer::Server, Restorer::Client), RoleName);

}  // namespace
}  // namespace tavik::e2e
