#pragma once
// The end of the process by SIGTERM (a session's logout, `kill`, a service
// manager): the process still ends as the signal's default would end it,
// with no question and no destructor, but first the window's thread runs
// one last step of its own (the router's mapping removed, for a bounded
// time). The handler only writes a byte into a pipe; the step runs from the
// event loop, as any other event.

#include <functional>

class QObject;

namespace tavik {

// Installs the handler once; lastStep runs on the thread of owner's event
// loop, then SIGTERM ends the process. A second SIGTERM during the step
// ends it at once.
void EndOnTermination(QObject* owner, std::function<void()> lastStep);

}  // namespace tavik
