#pragma once
// One side of a link with the whole logic behind it (game, match, link,
// network, transfer) over stand-in components: what a fuzz target feeds
// arrives on its connection as if from the peer.

#include <fuzzer/FuzzedDataProvider.h>

#include "logic_side.h"
#include "net/transfer.h"
#include "wire/record.h"

namespace tavik::fuzz {

using namespace tavik::test;

struct Side : LogicSide {
  FakeConnection peer{1, "10.0.0.2", "peer"};

  void LinkAsServer() {
    net.ToggleWaiting();
    server.open[1] = &peer;
    net.OnCallerAccepted(peer);
  }
  FakeConnection& LinkAsClient(bool greeted) {
    net.ConnectToHost();
    FakeConnection& c = clients.created.at(0)->conn;
    if (greeted) {
      c.Arrive(RecordBytes(std::string(kGreetingText)));
      net.OnServerData();
    }
    return c;
  }
  // The bytes still to come, cut at points the input chooses into arrivals.
  template <typename Deliver>
  static void Arrivals(FuzzedDataProvider& in, Deliver deliver) {
    while (in.remaining_bytes() > 0) {
      const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, 600);
      deliver(in.ConsumeBytesAsString(n));
    }
  }
  // Whatever the bytes did, the state must still be a consistent game.
  // The history belongs to the game of BoardSize (while a transfer runs the
  // board still shows the game before it).
  void CheckInvariants() const {
    if (!IsPlayableBoardSize(game.Size())) __builtin_trap();
    const int n = game.Board().Size();
    if (n != 0 && !IsPlayableBoardSize(n)) __builtin_trap();
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        if (StoneValue(game.Board().At(x, y)) > 2) __builtin_trap();
    for (const PositionSnapshot& s : game.History().Positions())
      if (!IsValidSnapshot(s, game.Size())) __builtin_trap();
  }
};

}  // namespace tavik::fuzz
