// Widget and picture tests need a QApplication; the offscreen platform unless
// one is named. The programs under test play their chime, and the tests
// never reach the sound server of the person running them (nor start one):
// the sound goes to a server address where there is none, unless a test
// starts a server of its own. Nor do they ask the router of the network
// they run on to forward a port.

#include <gtest/gtest.h>

#include <QApplication>

#include "left_behind.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("PULSE_SERVER", "unix:/nonexistent/tavik-tests-have-no-sound-server");
  qputenv("TAVIK_NO_ROUTER", "1");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return tavik::test::RunAllTestsCheckingLeftBehind();
}
