// The archive browser TFArch over real files in a fresh directory, with fixed
// date formats; and the Qt date formats it uses in the program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/qt_date_text.h"
#include "temp_dir.h"
#include "ui/tfarch.h"
#include "ui/tfpodaj.h"

namespace tavik {
namespace {

using test::TempDir;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class IsoDates : public DateTextFormatter {
 public:
  std::string ShortDate(const Clock::LocalTime& t) const override {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
  }
  std::string LongTime(const Clock::LocalTime& t) const override {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
  }
};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The next widget in the focus chain that is not inside w (a list's viewport
// and scroll bars are in the chain too).
QWidget* NextTabStop(QWidget* w) {
  QWidget* next = w->nextInFocusChain();
  while (next != w && w->isAncestorOf(next)) next = next->nextInFocusChain();
  return next;
}

// Runs act on the modal window once exec() has shown it.
class WhenModal {
 public:
  explicit WhenModal(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      timer_.stop();
      ran_ = true;
      act_(modal);
    });
    timer_.start();
  }
  bool Ran() const { return ran_; }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  bool ran_ = false;
};

struct TFArchFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
  // A saved game of that size, started at 2024-03-<day> 10:00:00.
  void Write(const std::string& name, std::size_t size, int day = 5) {
    const HeaderBytes h = EncodeHeader({OleDateFromLocalTime({2024, 3, day, 10, 0, 0, 0}), "10.0.0.7", 0, 9});
    std::vector<char> bytes(h.begin(), h.end());
    bytes.resize(size, 0);
    std::ofstream(dir.File(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::unique_ptr<TFArch> Open() {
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
  IsoDates dates;
  bool mayRestore = true;
};

TEST_F(TFArchFixture, ShowsTheDesignedControls) {
  const std::unique_ptr<TFArch> d = Open();
  EXPECT_EQ(d->windowTitle(), U("Archiwum gier"));
  EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(d->size(), QSize(377, 177));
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
                           U("2024-03-01 10:00:00, 10.0.0.7, 332 bajtów (gra (kopia).tvk)"),
                           U("2024-03-07 10:00:00, 10.0.0.7, 132 bajtów (1000000.tvk)"),
                           U("2024-03-09 10:00:00, 10.0.0.7, 232 bajtów (2000000.tvk)"),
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

TEST_F(TFArchFixture, PrzywrocIsEnabledOnlyWhenRestoringIsAllowed) {
  Write("1000000.tvk", 132);
  for (const bool allowed : {false, true}) {
    mayRestore = allowed;
    const std::unique_ptr<TFArch> d = Open();
    EXPECT_EQ(d->BitBtn1->isEnabled(), allowed);
    EXPECT_TRUE(d->BitBtn2->isEnabled());
  }
}

TEST_F(TFArchFixture, PrzywrocChoosesTheSelectedFileOnlyWhenAllowedAtTheClick) {
  Write("1000000.tvk", 132, 1);
  Write("gra (kopia).tvk", 132, 2);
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

TEST_F(TFArchFixture, BrowseGivesResultFourWithTheChosenFile) {
  Write("1000000.tvk", 132, 1);
  Write("gra (kopia).tvk", 132, 2);
  bool centred = false;
  WhenModal driver([&](QWidget* w) {
    auto* d = qobject_cast<TFArch*>(w);
    ASSERT_NE(d, nullptr);
    const QPoint off = d->frameGeometry().center() - d->screen()->availableGeometry().center();
    centred = std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    // Nothing selected: the dialog stays.
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    Select(*d, 1);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  std::string chosen = "untouched";
  const int result = TFArch::Browse(nullptr, directory, dates, [] { return true; }, chosen);
  EXPECT_TRUE(driver.Ran());
  EXPECT_TRUE(centred);
  EXPECT_EQ(result, kRestoreChosen);
  EXPECT_EQ(chosen, "gra (kopia).tvk");
}

TEST_F(TFArchFixture, TheCloseBoxEscapeAndEnterChooseNothing) {
  Write("1000000.tvk", 132);
  bool visibleAfterKeys = false;
  WhenModal driver([&](QWidget* w) {
    auto* d = qobject_cast<TFArch*>(w);
    ASSERT_NE(d, nullptr);
    Select(*d, 0);
    d->ListBox->setFocus();
    QTest::keyClick(d->ListBox, Qt::Key_Return);
    QTest::keyClick(d->ListBox, Qt::Key_Escape);
    QTest::keyClick(d, Qt::Key_Escape);
    QApplication::processEvents();
    visibleAfterKeys = d->isVisible();
    d->close();
  });
  std::string chosen = "untouched";
  const int result = TFArch::Browse(nullptr, directory, dates, [] { return true; }, chosen);
  EXPECT_TRUE(driver.Ran());
  EXPECT_TRUE(visibleAfterKeys);
  EXPECT_NE(result, kRestoreChosen);
  EXPECT_EQ(chosen, "untouched");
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
  EXPECT_EQ(Lines(*d), (std::vector<QString>{U("2024-03-01 10:00:00, 10.0.0.7, 132 bajtów (1000000.tvk)"),
                                             U("2024-03-03 10:00:00, 10.0.0.7, 132 bajtów (3000000.tvk)")}));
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
  std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("1000000.tvk", error);
  ASSERT_NE(held, nullptr) << error;
  Select(*d, 0);
  d->BitBtn2->click();
  EXPECT_EQ(d->ListBox->count(), 0);
  EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
  held.reset();
  EXPECT_EQ(Open()->ListBox->count(), 1);  // listed again next time
}

// ------------------------------------------------ the program's date formats

TEST(QtDateTextFormatter, UsesTheLocalesShortDateAndLongTimeWithoutZone) {
  struct Case {
    QLocale locale;
    std::string date, time;
  };
  const std::vector<Case> cases = {
      {QLocale(QLocale::Polish, QLocale::Poland), "5.03.2024", "09:07:08"},
      {QLocale(QLocale::German, QLocale::Germany), "05.03.24", "09:07:08"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "3/5/24", "9:07:08 AM"},
  };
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
