// Going on with a broken game: two whole programs in one process, each with a
// relay in front of it, so that either may wait and either may call, and a
// test can cut the cable at a chosen record. The same two programs link
// again after the cut and hold what they show and what their files hold
// against what both had before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "archive/header.h"
#include "archive/listing.h"
#include "archive/restore.h"
#include "described_peer.h"
#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "platform/posix_archive_storage.h"
#include "platform/qt_date_text.h"
#include "record_relay.h"
#include "temp_dir.h"
#include "text/cp1250.h"
#include "ui/tfczek.h"
#include "ui/tforma.h"
#include "wire/record.h"

namespace tavik::e2e {
namespace {

using Way = RecordRelay::Way;

const QString kCaption = QStringLiteral("Przerwana gra");

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The saved game of a file; ok false when it does not parse.
struct FileGame {
  bool ok = false;
  SavedGame game;
};
FileGame ReadGame(const std::string& path) {
  FileGame g;
  std::string reason;
  g.ok = ParseSavedGame(FileBytes(path), g.game, reason);
  return g;
}

// The resume's question for the game of that file.
QString QuestionFor(const std::string& path) {
  const FileGame g = ReadGame(path);
  EXPECT_TRUE(g.ok);
  const QtDateTextFormatter dates;
  return QStringLiteral("Kontynuować przerwaną grę z ") +
         QString::fromStdString(Utf8FromCp1250(DateText(g.game.header.StartedAt, dates))) + QStringLiteral("?");
}

// The question of the side that waits for the other's "Tak": the game's
// date, its opponent and its moves (given with their Polish ending).
QString WaitingQuestionFor(const std::string& path, const QString& moves) {
  const FileGame g = ReadGame(path);
  EXPECT_TRUE(g.ok);
  const QtDateTextFormatter dates;
  return QStringLiteral("Przeciwnik chce kontynuować przerwaną grę z ") +
         QString::fromStdString(Utf8FromCp1250(DateText(g.game.header.StartedAt, dates))) + QStringLiteral(" (") +
         QString::fromStdString(Utf8FromCp1250(g.game.header.OpponentAddress)) + QStringLiteral(", ") + moves +
         QStringLiteral("). Kontynuować?");
}

int PointOn(TavikApp& app, int x, int y) {
  const Game& b = app.Logic().game;
  return b.Board().OnBoard(x, y) ? StoneValue(b.Board().At(x, y)) : 255;
}

// One program with its own directory and a relay in front of its server.
struct Side {
  explicit Side(const char* n) : name(n) {}
  const char* name;
  test::TempDir dir;
  RecordRelay relay;
  std::unique_ptr<TavikApp> app;

  TavikApp& App() { return *app; }
  std::string HeldPath() const { return Path(app->Logic().resume.HeldFile()); }
  std::string CurrentPath() const { return Path(app->Logic().recorder.CurrentArchiveName()); }
  std::string Path(const std::string& name) const {
    return name.empty() ? std::string() : (std::filesystem::path(dir.Path()) / name).string();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> f = ArchiveFilesIn(dir.Path());
    std::sort(f.begin(), f.end());
    return f;
  }
  std::size_t History() const { return app->Logic().game.History().Size(); }
};

class Resuming : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a.dir.Ok() && b.dir.Ok() && a.relay.Ok() && b.relay.Ok());
    // Each calls the other through the relay in front of the other's server.
    a.app = std::make_unique<TavikApp>(AppSettings{0, b.relay.Port(), a.dir.Path()});
    b.app = std::make_unique<TavikApp>(AppSettings{0, a.relay.Port(), b.dir.Path()});
    a.App().Window().show();
    b.App().Window().show();
  }
  void TearDown() override {
    a.relay.CutNow();
    b.relay.CutNow();
    a.app.reset();
    b.app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The waiting side listens (again), the calling side calls it through its
  // relay; succeeds when both count themselves linked.
  ::testing::AssertionResult Link(Side& waiting, Side& calling) {
    for (int i = 0; i < 2 && waiting.App().Window().StatusPanel[0]->text() != QStringLiteral("serwer nasłuchuje");
         ++i)
      waiting.App().Window().Oczenapo->trigger();
    if (waiting.App().ListeningPort() == 0) return ::testing::AssertionFailure() << waiting.name << " not listening";
    waiting.relay.SetTarget(waiting.App().ListeningPort());
    driver.SetHost(QStringLiteral("127.0.0.1"));
    calling.App().Window().Poczz->trigger();
    if (!WaitUntil([&] { return IsLinked(waiting.App()) && IsLinked(calling.App()); }))
      return ::testing::AssertionFailure() << "no link, " << waiting.name << " waiting";
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult Play(Side& mover, Side& peer, int x, int y) {
    if (!WaitUntil([&] { return mover.App().Logic().match.MyTurn(); }))
      return ::testing::AssertionFailure() << "never " << mover.name << "'s turn";
    const std::size_t before = peer.History();
    QTest::mouseClick(mover.App().Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(mover.App().Window(), x, y));
    if (PointOn(mover.App(), x, y) != StoneValue(mover.App().Logic().match.LocalStone()))
      return ::testing::AssertionFailure() << "no stone at " << x << "," << y;
    if (!WaitUntil([&] { return peer.History() == before + 1; }))
      return ::testing::AssertionFailure() << peer.name << " never had the move";
    return ::testing::AssertionSuccess();
  }

  // Both sides idle, no box or wait dialog left, main windows taking input.
  void ExpectIdleAndFree() {
    for (Side* s : {&a, &b}) {
      SCOPED_TRACE(s->name);
      ASSERT_TRUE(WaitUntil([&] { return IsIdle(s->App()); }));
      EXPECT_FALSE(s->App().WaitDialog().isVisible());
      EXPECT_TRUE(s->App().Window().isEnabled());
      EXPECT_TRUE(s->App().Window().Poczz->isEnabled());
      EXPECT_FALSE(s->App().Logic().resume.Agreeing());
    }
    EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  }

  // The game of the broken link: a waits (white), b calls (black), on a
  // board of the fixture's size, and the first turns of a fixed game are
  // played; both files are remembered.
  void PlayTurns(std::size_t turns) {
    ASSERT_TRUE(Link(a, b));
    if (size == 13) {
      b.App().Window().N13x131->trigger();
      ASSERT_TRUE(WaitUntil([&] { return a.App().Logic().game.Board().Size() == 13; }));
    }
    const Point moves[] = {{2, 2}, {6, 6}, {4, 4}, {6, 2}};
    ASSERT_LE(turns, std::size(moves));
    for (std::size_t i = 0; i < turns; ++i) {
      ASSERT_TRUE(i % 2 == 0 ? Play(b, a, moves[i].x, moves[i].y) : Play(a, b, moves[i].x, moves[i].y));
    }
    heldA = a.CurrentPath();
    heldB = b.CurrentPath();
  }
  // Then the cable is cut, and both hold the game. Three turns by default:
  // white (a) is to move.
  void BreakAGame(std::size_t turns = 3) {
    ASSERT_NO_FATAL_FAILURE(PlayTurns(turns));
    a.relay.CutNow();
    ASSERT_TRUE(WaitUntil([&] { return IsIdle(a.App()) && IsIdle(b.App()); }));
    ASSERT_EQ(a.HeldPath(), heldA);
    ASSERT_EQ(b.HeldPath(), heldB);
    driver.Forget();
  }

  std::vector<AnsweredWindow> Questions(Side& s) { return driver.AnsweredFor(&s.App().Window(), ModalKind::Question); }

  // Both go on from the history of count entries, each in its own file.
  void ExpectGoingOn(std::size_t count) {
    ASSERT_TRUE(WaitUntil([&] { return a.History() == count && b.History() == count; }));
    ASSERT_TRUE(WaitUntil([&] { return !a.App().WaitDialog().isVisible() && !b.App().WaitDialog().isVisible(); }));
    EXPECT_EQ(ColourByte(a.App().Logic().match.LocalColour()), 1);
    EXPECT_EQ(ColourByte(b.App().Logic().match.LocalColour()), 0);
    const bool whiteToMove = count % 2 == 1;
    EXPECT_EQ(a.App().Logic().match.MyTurn(), whiteToMove);
    EXPECT_EQ(b.App().Logic().match.MyTurn(), !whiteToMove);
    for (Side* s : {&a, &b}) {
      SCOPED_TRACE(s->name);
      EXPECT_EQ(s->App().Logic().game.Board().Size(), size);
      EXPECT_TRUE(IsLinked(s->App()));
      EXPECT_EQ(s->App().Logic().resume.HeldFile(), "");
    }
    EXPECT_EQ(a.CurrentPath(), heldA);
    EXPECT_EQ(b.CurrentPath(), heldB);
    // The file the new link began is gone: it held its header only.
    EXPECT_EQ(a.Files(), std::vector<std::string>{heldA});
    EXPECT_EQ(b.Files(), std::vector<std::string>{heldB});
    for (int x = 0; x < size; ++x)
      for (int y = 0; y < size; ++y) ASSERT_EQ(PointOn(a.App(), x, y), PointOn(b.App(), x, y)) << x << "," << y;
  }

  // Both files parse and hold the same count records.
  void ExpectSameRecords(std::size_t count) {
    const FileGame ga = ReadGame(heldA), gb = ReadGame(heldB);
    ASSERT_TRUE(ga.ok && gb.ok);
    EXPECT_EQ(ga.game.history.size(), count);
    EXPECT_EQ(gb.game.history.size(), count);
    EXPECT_TRUE(ga.game.history == gb.game.history);
    EXPECT_EQ(ga.game.header.LocalColour, 1);
    EXPECT_EQ(gb.game.header.LocalColour, 0);
  }

  ModalDriver driver;
  Side a{"a"};
  Side b{"b"};
  std::string heldA, heldB;
  int size = 9;  // of the broken game's board
};

// Whether the roles of the second link are swapped, and the board's size.
class EqualHistories : public Resuming, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(EqualHistories, TheSideToMoveIsAskedAndBothGoOnInTheirOwnFiles) {
  const bool swapped = std::get<0>(GetParam());
  size = std::get<1>(GetParam());
  ASSERT_NO_FATAL_FAILURE(BreakAGame());
  ASSERT_EQ(ReadGame(heldA).game.header.BoardSize, size);
  const QString question = QuestionFor(heldA);
  const QString waiting = WaitingQuestionFor(heldB, QStringLiteral("3 ruchy"));
  a.relay.ForgetRecords();
  b.relay.ForgetRecords();
  ASSERT_TRUE(swapped ? Link(b, a) : Link(a, b));
  ExpectGoingOn(3);
  const RecordRelay& relay = swapped ? b.relay : a.relay;
  const auto asked = Questions(a);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, kCaption);
  EXPECT_EQ(asked[0].text, question);
  // b is asked too, after a's "Tak".
  ASSERT_EQ(Questions(b).size(), 1u);
  EXPECT_EQ(Questions(b)[0].caption, kCaption);
  EXPECT_EQ(Questions(b)[0].text, waiting);
  EXPECT_EQ(relay.Count("~PROOF "), 2);
  EXPECT_EQ(relay.Count("~HELD "), 2);
  EXPECT_EQ(relay.Count("~RESUME "), 1);
  EXPECT_EQ(relay.Count("~RESUME+"), 1);
  EXPECT_EQ(relay.Count("~ENTRY"), 0);
  ExpectSameRecords(3);

  // The game goes on, into the same files.
  ASSERT_TRUE(Play(a, b, 6, 2));
  ASSERT_TRUE(Play(b, a, 2, 6));
  ExpectSameRecords(5);
}

INSTANTIATE_TEST_SUITE_P(RoleOrders, EqualHistories, ::testing::Combine(::testing::Bool(), ::testing::Values(9, 13)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "RolesSwapped" : "SameRoles") +
                                  std::to_string(std::get<1>(info.param));
                         });

// White's fourth move leaves a but never reaches b.
class UnequalHistories : public Resuming, public ::testing::WithParamInterface<bool> {};

TEST_P(UnequalHistories, TheLongerWinsAndOnlyTheMissingEntryTravels) {
  const bool swapped = GetParam();
  ASSERT_NO_FATAL_FAILURE(PlayTurns(3));
  a.relay.CutWhen([](Way w, const QByteArray& text) { return w == Way::ToCaller && text == "*GC" ? 0 : -1; });
  QTest::mouseClick(a.App().Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(a.App().Window(), 6, 2));
  ASSERT_TRUE(WaitUntil([&] { return IsIdle(a.App()) && IsIdle(b.App()); }));
  a.relay.CutWhen({});
  EXPECT_EQ(a.relay.Cuts(), 1);
  EXPECT_EQ(ReadGame(heldA).game.history.size(), 4u);
  EXPECT_EQ(ReadGame(heldB).game.history.size(), 3u);
  ASSERT_EQ(a.HeldPath(), heldA);
  ASSERT_EQ(b.HeldPath(), heldB);
  driver.Forget();
  a.relay.ForgetRecords();
  b.relay.ForgetRecords();

  ASSERT_TRUE(swapped ? Link(b, a) : Link(a, b));
  ExpectGoingOn(4);
  // Black is to move after four turns: b is asked, then a.
  ASSERT_EQ(Questions(b).size(), 1u);
  EXPECT_EQ(Questions(b)[0].text, QuestionFor(heldB));
  ASSERT_EQ(Questions(a).size(), 1u);
  EXPECT_EQ(Questions(a)[0].text, WaitingQuestionFor(heldA, QStringLiteral("4 ruchy")));
  const RecordRelay& relay = swapped ? b.relay : a.relay;
  const Way fromA = swapped ? Way::ToWaiting : Way::ToCaller;
  EXPECT_EQ(relay.Count("~ENTRY"), 1);
  EXPECT_EQ(relay.Count("~ENTRY 3 ", fromA), 1);
  ExpectSameRecords(4);
  EXPECT_EQ(PointOn(b.App(), 6, 2), 2);
  // The move that came as an entry is taken back out of both files: b's
  // file counts the record it wrote on going on.
  driver.Forget();
  // The "Gra" menu, opened, enables the item as the logic says.
  auto* gra = a.App().Window().findChild<QMenu*>(QStringLiteral("Gra"));
  ASSERT_NE(gra, nullptr);
  emit gra->aboutToShow();
  ASSERT_TRUE(a.App().Window().Cofnij->isEnabled());
  a.App().Window().Cofnij->trigger();
  ASSERT_TRUE(WaitUntil([&] { return a.History() == 3 && b.History() == 3; }));
  ASSERT_EQ(Questions(b).size(), 1u);
  EXPECT_EQ(Questions(b)[0].caption, QStringLiteral("Cofnij ruch"));
  EXPECT_EQ(PointOn(b.App(), 6, 2), 0);
  ExpectSameRecords(3);
  ASSERT_TRUE(Play(a, b, 3, 3));
  ExpectSameRecords(4);
}

INSTANTIATE_TEST_SUITE_P(RoleOrders, UnequalHistories, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RolesSwapped" : "SameRoles"; });

// The side that waits says "Nie" after the side to move said "Tak": the
// resume ends for both, as after a "Nie" of the side to move, and nothing of
// it reaches either file.
TEST_F(Resuming, NieOfTheWaitingSideEndsTheResumeForBoth) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame(4));  // black (b) is to move, a waits
  driver.Hold(&a.App().Window(), ModalKind::Question, [&] {
    if (Questions(b).size() != 1) return false;
    driver.SetAnswer(false);
    return true;
  });
  ASSERT_TRUE(Link(a, b));
  ASSERT_TRUE(WaitUntil([&] { return Questions(a).size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return b.relay.Count("~RESUME-") + a.relay.Count("~RESUME-") >= 1; }));
  Settle();
  EXPECT_EQ(Questions(a)[0].text, WaitingQuestionFor(heldA, QStringLiteral("4 ruchy")));
  EXPECT_EQ(Questions(b).size(), 1u);
  for (Side* s : {&a, &b}) {
    SCOPED_TRACE(s->name);
    EXPECT_TRUE(IsLinked(s->App()));
    EXPECT_EQ(s->History(), 0u);
    EXPECT_EQ(s->App().Logic().resume.HeldFile(), "");
    EXPECT_FALSE(s->App().WaitDialog().isVisible());
    EXPECT_FALSE(s->App().Logic().resume.Agreeing());
  }
  // b is told that the opponent does not go on.
  const auto told = driver.AnsweredFor(&b.App().Window(), ModalKind::MessageBox);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, QStringLiteral("Przeciwnik nie kontynuuje przerwanej gry."));
  EXPECT_EQ(ReadGame(heldA).game.history.size(), 4u);
  EXPECT_EQ(ReadGame(heldB).game.history.size(), 4u);
  // The fresh game is played.
  driver.SetAnswer(true);
  ASSERT_TRUE(Play(b, a, 1, 1));
}

TEST_F(Resuming, NieKeepsTheFreshGameAndIsNotAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame());
  driver.SetAnswer(false);
  ASSERT_TRUE(Link(a, b));
  ASSERT_TRUE(WaitUntil([&] { return Questions(a).size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return a.relay.Count("~RESUME-") == 1; }));
  Settle();
  for (Side* s : {&a, &b}) {
    SCOPED_TRACE(s->name);
    EXPECT_TRUE(IsLinked(s->App()));
    EXPECT_EQ(s->History(), 0u);
    EXPECT_EQ(s->App().Logic().game.Board().Size(), 9);
    EXPECT_EQ(s->App().Logic().resume.HeldFile(), "");
    EXPECT_FALSE(s->App().WaitDialog().isVisible());
    EXPECT_EQ(s->Files().size(), 2u);
    EXPECT_TRUE(driver.AnsweredFor(&s->App().Window(), ModalKind::MessageBox).empty());
  }
  EXPECT_TRUE(Questions(b).empty());
  EXPECT_EQ(a.relay.Count("~RESUME "), 0);
  EXPECT_EQ(ReadGame(heldA).game.history.size(), 3u);
  EXPECT_EQ(ReadGame(heldB).game.history.size(), 3u);

  // The next link, with the fresh game untouched, holds nothing to offer.
  driver.SetAnswer(true);
  driver.Forget();
  a.relay.CutNow();
  ASSERT_TRUE(WaitUntil([&] { return IsIdle(a.App()) && IsIdle(b.App()); }));
  a.relay.ForgetRecords();
  ASSERT_TRUE(Link(a, b));
  ASSERT_TRUE(WaitUntil([&] { return a.relay.Count("~HELD") == 2; }));
  for (const RecordRelay::Passed& p : a.relay.Records())
    if (p.text.startsWith("~HELD")) {
      EXPECT_EQ(p.text, QByteArray("~HELD"));
    }
  Settle();
  EXPECT_TRUE(Questions(a).empty());
  EXPECT_TRUE(Questions(b).empty());
  // The fresh game is played.
  ASSERT_TRUE(Play(b, a, 1, 1));
}

// Where the cable is cut during the resume. The broken game: a holds four
// entries, b only its first one (its file cut back by hand), so that three
// ~ENTRY records travel from a. After four turns black (b) is to move and is
// asked.
struct CutPoint {
  const char* name;
  QByteArray before;  // cut before the nth record beginning with this
  int nth;
  int bytes;  // bytes of it that still pass
  bool whileAsked = false;  // cut while the question is open instead
};

void PrintTo(const CutPoint& c, std::ostream* out) { *out << c.name; }

class CutDuringResume : public Resuming, public ::testing::WithParamInterface<CutPoint> {};

TEST_P(CutDuringResume, BothEndIdleWithTheirFilesWholeAndTheResumeIsOfferedAgain) {
  const CutPoint& cut = GetParam();
  ASSERT_NO_FATAL_FAILURE(BreakAGame(4));
  std::filesystem::resize_file(heldB, kHeaderBytes + kSnapshotBytes);
  ASSERT_EQ(ReadGame(heldB).game.history.size(), 1u);
  driver.Forget();

  int seen = 0;
  a.relay.CutWhen([&](Way, const QByteArray& text) {
    if (cut.whileAsked || !text.startsWith(cut.before)) return -1;
    return ++seen == cut.nth ? cut.bytes : -1;
  });
  if (cut.whileAsked) {
    // The question runs its own event loop: the cable is cut from inside
    // it, and the box stays open until b has seen the link end.
    driver.Hold(
        &b.App().Window(), ModalKind::Question,
        [&] {
          a.relay.CutNow();
          return IsIdle(b.App());
        },
        60000);
  }
  ASSERT_TRUE(Link(a, b));
  ASSERT_TRUE(WaitUntil([&] { return a.relay.Cuts() > 0; }));
  ExpectIdleAndFree();
  Settle();
  ExpectIdleAndFree();
  a.relay.CutWhen({});
  // Nothing of the files is lost, and both still hold the game.
  EXPECT_EQ(ReadGame(heldA).game.history.size(), 4u);
  EXPECT_EQ(ReadGame(heldB).game.history.size(), 1u);
  EXPECT_EQ(a.HeldPath(), heldA);
  EXPECT_EQ(b.HeldPath(), heldB);
  for (Side* s : {&a, &b}) {
    PosixArchiveStorage storage(s->dir.Path());
    RestoredGame loaded;
    std::string error;
    EXPECT_TRUE(LoadSavedGame(storage, std::filesystem::path(s == &a ? heldA : heldB).filename().string(), loaded,
                              error))
        << s->name << ": " << error;
  }

  driver.Forget();
  a.relay.ForgetRecords();
  ASSERT_TRUE(Link(a, b));
  ExpectGoingOn(4);
  EXPECT_EQ(a.relay.Count("~ENTRY"), 3);
  ExpectSameRecords(4);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CutDuringResume,
    ::testing::Values(CutPoint{"AfterTheAnnouncements", "~HELD", 1, 0},
                      CutPoint{"AfterOneHeld", "~HELD", 2, 0},
                      CutPoint{"InsideAHeld", "~HELD", 2, 40},
                      CutPoint{"WhileAsked", "", 0, 0, true},
                      CutPoint{"BeforeTheResume", "~RESUME ", 1, 0},
                      CutPoint{"AfterTheResume", "~ENTRY", 1, 0},
                      CutPoint{"BetweenEntries", "~ENTRY", 2, 0},
                      CutPoint{"InsideTheLastEntry", "~ENTRY", 3, 100},
                      CutPoint{"BeforeResumePlus", "~RESUME+", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// b's history is not the beginning of a's (its one entry edited by hand).
// Only a, the longer, can tell: b, the side to move, is asked, and its ~RESUME
// is turned down, with no entry sent; both play the fresh game, and neither
// file changes.
TEST_F(Resuming, HistoriesThatPartAreNotResumed) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame(4));
  // b's only entry becomes the position after the second turn.
  std::vector<std::uint8_t> bytes = FileBytes(heldB);
  std::copy(bytes.begin() + kHeaderBytes + kSnapshotBytes, bytes.begin() + kHeaderBytes + 2 * kSnapshotBytes,
            bytes.begin() + kHeaderBytes);
  bytes.resize(kHeaderBytes + kSnapshotBytes);
  std::ofstream(heldB, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
  ASSERT_EQ(ReadGame(heldB).game.history.size(), 1u);
  driver.Forget();
  a.relay.ForgetRecords();

  ASSERT_TRUE(Link(a, b));
  ASSERT_TRUE(WaitUntil([&] { return a.relay.Count("~RESUME-") == 1; }));
  Settle();
  EXPECT_EQ(Questions(b).size(), 1u);
  EXPECT_TRUE(Questions(a).empty());
  EXPECT_EQ(a.relay.Count("~ENTRY"), 0);
  EXPECT_EQ(a.relay.Count("~RESUME+"), 0);
  for (Side* s : {&a, &b}) {
    SCOPED_TRACE(s->name);
    EXPECT_TRUE(IsLinked(s->App()));
    EXPECT_EQ(s->History(), 0u);
    EXPECT_FALSE(s->App().WaitDialog().isVisible());
  }
  EXPECT_EQ(ReadGame(heldA).game.history.size(), 4u);
  EXPECT_EQ(ReadGame(heldB).game.history.size(), 1u);
  ASSERT_TRUE(Play(b, a, 1, 1));
}

// The wait dialog closed by the player while the answer is awaited ends the
// link; both still hold the game.
TEST_F(Resuming, ClosingTheWaitDialogWhileAgreeingEndsTheLink) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame());
  const int cuts = a.relay.Cuts();
  // The player closes the dialog as a's ~RESUME leaves; the relay holds the
  // record back, so that only the closing can end the link.
  bool closed = false;
  a.relay.CutWhen([&](Way, const QByteArray& text) {
    if (!text.startsWith("~RESUME ")) return -1;
    EXPECT_TRUE(a.App().Logic().resume.Agreeing());
    EXPECT_TRUE(a.App().WaitDialog().isVisible());
    a.App().WaitDialog().close();
    closed = true;
    return -2;
  });
  ASSERT_TRUE(Link(a, b));
  ASSERT_TRUE(WaitUntil([&] { return closed; }));
  EXPECT_EQ(a.relay.Cuts(), cuts);
  ExpectIdleAndFree();
  EXPECT_EQ(a.HeldPath(), heldA);
  EXPECT_EQ(ReadGame(heldA).game.history.size(), 3u);
  EXPECT_EQ(ReadGame(heldB).game.history.size(), 3u);
}

// The text of a record a hand-written peer read.
QByteArray TextOf(const QByteArray& record) {
  return record.size() == 256 ? record.mid(1, static_cast<unsigned char>(record[0])) : QByteArray("<none>");
}
QByteArray Take(QTcpSocket& peer, qint64 n) {
  if (!WaitUntil([&] { return peer.bytesAvailable() >= n; }, 20000)) return {};
  return peer.read(n);
}

// A peer that never announces: the side that holds the game is asked once
// the wait is over and its own turn has come (white's, after black's first
// move on the new board), and "Tak" restores the file through the common
// lock step.
TEST_F(Resuming, APeerThatNeverAnnouncesGetsTheCommonRestore) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame());
  const FileGame saved = ReadGame(heldA);
  ASSERT_TRUE(saved.ok);
  ASSERT_EQ(saved.game.history.size(), 3u);
  b.app.reset();

  for (int i = 0; i < 2 && a.App().Window().StatusPanel[0]->text() != QStringLiteral("serwer nasłuchuje"); ++i)
    a.App().Window().Oczenapo->trigger();
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, a.App().ListeningPort());
  EXPECT_EQ(TextOf(Take(peer, 256)), QByteArray(kGreetingText.data(), kGreetingText.size()));
  const QByteArray announcement = TextOf(Take(peer, 256));
  EXPECT_TRUE(announcement.startsWith("~TAVIK 1 ")) << announcement.toStdString();
  EXPECT_TRUE(announcement.endsWith(" resign takeback resume2 fastrestore")) << announcement.toStdString();
  // The wait is over, and black is to move on the new board: no question,
  // and nothing goes out, until black has moved.
  ASSERT_TRUE(WaitUntil([&] { return a.App().Logic().resume.OfferAwaitsTurn(); }, 20000));
  Settle();
  EXPECT_TRUE(Questions(a).empty());
  EXPECT_EQ(peer.bytesAvailable(), 0);
  peer.write(RecordOf("*CC"));
  ASSERT_TRUE(WaitUntil([&] { return Questions(a).size() == 1; }, 20000));
  EXPECT_EQ(PointOn(a.App(), 2, 2), 1);
  EXPECT_EQ(Questions(a)[0].caption, kCaption);
  EXPECT_EQ(Questions(a)[0].text, QuestionFor(heldA));
  // White, the colour a had, on the board size of the file.
  EXPECT_EQ(TextOf(Take(peer, 256)), QByteArray("+19"));
  for (std::size_t i = 0; i < 3; ++i) {
    peer.write(".");
    const QByteArray unit = Take(peer, kSnapshotBytes);
    ASSERT_EQ(unit.size(), static_cast<qsizetype>(kSnapshotBytes));
    EXPECT_EQ(0, std::memcmp(unit.data(), saved.game.history[i].data(), kSnapshotBytes)) << "entry " << i;
  }
  peer.write(".");
  EXPECT_EQ(Take(peer, 1), QByteArray("="));
  ASSERT_TRUE(WaitUntil([&] { return a.History() == 3 && a.App().Logic().match.MyTurn(); }));
  EXPECT_EQ(ColourByte(a.App().Logic().match.LocalColour()), 1);
  Settle();
  EXPECT_EQ(peer.bytesAvailable(), 0);
  EXPECT_EQ(a.App().Logic().resume.HeldFile(), "");
  peer.abort();
  ASSERT_TRUE(WaitUntil([&] { return IsIdle(a.App()); }));
}

// The broken game and the next link both with a peer that speaks the
// described protocol only, in either role. The program is asked on its own
// first turn of the new link only: at once when it calls (black), after the
// peer's first move when it waits (white). A move that the peer sends while
// the question is open is out of its turn and changes nothing; "Tak" sends
// the held game in the common lock step, and the game goes on from it.
enum class Role { ProgramWaits, ProgramCalls };

class ResumingWithADescribedPeer : public ::testing::TestWithParam<Role> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    const std::uint16_t port = Waits() ? 997 : callee.Listen();
    ASSERT_NE(port, 0);
    app = std::make_unique<TavikApp>(AppSettings{0, port, dir.Path()});
    app->Window().show();
  }
  void TearDown() override {
    if (peer != nullptr) peer->Close();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  bool Waits() const { return GetParam() == Role::ProgramWaits; }

  // A new link with a described peer, up to the program's announcement,
  // which the peer passes over.
  ::testing::AssertionResult LinkUp() {
    if (Waits()) {
      for (int i = 0; i < 2 && !app->Logic().link.ServerAccepting(); ++i) app->Window().Oczenapo->trigger();
      if (app->ListeningPort() == 0) return ::testing::AssertionFailure() << "not listening";
      caller = std::make_unique<DescribedPeer>();
      peer = caller.get();
      if (!caller->Call(app->ListeningPort())) return ::testing::AssertionFailure() << "no greeting";
    } else {
      driver.SetHost(QStringLiteral("127.0.0.1"));
      app->Window().Poczz->trigger();
      peer = &callee;
      if (!callee.AcceptAndGreet()) return ::testing::AssertionFailure() << "the program did not call";
    }
    if (const std::string fault = peer->TakeAnnouncementFault(); !fault.empty())
      return ::testing::AssertionFailure() << "announcement: " << fault;
    if (!WaitUntil([&] { return IsLinked(*app); })) return ::testing::AssertionFailure() << "not linked";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult ProgramPlays(int x, int y) {
    const std::size_t before = History();
    QTest::mouseClick(app->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(app->Window(), x, y));
    const QByteArray expected = QByteArray("*") + static_cast<char>('A' + x) + static_cast<char>('A' + y);
    if (History() != before + 1) return ::testing::AssertionFailure() << "the program did not play " << x << "," << y;
    if (peer->TakeRecord() != expected) return ::testing::AssertionFailure() << "the peer did not get the move";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult PeerPlays(int x, int y) {
    const std::size_t before = History();
    peer->Move(x, y);
    if (!WaitUntil([&] { return History() == before + 1 && app->Logic().match.MyTurn(); }))
      return ::testing::AssertionFailure() << "the program did not take the peer's move at " << x << "," << y;
    return ::testing::AssertionSuccess();
  }
  std::size_t History() const { return app->Logic().game.History().Size(); }
  std::vector<AnsweredWindow> Questions() const {
    return driver.AnsweredFor(&app->Window(), ModalKind::Question);
  }

  // Three turns on a first link, then the peer is gone: white to move.
  void BreakAGame() {
    ASSERT_TRUE(LinkUp());
    if (Waits()) {
      ASSERT_TRUE(PeerPlays(2, 2));
      ASSERT_TRUE(ProgramPlays(6, 6));
      ASSERT_TRUE(PeerPlays(4, 4));
    } else {
      ASSERT_TRUE(ProgramPlays(2, 2));
      ASSERT_TRUE(PeerPlays(6, 6));
      ASSERT_TRUE(ProgramPlays(4, 4));
    }
    heldPath = (std::filesystem::path(dir.Path()) / app->Logic().recorder.CurrentArchiveName()).string();
    peer->Close();
    ASSERT_TRUE(WaitUntil([&] { return IsIdle(*app); }));
    ASSERT_EQ((std::filesystem::path(dir.Path()) / app->Logic().resume.HeldFile()).string(), heldPath);
    held = ReadGame(heldPath);
    ASSERT_TRUE(held.ok);
    ASSERT_EQ(held.game.history.size(), 3u);
    ASSERT_EQ(held.game.header.LocalColour, Waits() ? 1 : 0);
    driver.Forget();
  }

  ModalDriver driver;
  test::TempDir dir;
  DescribedPeer callee;  // the peer that waits, when the program calls
  std::unique_ptr<DescribedPeer> caller;  // the peer that calls, one a link
  DescribedPeer* peer = nullptr;  // the peer of the link of now
  std::unique_ptr<TavikApp> app;
  std::string heldPath;
  FileGame held;
};

TEST_P(ResumingWithADescribedPeer, AskedOnItsOwnTurnTheProgramRestoresInTheCommonLockStep) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame());
  Program& program = app->Logic();
  const int colour = held.game.header.LocalColour;
  // While the question is open the peer sends a move out of its turn and a
  // chat line after it. Asked from the wait's end (the caller), the program
  // reads them while the box is open; asked as the peer's move was handled
  // (the waiting side), once it is closed, and the restore's start then
  // takes them for records the peer sent before it knew of the transfer.
  // Either way the move is dropped and the chat line shown.
  bool sent = false;
  std::size_t entriesWhenAsked = 0;
  bool myTurnWhenAsked = false;
  driver.Hold(&app->Window(), ModalKind::Question, [&] {
    if (std::exchange(sent, true)) return true;
    entriesWhenAsked = History();
    myTurnWhenAsked = app->Logic().match.MyTurn();
    peer->Move(6, 2);
    peer->SendRecord("&czekam");
    return false;
  });
  ASSERT_TRUE(LinkUp());
  peer->Forget();
  if (Waits()) {
    // The wait for an announcement is over, and black is to move on the
    // new board: no question yet, and nothing sent.
    ASSERT_TRUE(WaitUntil([&] { return program.resume.OfferAwaitsTurn(); }, 20000));
    Settle();
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(peer->Waiting(), 0);
    EXPECT_FALSE(sent);
    // Black's first move: the program's turn, and the question with it.
    peer->Move(2, 2);
  }
  ASSERT_TRUE(WaitUntil([&] { return Questions().size() == 1; }, 20000));
  EXPECT_EQ(Questions()[0].caption, kCaption);
  EXPECT_EQ(Questions()[0].text, QuestionFor(heldPath));
  EXPECT_TRUE(sent);
  EXPECT_TRUE(myTurnWhenAsked);
  EXPECT_EQ(entriesWhenAsked, Waits() ? 1u : 0u);

  // "Tak": the start record with the colour and size of the file, then one
  // snapshot for each "." and "=" for the last.
  const QByteArray start = QByteArray("+") + char('0' + colour) + "9";
  ASSERT_EQ(peer->TakeRecord(), start);
  ASSERT_TRUE(peer->ReceiveTransfer(colour));
  EXPECT_TRUE(peer->history == held.game.history);
  QByteArray expected = RecordOf(start.toStdString());
  for (const PositionSnapshot& s : held.game.history) expected += SnapshotBytes(s);
  EXPECT_EQ(peer->Seen(), expected + "=");
  ASSERT_TRUE(WaitUntil([&] { return !program.network.InTransfer() && History() == 3; }));
  if (app->WaitDialog().isVisible()) app->WaitDialog().close();
  ASSERT_TRUE(WaitUntil([&] { return app->Window().isEnabled(); }));
  EXPECT_EQ(program.game.History().Positions(), held.game.history);
  EXPECT_EQ(PointOn(*app, 6, 2), 0) << "the move out of turn was taken";
  ASSERT_TRUE(WaitUntil([&] {
    return app->Window().Memo->toPlainText().contains(QStringLiteral("Przeciwnik> czekam"));
  }));
  EXPECT_EQ(ColourByte(program.match.LocalColour()), colour);
  EXPECT_EQ(program.resume.HeldFile(), "");
  EXPECT_EQ(program.recorder.CurrentArchiveName(), std::filesystem::path(heldPath).filename().string());

  // Three turns: white moves, and the other side takes it.
  EXPECT_EQ(program.match.MyTurn(), Waits());
  EXPECT_EQ(peer->MyTurn(), !Waits());
  if (Waits()) {
    ASSERT_TRUE(ProgramPlays(6, 2));
  } else {
    ASSERT_TRUE(PeerPlays(6, 2));
    EXPECT_EQ(PointOn(*app, 6, 2), 2);
  }
  Settle();
  EXPECT_EQ(peer->Waiting(), 0);
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(driver.AnsweredFor(&app->Window(), ModalKind::MessageBox).empty());
  EXPECT_EQ(ReadGame(heldPath).game.history.size(), 4u);
  std::string transcript;
  for (const std::string& unit : peer->Transcript()) transcript += (transcript.empty() ? "" : " | ") + unit;
  RecordProperty("peer_saw_and_wrote", transcript);
}

// "Nie" gives the game up: nothing goes to the peer, and the new link's game
// goes on; the next link offers nothing.
TEST_P(ResumingWithADescribedPeer, NieKeepsTheNewGameAndGivesTheBrokenOneUp) {
  ASSERT_NO_FATAL_FAILURE(BreakAGame());
  Program& program = app->Logic();
  driver.SetAnswer(false);
  ASSERT_TRUE(LinkUp());
  peer->Forget();
  if (Waits()) {
    ASSERT_TRUE(WaitUntil([&] { return program.resume.OfferAwaitsTurn(); }, 20000));
    ASSERT_TRUE(PeerPlays(2, 2));
  }
  ASSERT_TRUE(WaitUntil([&] { return Questions().size() == 1; }, 20000));
  Settle();
  EXPECT_EQ(peer->Waiting(), 0);
  EXPECT_EQ(program.resume.HeldFile(), "");
  EXPECT_TRUE(program.match.MyTurn());
  ASSERT_TRUE(ProgramPlays(6, 2));
  ASSERT_TRUE(PeerPlays(2, 6));
  EXPECT_EQ(ReadGame(heldPath).game.history.size(), 3u);
  EXPECT_EQ(Questions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothRoles, ResumingWithADescribedPeer,
                         ::testing::Values(Role::ProgramWaits, Role::ProgramCalls),
                         [](const auto& info) { return info.param == Role::ProgramWaits ? "ProgramWaits" : "ProgramCalls"; });

}  // namespace
}  // namespace tavik::e2e
