// The whole program in one process with its real main window, board picture,
// summary dialog and archive files; only the TCP link and the modal boxes are
// stand-ins, so a test can play both sides' messages by hand.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fake_browser.h"
#include "fake_displays.h"
#include "fake_net.h"
#include "fake_notices.h"
#include "fake_ports.h"
#include "logic_side.h"
#include "platform/posix_archive_storage.h"
#include "platform/system_clock.h"
#include "program/program.h"
#include "temp_dir.h"
#include "text/cp1250.h"
#include "ui/board_renderer.h"
#include "ui/shape_bar.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

// Plays the program against a scripted opponent: records are fed in through the network component,
// clicks and menu actions go through the window, and the results are read back from sent records,
// recorded boxes, widgets and the archive files on disk. The base fixture builds one program over
// members it owns and passes as raw pointers, so build and teardown order matter. A link has to be
// made before anything can be received, since the fake connection is created there. The later
// fixture rebuilds the program for each table row and compares against counts taken once the row's
// set-up is done.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProgramTest : public ::testing::Test {
 protected:
  void Build(const std::string& directory) {
    storage = std::make_unique<PosixArchiveStorage>(directory);
    window = std::make_unique<TForma>(renderer);
    pods = std::make_unique<TFPods>(window.get());
    summary = std::make_unique<FakeSummary>(pods.get());
    program = std::make_unique<Program>(ProgramPorts{&renderer, &animation, &notices, window.get(), summary.get(),
                                                     window.get(), storage.get(), &clock, &random, &server,
                                                     &clients, &timer, &prompt, &dialog, browser});
    window->SetActions(program.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Where the archive files go.
  virtual std::string ArchiveDirectory() const { return dir.Path(); }
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    Build(ArchiveDirectory());
  }
  void TearDown() override {
    if (window) window->SetActions(nullptr);
  }

  // The waiting side takes a caller from the given address.
  void LinkAsServer(const std::string& address = "192.168.100.200") {
    opponent = std::make_unique<FakeConnection>(1, address, "gracz.example");
    program->ToggleWaiting();
    server.open[1] = opponent.get();
    program->network.OnCallerAccepted(*opponent);
    opponent->written.clear();
  }
  void Receive(const std::string& text) {
    opponent->Arrive(RecordBytes(text));
    program->network.OnCallerData(*opponent);
  }
  // Sent texts, oldest first, cut out of the records written to the opponent.
  std::vector<std::string> Sent() const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + kRecordBytes <= opponent->written.size(); i += kRecordBytes) {
      MessageRecord r;
      std::copy_n(opponent->written.begin() + static_cast<long>(i), kRecordBytes, r.begin());
      texts.push_back(RecordText(r));
    }
    return texts;
  }
  // A mouse button on the crossing of point (x, y) of the board picture.
  void ClickPoint(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(window->Image, button, Qt::NoModifier, PixelOf(x, y));
  }
  QPoint PixelOf(int x, int y) const {
    const QImage& p = renderer.Picture();
    return QPoint((window->Image->width() - p.width()) / 2 + 20 * (x + 1),
                  (window->Image->height() - p.height()) / 2 + 20 * (y + 1));
  }
  std::vector<std::string> ArchiveFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().extension() == ".tvk") names.push_back(e.path().string());
    return names;
  }

  TempDir dir;
  BoardRenderer renderer;
  FakeAnimation animation{true};  // a capture drawn whole within its move
  FakeNotices notices;
  SystemClock clock;
  SeededRandom random;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakePrompt prompt;
  FakeDialog dialog;
  ArchiveBrowser* browser = nullptr;
  std::unique_ptr<PosixArchiveStorage> storage;
  std::unique_ptr<TForma> window;
  std::unique_ptr<TFPods> pods;
  std::unique_ptr<FakeSummary> summary;
  std::unique_ptr<Program> program;
  std::unique_ptr<FakeConnection> opponent;
};

TEST_F(ProgramTest, LinkUpShowsTheGameAndStartsItsArchiveFile) {
  EXPECT_FALSE(window->Paniel->isVisible());
  LinkAsServer();
  EXPECT_TRUE(window->Paniel->isVisible());
  EXPECT_FALSE(window->czJa->isChecked());  // white waits for black
  EXPECT_TRUE(window->czOn->isChecked());
  EXPECT_EQ(window->IP->text(), "IP 192.168.100.200");
  // One 20-pixel step per line plus one more for the margins: 20 * (9 + 1) = 200.
  EXPECT_EQ(renderer.Picture().size(), QSize(200, 200));
  EXPECT_TRUE(window->Nowagra->isEnabled());
  EXPECT_TRUE(window->Pasuj1->isEnabled());
  EXPECT_FALSE(window->Poczz->isEnabled());
  const auto files = ArchiveFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::vector<char> bytes = FileBytes(files[0]);
  // Only the header is there so far; no position is written until the first move or pass. Byte 8
  // holds the address length and the text follows from byte 9, so 15 characters end just before
  // byte 24.
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[8], 15);  // the 15-character address fills the field
  EXPECT_EQ(std::string(bytes.begin() + 9, bytes.begin() + 24), "192.168.100.200");
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[25], 9);
  EXPECT_EQ(std::filesystem::path(files[0]).filename().string().size(), 11u);  // 7 digits + ".tvk"
}

TEST_F(ProgramTest, WholeGameThroughTheWindow) {
  LinkAsServer();
  const std::string file = ArchiveFiles().at(0);
  // Black (the peer) opens; white answers with a right-button click.
  Receive("*CC");
  EXPECT_TRUE(window->czJa->isChecked());
  ClickPoint(4, 4, Qt::RightButton);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"*EE"}));
  EXPECT_EQ(StoneValue(program->game.Board().At(4, 4)), 2);
  EXPECT_FALSE(window->czJa->isChecked());
  EXPECT_EQ(FileBytes(file).size(), 232u);
  // Clicking on the opponent's turn does nothing.
  ClickPoint(5, 5);
  EXPECT_EQ(Sent().size(), 1u);

  // Black passes: the box, then white's turn; white passes and the game ends.
  Receive("*");
  EXPECT_EQ(notices.shown.back(), Cp1250("notice Przeciwnik pasuje: Przeciwnik odmówił położenia piona"));
  EXPECT_TRUE(window->czJa->isChecked());
  window->Pasuj1->trigger();
  EXPECT_EQ(Sent().back(), "*");
  EXPECT_EQ(program->game.History().Passes(), 2);
  EXPECT_FALSE(window->czJa->isChecked());
  EXPECT_FALSE(window->czOn->isChecked());
  EXPECT_EQ(summary->summariesShown, 1);
  EXPECT_EQ(pods->findChild<QLabel*>("laWynik")->text(), QString::fromUtf8("Remis!"));
  EXPECT_EQ(FileBytes(file).size(), 32u + 4 * 100u);

  // After the end: a click shows the summary again, passing is refused.
  ClickPoint(0, 0);
  EXPECT_EQ(summary->summariesShown, 2);
  window->Pasuj1->trigger();
  EXPECT_EQ(notices.shown.back(), Cp1250("information Nie możesz pasować. Gra jest skończona."));
  // White passed second: its new-game proposal is refused.
  window->N13x131->trigger();
  EXPECT_EQ(notices.shown.back(), Cp1250("error Możesz zaproponować nową grę tylko podczas swojego ruchu."));
  EXPECT_EQ(program->game.Board().Size(), 9);
  // Black proposes 13 x 13: a fresh game and a fresh file; black to move.
  Receive("!N");
  EXPECT_EQ(program->game.Board().Size(), 13);
  EXPECT_EQ(renderer.Picture().size(), QSize(280, 280));
  EXPECT_TRUE(window->czOn->isChecked());
  EXPECT_EQ(ArchiveFiles().size(), 2u);
  EXPECT_EQ(FileBytes(file).size(), 432u);  // the finished game's file is complete
}

TEST_F(ProgramTest, WhiteChoosesThirteenByThirteenOnItsTurn) {
  LinkAsServer();
  Receive("*DD");
  window->N13x131->trigger();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"!N"}));
  EXPECT_EQ(program->game.Board().Size(), 13);
  EXPECT_FALSE(window->czJa->isChecked());
  EXPECT_TRUE(window->czOn->isChecked());
  EXPECT_EQ(window->szJa->Colour(), QColor(Qt::white));
  EXPECT_EQ(window->szOn->Colour(), QColor(Qt::black));
}

TEST_F(ProgramTest, TwoPassesOnAnEmptyBoardGiveA232ByteFile) {
  LinkAsServer();
  Receive("*");
  window->Pasuj1->trigger();
  const std::vector<char> bytes = FileBytes(ArchiveFiles().at(0));
  ASSERT_EQ(bytes.size(), 232u);
  // Starts behind the header. A pass leaves no mark in the stored position, so both 100-byte
  // positions of an empty board are all zeros.
  for (std::size_t i = 32; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(ProgramTest, HoverTextsNameThePointUnderTheMouse) {
  QTest::mouseMove(window->Image, QPoint(100, 100));
  EXPECT_TRUE(window->Lae->text().isEmpty());  // no link
  LinkAsServer();
  // Wire letters count from the top left, while the shown row number counts from the bottom: G is
  // row index 6, and 9 - 6 = 3. In the same way (0, 0) reads A9 and (4, 4) reads E5.
  Receive("*CG");  // black at C3
  struct Case {
    int x, y;
    const char* text;
  };
  const std::vector<Case> cases = {
      {2, 6, "czarny kamień na C3"}, {4, 4, "puste przecięcie na E5"}, {0, 0, "puste przecięcie na A9"}};
  for (const Case& c : cases) {
    QTest::mouseMove(window->Image, PixelOf(c.x, c.y));
    EXPECT_EQ(window->Lae->text(), QString::fromUtf8(c.text));
  }
  ClickPoint(8, 8);  // white at J1
  // Going over the neighbouring crossing first makes the next move a real change of position, so
  // the text is formed again with the new stone in place. Column letters run on without a gap, so
  // index 8 is I, and row index 8 is 9 - 8 = 1.
  QTest::mouseMove(window->Image, PixelOf(8, 7));
  QTest::mouseMove(window->Image, PixelOf(8, 8));
  EXPECT_EQ(window->Lae->text(), QString::fromUtf8("biały kamień na I1"));
  QTest::mouseMove(window->Image, QPoint(2, 2));
  EXPECT_TRUE(window->Lae->text().isEmpty());
}

class UnwritableDirectoryTest : public ProgramTest {
 protected:
  // Names a subdirectory that is never created, so creating an archive file fails whatever rights
  // the user running the test has.
  std::string ArchiveDirectory() const override { return dir.File("nie-ma-takiego-katalogu"); }
};

TEST_F(UnwritableDirectoryTest, ShowsTheErrorWithThePathAndTheGameGoesOn) {
  LinkAsServer();
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].rfind("error ", 0), 0u);
  EXPECT_NE(notices.shown[0].find(ArchiveDirectory()), std::string::npos) << notices.shown[0];
  Receive("*EE");
  ClickPoint(3, 3);
  EXPECT_EQ(StoneValue(program->game.Board().At(3, 3)), 2);
  EXPECT_EQ(notices.shown.size(), 1u);  // no further errors for the records
}

TEST_F(ProgramTest, ScreenshotsAtStartAndMinimumSize) {
  LinkAsServer();
  Receive("*CC");
  ClickPoint(4, 4);
  program->network.SendChat(Cp1250("cześć, gramy?"));
  Receive("&" + Cp1250("żółw na C3"));
  const QString out = QDir::currentPath();
  const QImage start = window->grab().toImage();
  EXPECT_EQ(start.size(), window->size());
  EXPECT_TRUE(start.save(out + "/tforma_start.png"));
  window->ResizeClient(TForma::kMinClientWidth, TForma::kMinClientHeight);
  QApplication::processEvents();
  const QImage minimum = window->grab().toImage();
  EXPECT_TRUE(minimum.save(out + "/tforma_minimum.png"));
  // The whole 9 x 9 board still shows at the minimum size.
  EXPECT_GE(window->Image->width(), 200);
  EXPECT_GE(window->Image->height(), 200);
}

// The questions before an action that loses a game: each case starts from a
// fresh program in the state its set-up makes.
class QuestionTest : public ProgramTest {
 protected:
  void Fresh(std::function<void()> setUp) {
    window->SetActions(nullptr);
    program.reset();
    summary.reset();
    pods.reset();
    window.reset();
    opponent.reset();
    notices = FakeNotices();
    server = FakeServer();
    clients = FakeClients();
    Build(dir.Path());
    if (setUp) setUp();
    written = Written();
    closes = Closes();
    history = program->game.History().Size();
    files = ArchiveFiles().size();
  }
  // The connecting side gets the greeting: black, its own turn, no move yet.
  void LinkAsClient() {
    program->ConnectToHost();
    clients.created.back()->conn.Arrive(RecordBytes(std::string(kGreetingText)));
    program->network.OnServerData();
  }
  Connection* Conn() {
    if (opponent) return opponent.get();
    return clients.created.empty() ? nullptr : &clients.created.back()->conn;
  }
  std::size_t Written() {
    if (opponent) return opponent->written.size();
    return clients.created.empty() ? 0 : clients.created.back()->conn.written.size();
  }
  int Closes() {
    if (opponent) return opponent->closes;
    return clients.created.empty() ? 0 : clients.created.back()->conn.closes;
  }
  // The link ends by the peer: the component's report of the close.
  void PeerLeaves() {
    if (opponent) program->network.OnCallerClosed(*opponent);
    else program->network.OnServerClosed();
  }
  // Nothing of the game changed and nothing went out.
  void ExpectUntouched() {
    EXPECT_EQ(Written(), written) << "a record was sent";
    EXPECT_EQ(Closes(), closes) << "the link was closed";
    EXPECT_TRUE(program->link.IsLinked());
    EXPECT_EQ(program->game.History().Size(), history);
    EXPECT_EQ(program->game.Board().Size(), 9);
    EXPECT_EQ(ArchiveFiles().size(), files);
  }
  std::size_t written = 0;
  int closes = 0;
  std::size_t history = 0;
  std::size_t files = 0;
};

TEST_F(QuestionTest, NewGameAsksOnlyWhenAGameUnderWayWouldBeLost) {
  struct Row {
    const char* name;
    std::function<void()> setUp;
    bool asked;
    bool proposes;  // the proposal goes out (after "Tak" where asked)
  };
  const std::vector<Row> rows = {
      {"not linked", nullptr, false, false},
      {"the opponent's turn", [&] { LinkAsServer(); }, false, false},
      {"own first turn before any move", [&] { LinkAsClient(); }, false, true},
      {"a stone on the board", [&] { LinkAsServer(); Receive("*CC"); }, true, true},
      {"the opponent has passed", [&] { LinkAsServer(); Receive("*"); }, true, true},
      {"the game ended with two passes",
       [&] {
         LinkAsServer();
         Receive("*CC");
         program->Pass();
         Receive("*");
       },
       false, true},
  };
  const std::string question = Cp1250("Nowa gra: Przerwać bieżącą grę i zaproponować nową?");
  for (const Row& row : rows) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (yes ? ", Tak" : ", Nie"));
      Fresh(row.setUp);
      notices.answer = yes;
      window->N13x131->trigger();
      EXPECT_EQ(notices.asked, row.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
      if (row.asked && !yes) {
        ExpectUntouched();
        continue;
      }
      EXPECT_EQ(Written() > written, row.proposes);
      EXPECT_EQ(program->game.Board().Size(), row.proposes ? 13 : (program->link.IsLinked() ? 9 : 0));
      if (row.proposes) {
        EXPECT_TRUE(program->game.History().Empty());
        // A file that never got a position gives way to the new game's.
        EXPECT_EQ(ArchiveFiles().size(), files + (history > 0 ? 1 : 0));
      }
    }
  }
}

TEST_F(QuestionTest, RozlaczAsksOnlyWhileLinked) {
  struct Row {
    const char* name;
    std::function<void()> setUp;
    bool asked;
    bool closes;  // a connection is closed (after "Tak" where asked)
  };
  const std::vector<Row> rows = {
      {"idle", nullptr, false, false},
      {"connecting", [&] { program->ConnectToHost(); }, false, true},
      {"linked as server", [&] { LinkAsServer(); }, true, true},
      {"linked as client during a game", [&] { LinkAsClient(); window->N19x191->trigger(); }, true, true},
      {"linked after the game's end",
       [&] {
         LinkAsServer();
         Receive("*");
         program->Pass();
       },
       true, true},
  };
  const std::string question = Cp1250("Rozłącz: Rozłączyć się i zakończyć grę?");
  for (const Row& row : rows) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (yes ? ", Tak" : ", Nie"));
      Fresh(row.setUp);
      const std::size_t size = program->game.Board().Size();
      notices.answer = yes;
      window->Rozcz->trigger();
      EXPECT_EQ(notices.asked, row.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
      if (row.asked && !yes) {
        EXPECT_EQ(Written(), written);
        EXPECT_EQ(Closes(), closes);
        EXPECT_TRUE(program->link.IsLinked());
        EXPECT_EQ(program->game.History().Size(), history);
        EXPECT_EQ(program->game.Board().Size(), size);
        continue;
      }
      EXPECT_EQ(Closes(), closes + (row.closes ? 1 : 0));
      EXPECT_EQ(Written(), written);
    }
  }
}

TEST_F(QuestionTest, TheCloseBoxAsksOnlyWhileLinked) {
  struct Row {
    const char* name;
    std::function<void()> setUp;
    bool asked;
  };
  const std::vector<Row> rows = {
      {"idle", nullptr, false},
      {"connecting", [&] { program->ConnectToHost(); }, false},
      {"linked", [&] { LinkAsServer(); Receive("*CC"); }, true},
  };
  const std::string question = Cp1250("Zamknij program: Zamknąć program i zakończyć grę?");
  for (const Row& row : rows) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (yes ? ", Tak" : ", Nie"));
      Fresh(row.setUp);
      notices.answer = yes;
      const bool closed = window->close();
      EXPECT_EQ(notices.asked, row.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
      EXPECT_EQ(closed, !row.asked || yes);
      EXPECT_EQ(window->isVisible(), !closed);
      if (row.asked && !yes) ExpectUntouched();
    }
  }
}

// The link ends while the question is open: whatever the answer, nothing of
// the asked-about action follows and nothing more is sent; the window stays,
// unless the player said "Tak" to closing it. A question about the link
// closes with it; the one before closing the program stays for its answer.
TEST_F(QuestionTest, ALinkThatEndsInTheQuestionLeavesNothingToDo) {
  struct Row {
    const char* name;
    std::function<void()> act;
    bool closesAtTak;
    bool aboutTheLink;
  };
  bool closed = false;
  const std::vector<Row> rows = {
      {"Nowa gra", [&] { window->N13x131->trigger(); }, false, true},
      {"Rozłącz", [&] { window->Rozcz->trigger(); }, false, true},
      {"the close box", [&] { closed = window->close(); }, true, false},
  };
  for (const Row& row : rows) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (yes ? ", Tak" : ", Nie"));
      Fresh([&] {
        LinkAsServer();
        Receive("*CC");
      });
      notices.answer = yes;
      notices.whileAsked = [&] { PeerLeaves(); };
      const std::size_t sentAtEnd = Written();
      closed = false;
      row.act();
      EXPECT_EQ(notices.asked.size(), 1u);
      EXPECT_EQ(notices.closedAtLinkEnd.size(), row.aboutTheLink ? 1u : 0u);
      EXPECT_EQ(program->link.State(), kIdleLink);
      EXPECT_EQ(Written(), sentAtEnd) << "sent after the link ended";
      EXPECT_EQ(Closes(), closes) << "closed again after the peer";
      EXPECT_EQ(ArchiveFiles().size(), files) << "a new game's file";
      EXPECT_EQ(program->game.Board().Size(), 0);
      EXPECT_EQ(closed, row.closesAtTak && yes);
      EXPECT_EQ(window->isVisible(), !closed);
    }
  }
}

// The close box's question left open: the window stays while it is open,
// a second close asks nothing more, and the window closes when "Tak"
// closes the question, not before; "Nie" keeps it.
TEST_F(QuestionTest, TheCloseBoxQuestionLeftOpenClosesTheWindowOnItsTak) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Tak" : "Nie");
    Fresh([&] {
      LinkAsServer();
      Receive("*CC");
    });
    notices.holdOpen = true;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(notices.pending.size(), 1u);
    EXPECT_EQ(notices.pending[0].box, Cp1250("Zamknij program: Zamknąć program i zakończyć grę?"));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(notices.pending.size(), 1u) << "asked twice";
    // A record that arrives meanwhile is handled.
    Receive("&" + Cp1250("zostań"));
    EXPECT_TRUE(window->Memo->toPlainText().endsWith(QStringLiteral("zostań")));
    EXPECT_TRUE(window->isVisible());
    notices.CloseOldest(yes);
    EXPECT_EQ(window->isVisible(), !yes);
    if (!yes) ExpectUntouched();
  }
}

// The question before a deletion left open: the browser has its answer
// only when it closes.
TEST_F(QuestionTest, TheRemovalQuestionAnswersTheBrowserOnItsClose) {
  FakeBrowser asking;
  asking.file = "1234567.tvk";
  asking.removes = true;
  browser = &asking;
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Tak" : "Nie");
    Fresh(nullptr);
    asking.answers.clear();
    notices.holdOpen = true;
    window->Archiwumgier1->trigger();
    ASSERT_EQ(notices.pending.size(), 1u);
    EXPECT_TRUE(asking.answers.empty());
    notices.CloseOldest(yes);
    EXPECT_EQ(asking.answers, std::vector<bool>{yes});
  }
  browser = nullptr;
}

TEST_F(QuestionTest, TheBrowserAsksBeforeDeletingWithTheFileName) {
  FakeBrowser asking;
  asking.file = "1234567.tvk";
  asking.removes = true;
  browser = &asking;
  struct Row {
    const char* name;
    std::string file;
    std::string shown;
    bool answer;
  };
  const std::vector<Row> rows = {
      {"Nie", "1234567.tvk", "1234567.tvk", false},
      {"Tak", "1234567.tvk", "1234567.tvk", true},
      {"a control byte in the name", "a\nb.tvk", "a\\nb.tvk", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh(nullptr);
    asking.file = row.file;
    asking.answers.clear();
    notices.answer = row.answer;
    window->Archiwumgier1->trigger();
    EXPECT_EQ(notices.asked, std::vector<std::string>{Cp1250("Usuń zaznaczoną: Usunąć zapisaną grę ") + row.shown + "?"});
    EXPECT_EQ(asking.answers, std::vector<bool>{row.answer});
  }
  browser = nullptr;
}

}  // namespace
}  // namespace tavik::test
