#pragma once
// What the network logic needs of the TCP components, the timer and the host
// prompt. The platform implements these over Qt Network.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavik {

// HMAC-SHA-256 of a message under a key (RFC 2104 over SHA-256): the proof a
// peer gives that it was on the link a held game broke on.
using MacDigest = std::array<std::uint8_t, 32>;
class MessageAuthenticator {
 public:
  virtual ~MessageAuthenticator() = default;
  virtual MacDigest HmacSha256(const std::vector<std::uint8_t>& key,
                               const std::vector<std::uint8_t>& message) const = 0;
};

// One TCP connection.
class Connection {
 public:
  virtual ~Connection() = default;
  // A number that tells this connection apart from every other of its
  // component for the whole run.
  virtual std::uint64_t Id() const = 0;
  virtual std::size_t BytesWaiting() const = 0;
  // Reads up to n bytes that are already waiting; never waits for more.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t n) = 0;
  // Writes n bytes; what cannot go out at once is queued and sent in order.
  // Never blocks.
  virtual void Write(const std::uint8_t* data, std::size_t n) = 0;
  // Bytes written here that the system has not taken yet: the queue that a
  // peer which does not read makes grow.
  virtual std::size_t BytesUnsent() const = 0;
  // Closes at once, without waiting for queued data. The close is reported
  // by the component's event afterwards, never from inside this call.
  virtual void Close() = 0;
  // Nothing this peer sends is wanted any more (a caller being refused): what
  // it sends from now on is left with the system, which holds the peer back,
  // and what has already come is dropped. Writing and closing go on as before.
  virtual void StopReading() = 0;
  // The peer's address: IPv4 in dotted form (an IPv4 peer of a dual-stack
  // socket is shown without its IPv6 mapping), IPv6 in its short form.
  virtual std::string PeerAddress() const = 0;
  // The peer's host name from the reverse lookup; empty until it is known
  // (the dotted address stands in for it when no name is found).
  virtual std::string PeerName() const = 0;
};

// Why the server could not start listening.
enum class ListenFailure : std::uint8_t {
  AddressInUse,  // another socket already holds the port
  AccessDenied,  // the system keeps the port from this program (below 1024)
  Other,         // anything else; the system's own text tells what
};

struct ListenError {
  ListenFailure failure = ListenFailure::Other;
  std::uint16_t port = 0;  // the port asked for
  std::string systemText;  // the system's own words, Windows-1250
};

// Why a connection attempt ended before the link was up.
enum class ConnectFailure : std::uint8_t {
  Refused,       // the host answered, but nothing listens on the port
  HostNotFound,  // the name resolves to no address
  Unreachable,   // no answer in time, or no route to the host or its network
  EmptyHost,     // no host was given
  Cancelled,     // Close() was called before the link was up
  // The server closed the connection before its greeting: it refuses
  // callers. Told by the network logic, never by the client component.
  ClosedBeforeGreeting,
  Other,  // anything else; the system's own text tells what
};

struct ConnectError {
  ConnectFailure failure = ConnectFailure::Other;
  std::uint16_t port = 0;  // the port called
  std::string systemText;  // the system's own words, Windows-1250
};

// Events of the listening server, run on the user-interface thread.
class ServerEvents {
 public:
  virtual ~ServerEvents() = default;
  virtual void OnCallerAccepted(Connection& c) = 0;
  virtual void OnCallerClosed(Connection& c) = 0;
  virtual void OnCallerData(Connection& c) = 0;
  // The reverse lookup of c's peer has answered.
  virtual void OnCallerNameKnown(Connection& c) = 0;
};

// The listening server Serv: up to ten connections at once.
class ServerComponent {
 public:
  virtual ~ServerComponent() = default;
  virtual bool Active() const = 0;
  // Starts listening; false with the reason on failure.
  virtual bool Listen(ListenError& error) = 0;
  // Stops listening, so that the next Listen listens afresh (on a port
  // changed meanwhile); the connections already taken stay open.
  virtual void StopListening() = 0;
  // The connection with that id, if it is still open; null otherwise.
  virtual Connection* Find(std::uint64_t id) = 0;
};

// Events of the client component Sock.
class ClientEvents {
 public:
  virtual ~ClientEvents() = default;
  virtual void OnConnectFailed(const ConnectError& error) = 0;
  virtual void OnServerClosed() = 0;
  virtual void OnServerData() = 0;
  virtual void OnServerNameKnown() = 0;
};

// The client component Sock, created for one connection attempt.
class ClientComponent {
 public:
  virtual ~ClientComponent() = default;
  // Starts an asynchronous attempt at port (0: the component's usual one),
  // resolving the host name when needed and trying its addresses staggered.
  virtual void Connect(const std::string& host, std::uint16_t port) = 0;
  void Connect(const std::string& host) { Connect(host, 0); }
  virtual Connection& Conn() = 0;
};

class ClientFactory {
 public:
  virtual ~ClientFactory() = default;
  virtual std::unique_ptr<ClientComponent> CreateClient(ClientEvents& events) = 0;
  // The typed host as the status texts and the failure reasons show it (an
  // address in its short form, without brackets or spaces around it);
  // Windows-1250 both ways.
  virtual std::string ShownHost(const std::string& host) const { return host; }
};

// A clock that only goes forward, in milliseconds from any start: the
// network logic's measure of how many refused callers it answered lately.
class SteadyClock {
 public:
  virtual ~SteadyClock() = default;
  virtual std::int64_t NowMs() const = 0;
};

// The main window's 50 ms timer: each Start arms one tick after 50 ms.
class RefusalTimer {
 public:
  virtual ~RefusalTimer() = default;
  virtual void Start() = 0;
};

// A one-shot timer of the main window: Start arms one tick after ms,
// replacing a tick still armed; Stop disarms it.
class WaitTimer {
 public:
  virtual ~WaitTimer() = default;
  virtual void Start(int ms) = 0;
  virtual void Stop() = 0;
};

// The host prompt TFPodaj, left open: answered is told the text confirmed
// with "Połącz", or none, when it closes.
class HostPrompt {
 public:
  virtual ~HostPrompt() = default;
  virtual void Open(std::function<void(std::optional<std::string> host)> answered) = 0;
};

}  // namespace tavik
