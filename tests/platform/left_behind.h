#pragma once
// Every asynchronous Qt object that a test or the program starts must have an
// owner that ends it before the owner goes: nothing may be left for an event
// loop that will never run again. This listener looks after each test for
// objects still waiting to be deleted later (deleteLater, or a single-shot
// timer whose context went): it delivers those deletions itself, names the
// classes, and the test program then fails. A test left such an object to the
// end of its process, where the leak checker would find it only when the
// machine is slow enough.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <map>
#include <string>

namespace tavik::test {

class LeftBehindCheck : public ::testing::EmptyTestEventListener {
 public:
  // Whether some test left an object behind.
  static bool Found() { return found_; }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    Counter counter;
    app->installEventFilter(&counter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->removeEventFilter(&counter);
    if (counter.classes.empty()) return;
    found_ = true;
    std::string names;
    for (const auto& [name, n] : counter.classes) names += " " + name + " x" + std::to_string(n);
    std::fprintf(stderr, "LEFT BEHIND after %s.%s: objects waiting for an event loop to delete them:%s\n",
                 info.test_suite_name(), info.name(), names.c_str());
  }

 private:
  struct Counter : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::DeferredDelete) ++classes[watched->metaObject()->className()];
      return false;
    }
    std::map<std::string, int> classes;
  };
  static inline bool found_ = false;
};

// Runs every test with the check; the exit status fails when a test left an
// object behind.
inline int RunAllTestsCheckingLeftBehind() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftBehindCheck);
  const int result = RUN_ALL_TESTS();
  return result != 0 ? result : LeftBehindCheck::Found() ? 1 : 0;
}

}  // namespace tavik::test
