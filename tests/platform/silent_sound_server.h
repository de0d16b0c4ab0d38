#pragma once
// A sound server that never answers, for the chime's tests and benchmarks.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace tavik::test {

// A Unix socket that accepts every connection and reads nothing, sends
// nothing, closes nothing, until the object goes.
class SilentSoundServer {
 public:
  SilentSoundServer() {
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
          if (c < 0) continue;
          std::lock_guard<std::mutex> lock(mutex_);
          held_.push_back(c);
          ++accepted_;
        }
      }
    });
  }
  ~SilentSoundServer() {
    stop_ = true;
    if (accepter_.joinable()) accepter_.join();
    for (int c : held_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentSoundServer(const SilentSoundServer&) = delete;
  SilentSoundServer& operator=(const SilentSoundServer&) = delete;

  bool Ok() const { return !path_.empty(); }
  std::string Address() const { return "unix:" + path_; }
  int Accepted() const { return accepted_; }
  // Connections whose client still waits for an answer: it has not closed
  // its end, as a client that gave up waiting does.
  int StillWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (int c : held_) {
      pollfd pfd{c, POLLRDHUP, 0};
      if (::poll(&pfd, 1, 0) == 0 || (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) ++n;
    }
    return n;
  }

 private:
  test::TempDir dir_;
  std::string path_;
  int fd_ = -1;
  std::thread accepter_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::vector<int> held_;
};

}  // namespace tavik::test
