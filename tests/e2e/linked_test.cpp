// Two whole copies of the program in one process, linked over 127.0.0.1:
// their real windows, their real message boxes and summaries (answered by the
// modal driver), their real TCP components and archive files. Each test acts
// on one side the way a person would and holds what both sides show against
// it.

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QHostAddress>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "announcement_check.h"
#include "e2e_modal_driver.h"
#include "e2e_script.h"
#include "linked_pair.h"
#include "linked_play.h"
#include "platform/qt_notices.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"
#include "wire/record.h"

namespace tavik::e2e {
namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// What the program calls a peer at 127.0.0.1; asked of the system once.
const QString& LoopbackName() {
  static const QString name = PeerNameFor(kLoopback);
  return name;
}

QString ServerLinkedText() { return QStringLiteral("Otrzymano połączenie z ") + LoopbackName(); }
QString ClientLinkedText() { return QStringLiteral("Połączono z serwerem na ") + LoopbackName(); }
QString ServerEndedText() { return QStringLiteral("Rozłączono z ") + LoopbackName(); }
QString ClientEndedText() { return QStringLiteral("Rozłączono z serwerem na ") + LoopbackName(); }
const QString kAttemptFailed = QStringLiteral("Połączenie nie powiodło się");

QString Status(TavikApp& app, int panel) { return app.Window().StatusPanel[panel]->text(); }

QStringList ChatLines(TavikApp& app) {
  const QString text = app.Window().Memo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool BoardEmpty(TavikApp& app) {
  const int n = app.Logic().game.Board().Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (PointOn(app, x, y) != 0) return false;
  return true;
}

// The 20 x 20 cell around point (x, y) as the board control shows it.
QImage CellShown(TavikApp& app, int x, int y) {
  const QImage shown = app.Window().Image->grab().toImage();
  const QPoint centre = PixelOf(app.Window(), x, y);
  return shown.copy(centre.x() - 10, centre.y() - 10, 20, 20);
}

// Types the line into the chat edit key by key (QTest::keyClicks would drop
// letters outside Latin-1) and presses Enter.
void TypeChat(TavikApp& app, const QString& line) {
  QLineEdit* edit = app.Window().Edit1;
  for (const QChar c : line) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  QTest::keyClick(edit, Qt::Key_Return);
}

// One 256-byte message record: the length, the text, zero filler.
QByteArray Record(const std::string& text) {
  QByteArray r(256, '\0');
  r[0] = static_cast<char>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) r[static_cast<qsizetype>(1 + i)] = text[i];
  return r;
}

// The text of a 256-byte record read off the wire.
QByteArray RecordTextOf(const QByteArray& record) {
  return record.size() == 256 ? record.mid(1, static_cast<unsigned char>(record[0])) : QByteArray("<not a record>");
}

// Waits for n bytes from a hand-written peer and takes them; empty on a
// time-out.
QByteArray TakeBytes(QTcpSocket& peer, qint64 n) {
  if (!WaitUntil([&] { return peer.bytesAvailable() >= n; })) return {};
  return peer.read(n);
}

// What is wrong with the next record from a hand-written peer taken for the
// program's announcement; empty when it is exactly that.
std::string TakeAnnouncementFault(QTcpSocket& peer) {
  const QByteArray r = TakeBytes(peer, 256);
  return test::AnnouncementFault(reinterpret_cast<const std::uint8_t*>(r.constData()), static_cast<std::size_t>(r.size()));
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the window shows of a side that is not linked, after a link or an
// attempt has ended.
void ExpectIdleDisplay(TavikApp& app) {
  TForma& w = app.Window();
  EXPECT_TRUE(IsIdle(app));
  EXPECT_TRUE(w.Image->PictureSize().isEmpty()) << "the board picture is still there";
  EXPECT_EQ(app.Logic().game.Board().Size(), 0);
  EXPECT_TRUE(w.Memo->toPlainText().isEmpty()) << w.Memo->toPlainText().toStdString();
  EXPECT_FALSE(w.Paniel->isVisible());
  EXPECT_FALSE(app.Logic().recorder.HasCurrentArchive());
  EXPECT_TRUE(w.Oczenapo->isEnabled());
  EXPECT_TRUE(w.Poczz->isEnabled());
  EXPECT_FALSE(w.Rozcz->isEnabled());
  EXPECT_FALSE(w.Nowagra->isEnabled());
  EXPECT_FALSE(w.Pasuj1->isEnabled());
}

class LinkedPrograms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Relink()); }
  void TearDown() override { pair.reset(); }

  // A fresh pair of programs, linked with the second calling the first at
  // host. Over 127.0.0.1 it also waits until each status bar names the peer
  // (the reverse lookup answers in the background).
  ::testing::AssertionResult Relink(const QString& host = kLoopback) {
    pair.reset();
    driver.Forget();
    pair = std::make_unique<LinkedPair>(driver);
    if (!pair->Link(host)) return ::testing::AssertionFailure() << "no link at " << host.toStdString();
    if (host != kLoopback) return ::testing::AssertionSuccess();
    if (!WaitUntil([&] {
          return Status(Server(), 1) == ServerLinkedText() && Status(Client(), 1) == ClientLinkedText();
        })) {
      return ::testing::AssertionFailure() << "status texts \"" << Status(Server(), 1).toStdString()
                                           << "\" and \"" << Status(Client(), 1).toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
  }

  TavikApp& Server() { return pair->Server(); }
  TavikApp& Client() { return pair->Client(); }

  // Sends a chat line from one side and waits until the other has shown it.
  ::testing::AssertionResult Chat(TavikApp& from, TavikApp& to, const QString& line) {
    TypeChat(from, line);
    const QString shown = QStringLiteral("Przeciwnik> ") + line;
    if (!WaitUntil([&] { return !ChatLines(to).isEmpty() && ChatLines(to).back() == shown; }))
      return ::testing::AssertionFailure() << "never shown: " << shown.toStdString();
    return ::testing::AssertionSuccess();
  }

  ModalDriver driver;
  std::unique_ptr<LinkedPair> pair;
};

TEST_F(LinkedPrograms, LinkUpGivesEachSideItsColourTurnAndAnEmptyBoard) {
  struct Expected {
    const char* side;
    TavikApp& app;
    QString status;
    int colour;
    bool ownBoxTicked;
    QColor ownBar;
    QColor opponentBar;
  };
  const Expected sides[] = {
      {"server", Server(), ServerLinkedText(), 1, false, Qt::white, Qt::black},
      {"client", Client(), ClientLinkedText(), 0, true, Qt::black, Qt::white},
  };
  for (const Expected& e : sides) {
    SCOPED_TRACE(e.side);
    TForma& w = e.app.Window();
    EXPECT_EQ(Status(e.app, 1), e.status);
    EXPECT_EQ(Status(e.app, 0), QStringLiteral("serwer odrzuca"));
    EXPECT_EQ(ColourByte(e.app.Logic().match.LocalColour()), e.colour);
    EXPECT_EQ(e.app.Logic().match.MyTurn(), e.ownBoxTicked);
    EXPECT_EQ(w.czJa->isChecked(), e.ownBoxTicked);
    EXPECT_EQ(w.czOn->isChecked(), !e.ownBoxTicked);
    EXPECT_EQ(w.szJa->Colour(), e.ownBar);
    EXPECT_EQ(w.szOn->Colour(), e.opponentBar);
    EXPECT_EQ(e.app.Logic().game.Board().Size(), 9);
    EXPECT_TRUE(BoardEmpty(e.app));
    EXPECT_TRUE(e.app.Logic().game.History().Empty());
    EXPECT_EQ(w.Image->PictureSize(), QSize(200, 200));
    EXPECT_TRUE(w.Paniel->isVisible());
    EXPECT_EQ(w.IP->text(), QStringLiteral("IP 127.0.0.1"));
    EXPECT_TRUE(w.Nowagra->isEnabled());
    EXPECT_TRUE(w.Pasuj1->isEnabled());
    EXPECT_TRUE(w.Rozcz->isEnabled());
    EXPECT_FALSE(w.Oczenapo->isEnabled());
    EXPECT_FALSE(w.Poczz->isEnabled());
    EXPECT_FALSE(w.Oczenapo->isChecked());
    EXPECT_TRUE(w.Memo->toPlainText().isEmpty());
  }
  EXPECT_EQ(ArchiveFilesIn(pair->ServerDirectory()).size(), 1u);
  EXPECT_EQ(ArchiveFilesIn(pair->ClientDirectory()).size(), 1u);
  // Nothing but the host prompt needed an answer.
  ASSERT_EQ(driver.Answered().size(), 1u);
  EXPECT_EQ(driver.Answered()[0].kind, ModalKind::HostPrompt);
  EXPECT_EQ(driver.Answered()[0].owner, &Client().Window());
}

TEST_F(LinkedPrograms, GameWithACaptureTwoPassesAndANew13x13Game) {
  TavikApp& black = Client();
  TavikApp& white = Server();
  TavikApp* both[] = {&black, &white};
  const QImage emptyCorner[] = {CellShown(black, 0, 0), CellShown(white, 0, 0)};

  // White goes into the corner; black's second stone takes it.
  ASSERT_TRUE(Play(black, white, 1, 0));
  ASSERT_TRUE(Play(white, black, 0, 0));
  for (int i = 0; i < 2; ++i) EXPECT_NE(CellShown(*both[i], 0, 0), emptyCorner[i]) << "no white stone drawn";
  ASSERT_TRUE(Play(black, white, 0, 1));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "black" : "white");
    TavikApp& app = *both[i];
    EXPECT_EQ(PointOn(app, 0, 0), 0);
    EXPECT_EQ(PointOn(app, 1, 0), 1);
    EXPECT_EQ(PointOn(app, 0, 1), 1);
    EXPECT_EQ(CellShown(app, 0, 0), emptyCorner[i]) << "the captured stone is still drawn";
    EXPECT_EQ(app.Logic().game.History().Size(), 3u);
  }
  EXPECT_EQ(black.Logic().game.History().Positions(), white.Logic().game.History().Positions());

  // White passes first, black second.
  white.Window().Pasuj1->trigger();
  ASSERT_TRUE(WaitUntil([&] { return black.Logic().game.History().Passes() == 1; }));
  EXPECT_TRUE(black.Window().czJa->isChecked());
  EXPECT_FALSE(white.Window().czJa->isChecked());
  // Runs until the driver has closed the summary it opens here.
  black.Window().Pasuj1->trigger();
  ASSERT_TRUE(WaitUntil([&] {
    return white.Logic().game.History().Passes() == 2 &&
           !driver.AnsweredFor(&white.Window(), ModalKind::Summary).empty() &&
           !driver.AnsweredFor(&black.Window(), ModalKind::Summary).empty();
  }));
  Settle();  // a second summary would show up here

  const QString expectedResult[] = {QStringLiteral("Wygrałeś!"), QStringLiteral("Niestety przegrałeś!")};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "black" : "white");
    TavikApp& app = *both[i];
    const auto boxes = driver.AnsweredFor(&app.Window(), ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Przeciwnik pasuje"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Przeciwnik odmówił położenia piona"));
    const auto summaries = driver.AnsweredFor(&app.Window(), ModalKind::Summary);
    ASSERT_EQ(summaries.size(), 1u);
    // Only black stones are left: every empty point is black's.
    EXPECT_EQ(summaries[0].text, expectedResult[i]);
    EXPECT_EQ(app.Logic().game.History().Passes(), 2);
    EXPECT_FALSE(app.Window().czJa->isChecked());
    EXPECT_FALSE(app.Window().czOn->isChecked());
    // Each pass repeats the position before it.
    const auto& history = app.Logic().game.History().Positions();
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history[3], history[2]);
    EXPECT_EQ(history[4], history[2]);
  }
  EXPECT_EQ(black.Summary().laRCza->text(), white.Summary().laRCza->text());
  EXPECT_EQ(black.Summary().laRBia->text(), white.Summary().laRBia->text());

  // The side that passed second may not start the next game.
  black.Window().N13x131->trigger();
  ASSERT_TRUE(WaitUntil([&] { return driver.AnsweredFor(&black.Window(), ModalKind::MessageBox).size() >= 2u; }));
  const auto refusals = driver.AnsweredFor(&black.Window(), ModalKind::MessageBox);
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[1].caption, QStringLiteral("Error"));
  EXPECT_EQ(refusals[1].text, QStringLiteral("Możesz zaproponować nową grę tylko podczas swojego ruchu."));
  Settle();
  EXPECT_EQ(white.Logic().game.Board().Size(), 9) << "the refused proposal reached the peer";

  // The side that passed first may.
  white.Window().N13x131->trigger();
  ASSERT_TRUE(WaitUntil([&] { return black.Logic().game.Board().Size() == 13; }));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "black" : "white");
    TavikApp& app = *both[i];
    EXPECT_EQ(app.Logic().game.Board().Size(), 13);
    EXPECT_TRUE(BoardEmpty(app));
    EXPECT_TRUE(app.Logic().game.History().Empty());
    EXPECT_EQ(app.Logic().game.History().Passes(), 0);
    EXPECT_EQ(app.Window().Image->PictureSize(), QSize(280, 280));
    EXPECT_EQ(ColourByte(app.Logic().match.LocalColour()), i);  // colours stay
    EXPECT_EQ(app.Logic().match.MyTurn(), i == 0);
    EXPECT_EQ(app.Window().czJa->isChecked(), i == 0);
    EXPECT_EQ(app.Window().czOn->isChecked(), i == 1);
  }
  // And black opens it.
  ASSERT_TRUE(Play(black, white, 6, 6));
}

TEST_F(LinkedPrograms, ChatLinesBothWaysWithPolishLetters) {
  struct Line {
    bool fromClient;
    QString text;
  };
  // Lines that begin like a pass or a new game are chat all the same.
  const Line lines[] = {
      {true, QStringLiteral("żółw")},
      {false, QStringLiteral("Zażółć gęślą jaźń")},
      {true, QStringLiteral("*")},
      {false, QStringLiteral("!N")},
  };
  QStringList serverSees, clientSees;
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text.toStdString());
    TavikApp& from = l.fromClient ? Client() : Server();
    TavikApp& to = l.fromClient ? Server() : Client();
    ASSERT_TRUE(Chat(from, to, l.text));
    EXPECT_EQ(ChatLines(from).back(), QStringLiteral("Ja> ") + l.text);
    EXPECT_TRUE(from.Window().Edit1->text().isEmpty());
    (l.fromClient ? clientSees : serverSees).append(QStringLiteral("Ja> ") + l.text);
    (l.fromClient ? serverSees : clientSees).append(QStringLiteral("Przeciwnik> ") + l.text);
  }
  EXPECT_EQ(ChatLines(Server()), serverSees);
  EXPECT_EQ(ChatLines(Client()), clientSees);
  Settle();
  EXPECT_TRUE(driver.AnsweredFor(&Server().Window(), ModalKind::MessageBox).empty());
  for (TavikApp* app : {&Server(), &Client()}) {
    EXPECT_EQ(app->Logic().game.History().Passes(), 0);
    EXPECT_EQ(app->Logic().game.Board().Size(), 9);
  }
}

TEST_F(LinkedPrograms, ThirdCallersAreTurnedAwayAndTheGameGoesOn) {
  ASSERT_TRUE(Play(Client(), Server(), 2, 2));
  ASSERT_TRUE(Chat(Client(), Server(), QStringLiteral("cześć")));
  ASSERT_TRUE(Chat(Server(), Client(), QStringLiteral("witaj")));

  struct Seen {
    QString status0, status1;
    QStringList chat;
    std::size_t history;
    bool czJa, czOn;
    bool operator==(const Seen&) const = default;
  };
  const auto seen = [](TavikApp& app) {
    return Seen{Status(app, 0), Status(app, 1), ChatLines(app), app.Logic().game.History().Size(),
                app.Window().czJa->isChecked(), app.Window().czOn->isChecked()};
  };
  const Seen serverBefore = seen(Server());
  const Seen clientBefore = seen(Client());

  // The refusal names the caller as the server knows it then.
  const QByteArray refusalStart = "US Pentagon Archive, Washington, NY\r\nAccess from ";
  const QByteArray refusals[] = {refusalStart + kLoopback.toLatin1() + " denied\r\n",
                                 refusalStart + LoopbackName().toLatin1() + " denied\r\n"};
  struct Caller {
    const char* what;
    QByteArray sends;
  };
  const Caller callers[] = {
      {"a silent caller", {}},
      {"a caller sending a chat line", Record("&intruz")},
      {"a caller sending a move on an empty point", Record("*EE")},
      {"a caller sending a pass", Record("*")},
      {"a caller sending a new game and a chat line at once", Record("!N") + Record("&intruz")},
      {"a caller sending half a record", Record("&intruz").left(100)},
  };
  for (const Caller& c : callers) {
    SCOPED_TRACE(c.what);
    QTcpSocket caller;
    QByteArray got;
    QObject::connect(&caller, &QTcpSocket::readyRead, &caller, [&] { got += caller.readAll(); });
    caller.connectToHost(QHostAddress::LocalHost, Server().ListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return caller.state() == QAbstractSocket::ConnectedState; }));
    if (!c.sends.isEmpty()) caller.write(c.sends);
    ASSERT_TRUE(WaitUntil([&] { return caller.state() == QAbstractSocket::UnconnectedState; }))
        << "the refused caller was never disconnected";
    got += caller.readAll();
    EXPECT_TRUE(got == refusals[0] || got == refusals[1]) << got.toStdString();
  }
  Settle();
  EXPECT_TRUE(IsLinked(Server()));
  EXPECT_TRUE(IsLinked(Client()));
  EXPECT_TRUE(seen(Server()) == serverBefore) << "the server side changed";
  EXPECT_TRUE(seen(Client()) == clientBefore) << "the client side changed";
  EXPECT_EQ(PointOn(Server(), 4, 4), 0) << "a refused caller's move reached the board";
  EXPECT_EQ(Server().Logic().game.Board().Size(), 9);
  EXPECT_TRUE(driver.AnsweredFor(&Server().Window(), ModalKind::MessageBox).empty());

  // The link still carries the game and the chat.
  ASSERT_TRUE(Play(Server(), Client(), 6, 6));
  ASSERT_TRUE(Chat(Client(), Server(), QStringLiteral("dalej")));
  EXPECT_EQ(ChatLines(Server()), serverBefore.chat + QStringList{QStringLiteral("Przeciwnik> dalej")});
}

TEST_F(LinkedPrograms, RozlaczFromEitherSideEndsTheLinkOnBoth) {
  const bool serverChooses[] = {true, false};
  for (const bool fromServer : serverChooses) {
    SCOPED_TRACE(fromServer ? "the server side chooses Rozłącz" : "the client side chooses Rozłącz");
    if (!fromServer) {
      ASSERT_TRUE(Relink());
    }
    ASSERT_TRUE(Play(Client(), Server(), 4, 4));
    ASSERT_TRUE(Chat(Server(), Client(), QStringLiteral("do widzenia")));

    (fromServer ? Server() : Client()).Window().Rozcz->trigger();
    ASSERT_TRUE(WaitUntil([&] { return IsIdle(Server()) && IsIdle(Client()); }));
    EXPECT_EQ(Status(Server(), 1), ServerEndedText());
    EXPECT_EQ(Status(Client(), 1), ClientEndedText());
    for (TavikApp* app : {&Server(), &Client()}) {
      ExpectIdleDisplay(*app);
      EXPECT_EQ(app->Window().IP->text(), QStringLiteral("IP 127.0.0.1"));  // kept
      EXPECT_EQ(Status(*app, 0), QStringLiteral("serwer odrzuca"));
    }
  }
}

TEST_F(LinkedPrograms, ALinkLostWithAWholeProgramEndsTheGameOnTheOtherSide) {
  const bool dropClient[] = {true, false};
  for (const bool client : dropClient) {
    SCOPED_TRACE(client ? "the client program goes" : "the server program goes");
    if (!client) {
      ASSERT_TRUE(Relink());
    }
    ASSERT_TRUE(Play(Client(), Server(), 3, 3));
    ASSERT_TRUE(Play(Server(), Client(), 5, 5));
    ASSERT_TRUE(Chat(Client(), Server(), QStringLiteral("zaraz wracam")));

    if (client) pair->DropClient();
    else pair->DropServer();
    TavikApp& left = client ? Server() : Client();
    ASSERT_TRUE(WaitUntil([&] { return IsIdle(left); }));
    EXPECT_EQ(Status(left, 1), client ? ServerEndedText() : ClientEndedText());
    ExpectIdleDisplay(left);
  }
}

TEST_F(LinkedPrograms, BothArchiveFilesHoldTheSameRecords) {
  // Over 127.0.0.2 the two sides see different addresses: the client the one
  // it called, the server the client's source address.
  ASSERT_TRUE(Relink(QStringLiteral("127.0.0.2")));
  TavikApp& black = Client();
  TavikApp& white = Server();
  ASSERT_TRUE(Play(black, white, 2, 2));
  ASSERT_TRUE(Play(white, black, 6, 6));
  ASSERT_TRUE(Play(black, white, 2, 6));
  white.Window().Pasuj1->trigger();
  ASSERT_TRUE(Play(black, white, 6, 2));
  ASSERT_TRUE(Play(white, black, 4, 4));

  const auto serverFiles = ArchiveFilesIn(pair->ServerDirectory());
  const auto clientFiles = ArchiveFilesIn(pair->ClientDirectory());
  ASSERT_EQ(serverFiles.size(), 1u);
  ASSERT_EQ(clientFiles.size(), 1u);
  const std::size_t expectedSize = 32 + 100 * 6;
  ASSERT_TRUE(WaitUntil([&] {
    return FileBytes(serverFiles[0]).size() == expectedSize && FileBytes(clientFiles[0]).size() == expectedSize;
  })) << FileBytes(serverFiles[0]).size() << " and " << FileBytes(clientFiles[0]).size() << " bytes";
  const std::string s = FileBytes(serverFiles[0]);
  const std::string c = FileBytes(clientFiles[0]);
  EXPECT_EQ(s.substr(32), c.substr(32));
  // The records are the game's positions, in order.
  std::string history;
  for (const auto& snapshot : white.Logic().game.History().Positions()) history.append(snapshot.begin(), snapshot.end());
  EXPECT_EQ(s.substr(32), history);

  struct Header {
    const char* side;
    const std::string& bytes;
    int colour;
    std::string address;
  };
  const Header headers[] = {{"server", s, 1, "127.0.0.1"}, {"client", c, 0, "127.0.0.2"}};
  for (const Header& h : headers) {
    SCOPED_TRACE(h.side);
    EXPECT_EQ(h.bytes[8], static_cast<char>(h.address.size()));
    EXPECT_EQ(h.bytes.substr(9, h.address.size()), h.address);
    EXPECT_EQ(h.bytes.substr(9 + h.address.size(), 15 - h.address.size()), std::string(15 - h.address.size(), '\0'));
    EXPECT_EQ(h.bytes[24], h.colour);
    EXPECT_EQ(h.bytes[25], 9);
  }
}

// Whether this machine can listen on ::1 (a system without IPv6 cannot).
bool HasIpv6Loopback() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// The caller types the IPv6 loopback, bare or in brackets: the two copies
// link over IPv6, both show ::1 by the short form in the IP label, the
// status texts name it, a game is played, and each archive header holds ::1.
TEST_F(LinkedPrograms, TwoCopiesLinkOverIpv6) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no ::1";
  const QString name = PeerNameFor(QStringLiteral("::1"));
  for (const QString& host : {QStringLiteral("::1"), QStringLiteral(" [::1] ")}) {
    SCOPED_TRACE(host.toStdString());
    ASSERT_TRUE(Relink(host));
    TavikApp& black = Client();
    TavikApp& white = Server();
    ASSERT_TRUE(WaitUntil([&] {
      return Status(white, 1) == QStringLiteral("Otrzymano połączenie z ") + name &&
             Status(black, 1) == QStringLiteral("Połączono z serwerem na ") + name;
    })) << Status(white, 1).toStdString() << " / " << Status(black, 1).toStdString();
    EXPECT_EQ(black.Window().IP->text(), QStringLiteral("IP ::1"));
    EXPECT_EQ(white.Window().IP->text(), QStringLiteral("IP ::1"));
    ASSERT_TRUE(Play(black, white, 2, 2));
    ASSERT_TRUE(Play(white, black, 6, 6));
    for (const std::string& dir : {pair->ServerDirectory(), pair->ClientDirectory()}) {
      const auto files = ArchiveFilesIn(dir);
      ASSERT_EQ(files.size(), 1u);
      const std::string bytes = FileBytes(files[0]);
      ASSERT_GE(bytes.size(), 32u);
      EXPECT_EQ(bytes[8], 3);
      EXPECT_EQ(bytes.substr(9, 15), std::string("::1") + std::string(12, '\0'));
    }
  }
}

TEST_F(LinkedPrograms, TheLinkEndsWhileThePassBoxIsStillOpen) {
  TavikApp& black = Client();
  TavikApp& white = Server();
  ASSERT_TRUE(Play(black, white, 4, 4));
  // Black does not answer the pass notice; meanwhile white sends a chat line
  // and leaves. The notice closes by itself when the link ends.
  driver.Hold(&black.Window(), ModalKind::MessageBox, [] { return false; }, 60000);
  QString shownCaption;
  Script script;
  script.Then(
      [&] {
        if (black.Notices().OpenBox() == nullptr) return false;
        shownCaption = black.Notices().OpenBox()->windowTitle();
        return true;
      },
      [&] {
        TypeChat(white, QStringLiteral("muszę iść"));
        white.Window().Rozcz->trigger();
      });
  white.Window().Pasuj1->trigger();
  ASSERT_TRUE(WaitUntil([&] {
    return script.Done() && IsIdle(black) && IsIdle(white) && black.Notices().OpenBox() == nullptr;
  }));
  Settle();
  EXPECT_EQ(shownCaption, QStringLiteral("Przeciwnik pasuje"));
  EXPECT_TRUE(driver.AnsweredFor(&black.Window(), ModalKind::MessageBox).empty())
      << "the notice stayed open until it was answered";
  EXPECT_EQ(Status(black, 1), ClientEndedText());
  EXPECT_EQ(Status(white, 1), ServerEndedText());
  // The pass closed after the link had ended is not counted in a game that
  // is gone, and nothing of that game is left on either side.
  ExpectIdleDisplay(black);
  ExpectIdleDisplay(white);
  EXPECT_TRUE(driver.AnsweredFor(&black.Window(), ModalKind::Summary).empty());
}

TEST_F(LinkedPrograms, AChatLineThatArrivesWhileThePassNoticeIsOpenIsShownAtOnce) {
  TavikApp& black = Client();
  TavikApp& white = Server();
  ASSERT_TRUE(Play(black, white, 4, 4));
  // Black leaves the pass notice open; white writes a line meanwhile, which
  // black's window shows with the notice still open and the pass not yet
  // counted. Black then closes the notice, and the pass counts.
  bool released = false;
  driver.Hold(&black.Window(), ModalKind::MessageBox, [&] { return released; }, 60000);
  const QString line = QStringLiteral("Przeciwnik> zaczekam");
  const auto lineShown = [&] { return black.Window().Memo->toPlainText().contains(line); };
  Script script;
  script.Then([&] { return black.Notices().OpenBox() != nullptr; },
              [&] { TypeChat(white, QStringLiteral("zaczekam")); });
  white.Window().Pasuj1->trigger();
  ASSERT_TRUE(WaitUntil([&] { return script.Done() && lineShown(); }));
  ASSERT_NE(black.Notices().OpenBox(), nullptr) << "the line waited for the notice";
  EXPECT_EQ(black.Notices().OpenBox()->windowTitle(), QStringLiteral("Przeciwnik pasuje"));
  EXPECT_EQ(black.Logic().game.History().Passes(), 0);
  EXPECT_FALSE(black.Logic().match.MyTurn());
  EXPECT_TRUE(driver.AnsweredFor(&black.Window(), ModalKind::MessageBox).empty());

  released = true;
  ASSERT_TRUE(WaitUntil([&] { return black.Notices().OpenBox() == nullptr && black.Logic().match.MyTurn(); }));
  EXPECT_EQ(black.Logic().game.History().Passes(), 1);
  EXPECT_EQ(white.Logic().game.History().Passes(), 1);
  EXPECT_TRUE(black.Window().czJa->isChecked());
  const auto boxes = driver.AnsweredFor(&black.Window(), ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Przeciwnik pasuje"));
  ASSERT_TRUE(Play(black, white, 6, 6));
}

TEST_F(LinkedPrograms, ANewGameThatArrivesWhileTheSummaryIsStillOpenIsPlayable) {
  TavikApp& black = Client();
  TavikApp& white = Server();
  ASSERT_TRUE(Play(black, white, 4, 4));
  white.Window().Pasuj1->trigger();
  ASSERT_TRUE(WaitUntil([&] { return black.Logic().game.History().Passes() == 1; }));
  // Black's second pass ends the game. Black keeps looking at the summary;
  // white, who passed first and so may start the next game, closes its own
  // summary and chooses 13 x 13 at once.
  driver.Hold(&black.Window(), ModalKind::Summary, [&] { return black.Logic().game.Board().Size() == 13; });
  Script script;
  script.Then(
      [&] {
        return !driver.AnsweredFor(&white.Window(), ModalKind::Summary).empty() && white.Logic().match.MyTurn() &&
               QApplication::activeModalWidget() == &black.Summary();
      },
      [&] { white.Window().N13x131->trigger(); });
  black.Window().Pasuj1->trigger();  // the summary opens and the command returns
  ASSERT_TRUE(WaitUntil([&] { return script.Done() && !black.Summary().isVisible(); }));
  ASSERT_EQ(black.Logic().game.Board().Size(), 13);
  ASSERT_EQ(white.Logic().game.Board().Size(), 13);
  EXPECT_EQ(black.Logic().game.History().Passes(), 0);
  // Black moves first in the new game, on both screens.
  EXPECT_FALSE(white.Logic().match.MyTurn());
  EXPECT_TRUE(white.Window().czOn->isChecked());
  EXPECT_TRUE(black.Window().czJa->isChecked());
  ASSERT_TRUE(black.Logic().match.MyTurn()) << "nobody can move in the new game";
  EXPECT_TRUE(Play(black, white, 6, 6));
}

TEST_F(LinkedPrograms, AMoveThatArrivesWhileTheArchiveErrorIsOpenGivesTheTurn) {
  TavikApp& black = Client();
  TavikApp& white = Server();
  ASSERT_TRUE(Play(black, white, 2, 2));
  // White's archive directory goes away, so white's next game cannot get a
  // file. White proposes 13 x 13 and reads the error slowly; black opens the
  // new game meanwhile.
  std::error_code ec;
  std::filesystem::remove_all(pair->ServerDirectory(), ec);
  ASSERT_FALSE(ec);
  driver.Hold(&white.Window(), ModalKind::MessageBox, [&] { return PointOn(white, 4, 4) == 1; });
  Script script;
  script.Then([&] { return black.Logic().game.Board().Size() == 13 && black.Logic().match.MyTurn(); },
              [&] {
                QTest::mouseClick(black.Window().Image, Qt::LeftButton, Qt::NoModifier,
                                  PixelOf(black.Window(), 4, 4));
              });
  white.Window().N13x131->trigger();  // the error opens and the command returns
  ASSERT_TRUE(WaitUntil([&] { return script.Done() && driver.AnsweredFor(&white.Window(), ModalKind::MessageBox).size() == 1u; }));
  const auto boxes = driver.AnsweredFor(&white.Window(), ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Nie można utworzyć pliku archiwum"))) << boxes[0].text.toStdString();
  ASSERT_EQ(PointOn(white, 4, 4), 1);
  // Black has moved: it is white's move, on both screens.
  EXPECT_FALSE(black.Logic().match.MyTurn());
  EXPECT_TRUE(white.Window().czJa->isChecked());
  ASSERT_TRUE(white.Logic().match.MyTurn()) << "white lost the turn that black's move gave it";
  EXPECT_TRUE(Play(white, black, 8, 8));
}

TEST_F(LinkedPrograms, TheSameTwoProgramsLinkAgainAfterRozlacz) {
  ASSERT_TRUE(Play(Client(), Server(), 4, 4));
  ASSERT_TRUE(Chat(Client(), Server(), QStringLiteral("jeszcze raz?")));
  Client().Window().Rozcz->trigger();
  ASSERT_TRUE(WaitUntil([&] { return IsIdle(Server()) && IsIdle(Client()); }));

  // The waiting side refuses callers until it is told to wait again.
  {
    QTcpSocket caller;
    QByteArray got;
    QObject::connect(&caller, &QTcpSocket::readyRead, &caller, [&] { got += caller.readAll(); });
    caller.connectToHost(QHostAddress::LocalHost, Server().ListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return caller.state() == QAbstractSocket::UnconnectedState && !got.isEmpty(); }));
    EXPECT_TRUE(got.startsWith("US Pentagon Archive, Washington, NY\r\n")) << got.toStdString();
    EXPECT_TRUE(IsIdle(Server()));
  }

  Server().Window().Oczenapo->trigger();
  EXPECT_EQ(Status(Server(), 0), QStringLiteral("serwer nasłuchuje"));
  EXPECT_TRUE(Server().Window().Oczenapo->isChecked());
  Client().Window().Poczz->trigger();
  ASSERT_TRUE(WaitUntil([&] { return IsLinked(Server()) && IsLinked(Client()); }));
  ASSERT_TRUE(WaitUntil([&] {
    return Status(Server(), 1) == ServerLinkedText() && Status(Client(), 1) == ClientLinkedText();
  }));
  for (TavikApp* app : {&Server(), &Client()}) {
    EXPECT_EQ(app->Logic().game.Board().Size(), 9);
    EXPECT_TRUE(BoardEmpty(*app));
    EXPECT_TRUE(app->Window().Memo->toPlainText().isEmpty());
    EXPECT_TRUE(app->Window().Paniel->isVisible());
  }
  EXPECT_EQ(ColourByte(Server().Logic().match.LocalColour()), 1);
  EXPECT_EQ(ColourByte(Client().Logic().match.LocalColour()), 0);
  EXPECT_EQ(ArchiveFilesIn(pair->ServerDirectory()).size(), 2u);
  EXPECT_EQ(ArchiveFilesIn(pair->ClientDirectory()).size(), 2u);
  ASSERT_TRUE(Play(Client(), Server(), 4, 4));
  ASSERT_TRUE(Chat(Server(), Client(), QStringLiteral("gramy")));
}

// The waiting side is linked before the greeting has reached the other side;
// a chat line it sends at once travels behind the greeting and is shown.
TEST(LinkUp, AChatLineSentAtOnceByTheWaitingSideFollowsTheGreeting) {
  ModalDriver driver;
  LinkedPair pair(driver);
  bool clientWasConnecting = false;
  ASSERT_TRUE(pair.Link(QStringLiteral("127.0.0.1"), false, [&] {
    clientWasConnecting = pair.Client().Logic().link.State() == kAwaitingGreetingLink;
    TypeChat(pair.Server(), QStringLiteral("dzień dobry"));
  }));
  RecordProperty("client_still_connecting", clientWasConnecting ? 1 : 0);
  ASSERT_TRUE(WaitUntil([&] { return !ChatLines(pair.Client()).isEmpty(); }));
  EXPECT_EQ(ChatLines(pair.Client()), QStringList{QStringLiteral("Przeciwnik> dzień dobry")});
  EXPECT_EQ(ChatLines(pair.Server()), QStringList{QStringLiteral("Ja> dzień dobry")});
}

// One program against a peer written by hand in the test, so that what goes
// over the wire is seen byte for byte.
TEST(HandWrittenPeer, TheWaitingSideSpeaksRecords) {
  ModalDriver driver;
  test::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  TavikApp white(AppSettings{0, 997, dir.Path()});
  white.Window().show();
  white.Window().Oczenapo->trigger();
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, white.ListeningPort());

  const QByteArray greeting = TakeBytes(peer, 256);
  ASSERT_EQ(greeting.size(), 256);
  EXPECT_EQ(RecordTextOf(greeting), QByteArray(kGreetingText.data(), kGreetingText.size()));
  ASSERT_TRUE(IsLinked(white));
  // Right after the greeting, the one announcement of a copy.
  EXPECT_EQ(TakeAnnouncementFault(peer), "");
  EXPECT_EQ(ColourByte(white.Logic().match.LocalColour()), 1);

  // Records with impossible bodies, all in one batch, change nothing.
  QByteArray junk;
  for (const char* text : {"*ZZ", "*C", "*\x7F\x7F", "!A", "!S", "!", "+29", "+213", "+0x", "", "?x"})
    junk += Record(text);
  junk += Record("&koniec");
  peer.write(junk);
  ASSERT_TRUE(WaitUntil([&] { return !ChatLines(white).isEmpty(); }));
  EXPECT_EQ(ChatLines(white), QStringList{QStringLiteral("Przeciwnik> koniec")});
  EXPECT_TRUE(BoardEmpty(white));
  EXPECT_EQ(white.Logic().game.Board().Size(), 9);
  EXPECT_TRUE(white.Logic().game.History().Empty());
  EXPECT_FALSE(white.Logic().match.MyTurn());

  // Black's move in two pieces: nothing until the record is whole.
  const QByteArray move = Record("*CC");
  peer.write(move.left(10));
  Settle();
  EXPECT_EQ(PointOn(white, 2, 2), 0);
  peer.write(move.mid(10));
  ASSERT_TRUE(WaitUntil([&] { return PointOn(white, 2, 2) == 1; }));
  EXPECT_TRUE(white.Logic().match.MyTurn());
  EXPECT_TRUE(white.Window().czJa->isChecked());

  // White's answer is the three letters of its point.
  QTest::mouseClick(white.Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(white.Window(), 4, 4));
  EXPECT_EQ(RecordTextOf(TakeBytes(peer, 256)), QByteArray("*EE"));

  // A peer that never announced offers neither resigning nor taking back:
  // both items stay disabled, and their hover texts say why.
  auto* gra = white.Window().findChild<QMenu*>(QStringLiteral("Gra"));
  ASSERT_NE(gra, nullptr);
  emit gra->aboutToShow();
  EXPECT_FALSE(white.Window().Poddaj->isEnabled());
  EXPECT_FALSE(white.Window().Cofnij->isEnabled());
  EXPECT_EQ(white.Window().Poddaj->toolTip(), QStringLiteral("Program przeciwnika nie oferuje poddawania gry"));
  EXPECT_EQ(white.Window().Cofnij->toolTip(), QStringLiteral("Program przeciwnika nie oferuje cofania ruchów"));
  white.Logic().Resign();
  white.Logic().AskTakeBack();
  EXPECT_TRUE(driver.Answered().empty());

  // A chat line and a pass that arrive together are both handled, in order.
  peer.write(Record("&\xBF\xF3\xB3\x77") + Record("*"));
  ASSERT_TRUE(WaitUntil([&] { return white.Logic().game.History().Passes() == 1; }));
  EXPECT_EQ(ChatLines(white).back(), QStringLiteral("Przeciwnik> żółw"));
  const auto boxes = driver.AnsweredFor(&white.Window(), ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Przeciwnik odmówił położenia piona"));
  EXPECT_TRUE(white.Logic().match.MyTurn());

  // Polish letters leave as Windows-1250 bytes.
  TypeChat(white, QStringLiteral("żółw"));
  const QByteArray chat = TakeBytes(peer, 256);
  EXPECT_EQ(static_cast<unsigned char>(chat[0]), 5);
  EXPECT_EQ(RecordTextOf(chat), QByteArray("&\xBF\xF3\xB3\x77"));

  white.Window().N19x191->trigger();
  EXPECT_EQ(RecordTextOf(TakeBytes(peer, 256)), QByteArray("!T"));
  EXPECT_EQ(white.Window().Image->PictureSize(), QSize(400, 400));
  EXPECT_FALSE(white.Logic().match.MyTurn());

  // Black may propose too, on its own turn.
  peer.write(Record("!N"));
  ASSERT_TRUE(WaitUntil([&] { return white.Logic().game.Board().Size() == 13; }));
  EXPECT_EQ(white.Window().Image->PictureSize(), QSize(280, 280));
  EXPECT_FALSE(white.Logic().match.MyTurn());
  EXPECT_TRUE(white.Window().czOn->isChecked());

  Settle();
  EXPECT_EQ(peer.bytesAvailable(), 0) << "more was sent than the records above";
  peer.disconnectFromHost();
  ASSERT_TRUE(WaitUntil([&] { return IsIdle(white); }));
  EXPECT_EQ(Status(white, 1), ServerEndedText());
}

TEST(HandWrittenPeer, TheConnectingSideWaitsForTheWholeGreeting) {
  ModalDriver driver;
  test::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  QTcpServer fake;
  ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
  TavikApp black(AppSettings{0, fake.serverPort(), dir.Path()});
  black.Window().show();
  driver.SetHost(kLoopback);
  black.Window().Poczz->trigger();
  ASSERT_TRUE(WaitUntil([&] { return fake.hasPendingConnections(); }));
  std::unique_ptr<QTcpSocket> peer(fake.nextPendingConnection());
  ASSERT_NE(peer, nullptr);

  const QByteArray greeting = Record(std::string(kGreetingText));
  peer->write(greeting.left(200));
  Settle();
  EXPECT_EQ(black.Logic().link.State(), kAwaitingGreetingLink);
  peer->write(greeting.mid(200));
  ASSERT_TRUE(WaitUntil([&] { return IsLinked(black); }));
  ASSERT_TRUE(WaitUntil([&] { return Status(black, 1) == ClientLinkedText(); }));
  EXPECT_EQ(ColourByte(black.Logic().match.LocalColour()), 0);
  EXPECT_TRUE(black.Logic().match.MyTurn());
  // The greeting is answered by the one announcement of a copy, and by
  // nothing else.
  EXPECT_EQ(TakeAnnouncementFault(*peer), "");
  Settle();
  EXPECT_EQ(peer->bytesAvailable(), 0) << "the greeting is answered by more than the announcement";

  QTest::mouseClick(black.Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(black.Window(), 3, 3));
  EXPECT_EQ(RecordTextOf(TakeBytes(*peer, 256)), QByteArray("*DD"));

  // White's move and a chat line in one write.
  peer->write(Record("*FF") + Record("&Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"));
  ASSERT_TRUE(WaitUntil([&] { return PointOn(black, 5, 5) == 2 && !ChatLines(black).isEmpty(); }));
  EXPECT_EQ(ChatLines(black).back(), QStringLiteral("Przeciwnik> Zażółć gęślą jaźń"));
  EXPECT_TRUE(black.Logic().match.MyTurn());

  black.Window().N13x131->trigger();
  EXPECT_EQ(RecordTextOf(TakeBytes(*peer, 256)), QByteArray("!N"));
  EXPECT_TRUE(black.Logic().match.MyTurn());

  peer->abort();
  ASSERT_TRUE(WaitUntil([&] { return IsIdle(black); }));
  EXPECT_EQ(Status(black, 1), ClientEndedText());
  ExpectIdleDisplay(black);
}

// Attempts that never become a link, each from a fresh program.
TEST(ConnectionAttempt, FailsBackToIdle) {
  enum class Target { ClosedPort, RefusingServer, NoHost };
  struct Attempt {
    const char* what;
    Target target;
    QString host;
    bool attemptStarts;  // the prompt's text starts a connection attempt
    QString reason;      // in the status panel's hover text; %1: the port
    QString shown = {};  // the host in the status texts; none: as typed
  };
  // A label longer than DNS allows: no such host, and no query leaves the machine.
  const QString noSuchHost = QString(64, QLatin1Char('x')) + QStringLiteral(".invalid");
  const Attempt attempts[] = {
      {"a port nobody listens on", Target::ClosedPort, QStringLiteral("127.0.0.1"), true,
       QStringLiteral("odmowa połączenia (port %1 na 127.0.0.1 jest zamknięty)")},
      {"a server that refuses callers", Target::RefusingServer, QStringLiteral("127.0.0.1"), true,
       QStringLiteral("serwer na 127.0.0.1 zamknął połączenie przed powitaniem (gra już z kimś innym albo nie "
                      "przyjmuje połączeń)")},
      {"an empty host text", Target::NoHost, QString(), false,
       QStringLiteral("nie podano nazwy ani adresu komputera")},
      {"a host that does not exist", Target::NoHost, noSuchHost, true,
       QStringLiteral("nie znaleziono komputera o nazwie „%1”").arg(noSuchHost)},
      // An IPv6 address, typed in brackets with spaces around or written
      // out in full, is shown in its short form and never "not found".
      {"a port nobody listens on at [::1]", Target::ClosedPort, QStringLiteral(" [::1] "), true,
       QStringLiteral("odmowa połączenia (port %1 na ::1 jest zamknięty)"), QStringLiteral("::1")},
      {"a port nobody listens on at ::1 written out", Target::ClosedPort, QStringLiteral("0:0:0:0:0:0:0:1"), true,
       QStringLiteral("odmowa połączenia (port %1 na ::1 jest zamknięty)"), QStringLiteral("::1")},
  };
  ModalDriver driver;
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.what);
    if (a.host.contains(QLatin1Char(':')) && !HasIpv6Loopback()) continue;  // no ::1 on this machine
    test::TempDir serverDir, clientDir;
    ASSERT_TRUE(serverDir.Ok() && clientDir.Ok());
    std::unique_ptr<TavikApp> server;
    std::uint16_t port = 9;
    if (a.target == Target::ClosedPort) {
      QTcpServer probe;
      ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
      port = probe.serverPort();
      probe.close();
    } else if (a.target == Target::RefusingServer) {
      server = std::make_unique<TavikApp>(AppSettings{0, 997, serverDir.Path()});
      server->Window().show();
      server->Window().Oczenapo->trigger();  // listens and accepts
      server->Window().Oczenapo->trigger();  // still listens, now refuses
      ASSERT_EQ(Status(*server, 0), QStringLiteral("serwer odrzuca"));
      port = server->ListeningPort();
      ASSERT_NE(port, 0);
    }
    {
      TavikApp client(AppSettings{0, port, clientDir.Path()});
      client.Window().show();
      driver.Forget();
      driver.SetHost(a.host);
      // The prompt opens and the command returns; what its answer started is
      // looked at as soon as it has been answered.
      LinkState stateAtAnswer = kIdleLink;
      QString statusAtAnswer, tipAtAnswer;
      bool rozczAtAnswer = false, poczzAtAnswer = true;
      driver.onAnswered = [&](const AnsweredWindow& answered) {
        if (answered.kind != ModalKind::HostPrompt) return;
        stateAtAnswer = client.Logic().link.State();
        statusAtAnswer = Status(client, 1);
        tipAtAnswer = client.Window().StatusPanel[1]->toolTip();
        rozczAtAnswer = client.Window().Rozcz->isEnabled();
        poczzAtAnswer = client.Window().Poczz->isEnabled();
      };
      client.Window().Poczz->trigger();
      EXPECT_TRUE(WaitUntil([&] { return !driver.AnsweredFor(&client.Window(), ModalKind::HostPrompt).empty(); }));
      driver.onAnswered = nullptr;
      EXPECT_EQ(driver.AnsweredFor(&client.Window(), ModalKind::HostPrompt).size(), 1u);
      if (a.attemptStarts) {
        EXPECT_EQ(stateAtAnswer, kAwaitingGreetingLink);
        EXPECT_EQ(statusAtAnswer, QStringLiteral("Rozpoczęto łączenie z ") + (a.shown.isEmpty() ? a.host : a.shown));
        EXPECT_TRUE(tipAtAnswer.isEmpty());
        EXPECT_TRUE(rozczAtAnswer);
        EXPECT_FALSE(poczzAtAnswer);
      }
      ASSERT_TRUE(WaitUntil([&] { return IsIdle(client); }));
      EXPECT_EQ(Status(client, 1), kAttemptFailed);
      const QString reason = a.reason.contains(QStringLiteral("%1")) ? a.reason.arg(port) : a.reason;
      EXPECT_EQ(client.Window().StatusPanel[1]->toolTip(), kAttemptFailed + QStringLiteral(": ") + reason);
      ExpectIdleDisplay(client);
      Settle();
      EXPECT_TRUE(IsIdle(client));
      EXPECT_TRUE(ArchiveFilesIn(clientDir.Path()).empty());
    }
    if (server) {
      EXPECT_TRUE(IsIdle(*server));
      EXPECT_TRUE(Status(*server, 1).isEmpty()) << Status(*server, 1).toStdString();
      EXPECT_EQ(Status(*server, 0), QStringLiteral("serwer odrzuca"));
      EXPECT_TRUE(ArchiveFilesIn(serverDir.Path()).empty());
    }
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace tavik::e2e
