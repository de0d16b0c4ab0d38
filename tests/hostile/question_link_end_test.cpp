// A peer that makes the program ask its player something about the game on
// the link (or waits while the player asks it) and then closes the
// connection while the question is open. The question goes with the link:
// it closes by itself, the window shows the link's end, and a player who
// would have said "Tak" to it is never asked to. Every question about the
// link, in both roles.

#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e_script.h"
#include "network_attacks.h"
#include "platform/qt_notices.h"
#include "ui/tforma.h"

namespace tavik::test {
namespace {

const std::string kAnnouncement = "~TAVIK 1 0123456789abcdef resign takeback resume2 fastrestore";
// A copy that speaks every extension but the resume: the program asks its
// own player whether to restore the held game.
const std::string kNoResume = "~TAVIK 1 fedcba9876543210 resign takeback fastrestore";

// The peer announces itself, the program answers that it holds nothing, and
// the peer moves at (2, 2): the program is to move.
::testing::AssertionResult AnnouncedAndPeerMoved(ProgramUnderAttack& program, RawPeer& peer,
                                                 const std::string& announcement) {
  const ::testing::AssertionResult told = AnnouncedAndNothingHeld(peer, announcement);
  if (!told) return told;
  Program& logic = program.Logic();
  const std::size_t h = logic.game.History().Size();
  if (!peer.SendRecord("*CC")) return ::testing::AssertionFailure() << "the move did not go out";
  if (!e2e::WaitUntil([&] { return logic.match.MyTurn() && logic.game.History().Size() == h + 1; }, 30000))
    return ::testing::AssertionFailure() << "the move was not taken";
  return ::testing::AssertionSuccess();
}

// The program holds the game of a link that broke and is linked again, in
// the same role, to second; second has not announced itself yet. On the
// first link the peer announced and moved at (2, 2), then reset the
// connection.
std::unique_ptr<ProgramUnderAttack> LinkAgainOnAHeldGame(Role role, RawPeer& listener, RawPeer& first,
                                                        RawPeer& second) {
  std::unique_ptr<ProgramUnderAttack> program = LinkInRole(role, listener, first);
  if (program == nullptr || !AnnouncedAndPeerMoved(*program, first, kAnnouncement)) return nullptr;
  first.Reset();
  TavikApp& app = program->App();
  Program& logic = program->Logic();
  if (!e2e::WaitUntil([&] { return e2e::IsIdle(app); }, 30000) || logic.resume.HeldFile().empty()) return nullptr;
  if (role == Role::Client) return program->LinkAsClient(listener, second) ? std::move(program) : nullptr;
  const bool accepting = e2e::WaitUntil(
      [&] {
        if (!logic.link.ServerAccepting()) app.Window().Oczenapo->trigger();
        return logic.link.ServerAccepting();
      },
      30000);
  return accepting && program->Link(second) ? std::move(program) : nullptr;
}

struct Question {
  const char* what;
  const char* caption;  // the question's caption, UTF-8
  // Links the program to peer in the role and brings the game to where the
  // question comes; null when that failed.
  std::function<std::unique_ptr<ProgramUnderAttack>(Role, RawPeer& listener, RawPeer& peer, RawPeer& spare)> link;
  // Makes the program ask: a record of the peer's, or the player's command
  // (which returns only once the question has closed).
  std::function<bool(ProgramUnderAttack&, RawPeer&)> ask;
};

TEST(HostileQuestions, APeerThatLeavesWhileAQuestionIsOpenClosesIt) {
  const auto linkedAndMoved = [](Role role, RawPeer& listener, RawPeer& peer, RawPeer&) {
    std::unique_ptr<ProgramUnderAttack> program = LinkInRole(role, listener, peer);
    return program != nullptr && AnnouncedAndPeerMoved(*program, peer, kAnnouncement) ? std::move(program) : nullptr;
  };
  const auto trigger = [](QAction* TForma::*action) {
    return [action](ProgramUnderAttack& program, RawPeer&) {
      (program.App().Window().*action)->trigger();
      return true;
    };
  };
  const std::vector<Question> questions = {
      {"the peer asks to take back its move", "Cofnij ruch", linkedAndMoved,
       [](ProgramUnderAttack& program, RawPeer& peer) {
         return peer.SendRecord("~UNDO " + std::to_string(program.Logic().game.History().Size()));
       }},
      {"the peer asks to take back its pass", "Cofnij ruch",
       [](Role role, RawPeer& listener, RawPeer& peer, RawPeer&) -> std::unique_ptr<ProgramUnderAttack> {
         std::unique_ptr<ProgramUnderAttack> program = LinkInRole(role, listener, peer);
         if (program == nullptr || !AnnouncedAndNothingHeld(peer, kAnnouncement) || !peer.SendRecord("*"))
           return nullptr;
         // The pass notice is read at once; the program is then to move.
         Program& logic = program->Logic();
         return e2e::WaitUntil([&] { return logic.match.MyTurn() && !logic.match.ShowingOpponentPass(); }, 30000)
                    ? std::move(program)
                    : nullptr;
       },
       [](ProgramUnderAttack& program, RawPeer& peer) {
         return peer.SendRecord("~UNDO " + std::to_string(program.Logic().game.History().Size()));
       }},
      {"the held game, asked of a peer that does not resume", "Przerwana gra",
       [](Role role, RawPeer& listener, RawPeer& peer, RawPeer& first) {
         return LinkAgainOnAHeldGame(role, listener, first, peer);
       },
       [](ProgramUnderAttack& program, RawPeer& peer) {
         if (!peer.SendRecord(kNoResume)) return false;
         // The waiting program plays white: it is asked on its first turn,
         // after the peer's first move.
         if (ColourByte(program.Logic().match.LocalColour()) == 0) return true;
         return e2e::WaitUntil([&] { return program.Logic().resume.OfferAwaitsTurn(); }, 30000) &&
                peer.SendRecord("*CC");
       }},
      {"the player's resignation", "Poddaj grę", linkedAndMoved,
       [](ProgramUnderAttack& program, RawPeer&) {
         // The item is enabled as its menu opens.
         TForma& window = program.App().Window();
         QMenu* gra = window.findChild<QMenu*>(QStringLiteral("Gra"));
         if (gra == nullptr) return false;
         emit gra->aboutToShow();
         if (!window.Poddaj->isEnabled()) return false;
         window.Poddaj->trigger();
         return true;
       }},
      {"the player's new game", "Nowa gra", linkedAndMoved, trigger(&TForma::N13x131)},
      {"the player's Rozłącz", "Rozłącz", linkedAndMoved, trigger(&TForma::Rozcz)},
  };
  for (const Question& q : questions) {
    for (const Role role : {Role::Server, Role::Client}) {
      SCOPED_TRACE(RoleName(role));
      SCOPED_TRACE(q.what);
      RawPeer listener, peer, spare;
      const std::unique_ptr<ProgramUnderAttack> program = q.link(role, listener, peer, spare);
      ASSERT_NE(program, nullptr);
      TavikApp& app = program->App();
      TForma& window = app.Window();
      e2e::ModalDriver& driver = program->Driver();
      driver.Forget();

      // The player reads slowly: the question waits for them until the link
      // has ended under it, and then they say "Tak".
      bool openOverIdle = false;
      driver.SetAnswer(true);
      driver.Hold(
          &window, e2e::ModalKind::Question,
          [&] {
            if (e2e::IsIdle(app)) openOverIdle = true;
            return openOverIdle;
          },
          60000);
      const QString caption = QString::fromUtf8(q.caption);
      e2e::Script script;
      script.Then(
          [&] {
            const QMessageBox* box = app.Notices().OpenBox();
            return box != nullptr && box->windowTitle() == caption;
          },
          [&] { peer.Close(); });
      ASSERT_TRUE(q.ask(*program, peer));
      ASSERT_TRUE(e2e::WaitUntil(
          [&] { return script.Done() && e2e::IsIdle(app) && app.Notices().OpenBox() == nullptr; }, 90000))
          << "the question never opened, or the link never ended";
      e2e::Settle();

      EXPECT_FALSE(openOverIdle) << "the question stayed open over the idle window";
      for (const e2e::AnsweredWindow& a : driver.Answered()) {
        if (a.kind == e2e::ModalKind::HostPrompt) continue;
        ADD_FAILURE() << "a box was left for the player: " << a.caption.toStdString() << " / " << a.text.toStdString();
      }
      EXPECT_TRUE(window.StatusPanel[1]->text().startsWith(QStringLiteral("Rozłączono")))
          << window.StatusPanel[1]->text().toStdString();
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_TRUE(window.isEnabled());
      EXPECT_FALSE(window.Paniel->isVisible()) << "the side panel is shown";
      EXPECT_EQ(program->Logic().game.Board().Size(), 0);
      EXPECT_FALSE(program->Logic().recorder.HasCurrentArchive());
      EXPECT_FALSE(program->Logic().network.InTransfer());
      EXPECT_TRUE(window.Poczz->isEnabled());
      EXPECT_FALSE(window.Rozcz->isEnabled());
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tavik::test
