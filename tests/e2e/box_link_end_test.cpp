// Two whole programs in one process, one of them with an archive directory
// that cannot be written: its real error box opens at a link-up or a new
// game, and while it is open the other side chooses "Rozłącz". When the box
// is answered, the side that showed it is idle with nothing of the game left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

#include "e2e_modal_driver.h"
#include "e2e_script.h"
#include "linked_pair.h"
#include "platform/qt_notices.h"
#include "ui/tfczek.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"

namespace tavik::e2e {
namespace {

// A directory in which no file can be created: as root (whom permissions do
// not stop) a read-only tmpfs mounted on it, otherwise mode 0555. It can be
// made so at once or later, while files opened there before stay writable.
// The mount goes with this object, whatever the test did.
class UnwritableDirectory {
 public:
  explicit UnwritableDirectory(bool lockNow = true) {
    if (!dir_.Ok()) return;
    path_ = dir_.File("archiwum");
    if (::mkdir(path_.c_str(), 0755) != 0) {
      error_ = std::string("mkdir: ") + std::strerror(errno);
      return;
    }
    if (lockNow) Lock();
  }
  ~UnwritableDirectory() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  UnwritableDirectory(const UnwritableDirectory&) = delete;
  UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;

  // Makes the directory unwritable from now on; what Error() says.
  std::string Lock() {
    if (::geteuid() == 0) {
      if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        error_ = std::string("mount: ") + std::strerror(errno);
        return Error();
      }
      mounted_ = true;
    } else if (::chmod(path_.c_str(), 0555) != 0) {
      error_ = std::string("chmod: ") + std::strerror(errno);
      return Error();
    }
    // Proof that it holds: a file cannot be made there.
    const std::string probe = path_ + "/probe";
    std::ofstream out(probe);
    if (out) {
      error_ = "a file could still be created in " + path_;
      ::unlink(probe.c_str());
    }
    return Error();
  }

  // Empty when the directory is in place; otherwise what went wrong.
  std::string Error() const {
    if (!dir_.Ok()) return "no temporary directory";
    if (path_.empty()) return "no directory";
    return error_;
  }
  const std::string& Path() const { return path_; }

 private:
  test::TempDir dir_;
  std::string path_;
  std::string error_;
  bool mounted_ = false;
};

enum class Unwritable { Server, Client };
enum class Step { LinkUp, NewGameHere };

class BoxWhileLinkEnds : public ::testing::TestWithParam<std::tuple<Unwritable, Step>> {
 protected:
  void TearDown() override {
    client_.reset();
    server_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Builds both programs; the unwritable one keeps its archive in dir.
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
  const auto [unwritable, step] = GetParam();
  // A failure to start a file is reported once a link: for a new game's box
  // the directory turns unwritable only after the link-up.
  UnwritableDirectory ro(step == Step::LinkUp);
  ASSERT_EQ(ro.Error(), "");
  ASSERT_TRUE(writable_.Ok());
  const bool serverBox = unwritable == Unwritable::Server;
  Build(serverBox ? ro.Path() : writable_.Path(), serverBox ? writable_.Path() : ro.Path());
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

  if (step == Step::LinkUp) {
    holdUntilIdle();
    rozlaczWhileBoxOpen();
    client_->Window().Poczz->trigger();  // returns once the attempt has started
  } else {
    // The link comes up and its game is recorded; then the directory turns
    // unwritable, and the box side, on its turn, chooses a new game.
    client_->Window().Poczz->trigger();
    ASSERT_TRUE(WaitUntil([&] { return IsLinked(*server_) && IsLinked(*client_); }));
    ASSERT_TRUE(boxSide.Logic().recorder.HasCurrentArchive());
    if (serverBox) {
      // Black (the client) moves first.
      QTest::mouseClick(client_->Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(client_->Window(), 4, 4));
      ASSERT_TRUE(WaitUntil([&] { return server_->Logic().match.MyTurn(); }));
    }
    ASSERT_TRUE(boxSide.Logic().match.MyTurn());
    ASSERT_EQ(ro.Lock(), "");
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
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Nie można utworzyć pliku archiwum ") +
                                       QString::fromStdString(ro.Path())))
      << boxes[0].text.toStdString();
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
    EXPECT_EQ(app->Logic().board.BoardGrid.Size(), 0);
    EXPECT_FALSE(app->Logic().recorder.HasCurrentArchive());
    EXPECT_TRUE(w.Poczz->isEnabled());
    EXPECT_FALSE(w.Rozcz->isEnabled());
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(ArchiveFilesIn(ro.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxWhileLinkEnds,
                         ::testing::Combine(::testing::Values(Unwritable::Server, Unwritable::Client),
                                            ::testing::Values(Step::LinkUp, Step::NewGameHere)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Unwritable::Server ? "Server" : "Client") +
                                  (std::get<1>(info.param) == Step::LinkUp ? "LinkUp" : "NewGame");
                         });

}  // namespace
}  // namespace tavik::e2e
