#pragma once
// The blocking pause after each captured stone: the user-interface thread
// sleeps and handles no event meanwhile. The board view asks for short enough
// pauses that one move's together stay within half a second
// (CapturePauseMs).

#include <chrono>
#include <thread>

#include "match/ports.h"

namespace tavik {

class ThreadPause : public Pause {
 public:
  void Sleep(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace tavik
