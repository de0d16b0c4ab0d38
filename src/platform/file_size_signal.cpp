/*
 * Replaces the process-wide SIGXFSZ action with an empty mask, not keeping the previous one.
 */
#include "platform/file_size_signal.h"

#include <signal.h>

namespace tavik {

bool IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
}

}  // namespace tavik
