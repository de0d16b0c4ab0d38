#pragma once
// Stand-ins for the TCP components: connections whose incoming bytes a test
// feeds by hand and whose outgoing bytes it reads back.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_steady_clock.h"
#include "net/ports.h"
#include "wire/record.h"

namespace tavik::test {

// The 256 bytes of the record that carries text.
inline std::string RecordBytes(const std::string& text) {
  const MessageRecord r = BuildRecord(text);
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

class FakeConnection : public Connection {
 public:
  explicit FakeConnection(std::uint64_t id, std::string address = "10.0.0.2", std::string name = "")
      : id_(id), address_(std::move(address)), name_(std::move(name)) {}
  std::uint64_t Id() const override { return id_; }
  std::size_t BytesWaiting() const override { return incoming.size(); }
  std::size_t Read(std::uint8_t* buffer, std::size_t n) override {
    const std::size_t k = std::min(n, incoming.size());
    std::copy(incoming.begin(), incoming.begin() + static_cast<long>(k), buffer);
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(k));
    return k;
  }
  void Write(const std::uint8_t* data, std::size_t n) override { written.append(reinterpret_cast<const char*>(data), n); }
  // Nothing is queued unless a test says so with unsent.
  std::size_t BytesUnsent() const override { return unsent; }
  void Close() override { ++closes; }
  // What arrives stays in incoming, so a test still sees that none of it was
  // read.
  void StopReading() override { stoppedReading = true; }
  std::string PeerAddress() const override { return address_; }
  std::string PeerName() const override { return name_; }

  void Arrive(const std::string& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
  void SetName(std::string name) { name_ = std::move(name); }

  std::deque<char> incoming;
  std::string written;
  std::size_t unsent = 0;
  int closes = 0;
  bool stoppedReading = false;

 private:
  std::uint64_t id_;
  std::string address_;
  std::string name_;
};

class FakeServer : public ServerComponent {
 public:
  bool Active() const override { return active; }
  bool Listen(ListenError& error) override {
    ++listens;
    if (!listenError.empty()) {
      error = {failure, port, listenError};
      return false;
    }
    active = true;
    return true;
  }
  void StopListening() override {
    ++stops;
    active = false;
  }
  Connection* Find(std::uint64_t id) override {
    auto it = open.find(id);
    return it == open.end() ? nullptr : it->second;
  }
  bool active = false;
  int listens = 0;
  int stops = 0;
  std::string listenError;  // the system's text of a failure; none for success
  ListenFailure failure = ListenFailure::Other;
  std::uint16_t port = 997;
  std::map<std::uint64_t, Connection*> open;
};

class FakeClient : public ClientComponent {
 public:
  explicit FakeClient(std::uint64_t id) : conn(id, "10.0.0.1", "serwer.example") {}
  void Connect(const std::string& h, std::uint16_t p) override {
    host = h;
    port = p;
  }
  using ClientComponent::Connect;
  Connection& Conn() override { return conn; }
  FakeConnection conn;
  std::string host;
  std::uint16_t port = 0;  // 0: the usual one
};

class FakeClients : public ClientFactory {
 public:
  std::unique_ptr<ClientComponent> CreateClient(ClientEvents&) override {
    auto c = std::make_unique<FakeClient>(1000 + created.size());
    created.push_back(c.get());
    return c;
  }
  // A host typed so is shown as given here; any other as typed.
  std::string ShownHost(const std::string& host) const override {
    const auto it = shown.find(host);
    return it == shown.end() ? host : it->second;
  }
  std::vector<FakeClient*> created;  // not owned; valid while the network keeps them
  std::map<std::string, std::string> shown;
};

class FakeTimer : public RefusalTimer {
 public:
  void Start() override { ++starts; }
  int starts = 0;
};

// A one-shot timer (the wait for the peer's announcement, the staggered
// connect's next attempt): armed and disarmed as the program says, on a
// clock that moves only when the test says so. Fire is its tick at once,
// whatever the clock; Advance moves the clock and ticks each time the moment
// it was armed for comes.
class FakeWaitTimer : public WaitTimer {
 public:
  void Start(int ms) override {
    armed = true;
    startedMs = ms;
    due = now + ms;
  }
  void Stop() override {
    armed = false;
    due.reset();
  }
  // The time is up: false when the timer was not armed.
  bool Fire() {
    if (!armed) return false;
    Disarm();
    if (onTick) onTick();
    return true;
  }
  // Moves the clock on by ms, firing the timer each time its moment comes.
  void Advance(int ms) {
    const std::int64_t end = now + ms;
    while (due && *due <= end) {
      now = *due;
      Disarm();
      if (onTick) onTick();
    }
    now = end;
  }
  std::function<void()> onTick;
  bool armed = false;
  int startedMs = 0;
  std::int64_t now = 0;
  std::optional<std::int64_t> due;  // the clock's time of the next tick, while armed

 private:
  void Disarm() {
    armed = false;
    due.reset();
  }
};

// Answers the prompt at once, as a player who types the answer would.
class FakePrompt : public HostPrompt {
 public:
  void Open(std::function<void(std::optional<std::string>)> answered) override {
    ++asked;
    if (answered) answered(confirm ? std::optional<std::string>(answer) : std::nullopt);
  }
  bool confirm = true;
  std::string answer = "serwer.example";
  int asked = 0;
};

}  // namespace tavik::test
