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

#include "fake_net.h"
#include "logic_side.h"
#include "program_fakes.h"
#include "net/record.h"
#include "platform/posix_archive_storage.h"
#include "platform/system_clock.h"
#include "program/program.h"
#include "temp_dir.h"
#include "text/cp1250.h"
#include "ui/board_renderer.h"
#include "ui/shape_bar.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"

namespace tavik::test {
namespace {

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
    summary = std::make_unique<CountingSummary>(pods.get());
    program = std::make_unique<Program>(ProgramPorts{&renderer, &pause, &notices, window.get(), summary.get(),
                                                     window.get(), storage.get(), &clock, &random, &server,
                                                     &clients, &timer, &prompt, &dialog});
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
    program->OczenapoClick();
    server.open[1] = opponent.get();
    program->network.ServClientActive(*opponent);
    opponent->written.clear();
  }
  void Receive(const std::string& text) {
    opponent->Arrive(RecordBytes(text));
    program->network.ServDataAvailable(*opponent);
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
  NoPause pause;
  RecordingNotices notices;
  SystemClock clock;
  SeededRandom random;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakePrompt prompt;
  FakeDialog dialog;
  std::unique_ptr<PosixArchiveStorage> storage;
  std::unique_ptr<TForma> window;
  std::unique_ptr<TFPods> pods;
  std::unique_ptr<CountingSummary> summary;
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
  EXPECT_EQ(renderer.Picture().size(), QSize(200, 200));
  EXPECT_TRUE(window->Nowagra->isEnabled());
  EXPECT_TRUE(window->Pasuj1->isEnabled());
  EXPECT_FALSE(window->Poczz->isEnabled());
  const auto files = ArchiveFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::vector<char> bytes = FileBytes(files[0]);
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
  EXPECT_EQ(program->board.BoardGrid.At(4, 4), 2);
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
  EXPECT_EQ(program->board.History.Passes(), 2);
  EXPECT_FALSE(window->czJa->isChecked());
  EXPECT_FALSE(window->czOn->isChecked());
  EXPECT_EQ(summary->shown, 1);
  EXPECT_EQ(pods->findChild<QLabel*>("laWynik")->text(), QString::fromUtf8("Remis!"));
  EXPECT_EQ(FileBytes(file).size(), 32u + 4 * 100u);

  // After the end: a click shows the summary again, passing is refused.
  ClickPoint(0, 0);
  EXPECT_EQ(summary->shown, 2);
  window->Pasuj1->trigger();
  EXPECT_EQ(notices.shown.back(), Cp1250("information Nie możesz pasować. Gra jest skończona."));
  // White passed second: its new-game proposal is refused.
  window->N13x131->trigger();
  EXPECT_EQ(notices.shown.back(), Cp1250("error Możesz zaproponować nową grę tylko podczas swojego ruchu."));
  EXPECT_EQ(program->board.BoardGrid.Size(), 9);
  // Black proposes 13 x 13: a fresh game and a fresh file; black to move.
  Receive("!N");
  EXPECT_EQ(program->board.BoardGrid.Size(), 13);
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
  EXPECT_EQ(program->board.BoardGrid.Size(), 13);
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
  for (std::size_t i = 32; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(ProgramTest, HoverTextsNameThePointUnderTheMouse) {
  QTest::mouseMove(window->Image, QPoint(100, 100));
  EXPECT_TRUE(window->Lae->text().isEmpty());  // no link
  LinkAsServer();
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
  QTest::mouseMove(window->Image, PixelOf(8, 7));
  QTest::mouseMove(window->Image, PixelOf(8, 8));
  EXPECT_EQ(window->Lae->text(), QString::fromUtf8("biały kamień na I1"));
  QTest::mouseMove(window->Image, QPoint(2, 2));
  EXPECT_TRUE(window->Lae->text().isEmpty());
}

class UnwritableDirectoryTest : public ProgramTest {
 protected:
  std::string ArchiveDirectory() const override { return dir.File("nie-ma-takiego-katalogu"); }
};

TEST_F(UnwritableDirectoryTest, ShowsTheErrorWithThePathAndTheGameGoesOn) {
  LinkAsServer();
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].rfind("error ", 0), 0u);
  EXPECT_NE(notices.shown[0].find(ArchiveDirectory()), std::string::npos) << notices.shown[0];
  Receive("*EE");
  ClickPoint(3, 3);
  EXPECT_EQ(program->board.BoardGrid.At(3, 3), 2);
  EXPECT_EQ(notices.shown.size(), 1u);  // no further errors for the records
}

TEST_F(ProgramTest, ScreenshotsAtStartAndMinimumSize) {
  LinkAsServer();
  Receive("*CC");
  ClickPoint(4, 4);
  program->network.Button1Click(Cp1250("cześć, gramy?"));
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

}  // namespace
}  // namespace tavik::test
