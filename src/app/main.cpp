// Tavik: Go for two players on two computers joined by one TCP connection.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "app/tavik_app.h"
#include "ui/board_renderer.h"
#include "ui/tforma.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavik"));
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128})
    icon.addPixmap(QPixmap::fromImage(tavik::LoadResourceImage(QStringLiteral("icon_%1.png").arg(size))));
  QApplication::setWindowIcon(icon);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Tavik: gra w go przez sieć dla dwóch graczy."));
  parser.addHelpOption();
  QCommandLineOption portOption(QStringList{QStringLiteral("port")},
                                QStringLiteral("Port gry obu stron (domyślnie 997)."), QStringLiteral("N"),
                                QStringLiteral("997"));
  parser.addOption(portOption);
  parser.process(app);
  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) {
    std::fprintf(stderr, "tavik: --port needs a number from 1 to 65535\n");
    return 2;
  }

  tavik::AppSettings settings;
  settings.serverPort = static_cast<std::uint16_t>(port);
  settings.clientPort = static_cast<std::uint16_t>(port);
  tavik::TavikApp tavik(settings);
  tavik.Window().show();
  return app.exec();
}
