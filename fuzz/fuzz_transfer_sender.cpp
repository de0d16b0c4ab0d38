// The sending side of a game state transfer: a restored history goes out
// while the receiver's answers are whatever bytes the input holds, cut into
// arrivals at random points.

#include <algorithm>

#include "fuzz_side.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  tavik::fuzz::Side side;
  side.LinkAsServer();
  // A short real game as the restored history.
  const int moves = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < moves; ++i) {
    const int x = (i * 5) % 9, y = (i * 2) % 9;
    if (side.board.BoardGrid.At(x, y) == 0) side.board.PlayMove(x, y, static_cast<std::uint8_t>(1 + i % 2));
  }
  side.match.LocalColour = in.ConsumeBool() ? 1 : 0;
  side.transfer.StartSending();
  side.peer.written.clear();  // the greeting and the start record
  std::string expected;
  for (const tavik::PositionSnapshot& s : side.board.History.Positions()) expected.append(s.begin(), s.end());
  expected += '=';
  tavik::fuzz::Side::Arrivals(in, [&](const std::string& bytes) {
    side.peer.Arrive(bytes);
    side.net.ServDataAvailable(side.peer);
  });
  side.CheckInvariants();
  // Whatever the answers, the entries go out in order, oldest first, then "=".
  const std::string& written = side.peer.written;
  const std::size_t n = std::min(written.size(), expected.size());
  if (written.compare(0, n, expected, 0, n) != 0) __builtin_trap();
  return 0;
}
