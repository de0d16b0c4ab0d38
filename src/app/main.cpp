// Tavik: Go for two players on two computers joined by one TCP connection.

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/preferences.h"
#include "app/qt_translations.h"
#include "app/tavik_app.h"
#include "app/termination.h"
#include "platform/router_port.h"
#include "platform/file_size_signal.h"
#include "ui/board_renderer.h"
#include "ui/caret_rest.h"
#include "ui/tforma.h"

int main(int argc, char** argv) {
  // Before anything is written: past the file size limit a write then fails
  // with EFBIG, reported like a full disk, instead of killing the program in
  // the middle of an archive record.
  tavik::IgnoreFileSizeSignal();

  // Read before QApplication exists: it needs a display, and --help or a
  // mistake in the options must be answered without one. Qt's own options
  // stay in argv, and QApplication takes them out.
  const std::vector<std::string> args(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
  const tavik::CommandLine line = tavik::ParseCommandLine(args);
  switch (line.action) {
    case tavik::CommandLine::Action::PrintHelp:
      std::fputs(line.text.c_str(), stdout);
      return 0;
    case tavik::CommandLine::Action::Fail:
      std::fputs(line.text.c_str(), stderr);
      return 2;
    case tavik::CommandLine::Action::Run:
      break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavik"));
  // Before any window: Qt's buttons, file dialogs and socket errors in Polish
  // like the rest; without the translation file they stay English.
  tavik::InstallQtTranslations(app);
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128})
    icon.addPixmap(QPixmap::fromImage(tavik::LoadResourceImage(QStringLiteral("icon_%1.png").arg(size))));
  QApplication::setWindowIcon(icon);
  // The caret stops blinking a while after the last input, so that a program
  // left waiting (for a caller, for the opponent's move) sleeps.
  tavik::CaretRest caret(tavik::CaretRest::kBlinkingMs, &app);

  // The user's choices ("Gra › Dźwięk"): ~/.config/Quillmar/Tavik.conf when
  // a regular file or nothing stands there, else the defaults and a note.
  const QString preferencesPath = tavik::PreferencesPath();
  const tavik::Preferences preferences = tavik::OpenPreferences(preferencesPath);

  tavik::AppSettings settings;
  tavik::UsePreferences(preferences, preferencesPath, settings);
  // --port wins over the port chosen in "Połączenie › Port..." for this run.
  settings.serverPort = line.port;
  settings.clientPort = line.port;
  settings.portFromCommandLine = line.portGiven;
  tavik::TavikApp tavik(settings);
  // Ended by SIGTERM, the program leaves no port forwarded at the router:
  // the removal gets the time of one exchange, then the signal ends it.
  tavik::EndOnTermination(&app, [&tavik] { tavik.Router().Release(tavik::RouterPort::kShutdownWaitMs); });
  tavik.Window().show();
  return app.exec();
}
