#pragma once
// A FIFO that a test watches, to see whether the code under test opens it,
// without the test hanging when it does.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace tavik::test {

// A FIFO at path and a thread blocked in opening it for writing: that open
// returns only once someone opens the FIFO for reading. Opened() tells
// whether anyone but the watch itself did; the FIFO is removed then.
class FifoWatch {
 public:
  explicit FifoWatch(std::string path) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (!made_) return;
    writer_ = std::thread([this] {
      int fd;
      do {
        fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (!releasing_.load()) {
        opened_.store(true);
        // Gone, so that a program that would open it again and again (a
        // lock it waits for) gets on, and the test fails instead of hanging.
        ::unlink(path_.c_str());
      }
      // Closed at once: a reader then sees the end of an empty file.
      if (fd >= 0) ::close(fd);
    });
  }
  ~FifoWatch() {
    if (!made_) return;
    releasing_.store(true);
    // A reader of its own lets the writer's open return, if nobody did.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0) ::close(fd);
  }
  bool Made() const { return made_; }
  bool Opened() const { return opened_.load(); }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> releasing_{false};
  std::atomic<bool> opened_{false};
  std::thread writer_;
};

}  // namespace tavik::test
