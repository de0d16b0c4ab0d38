// The server's end of a link in record mode: the peer's bytes, cut into
// arrivals at random points, go through the receive loop, the dispatcher and
// the match controller.

#include "fuzz_side.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  tavik::fuzz::Side side;
  side.LinkAsServer();
  const bool localMoves = in.ConsumeBool();
  tavik::fuzz::Side::Arrivals(in, [&](const std::string& bytes) {
    side.peer.Arrive(bytes);
    side.net.OnCallerData(side.peer);
    // The local player answers now and then, so the game moves on.
    if (localMoves) side.match.BoardClick(tavik::Point{static_cast<int>(bytes.size() % 9), 0});
  });
  side.CheckInvariants();
  return 0;
}
