#include "app/termination.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

namespace tavik {
namespace {

int wakeFd = -1;

extern "C" void TerminationArrived(int) {
  // Only what a signal handler may do: one write; a full pipe means a byte
  // is there already.
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd, &byte, 1);
}

}  // namespace

void EndOnTermination(QObject* owner, std::function<void()> lastStep) {
  if (wakeFd >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeFd = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [step = std::move(lastStep), notifier] {
    notifier->setEnabled(false);
    // A second SIGTERM while the step runs ends the process at once.
    ::signal(SIGTERM, SIG_DFL);
    if (step) step();
    ::raise(SIGTERM);
  });
  struct sigaction action {};
  action.sa_handler = TerminationArrived;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tavik
