#pragma once
// One whole program in the test process, and a peer that speaks to it over
// 127.0.0.1 with plain system calls, so that it can run on a thread of its
// own and go on sending while the program's thread is busy, blocked or inside
// a modal box. The program's boxes are answered by the modal driver.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "announcement_check.h"
#include "app/tavik_app.h"
#include "e2e_modal_driver.h"
#include "linked_pair.h"
#include "loopback_socket.h"
#include "rules/snapshot.h"
#include "temp_dir.h"
#include "wire/record.h"

namespace tavik::test {

// The 256 bytes of a message record with this text, as they go on the wire.
inline std::string RecordBytes(const std::string& text) {
  const MessageRecord r = BuildRecord(text);
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// A TCP peer of plain blocking calls, each bounded in time so that a program
// that stops reading fails the test instead of hanging it.
class RawPeer {
 public:
  RawPeer() = default;
  ~RawPeer() { Close(); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool Connect(std::uint16_t port) {
    fd_ = ConnectToLoopback(port);
    if (fd_ < 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
  }

  // Listens on 127.0.0.1 at a port the system picks, for a program that
  // connects; the port, or 0 when it cannot.
  std::uint16_t Listen() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      return 0;
    }
    return ntohs(a.sin_port);
  }
  // Takes one caller of this listening peer into peer, waiting at most
  // timeoutMs; false when none came.
  bool Accept(RawPeer& peer, int timeoutMs = 30000) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    const int fd = ::accept(fd_, nullptr, nullptr);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    peer.Close();
    peer.fd_ = fd;
    return true;
  }

  // Sends all n bytes, waiting at most timeoutMs for the program to make
  // room; false when it did not (it holds the peer back) or the link broke.
  bool Send(const void* data, std::size_t n, int timeoutMs = 30000) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    QDeadlineTimer deadline(timeoutMs);
    while (n > 0) {
      pollfd pfd{fd_, POLLOUT, 0};
      const int left = static_cast<int>(deadline.remainingTime());
      if (deadline.hasExpired() || ::poll(&pfd, 1, left < 0 ? 0 : left) <= 0) return false;
      const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool SendText(const std::string& bytes, int timeoutMs = 30000) {
    return Send(bytes.data(), bytes.size(), timeoutMs);
  }
  bool SendRecord(const std::string& text, int timeoutMs = 30000) {
    const MessageRecord r = BuildRecord(text);
    return Send(r.data(), r.size(), timeoutMs);
  }

  // Receives exactly n bytes within timeoutMs.
  bool Receive(void* data, std::size_t n, int timeoutMs = 30000) {
    auto* p = static_cast<std::uint8_t*>(data);
    QDeadlineTimer deadline(timeoutMs);
    while (n > 0) {
      pollfd pfd{fd_, POLLIN, 0};
      const int left = static_cast<int>(deadline.remainingTime());
      if (deadline.hasExpired() || ::poll(&pfd, 1, left < 0 ? 0 : left) <= 0) return false;
      const ssize_t r = ::recv(fd_, p, n, MSG_DONTWAIT);
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  // Receives one whole record and gives its text; false on time-out.
  bool ReceiveRecord(std::string& text, int timeoutMs = 30000) {
    MessageRecord r;
    if (!Receive(r.data(), r.size(), timeoutMs)) return false;
    text = RecordText(r);
    return true;
  }
  // Whatever has arrived by now, without waiting.
  std::string Drain() {
    std::string got;
    char buffer[65536];
    for (;;) {
      const ssize_t r = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }

  // Wakes a call of another thread that waits on this peer: it fails.
  void Shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  // Ends the connection with a reset instead of an orderly close.
  void Reset() {
    if (fd_ < 0) return;
    const linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Takes the next record from peer as the program's announcement, the one
// record a copy sends right after a link comes up; what is wrong with it, or
// empty when it is exactly that.
// The text goes to text when given.
inline std::string ReceiveAnnouncementFault(RawPeer& peer, std::string* text = nullptr, int timeoutMs = 30000) {
  MessageRecord r;
  if (!peer.Receive(r.data(), r.size(), timeoutMs)) return "no whole record came";
  if (text != nullptr) *text = RecordText(r);
  return AnnouncementFault(r.data(), r.size());
}
// The same for a peer that only speaks the common protocol and goes on: a
// fault is told on the error stream, where the test's log keeps it.
inline bool ReceiveAnnouncement(RawPeer& peer, std::string* text = nullptr) {
  const std::string fault = ReceiveAnnouncementFault(peer, text);
  if (!fault.empty()) std::fprintf(stderr, "the program's announcement: %s\n", fault.c_str());
  return fault.empty();
}

// The peer restores a game as a conforming peer does: the start record with
// its colour (0 black) and the board size, each position after the
// program's ".", then the end.
inline bool RestoreGameByPeer(RawPeer& peer, int colour, int size, const std::vector<PositionSnapshot>& history) {
  if (!peer.SendRecord("+" + std::to_string(colour) + std::to_string(size))) return false;
  std::uint8_t unit = 0;
  for (const PositionSnapshot& s : history) {
    if (!peer.Receive(&unit, 1) || unit != '.') return false;
    if (!peer.Send(s.data(), s.size())) return false;
  }
  if (!peer.Receive(&unit, 1) || unit != '.') return false;
  const std::uint8_t end = '=';
  return peer.Send(&end, 1);
}

// Sends bytes from a thread of its own while this thread turns the event
// loop, so the program reads while the peer is still sending; whether all
// of them went out in time.
inline bool SendWhileTheLoopTurns(RawPeer& peer, const std::string& bytes, int timeoutMs = 120000) {
  std::atomic<bool> sent{false}, done{false};
  std::thread sender([&] {
    sent = peer.SendText(bytes, timeoutMs);
    done = true;
  });
  const bool finished = e2e::WaitUntil([&] { return done.load(); }, timeoutMs + 30000);
  if (!finished) peer.Shutdown();
  sender.join();
  return finished && sent;
}

// One program waiting for callers on a port the system picks, with its own
// archive directory. Link() connects the peer to it and reads the greeting:
// the program is then white, the peer black and to move.
class ProgramUnderAttack {
 public:
  // steady: the clock of the refusals answered each second; none: the
  // system's.
  explicit ProgramUnderAttack(const SteadyClock* steady = nullptr) {
    AppSettings settings{0, 997, dir_.Path()};
    settings.steadyClock = steady;
    app_ = std::make_unique<TavikApp>(settings);
    app_->Window().show();
    app_->Window().Oczenapo->trigger();
  }
  // A program that connects instead: "Połącz z..." calls 127.0.0.1 at the
  // given port. It does not wait for callers.
  struct Calling {
    std::uint16_t port;
  };
  explicit ProgramUnderAttack(Calling calling) {
    app_ = std::make_unique<TavikApp>(AppSettings{0, calling.port, dir_.Path()});
    app_->Window().show();
  }
  ~ProgramUnderAttack() {
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TavikApp& App() { return *app_; }
  Program& Logic() { return app_->Logic(); }
  const std::string& Directory() const { return dir_.Path(); }
  std::uint16_t Port() const { return app_->ListeningPort(); }
  e2e::ModalDriver& Driver() { return driver_; }
  // The text of the program's announcement on its last link.
  const std::string& Announcement() const { return announcement_; }

  // Connects peer and waits until both ends count themselves linked; the
  // peer takes the greeting and the program's announcement after it.
  bool Link(RawPeer& peer) {
    if (Port() == 0 || !peer.Connect(Port())) return false;
    std::string greeting;
    if (!e2e::WaitUntil([&] { return e2e::IsLinked(*app_); }, 30000)) return false;
    return peer.ReceiveRecord(greeting) && greeting == std::string(kGreetingText) &&
           ReceiveAnnouncement(peer, &announcement_);
  }

  // A calling program connects through "Połącz z..." (the driver types
  // 127.0.0.1) to listener, which takes the call into peer and greets it;
  // true once the program counts itself linked, black and to move, and the
  // peer has taken the program's announcement.
  bool LinkAsClient(RawPeer& listener, RawPeer& peer) {
    driver_.SetHost(QStringLiteral("127.0.0.1"));
    app_->Window().Poczz->trigger();  // returns once the attempt has started
    if (!e2e::WaitUntil([&] { return listener.Accept(peer, 0); }, 30000)) return false;
    if (!peer.SendRecord(std::string(kGreetingText))) return false;
    return e2e::WaitUntil([&] { return e2e::IsLinked(*app_); }, 30000) && ReceiveAnnouncement(peer, &announcement_);
  }

 private:
  e2e::ModalDriver driver_;
  TempDir dir_;
  std::unique_ptr<TavikApp> app_;
  std::string announcement_;
};

}  // namespace tavik::test
