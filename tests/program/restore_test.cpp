// Restoring a saved game in the whole program: real main window, board
// picture and archive files; the link is faked, so the test plays the
// opponent's side of the transfer by hand, and the browser either answers
// with a given file or is the real TFArch driven from a timer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "archive/restore.h"
#include "fake_browser.h"
#include "fake_archive_listing.h"
#include "fake_displays.h"
#include "fake_net.h"
#include "fake_notices.h"
#include "fake_ports.h"
#include "logic_side.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/system_clock.h"
#include "program/program.h"
#include "temp_dir.h"
#include "text/cp1250.h"
#include "ui/board_renderer.h"
#include "ui/tfarch.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

// The real TFArch over the archive directory; act runs on it once it has opened.
class DialogBrowser : public ArchiveBrowser {
 public:
  explicit DialogBrowser(const std::string& directory) : directory_(directory) {}
  // The list is copied into lines before act runs, since act may restore a game and so close the
  // dialog. A dialog that act leaves open is closed here, so Open returns with none on screen.
  // open_ keeps the closed dialog until the next Open replaces it.
  void Open(std::function<bool()> mayRestore, std::function<void(const std::string&)> restore) override {
    open_ = TFArch::Open(nullptr, directory_, dates_, std::move(mayRestore), std::move(restore));
    lines.clear();
    for (int i = 0; i < open_->ListBox->count(); ++i) lines.push_back(open_->ListBox->item(i)->text().toStdString());
    act(*open_);
    if (open_->isVisible()) open_->close();
  }
  // Set by a test before it browses. The default does nothing, so Open then just records the list
  // and closes the dialog.
  std::function<void(TFArch&)> act = [](TFArch&) {};
  std::vector<std::string> lines;  // UTF-8, as the dialog showed them

 private:
  PosixArchiveDirectory directory_;
  FakeDates dates_{FakeDates::Form::IsoUnpadded};  // the lines below compare "2023-5-6 7:8:9"
  std::unique_ptr<TFArch> open_;
};

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison of sizes or bytes.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file of that name. The stream closes on return, so the bytes are in the file before
// the program is asked to open it.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using Stones = std::vector<std::tuple<int, int, std::uint8_t>>;

// Each stone is x, y and its value on the board, 1 for black and 2 for white, with coordinates
// from 0. Points not named stay 0, empty.
PositionSnapshot Position(int n, const Stones& stones) {
  Grid<std::uint8_t> g;
  g.Resize(n);
  g.Fill(0);
  for (const auto& [x, y, v] : stones) g.At(x, y) = v;
  PositionSnapshot s{};
  PackBoard(g, s);
  return s;
}

// A 32-byte header followed by 100 bytes for each position: three positions make 32 + 3 * 100 =
// 332 bytes. The colour is that of the player who saved the game, 0 for black and 1 for white, not
// the 1 and 2 used for stones.
std::vector<std::uint8_t> SavedGameBytes(std::uint8_t colour, std::uint8_t size,
                                         const std::vector<PositionSnapshot>& positions) {
  const HeaderBytes h =
      EncodeHeader({OleDateFromLocalTime({2023, 5, 6, 7, 8, 9, 0}), "10.1.1.1", colour, size});
  std::vector<std::uint8_t> bytes(h.begin(), h.end());
  for (const PositionSnapshot& p : positions) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

// Three stones on 13 x 13: black, white, black; white is to move.
const std::vector<PositionSnapshot> kThreeMoves = {
    Position(13, {{3, 3, 1}}),
    Position(13, {{3, 3, 1}, {9, 9, 2}}),
    Position(13, {{3, 3, 1}, {9, 9, 2}, {3, 9, 1}}),
};

// A test calls LinkAndLetBlackMove to get a running game in which the program may restore, writes
// a file into dir, calls Restore and then reads the program's state, the files and what was
// written to the opponent. Members are destroyed in reverse order of declaration, so the program
// goes before the window, the storage and the fakes it points to, and dir goes last of all but the
// const name of nothing else.
class RestoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    Build();
  }
  // The window holds a plain pointer to the program, which is destroyed before it, so the pointer
  // is taken away first.
  void TearDown() override {
    if (window) window->SetActions(nullptr);
  }
  // Starts a fresh program, also in the middle of a test. The window lets go of the old program
  // before that is destroyed, and the program goes before the connection, storage and window it
  // used. The directory and the fakes are kept: files written earlier stay, and notices.shown goes
  // on growing, so a test that builds several times must use new file names or compare with counts
  // taken before.
  void Build(ArchiveBrowser* browser = nullptr) {
    if (window) window->SetActions(nullptr);
    program.reset();
    opponent.reset();
    server.open.clear();
    storage = std::make_unique<PosixArchiveStorage>(dir.Path());
    window = std::make_unique<TForma>(renderer);
    // The ports are given by position, so their order must follow ProgramPorts. The window fills
    // two of them.
    ProgramPorts ports{&renderer, &animation,  &notices, window.get(), &summary, window.get(), storage.get(),
                       &clock,    &random, &server,  &clients,     &timer,   &prompt,      &dialog};
    ports.browser = browser != nullptr ? browser : &chooser;
    program = std::make_unique<Program>(ports);
    window->SetActions(program.get());
    window->show();
    // ClickPoint works from the size of the window's picture area, so the window has to be on
    // screen before a test clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Linked as the waiting side (white), after black's first stone: white's
  // turn, and the running game's archive holds one position.
  void LinkAndLetBlackMove() {
    // The connection is registered with the server under the same number, 1, that it was made
    // with, before the program is told of the caller.
    opponent = std::make_unique<FakeConnection>(1, "192.168.0.20", "gracz.example");
    program->ToggleWaiting();
    server.open[1] = opponent.get();
    program->network.OnCallerAccepted(*opponent);
    // Drops what was written while linking, so that Sent() starts with the program's answers to
    // the game itself.
    opponent->written.clear();
    // The letters count from A as 0: "*CC" is a stone at (2, 2), as "*GG" is one at (6, 6).
    Receive("*CC");
    ASSERT_TRUE(program->match.MyTurn());
    running = program->recorder.CurrentArchiveName();
    ASSERT_FALSE(running.empty());
  }
  // For messages that travel as whole records. The single "." of a transfer is no record and goes
  // through Arrive as it is.
  void Receive(const std::string& text) { Arrive(RecordBytes(text)); }
  void Arrive(const std::string& bytes) {
    opponent->Arrive(bytes);
    program->network.OnCallerData(*opponent);
  }
  // Cuts the written bytes into records and leaves out an incomplete one at the end. It suits
  // messages only: the positions of a transfer are raw bytes, so tests compare opponent->written
  // for those. Without a link the result is empty, which the "no link" case relies on.
  std::vector<std::string> Sent() const {
    std::vector<std::string> texts;
    if (!opponent) return texts;
    for (std::size_t i = 0; i + kRecordBytes <= opponent->written.size(); i += kRecordBytes) {
      MessageRecord r;
      std::copy_n(opponent->written.begin() + static_cast<long>(i), kRecordBytes, r.begin());
      texts.push_back(RecordText(r));
    }
    return texts;
  }
  // The picture is centred in the Image widget, and its lines are 20 pixels apart with the first
  // one 20 pixels in. Point (6, 6) is thus 20 * 7 = 140 pixels right of and below the picture's
  // corner. The picture is read at each click, as its size may change with the board.
  void ClickPoint(int x, int y) {
    const QImage& p = renderer.Picture();
    QTest::mouseClick(window->Image, Qt::LeftButton, Qt::NoModifier,
                      QPoint((window->Image->width() - p.width()) / 2 + 20 * (x + 1),
                             (window->Image->height() - p.height()) / 2 + 20 * (y + 1)));
  }
  // Whether this program lets go of the file: another opener can hold it.
  bool FreeToOpen(const std::string& name) {
    // A second storage on the same directory plays the other opener. The file it gets is released
    // again at the end of the return statement, so the check leaves nothing held.
    PosixArchiveStorage other(dir.Path());
    std::string error;
    return other.OpenExclusive(name, error) != nullptr;
  }
  // Works with a program built on chooser, the default. An empty name stands for leaving the
  // browser without a choice.
  void Restore(const std::string& name) {
    chooser.file = name;
    program->BrowseArchive();
  }

  TempDir dir;
  BoardRenderer renderer;
  FakeAnimation animation{true};  // a capture drawn whole within its move
  FakeNotices notices;
  FakeSummary summary;
  SystemClock clock;
  SeededRandom random;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakePrompt prompt;
  FakeDialog dialog;
  FakeBrowser chooser;
  std::unique_ptr<PosixArchiveStorage> storage;
  std::unique_ptr<TForma> window;
  std::unique_ptr<Program> program;
  std::unique_ptr<FakeConnection> opponent;
  std::string running;  // the running game's archive file before the restore
};

TEST_F(RestoreTest, TheRestoredFileIsContinuedAfterItsLastRecord) {
  LinkAndLetBlackMove();
  const std::vector<std::uint8_t> saved = SavedGameBytes(1, 13, kThreeMoves);
  WriteBytes(dir.File("1234567.tvk"), saved);
  Restore("1234567.tvk");

  // The start record is "+", the colour digit and the size: 1 for white, then 13.
  EXPECT_EQ(Sent().back(), "+113");
  EXPECT_TRUE(program->network.InTransfer());
  EXPECT_TRUE(dialog.visible);
  EXPECT_EQ(program->recorder.CurrentArchiveName(), "1234567.tvk");
  EXPECT_EQ(program->game.History().Positions(), kThreeMoves);
  EXPECT_EQ(ColourByte(program->match.LocalColour()), 1);
  EXPECT_EQ(program->game.Size(), 13);
  EXPECT_TRUE(FreeToOpen(running));  // the previous file is closed ...
  // One header and black's single stone: 32 + 100.
  EXPECT_EQ(FileBytes(dir.File(running)).size(), 132u);  // ... and complete
  EXPECT_FALSE(FreeToOpen("1234567.tvk"));               // the restored one is held

  // The opponent asks for each position in turn, then once more for the end.
  opponent->written.clear();
  // Three positions need four requests, hence <=; the fourth is answered by "=", which ends the
  // transfer.
  for (std::size_t i = 0; i <= kThreeMoves.size(); ++i) Arrive(".");
  std::string expected;
  for (const PositionSnapshot& p : kThreeMoves) expected.append(p.begin(), p.end());
  EXPECT_EQ(opponent->written, expected + "=");
  EXPECT_FALSE(program->network.InTransfer());
  EXPECT_TRUE(program->match.MyTurn());  // three stones: white's turn
  EXPECT_EQ(program->game.Board().Size(), 13);
  EXPECT_EQ(StoneValue(program->game.Board().At(3, 9)), 1);

  opponent->written.clear();
  ClickPoint(6, 6);
  EXPECT_EQ(Sent(), std::vector<std::string>{"*GG"});
  const std::vector<std::uint8_t> after = FileBytes(dir.File("1234567.tvk"));
  // The move adds one record to the restored file: 332 + 100 = 432 bytes.
  ASSERT_EQ(after.size(), saved.size() + 100);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), after.begin()));  // header and records untouched
  const PositionSnapshot next = Position(13, {{3, 3, 1}, {9, 9, 2}, {3, 9, 1}, {6, 6, 2}});
  EXPECT_TRUE(std::equal(next.begin(), next.end(), after.begin() + static_cast<long>(saved.size())));
  // Still 132 bytes: the new move went to the restored file and not to the game left behind.
  EXPECT_EQ(FileBytes(dir.File(running)).size(), 132u);
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(RestoreTest, TheRestoringSideTakesTheColourAndSizeOfTheFile) {
  struct Case {
    std::uint8_t colour, size;
    const char* start;
  };
  // The size is written without padding, so black on 9 x 9 is "+09" and white "+19". The rows with
  // colour 0 make the program change sides, as it is linked as white.
  const std::vector<Case> cases = {{1, 13, "+113"}, {0, 19, "+019"}, {0, 9, "+09"}, {1, 9, "+19"}};
  for (const Case& c : cases) {
    Build();
    LinkAndLetBlackMove();  // white in this link, in every case
    // Skipping the "+" gives names such as "saved-113.tvk", different in every row because the
    // directory outlives Build.
    const std::string name = "saved-" + std::string(c.start + 1) + ".tvk";
    WriteBytes(dir.File(name), SavedGameBytes(c.colour, c.size, {Position(c.size, {{0, 0, 1}})}));
    Restore(name);
    EXPECT_EQ(Sent().back(), c.start);
    EXPECT_EQ(ColourByte(program->match.LocalColour()), c.colour) << c.start;
    EXPECT_EQ(program->game.Size(), c.size) << c.start;
    EXPECT_EQ(program->recorder.CurrentArchiveName(), name);
  }
}

TEST_F(RestoreTest, OnlyThePlayerWhoseTurnItIsInALinkRestores) {
  // Written once for all rows, as Build leaves the directory alone.
  WriteBytes(dir.File("1234567.tvk"), SavedGameBytes(0, 9, {Position(9, {{4, 4, 1}})}));
  struct Case {
    const char* what;
    std::function<void(RestoreTest&)> setUp;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"no link", [](RestoreTest&) {}, false},
      {"the opponent's turn",
       [](RestoreTest& t) {
         // White answers black's stone, which passes the turn to the opponent. That move is itself
         // a sent record, so the row starts with one already counted.
         t.LinkAndLetBlackMove();
         t.ClickPoint(5, 5);
       },
       false},
      {"my turn", [](RestoreTest& t) { t.LinkAndLetBlackMove(); }, true},
  };
  for (const Case& c : cases) {
    Build();
    c.setUp(*this);
    // The count before the attempt: an allowed restore adds exactly the start record, a refused
    // one adds nothing.
    const std::size_t sent = Sent().size();
    // Even when the browser answers anyway, nothing is restored unless allowed.
    Restore("1234567.tvk");
    EXPECT_EQ(chooser.allowedAtOpening, c.allowed) << c.what;
    EXPECT_EQ(Sent().size(), sent + (c.allowed ? 1 : 0)) << c.what;
    EXPECT_EQ(program->recorder.CurrentArchiveName() == "1234567.tvk", c.allowed) << c.what;
    EXPECT_EQ(program->network.InTransfer(), c.allowed) << c.what;
  }
}

TEST_F(RestoreTest, TheCloseBoxRestoresNothing) {
  LinkAndLetBlackMove();
  Restore("");
  EXPECT_EQ(chooser.shown, 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(program->recorder.CurrentArchiveName(), running);
}

TEST_F(RestoreTest, ABrokenFileIsReportedAndChangesNothing) {
  LinkAndLetBlackMove();
  const std::vector<PositionSnapshot> historyBefore = program->game.History().Positions();
  const PositionSnapshot fine = Position(9, {{4, 4, 1}});
  PositionSnapshot valueThree = fine;
  // The lowest two bits of the first byte belong to (0, 0). They can hold 3, but a point is 0, 1
  // or 2.
  valueThree[0] |= 3;  // (0, 0) holds 3
  PositionSnapshot offBoard = fine;
  // Columns of a 9 x 9 board run from 0 to 8, so x = 9 has room in the packed form but no place on
  // this board.
  offBoard[SnapshotByte(9, 0)] |= static_cast<std::uint8_t>(1 << SnapshotShift(9, 0));  // column 10 of 9
  const std::vector<std::uint8_t> good = SavedGameBytes(0, 9, {fine, fine});
  // The good file has 232 bytes. Cut to 20 it ends inside the 32-byte header, to 32 it has no
  // position, and to 182 = 32 + 100 + 50 it stops halfway through the second one.
  const auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
  };
  // The tests below use byte 24, the colour, and byte 25, the board size.
  const auto withByte = [&](std::size_t at, std::uint8_t v) {
    std::vector<std::uint8_t> b = good;
    b[at] = v;
    return b;
  };

  // Plays another program holding a file; held keeps it taken until it is reset after the loop.
  PosixArchiveStorage otherHolder(dir.Path());
  std::unique_ptr<ArchiveFile> held;
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;  // empty: no file is written
    std::string reason;               // UTF-8
  };
  const std::vector<Case> cases = {
      {"naglowek.tvk", cut(20), "plik kończy się wewnątrz nagłówka"},
      {"pusty.tvk", cut(32), "plik nie zawiera żadnej pozycji"},
      {"urwany.tvk", cut(182), "plik kończy się wewnątrz zapisu pozycji"},
      {"rozmiar7.tvk", withByte(25, 7), "nieprawidłowy rozmiar planszy (7)"},
      {"kolor2.tvk", withByte(24, 2), "nieprawidłowy kolor gracza (2)"},
      {"wartosc3.tvk", SavedGameBytes(0, 9, {fine, valueThree}), "nieprawidłowa pozycja nr 2"},
      {"poza.tvk", SavedGameBytes(0, 9, {offBoard, fine}), "nieprawidłowa pozycja nr 1"},
      {"usuniety.tvk", {}, std::strerror(ENOENT)},
      {"zajety.tvk", good, "plik jest używany przez inny program"},
  };
  for (const Case& c : cases) {
    if (!c.bytes.empty()) WriteBytes(dir.File(c.name), c.bytes);
    if (c.name == "zajety.tvk") {
      std::string error;
      held = otherHolder.OpenExclusive(c.name, error);
      ASSERT_NE(held, nullptr) << error;
    }
    // Notices pile up over the rows, so each row looks for one more than before.
    const std::size_t shown = notices.shown.size();
    const std::string written = opponent->written;
    Restore(c.name);

    ASSERT_EQ(notices.shown.size(), shown + 1) << c.name;
    // Notices are in CP1250 while the literals here are UTF-8, so the texts are converted; the
    // path is inserted as the storage gives it.
    EXPECT_EQ(notices.shown.back(), "error " + Cp1250("Nie można przywrócić gry z pliku ") +
                                        storage->FullPath(c.name) + ": " + Cp1250(c.reason));
    EXPECT_EQ(opponent->written, written) << c.name;
    EXPECT_FALSE(program->network.InTransfer()) << c.name;
    EXPECT_FALSE(dialog.visible) << c.name;
    EXPECT_EQ(program->game.History().Positions(), historyBefore) << c.name;
    EXPECT_EQ(ColourByte(program->match.LocalColour()), 1) << c.name;
    EXPECT_EQ(program->game.Size(), 9) << c.name;
    EXPECT_TRUE(program->match.MyTurn()) << c.name;
    EXPECT_EQ(program->recorder.CurrentArchiveName(), running) << c.name;
    // Leaves out the file the test itself still holds and the one that was never written.
    if (held == nullptr && !c.bytes.empty()) {
      EXPECT_TRUE(FreeToOpen(c.name)) << c.name;  // let go again
      EXPECT_EQ(FileBytes(dir.File(c.name)), c.bytes) << c.name;
    }
  }
  held.reset();

  // The game goes on in its own file.
  ClickPoint(4, 4);
  EXPECT_EQ(Sent().back(), "*EE");
  // The header, black's first stone and this move: 32 + 2 * 100.
  EXPECT_EQ(FileBytes(dir.File(running)).size(), 232u);
  // Compared again after the move, to show that it reached none of the rejected files. This is
  // also the first comparison for the file that was held during the loop.
  for (const Case& c : cases) {
    if (c.bytes.empty()) continue;
    EXPECT_EQ(FileBytes(dir.File(c.name)), c.bytes) << c.name;
  }
}

TEST_F(RestoreTest, ThroughTheBrowserTheRestoredFileIsTheOneInProgress) {
  DialogBrowser browser(dir.Path());
  // Replaces the program from SetUp, which was built on chooser, with one that opens the real
  // dialog.
  Build(&browser);
  LinkAndLetBlackMove();
  WriteBytes(dir.File("gra (kopia).tvk"), SavedGameBytes(1, 13, kThreeMoves));
  // Only the saved game: the running game's file is held.
  browser.act = [](TFArch& d) {
    // A failed ASSERT leaves just this function; Open then closes the dialog and the test goes on
    // to its own checks.
    ASSERT_EQ(d.ListBox->count(), 1);
    EXPECT_TRUE(d.BitBtn1->isEnabled());
    d.ListBox->setCurrentRow(0);
    d.BitBtn1->click();
  };
  program->BrowseArchive();
  EXPECT_EQ(browser.lines, std::vector<std::string>{"2023-5-6 7:8:9, 10.1.1.1, 332 bajtów (gra (kopia).tvk)"});
  EXPECT_EQ(Sent().back(), "+113");
  EXPECT_EQ(program->recorder.CurrentArchiveName(), "gra (kopia).tvk");

  // Now the restored file is the one held and the old game's is listed.
  browser.act = [](TFArch&) {};
  program->BrowseArchive();
  // The transfer has not been played out here; the restored file is held from its start and so is
  // already missing from the list.
  ASSERT_EQ(browser.lines.size(), 1u);
  // The running game was dated by the system clock, so only the size and name at the end of its
  // line can be compared.
  EXPECT_NE(browser.lines[0].find("132 bajtów (" + running + ")"), std::string::npos) << browser.lines[0];
}

}  // namespace
}  // namespace tavik::test
