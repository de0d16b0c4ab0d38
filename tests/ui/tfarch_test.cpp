// The archive browser TFArch over real files in a fresh directory, with fixed
// date formats; and the Qt date formats it uses in the program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "archive/restore.h"
#include "archive/sgf.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/qt_date_text.h"
#include "rules/snapshot.h"
#include "fake_archive_listing.h"
#include "temp_dir.h"
#include "ui/dialog_parts.h"
#include "ui/tfarch.h"

namespace tavik {
namespace {

using test::FakeDates;
using test::TempDir;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Any failure of stat counts as absent, so an unreadable directory gives false as well as a
// missing file.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The next widget in the focus chain that is not inside w (a list's viewport
// and scroll bars are in the chain too).
QWidget* NextTabStop(QWidget* w) {
  // The loop also stops on coming back round to w, so a window with no other widget in the chain
  // returns w itself instead of looping for ever.
  QWidget* next = w->nextInFocusChain();
  while (next != w && w->isAncestorOf(next)) next = next->nextInFocusChain();
  return next;
}

// The visible child dialog of that type the browser has opened, or null.
template <class T>
T* OpenChild(QWidget& parent) {
  for (T* child : parent.findChildren<T*>())
    if (child->isVisible()) return child;
  return nullptr;
}

struct TFArchFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
  // A saved game of that size, started at 2024-03-<day> 10:00:00.
  void Write(const std::string& name, std::size_t size, int day = 5) {
    // The date is the only header field that varies with the arguments. The rest of the file is
    // zeros up to size, so size must be at least the 32 bytes of the header, or the header itself
    // is cut.
    const HeaderBytes h = EncodeHeader({OleDateFromLocalTime({2024, 3, day, 10, 0, 0, 0}), "10.0.0.7", 0, 9});
    std::vector<char> bytes(h.begin(), h.end());
    bytes.resize(size, 0);
    // The stream is a temporary, destroyed at the end of the statement. The file is therefore
    // flushed and closed before a dialog opened on the next line reads it.
    std::ofstream(dir.File(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::unique_ptr<TFArch> Open() {
    // The callback reads mayRestore through this at every call, so a test can change the
    // permission after the dialog has opened.
    return std::make_unique<TFArch>(directory, dates, [this] { return mayRestore; });
  }
  static std::vector<QString> Lines(const TFArch& d) {
    std::vector<QString> lines;
    for (int i = 0; i < d.ListBox->count(); ++i) lines.push_back(d.ListBox->item(i)->text());
    return lines;
  }
  static void Select(TFArch& d, int row) { d.ListBox->setCurrentRow(row); }

  TempDir dir;
  PosixArchiveDirectory directory{dir.Path()};
  FakeDates dates;
  bool mayRestore = true;
};

TEST_F(TFArchFixture, ShowsTheDesignedControls) {
  const std::unique_ptr<TFArch> d = Open();
  EXPECT_EQ(d->windowTitle(), U("Archiwum gier"));
  // The mask leaves out the hint bits, so only the kind of window is compared.
  EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(d->size(), QSize(377, 177));
  // Equal minimum and maximum sizes mean the user can't resize the dialog.
  EXPECT_EQ(d->minimumSize(), d->maximumSize());
  EXPECT_EQ(d->font().pixelSize(), 11);
  EXPECT_EQ(d->ListBox->geometry(), QRect(8, 8, 361, 129));
  EXPECT_EQ(d->BitBtn1->geometry(), QRect(16, 144, 169, 25));
  EXPECT_EQ(d->BitBtn2->geometry(), QRect(192, 144, 169, 25));
  EXPECT_EQ(d->BitBtn1->text(), U("Przywróć zaznaczoną"));
  EXPECT_EQ(d->BitBtn2->text(), U("Usuń zaznaczoną"));
  EXPECT_TRUE(d->SelectedFile.empty());
  // The glyphs of the resources, each with a greyed twin.
  const QImage arrows = LoadButtonGlyph(QStringLiteral("glyph_arrows.png")).pixmap(QSize(18, 18)).toImage();
  const QImage cross = LoadButtonGlyph(QStringLiteral("glyph_cross.png")).pixmap(QSize(18, 18)).toImage();
  // Two null images compare equal, so without this check a missing resource could let the
  // comparisons below pass.
  ASSERT_FALSE(arrows.isNull());
  EXPECT_EQ(d->BitBtn1->icon().pixmap(QSize(18, 18)).toImage(), arrows);
  EXPECT_EQ(d->BitBtn2->icon().pixmap(QSize(18, 18)).toImage(), cross);
  EXPECT_NE(d->BitBtn1->icon().pixmap(QSize(18, 18), QIcon::Disabled).toImage(), arrows);
  EXPECT_EQ(d->BitBtn1->iconSize(), QSize(18, 18));
  // Tab order: the list, then the buttons.
  EXPECT_EQ(NextTabStop(d->ListBox), d->BitBtn1);
  EXPECT_EQ(NextTabStop(d->BitBtn1), d->BitBtn2);
}

TEST_F(TFArchFixture, ListsTheSavedGamesInOrderAndDropsEmptyFiles) {
  Write("2000000.tvk", 232, 9);
  Write("1000000.tvk", 132, 7);
  Write("3000000.tvk", 32, 8);  // a game without a stone
  Write("gra (kopia).tvk", 332, 1);
  const std::unique_ptr<TFArch> d = Open();
  EXPECT_EQ(Lines(*d), (std::vector<QString>{
                           U("2024-03-09 10:00:00, 10.0.0.7, 232 bajtów (2000000.tvk)"),
                           U("2024-03-07 10:00:00, 10.0.0.7, 132 bajtów (1000000.tvk)"),
                           U("2024-03-01 10:00:00, 10.0.0.7, 332 bajtów (gra (kopia).tvk)"),
                       }));
  EXPECT_FALSE(Exists(dir.File("3000000.tvk")));
  ASSERT_GT(d->ListBox->count(), 0);
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  EXPECT_EQ(d->ListBox->visualItemRect(d->ListBox->item(0)).height(), TFArch::kItemHeight);
  EXPECT_EQ(d->ListBox->visualItemRect(d->ListBox->item(1)).top(),
            d->ListBox->visualItemRect(d->ListBox->item(0)).top() + TFArch::kItemHeight);
  // Nothing is selected at the start.
  EXPECT_TRUE(d->ListBox->selectedItems().isEmpty());
}

// Addresses and names from files reach the list with their control
// characters escaped, the same text tavik-archive prints.
TEST_F(TFArchFixture, ControlCharactersOfAddressesAndNamesAreShownEscaped) {
  struct Case {
    const char* what;
    std::string address;  // Windows-1250, as stored
    // Kept apart from the address so that a case can store a length that disagrees with the text.
    int lengthByte;       // -1: the address's own length
    std::string name;
    const char* line;     // UTF-8
  };
  const std::vector<Case> cases = {
      {"ESC, CR and LF", "a\x1b[2J\r\nb", -1, "1000000.tvk",
       "2024-03-05 10:00:00, a\\x1b[2J\\r\\nb, 132 bajtów (1000000.tvk)"},
      {"NUL and a byte that stands for a C1 control", std::string("a\0\x90", 3), -1, "1000000.tvk",
       "2024-03-05 10:00:00, a\\0\\x90, 132 bajtów (1000000.tvk)"},
      {"length byte 255", "10.0.0.7", 255, "1000000.tvk",
       "2024-03-05 10:00:00, 10.0.0.7\\0\\0\\0\\0\\0\\0\\0, 132 bajtów (1000000.tvk)"},
      {"a name with a newline", "10.0.0.7", -1, "12\n34.tvk", "2024-03-05 10:00:00, 10.0.0.7, 132 bajtów (12\\n34.tvk)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Encoded with an empty address, so that the length and the text can be put in by hand below,
    // including combinations that don't match.
    HeaderBytes h = EncodeHeader({OleDateFromLocalTime({2024, 3, 5, 10, 0, 0, 0}), "", 0, 9});
    // The text starts at byte 9, right after its length byte at 8, and has room for 15 bytes; the
    // min keeps a longer address out of the fields that follow.
    std::copy_n(c.address.begin(), std::min<std::size_t>(c.address.size(), 15), h.begin() + 9);
    h[8] = static_cast<std::uint8_t>(c.lengthByte < 0 ? c.address.size() : static_cast<std::size_t>(c.lengthByte));
    std::vector<char> bytes(h.begin(), h.end());
    bytes.resize(132, 0);
    std::ofstream(dir.File(c.name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::unique_ptr<TFArch> d = Open();
    // Exactly one line, because each pass unlinks its file at the end. Without that the last case,
    // which uses another name, would find two files.
    ASSERT_EQ(d->ListBox->count(), 1);
    const QString text = d->ListBox->item(0)->text();
    EXPECT_EQ(text, U(c.line));
    // A second check that doesn't depend on the expected text: no character of the line may be in
    // the Unicode control category, whatever the escape looks like.
    for (const QChar ch : text) EXPECT_FALSE(ch.category() == QChar::Other_Control) << int{ch.unicode()};
    ::unlink(dir.File(c.name).c_str());
  }
}

TEST_F(TFArchFixture, PrzywrocIsEnabledOnlyWhenRestoringIsAllowed) {
  Write("1000000.tvk", 132);
  // A new dialog for each value, as this test is about the state the button has on opening. The
  // delete button stays enabled in both.
  for (const bool allowed : {false, true}) {
    mayRestore = allowed;
    const std::unique_ptr<TFArch> d = Open();
    EXPECT_EQ(d->BitBtn1->isEnabled(), allowed);
    EXPECT_TRUE(d->BitBtn2->isEnabled());
  }
}

TEST_F(TFArchFixture, PrzywrocChoosesTheSelectedFileOnlyWhenAllowedAtTheClick) {
  // The newest first: 1000000.tvk on the first line.
  Write("1000000.tvk", 132, 2);
  Write("gra (kopia).tvk", 132, 1);
  struct Case {
    const char* what;
    int row;              // -1: nothing selected
    bool allowedAtClick;  // allowed when the dialog opened in every case
    int result;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"first line", 0, true, kRestoreChosen, "1000000.tvk"},
      {"a bracket in the name", 1, true, kRestoreChosen, "gra (kopia).tvk"},
      {"nothing selected", -1, true, 0, ""},
      {"no longer allowed", 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    mayRestore = true;
    const std::unique_ptr<TFArch> d = Open();
    ASSERT_EQ(d->ListBox->count(), 2) << c.what;
    if (c.row >= 0) Select(*d, c.row);
    mayRestore = c.allowedAtClick;
    d->setResult(0);
    d->BitBtn1->click();
    EXPECT_EQ(d->result(), c.result) << c.what;
    EXPECT_EQ(d->SelectedFile, c.file) << c.what;
    EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
  }
}

// The browser opens modal to its owner without a loop of its own: Open
// returns with it shown, and the choice arrives when it closes.
TEST_F(TFArchFixture, OpenGivesResultFourWithTheChosenFile) {
  Write("1000000.tvk", 132, 2);
  Write("gra (kopia).tvk", 132, 1);  // the older game, on the second line
  std::vector<std::string> chosen;
  const std::unique_ptr<TFArch> d =
      TFArch::Open(nullptr, directory, dates, [] { return true; }, [&](const std::string& file) { chosen.push_back(file); });
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowModality(), Qt::WindowModal);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  const QPoint off = d->frameGeometry().center() - d->screen()->availableGeometry().center();
  EXPECT_LE(std::abs(off.x()), 1);
  EXPECT_LE(std::abs(off.y()), 1);
  // Nothing selected: the dialog stays.
  QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(chosen.empty());
  Select(*d, 1);
  QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), kRestoreChosen);
  EXPECT_EQ(chosen, std::vector<std::string>{"gra (kopia).tvk"});
}

TEST_F(TFArchFixture, TheCloseBoxEscapeAndEnterChooseNothing) {
  // Enter outside a button leaves the dialog open; Escape and the close box
  // close it, choosing nothing.
  struct Way {
    const char* name;
    std::function<void(TFArch*)> act;
    bool closes;
  };
  const std::vector<Way> ways = {
      {"Enter", [](TFArch* d) { QTest::keyClick(d->ListBox, Qt::Key_Return); }, false},
      {"Escape in the list", [](TFArch* d) { QTest::keyClick(d->ListBox, Qt::Key_Escape); }, true},
      {"Escape", [](TFArch* d) { QTest::keyClick(d, Qt::Key_Escape); }, true},
      {"the close box", [](TFArch* d) { d->close(); }, true},
  };
  Write("1000000.tvk", 132);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::string chosen = "untouched";
    const std::unique_ptr<TFArch> d =
        TFArch::Open(nullptr, directory, dates, [] { return true; }, [&](const std::string& file) { chosen = file; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    Select(*d, 0);
    d->ListBox->setFocus();
    way.act(d.get());
    QApplication::processEvents();
    const bool visibleAfter = d->isVisible();
    if (visibleAfter) d->close();
    EXPECT_EQ(visibleAfter, !way.closes);
    EXPECT_FALSE(d->isVisible());
    EXPECT_NE(d->result(), kRestoreChosen);
    EXPECT_EQ(chosen, "untouched");
    EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
  }
}

// "Usuń zaznaczoną" asks first with the line's file name; only "Tak" deletes.
TEST_F(TFArchFixture, UsunAsksAndOnlyTakDeletes) {
  struct Row {
    const char* name;
    bool answer;
    bool deleted;
  };
  for (const Row& row : {Row{"Tak", true, true}, Row{"Nie", false, false}}) {
    SCOPED_TRACE(row.name);
    Write("1000000.tvk", 132, 2);
    Write("2000000.tvk", 132, 1);  // the older game, on the second line
    const std::unique_ptr<TFArch> d = Open();
    std::vector<std::string> asked;
    d->MayRemove = [&](const std::string& file, std::function<void(bool)> answered) {
      asked.push_back(file);
      answered(row.answer);
    };
    d->BitBtn2->click();  // nothing selected: nothing is asked
    EXPECT_TRUE(asked.empty());
    Select(*d, 1);
    d->BitBtn2->click();
    EXPECT_EQ(asked, std::vector<std::string>{"2000000.tvk"});
    EXPECT_EQ(Exists(dir.File("2000000.tvk")), !row.deleted);
    EXPECT_EQ(d->ListBox->count(), row.deleted ? 1 : 2);
    EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
    std::remove(dir.File("1000000.tvk").c_str());
    std::remove(dir.File("2000000.tvk").c_str());
  }
}

// Through Open, the question given to it is the one asked.
TEST_F(TFArchFixture, OpenAsksTheQuestionItIsGiven) {
  Write("1000000.tvk", 132);
  std::vector<std::string> asked;
  const std::unique_ptr<TFArch> d = TFArch::Open(
      nullptr, directory, dates, [] { return true; }, nullptr,
      [&](const std::string& file, std::function<void(bool)> answered) {
        asked.push_back(file);
        answered(false);
      });
  Select(*d, 0);
  d->BitBtn2->click();
  d->close();
  EXPECT_EQ(asked, std::vector<std::string>{"1000000.tvk"});
  EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
}

// The question before a deletion stays open while the browser goes on: the
// file goes only when "Tak" closes it, and only while its line and the
// browser are still there.
TEST_F(TFArchFixture, TheRemovalQuestionDeletesOnlyOnItsCloseWhileTheLineIsThere) {
  struct Row {
    const char* name;
    std::function<void(std::unique_ptr<TFArch>&)> whileOpen;
    bool answer;
    bool deleted;
  };
  const std::vector<Row> rows = {
      {"Tak", nullptr, true, true},
      {"Nie", nullptr, false, false},
      {"the line above went meanwhile",
       [](std::unique_ptr<TFArch>& d) { delete d->ListBox->takeItem(0); }, true, false},
      {"the browser closed and went meanwhile", [](std::unique_ptr<TFArch>& d) { d.reset(); }, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Write("1000000.tvk", 132, 2);
    Write("2000000.tvk", 132, 1);  // the older game, on the second line
    std::function<void(bool)> pending;
    std::unique_ptr<TFArch> d = Open();
    d->MayRemove = [&](const std::string&, std::function<void(bool)> answered) { pending = std::move(answered); };
    Select(*d, 1);
    d->BitBtn2->click();
    ASSERT_TRUE(pending);
    // Asked, not yet answered: nothing has gone.
    EXPECT_TRUE(Exists(dir.File("2000000.tvk")));
    EXPECT_EQ(d->ListBox->count(), 2);
    if (row.whileOpen) row.whileOpen(d);
    pending(row.answer);
    EXPECT_EQ(Exists(dir.File("2000000.tvk")), !row.deleted);
    EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
    if (d != nullptr && row.deleted) {
      EXPECT_EQ(d->ListBox->count(), 1);
    }
    std::remove(dir.File("1000000.tvk").c_str());
    std::remove(dir.File("2000000.tvk").c_str());
  }
}

TEST_F(TFArchFixture, UsunDeletesTheSelectedFileAndItsLine) {
  Write("1000000.tvk", 132, 1);
  Write("2000000.tvk", 132, 2);
  Write("3000000.tvk", 132, 3);
  mayRestore = false;  // deleting needs neither link nor turn
  const std::unique_ptr<TFArch> d = Open();
  ASSERT_EQ(d->ListBox->count(), 3);

  d->BitBtn2->click();  // nothing selected: nothing happens
  EXPECT_EQ(d->ListBox->count(), 3);

  Select(*d, 1);
  d->BitBtn2->click();
  EXPECT_FALSE(Exists(dir.File("2000000.tvk")));
  // The newest game first: the line of the 3rd, then of the 1st.
  EXPECT_EQ(Lines(*d), (std::vector<QString>{U("2024-03-03 10:00:00, 10.0.0.7, 132 bajtów (3000000.tvk)"),
                                             U("2024-03-01 10:00:00, 10.0.0.7, 132 bajtów (1000000.tvk)")}));
  // The selection went with the line: a second click deletes nothing more.
  d->BitBtn2->click();
  EXPECT_EQ(d->ListBox->count(), 2);
  EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
  EXPECT_TRUE(Exists(dir.File("3000000.tvk")));
  EXPECT_EQ(d->result(), 0);
}

TEST_F(TFArchFixture, AFileThatCannotBeDeletedLosesOnlyItsLine) {
  Write("1000000.tvk", 132);
  const std::unique_ptr<TFArch> d = Open();
  ASSERT_EQ(d->ListBox->count(), 1);
  // Taken by someone after the list was built.
  PosixArchiveStorage storage(dir.Path());
  std::string error;
  // The returned object holds the file exclusively for as long as it lives, which is what makes
  // the deletion below fail.
  std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("1000000.tvk", error);
  ASSERT_NE(held, nullptr) << error;
  Select(*d, 0);
  d->BitBtn2->click();
  // The line goes even though the file could not be deleted, so the list can show fewer games than
  // the directory holds until the dialog is opened again.
  EXPECT_EQ(d->ListBox->count(), 0);
  EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
  // Let go before the dialog is opened again, so that the file is free when the new list is built.
  held.reset();
  EXPECT_EQ(Open()->ListBox->count(), 1);  // listed again next time
}

// ------------------------------------------------ "Eksportuj do SGF..."

std::string ReadAll(const std::string& path) {
  // A file that can't be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A right click as the platform reports it: a context menu event on the
// list's viewport, at pos in its coordinates.
void RightClick(TFArch& d, QPoint pos) {
  // sendEvent handles the event before it returns, so the call comes back only when the menu and
  // whatever its entry led to have finished. A WhenMenu must therefore be in place before this is
  // called.
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, d.ListBox->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(d.ListBox->viewport(), &event);
}

// In viewport coordinates, as RightClick expects; the dialog has to be shown first so that the
// line has a place.
QPoint CentreOfLine(const TFArch& d, int row) { return d.ListBox->visualItemRect(d.ListBox->item(row)).center(); }

// Runs act on the popup menu once it is open.
class WhenMenu {
 public:
  explicit WhenMenu(std::function<void(QMenu*)> act) : act_(std::move(act)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // An open menu is a popup and not a modal window, so WhenModal would not see it. The cast
      // gives null both when there is no popup and when it is some other widget.
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible()) return;
      // Stopped first for the same reason as in WhenModal: the click made by act can open a file
      // dialog with its own event loop, in which this timer would fire again.
      timer_.stop();
      ran_ = true;
      act_(menu);
    });
    timer_.start();
  }
  bool Ran() const { return ran_; }

 private:
  std::function<void(QMenu*)> act_;
  QTimer timer_;
  bool ran_ = false;
};

std::vector<QString> Texts(const QMenu* menu) {
  std::vector<QString> texts;
  for (const QAction* a : menu->actions()) texts.push_back(a->text());
  return texts;
}

// Chooses the menu's one entry with the mouse.
void ClickExport(QMenu* menu) {
  // Comparing the whole list also proves there is an entry for front() to return.
  ASSERT_EQ(Texts(menu), std::vector<QString>{U("Eksportuj do SGF...")});
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
}

struct ExportFixture : TFArchFixture {
  // A game of four entries: a black stone, a white one, a black pass, a
  // white stone; as the recorder writes it.
  void WriteGame(const std::string& name, int day, std::uint8_t boardSize = 9) {
    const ArchiveHeader header{OleDateFromLocalTime({2024, 3, day, 10, 0, 0, 0}), "10.0.0.7", 1, boardSize};
    const HeaderBytes h = EncodeHeader(header);
    std::string bytes(h.begin(), h.end());
    Grid<std::uint8_t> grid;
    grid.Resize(boardSize);
    grid.Fill(0);
    PositionSnapshot s{};
    for (const auto& [x, y, v] : std::vector<std::tuple<int, int, std::uint8_t>>{
             {2, 2, 1}, {6, 6, 2}, {-1, -1, 0}, {2, 6, 2}}) {
      if (x >= 0) grid.At(x, y) = v;
      PackBoard(grid, s);
      bytes.append(s.begin(), s.end());
    }
    std::ofstream(dir.File(name), std::ios::binary) << bytes;
  }
  // The record the export must write for a file.
  std::string ExpectedSgf(const std::string& name) {
    const std::string bytes = ReadAll(dir.File(name));
    SavedGame game;
    std::string reason;
    EXPECT_TRUE(ParseSavedGame(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), game, reason));
    return ExportSgf(game);
  }
  // The dialog shown, with the chooser and the error box replaced.
  std::unique_ptr<TFArch> OpenShown() {
    std::unique_ptr<TFArch> d = Open();
    d->ChooseSavePath = [this](QWidget* parent, const QString& suggested, std::function<void(const QString&)> chosen) {
      asked.push_back({parent, suggested});
      chosen(answer);
    };
    d->ShowExportError = [this](QWidget* parent, const QString& text) { errors.push_back({parent, text}); };
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }

  // An empty string stands for a cancelled file dialog, and is also the value at the start.
  QString answer;
  std::vector<std::pair<QWidget*, QString>> asked;
  std::vector<std::pair<QWidget*, QString>> errors;
};

TEST_F(ExportFixture, TheLineUnderTheMouseIsWrittenAsSgfWhereTheUserChooses) {
  WriteGame("1000000.tvk", 1);
  WriteGame("gra (kopia).tvk", 2, 13);
  mayRestore = false;  // exporting needs neither link nor turn
  const std::unique_ptr<TFArch> d = OpenShown();
  ASSERT_EQ(d->ListBox->count(), 2);
  struct Case {
    int row;
    std::string file;
    QString suggested;
    std::string target;
  };
  const std::vector<Case> cases = {
      // The newest game on the first line.
      {0, "gra (kopia).tvk", U("gra (kopia).sgf"), "pierwsza.sgf"},
      {1, "1000000.tvk", U("1000000.sgf"), "druga.sgf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    asked.clear();
    answer = QString::fromStdString(dir.File(c.target));
    WhenMenu menu(ClickExport);
    RightClick(*d, CentreOfLine(*d, c.row));
    EXPECT_TRUE(menu.Ran());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, d.get());
    EXPECT_EQ(asked[0].second, c.suggested);
    const std::string written = ReadAll(dir.File(c.target));
    EXPECT_EQ(written, ExpectedSgf(c.file));
    EXPECT_NE(written.find(";W[cg]"), std::string::npos) << written;
  }
  EXPECT_TRUE(errors.empty());
  // The dialog stays as it was: both lines, no result, no choice.
  EXPECT_EQ(d->ListBox->count(), 2);
  EXPECT_EQ(d->result(), 0);
  EXPECT_TRUE(d->SelectedFile.empty());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(ExportFixture, NoMenuBesideTheLinesNothingWrittenWhenTheUserGivesUp) {
  WriteGame("1000000.tvk", 1);
  const std::unique_ptr<TFArch> d = OpenShown();
  // A real path, so that an export started by mistake would leave gra.sgf behind and fail the
  // check at the end.
  answer = QString::fromStdString(dir.File("gra.sgf"));

  {
    // Below the last line: no menu opens (one that did would be closed).
    WhenMenu beside([](QMenu* m) { m->close(); });
    // Five item heights below the centre of the only line is past the end of the list's content.
    // The watcher lives only in this block; still waiting, it would otherwise close the menu of
    // the next step.
    RightClick(*d, CentreOfLine(*d, 0) + QPoint(0, 5 * TFArch::kItemHeight));
    // Gives the watcher's timer a chance to fire, so that a menu which opened without blocking is
    // seen too.
    QApplication::processEvents();
    EXPECT_FALSE(beside.Ran());
  }
  {
    // The menu closed with Escape: nothing is asked.
    WhenMenu escape([](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); });
    RightClick(*d, CentreOfLine(*d, 0));
    EXPECT_TRUE(escape.Ran());
    EXPECT_TRUE(asked.empty());
  }
  {
    // The file dialog cancelled: nothing written.
    answer.clear();
    WhenMenu cancel(ClickExport);
    RightClick(*d, CentreOfLine(*d, 0));
    EXPECT_TRUE(cancel.Ran());
    // One question in all: the menu closed with Escape added none.
    EXPECT_EQ(asked.size(), 1u);
  }
  EXPECT_FALSE(Exists(dir.File("gra.sgf")));
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(ExportFixture, AFileThatCannotBeExportedIsReportedWithItsReason) {
  struct Case {
    const char* what;
    // Runs after the dialog has listed a good game, so each case is a file that changed between
    // listing and export.
    std::function<void()> afterListing;  // runs once the list is built
    const char* target;                  // what the user chooses
    bool asked;                          // whether the user was asked at all
    QString error;                       // the start of the error text
  };
  // Outlives the function that fills it, so the file is still held while the export tries to read
  // it.
  std::unique_ptr<ArchiveFile> held;
  // The game is read and checked before the user is asked for a place, so only the last case,
  // where the game is good, reaches the question. Cutting at 32 + 150 leaves 150 bytes after the
  // header, which is not a whole number of positions. The last target lies in a directory that
  // doesn't exist.
  const std::vector<Case> cases = {
      {"a board of 7",
       [&] {
         const HeaderBytes h = EncodeHeader({0.0, "x", 0, 7});
         std::string bytes(h.begin(), h.end());
         bytes.resize(132, 0);
         std::ofstream(dir.File("1000000.tvk"), std::ios::binary) << bytes;
       },
       "gra.sgf", false, U("Nie można wyeksportować gry z pliku 1000000.tvk: nieprawidłowy rozmiar planszy (7)")},
      {"cut inside a position", [&] { ASSERT_EQ(::truncate(dir.File("1000000.tvk").c_str(), 32 + 150), 0); }, "gra.sgf",
       false, U("Nie można wyeksportować gry z pliku 1000000.tvk: plik kończy się wewnątrz zapisu pozycji")},
      {"held by a game in progress since the list was built",
       [&] {
         PosixArchiveStorage storage(dir.Path());
         std::string error;
         held = storage.OpenExclusive("1000000.tvk", error);
         ASSERT_NE(held, nullptr) << error;
       },
       "gra.sgf", false, U("Nie można wyeksportować gry z pliku 1000000.tvk: nie można otworzyć pliku do odczytu")},
      {"deleted since the list was built", [&] { ASSERT_EQ(std::remove(dir.File("1000000.tvk").c_str()), 0); },
       "gra.sgf", false, U("Nie można wyeksportować gry z pliku 1000000.tvk: nie można otworzyć pliku do odczytu")},
      {"too large to be a game", [&] { ASSERT_EQ(::truncate(dir.File("1000000.tvk").c_str(), 65 << 20), 0); },
       "gra.sgf", false, U("Nie można wyeksportować gry z pliku 1000000.tvk: plik jest zbyt duży, by był zapisem gry")},
      {"a destination that cannot be written", [] {}, "brak/gra.sgf", true,
       U("Nie można zapisać pliku ") + QString::fromStdString(dir.File("brak/gra.sgf")) + U(": ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file must be free again before it is rewritten and listed for the next case. Rewriting
    // it also undoes whatever the last case did to it.
    held.reset();
    WriteGame("1000000.tvk", 1);
    asked.clear();
    errors.clear();
    const std::unique_ptr<TFArch> d = OpenShown();
    ASSERT_EQ(d->ListBox->count(), 1);
    c.afterListing();
    answer = QString::fromStdString(dir.File(c.target));
    WhenMenu menu(ClickExport);
    RightClick(*d, CentreOfLine(*d, 0));
    EXPECT_TRUE(menu.Ran());
    EXPECT_EQ(asked.size(), c.asked ? 1u : 0u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, d.get());
    // Only the start is compared, because the message for an unwritable destination goes on with a
    // reason after the colon.
    EXPECT_TRUE(errors[0].second.startsWith(c.error)) << errors[0].second.toStdString();
    EXPECT_FALSE(Exists(dir.File(c.target)));
    // A failed export keeps its line, unlike a failed deletion.
    EXPECT_EQ(d->ListBox->count(), 1);
  }
}

TEST_F(ExportFixture, WithoutReplacementsTheFileDialogAsksAndTheErrorBoxTells) {
  WriteGame("1000000.tvk", 1);
  const std::unique_ptr<TFArch> d = Open();
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));

  // Each opens modal to the browser and returns at once; the export goes on
  // from the file dialog's choice.
  {
    WhenMenu menu(ClickExport);
    RightClick(*d, CentreOfLine(*d, 0));
    EXPECT_TRUE(menu.Ran());
  }
  auto* dialog = OpenChild<QFileDialog>(*d);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->windowTitle(), U("Eksportuj do SGF"));
  const QString suggested = dialog->selectedFiles().value(0);
  EXPECT_TRUE(suggested.endsWith(U("/1000000.sgf"))) << suggested.toStdString();
  EXPECT_FALSE(Exists(dir.File("gra.sgf")));  // nothing before the choice
  dialog->selectFile(QString::fromStdString(dir.File("gra.sgf")));
  static_cast<QDialog*>(dialog)->accept();  // as the Save button does
  EXPECT_EQ(ReadAll(dir.File("gra.sgf")), ExpectedSgf("1000000.tvk"));

  ASSERT_EQ(::truncate(dir.File("1000000.tvk").c_str(), 32 + 150), 0);
  {
    WhenMenu again(ClickExport);
    RightClick(*d, CentreOfLine(*d, 0));
    EXPECT_TRUE(again.Ran());
  }
  auto* box = OpenChild<QMessageBox>(*d);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->windowTitle(), U("Error"));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->text(), U("Nie można wyeksportować gry z pliku 1000000.tvk: plik kończy się wewnątrz zapisu pozycji"));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons().front()->text(), U("OK"));
  box->buttons().front()->click();
  EXPECT_EQ(OpenChild<QMessageBox>(*d), nullptr);
}

// The user chooses where to write after the browser has gone: nothing is
// written and nothing is told.
TEST_F(ExportFixture, AChoiceAfterTheBrowserHasGoneWritesNothing) {
  WriteGame("1000000.tvk", 1);
  std::unique_ptr<TFArch> d = OpenShown();
  std::function<void(const QString&)> pending;
  d->ChooseSavePath = [&](QWidget*, const QString&, std::function<void(const QString&)> chosen) {
    pending = std::move(chosen);
  };
  {
    WhenMenu menu(ClickExport);
    RightClick(*d, CentreOfLine(*d, 0));
    EXPECT_TRUE(menu.Ran());
  }
  ASSERT_TRUE(pending);
  d.reset();
  pending(QString::fromStdString(dir.File("gra.sgf")));
  EXPECT_FALSE(Exists(dir.File("gra.sgf")));
  EXPECT_TRUE(errors.empty());
}

// ------------------------------------------------ the program's date formats

TEST(QtDateTextFormatter, UsesTheLocalesShortDateAndLongTimeWithoutZone) {
  struct Case {
    QLocale locale;
    std::string date, time;
  };
  // The locales are named instead of taken from the system, so the result doesn't depend on the
  // machine. Between them they cover a day without a leading zero, a two-digit year, and a
  // twelve-hour clock with its AM.
  const std::vector<Case> cases = {
      {QLocale(QLocale::Polish, QLocale::Poland), "5.03.2024", "09:07:08"},
      {QLocale(QLocale::German, QLocale::Germany), "05.03.24", "09:07:08"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "3/5/24", "9:07:08 AM"},
  };
  // Single-digit hour, minute and second show where a format pads with zeros. The last field, 500,
  // appears in neither text.
  const Clock::LocalTime t{2024, 3, 5, 9, 7, 8, 500};
  for (const Case& c : cases) {
    const QtDateTextFormatter f(c.locale);
    EXPECT_EQ(f.ShortDate(t), c.date) << c.locale.name().toStdString();
    EXPECT_EQ(f.LongTime(t), c.time) << c.locale.name().toStdString();
  }
}

TEST(QtDateTextFormatter, TimeFormatsLoseTheirZoneFields) {
  struct Case {
    const char* format;
    const char* without;
  };
  // The space that set the zone apart goes with it, whether the zone is first or last, and a run
  // such as tttt is removed whole. A t inside quotes is literal text and stays: in 'at' it is
  // untouched, and in 't''s' the doubled quote is an escaped quote that doesn't end the literal.
  const std::vector<Case> cases = {
      {"HH:mm:ss t", "HH:mm:ss"},         {"h:mm:ss AP t", "h:mm:ss AP"},
      {"t HH:mm:ss", "HH:mm:ss"},         {"HH:mm:ss tttt", "HH:mm:ss"},
      {"HH:mm:ss", "HH:mm:ss"},           {"HH 'at' mm t", "HH 'at' mm"},
      {"HH:mm 't''s' t", "HH:mm 't''s'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeFormatWithoutZone(QString::fromLatin1(c.format)), QString::fromLatin1(c.without)) << c.format;
}

}  // namespace
}  // namespace tavik
