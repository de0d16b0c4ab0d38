// The game port of both roles: --port for this run, else the port chosen in
// "Połączenie › Port..." and kept in the preferences, else the default; and
// whole programs that wait and connect on the chosen port over 127.0.0.1,
// and move to a port chosen while they wait, the router's mapping with them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QSettings>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_port.h"
#include "app/tavik_app.h"
#include "e2e_modal_driver.h"
#include "fake_igd.h"
#include "platform/router_port.h"
#include "temp_dir.h"
#include "ui/tforma.h"
#include "ui/tfport.h"
#include "wait_until.h"

namespace tavik {

void PrintTo(PortSource source, std::ostream* os) {
  switch (source) {
    case PortSource::CommandLine: *os << "CommandLine"; return;
    case PortSource::Setting: *os << "Setting"; return;
    case PortSource::Default: *os << "Default"; return;
  }
}

namespace {

using test::WaitUntil;

TEST(GamePort, TheCommandLineWinsOverTheSettingWhichWinsOverTheDefault) {
  struct Case {
    const char* what;
    std::optional<std::uint16_t> commandLine;
    QVariant stored;
    std::uint16_t port;
    PortSource source;
  };
  const std::vector<Case> cases = {
      {"nothing", std::nullopt, QVariant(), 997, PortSource::Default},
      {"a stored number", std::nullopt, QVariant(5997), 5997, PortSource::Setting},
      {"a stored text, as read back from the file", std::nullopt, QVariant(QStringLiteral("5997")), 5997,
       PortSource::Setting},
      {"stored 997, the default's number", std::nullopt, QVariant(997), 997, PortSource::Setting},
      {"the bounds: 1", std::nullopt, QVariant(1), 1, PortSource::Setting},
      {"the bounds: 65535", std::nullopt, QVariant(QStringLiteral("65535")), 65535, PortSource::Setting},
      {"--port over a stored port", std::uint16_t{4000}, QVariant(5997), 4000, PortSource::CommandLine},
      {"--port 997 over a stored port", std::uint16_t{997}, QVariant(5997), 997, PortSource::CommandLine},
      {"--port, nothing stored", std::uint16_t{4000}, QVariant(), 4000, PortSource::CommandLine},
      // What a hand-edited file may hold instead of a port: the default.
      {"stored 0", std::nullopt, QVariant(0), 997, PortSource::Default},
      {"stored 65536", std::nullopt, QVariant(QStringLiteral("65536")), 997, PortSource::Default},
      {"stored -1", std::nullopt, QVariant(-1), 997, PortSource::Default},
      {"stored letters", std::nullopt, QVariant(QStringLiteral("abc")), 997, PortSource::Default},
      {"stored empty", std::nullopt, QVariant(QString()), 997, PortSource::Default},
      {"stored with a space", std::nullopt, QVariant(QStringLiteral(" 5997")), 997, PortSource::Default},
      {"stored fraction", std::nullopt, QVariant(5997.5), 997, PortSource::Default},
      {"stored whole double", std::nullopt, QVariant(5997.0), 997, PortSource::Default},
      {"stored true", std::nullopt, QVariant(true), 997, PortSource::Default},
      {"stored list", std::nullopt, QVariant(QStringList{QStringLiteral("5997")}), 997, PortSource::Default},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GamePort chosen = ChooseGamePort(c.commandLine, c.stored, 997);
    EXPECT_EQ(chosen.port, c.port);
    EXPECT_EQ(chosen.source, c.source);
  }
}

// A port nothing listens on now: taken from the system and given back.
quint16 FreePort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::Any, 0));
  return probe.serverPort();
}

// A caller at 127.0.0.1:port that got through.
bool Reachable(quint16 port) {
  QTcpSocket caller;
  caller.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  const bool connected = WaitUntil([&] { return caller.state() == QAbstractSocket::ConnectedState ||
                                                caller.state() == QAbstractSocket::UnconnectedState; }, 10000) &&
                         caller.state() == QAbstractSocket::ConnectedState;
  caller.abort();
  return connected;
}

// Nothing at 127.0.0.1:port: the system refuses the caller.
bool Refused(quint16 port) {
  QTcpSocket caller;
  caller.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  WaitUntil([&] { return caller.state() == QAbstractSocket::UnconnectedState; }, 10000);
  return caller.error() == QAbstractSocket::ConnectionRefusedError;
}

// One program with its preferences file in a folder of its own.
struct Copy {
  test::TempDir dir;
  std::unique_ptr<QSettings> preferences;
  std::unique_ptr<TavikApp> app;

  // stored: what the file holds under network/port before the start.
  Copy(std::uint16_t port, bool fromCommandLine, const QVariant& stored) {
    preferences = std::make_unique<QSettings>(QString::fromStdString(dir.File("Tavik.conf")), QSettings::IniFormat);
    if (stored.isValid()) preferences->setValue(QLatin1String(kPortSettingKey), stored);
    preferences->sync();
    AppSettings settings{port, port, dir.Path()};
    settings.preferences = preferences.get();
    settings.portFromCommandLine = fromCommandLine;
    app = std::make_unique<TavikApp>(settings);
    app->Window().show();
  }
  ~Copy() {
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the file holds now, read afresh.
  QVariant StoredNow() const {
    QSettings reader(QString::fromStdString(dir.File("Tavik.conf")), QSettings::IniFormat);
    return reader.value(QLatin1String(kPortSettingKey));
  }
  bool Linked() const { return app->Logic().link.IsLinked(); }
};

// The program as main starts it, waiting for a caller: on the port the
// precedence gives, where a caller at 127.0.0.1 gets through.
TEST(GamePort, TheProgramWaitsOnThePortThePrecedenceGives) {
  struct Case {
    const char* what;
    bool commandLine;
    bool stored;          // a port in the file
    bool storedGarbage;   // something else there instead
    int expected;         // 0: the given port, 1: the stored one
  };
  const std::vector<Case> cases = {
      {"neither", false, false, false, 0},
      {"a stored port", false, true, false, 1},
      {"--port and a stored port", true, true, false, 0},
      {"a stored port that is none", false, false, true, 0},
  };
  e2e::ModalDriver driver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const quint16 given = FreePort();
    const quint16 stored = FreePort();
    ASSERT_NE(given, stored);
    const QVariant value = c.stored ? QVariant(static_cast<int>(stored))
                                    : c.storedGarbage ? QVariant(QStringLiteral("9x9")) : QVariant();
    Copy copy(given, c.commandLine, value);
    const quint16 expected = c.expected == 1 ? stored : given;
    EXPECT_EQ(copy.app->ChosenPort(), expected);
    copy.app->Window().Oczenapo->trigger();
    EXPECT_TRUE(copy.app->Logic().link.ServerAccepting());
    EXPECT_EQ(copy.app->ListeningPort(), expected);
    EXPECT_TRUE(Reachable(expected));
    EXPECT_TRUE(Refused(expected == given ? stored : given));
    EXPECT_TRUE(driver.Answered().empty()) << driver.Answered().front().text.toStdString();
    // The start chose nothing for the player: the file is as it was.
    EXPECT_EQ(copy.StoredNow(), value.isValid() ? QVariant(value.toString()) : QVariant());
  }
}

// Both roles use the stored port, not the ports they were started with.
TEST(GamePort, WaitingAndConnectingBothUseTheStoredPort) {
  const quint16 port = FreePort();
  e2e::ModalDriver driver;
  Copy server(0, false, QVariant(static_cast<int>(port)));
  // Started with port 1, where nothing listens: only the stored port links.
  Copy client(1, false, QVariant(static_cast<int>(port)));
  server.app->Window().Oczenapo->trigger();
  ASSERT_EQ(server.app->ListeningPort(), port);
  driver.SetHost(QStringLiteral("127.0.0.1"));
  client.app->Window().Poczz->trigger();
  EXPECT_TRUE(WaitUntil([&] { return server.Linked() && client.Linked(); }, 20000));
  EXPECT_EQ(client.app->ChosenPort(), port);
  for (const auto& answered : driver.Answered())
    EXPECT_EQ(answered.kind, e2e::ModalKind::HostPrompt) << answered.text.toStdString();
}

// Runs act on the port dialog, which the command opens modal to the window
// before it returns; false when it did not open.
bool WithPortDialog(QAction& item, const std::function<void(TFPort&)>& act) {
  item.trigger();
  auto* dialog = qobject_cast<TFPort*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible()) return false;
  act(*dialog);
  if (dialog->isVisible()) dialog->done(QDialog::Rejected);
  return true;
}

// The port chosen while waiting: remembered, and the program waits on it at
// once, where a caller then links; the old port is closed.
TEST(GamePort, APortChosenWhileWaitingIsRememberedAndWaitedOnAtOnce) {
  const quint16 oldPort = FreePort();
  const quint16 newPort = FreePort();
  ASSERT_NE(oldPort, newPort);
  Copy server(oldPort, false, QVariant());
  server.app->Window().Oczenapo->trigger();
  ASSERT_EQ(server.app->ListeningPort(), oldPort);

  QString shown;
  ASSERT_TRUE(WithPortDialog(*server.app->Window().Port, [&](TFPort& d) {
    shown = d.Edit1->text();
    QTest::keyClicks(d.Edit1, QString::number(newPort));
    QTest::keyClick(d.Edit1, Qt::Key_Return);
  }));
  EXPECT_EQ(shown, QString::number(oldPort));
  EXPECT_EQ(server.StoredNow().toString(), QString::number(newPort));
  EXPECT_EQ(server.app->ChosenPort(), newPort);
  EXPECT_EQ(server.app->ListeningPort(), newPort);
  EXPECT_TRUE(server.app->Logic().link.ServerAccepting());
  EXPECT_TRUE(server.app->Window().Oczenapo->isChecked());
  EXPECT_TRUE(Refused(oldPort));

  e2e::ModalDriver driver;
  Copy client(newPort, false, QVariant());
  client.app->Window().Poczz->trigger();
  EXPECT_TRUE(WaitUntil([&] { return server.Linked() && client.Linked(); }, 20000));

  // A later start of the program finds the port in the file.
  Copy later(oldPort, false, server.StoredNow());
  EXPECT_EQ(later.app->ChosenPort(), newPort);
}

// One environment variable set, or unset, for as long as this lives; then
// as it was.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = std::string(was);
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvironmentChange() {
    if (was_) ::setenv(name_, was_->c_str(), 1);
    else ::unsetenv(name_);
  }
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

bool MappedAt(TavikApp& app, quint16 port) {
  const RouterMapping& m = app.Router().Mapping();
  return m.state == RouterMapping::State::Mapped && m.externalPort == port;
}

// The port chosen while waiting moves the router's mapping with the
// listener: the old port's mapping removed, the new one asked for; and the
// program's end removes that one. The router is a fake IGD on 127.0.0.1,
// the part switched on for this program alone.
TEST(GamePort, APortChosenWhileWaitingMovesTheRoutersMapping) {
  const quint16 oldPort = FreePort();
  const quint16 newPort = FreePort();
  ASSERT_NE(oldPort, newPort);
  test::FakeIgd igd(test::Fault::None);
  using Call = test::FakeIgd::Request;
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> noRouter = variable("TAVIK_NO_ROUTER");
  const std::optional<std::string> description = variable("TAVIK_ROUTER_DESCRIPTION");
  {
    const EnvironmentChange routerOn("TAVIK_NO_ROUTER", nullptr);
    const std::string fake = igd.DescriptionUrl();
    const EnvironmentChange toFake("TAVIK_ROUTER_DESCRIPTION", fake.c_str());
    Copy server(oldPort, false, QVariant());
    ASSERT_EQ(server.app->Router().Mapping().state, RouterMapping::State::Idle);
    server.app->Window().Oczenapo->trigger();
    ASSERT_EQ(server.app->ListeningPort(), oldPort);
    ASSERT_TRUE(WaitUntil([&] { return MappedAt(*server.app, oldPort); }));
    EXPECT_EQ(igd.Count("AddPortMapping", oldPort), 1);
    const std::size_t before = igd.Calls().size();

    ASSERT_TRUE(WithPortDialog(*server.app->Window().Port, [&](TFPort& d) {
      QTest::keyClicks(d.Edit1, QString::number(newPort));
      QTest::keyClick(d.Edit1, Qt::Key_Return);
    }));
    ASSERT_EQ(server.app->ListeningPort(), newPort);
    EXPECT_TRUE(WaitUntil([&] { return MappedAt(*server.app, newPort); }))
        << server.app->Router().Mapping().text.toStdString();
    EXPECT_EQ(server.app->Router().Mapping().externalAddress, QStringLiteral("11.22.33.1"));
    // Since the choice: the old mapping removed first, then the new one
    // asked for, and nothing else mapped or removed.
    std::vector<Call> since;
    const std::vector<Call> calls = igd.Calls();
    for (std::size_t i = before; i < calls.size(); ++i)
      if (calls[i].what == "AddPortMapping" || calls[i].what == "DeletePortMapping") since.push_back(calls[i]);
    EXPECT_EQ(since, (std::vector<Call>{{"DeletePortMapping", oldPort}, {"AddPortMapping", newPort}}));
    EXPECT_TRUE(server.app->Logic().link.ServerAccepting());
  }
  // The program has gone: the new port's mapping with it.
  EXPECT_EQ(igd.Count("DeletePortMapping", newPort), 1);
  EXPECT_EQ(igd.Calls().back(), (Call{"DeletePortMapping", newPort}));
  // The rest of the process has the part off again.
  EXPECT_EQ(variable("TAVIK_NO_ROUTER"), noRouter);
  EXPECT_EQ(noRouter, std::optional<std::string>("1"));
  EXPECT_EQ(variable("TAVIK_ROUTER_DESCRIPTION"), description);
}

// Cancelled, nothing changes; with --port, the dialog shows that port,
// locked, and nothing is remembered.
TEST(GamePort, ACancelledDialogAndACommandLinePortChangeNothing) {
  struct Case {
    const char* what;
    bool commandLine;
  };
  for (const Case& c : {Case{"cancelled", false}, Case{"--port given", true}}) {
    SCOPED_TRACE(c.what);
    const quint16 port = FreePort();
    Copy copy(port, c.commandLine, QVariant());
    copy.app->Window().Oczenapo->trigger();
    bool locked = false;
    ASSERT_TRUE(WithPortDialog(*copy.app->Window().Port, [&](TFPort& d) {
      locked = d.Edit1->isReadOnly();
      EXPECT_EQ(d.Edit1->text(), QString::number(port));
      QTest::keyClicks(d.Edit1, QStringLiteral("5"));
      QTest::keyClick(d.Edit1, Qt::Key_Escape);
    }));
    EXPECT_EQ(locked, c.commandLine);
    EXPECT_FALSE(copy.StoredNow().isValid());
    EXPECT_EQ(copy.app->ChosenPort(), port);
    EXPECT_EQ(copy.app->ListeningPort(), port);
  }
}

}  // namespace
}  // namespace tavik
