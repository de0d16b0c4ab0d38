// The opponent's pass notice left open over a whole program: the records that
// come meanwhile are read at once, under the rules of the opponent's spent
// turn, and the pass itself is counted only when the notice closes, on the
// link it was shown on.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <string>

#include "text/cp1250.h"
#include "whole_program.h"
#include "wire/codec.h"

namespace tavik::test {
namespace {

const std::string kPassCaption = Cp1250("Przeciwnik pasuje");

// The program waits and takes a caller: it plays white, the peer black and
// to move. Every box that takes a continuation stays open until closed.
class PendingPass : public ::testing::Test, public WholeProgram {
 protected:
  void SetUp() override {
    notices.holdOpen = true;
    Build();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    LinkUp(1);
  }
  void TearDown() override { Release(); }

  void LinkUp(std::uint64_t id) {
    conn_ = std::make_unique<FakeConnection>(id, "192.168.100.200", "gracz.example");
    program->ToggleWaiting();
    server.open[id] = conn_.get();
    program->network.OnCallerAccepted(*conn_);
  }
  void PeerLeaves() { program->network.OnCallerClosed(*conn_); }
  void Receive(const std::string& bytes) {
    conn_->Arrive(bytes);
    program->network.OnCallerData(*conn_);
  }
  static std::string Record(const Message& m) { return RecordBytes(WriteRecord(m)); }
  std::string Chat() const { return window->Memo->toPlainText().toStdString(); }
  std::size_t PassNoticesOpen() const {
    std::size_t n = 0;
    for (const FakeNotices::PendingBox& box : notices.pending) n += box.caption == kPassCaption ? 1 : 0;
    return n;
  }

  std::unique_ptr<FakeConnection> conn_;
};

TEST_F(PendingPass, ChatIsShownAtOnceAndThePassCountsWhenTheNoticeCloses) {
  Receive(Record(Pass{}) + Record(tavik::Chat{"hej"}));
  ASSERT_EQ(PassNoticesOpen(), 1u);
  // The line came after the pass, in the same arrival, and stands already.
  EXPECT_NE(Chat().find("Przeciwnik> hej"), std::string::npos) << Chat();
  EXPECT_TRUE(program->match.ShowingOpponentPass());
  EXPECT_EQ(program->game.History().Passes(), 0);
  EXPECT_TRUE(program->game.History().Empty());
  EXPECT_FALSE(program->match.MyTurn());
  EXPECT_FALSE(window->czJa->isChecked());

  notices.CloseOldest();
  EXPECT_FALSE(program->match.ShowingOpponentPass());
  EXPECT_EQ(program->game.History().Passes(), 1);
  EXPECT_EQ(program->game.History().Size(), 1u);
  EXPECT_TRUE(program->match.MyTurn());
  EXPECT_TRUE(window->czJa->isChecked());
  EXPECT_TRUE(notices.pending.empty());
}

TEST_F(PendingPass, TheOpponentsTurnsDuringItsPendingPassAreIgnored) {
  Receive(Record(Pass{}));
  ASSERT_EQ(PassNoticesOpen(), 1u);
  // Another pass, a move and a new game: the opponent's turn is spent. The
  // chat line after them shows that they were read.
  Receive(Record(Pass{}) + Record(Move{4, 4}) + Record(NewGame{13}) + Record(tavik::Chat{"dalej"}));
  EXPECT_NE(Chat().find("Przeciwnik> dalej"), std::string::npos) << Chat();
  EXPECT_EQ(PassNoticesOpen(), 1u) << "a second notice opened";
  EXPECT_EQ(notices.notices.size(), 1u);
  EXPECT_EQ(program->game.Board().Size(), 9);
  EXPECT_EQ(program->game.Board().At(4, 4), Stone::Empty);
  EXPECT_TRUE(program->game.History().Empty());
  EXPECT_FALSE(program->match.MyTurn());

  // Closed, the one pass counts, once.
  notices.CloseOldest();
  EXPECT_EQ(program->game.History().Passes(), 1);
  EXPECT_EQ(program->game.History().Size(), 1u);
  EXPECT_EQ(program->game.Board().Size(), 9);
  EXPECT_TRUE(program->match.MyTurn());
  EXPECT_EQ(summary->summariesShown, 0);
}

TEST_F(PendingPass, ALinkThatEndsWhileThePassIsPendingCountsNoPass) {
  Receive(Record(Pass{}));
  ASSERT_EQ(PassNoticesOpen(), 1u);
  PeerLeaves();
  // The link's end closed the notice, and nothing of the pass was counted.
  EXPECT_TRUE(notices.pending.empty());
  EXPECT_EQ(program->link.State(), kIdleLink);
  EXPECT_EQ(program->game.History().Passes(), 0);
  EXPECT_TRUE(program->game.History().Empty());
  EXPECT_FALSE(program->match.ShowingOpponentPass());
  EXPECT_FALSE(window->czJa->isChecked());
  EXPECT_FALSE(window->czOn->isChecked());

  // The next link is not held up by the old notice: black's move is taken.
  LinkUp(2);
  Receive(Record(Move{4, 4}));
  EXPECT_EQ(program->game.Board().At(4, 4), Stone::Black);
  EXPECT_TRUE(program->match.MyTurn());
}

}  // namespace
}  // namespace tavik::test
