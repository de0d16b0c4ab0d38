#pragma once
// Peers that send more than anyone reads: a stream of records while the
// program sits in a modal box, and callers that are refused while they send.
// Shared by the hostile tests and the benchmark of the same attacks.

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostile_peer.h"
#include "net/network.h"
#include "platform/qt_network.h"
#include "rules/grid.h"
#include "rules/snapshot.h"
#include "ui/tforma.h"
#include "wire/record.h"

namespace tavik::test {

// Field index (min, default, max) of /proc/sys/net/ipv4/<name>; 0 when unknown.
inline std::uint64_t TcpBufferSetting(const char* name, int index) {
  std::ifstream in(std::string("/proc/sys/net/ipv4/") + name);
  std::uint64_t v[3] = {0, 0, 0};
  in >> v[0] >> v[1] >> v[2];
  return v[index];
}

// The most a peer can have pushed into one connection that the program does
// not read: what the program reads ahead (Qt's buffer and what a read took
// from it), the program's system buffer at its largest and the peer's own.
inline std::uint64_t HeldBackBound() {
  return 2 * static_cast<std::uint64_t>(QtConnection::kReadBufferBytes) + TcpBufferSetting("tcp_rmem", 2) +
         TcpBufferSetting("tcp_wmem", 2) + (1u << 20);
}

// The process's resident memory as ResidentBytes() counts it, read without
// allocating: sampled often from many threads, an allocating read would fill
// the sanitizer's quarantines with its own freed buffers.
inline std::uint64_t ResidentBytesNow() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* p = text;
  while (*p != '\0' && *p != ' ') ++p;  // the whole size, in pages
  std::uint64_t pages = 0;
  for (++p; *p >= '0' && *p <= '9'; ++p) pages = pages * 10 + static_cast<std::uint64_t>(*p - '0');
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The most a refused caller can have got into the program: what Qt may have
// read of it before it was refused, and the system's first receive buffer of
// a connection (which grows only as it is read), twice over.
inline std::uint64_t RefusedCallerBound() {
  return static_cast<std::uint64_t>(QtConnection::kReadBufferBytes) + 2 * TcpBufferSetting("tcp_rmem", 1);
}

// The highest resident memory of the process, sampled from any thread.
class PeakMemory {
 public:
  PeakMemory() : base_(ResidentBytesNow()), peak_(base_) {}
  void Sample() {
    const std::uint64_t now = ResidentBytesNow();
    std::uint64_t seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
  }
  std::uint64_t Base() const { return base_; }
  std::uint64_t Growth() const { return peak_.load() > base_ ? peak_.load() - base_ : 0; }

 private:
  const std::uint64_t base_;
  std::atomic<std::uint64_t> peak_;
};

// A peer's stream of records from a thread of its own: fillers of no known
// kind, and every kChatEvery-th record a chat line with its number, so that
// the program's chat shows how far it got and in what order. The stream
// pushes until the program holds it back (no byte goes out for half a
// second), or until byteCap bytes have gone or a minute has passed (the
// program does not hold it back), then notes how much it got through and
// goes on with tailRecords records more, taken as the program reads again,
// and the line "koniec".
class RecordStream {
 public:
  static constexpr int kChatEvery = 256;
  static constexpr int kHeldBackMs = 500;

  RecordStream(RawPeer& peer, std::uint64_t byteCap, int tailRecords)
      : peer_(peer), byteCap_(byteCap), tailRecords_(tailRecords) {}
  ~RecordStream() {
    if (!thread_.joinable()) return;
    if (!done_) peer_.Shutdown();
    thread_.join();
  }
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  void Start() {
    thread_ = std::thread([this] {
      ok_ = Run();
      done_ = true;
    });
  }
  // The first part is over: the program held the peer back, or let it push
  // byteCap bytes.
  bool StoppedPushing() const { return stopped_; }
  // Bytes that had gone out when the first part ended.
  std::uint64_t PushedBeforeStop() const { return pushedAtStop_; }
  std::uint64_t Pushed() const { return pushed_; }
  bool Done() const { return done_; }
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return ok_;
  }
  // The number of the last chat line sent before "koniec".
  int LastChat() const { return lastChat_; }

  static std::string TextOf(int record) {
    if (record % kChatEvery == 0) return "&" + std::to_string(record / kChatEvery);
    return "#";
  }

 private:
  bool Run() {
    const auto start = std::chrono::steady_clock::now();
    int end = -1;
    for (int i = 0;; ++i) {
      if (end < 0 && stopped_) end = i + tailRecords_;
      if (end >= 0 && i >= end) break;
      if (!SendRecord(TextOf(i))) return false;
      if (i % kChatEvery == 0) lastChat_ = i / kChatEvery;
      if (!stopped_ && (pushed_ >= byteCap_ || std::chrono::steady_clock::now() - start > std::chrono::seconds(60))) {
        Stop();
      }
    }
    return SendRecord("&koniec");
  }

  void Stop() {
    pushedAtStop_ = pushed_.load();
    stopped_ = true;
  }

  bool SendRecord(const std::string& text) {
    const MessageRecord r = BuildRecord(text);
    const std::uint8_t* p = r.data();
    std::size_t n = r.size();
    auto progress = std::chrono::steady_clock::now();
    while (n > 0) {
      pollfd pfd{peer_.Fd(), POLLOUT, 0};
      const int ready = ::poll(&pfd, 1, 50);
      const auto now = std::chrono::steady_clock::now();
      if (ready < 0) return false;
      if (ready == 0 || !(pfd.revents & POLLOUT)) {
        if (!stopped_ && now - progress > std::chrono::milliseconds(kHeldBackMs)) Stop();
        // Once held back, the rest waits for the program, which may take
        // long on a busy machine.
        if (now - progress > std::chrono::seconds(300)) return false;
        continue;
      }
      const ssize_t w = ::send(peer_.Fd(), p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
      pushed_ += static_cast<std::uint64_t>(w);
      progress = now;
    }
    return true;
  }

  RawPeer& peer_;
  const std::uint64_t byteCap_;
  const int tailRecords_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> ok_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<std::uint64_t> pushed_{0};
  std::atomic<std::uint64_t> pushedAtStop_{0};
  std::atomic<int> lastChat_{-1};
};

// Links one program to peer in the given role: waiting for the peer's call,
// or calling the peer (listener takes the call). As the caller the program
// plays black and makes its first move at (4, 4), so that the peer is to
// move as in the other role. Null when any step failed.
enum class Role { Server, Client };
// The role as a test's trace names it.
inline const char* RoleName(Role role) {
  return role == Role::Server ? "the program waits for the peer" : "the program connects to the peer";
}
inline std::unique_ptr<ProgramUnderAttack> LinkInRole(Role role, RawPeer& listener, RawPeer& peer) {
  if (role == Role::Server) {
    auto program = std::make_unique<ProgramUnderAttack>();
    return program->Link(peer) ? std::move(program) : nullptr;
  }
  const std::uint16_t port = listener.Listen();
  if (port == 0) return nullptr;
  auto program = std::make_unique<ProgramUnderAttack>(ProgramUnderAttack::Calling{port});
  if (!program->LinkAsClient(listener, peer)) return nullptr;
  TForma& w = program->App().Window();
  QTest::mouseClick(w.Image, Qt::LeftButton, Qt::NoModifier, e2e::PixelOf(w, 4, 4));
  std::string move;
  return peer.ReceiveRecord(move) && move == "*EE" ? std::move(program) : nullptr;
}

// Runs attack(program, peer, role) once in each role on a program linked to the
// peer, the role in the trace. A fatal failure ends it, as it ends a test.
template <class Attack>
void AttackInBothRoles(Attack attack) {
  for (const Role role : {Role::Server, Role::Client}) {
    SCOPED_TRACE(RoleName(role));
    RawPeer listener;
    RawPeer peer;
    const std::unique_ptr<ProgramUnderAttack> program = LinkInRole(role, listener, peer);
    ASSERT_NE(program, nullptr);
    attack(*program, peer, role);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Turns the event loop until n bytes from the program wait for the peer.
inline bool BytesCame(RawPeer& peer, int n) {
  return e2e::WaitUntil(
      [&] {
        int waiting = 0;
        return ::ioctl(peer.Fd(), FIONREAD, &waiting) == 0 && waiting >= n;
      },
      60000);
}
// The next record from the program, the event loop turning until it came.
inline bool NextRecord(RawPeer& peer, std::string& text) {
  return BytesCame(peer, static_cast<int>(kRecordBytes)) && peer.ReceiveRecord(text);
}

// Whether a record is a resume proof: "~PROOF " and 64 hexadecimal digits.
inline bool IsProof(const std::string& text) {
  if (text.size() != 7 + 64 || text.compare(0, 7, "~PROOF ") != 0) return false;
  return text.find_first_not_of("0123456789abcdef", 7) == std::string::npos;
}

// The peer announces itself with announcement (which lists resume2), and the
// program, which holds no game of a broken link, answers with a proof of
// random bytes; to the peer's own proof it answers "~HELD", naming no game.
inline ::testing::AssertionResult AnnouncedAndNothingHeld(RawPeer& peer, const std::string& announcement) {
  if (!peer.SendRecord(announcement)) return ::testing::AssertionFailure() << "the announcement did not go out";
  std::string proof, held;
  if (!NextRecord(peer, proof)) return ::testing::AssertionFailure() << "no answer to the announcement came";
  if (!IsProof(proof)) return ::testing::AssertionFailure() << "the answer to the announcement: " << proof;
  if (!peer.SendRecord("~PROOF " + std::string(64, '0')) || !NextRecord(peer, held))
    return ::testing::AssertionFailure() << "no answer to the proof came";
  if (held != "~HELD") return ::testing::AssertionFailure() << "the answer to the proof: " << held;
  return ::testing::AssertionSuccess();
}

// Reads records on a thread of its own until count of them, each the given
// answer, have come; a record other than the answer ends it and is kept.
class AnswerReader {
 public:
  AnswerReader(RawPeer& peer, std::string answer, int count)
      : peer_(peer), answer_(std::move(answer)), count_(count) {
    thread_ = std::thread([this] {
      std::string text;
      while (answered_ < count_ && peer_.ReceiveRecord(text, 300000)) {
        if (text != answer_) {
          stray_ = text;
          break;
        }
        ++answered_;
      }
      done_ = true;
    });
  }
  ~AnswerReader() { Join(); }
  AnswerReader(const AnswerReader&) = delete;
  AnswerReader& operator=(const AnswerReader&) = delete;

  bool Done() const { return done_; }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  int Answered() const { return answered_; }
  // The record other than the answer, empty when none came; read it after
  // Join.
  const std::string& Stray() const { return stray_; }

 private:
  RawPeer& peer_;
  const std::string answer_;
  const int count_;
  std::atomic<int> answered_{0};
  std::atomic<bool> done_{false};
  std::string stray_;
  std::thread thread_;
};

// n positions of a 9 x 9 board, each with one black stone on a point of its
// own turn by turn, so that every position differs from the one before.
inline std::vector<PositionSnapshot> WanderingStone(int n) {
  std::vector<PositionSnapshot> history(static_cast<std::size_t>(n));
  Grid<std::uint8_t> g;
  g.Resize(9);
  for (int k = 0; k < n; ++k) {
    g.Fill(0);
    g.At(k % 9, k / 9 % 9) = 1;
    PackBoard(g, history[static_cast<std::size_t>(k)]);
  }
  return history;
}

// The numbers of the chat lines "Przeciwnik> N" in the program's chat, in
// order, and whether "Przeciwnik> koniec" ends it.
struct ChatNumbers {
  std::vector<int> numbers;
  bool ended = false;
};
inline ChatNumbers ReadChatNumbers(TavikApp& app) {
  ChatNumbers out;
  const QStringList lines = app.Window().Memo->toPlainText().split(QLatin1Char('\n'));
  const QString prefix = QStringLiteral("Przeciwnik> ");
  for (const QString& line : lines) {
    if (!line.startsWith(prefix)) continue;
    const QString rest = line.mid(prefix.size());
    if (rest == QStringLiteral("koniec")) {
      out.ended = true;
      continue;
    }
    bool ok = false;
    const int n = rest.toInt(&ok);
    if (ok) out.numbers.push_back(n);
  }
  return out;
}
// The chat's last line is the stream's end.
inline bool StreamEndShown(TavikApp& app) {
  return app.Window().Memo->toPlainText().endsWith(QStringLiteral("Przeciwnik> koniec"));
}

// Callers of a program that refuses them, each of which sends up to
// bytesEach bytes (records of the given text) and reads what it is told,
// from threads of their own, atOnce at a time, while the program's thread
// turns its event loop.
class RefusedCallers {
 public:
  RefusedCallers(std::uint16_t port, int callers, int atOnce, std::size_t bytesEach, const std::string& text,
                 PeakMemory& memory)
      : port_(port), callers_(callers), bytesEach_(bytesEach), record_(BuildRecord(text)), memory_(memory) {
    for (int t = 0; t < atOnce; ++t) {
      threads_.emplace_back([this] {
        while (next_.fetch_add(1) < callers_) One();
        ++threadsDone_;
      });
    }
  }
  ~RefusedCallers() {
    for (std::thread& t : threads_) t.join();
  }
  RefusedCallers(const RefusedCallers&) = delete;
  RefusedCallers& operator=(const RefusedCallers&) = delete;

  bool Done() const { return threadsDone_ == static_cast<int>(threads_.size()); }
  int Finished() const { return finished_; }
  // Callers that heard "US Pentagon Archive, Washington, NY" first.
  int ToldRefused() const { return told_; }
  // When each caller told it was refused heard its first byte, in no order.
  std::vector<std::chrono::steady_clock::time_point> ToldAt() const {
    std::lock_guard<std::mutex> lock(toldAtMutex_);
    return toldAt_;
  }
  // Bytes that went out from all of them.
  std::uint64_t Pushed() const { return pushed_; }
  // The most that reached the program from one caller: bytes its system
  // acknowledged, which the program's system holds or the program read.
  std::uint64_t MostDelivered() const { return mostDelivered_; }

 private:
  void One() {
    RawPeer caller;
    if (caller.Connect(port_)) Call(caller);
    memory_.Sample();
    ++finished_;
  }

  void Call(RawPeer& caller) {
    std::size_t sent = 0;
    std::uint64_t delivered = 0;
    std::string heard;
    char buffer[4096];
    auto progress = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstHeard{};
    // Until the program has closed the connection, or nothing has moved for
    // a long while.
    while (std::chrono::steady_clock::now() - progress < std::chrono::seconds(30)) {
      pollfd pfd{caller.Fd(), static_cast<short>(POLLIN | (sent < bytesEach_ ? POLLOUT : 0)), 0};
      if (::poll(&pfd, 1, 50) < 0) break;
      if (pfd.revents & POLLIN) {
        const ssize_t r = ::recv(caller.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (r <= 0) break;  // closed by the program
        if (heard.empty()) firstHeard = std::chrono::steady_clock::now();
        heard.append(buffer, static_cast<std::size_t>(r));
        progress = std::chrono::steady_clock::now();
      }
      if ((pfd.revents & POLLOUT) && sent < bytesEach_) {
        const std::size_t at = sent % record_.size();
        const ssize_t w =
            ::send(caller.Fd(), record_.data() + at, record_.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (w > 0) {
          sent += static_cast<std::size_t>(w);
          progress = std::chrono::steady_clock::now();
        }
      }
      if (pfd.revents & (POLLERR | POLLHUP)) break;
      // What still waits in the caller's own system is not delivered.
      int unacknowledged = 0;
      if (::ioctl(caller.Fd(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged >= 0 &&
          static_cast<std::size_t>(unacknowledged) <= sent) {
        delivered = std::max<std::uint64_t>(delivered, sent - static_cast<std::size_t>(unacknowledged));
      }
      memory_.Sample();
    }
    // The loop may have stopped at a write that met the program's close
    // while its words still waited unread here (a slow caller on a busy
    // machine): what arrived is heard all the same.
    for (ssize_t r; (r = ::recv(caller.Fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      if (heard.empty()) firstHeard = std::chrono::steady_clock::now();
      heard.append(buffer, static_cast<std::size_t>(r));
    }
    pushed_ += sent;
    std::uint64_t most = mostDelivered_;
    while (delivered > most && !mostDelivered_.compare_exchange_weak(most, delivered)) {
    }
    if (heard.rfind("US Pentagon Archive, Washington, NY\r\n", 0) == 0) {
      ++told_;
      std::lock_guard<std::mutex> lock(toldAtMutex_);
      toldAt_.push_back(firstHeard);
    }
  }

  const std::uint16_t port_;
  const int callers_;
  const std::size_t bytesEach_;
  const MessageRecord record_;
  PeakMemory& memory_;
  std::atomic<int> next_{0};
  std::atomic<int> finished_{0};
  std::atomic<int> threadsDone_{0};
  std::atomic<int> told_{0};
  std::atomic<std::uint64_t> pushed_{0};
  std::atomic<std::uint64_t> mostDelivered_{0};
  mutable std::mutex toldAtMutex_;
  std::vector<std::chrono::steady_clock::time_point> toldAt_;
  std::vector<std::thread> threads_;
};

}  // namespace tavik::test
