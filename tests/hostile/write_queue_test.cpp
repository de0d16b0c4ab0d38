// A peer that asks for answers and does not read them: 100,000 take-back
// requests of no turn, each answered "~UNDO- 0", while the peer reads
// nothing. The program stops taking records while too much of its output
// is unsent, so the system holds the peer back and the program's memory
// stays within a bound; once the peer reads, every answer comes in order and
// the link goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <thread>

#include "net/network.h"
#include "network_attacks.h"

namespace tavik::test {
namespace {

// What the program's memory may grow by while the peer does not read: the
// write queue's bound (1 MiB) and the 64 KiB read buffer, with room for the
// sanitizer's quarantine of freed buffers and the allocator's slack. The
// queue without its bound grew by 30 MiB.
constexpr std::uint64_t kMemoryGrowthBound = 8u << 20;
constexpr int kFlood = 100000;
// No byte of the flood went out for this long: the system holds the peer back.
constexpr auto kHeldBack = std::chrono::milliseconds(500);

const std::string kAnnouncement = "~TAVIK 1 0123456789abcdef resign takeback resume2 fastrestore";

// Sends bytes from a thread of its own, counting what has gone out.
class Flood {
 public:
  // bytes stay the caller's: a copy would count in the memory measured.
  Flood(RawPeer& peer, const std::string& bytes) : peer_(peer), bytes_(bytes) {
    thread_ = std::thread([this] {
      ok_ = Run();
      done_ = true;
    });
  }
  ~Flood() {
    if (!done_) peer_.Shutdown();
    thread_.join();
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;
  bool Done() const { return done_; }
  bool Ok() const { return ok_; }
  std::uint64_t Pushed() const { return pushed_; }
  // True when nothing has gone out for kHeldBack.
  bool HeldBack() const {
    return std::chrono::steady_clock::now().time_since_epoch().count() - lastProgress_.load() >
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(kHeldBack).count();
  }

 private:
  bool Run() {
    std::size_t at = 0;
    Progressed();
    const auto start = std::chrono::steady_clock::now();
    while (at < bytes_.size()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(600)) return false;
      pollfd pfd{peer_.Fd(), POLLOUT, 0};
      const int ready = ::poll(&pfd, 1, 50);
      if (ready < 0) return false;
      if (ready == 0 || !(pfd.revents & POLLOUT)) continue;
      const ssize_t w = ::send(peer_.Fd(), bytes_.data() + at, bytes_.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (w <= 0) return false;
      at += static_cast<std::size_t>(w);
      pushed_ = at;
      Progressed();
    }
    return true;
  }
  void Progressed() { lastProgress_ = std::chrono::steady_clock::now().time_since_epoch().count(); }

  RawPeer& peer_;
  const std::string& bytes_;
  std::thread thread_;
  std::atomic<bool> done_{false}, ok_{false};
  std::atomic<std::uint64_t> pushed_{0};
  std::atomic<std::chrono::steady_clock::rep> lastProgress_{0};
};

TEST(HostileWriteQueue, APeerThatDoesNotReadItsAnswersIsHeldBackAndGetsThemAllLater) {
  AttackInBothRoles([&](ProgramUnderAttack& program, RawPeer& peer, Role role) {
    TavikApp& app = program.App();
    Program& logic = program.Logic();
    ASSERT_TRUE(AnnouncedAndNothingHeld(peer, kAnnouncement));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kFlood + 1) * kRecordBytes);
    const MessageRecord request = BuildRecord("~UNDO 0"), end = BuildRecord("&koniec");
    for (int i = 0; i < kFlood; ++i) bytes.append(request.begin(), request.end());
    bytes.append(end.begin(), end.end());

    // The reverse lookup of the peer's name runs on a thread of its own,
    // whose memory is no part of the attack: it has answered before the
    // memory is measured.
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          const Connection* c = logic.network.CurrentConnection();
          return c != nullptr && !c->PeerName().empty();
        },
        60000));

    // The peer sends and reads nothing, until the system holds it back.
    PeakMemory memory;
    std::size_t mostUnsent = 0;
    auto sample = [&] {
      memory.Sample();
      if (Connection* c = logic.network.CurrentConnection()) mostUnsent = std::max(mostUnsent, c->BytesUnsent());
    };
    std::uint64_t pushedWhileNotReading = 0;
    {
      Flood flood(peer, bytes);
      const bool stopped = e2e::WaitUntil(
          [&] {
            sample();
            return flood.Done() || (flood.Pushed() > 0 && flood.HeldBack());
          },
          600000);
      ASSERT_TRUE(stopped);
      pushedWhileNotReading = flood.Pushed();
      // The bytes of the whole flood do not fit in what the system and the
      // program hold for a peer they do not read from.
      EXPECT_FALSE(flood.Done()) << "the whole flood went out while its answers were not read";
      const std::uint64_t growthWhileNotReading = memory.Growth();

      // Now the peer reads: every answer, in order, and the rest of the flood
      // goes out meanwhile.
      AnswerReader reader(peer, "~UNDO- 0", kFlood);
      const bool finished = e2e::WaitUntil(
          [&] {
            sample();
            return flood.Done() && reader.Done() && StreamEndShown(app);
          },
          600000);
      if (!reader.Done()) peer.Shutdown();
      reader.Join();
      ASSERT_TRUE(finished);
      EXPECT_TRUE(flood.Ok());
      EXPECT_EQ(reader.Stray(), "");
      EXPECT_EQ(reader.Answered(), kFlood);
      std::printf("%s: %.1f MiB of %.1f MiB pushed while not reading, at most %zu bytes unsent; resident memory "
                  "%.1f MiB, +%.2f MiB while not reading, +%.2f MiB in all\n",
                  RoleName(role), static_cast<double>(pushedWhileNotReading) / 1048576.0,
                  static_cast<double>(bytes.size()) / 1048576.0, mostUnsent,
                  static_cast<double>(memory.Base()) / 1048576.0, static_cast<double>(growthWhileNotReading) / 1048576.0,
                  static_cast<double>(memory.Growth()) / 1048576.0);
    }
    // The queue never went past its bound by more than the one answer that
    // took it past.
    EXPECT_LE(mostUnsent, kMaxUnsentBytes + kRecordBytes);
    EXPECT_LT(memory.Growth(), kMemoryGrowthBound);
    // The link goes on: a chat line of the program arrives after the answers.
    ASSERT_TRUE(e2e::IsLinked(app));
    ASSERT_TRUE(logic.SendChat("po fali"));
    std::string line;
    ASSERT_TRUE(NextRecord(peer, line));
    EXPECT_EQ(line, "&po fali");
  });
}

}  // namespace
}  // namespace tavik::test
