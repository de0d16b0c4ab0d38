// The receiving side of a game state transfer: after a transfer-start record,
// whatever the sender's bytes are, cut into arrivals at random points.

#include "fuzz_side.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  tavik::fuzz::Side side;
  side.LinkAsServer();
  side.peer.written.clear();  // the greeting
  static const char* kStarts[] = {"+09", "+113", "+019", "+19"};
  side.peer.Arrive(tavik::test::RecordBytes(kStarts[in.ConsumeIntegralInRange(0, 3)]));
  side.net.OnCallerData(side.peer);
  tavik::fuzz::Side::Arrivals(in, [&](const std::string& bytes) {
    side.peer.Arrive(bytes);
    side.net.OnCallerData(side.peer);
  });
  side.CheckInvariants();
  // A receiver writes nothing but its "."s, in a transfer or after it: no
  // record and no stray byte of one.
  if (side.peer.written.find_first_not_of('.') != std::string::npos) __builtin_trap();
  return 0;
}
