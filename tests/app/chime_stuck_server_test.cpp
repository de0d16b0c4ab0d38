// The chime against a sound server that takes the connection and never
// answers, made by the test on a socket of its own: the sound service then
// holds whoever asks it for up to half a minute. The window's thread never
// waits for it. A program of its own, since the audio machinery is one per
// process and stays stuck.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt_chime.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace tavik {
namespace {

// A Unix socket that accepts every connection and reads nothing, sends
// nothing, closes nothing, until the object goes.
class SilentServer {
 public:
  SilentServer() {
    if (!dir_.Ok()) return;
    path_ = dir_.File("native");
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 16) != 0) {
      path_.clear();
      return;
    }
    accepter_ = std::thread([this] {
      while (!stop_) {
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) == 1) {
          const int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) held_.push_back(c);
          ++accepted_;
        }
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    if (accepter_.joinable()) accepter_.join();
    for (int c : held_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool Ok() const { return !path_.empty(); }
  std::string Address() const { return "unix:" + path_; }
  int Accepted() const { return accepted_; }

 private:
  test::TempDir dir_;
  std::string path_;
  int fd_ = -1;
  std::thread accepter_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> held_;
};

// While the sound service is stuck the window's thread goes on: each play
// returns at once, the event loop keeps turning, plays are not piled up, and
// the chime goes (its worker left to the end of the process) in bounded time.
TEST(ChimeWithAStuckSoundServer, TheWindowNeverWaitsForIt) {
  SilentServer server;
  ASSERT_TRUE(server.Ok());
  ::setenv("PULSE_SERVER", server.Address().c_str(), 1);
  {
    QtChime chime;
    chime.Play();
    // The worker has reached the server and waits for its answer.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Accepted() >= 1; }));
    // The event loop turns meanwhile: timers come, and further plays are
    // dropped instead of queueing behind the stuck one.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      ++ticks;
      chime.Play();
    });
    timer.start(10);
    ASSERT_TRUE(test::WaitUntil([&] { return ticks >= 20; }));
    EXPECT_EQ(chime.PlaysEnded(), 0);
    EXPECT_EQ(server.Accepted(), 1);
  }
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tavik
