// The program as it runs at a player's home, for the router test: one whole
// TavikApp (the router's part read from the environment, as the program
// reads it) that starts waiting for a caller at once and writes on standard
// output, one flushed line each, what the router's part says and what the
// link does:
//
//     mapping Mapped przekierowano port 5997 na routerze 11.22.33.1
//     linked 1
//     moves 1
//     linked 0
//
// SIGTERM ends it as it ends the program (the mapping removed first).
//
//     router_home PORT

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tavik_app.h"
#include "app/termination.h"
#include "platform/router_port.h"

namespace {

const char* StateName(tavik::RouterMapping::State s) {
  switch (s) {
    case tavik::RouterMapping::State::Off: return "Off";
    case tavik::RouterMapping::State::Idle: return "Idle";
    case tavik::RouterMapping::State::Asking: return "Asking";
    case tavik::RouterMapping::State::Mapped: return "Mapped";
    case tavik::RouterMapping::State::Failed: return "Failed";
  }
  return "?";
}

void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: router_home PORT\n", stderr);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  QApplication app(argc, argv);
  tavik::AppSettings settings;
  settings.serverPort = static_cast<std::uint16_t>(port);
  settings.clientPort = static_cast<std::uint16_t>(port);
  settings.archiveDirectory = QDir::currentPath().toStdString();
  tavik::TavikApp tavik(settings);
  tavik::RouterPort& router = tavik.Router();
  const auto show = [](const tavik::RouterMapping& m) {
    Line(std::string("mapping ") + StateName(m.state) + " " + m.text.toStdString());
  };
  show(router.Mapping());
  QObject::connect(&router, &tavik::RouterPort::changed, &app, show);
  tavik::EndOnTermination(&app, [&tavik] { tavik.Router().Release(tavik::RouterPort::kShutdownWaitMs); });

  // What the link does, looked at a few times a second: the test waits for
  // these lines, never for a time.
  bool linked = false;
  std::size_t moves = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &app, [&] {
    const tavik::Program& logic = tavik.Logic();
    if (logic.link.IsLinked() != linked) {
      linked = logic.link.IsLinked();
      Line(std::string("linked ") + (linked ? "1" : "0"));
      if (linked) moves = 0;
    }
    // The history holds a position for each move played.
    const std::size_t played = logic.game.History().Size();
    if (linked && played != moves) {
      moves = played;
      Line("moves " + std::to_string(moves));
    }
  });
  watch.start(50);
  tavik.Logic().ToggleWaiting();
  return app.exec();
}
