// Widget and picture tests need a QApplication; the offscreen platform unless
// one is named.

#include <gtest/gtest.h>

#include <QApplication>

#include "left_behind.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return tavik::test::RunAllTestsCheckingLeftBehind();
}
