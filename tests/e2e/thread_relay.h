#pragma once
// A relay of plain sockets on 127.0.0.1 between a caller and a program that
// listens: each piece read from one end is written to the other after a
// delay, by threads of its own, so it keeps time whatever the event loop of
// the programs does. It keeps every byte it forwarded, can leave out the
// first "~" record of each direction (a peer that speaks the common protocol
// only never announces) and can cut the link after a given number of bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavik::e2e {

class ThreadRelay {
 public:
  // The two directions: from the caller to the listening program and back.
  enum Direction { kToListener = 0, kToCaller = 1 };

  ThreadRelay(std::uint16_t target, int delayMs, bool dropAnnouncements = false)
      : target_(target), delay_(delayMs), dropAnnouncements_(dropAnnouncements) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 1) != 0)
      return;
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { Accept(); });
  }
  ~ThreadRelay() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    CutNow();
    // accept() is not always woken by a shutdown: a call of our own is.
    if (accepter_.joinable()) {
      const int poke = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a = Loopback(port_);
      if (poke >= 0) {
        ::connect(poke, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::close(poke);
      }
    }
    if (accepter_.joinable()) accepter_.join();
    for (std::thread& t : pumps_) t.join();
    for (int fd : {listener_, ends_[0], ends_[1]})
      if (fd >= 0) ::close(fd);
  }
  ThreadRelay(const ThreadRelay&) = delete;
  ThreadRelay& operator=(const ThreadRelay&) = delete;

  std::uint16_t Port() const { return port_; }

  // Every byte forwarded in that direction so far.
  std::string Forwarded(Direction d) {
    std::lock_guard lock(mutex_);
    return forwarded_[d];
  }
  // From now on, forwards at most n more bytes in that direction; the first
  // byte past them cuts the link both ways instead.
  void CutAfter(Direction d, std::size_t n) {
    std::lock_guard lock(mutex_);
    allowance_[d] = n;
  }
  bool Cut() {
    std::lock_guard lock(mutex_);
    return cut_;
  }

 private:
  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  void Accept() {
    const int caller = ::accept(listener_, nullptr, nullptr);
    if (caller < 0) return;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(target_);
    if (listener < 0 || ::connect(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(caller);
      if (listener >= 0) ::close(listener);
      return;
    }
    NoDelay(caller);
    NoDelay(listener);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(caller);
        ::close(listener);
        return;
      }
      ends_[0] = caller;
      ends_[1] = listener;
    }
    // Each direction: one thread reads and stamps, one writes when due.
    pumps_.emplace_back([this] { Read(kToListener, ends_[0]); });
    pumps_.emplace_back([this] { Write(kToListener, ends_[1]); });
    pumps_.emplace_back([this] { Read(kToCaller, ends_[1]); });
    pumps_.emplace_back([this] { Write(kToCaller, ends_[0]); });
  }

  struct Piece {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
    bool end = false;  // the reading end has closed
  };

  void Read(Direction d, int from) {
    std::vector<char> buffer(65536);
    std::string head;  // the first records, while one may still be left out
    int recordsToLook = dropAnnouncements_ ? 2 : 0;
    for (;;) {
      const ssize_t n = ::read(from, buffer.data(), buffer.size());
      if (n <= 0) break;
      std::string bytes(buffer.data(), static_cast<std::size_t>(n));
      if (recordsToLook > 0) {
        head += bytes;
        bytes.clear();
        while (recordsToLook > 0 && head.size() >= 256) {
          const std::string record = head.substr(0, 256);
          head.erase(0, 256);
          if (record[1] == '~') {
            recordsToLook = 0;
          } else {
            bytes += record;
            --recordsToLook;
          }
        }
        if (recordsToLook == 0) bytes += std::exchange(head, {});
      }
      if (!bytes.empty()) Queue(d, std::move(bytes), false);
    }
    Queue(d, {}, true);
  }

  void Queue(Direction d, std::string bytes, bool end) {
    {
      std::lock_guard lock(mutex_);
      queues_[d].push_back({std::chrono::steady_clock::now() + delay_, std::move(bytes), end});
    }
    changed_.notify_all();
  }

  void Write(Direction d, int to) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || cut_ || !queues_[d].empty(); });
      if (stopping_ || cut_) return;
      const auto due = queues_[d].front().due;
      if (changed_.wait_until(lock, due, [&] { return stopping_ || cut_; })) return;
      Piece piece = std::move(queues_[d].front());
      queues_[d].pop_front();
      if (piece.end) {
        ::shutdown(to, SHUT_WR);
        return;
      }
      bool cutHere = false;
      if (allowance_[d] && piece.bytes.size() > *allowance_[d]) {
        piece.bytes.resize(*allowance_[d]);
        cutHere = true;
      }
      if (allowance_[d]) *allowance_[d] -= piece.bytes.size();
      forwarded_[d] += piece.bytes;
      lock.unlock();
      std::size_t done = 0;
      while (done < piece.bytes.size()) {
        const ssize_t w = ::send(to, piece.bytes.data() + done, piece.bytes.size() - done, MSG_NOSIGNAL);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
      }
      lock.lock();
      if (cutHere) {
        cut_ = true;
        lock.unlock();
        changed_.notify_all();
        CutNow();
        return;
      }
    }
  }

  // Both connections end: each program sees its peer go.
  void CutNow() {
    std::lock_guard lock(mutex_);
    for (int fd : {ends_[0], ends_[1]})
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }

  std::uint16_t target_;
  std::chrono::milliseconds delay_;
  bool dropAnnouncements_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  int ends_[2] = {-1, -1};  // the caller's and the listener's connection
  std::thread accepter_;
  std::vector<std::thread> pumps_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool cut_ = false;
  std::deque<Piece> queues_[2];
  std::string forwarded_[2];
  std::optional<std::size_t> allowance_[2];
};

}  // namespace tavik::e2e
