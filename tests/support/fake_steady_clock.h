#pragma once
// The network's steady clock, in a header of its own so that the suites that
// drive a whole program over real sockets can give it one without the socket
// stand-ins.

#include <cstdint>

#include "net/ports.h"

namespace tavik::test {

// A steady clock that moves only when a test moves it (now), and by
// stepEachLook more at every look when a test sets that: with a second
// there, every look is a second after the last.
class FakeSteadyClock : public SteadyClock {
 public:
  std::int64_t NowMs() const override { return now += stepEachLook; }
  mutable std::int64_t now = 0;
  std::int64_t stepEachLook = 0;
};

}  // namespace tavik::test
