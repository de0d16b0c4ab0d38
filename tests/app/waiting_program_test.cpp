// A program that only waits for a caller holds no running timer, so the
// system lets it sleep until somebody calls: nothing of its windows ticks,
// and the caret of the chat line, which has the focus, stops blinking a
// while after the last input and blinks again at the next.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QStringList>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <vector>

#include "app/tavik_app.h"
#include "temp_dir.h"
#include "ui/caret_rest.h"
#include "ui/tforma.h"
#include "wait_until.h"

namespace tavik {
namespace {

// The timers registered for object and everything beneath it, one line each.
void CollectTimers(QObject& object, QStringList& found) {
  for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(&object)) {
    const QObject* named = &object;
    while (named != nullptr && named->objectName().isEmpty()) named = named->parent();
    found << QStringLiteral("%1 (in %2): every %3 ms")
                 .arg(QLatin1String(object.metaObject()->className()),
                      named != nullptr ? named->objectName() : QStringLiteral("-"))
                 .arg(timer.interval);
  }
  for (QObject* child : object.children()) {
    if (!child->isWidgetType()) CollectTimers(*child, found);
  }
}

// Every timer of every widget of the process and of the application object.
QStringList RunningTimers() {
  QStringList found;
  for (QWidget* widget : QApplication::allWidgets()) CollectTimers(*widget, found);
  for (QObject* child : QCoreApplication::instance()->children()) {
    if (!child->isWidgetType()) CollectTimers(*child, found);
  }
  return found;
}

// The caret's blinking in these tests: short, so that they wait little.
constexpr int kBlinkingMs = 100;

int PlatformFlashMs() { return QGuiApplication::styleHints()->cursorFlashTime(); }

bool HasTimer(QObject& object) {
  QStringList found;
  CollectTimers(object, found);
  return !found.isEmpty();
}

TEST(WaitingProgram, HoldsNoRunningTimerWhileItWaitsForACaller) {
  test::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  // As main makes it, beside the program.
  CaretRest caret(kBlinkingMs, QCoreApplication::instance());
  TavikApp app(AppSettings{0, 997, dir.Path()});
  TForma& window = app.Window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(window.Edit1->hasFocus());

  window.Oczenapo->trigger();
  ASSERT_NE(app.ListeningPort(), 0);

  // Once the caret has blinked its while, nothing is left running.
  EXPECT_TRUE(test::WaitUntil([] { return RunningTimers().isEmpty(); }, 10000))
      << RunningTimers().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(caret.Resting());
  EXPECT_TRUE(window.Edit1->hasFocus());

  // A key in the chat line: its caret blinks again, and rests again.
  QTest::keyClick(window.Edit1, Qt::Key_A);
  EXPECT_FALSE(caret.Resting());
  EXPECT_TRUE(HasTimer(*window.Edit1));
  EXPECT_TRUE(test::WaitUntil([] { return RunningTimers().isEmpty(); }, 10000))
      << RunningTimers().join(QLatin1Char('\n')).toStdString();
}

// Each kind of input starts the caret's blinking again, from rest; without
// input it rests. At the end the platform's rate is back.
TEST(CaretRest, EveryInputBlinksTheCaretAgainUntilItRests) {
  const int platformMs = PlatformFlashMs();
  ASSERT_GE(platformMs, 2) << "the platform must blink the caret for this test";
  QMainWindow window;
  auto* edit = new QLineEdit(&window);
  window.setCentralWidget(edit);
  auto* shortcut = new QAction(&window);
  shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  window.addAction(shortcut);
  int shortcutTaken = 0;
  QObject::connect(shortcut, &QAction::triggered, [&] { ++shortcutTaken; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();

  struct Case {
    const char* input;
    void (*give)(QLineEdit&);
  };
  const std::vector<Case> cases = {
      {"a key typed", [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_B); }},
      {"a shortcut's key", [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_O, Qt::ControlModifier); }},
      {"a mouse button", [](QLineEdit& e) { QTest::mouseClick(&e, Qt::LeftButton); }},
      {"the focus coming back", [](QLineEdit& e) {
         e.clearFocus();
         e.setFocus();
       }},
  };
  {
    CaretRest caret(kBlinkingMs);
    EXPECT_FALSE(caret.Resting());
    EXPECT_TRUE(HasTimer(*edit));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.input);
      ASSERT_TRUE(test::WaitUntil([&] { return caret.Resting(); }, 10000));
      EXPECT_EQ(PlatformFlashMs(), 0);
      EXPECT_FALSE(HasTimer(*edit));
      c.give(*edit);
      EXPECT_FALSE(caret.Resting());
      EXPECT_EQ(PlatformFlashMs(), platformMs);
      EXPECT_TRUE(HasTimer(*edit));
    }
    EXPECT_EQ(shortcutTaken, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return caret.Resting(); }, 10000));
  }
  EXPECT_EQ(PlatformFlashMs(), platformMs);
  EXPECT_TRUE(HasTimer(*edit));
}

// Where the platform does not blink the caret, it is left so, with no timer.
TEST(CaretRest, APlatformCaretThatDoesNotBlinkStaysSo) {
  const int platformMs = PlatformFlashMs();
  QApplication::setCursorFlashTime(0);
  {
    CaretRest caret(kBlinkingMs, QCoreApplication::instance());
    EXPECT_TRUE(caret.Resting());
    EXPECT_FALSE(HasTimer(caret));
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_TRUE(caret.Resting());
    EXPECT_EQ(PlatformFlashMs(), 0);
    EXPECT_FALSE(HasTimer(caret));
  }
  EXPECT_EQ(PlatformFlashMs(), 0);
  QApplication::setCursorFlashTime(platformMs);
}

}  // namespace
}  // namespace tavik
