#pragma once
// A repeating timer of the window's thread, for what is drawn a step at a
// time (the stones a move takes) while the window goes on.

#include <functional>

namespace tavik {

class AnimationTimer {
 public:
  virtual ~AnimationTimer() = default;
  // Calls tick every ms milliseconds from the event loop until Stop; a new
  // Start replaces the interval and the tick.
  virtual void Start(int ms, std::function<void()> tick) = 0;
  // No tick comes after this, also when called from the tick itself.
  virtual void Stop() = 0;
};

}  // namespace tavik
