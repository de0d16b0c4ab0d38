#pragma once
// A fake UPnP IGD on 127.0.0.1 for tests of the router's part: one thread,
// one connection at a time, asked through its description's address so that
// no search goes onto the network. It answers as a router that behaves, or
// with one of the faults a hostile router may show, and keeps what it was
// asked: the action and the external port named in it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tavik::test {

enum class Fault {
  None,              // a router that maps and removes
  DescriptionHuge,   // the description never ends
  DescriptionSilent, // takes the request, never answers
  DescriptionTrickle,// one byte every 50 ms of a long answer
  DescriptionGarbage,// not HTTP
  NoService,         // HTTP, but a page without a WAN connection service
  NamedControl,      // the control address names a host
  SoapHuge,          // the description is fine, the action's answer never ends
  SoapRefuses,       // 718 ConflictInMappingEntry
  SoapBadAddress,    // the external address is no address
};

inline constexpr char kDescriptionHead[] =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>";
inline constexpr char kDescriptionTail[] =
    "</controlURL><eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL></service></serviceList>"
    "</device></deviceList></device></deviceList></device></root>";

inline std::string Http(const std::string& status, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

inline std::string SoapBody(const std::string& action, const std::string& values) {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
         action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" + values + "</u:" +
         action + "Response></s:Body></s:Envelope>";
}

// An IGD of one thread, one connection at a time.
class FakeIgd {
 public:
  explicit FakeIgd(Fault fault) : fault_(fault) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 8);
    socklen_t length = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeIgd() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string DescriptionUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/rootDesc.xml"; }
  // One request: "GET" or the SOAP action, and the external port it names
  // (0 where it names none).
  struct Request {
    std::string what;
    std::uint16_t externalPort = 0;
    bool operator==(const Request&) const = default;
    friend void PrintTo(const Request& r, std::ostream* os) { *os << r.what << " " << r.externalPort; }
  };
  // The requests so far: "GET" or the SOAP action.
  std::vector<std::string> Requests() const {
    std::vector<std::string> what;
    for (const Request& r : Calls()) what.push_back(r.what);
    return what;
  }
  // The same with the ports they named.
  std::vector<Request> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& r : Requests()) n += r == what;
    return n;
  }
  int Count(const std::string& what, std::uint16_t externalPort) const {
    int n = 0;
    for (const Request& r : Calls()) n += r == Request{what, externalPort};
    return n;
  }
  std::uint64_t BytesSent() const { return sent_; }

 private:
  // Waits for fd to become readable, for at most 50 ms.
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 50) > 0;
  }

  bool Send(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (stop_) return false;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return false;
      }
      at += static_cast<std::size_t>(n);
      sent_ += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  // Until the caller has closed its side (or the test ends).
  void HoldUntilClosed(int fd) {
    char b[256];
    while (!stop_) {
      if (!Readable(fd)) continue;
      if (::recv(fd, b, sizeof b, 0) <= 0) return;
    }
  }

  void Serve() {
    while (!stop_) {
      if (!Readable(listener_)) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Answer(fd);
      ::close(fd);
    }
  }

  void Answer(int fd) {
    std::string request;
    char b[4096];
    // The head, and a body of its Content-Length.
    while (!stop_) {
      const std::size_t head = request.find("\r\n\r\n");
      if (head != std::string::npos) {
        const std::size_t at = request.find("Content-Length: ");
        const std::size_t length = at == std::string::npos || at > head ? 0 : std::stoul(request.substr(at + 16));
        if (request.size() >= head + 4 + length) break;
      }
      if (!Readable(fd)) continue;
      const ssize_t n = ::recv(fd, b, sizeof b, 0);
      if (n <= 0) return;
      request.append(b, static_cast<std::size_t>(n));
    }
    std::string what = "GET";
    if (request.rfind("POST", 0) == 0) {
      const std::size_t hash = request.find('#');
      const std::size_t end = request.find('"', hash);
      what = hash == std::string::npos ? "POST" : request.substr(hash + 1, end - hash - 1);
    }
    std::uint16_t externalPort = 0;
    const std::size_t named = request.find("<NewExternalPort>");
    if (named != std::string::npos) {
      const unsigned long number = std::strtoul(request.c_str() + named + 17, nullptr, 10);
      if (number <= 65535) externalPort = static_cast<std::uint16_t>(number);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(Request{what, externalPort});
    }
    const bool description = what == "GET";
    if (description) {
      switch (fault_) {
        case Fault::DescriptionHuge:
          Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n");
          // Up to 256 MiB, or until the caller has had enough.
          for (int i = 0; i < 4096 && Send(fd, std::string(64 * 1024, '<')); ++i) {
          }
          return;
        case Fault::DescriptionSilent:
          HoldUntilClosed(fd);
          return;
        case Fault::DescriptionTrickle:
          Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
          while (!stop_ && Send(fd, "<")) {
            if (Readable(fd)) {
              char c;
              if (::recv(fd, &c, 1, 0) <= 0) return;
            }
          }
          return;
        case Fault::DescriptionGarbage:
          static const char kTls[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 garbage\r\n\r\n";
          Send(fd, std::string(kTls, sizeof kTls - 1));
          return;
        case Fault::NoService:
          Send(fd, Http("200 OK", "<html><body>Router login</body></html>"));
          return;
        case Fault::NamedControl:
          Send(fd, Http("200 OK", std::string(kDescriptionHead) + "http://router.example/ctl" + kDescriptionTail));
          return;
        default:
          Send(fd, Http("200 OK", std::string(kDescriptionHead) + "/ctl/IPConn" + kDescriptionTail));
          return;
      }
    }
    if (fault_ == Fault::SoapHuge) {
      Send(fd, "HTTP/1.0 200 OK\r\n\r\n");
      for (int i = 0; i < 4096 && Send(fd, std::string(64 * 1024, 'x')); ++i) {
      }
      return;
    }
    if (fault_ == Fault::SoapRefuses && what == "AddPortMapping") {
      Send(fd, Http("500 Internal Server Error",
                    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                    "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                    "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>718</errorCode>"
                    "<errorDescription>ConflictInMappingEntry</errorDescription></UPnPError></detail></s:Fault>"
                    "</s:Body></s:Envelope>"));
      return;
    }
    if (what == "GetExternalIPAddress") {
      const std::string address = fault_ == Fault::SoapBadAddress ? "not an address" : "11.22.33.1";
      Send(fd, Http("200 OK", SoapBody(what, "<NewExternalIPAddress>" + address + "</NewExternalIPAddress>")));
      return;
    }
    Send(fd, Http("200 OK", SoapBody(what, "")));
  }

  const Fault fault_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace tavik::test
