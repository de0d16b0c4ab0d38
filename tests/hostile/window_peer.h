#pragma once
// What the attacks on the window's thread share: a peer's script on a thread
// of its own, a game sent by the peer as a restore sends it, and positions
// that fill a whole board.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostile_peer.h"
#include "rules/grid.h"
#include "rules/snapshot.h"

namespace tavik::test {

// Runs a peer's script beside the program's thread. A script that is still
// waiting when the test ends (it failed) is woken by shutting the peer's
// socket, so the test never hangs on it.
class PeerScript {
 public:
  PeerScript(RawPeer& peer, std::function<bool()> script) : peer_(peer) {
    thread_ = std::thread([this, s = std::move(script)] {
      ok_ = s();
      done_ = true;
    });
  }
  ~PeerScript() {
    if (!thread_.joinable()) return;
    if (!done_) peer_.Shutdown();
    thread_.join();
  }
  PeerScript(const PeerScript&) = delete;
  PeerScript& operator=(const PeerScript&) = delete;

  bool Done() const { return done_; }
  // Waits for the script to end; whether every step of it went through.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return ok_;
  }

 private:
  RawPeer& peer_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> ok_{false};
};

// A size x size board full of one colour but for its top left point: the
// stone played there takes all the others.
inline PositionSnapshot FullBoardBut00(int size, std::uint8_t stone) {
  Grid<std::uint8_t> g;
  g.Resize(size);
  g.Fill(stone);
  g.At(0, 0) = 0;
  PositionSnapshot s;
  PackBoard(g, s);
  return s;
}

// The peer's end of the stream: true once the program has closed the link.
inline bool PeerSeesClose(RawPeer& peer, int timeoutMs = 30000) {
  QDeadlineTimer deadline(timeoutMs);
  char buffer[4096];
  for (;;) {
    pollfd pfd{peer.Fd(), POLLIN, 0};
    const int left = static_cast<int>(deadline.remainingTime());
    if (deadline.hasExpired() || ::poll(&pfd, 1, left < 0 ? 0 : left) <= 0) return false;
    const ssize_t r = ::recv(peer.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (r == 0) return true;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return true;
  }
}

}  // namespace tavik::test
