// The client's end of a link in record mode, before and after the greeting:
// the server's bytes, cut into arrivals at random points.

#include "fuzz_side.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  tavik::fuzz::Side side;
  tavik::test::FakeConnection& c = side.LinkAsClient(in.ConsumeBool());
  tavik::fuzz::Side::Arrivals(in, [&](const std::string& bytes) {
    c.Arrive(bytes);
    side.net.OnServerData();
  });
  side.CheckInvariants();
  return 0;
}
