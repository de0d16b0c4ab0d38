// Histories of passes alone on the empty board, moved across by the common
// transfer between the whole program and a peer that speaks the described
// protocol only, in both directions and in both roles of the link. After
// each, both ends must agree on the passes that ended it, and so on whether
// the game has ended and who moves: the side to move plays and the other
// takes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "archive/header.h"
#include "browser_restore.h"
#include "described_peer.h"
#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "long_game.h"
#include "temp_dir.h"
#include "ui/tfarch.h"
#include "ui/tfczek.h"
#include "ui/tforma.h"

namespace tavik::e2e {
namespace {

enum class Link { ProgramWaits, ProgramCalls };
enum class Sender { Program, Peer };

// The archive file of a 9 x 9 game of `entries` passes on the empty board,
// saved by the player of colour: the header and that many empty positions.
std::string AllPassFile(std::size_t entries, std::uint8_t colour) {
  return SavedGameBytes(std::vector<PositionSnapshot>(entries), colour, 9);
}

class AllPassHistories : public ::testing::TestWithParam<std::tuple<Link, Sender>> {
 protected:
  Link LinkRole() const { return std::get<0>(GetParam()); }
  Sender TransferSender() const { return std::get<1>(GetParam()); }

  // A fresh program and peer, linked in the test's roles.
  ::testing::AssertionResult LinkUp() {
    peer = std::make_unique<DescribedPeer>();
    dir = std::make_unique<test::TempDir>();
    if (!dir->Ok()) return ::testing::AssertionFailure() << "no directory";
    std::uint16_t peerPort = 997;
    if (LinkRole() == Link::ProgramCalls && (peerPort = peer->Listen()) == 0)
      return ::testing::AssertionFailure() << "the peer cannot listen";
    app = std::make_unique<TavikApp>(AppSettings{0, peerPort, dir->Path()});
    app->Window().show();
    if (LinkRole() == Link::ProgramWaits) {
      app->Window().Oczenapo->trigger();
      if (app->ListeningPort() == 0) return ::testing::AssertionFailure() << "the program does not listen";
      if (!peer->Call(app->ListeningPort())) return ::testing::AssertionFailure() << "no greeting";
    } else {
      driver.SetHost(QStringLiteral("127.0.0.1"));
      app->Window().Poczz->trigger();
      if (!peer->AcceptAndGreet()) return ::testing::AssertionFailure() << "the program did not call";
    }
    if (const std::string fault = peer->TakeAnnouncementFault(); !fault.empty())
      return ::testing::AssertionFailure() << "announcement: " << fault;
    if (!WaitUntil([&] { return IsLinked(*app); })) return ::testing::AssertionFailure() << "not linked";
    peer->colour = LinkRole() == Link::ProgramWaits ? 0 : 1;
    return ::testing::AssertionSuccess();
  }

  // The first move of the fresh game, by black: whichever side calls.
  ::testing::AssertionResult BlackMoves() {
    if (LinkRole() == Link::ProgramWaits) {
      peer->Move(2, 2);
      if (!WaitUntil([&] { return app->Logic().match.MyTurn(); }))
        return ::testing::AssertionFailure() << "the program never took black's move";
      return ::testing::AssertionSuccess();
    }
    QTest::mouseClick(app->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(app->Window(), 2, 2));
    if (peer->TakeRecord() != "*CC") return ::testing::AssertionFailure() << "black's move did not come";
    return ::testing::AssertionSuccess();
  }

  bool RestoreThroughTheBrowser(const std::string& name) { return e2e::RestoreThroughTheBrowser(driver, *app, name); }

  void TearDown() override {
    if (peer) peer->Close();
    app.reset();
    peer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir.reset();
  }

  ModalDriver driver;
  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<TavikApp> app;
  std::unique_ptr<DescribedPeer> peer;
};

TEST_P(AllPassHistories, BothEndsCountThePassesAlikeAndTheSideToMovePlays) {
  struct Count {
    std::size_t entries;
    int passes;
  };
  // One entry is the game's first pass; after it, every entry before the
  // last that repeats it.
  const Count counts[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}};
  for (const Count& count : counts) {
    // The colour of the side that restores: each count is played once with
    // the program to move after the transfer and once with the peer.
    for (const std::uint8_t senderColour : {std::uint8_t{0}, std::uint8_t{1}}) {
      const std::string what = std::to_string(count.entries) + " entries, the sender playing " +
                               (senderColour == 0 ? "black" : "white");
      SCOPED_TRACE(what);
      driver.Forget();
      ASSERT_TRUE(LinkUp());
      const std::vector<PositionSnapshot> history(count.entries, PositionSnapshot{});
      if (TransferSender() == Sender::Program) {
        // The restorer must be on its turn: the waiting side's comes after
        // black's first move.
        if (LinkRole() == Link::ProgramWaits) {
          ASSERT_TRUE(BlackMoves());
        }
        const std::string name = "4000001.tvk";
        std::ofstream(std::filesystem::path(dir->Path()) / name, std::ios::binary)
            << AllPassFile(count.entries, senderColour);
        ASSERT_EQ(std::filesystem::file_size(std::filesystem::path(dir->Path()) / name),
                  32 + 100 * count.entries);
        peer->Forget();
        ASSERT_TRUE(RestoreThroughTheBrowser(name));
        ASSERT_EQ(peer->TakeRecord(), QByteArray("+") + char('0' + senderColour) + "9");
        ASSERT_TRUE(peer->ReceiveTransfer(senderColour));
        EXPECT_EQ(peer->history, history);
        // Byte for byte: the start record, each snapshot, "=", and from the
        // peer a "." for each and one more.
        EXPECT_EQ(peer->Seen(), RecordOf(std::string("+") + char('0' + senderColour) + "9") +
                                    QByteArray(static_cast<qsizetype>(count.entries * kSnapshotBytes), '\0') + "=");
        EXPECT_EQ(peer->Written(), QByteArray(static_cast<qsizetype>(count.entries + 1), '.'));
      } else {
        // The peer restores on its turn: the waiting side's comes after the
        // program's first move.
        if (LinkRole() == Link::ProgramCalls) {
          ASSERT_TRUE(BlackMoves());
        }
        peer->Forget();
        ASSERT_TRUE(peer->SendTransfer(senderColour, 9, history));
        EXPECT_EQ(peer->Seen(), QByteArray(static_cast<qsizetype>(count.entries + 1), '.'));
        EXPECT_EQ(peer->Written(), RecordOf(std::string("+") + char('0' + senderColour) + "9") +
                                       QByteArray(static_cast<qsizetype>(count.entries * kSnapshotBytes), '\0') +
                                       "=");
      }
      Program& program = app->Logic();
      ASSERT_TRUE(WaitUntil([&] { return !program.network.InTransfer() && program.game.History().Size() == count.entries; }));
      // The player closes "Przesyłanie zakończone" rather than wait for it
      // to go by itself.
      if (app->WaitDialog().isVisible()) app->WaitDialog().close();
      ASSERT_TRUE(WaitUntil([&] { return !app->WaitDialog().isVisible() && app->Window().isEnabled(); }));
      // Both ends count as the peer's rule says.
      EXPECT_EQ(peer->passes, count.passes);
      EXPECT_EQ(program.game.History().Passes(), count.passes);
      EXPECT_EQ(program.match.GameEnded(), peer->Ended());
      EXPECT_EQ(ColourByte(program.match.LocalColour()), 1 - peer->colour);
      const bool ended = count.passes >= 2;
      EXPECT_EQ(program.match.GameEnded(), ended);
      EXPECT_EQ(app->Window().StatusPanel[1]->text().startsWith(QStringLiteral("Koniec gry: remis")), ended)
          << app->Window().StatusPanel[1]->text().toStdString();
      if (ended) {
        // Nobody is to move: the program's pass is refused without a record.
        EXPECT_FALSE(app->Window().czJa->isChecked());
        EXPECT_FALSE(app->Window().czOn->isChecked());
        app->Window().Pasuj1->trigger();
        Settle();
        EXPECT_EQ(peer->Waiting(), 0);
        EXPECT_EQ(program.game.History().Size(), count.entries);
      } else {
        EXPECT_EQ(program.match.MyTurn(), !peer->MyTurn());
        EXPECT_EQ(app->Window().czJa->isChecked(), program.match.MyTurn());
        if (peer->MyTurn()) {
          // The peer moves, and the program takes the stone.
          peer->Move(4, 4);
          ASSERT_TRUE(WaitUntil([&] { return program.game.History().Size() == count.entries + 1; }));
          EXPECT_EQ(StoneValue(program.game.Board().At(4, 4)), peer->colour + 1);
          EXPECT_TRUE(program.match.MyTurn());
          EXPECT_EQ(program.game.History().Passes(), 0);
          EXPECT_FALSE(program.match.GameEnded());
          QTest::mouseClick(app->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(app->Window(), 6, 6));
          EXPECT_EQ(peer->TakeRecord(), QByteArray("*GG"));
        } else {
          // The program passes: one more pass ends the game on both ends.
          app->Window().Pasuj1->trigger();
          EXPECT_EQ(peer->TakeRecord(), QByteArray("*"));
          peer->CountPass();
          EXPECT_TRUE(peer->Ended());
          ASSERT_TRUE(WaitUntil([&] { return program.match.GameEnded(); }));
          EXPECT_EQ(program.game.History().Passes(), count.passes + 1);
          // The summary opened without waiting; the driver closes it.
          EXPECT_TRUE(WaitUntil([&] { return !driver.AnsweredFor(&app->Window(), ModalKind::Summary).empty(); }));
          EXPECT_EQ(driver.AnsweredFor(&app->Window(), ModalKind::Summary).size(), 1u);
        }
      }
      Settle();
      EXPECT_EQ(peer->Waiting(), 0) << "more came than the game's records";
      if (count.entries == 2) {
        // What the peer saw and wrote, from the restore on, for the record.
        std::string transcript;
        for (const std::string& unit : peer->Transcript()) transcript += (transcript.empty() ? "" : " | ") + unit;
        RecordProperty("colour" + std::to_string(senderColour), transcript);
      }
      // Only the refused pass of an ended game opens a box.
      const std::vector<AnsweredWindow> boxes = driver.AnsweredFor(&app->Window(), ModalKind::MessageBox);
      ASSERT_EQ(boxes.size(), ended ? 1u : 0u);
      if (ended) {
        EXPECT_EQ(boxes[0].text, QStringLiteral("Nie możesz pasować. Gra jest skończona."));
      }
      TearDown();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, AllPassHistories,
                         ::testing::Combine(::testing::Values(Link::ProgramWaits, Link::ProgramCalls),
                                            ::testing::Values(Sender::Program, Sender::Peer)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Link::ProgramWaits ? "ProgramWaits"
                                                                                             : "ProgramCalls") +
                                  (std::get<1>(info.param) == Sender::Program ? "AndRestores" : "AndReceives");
                         });

}  // namespace
}  // namespace tavik::e2e
