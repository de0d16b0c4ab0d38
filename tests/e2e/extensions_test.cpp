// Resigning and taking back a turn between two whole copies of the program in
// one process, linked over 127.0.0.1: their real menus, question boxes,
// summaries and archive files. Each case is played from both roles, and what
// both programs show and write is held against it.

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e_modal_driver.h"
#include "e2e_script.h"
#include "linked_pair.h"
#include "linked_play.h"
#include "platform/qt_notices.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"

namespace tavik::e2e {
namespace {

const QString kNotYourLast = QStringLiteral("Cofnąć można tylko własny ostatni ruch, zanim przeciwnik odpowie");
const QString kGameOver = QStringLiteral("Gra jest skończona");
const QString kStillAsking = QStringLiteral("Przeciwnik jeszcze nie odpowiedział na prośbę o cofnięcie ruchu");
const QString kRefused = QStringLiteral("Przeciwnik nie zgodził się na cofnięcie ruchu.");
const QString kCrossed = QStringLiteral("Ruchu nie cofnięto: przeciwnik już odpowiedział.");
const QString kAskMove = QStringLiteral("Przeciwnik prosi o cofnięcie swojego ostatniego ruchu. Zgodzić się?");
const QString kAskPass = QStringLiteral("Przeciwnik prosi o cofnięcie swojego ostatniego pasu. Zgodzić się?");

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Poddaj grę" and "Cofnij ruch" as the "Gra" menu shows them once opened.
struct MenuItem {
  bool enabled;
  QString hover;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
struct GameMenu {
  MenuItem resign, takeBack;
};

// An item without a hover text of its own shows its caption as one.
MenuItem ItemShown(const QAction& item) {
  return {item.isEnabled(), item.toolTip() == item.iconText() ? QString() : item.toolTip()};
}

GameMenu OpenGameMenu(TavikApp& app) {
  TForma& w = app.Window();
  auto* gra = w.findChild<QMenu*>(QStringLiteral("Gra"));
  if (gra != nullptr) emit gra->aboutToShow();
  return {ItemShown(*w.Poddaj), ItemShown(*w.Cofnij)};
}

std::ostream& operator<<(std::ostream& out, const MenuItem& m) {
  return out << (m.enabled ? "enabled" : "disabled") << " \"" << m.hover.toStdString() << "\"";
}

// What a side holds of the game: enough to tell that nothing has changed.
struct GameState {
  std::vector<PositionSnapshot> history;
  std::vector<int> points;
  int passes;
  Point lastMove;
  bool myTurn, czJa, czOn, ended;
  friend bool operator==(const GameState&, const GameState&) = default;
};

GameState StateOf(TavikApp& app) {
  GameState s;
  const Game& b = app.Logic().game;
  s.history = b.History().Positions();
  const int n = b.Board().Size();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) s.points.push_back(StoneValue(b.Board().At(x, y)));
  s.passes = b.History().Passes();
  s.lastMove = b.LastMove();
  s.myTurn = app.Logic().match.MyTurn();
  s.czJa = app.Window().czJa->isChecked();
  s.czOn = app.Window().czOn->isChecked();
  s.ended = app.Logic().match.GameEnded();
  return s;
}

std::ostream& operator<<(std::ostream& out, const GameState& s) {
  return out << s.history.size() << " entries, " << s.passes << " passes, last move " << s.lastMove.x << ","
             << s.lastMove.y << (s.myTurn ? ", to move" : ", waiting") << (s.ended ? ", ended" : "");
}

// The records of a history as an archive file holds them after its header.
std::string RecordsOf(TavikApp& app) {
  std::string bytes;
  for (const auto& s : app.Logic().game.History().Positions()) bytes.append(s.begin(), s.end());
  return bytes;
}

class ExtensionPrograms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Relink()); }
  // A fresh pair of programs, linked, each with its archive file.
  void Relink() {
    pair.reset();
    driver.Forget();
    driver.SetAnswer(true);
    pair = std::make_unique<LinkedPair>(driver);
    ASSERT_TRUE(pair->Link());
    // The menus only offer what both sides have announced.
    ASSERT_TRUE(WaitUntil([&] {
      return Server().Logic().extensions.PeerAnnounced() && Client().Logic().extensions.PeerAnnounced();
    }));
    const auto s = ArchiveFilesIn(pair->ServerDirectory());
    const auto c = ArchiveFilesIn(pair->ClientDirectory());
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    serverFile = s[0];
    clientFile = c[0];
  }
  void TearDown() override { pair.reset(); }

  TavikApp& Server() { return pair->Server(); }
  TavikApp& Client() { return pair->Client(); }
  TavikApp& Black() { return Client(); }
  TavikApp& White() { return Server(); }
  TavikApp& Other(TavikApp& app) { return &app == &Server() ? Client() : Server(); }
  const std::string& FileOf(TavikApp& app) { return &app == &Server() ? serverFile : clientFile; }
  // How many message boxes with this text the side was shown.
  int Told(TavikApp& app, const QString& text) const {
    int count = 0;
    for (const AnsweredWindow& a : driver.AnsweredFor(&app.Window(), ModalKind::MessageBox)) count += a.text == text;
    return count;
  }

  // The mover clicks on (x, y) once it is its turn; succeeds when the other
  // side's board holds the mover's stone there.
  ::testing::AssertionResult Play(TavikApp& mover, int x, int y) { return e2e::Play(mover, Other(mover), x, y); }

  // The passer passes once it is its turn; succeeds when the peer has
  // counted the pass (the driver closes its notice).
  ::testing::AssertionResult Pass(TavikApp& passer) {
    TavikApp& peer = Other(passer);
    if (!WaitUntil([&] { return passer.Logic().match.MyTurn(); }))
      return ::testing::AssertionFailure() << "never the passer's turn";
    const std::size_t n = passer.Logic().game.History().Size();
    passer.Window().Pasuj1->trigger();
    if (!WaitUntil([&] { return peer.Logic().game.History().Size() == n + 1 && peer.Logic().match.MyTurn(); }))
      return ::testing::AssertionFailure() << "the peer never counted the pass";
    return ::testing::AssertionSuccess();
  }

  // Both archive files hold exactly the records of both histories, which are
  // the same; the headers are left alone.
  ::testing::AssertionResult FilesHoldTheHistories() {
    const std::string records = RecordsOf(Server());
    if (RecordsOf(Client()) != records) return ::testing::AssertionFailure() << "the histories differ";
    const std::size_t size = 32 + records.size();
    if (!WaitUntil([&] {
          return FileBytes(serverFile).size() == size && FileBytes(clientFile).size() == size;
        })) {
      return ::testing::AssertionFailure() << FileBytes(serverFile).size() << " and " << FileBytes(clientFile).size()
                                           << " bytes, not " << size;
    }
    if (FileBytes(serverFile).substr(32) != records) return ::testing::AssertionFailure() << "server's records";
    if (FileBytes(clientFile).substr(32) != records) return ::testing::AssertionFailure() << "client's records";
    return ::testing::AssertionSuccess();
  }

  // A few turns that leave the asker to have made the last one; with a pass,
  // that turn is the asker's pass. The position before the asker's last
  // turn has a capture in its last move (white's stone at 0,0 taken by
  // black at 0,1), so that the last-move mark comes back from a capture.
  void PlayUpToTheAsker(TavikApp& asker, bool pass) {
    ASSERT_TRUE(Play(Black(), 1, 0));
    ASSERT_TRUE(Play(White(), 0, 0));
    ASSERT_TRUE(Play(Black(), 0, 1));
    ASSERT_EQ(PointOn(Black(), 0, 0), 0);
    if (&asker == &Black()) {
      ASSERT_TRUE(Play(White(), 6, 6));
    }
    ASSERT_TRUE(FilesHoldTheHistories());
    before = {StateOf(Server()), StateOf(Client())};
    beforeFiles = {FileBytes(serverFile), FileBytes(clientFile)};
    if (pass) {
      ASSERT_TRUE(Pass(asker));
    } else {
      ASSERT_TRUE(Play(asker, 4, 4));
    }
    ASSERT_TRUE(FilesHoldTheHistories());
    after = {StateOf(Server()), StateOf(Client())};
    afterFiles = {FileBytes(serverFile), FileBytes(clientFile)};
  }

  ModalDriver driver;
  std::unique_ptr<LinkedPair> pair;
  std::string serverFile, clientFile;
  // Server's and client's state and file before and after the asker's turn.
  std::pair<GameState, GameState> before, after;
  std::pair<std::string, std::string> beforeFiles, afterFiles;
};

struct Role {
  const char* name;
  bool server;
};
void PrintTo(const Role& r, std::ostream* out) { *out << r.name; }
const Role kRoles[] = {{"the server side acts", true}, {"the client side acts", false}};

class ResignFromEitherSide : public ExtensionPrograms, public ::testing::WithParamInterface<Role> {
 protected:
  TavikApp& Actor() { return GetParam().server ? Server() : Client(); }
};

TEST_P(ResignFromEitherSide, EndsTheGameOnBothWithTheResultInWindowSummaryAndFile) {
  TavikApp& resigner = Actor();
  TavikApp& winner = Other(resigner);
  ASSERT_TRUE(Play(Black(), 2, 2));
  ASSERT_TRUE(Play(White(), 6, 6));
  ASSERT_TRUE(Play(Black(), 2, 6));
  ASSERT_TRUE(FilesHoldTheHistories());
  const GameState resignerBefore = StateOf(resigner);
  const GameState winnerBefore = StateOf(winner);
  const std::string resignerFile = FileBytes(FileOf(resigner));
  const std::string winnerFile = FileBytes(FileOf(winner));

  // "Nie": nothing happens on either side.
  driver.SetAnswer(false);
  ASSERT_TRUE(OpenGameMenu(resigner).resign.enabled);
  resigner.Window().Poddaj->trigger();
  Settle();
  const auto first = driver.AnsweredFor(&resigner.Window(), ModalKind::Question);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].caption, QStringLiteral("Poddaj grę"));
  EXPECT_EQ(StateOf(resigner), resignerBefore);
  EXPECT_EQ(StateOf(winner), winnerBefore);
  EXPECT_EQ(FileBytes(FileOf(resigner)), resignerFile);
  EXPECT_EQ(FileBytes(FileOf(winner)), winnerFile);
  EXPECT_TRUE(driver.AnsweredFor(&resigner.Window(), ModalKind::Summary).empty());
  EXPECT_TRUE(driver.AnsweredFor(&winner.Window(), ModalKind::Summary).empty());

  // "Tak": the game ends on both.
  driver.SetAnswer(true);
  ASSERT_TRUE(OpenGameMenu(resigner).resign.enabled);
  resigner.Window().Poddaj->trigger();
  ASSERT_TRUE(WaitUntil([&] {
    return !driver.AnsweredFor(&resigner.Window(), ModalKind::Summary).empty() &&
           !driver.AnsweredFor(&winner.Window(), ModalKind::Summary).empty();
  }));
  Settle();  // a second summary would show up here
  const int colour = ColourByte(resigner.Logic().match.LocalColour());
  const QString line = colour == 0 ? QStringLiteral("Koniec gry: czarne poddały grę, wygrywają białe")
                                   : QStringLiteral("Koniec gry: białe poddały grę, wygrywają czarne");
  struct Expected {
    const char* side;
    TavikApp& app;
    QString result;
    const GameState& stateBefore;
    const std::string& fileBefore;
  };
  const Expected sides[] = {
      {"resigner", resigner, QStringLiteral("Niestety przegrałeś! Poddałeś grę."), resignerBefore, resignerFile},
      {"winner", winner, QStringLiteral("Wygrałeś! Przeciwnik poddał grę."), winnerBefore, winnerFile},
  };
  for (const Expected& e : sides) {
    SCOPED_TRACE(e.side);
    TForma& w = e.app.Window();
    EXPECT_TRUE(e.app.Logic().match.GameEnded());
    EXPECT_EQ(e.app.Logic().match.ResignedColour(), ColourFromByte(colour));
    EXPECT_FALSE(w.czJa->isChecked());
    EXPECT_FALSE(w.czOn->isChecked());
    EXPECT_EQ(w.StatusPanel[1]->text(), line);
    EXPECT_EQ(e.app.Summary().laWynik->text(), e.result);
    const auto summaries = driver.AnsweredFor(&w, ModalKind::Summary);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].text, e.result);
    // The board and the history stay as they were.
    EXPECT_EQ(e.app.Logic().game.History().Positions(), e.stateBefore.history);
    // The header gets the result; every other byte stays.
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(FileOf(e.app)).substr(26, 2) != e.fileBefore.substr(26, 2); }));
    const std::string file = FileBytes(FileOf(e.app));
    ASSERT_EQ(file.size(), e.fileBefore.size());
    EXPECT_EQ(file[26], 'R');
    EXPECT_EQ(file[27], colour == 0 ? 'W' : 'B');
    EXPECT_EQ(file.substr(0, 26), e.fileBefore.substr(0, 26));
    EXPECT_EQ(file.substr(28), e.fileBefore.substr(28));
  }
  // Only the resigner was asked anything.
  EXPECT_EQ(driver.AnsweredFor(&resigner.Window(), ModalKind::Question).size(), 2u);
  EXPECT_TRUE(driver.AnsweredFor(&winner.Window(), ModalKind::Question).empty());

  // Afterwards moves, passes, resignations and take backs do nothing.
  const GameState resignerEnded = StateOf(resigner);
  const GameState winnerEnded = StateOf(winner);
  const std::string resignerFileEnded = FileBytes(FileOf(resigner));
  const std::string winnerFileEnded = FileBytes(FileOf(winner));
  for (TavikApp* app : {&resigner, &winner}) {
    QTest::mouseClick(app->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(app->Window(), 8, 8));
    app->Window().Pasuj1->trigger();
    app->Logic().Resign();
    app->Logic().AskTakeBack();
    const GameMenu menu = OpenGameMenu(*app);
    EXPECT_EQ(menu.resign, (MenuItem{false, kGameOver}));
    EXPECT_EQ(menu.takeBack, (MenuItem{false, kGameOver}));
  }
  Settle();
  EXPECT_EQ(StateOf(resigner), resignerEnded);
  EXPECT_EQ(StateOf(winner), winnerEnded);
  EXPECT_EQ(PointOn(resigner, 8, 8), 0);
  EXPECT_EQ(PointOn(winner, 8, 8), 0);
  EXPECT_EQ(FileBytes(FileOf(resigner)), resignerFileEnded);
  EXPECT_EQ(FileBytes(FileOf(winner)), winnerFileEnded);
  EXPECT_EQ(driver.AnsweredFor(&resigner.Window(), ModalKind::Question).size(), 2u);
  EXPECT_TRUE(driver.AnsweredFor(&winner.Window(), ModalKind::Question).empty());
  for (TavikApp* app : {&resigner, &winner}) {
    const auto boxes = driver.AnsweredFor(&app->Window(), ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Nie możesz pasować. Gra jest skończona."));
  }
}

// The opponent's turn or new game and the resignation cross on the wire:
// both sides end alike. A turn that the resigner never saw is withdrawn on
// the side that made it; a new game that the resigner had not yet seen
// leaves the resignation behind with the old game.
TEST_P(ResignFromEitherSide, AResignationThatCrossesTheOpponentsTurnOrNewGameEndsBothAlike) {
  struct Crossing {
    const char* what;
    std::function<void(TavikApp&)> act;  // the opponent's, on its turn
    bool newGame;
  };
  const std::vector<Crossing> crossings = {
      {"a move", [](TavikApp& a) { a.Logic().BoardClick(Point{4, 4}); }, false},
      {"a pass", [](TavikApp& a) { a.Window().Pasuj1->trigger(); }, false},
      {"a new game", [](TavikApp& a) { a.Logic().match.ProposeNewGame(13); }, true},
  };
  for (const Crossing& c : crossings) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Relink());
    TavikApp& resigner = Actor();
    TavikApp& opponent = Other(resigner);
    ASSERT_TRUE(Play(Black(), 2, 2));
    if (&opponent == &Black()) {
      ASSERT_TRUE(Play(White(), 6, 6));
    }
    ASSERT_TRUE(WaitUntil([&] { return opponent.Logic().match.MyTurn(); }));
    const std::vector<PositionSnapshot> history = resigner.Logic().game.History().Positions();

    // The opponent's record leaves before the resignation arrives.
    c.act(opponent);
    resigner.Logic().extensions.Resign();
    ASSERT_TRUE(WaitUntil([&] {
      return c.newGame ? resigner.Logic().game.Board().Size() == 13
                       : opponent.Logic().match.GameEnded() && resigner.Logic().match.GameEnded();
    }));
    Settle();
    for (TavikApp* app : {&resigner, &opponent}) {
      SCOPED_TRACE(app == &resigner ? "resigner" : "opponent");
      if (c.newGame) {
        // Both play the new game, which nobody has resigned.
        EXPECT_EQ(app->Logic().game.Board().Size(), 13);
        EXPECT_FALSE(app->Logic().match.GameEnded());
        EXPECT_TRUE(app->Logic().game.History().Empty());
        EXPECT_EQ(app->Logic().match.MyTurn(), app == &Black());
        continue;
      }
      EXPECT_EQ(app->Logic().match.ResignedColour(), std::optional<Colour>(resigner.Logic().match.LocalColour()));
      EXPECT_EQ(app->Logic().game.History().Positions(), history);
      EXPECT_FALSE(app->Window().czJa->isChecked());
      EXPECT_FALSE(app->Window().czOn->isChecked());
    }
    if (c.newGame) {
      ASSERT_TRUE(Play(Black(), 3, 3));
      continue;
    }
    EXPECT_EQ(PointOn(opponent, 4, 4), 0);
    ASSERT_TRUE(FilesHoldTheHistories());
    for (TavikApp* app : {&resigner, &opponent}) {
      ASSERT_TRUE(WaitUntil([&] { return FileBytes(FileOf(*app)).substr(26, 1) == "R"; }));
      EXPECT_EQ(FileBytes(FileOf(*app))[27], ColourByte(resigner.Logic().match.LocalColour()) == 0 ? 'W' : 'B');
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Roles, ResignFromEitherSide, ::testing::ValuesIn(kRoles),
                         [](const auto& info) { return info.param.server ? "Server" : "Client"; });

struct TakeBackCase {
  const char* name;
  bool server;  // the asker's role
  bool pass;    // the asker's last turn was a pass
};
void PrintTo(const TakeBackCase& c, std::ostream* out) { *out << c.name; }
const TakeBackCase kTakeBackCases[] = {
    {"ServerMove", true, false},
    {"ServerPass", true, true},
    {"ClientMove", false, false},
    {"ClientPass", false, true},
};

class TakeBackFromEitherSide : public ExtensionPrograms, public ::testing::WithParamInterface<TakeBackCase> {
 protected:
  TavikApp& Asker() { return GetParam().server ? Server() : Client(); }
  const GameState& Before(TavikApp& app) { return &app == &Server() ? before.first : before.second; }
  const GameState& After(TavikApp& app) { return &app == &Server() ? after.first : after.second; }
  const std::string& BeforeFile(TavikApp& app) { return &app == &Server() ? beforeFiles.first : beforeFiles.second; }
  const std::string& AfterFile(TavikApp& app) { return &app == &Server() ? afterFiles.first : afterFiles.second; }
};

TEST_P(TakeBackFromEitherSide, AgreedTakesTheTurnBackOnBothAndPlayGoesOn) {
  TavikApp& asker = Asker();
  TavikApp& opponent = Other(asker);
  ASSERT_NO_FATAL_FAILURE(PlayUpToTheAsker(asker, GetParam().pass));
  const std::size_t n = Before(asker).history.size();

  ASSERT_TRUE(OpenGameMenu(asker).takeBack.enabled);
  asker.Window().Cofnij->trigger();
  ASSERT_TRUE(WaitUntil([&] {
    return asker.Logic().game.History().Size() == n && opponent.Logic().game.History().Size() == n;
  }));
  Settle();
  const auto questions = driver.AnsweredFor(&opponent.Window(), ModalKind::Question);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].caption, QStringLiteral("Cofnij ruch"));
  EXPECT_EQ(questions[0].text, GetParam().pass ? kAskPass : kAskMove);
  EXPECT_TRUE(driver.AnsweredFor(&asker.Window(), ModalKind::Question).empty());
  EXPECT_TRUE(driver.AnsweredFor(&asker.Window(), ModalKind::MessageBox).empty());
  // Each side is back where it was before the asker's turn: board, passes,
  // last-move mark, turn and boxes.
  for (TavikApp* app : {&asker, &opponent}) {
    SCOPED_TRACE(app == &asker ? "asker" : "opponent");
    EXPECT_EQ(StateOf(*app), Before(*app));
  }
  EXPECT_TRUE(asker.Logic().match.MyTurn());
  // The mark is back on the stone before the asker's turn, a capture for
  // white's turn, black's.
  EXPECT_EQ(asker.Logic().game.LastMove(), (&asker == &White() ? Point{0, 1} : Point{6, 6}));
  ASSERT_TRUE(FilesHoldTheHistories());
  EXPECT_EQ(FileBytes(FileOf(asker)).size(), 32 + 100 * n);
  EXPECT_EQ(FileBytes(FileOf(asker)), BeforeFile(asker));
  EXPECT_EQ(FileBytes(FileOf(opponent)), BeforeFile(opponent));

  // Play goes on from there and is recorded right after the cut.
  ASSERT_TRUE(Play(asker, 3, 5));
  ASSERT_TRUE(Play(opponent, 5, 3));
  EXPECT_EQ(asker.Logic().game.History().Size(), n + 2);
  EXPECT_EQ(asker.Logic().game.History().Positions(), opponent.Logic().game.History().Positions());
  EXPECT_EQ(PointOn(asker, 4, 4), 0);
  ASSERT_TRUE(FilesHoldTheHistories());
  EXPECT_EQ(FileBytes(FileOf(asker)).substr(0, 32 + 100 * n), BeforeFile(asker));
  EXPECT_EQ(FileBytes(FileOf(opponent)).substr(0, 32 + 100 * n), BeforeFile(opponent));
}

TEST_P(TakeBackFromEitherSide, RefusedTellsTheAskerAndChangesNothing) {
  TavikApp& asker = Asker();
  TavikApp& opponent = Other(asker);
  ASSERT_NO_FATAL_FAILURE(PlayUpToTheAsker(asker, GetParam().pass));

  driver.SetAnswer(false);
  ASSERT_TRUE(OpenGameMenu(asker).takeBack.enabled);
  asker.Window().Cofnij->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !driver.AnsweredFor(&asker.Window(), ModalKind::MessageBox).empty(); }));
  Settle();
  const auto told = driver.AnsweredFor(&asker.Window(), ModalKind::MessageBox);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, kRefused);
  ASSERT_EQ(driver.AnsweredFor(&opponent.Window(), ModalKind::Question).size(), 1u);
  for (TavikApp* app : {&asker, &opponent}) {
    SCOPED_TRACE(app == &asker ? "asker" : "opponent");
    EXPECT_EQ(StateOf(*app), After(*app));
    EXPECT_EQ(FileBytes(FileOf(*app)), AfterFile(*app));
  }
  // The asker may ask again, and the opponent plays on.
  EXPECT_EQ(OpenGameMenu(asker).takeBack, (MenuItem{true, {}}));
  ASSERT_TRUE(Play(opponent, 3, 5));
  ASSERT_TRUE(FilesHoldTheHistories());
}

TEST_P(TakeBackFromEitherSide, ARequestThatCrossesTheOpponentsTurnTakesNothingBack) {
  struct Crossing {
    const char* what;
    // The opponent's turn, made in the same turn of the event loop as the
    // request: neither side has seen the other's record when it sends its
    // own.
    std::function<void(TavikApp& opponent)> turn;
    // What both sides show afterwards; n: the history's size before it.
    std::function<void(TavikApp& asker, TavikApp& opponent, std::size_t n)> check;
  };
  const bool pass = GetParam().pass;
  const Crossing crossings[] = {
      {"a move",
       [&](TavikApp& opponent) {
         QTest::mouseClick(opponent.Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(opponent.Window(), 3, 5));
         ASSERT_EQ(PointOn(opponent, 3, 5), StoneValue(opponent.Logic().match.LocalStone()));
       },
       [&](TavikApp& asker, TavikApp& opponent, std::size_t n) {
         EXPECT_EQ(asker.Logic().game.History().Size(), n + 1);
         EXPECT_EQ(PointOn(asker, 3, 5), StoneValue(opponent.Logic().match.LocalStone()));
         EXPECT_TRUE(asker.Logic().match.MyTurn());
         EXPECT_FALSE(opponent.Logic().match.MyTurn());
         // The asker answers with a move of its own and may take that one
         // back.
         ASSERT_TRUE(Play(asker, 5, 3));
         EXPECT_EQ(OpenGameMenu(asker).takeBack, (MenuItem{true, {}}));
         asker.Window().Cofnij->trigger();
         ASSERT_TRUE(WaitUntil([&] {
           return asker.Logic().game.History().Size() == n + 1 && opponent.Logic().game.History().Size() == n + 1;
         }));
         EXPECT_EQ(PointOn(asker, 5, 3), 0);
         EXPECT_EQ(PointOn(opponent, 5, 3), 0);
         ASSERT_TRUE(FilesHoldTheHistories());
       }},
      // After the asker's pass the opponent's pass ends the game.
      {"a pass", [&](TavikApp& opponent) { opponent.Window().Pasuj1->trigger(); },
       [&](TavikApp& asker, TavikApp& opponent, std::size_t n) {
         EXPECT_EQ(Told(asker, QStringLiteral("Przeciwnik odmówił położenia piona")), 1);
         for (TavikApp* app : {&asker, &opponent}) {
           SCOPED_TRACE(app == &asker ? "asker" : "opponent");
           EXPECT_EQ(app->Logic().game.History().Size(), n + 1);
           EXPECT_EQ(app->Logic().game.History().Passes(), pass ? 2 : 1);
           EXPECT_EQ(app->Logic().match.GameEnded(), pass);
           EXPECT_EQ(driver.AnsweredFor(&app->Window(), ModalKind::Summary).size(), pass ? 1u : 0u);
         }
         ASSERT_TRUE(FilesHoldTheHistories());
       }},
      // The opponent has confirmed the new game; as black it is to move in
      // it at once.
      {"a new game", [&](TavikApp& opponent) { opponent.Logic().match.ProposeNewGame(9); },
       [&](TavikApp& asker, TavikApp& opponent, std::size_t) {
         for (TavikApp* app : {&asker, &opponent}) {
           SCOPED_TRACE(app == &asker ? "asker" : "opponent");
           EXPECT_TRUE(app->Logic().game.History().Empty());
           EXPECT_EQ(app->Logic().match.MyTurn(), ColourByte(app->Logic().match.LocalColour()) == 0);
           // The old game's file is as it was; the new game has one of its
           // own.
           EXPECT_EQ(FileBytes(FileOf(*app)), AfterFile(*app));
           EXPECT_EQ(ArchiveFilesIn(app == &Server() ? pair->ServerDirectory() : pair->ClientDirectory()).size(), 2u);
         }
         ASSERT_TRUE(Play(Black(), 4, 4));
       }},
  };
  for (const Crossing& c : crossings) {
    SCOPED_TRACE(c.what);
    if (&c != &crossings[0]) {
      ASSERT_NO_FATAL_FAILURE(Relink());
    }
    TavikApp& asker = Asker();
    TavikApp& opponent = Other(asker);
    ASSERT_NO_FATAL_FAILURE(PlayUpToTheAsker(asker, pass));
    const std::size_t n = After(asker).history.size();
    ASSERT_TRUE(OpenGameMenu(asker).takeBack.enabled);

    asker.Logic().AskTakeBack();
    // A second request while the first waits does nothing.
    EXPECT_EQ(OpenGameMenu(asker).takeBack, (MenuItem{false, kStillAsking}));
    EXPECT_EQ(OpenGameMenu(asker).resign, (MenuItem{false, kStillAsking}));
    asker.Logic().AskTakeBack();
    ASSERT_NO_FATAL_FAILURE(c.turn(opponent));
    asker.Logic().AskTakeBack();

    ASSERT_TRUE(WaitUntil([&] { return Told(asker, kCrossed) > 0; }));
    Settle();
    EXPECT_EQ(Told(asker, kCrossed), 1);
    EXPECT_EQ(Told(asker, kRefused), 0);
    EXPECT_TRUE(driver.AnsweredFor(&opponent.Window(), ModalKind::Question).empty());
    EXPECT_EQ(asker.Logic().game.History().Positions(), opponent.Logic().game.History().Positions());
    ASSERT_NO_FATAL_FAILURE(c.check(asker, opponent, n));
  }
}

TEST_P(TakeBackFromEitherSide, ASecondRequestWhileTheQuestionIsOpenTakesBackOnlyOnce) {
  TavikApp& asker = Asker();
  TavikApp& opponent = Other(asker);
  ASSERT_NO_FATAL_FAILURE(PlayUpToTheAsker(asker, GetParam().pass));
  const std::size_t n = Before(asker).history.size();

  // The opponent reads the question slowly; meanwhile the asker asks again
  // and tries to resign.
  bool askedAgain = false;
  driver.Hold(&opponent.Window(), ModalKind::Question, [&] { return askedAgain; });
  Script script;
  script.Then([&] { return opponent.Notices().OpenBox() != nullptr; },
              [&] {
                const GameMenu menu = OpenGameMenu(asker);
                EXPECT_EQ(menu.takeBack, (MenuItem{false, kStillAsking}));
                EXPECT_EQ(menu.resign, (MenuItem{false, kStillAsking}));
                asker.Logic().AskTakeBack();
                asker.Logic().Resign();
                askedAgain = true;
              });
  asker.Logic().AskTakeBack();
  ASSERT_TRUE(WaitUntil([&] {
    return script.Done() && asker.Logic().game.History().Size() == n && opponent.Logic().game.History().Size() == n;
  }));
  Settle();
  EXPECT_EQ(driver.AnsweredFor(&opponent.Window(), ModalKind::Question).size(), 1u);
  EXPECT_TRUE(driver.AnsweredFor(&asker.Window(), ModalKind::Question).empty());
  EXPECT_TRUE(driver.AnsweredFor(&asker.Window(), ModalKind::MessageBox).empty());
  for (TavikApp* app : {&asker, &opponent}) {
    SCOPED_TRACE(app == &asker ? "asker" : "opponent");
    EXPECT_EQ(StateOf(*app), Before(*app));
  }
  ASSERT_TRUE(FilesHoldTheHistories());
}

TEST_P(TakeBackFromEitherSide, ARequestThatCrossesTheOpponentsResignationIsRefusedWithoutAQuestion) {
  TavikApp& asker = Asker();
  TavikApp& opponent = Other(asker);
  ASSERT_NO_FATAL_FAILURE(PlayUpToTheAsker(asker, GetParam().pass));

  // The opponent has confirmed its resignation when the request is sent.
  asker.Logic().AskTakeBack();
  opponent.Logic().extensions.Resign();
  ASSERT_TRUE(WaitUntil([&] {
    return asker.Logic().match.GameEnded() && !driver.AnsweredFor(&asker.Window(), ModalKind::Summary).empty();
  }));
  Settle();
  EXPECT_TRUE(driver.AnsweredFor(&opponent.Window(), ModalKind::Question).empty());
  EXPECT_TRUE(driver.AnsweredFor(&asker.Window(), ModalKind::MessageBox).empty());
  for (TavikApp* app : {&asker, &opponent}) {
    SCOPED_TRACE(app == &asker ? "asker" : "opponent");
    EXPECT_TRUE(app->Logic().match.GameEnded());
    EXPECT_EQ(app->Logic().match.ResignedColour(), std::optional<Colour>(opponent.Logic().match.LocalColour()));
    EXPECT_EQ(app->Logic().game.History().Positions(), After(*app).history);
    EXPECT_EQ(OpenGameMenu(*app).takeBack, (MenuItem{false, kGameOver}));
  }
  ASSERT_TRUE(FilesHoldTheHistories());
  // A request after the end is not sent at all.
  asker.Logic().AskTakeBack();
  Settle();
  EXPECT_EQ(asker.Logic().game.History().Positions(), opponent.Logic().game.History().Positions());
  EXPECT_TRUE(driver.AnsweredFor(&opponent.Window(), ModalKind::Question).empty());
}

TEST_P(TakeBackFromEitherSide, TheLinkEndingWhileTheQuestionIsOpenLeavesBothIdle) {
  TavikApp& asker = Asker();
  TavikApp& opponent = Other(asker);
  ASSERT_NO_FATAL_FAILURE(PlayUpToTheAsker(asker, GetParam().pass));

  // The opponent would keep the question open until both links are gone,
  // and then agree; but the question goes with its link, and nothing is left
  // for the opponent to answer.
  driver.Hold(&opponent.Window(), ModalKind::Question, [&] { return IsIdle(asker) && IsIdle(opponent); });
  Script script;
  script.Then([&] { return opponent.Notices().OpenBox() != nullptr; },
              [&] { asker.Logic().Disconnect(); });
  asker.Logic().AskTakeBack();
  ASSERT_TRUE(WaitUntil([&] {
    return script.Done() && IsIdle(asker) && IsIdle(opponent) && opponent.Notices().OpenBox() == nullptr &&
           QApplication::activeModalWidget() == nullptr;
  }));
  Settle();
  EXPECT_TRUE(driver.AnsweredFor(&opponent.Window(), ModalKind::Question).empty())
      << "the take-back question stayed open over the ended link";
  for (TavikApp* app : {&asker, &opponent}) {
    SCOPED_TRACE(app == &asker ? "asker" : "opponent");
    EXPECT_TRUE(IsIdle(*app));
    EXPECT_EQ(app->Logic().game.Board().Size(), 0);
    EXPECT_FALSE(app->Window().czJa->isChecked());
    EXPECT_FALSE(app->Window().czOn->isChecked());
    EXPECT_FALSE(app->Logic().recorder.HasCurrentArchive());
    EXPECT_EQ(FileBytes(FileOf(*app)), AfterFile(*app)) << "the file was cut after the link had gone";
    EXPECT_EQ(OpenGameMenu(*app).takeBack.enabled, false);
  }
  // The asker's "Rozłącz" question was the only other one.
  const auto askerQuestions = driver.AnsweredFor(&asker.Window(), ModalKind::Question);
  ASSERT_EQ(askerQuestions.size(), 1u);
  EXPECT_EQ(askerQuestions[0].caption, QStringLiteral("Rozłącz"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeBackFromEitherSide, ::testing::ValuesIn(kTakeBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtensionPrograms, TheMenuOffersATakeBackOnlyToThePlayerWhoMadeTheLastTurn) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool blackMayTakeBack, whiteMayTakeBack;
  };
  const Step steps[] = {
      {"nothing played yet", [] {}, false, false},
      {"black moved", [&] { ASSERT_TRUE(Play(Black(), 2, 2)); }, true, false},
      {"white moved", [&] { ASSERT_TRUE(Play(White(), 6, 6)); }, false, true},
      {"black passed", [&] { ASSERT_TRUE(Pass(Black())); }, true, false},
      {"white moved after the pass", [&] { ASSERT_TRUE(Play(White(), 2, 6)); }, false, true},
      {"white's move taken back",
       [&] {
         White().Window().Cofnij->trigger();
         ASSERT_TRUE(WaitUntil([&] { return Black().Logic().game.History().Size() == 3 && White().Logic().match.MyTurn(); }));
       },
       true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_NO_FATAL_FAILURE(s.act());
    for (TavikApp* app : {&Black(), &White()}) {
      SCOPED_TRACE(app == &Black() ? "black" : "white");
      const bool may = app == &Black() ? s.blackMayTakeBack : s.whiteMayTakeBack;
      const GameMenu menu = OpenGameMenu(*app);
      EXPECT_EQ(menu.takeBack, (may ? MenuItem{true, {}} : MenuItem{false, kNotYourLast}));
      EXPECT_EQ(menu.resign, (MenuItem{true, {}}));
      const ItemState state = app->Logic().ActionState(GameAction::TakeBack);
      EXPECT_EQ(state.enabled, may);
      EXPECT_EQ(state.hover.empty(), may);
    }
  }
  // Black's pass is the last turn again: white's pass ends the game, and
  // nothing is offered then.
  ASSERT_EQ(Black().Logic().game.History().Passes(), 1);
  ASSERT_TRUE(Pass(White()));
  ASSERT_TRUE(WaitUntil([&] { return White().Logic().match.GameEnded() && Black().Logic().match.GameEnded(); }));
  for (TavikApp* app : {&Black(), &White()}) {
    const GameMenu menu = OpenGameMenu(*app);
    EXPECT_EQ(menu.takeBack, (MenuItem{false, kGameOver}));
    EXPECT_EQ(menu.resign, (MenuItem{false, kGameOver}));
  }
}

}  // namespace
}  // namespace tavik::e2e
