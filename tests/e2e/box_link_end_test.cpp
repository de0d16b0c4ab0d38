// Two whole programs in one process, one of them with an archive directory
// taken away while it runs: its real error box opens at a link-up or a new
// game, and while it is open the other side chooses "Rozłącz". When the box
// is answered, the side that showed it is idle with nothing of the game left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "archive/header.h"
#include "e2e_modal_driver.h"
#include "e2e_script.h"
#include "linked_pair.h"
#include "platform/posix_archive_storage.h"
#include "platform/qt_notices.h"
#include "rules/snapshot.h"
#include "text/cp1250.h"
#include "ui/tfczek.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"
#include "wait_until.h"

namespace tavik::e2e {
namespace {

// An archive directory that goes away while the program runs, as when its
// owner deletes or renames the folder: from Remove() on its path names
// nothing, so no file can be created there, for root (whom permissions do not
// stop) and for any other user alike. A file opened there before stays open
// and writable; it goes with the directory, which is kept under another name
// for the test to look into. Both go with this object, whatever the test did.
class VanishingDirectory {
 public:
  VanishingDirectory() {
    if (!dir_.Ok()) return;
    path_ = dir_.File("archiwum");
    movedPath_ = dir_.File("przeniesione");
    if (::mkdir(path_.c_str(), 0755) != 0) error_ = std::string("mkdir: ") + std::strerror(errno);
  }
  VanishingDirectory(const VanishingDirectory&) = delete;
  VanishingDirectory& operator=(const VanishingDirectory&) = delete;

  // Takes the directory away from its path; what Error() says.
  std::string Remove() {
    if (Error().empty() && std::rename(path_.c_str(), movedPath_.c_str()) != 0)
      error_ = std::string("rename: ") + std::strerror(errno);
    return Error();
  }

  // Empty when nothing went wrong so far; otherwise what did.
  std::string Error() const {
    if (!dir_.Ok()) return "no temporary directory";
    return error_;
  }
  // The path the program is given.
  const std::string& Path() const { return path_; }
  // Where the directory is once removed from Path().
  const std::string& MovedPath() const { return movedPath_; }

 private:
  test::TempDir dir_;
  std::string path_;
  std::string movedPath_;
  std::string error_;
};

enum class Vanishing { Server, Client };
enum class Step { LinkUp, NewGameHere };

class BoxWhileLinkEnds : public ::testing::TestWithParam<std::tuple<Vanishing, Step>> {
 protected:
  void TearDown() override {
    client_.reset();
    server_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Builds both programs, each keeping its archive in its directory.
  void Build(const std::string& serverDirectory, const std::string& clientDirectory) {
    server_ = std::make_unique<TavikApp>(AppSettings{0, 997, serverDirectory});
    server_->Window().show();
    server_->Window().Oczenapo->trigger();
    ASSERT_NE(server_->ListeningPort(), 0);
    client_ = std::make_unique<TavikApp>(AppSettings{0, server_->ListeningPort(), clientDirectory});
    client_->Window().show();
    driver_.SetHost(QStringLiteral("127.0.0.1"));
  }

  ModalDriver driver_;
  test::TempDir writable_;
  std::unique_ptr<TavikApp> server_;
  std::unique_ptr<TavikApp> client_;
};

TEST_P(BoxWhileLinkEnds, TheSideThatShowedTheBoxEndsIdle) {
  const auto [vanishing, step] = GetParam();
  VanishingDirectory gone;
  ASSERT_EQ(gone.Error(), "");
  ASSERT_TRUE(writable_.Ok());
  const bool serverBox = vanishing == Vanishing::Server;
  Build(serverBox ? gone.Path() : writable_.Path(), serverBox ? writable_.Path() : gone.Path());
  TavikApp& boxSide = serverBox ? *server_ : *client_;
  TavikApp& other = serverBox ? *client_ : *server_;

  // The person at the box side reads its error slowly; meanwhile the other
  // side chooses "Rozłącz".
  bool idleWhileBoxOpen = false;
  auto holdUntilIdle = [&] {
    driver_.Hold(&boxSide.Window(), ModalKind::MessageBox, [&] {
      idleWhileBoxOpen = IsIdle(boxSide);
      return idleWhileBoxOpen;
    });
  };
  Script script;
  auto rozlaczWhileBoxOpen = [&] {
    // The error box, not the question that a new game asks first.
    script.Then([&] {
                  const QMessageBox* box = boxSide.Notices().OpenBox();
                  return box != nullptr && box->icon() == QMessageBox::Critical;
                },
                [&] { other.Window().Rozcz->trigger(); });
  };

  // The first game's file, for a new game's box.
  std::string firstGame;
  std::size_t firstGamePositions = 0;
  if (step == Step::LinkUp) {
    // The directory goes after the start, before the link-up's file.
    ASSERT_EQ(gone.Remove(), "");
    holdUntilIdle();
    rozlaczWhileBoxOpen();
    client_->Window().Poczz->trigger();  // returns once the attempt has started
  } else {
    // The link comes up and its game is recorded; then the directory goes
    // (the open file with it), and the box side, on its turn, chooses a new
    // game.
    client_->Window().Poczz->trigger();
    ASSERT_TRUE(WaitUntil([&] { return IsLinked(*server_) && IsLinked(*client_); }));
    ASSERT_TRUE(boxSide.Logic().recorder.HasCurrentArchive());
    if (serverBox) {
      // Black (the client) moves first.
      QTest::mouseClick(client_->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(client_->Window(), 4, 4));
      ASSERT_TRUE(WaitUntil([&] { return server_->Logic().match.MyTurn(); }));
      firstGamePositions = 1;
    }
    ASSERT_TRUE(boxSide.Logic().match.MyTurn());
    firstGame = boxSide.Logic().recorder.CurrentArchiveName();
    ASSERT_EQ(gone.Remove(), "");
    driver_.Forget();
    holdUntilIdle();
    rozlaczWhileBoxOpen();
    boxSide.Window().N13x131->trigger();  // returns when the box is answered
  }
  ASSERT_TRUE(WaitUntil([&] {
    return script.Done() && IsIdle(*server_) && IsIdle(*client_) && boxSide.Notices().OpenBox() == nullptr;
  }));
  Settle();

  EXPECT_TRUE(idleWhileBoxOpen) << "the end of the link waited for the box";
  const auto boxes = driver_.AnsweredFor(&boxSide.Window(), ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
  // A randomly drawn name in the directory the program was given, which is
  // not there.
  const QRegularExpression createError(
      QStringLiteral("^") +
      QRegularExpression::escape(QStringLiteral("Nie można utworzyć pliku archiwum ") +
                                 QString::fromStdString(gone.Path()) + QStringLiteral("/")) +
      QStringLiteral("[1-9][0-9]{6}\\.tvk") +
      QRegularExpression::escape(QStringLiteral(": ") + QString::fromUtf8(std::strerror(ENOENT))) +
      QStringLiteral("$"));
  EXPECT_TRUE(createError.match(boxes[0].text).hasMatch()) << boxes[0].text.toStdString();
  EXPECT_TRUE(driver_.AnsweredFor(&boxSide.Window(), ModalKind::Summary).empty());
  if (step == Step::LinkUp && serverBox) {
    // The greeting never went out: for the client the attempt failed.
    EXPECT_EQ(client_->Window().StatusPanel[1]->text(), QStringLiteral("Połączenie nie powiodło się"));
  }

  for (TavikApp* app : {server_.get(), client_.get()}) {
    SCOPED_TRACE(app == server_.get() ? "server" : "client");
    TForma& w = app->Window();
    EXPECT_TRUE(IsIdle(*app));
    EXPECT_FALSE(w.Paniel->isVisible()) << "the side panel is shown";
    EXPECT_FALSE(w.czJa->isChecked());
    EXPECT_FALSE(w.czOn->isChecked());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(app->Summary().isVisible());
    EXPECT_FALSE(app->WaitDialog().isVisible());
    EXPECT_TRUE(w.Image->PictureSize().isEmpty()) << "the board picture is still there";
    EXPECT_EQ(app->Logic().game.Board().Size(), 0);
    EXPECT_FALSE(app->Logic().recorder.HasCurrentArchive());
    EXPECT_TRUE(w.Poczz->isEnabled());
    EXPECT_FALSE(w.Rozcz->isEnabled());
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Nothing was made where the directory was: neither a file nor the
  // directory again.
  EXPECT_FALSE(std::filesystem::exists(gone.Path()));
  // Where it went, nothing but the first game's file, let go by the program
  // and holding what was played. One without a position would have been
  // deleted, but the program deletes a file only by the path it was opened
  // under, and that path names nothing now.
  std::vector<std::string> expected;
  if (!firstGame.empty()) expected.push_back(gone.MovedPath() + "/" + firstGame);
  EXPECT_EQ(ArchiveFilesIn(gone.MovedPath()), expected);
  if (!expected.empty()) {
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(expected[0], ec), kHeaderBytes + kSnapshotBytes * firstGamePositions);
    int fd = -1;
    EXPECT_TRUE(TryOpenShared(expected[0], fd)) << "the program still holds " << expected[0];
    if (fd >= 0) ::close(fd);
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxWhileLinkEnds,
                         ::testing::Combine(::testing::Values(Vanishing::Server, Vanishing::Client),
                                            ::testing::Values(Step::LinkUp, Step::NewGameHere)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Vanishing::Server ? "Server" : "Client") +
                                  (std::get<1>(info.param) == Step::LinkUp ? "LinkUp" : "NewGame");
                         });

// The driver stands in for the reader of boxes that are modal to their main
// window only and run no loop of their own, as it does for those that wait:
// it sees them, tells which window owned them, and answers them.
TEST(ModalDriver, AnswersBoxesModalToTheirMainWindowOnly) {
  QWidget window;
  window.show();
  QtNotices notices(&window);
  ModalDriver driver;
  driver.SetAnswer(false);
  bool noticeClosed = false;
  int answer = -1;
  notices.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"),
                     [&] { noticeClosed = true; });
  ASSERT_NE(notices.OpenBox(), nullptr);
  ASSERT_EQ(notices.OpenBox()->windowModality(), Qt::WindowModal);
  ASSERT_TRUE(test::WaitUntil([&] { return noticeClosed; }, 10000));
  notices.Ask(Cp1250("Nowa gra"), Cp1250("Zacząć nową grę?"), [&](bool yes) { answer = yes ? 1 : 0; });
  ASSERT_TRUE(test::WaitUntil([&] { return answer != -1; }, 10000));
  EXPECT_EQ(answer, 0);
  const std::vector<AnsweredWindow> messages = driver.AnsweredFor(&window, ModalKind::MessageBox);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, QString::fromUtf8("Przeciwnik pasuje"));
  EXPECT_EQ(messages[0].text, QString::fromUtf8("Przeciwnik odmówił położenia piona"));
  const std::vector<AnsweredWindow> questions = driver.AnsweredFor(&window, ModalKind::Question);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].caption, QString::fromUtf8("Nowa gra"));
  EXPECT_EQ(notices.OpenBox(), nullptr);
}

}  // namespace
}  // namespace tavik::e2e
