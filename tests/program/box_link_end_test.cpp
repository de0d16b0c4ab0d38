// A link that ends while one of the program's modal boxes is open. A box
// that waits runs a nested event loop, in which the peer's close (or this
// side's own "Rozłącz") is handled; a box left open lets the step return and
// the close come afterwards. Either way, when the box closes, what follows it
// must find its link gone and stop. The whole program runs with its real main
// window, summary dialog and wait dialog; the link, the boxes and the archive
// directory are stand-ins, so that the link can end while a box is "open".

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "fake_browser.h"
#include "resume_proof.h"
#include "text/cp1250.h"
#include "whole_program.h"
#include "wire/codec.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

enum class Role { Server, Client };
// How the link ends while the box is open: the peer leaves, or this side
// chooses "Rozłącz" (for the wait dialog: its close box, which does the same).
enum class Way { PeerLeaves, Rozlacz };

// A saved 9 x 9 game of one black stone, recorded by black.
std::vector<std::uint8_t> SavedGame() {
  const HeaderBytes h = EncodeHeader({OleDateFromLocalTime({2024, 3, 4, 5, 6, 7, 0}), "10.1.1.1", 0, 9});
  std::vector<std::uint8_t> bytes(h.begin(), h.end());
  Grid<std::uint8_t> g;
  g.Resize(9);
  g.Fill(0);
  g.At(2, 2) = 1;
  PositionSnapshot s{};
  PackBoard(g, s);
  bytes.insert(bytes.end(), s.begin(), s.end());
  return bytes;
}

std::string OneStoneSnapshot() {
  Grid<std::uint8_t> g;
  g.Resize(9);
  g.Fill(0);
  g.At(0, 0) = 1;
  PositionSnapshot s{};
  PackBoard(g, s);
  return std::string(s.begin(), s.end());
}

const char* const kSavedFile = "1234567.tvk";
const char* const kBrokenFile = "7654321.tvk";

// One whole program on one side of a faked link.
class Side : public WholeProgram {
 public:
  Side(Role role, Way way) : role_(role), way_(way) {
    storage.failAppend = [this](int) { return failWrites; };
    storage.files[kSavedFile].bytes = SavedGame();
    storage.files[kBrokenFile].bytes = std::vector<std::uint8_t>(40, 7);
    Build(&browser);
    czek->closeRequested = [this] { return program->transfer.DialogCloseRequested(); };
    // The boxes left open stay open until AnswerOpenBoxes.
    notices.holdOpen = true;
    notices.whileOpen = [this](const std::string& box) { Opened(box); };
    notices.whileAsked = [this] { Opened("question " + notices.asked.back()); };
    summary->whileOpen = [this] { Opened("summary"); };
    browser.whileOpen = [this] { Opened("browser"); };
    window->show();
    exposed = QTest::qWaitForWindowExposed(window.get());
  }
  // The program goes before the browser it was given.
  ~Side() { Release(); }

  bool IsServer() const { return role_ == Role::Server; }

  // The waiting side takes the caller; the connecting side gets the greeting.
  void LinkUp() {
    if (IsServer()) {
      serverConn_ = std::make_unique<FakeConnection>(1, "192.168.100.200", "gracz.example");
      program->ToggleWaiting();
      server.open[1] = serverConn_.get();
      program->network.OnCallerAccepted(*serverConn_);
    } else {
      program->ConnectToHost();
      Receive(std::string(kGreetingText));
    }
  }
  FakeConnection& Conn() { return IsServer() ? *serverConn_ : clients.created.back()->conn; }
  void Receive(const std::string& text) { ReceiveBytes(RecordBytes(text)); }
  void ReceiveBytes(const std::string& bytes) {
    Conn().Arrive(bytes);
    if (IsServer()) program->network.OnCallerData(*serverConn_);
    else program->network.OnServerData();
    if (answerAfterReceiving) AnswerOpenBoxes();
  }

  // The player answers the boxes left open, oldest first (OK, or the usual
  // answer to a question), except the one the link is to end in: the link
  // ends while that one is open.
  void AnswerOpenBoxes() {
    while (!notices.pending.empty()) {
      const FakeNotices::PendingBox& box = notices.pending.front();
      const std::string shown = box.question ? "question " + box.box : box.box;
      if (!linkEnded && !target_.empty() && shown.rfind(target_, 0) == 0) {
        target_.clear();
        EndLink();
        continue;  // the end closed it, or it is answered next
      }
      notices.CloseOldest(notices.answer);
    }
  }

  // Stones in turn from black's first move: this side clicks its own, the
  // opponent's arrive.
  void Play(const std::vector<Point>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const bool black = i % 2 == 0;
      if (black == !IsServer()) {
        Click(moves[i].x, moves[i].y);
      } else {
        Receive(WriteRecord(Move{moves[i].x, moves[i].y}));
      }
    }
  }
  // The peer announces itself as a copy speaking the given extensions.
  void Announce(FeatureSet features = kAllFeatures) { Receive(WriteRecord(Announcement{.nonce = 0x1111, .features = features})); }
  // Brings a fresh game to this side's turn, the peer's move the last.
  void PeerMovedLast() {
    if (IsServer()) Play({{8, 8}});
    else Play({{4, 4}, {8, 8}});
  }
  // The peer drops the link before the step, and a new one comes up: the
  // game of the old one is held.
  void LinkAgain() {
    if (IsServer()) program->network.OnCallerClosed(*serverConn_);
    else program->network.OnServerClosed();
    LinkUp();
  }
  // Brings a fresh game to the peer's turn, this side's move the last.
  void OwnMoveLast() {
    if (IsServer()) Play({{8, 8}, {4, 4}});
    else Play({{4, 4}});
  }
  // The peer, whose turn it is in the held game, asks to go on with it.
  void PeerAsksToResume() {
    ResumeAsk ask;
    ask.id = oldNonces_.Id();
    ask.count = static_cast<std::uint32_t>(IsServer() ? 2 : 1);
    Receive(WriteRecord(ask));
  }
  // The nonces of the link of now, kept for a later link to prove it.
  void KeepNonces() { oldNonces_ = *program->extensions.Nonces(); }
  // The peer proves it was on the link whose nonces were kept, as a copy
  // that was does; the program then tells what it holds.
  void ProveTheBrokenLink() {
    const LinkNonces now = *program->extensions.Nonces();
    Receive(test::ResumeProof(oldNonces_.own, oldNonces_.peer, !IsServer(), now.peer, now.own));
  }
  // The peer's "~HELD" that matches what this side told on this link, or
  // empty when it told nothing.
  std::string MatchingHeld() {
    const std::string& w = Conn().written;
    std::string held;
    for (std::size_t at = 0; at + kRecordBytes <= w.size(); at += kRecordBytes) {
      MessageRecord r{};
      std::copy(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at + kRecordBytes), r.begin());
      const Message m = ReadRecord(r);
      if (!std::holds_alternative<Held>(m)) continue;
      Held e = std::get<Held>(m);
      if (e.game) e.game->colour = Opponent(e.game->colour);
      held = WriteRecord(e);
    }
    return held;
  }

  // Brings a fresh game to this side's turn, or to the opponent's.
  void ToOwnTurn() {
    if (IsServer()) Play({{8, 8}});
  }
  void ToOpponentsTurn() {
    if (!IsServer()) Play({{8, 8}});
  }
  // Both pass, this side first.
  void EndGame() {
    ToOwnTurn();
    window->Pasuj1->trigger();
    Receive("*");
  }

  // The next box whose text begins with target ends the link while it is open.
  void EndLinkIn(const std::string& target) { target_ = target; }

  // Ends the link, by the peer leaving or by this side's own "Rozłącz" (from
  // the wait dialog: its close box), with the component's report of the close.
  void EndLink(bool fromWaitDialog = false) {
    linkEnded = true;
    sentAtEnd = Conn().written.size();
    if (way_ == Way::Rozlacz) {
      const int closes = Conn().closes;
      // The question "Rozłącz" asks is the way the link ends here.
      rozlaczing_ = true;
      if (fromWaitDialog) czek->close();
      else program->Disconnect();
      // Its question left open is answered "Tak".
      for (std::size_t i = 0; i < notices.pending.size(); ++i) {
        if (notices.pending[i].question && notices.pending[i].caption == Cp1250("Rozłącz")) {
          notices.Close(i, true);
          break;
        }
      }
      rozlaczing_ = false;
      if (Conn().closes == closes) ADD_FAILURE() << "Rozłącz closed nothing";
    }
    if (IsServer()) program->network.OnCallerClosed(*serverConn_);
    else program->network.OnServerClosed();
    shownAtEnd_ = notices.shown.size();
    askedAtEnd_ = notices.asked.size();
  }

  void Opened(const std::string& box) {
    if (rozlaczing_) return;
    if (linkEnded) {
      openedAfterEnd.push_back(box);
      return;
    }
    if (target_.empty() || box.rfind(target_, 0) != 0) return;
    target_.clear();
    EndLink();
  }

  // What a side shows once the link has ended, whichever box was open.
  void ExpectIdle() {
    EXPECT_EQ(program->link.State(), kIdleLink);
    EXPECT_FALSE(window->Paniel->isVisible()) << "the side panel is shown";
    EXPECT_FALSE(window->czJa->isChecked()) << "own turn box ticked";
    EXPECT_FALSE(window->czOn->isChecked()) << "opponent's turn box ticked";
    // Boxes and questions left open that opened after the end count too.
    for (std::size_t i = shownAtEnd_; i < notices.shown.size(); ++i) openedAfterEnd.push_back(notices.shown[i]);
    for (std::size_t i = askedAtEnd_; i < notices.asked.size(); ++i)
      openedAfterEnd.push_back("question " + notices.asked[i]);
    EXPECT_TRUE(openedAfterEnd.empty()) << "opened after the link ended: " << openedAfterEnd.front();
    EXPECT_FALSE(pods->isVisible());
    EXPECT_FALSE(czek->isVisible()) << "the wait dialog is still shown";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isEnabled()) << "the main window takes no input";
    EXPECT_EQ(Conn().written.size(), sentAtEnd) << "sent after the link ended";
    EXPECT_EQ(program->game.Board().Size(), 0);
    EXPECT_TRUE(renderer.Picture().isNull()) << "the board picture is still there";
    EXPECT_FALSE(program->recorder.HasCurrentArchive());
    EXPECT_FALSE(program->network.InTransfer());
  }

  bool failWrites = false;  // every append fails while set
  // Whether each arrival is followed by the player's answers to the boxes
  // left open; a test that answers them itself clears it.
  bool answerAfterReceiving = true;
  FakeBrowser browser;
  bool exposed = false;

  bool linkEnded = false;
  std::size_t sentAtEnd = 0;
  std::vector<std::string> openedAfterEnd;  // boxes opened once the link had ended

 private:
  Role role_;
  Way way_;
  std::string target_;
  bool rozlaczing_ = false;
  // The boxes and the questions shown when the link had ended.
  std::size_t shownAtEnd_ = 0;
  std::size_t askedAtEnd_ = 0;
  std::unique_ptr<FakeConnection> serverConn_;
  LinkNonces oldNonces_;
};

const std::string kCreateError = "error " + Cp1250("Nie można utworzyć pliku archiwum");
const std::string kWriteError = "error " + Cp1250("Błąd zapisu do pliku archiwum");

// The set-ups and steps that the tables of boxes below share.
void WithTheOpponentsMoveLast(Side& s) {
  s.LinkUp();
  s.Announce();
  s.PeerMovedLast();
}
// A game broken after the peer's move, the link made again and proved the same.
void HeldGameOfThePeersLastMove(Side& s) {
  s.LinkUp();
  s.Announce();
  s.KeepNonces();
  s.PeerMovedLast();
  s.LinkAgain();
  s.Announce();
  s.ProveTheBrokenLink();
}
// A game broken after this side's move, the peer's held game already told.
void HeldGameAskedOfTheSideThatWaits(Side& s) {
  s.LinkUp();
  s.Announce();
  s.KeepNonces();
  s.OwnMoveLast();
  s.LinkAgain();
  s.Announce();
  s.ProveTheBrokenLink();
  s.Receive(s.MatchingHeld());
}
void PeerResigns(Side& s) {
  s.Receive(WriteRecord(tavik::Resign{.game = 0, .count = static_cast<std::uint32_t>(s.program->game.History().Size())}));
}
void LinkedAgainAfterThePeersLastMove(Side& s) {
  s.LinkUp();
  s.Announce();
  s.PeerMovedLast();
  s.LinkAgain();
}
void PeerWithoutResumeAnnounces(Side& s) {
  s.Announce(kAllFeatures & ~static_cast<FeatureSet>(Feature::Resume));
  // White is asked on its first turn, after the peer's first move.
  if (s.IsServer()) s.Play({{8, 8}});
}

TEST(LinkEndsWhileABoxIsOpen, TheSideEndsIdleWithNothingLeftOpen) {
  struct Row {
    const char* box;
    std::function<void(Side&)> prepare;  // the game up to the step
    std::string target;                  // the box in which the link ends; empty: the wait dialog
    std::function<void(Side&)> step;     // what opens it
    // Only the peer can end the link: the box is a question about the
    // link, which keeps "Rozłącz" out of reach while it is open; it closes
    // by itself at the link's end.
    bool peerOnly = false;
  };
  const std::vector<Row> rows = {
      {"archive creation error at link-up", [](Side& s) { s.storage.createFailure = "Permission denied"; },
       kCreateError, [](Side& s) { s.LinkUp(); }},
      {"archive creation error at a new game chosen here",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.storage.createFailure = "Permission denied";
       },
       kCreateError, [](Side& s) { s.window->N13x131->trigger(); }},
      {"archive creation error at the opponent's new game",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.storage.createFailure = "Permission denied";
       },
       kCreateError, [](Side& s) { s.Receive("!N"); }},
      {"write error at a move here",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.failWrites = true;
       },
       kWriteError, [](Side& s) { s.Click(4, 4); }},
      {"write error at the opponent's move",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.failWrites = true;
       },
       kWriteError, [](Side& s) { s.Receive("*EE"); }},
      {"write error at a pass here",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.failWrites = true;
       },
       kWriteError, [](Side& s) { s.window->Pasuj1->trigger(); }},
      {"write error at the second pass, here",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.Receive("*");
         s.failWrites = true;
       },
       kWriteError, [](Side& s) { s.window->Pasuj1->trigger(); }},
      {"write error at the second pass, the opponent's",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.window->Pasuj1->trigger();
         s.failWrites = true;
       },
       kWriteError, [](Side& s) { s.Receive("*"); }},
      {"the opponent's pass notice",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
       },
       "notice " + Cp1250("Przeciwnik pasuje"), [](Side& s) { s.Receive("*"); }},
      {"Ko!",
       [](Side& s) {
         s.LinkUp();
         // The opponent takes this side's stone at C8 by playing B8; taking
         // back at C8 at once would repeat the position.
         if (s.IsServer()) {
           s.Play({{2, 0}, {1, 0}, {3, 1}, {0, 1}, {2, 2}, {1, 2}, {8, 8}, {2, 1}, {1, 1}});
         } else {
           s.Play({{1, 0}, {2, 0}, {0, 1}, {3, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}});
         }
       },
       "notice Ko!", [](Side& s) { s.Click(2, 1); }},
      {"the summary after the second pass here",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.Receive("*");
       },
       "summary", [](Side& s) { s.window->Pasuj1->trigger(); }},
      {"the summary after the opponent's second pass",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.window->Pasuj1->trigger();
       },
       "summary", [](Side& s) { s.Receive("*"); }},
      {"the summary again on a board click after the end",
       [](Side& s) {
         s.LinkUp();
         s.EndGame();
       },
       "summary", [](Side& s) { s.Click(0, 0); }},
      {"the refusal of a new game out of turn",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
       },
       "error " + Cp1250("Możesz zaproponować nową grę"), [](Side& s) { s.window->N19x191->trigger(); }},
      {"the refusal of a pass out of turn",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
       },
       "information " + Cp1250("Z oczywistych względów"), [](Side& s) { s.window->Pasuj1->trigger(); }},
      {"the refusal of a pass after the end",
       [](Side& s) {
         s.LinkUp();
         s.EndGame();
       },
       "information " + Cp1250("Nie możesz pasować"), [](Side& s) { s.window->Pasuj1->trigger(); }},
      {"the archive browser",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.browser.file = kSavedFile;
       },
       "browser", [](Side& s) { s.window->Archiwumgier1->trigger(); }},
      {"the error of a saved game that cannot be restored",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.browser.file = kBrokenFile;
       },
       "error " + Cp1250("Nie można przywrócić gry"), [](Side& s) { s.window->Archiwumgier1->trigger(); }},
      {"the wait dialog of the sender",
       [](Side& s) {
         s.LinkUp();
         s.ToOwnTurn();
         s.browser.file = kSavedFile;
       },
       "", [](Side& s) { s.window->Archiwumgier1->trigger(); }},
      {"the wait dialog of the receiver",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
       },
       "", [](Side& s) { s.Receive("+09"); }},
      {"archive creation error at the receiver's transfer start",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.storage.createFailure = "Permission denied";
       },
       kCreateError, [](Side& s) { s.Receive("+013"); }},
      {"write error at a transferred position",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.Receive("+09");
         s.failWrites = true;
       },
       kWriteError, [](Side& s) { s.ReceiveBytes(OneStoneSnapshot()); }},
      {"the error of a transfer that brought no position",
       [](Side& s) {
         s.LinkUp();
         s.ToOpponentsTurn();
         s.Receive("+09");
       },
       "error " + Cp1250("Błąd wewnętrzny"), [](Side& s) { s.ReceiveBytes("="); }},
      {"the peer's request to take back its move", WithTheOpponentsMoveLast, "question " + Cp1250("Cofnij ruch"),
       [](Side& s) { s.Receive("~UNDO " + std::to_string(s.program->game.History().Size())); }, true},
      {"the held game, the peer resuming",
       HeldGameOfThePeersLastMove,
       "question " + Cp1250("Przerwana gra"), [](Side& s) { s.Receive(s.MatchingHeld()); }, true},
      {"the held game, asked of the side that waits",
       HeldGameAskedOfTheSideThatWaits,
       "question " + Cp1250("Przerwana gra"), [](Side& s) { s.PeerAsksToResume(); }, true},
      {"the held game, the peer not resuming",
       LinkedAgainAfterThePeersLastMove,
       "question " + Cp1250("Przerwana gra"),
       PeerWithoutResumeAnnounces,
       true},
      {"the player's resignation", WithTheOpponentsMoveLast, "question " + Cp1250("Poddaj grę"),
       [](Side& s) { s.program->Resign(); }, true},
      {"the player's new game", WithTheOpponentsMoveLast, "question " + Cp1250("Nowa gra"),
       [](Side& s) { s.window->N13x131->trigger(); }, true},
      {"the player's Rozłącz", WithTheOpponentsMoveLast, "question " + Cp1250("Rozłącz"),
       [](Side& s) { s.window->Rozcz->trigger(); }, true},
  };
  for (const Row& row : rows) {
    for (const Role role : {Role::Server, Role::Client}) {
      for (const Way way : {Way::PeerLeaves, Way::Rozlacz}) {
        if (row.peerOnly && way == Way::Rozlacz) continue;
        SCOPED_TRACE(std::string(row.box) + (role == Role::Server ? ", server" : ", client") +
                     (way == Way::PeerLeaves ? ", the peer leaves" : ", Rozłącz"));
        Side side(role, way);
        ASSERT_TRUE(side.exposed);
        row.prepare(side);
        side.AnswerOpenBoxes();
        ASSERT_FALSE(side.linkEnded) << "the link ended before the step";
        if (row.target.empty()) {
          row.step(side);
          ASSERT_TRUE(side.czek->isVisible()) << "no wait dialog";
          EXPECT_FALSE(side.window->isEnabled());
          side.EndLink(true);
        } else {
          side.EndLinkIn(row.target);
          row.step(side);
          side.AnswerOpenBoxes();
          ASSERT_TRUE(side.linkEnded) << "the box never opened; shown: "
                                      << (side.notices.shown.empty() ? "nothing" : side.notices.shown.back());
        }
        side.ExpectIdle();
        if (row.peerOnly) {
          // The question went with the link, answering "Nie".
          const std::vector<std::string>& closed = side.notices.closedAtLinkEnd;
          EXPECT_EQ(closed.size(), 1u) << "the question stayed open over the ended link";
          if (!closed.empty()) {
            EXPECT_EQ(closed[0].rfind(row.target.substr(9), 0), 0u) << closed[0];
          }
        }
      }
    }
  }
}

// The records this side has written since byte at, read back.
std::vector<Message> SentSince(Side& s, std::size_t at) {
  const std::string& w = s.Conn().written;
  std::vector<Message> sent;
  for (; at + kRecordBytes <= w.size(); at += kRecordBytes) {
    MessageRecord r{};
    std::copy(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at + kRecordBytes), r.begin());
    sent.push_back(ReadRecord(r));
  }
  return sent;
}

template <class T>
bool Is(const Message& m) {
  return std::holds_alternative<T>(m);
}

// The questions about the link's game, each left open (the boxes answer
// only when the test closes them): its set-up, the step that asks it, and
// what goes out on "Tak" and on "Nie" (the first record; none: nothing).
struct OpenQuestion {
  const char* name;
  std::function<void(Side&)> prepare;
  std::function<void(Side&)> step;
  std::string caption;
  std::function<bool(const Message&)> onTak;  // null: nothing is sent
  std::function<bool(const Message&)> onNie;
};

std::vector<OpenQuestion> OpenQuestions() {
  return {
      {"the peer's request to take back its move", WithTheOpponentsMoveLast,
       [](Side& s) { s.Receive("~UNDO " + std::to_string(s.program->game.History().Size())); }, Cp1250("Cofnij ruch"),
       [](const Message& m) { return Is<TakeBackAnswer>(m) && std::get<TakeBackAnswer>(m).taken; },
       [](const Message& m) { return Is<TakeBackAnswer>(m) && !std::get<TakeBackAnswer>(m).taken; }},
      {"the player's resignation", WithTheOpponentsMoveLast, [](Side& s) { s.program->Resign(); },
       Cp1250("Poddaj grę"), Is<tavik::Resign>, nullptr},
      {"the player's new game", WithTheOpponentsMoveLast, [](Side& s) { s.window->N13x131->trigger(); },
       Cp1250("Nowa gra"), Is<NewGame>, nullptr},
      {"the held game, the peer resuming",
       HeldGameOfThePeersLastMove,
       [](Side& s) { s.Receive(s.MatchingHeld()); }, Cp1250("Przerwana gra"), Is<ResumeAsk>, Is<ResumeNo>},
      {"the held game, asked of the side that waits",
       HeldGameAskedOfTheSideThatWaits,
       [](Side& s) { s.PeerAsksToResume(); }, Cp1250("Przerwana gra"), Is<ResumeYes>, Is<ResumeNo>},
      {"the held game, the peer not resuming",
       LinkedAgainAfterThePeersLastMove,
       PeerWithoutResumeAnnounces,
       // The restore's transfer starts: streamed, since the peer offers it.
       Cp1250("Przerwana gra"), [](const Message& m) { return Is<Fast>(m) || Is<TransferStart>(m); }, nullptr},
  };
}

// The question stays open while the program goes on; what follows its
// answer goes out when it closes, and nothing of it before.
TEST(AQuestionLeftOpen, ItsStepRunsWhenItClosesAndNotBefore) {
  for (const OpenQuestion& q : OpenQuestions()) {
    for (const Role role : {Role::Server, Role::Client}) {
      for (const bool yes : {true, false}) {
        SCOPED_TRACE(std::string(q.name) + (role == Role::Server ? ", server" : ", client") + (yes ? ", Tak" : ", Nie"));
        Side side(role, Way::PeerLeaves);
        ASSERT_TRUE(side.exposed);
        q.prepare(side);
        side.AnswerOpenBoxes();
        side.answerAfterReceiving = false;
        const std::size_t before = side.Conn().written.size();
        q.step(side);
        ASSERT_EQ(side.notices.pending.size(), 1u);
        EXPECT_EQ(side.notices.pending[0].caption, q.caption);
        EXPECT_EQ(side.Conn().written.size(), before) << "sent before the answer";
        // A chat line while it is open is shown at once.
        side.Receive("&" + Cp1250("chwila"));
        EXPECT_EQ(side.window->Memo->toPlainText().endsWith(QStringLiteral("chwila")), true);
        const std::size_t atClose = side.Conn().written.size();
        EXPECT_EQ(atClose, before);
        side.notices.CloseOldest(yes);
        const std::vector<Message> sent = SentSince(side, atClose);
        const auto& expect = yes ? q.onTak : q.onNie;
        if (expect) {
          ASSERT_FALSE(sent.empty()) << "nothing sent on the close";
          EXPECT_TRUE(expect(sent.front())) << WriteRecord(sent.front());
        } else {
          EXPECT_TRUE(sent.empty()) << "sent on the close";
        }
        EXPECT_TRUE(side.program->link.IsLinked());
        EXPECT_EQ(side.Conn().closes, 0);
      }
    }
  }
}

// The link ends while the question is open: it closes with "Nie", and
// nothing of its step runs, also when a new link has come up since.
TEST(AQuestionLeftOpen, TheLinksEndClosesItWithNieAndRunsNothing) {
  for (const OpenQuestion& q : OpenQuestions()) {
    for (const Role role : {Role::Server, Role::Client}) {
      SCOPED_TRACE(std::string(q.name) + (role == Role::Server ? ", server" : ", client"));
      Side side(role, Way::PeerLeaves);
      ASSERT_TRUE(side.exposed);
      q.prepare(side);
      side.AnswerOpenBoxes();
      side.answerAfterReceiving = false;
      q.step(side);
      ASSERT_EQ(side.notices.pending.size(), 1u);
      side.EndLink();
      EXPECT_TRUE(side.notices.pending.empty()) << "the question stayed open over the ended link";
      EXPECT_EQ(side.notices.closedAtLinkEnd.size(), 1u);
      side.ExpectIdle();
    }
  }
}

// While the peer's take-back request is being asked, a second one is
// refused at once, and the first is answered on its close.
TEST(AQuestionLeftOpen, ASecondTakeBackRequestWhileOneIsAskedIsRefused) {
  for (const Role role : {Role::Server, Role::Client}) {
    SCOPED_TRACE(role == Role::Server ? "server" : "client");
    Side side(role, Way::PeerLeaves);
    ASSERT_TRUE(side.exposed);
    WithTheOpponentsMoveLast(side);
    side.AnswerOpenBoxes();
    side.answerAfterReceiving = false;
    const auto count = static_cast<std::uint32_t>(side.program->game.History().Size());
    side.Receive("~UNDO " + std::to_string(count));
    ASSERT_EQ(side.notices.pending.size(), 1u);
    const std::size_t before = side.Conn().written.size();
    side.Receive("~UNDO " + std::to_string(count));
    EXPECT_EQ(side.notices.pending.size(), 1u) << "asked twice";
    std::vector<Message> sent = SentSince(side, before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WriteRecord(sent[0]), WriteRecord(TakeBackAnswer{.count = count, .taken = false}));
    side.notices.CloseOldest(true);
    sent = SentSince(side, before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(WriteRecord(sent[1]), WriteRecord(TakeBackAnswer{.count = count, .taken = true}));
    EXPECT_EQ(side.program->game.History().Size(), count - 1);
  }
}

// The game moves on while a question is open: the step after "Tak" finds
// it gone and keeps the game as it is now.
TEST(AQuestionLeftOpen, TakAfterTheGameHasMovedOnKeepsIt) {
  struct Row {
    const char* name;
    std::function<void(Side&)> step;
    std::function<void(Side&)> meanwhile;
    std::function<bool(const Message&)> onTak;  // null: nothing is sent
  };
  const std::vector<Row> rows = {
      // The peer resigns while its own take-back request is asked: the
      // game has ended, and the request is refused.
      {"take back after the peer resigned",
       [](Side& s) { s.Receive("~UNDO " + std::to_string(s.program->game.History().Size())); },
       PeerResigns,
       [](const Message& m) { return Is<TakeBackAnswer>(m) && !std::get<TakeBackAnswer>(m).taken; }},
      {"resignation after the peer resigned", [](Side& s) { s.program->Resign(); },
       PeerResigns,
       nullptr},
      // A move of the peer out of its turn is ignored: the proposal goes.
      {"new game after a move out of turn", [](Side& s) { s.window->N13x131->trigger(); },
       [](Side& s) { s.Receive("*AA"); }, Is<NewGame>},
  };
  for (const Row& row : rows) {
    for (const Role role : {Role::Server, Role::Client}) {
      SCOPED_TRACE(std::string(row.name) + (role == Role::Server ? ", server" : ", client"));
      Side side(role, Way::PeerLeaves);
      ASSERT_TRUE(side.exposed);
      WithTheOpponentsMoveLast(side);
      side.AnswerOpenBoxes();
      side.answerAfterReceiving = false;
      row.step(side);
      ASSERT_EQ(side.notices.pending.size(), 1u);
      const std::size_t history = side.program->game.History().Size();
      row.meanwhile(side);
      const std::size_t atClose = side.Conn().written.size();
      side.notices.Close(side.notices.pending.size() - 1, true);
      const std::vector<Message> sent = SentSince(side, atClose);
      if (row.onTak) {
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(row.onTak(sent.front()));
      } else {
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(side.program->game.History().Size(), history);
      }
    }
  }
}

}  // namespace
}  // namespace tavik::test
