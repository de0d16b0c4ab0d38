// FIFOs and other things that are not regular files where the program keeps
// its settings, against the whole program in the test process: it starts
// with the defaults and a note in the status bar, and neither the start nor a
// later save ever opens them. Each FIFO is watched by a thread of the test
// that waits to write into it, so a program that opened one is seen doing so
// (and let go on, the FIFO removed) instead of hanging the test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QSettings>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "app/tavik_app.h"
#include "fifo_watch.h"
#include "temp_dir.h"
#include "ui/tforma.h"

namespace tavik::test {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The program as main makes it from the settings file at path.
struct Started {
  explicit Started(const std::string& path, const std::string& archives)
      : preferences(OpenPreferences(Q(path))) {
    AppSettings settings{0, 997, archives};
    UsePreferences(preferences, Q(path), settings);
    app = std::make_unique<TavikApp>(settings);
  }
  Preferences preferences;
  std::unique_ptr<TavikApp> app;
};

TEST(HostileSettings, AFifoOrOtherNonFileStartsWithTheDefaultsAndANote) {
  struct Case {
    const char* what;
    const char* fifo;      // made a FIFO (watched) under the folder, or none
    const char* linkTo;    // Tavik.conf made a symbolic link to this, or none
    bool folderIsAFile;    // "Quillmar" a regular file instead of a folder
    const char* named;     // what the tool tip names in full, under the home
    const char* note;      // what the status bar says
  };
  const std::vector<Case> cases = {
      {"Tavik.conf a FIFO", "Quillmar/Tavik.conf", nullptr, false, "Quillmar/Tavik.conf",
       "Ustawienia domyślne: Tavik.conf nie jest zwykłym plikiem"},
      {"Tavik.conf a link to a FIFO", "elsewhere.fifo", "../elsewhere.fifo", false, "Quillmar/Tavik.conf",
       "Ustawienia domyślne: Tavik.conf nie jest zwykłym plikiem"},
      {"the lock a FIFO", "Quillmar/Tavik.conf.lock", nullptr, false, "Quillmar/Tavik.conf.lock",
       "Ustawienia domyślne: Tavik.conf.lock nie jest zwykłym plikiem"},
      {"Tavik.conf a link to a folder", nullptr, "..", false, "Quillmar/Tavik.conf",
       "Ustawienia domyślne: Tavik.conf nie jest zwykłym plikiem"},
      {"Tavik.conf a dangling link", nullptr, "gone", false, "Quillmar/Tavik.conf",
       "Ustawienia domyślne: Tavik.conf nie jest zwykłym plikiem"},
      {"the folder a regular file", nullptr, nullptr, true, "Quillmar",
       "Ustawienia domyślne: Quillmar nie jest katalogiem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    TempDir archives;
    const std::string folder = home.File("Quillmar");
    const std::string path = folder + "/Tavik.conf";
    if (c.folderIsAFile) {
      std::ofstream(folder) << "[General]\nsound=false\n";
    } else {
      ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    std::unique_ptr<FifoWatch> watch;
    if (c.fifo != nullptr) {
      watch = std::make_unique<FifoWatch>(home.File(c.fifo));
      ASSERT_TRUE(watch->Made());
    }
    if (c.linkTo != nullptr) {
      ASSERT_EQ(::symlink(c.linkTo, path.c_str()), 0);
    }

    Started started(path, archives.Path());
    TForma& window = started.app->Window();
    EXPECT_EQ(started.preferences.settings, nullptr);
    EXPECT_EQ(window.StatusPanel[1]->text().toStdString(), c.note);
    EXPECT_TRUE(window.StatusPanel[1]->toolTip().startsWith(
        QStringLiteral("Ustawienia nie zostały wczytane i nie będą zapisywane: %1 nie jest ").arg(Q(home.File(c.named)))))
        << window.StatusPanel[1]->toolTip().toStdString();
    // The default, and nothing remembered: turning it off and on writes
    // nowhere.
    EXPECT_TRUE(window.Dzwiek->isChecked());
    window.Dzwiek->toggle();
    window.Dzwiek->toggle();
    started.app.reset();
    if (watch) {
      EXPECT_FALSE(watch->Opened()) << "the program opened the FIFO";
    }
    if (c.folderIsAFile) {
      std::ifstream in(folder);
      const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, "[General]\nsound=false\n");
    }
  }
}

TEST(HostileSettings, ARegularFileOrALinkToOneIsReadAndWritten) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "Tavik.conf a link to a regular file" : "Tavik.conf a regular file");
    TempDir home;
    TempDir archives;
    ASSERT_TRUE(std::filesystem::create_directory(home.File("Quillmar")));
    const std::string path = home.File("Quillmar/Tavik.conf");
    const std::string target = linked ? home.File("kept.conf") : path;
    std::ofstream(target) << "[General]\nsound=false\n";
    if (linked) {
      ASSERT_EQ(::symlink("../kept.conf", path.c_str()), 0);
    }

    Started started(path, archives.Path());
    TForma& window = started.app->Window();
    ASSERT_NE(started.preferences.settings, nullptr);
    EXPECT_TRUE(window.StatusPanel[1]->toolTip().isEmpty());
    EXPECT_FALSE(window.StatusPanel[1]->text().startsWith(QStringLiteral("Ustawienia")));
    EXPECT_FALSE(window.Dzwiek->isChecked());
    window.Dzwiek->toggle();
    started.app.reset();
    EXPECT_TRUE(QSettings(Q(target), QSettings::IniFormat).value(QStringLiteral("sound")).toBool());
  }
}

TEST(HostileSettings, AFifoPutInPlaceAfterTheStartIsNeverOpenedBySaving) {
  for (const char* name : {"Tavik.conf", "Tavik.conf.lock"}) {
    SCOPED_TRACE(name);
    TempDir home;
    TempDir archives;
    ASSERT_TRUE(std::filesystem::create_directory(home.File("Quillmar")));
    const std::string path = home.File("Quillmar/Tavik.conf");
    std::ofstream(path) << "[General]\nsound=true\n";

    Started started(path, archives.Path());
    TForma& window = started.app->Window();
    ASSERT_NE(started.preferences.settings, nullptr);
    ASSERT_TRUE(window.Dzwiek->isChecked());
    const std::string fifo = home.File(std::string("Quillmar/") + name);
    std::filesystem::remove(fifo);
    FifoWatch watch(fifo);
    ASSERT_TRUE(watch.Made());
    window.Dzwiek->toggle();
    EXPECT_FALSE(window.Dzwiek->isChecked());
    started.app.reset();
    EXPECT_FALSE(watch.Opened()) << "saving opened the FIFO";
  }
}

}  // namespace
}  // namespace tavik::test
