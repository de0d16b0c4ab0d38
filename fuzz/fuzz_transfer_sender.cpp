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
    if (side.game.Board().At(x, y) == tavik::Stone::Empty)
      side.game.Play({x, y}, i % 2 == 0 ? tavik::Stone::Black : tavik::Stone::White);
  }
  // The restoring side plays the colour of its file, as RestoreGame sets it.
  const std::vector<tavik::PositionSnapshot> history = side.game.History().Positions();
  side.match.BeginAdopting(9, in.ConsumeBool() ? tavik::Colour::White : tavik::Colour::Black);
  side.match.AdoptPositions(history);
  side.transfer.StartSending();
  side.peer.written.clear();  // the greeting and the start record
  std::string expected;
  for (const tavik::PositionSnapshot& s : side.game.History().Positions()) expected.append(s.begin(), s.end());
  expected += '=';
  tavik::fuzz::Side::Arrivals(in, [&](const std::string& bytes) {
    side.peer.Arrive(bytes);
    side.net.OnCallerData(side.peer);
  });
  side.CheckInvariants();
  // Whatever the answers, the entries go out in order, oldest first, then "=".
  const std::string& written = side.peer.written;
  const std::size_t n = std::min(written.size(), expected.size());
  if (written.compare(0, n, expected, 0, n) != 0) __builtin_trap();
  return 0;
}
