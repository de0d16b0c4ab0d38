#pragma once
// Turning the event loop in tests of the Qt components until something has
// happened: generous deadlines, since the machine may be busy, and a test
// that waits in vain fails instead of hanging.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace tavik::test {

// Turns the event loop (and frees what waits for deleteLater) until done()
// holds, for at most ms milliseconds; false when it never held.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace tavik::test
