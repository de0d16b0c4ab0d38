// A hostile router against the router's part: a fake IGD on 127.0.0.1
// (asked through its description's address, so no search goes onto the
// network) that answers too much, too slowly, never, or with garbage, at
// the description and at the control address. The window's thread goes on
// while the router holds its answer, the status text says why, the memory
// stays bounded; and a router that behaves gets its mapping renewed and
// removed.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/router_port.h"
#include "process_memory.h"
#include "wait_until.h"

namespace tavik {
namespace {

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

const char kDescriptionHead[] =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>";
const char kDescriptionTail[] =
    "</controlURL><eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL></service></serviceList>"
    "</device></deviceList></device></deviceList></device></root>";

std::string Http(const std::string& status, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string SoapBody(const std::string& action, const std::string& values) {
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
  // The requests so far: "GET" or the SOAP action.
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& r : Requests()) n += r == what;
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(what);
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
  std::vector<std::string> requests_;
  std::thread thread_;
};

RouterPort::Setup SetupFor(const FakeIgd& igd, std::uint32_t lease = RouterPort::kLeaseSeconds) {
  RouterPort::Setup setup;
  setup.descriptionUrl = igd.DescriptionUrl();
  setup.limits.exchangeMs = 1000;
  setup.leaseSeconds = lease;
  return setup;
}

bool Settled(const RouterPort& part) {
  const auto s = part.Mapping().state;
  return s == RouterMapping::State::Mapped || s == RouterMapping::State::Failed;
}

TEST(HostileRouter, EachBadAnswerIsAStatusTextAndTheWindowGoesOn) {
  struct Case {
    Fault fault;
    const char* text;
  };
  const Case cases[] = {
      {Fault::DescriptionHuge, "odpowiedź routera dłuższa niż 64 KiB"},
      {Fault::DescriptionSilent, "router nie odpowiedział w ciągu 1 s"},
      {Fault::DescriptionTrickle, "router nie odpowiedział w ciągu 1 s"},
      {Fault::DescriptionGarbage, "router odpowiedział niezrozumiale (opis urządzenia nie jest odpowiedzią HTTP)"},
      {Fault::NoService, "router odpowiedział niezrozumiale (opis urządzenia bez usługi połączenia WAN)"},
      {Fault::NamedControl, "router odpowiedział niezrozumiale (adres sterowania „http://router.example/ctl”)"},
      {Fault::SoapHuge, "odpowiedź routera dłuższa niż 64 KiB"},
      {Fault::SoapRefuses, "router odmówił: 718 ConflictInMappingEntry"},
      {Fault::SoapBadAddress, "router odpowiedział niezrozumiale (adres zewnętrzny „not an address”)"},
  };
  const std::uint64_t before = test::ResidentBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeIgd igd(c.fault);
    RouterPort part(SetupFor(igd));
    std::vector<RouterMapping::State> said;
    QObject::connect(&part, &RouterPort::changed, &part,
                     [&](const RouterMapping& m) { said.push_back(m.state); });
    // Returns at once: the question goes to the part's own thread, and the
    // window's thread turns while the router holds it.
    part.SetWanted(true, 5997);
    EXPECT_FALSE(Settled(part));
    ASSERT_TRUE(test::WaitUntil([&] { return Settled(part); }));
    EXPECT_FALSE(igd.Requests().empty());
    EXPECT_EQ(part.Mapping().state, RouterMapping::State::Failed);
    EXPECT_EQ(part.Mapping().text, QString::fromUtf8(c.text));
    EXPECT_EQ(said, (std::vector<RouterMapping::State>{RouterMapping::State::Asking, RouterMapping::State::Failed}));
    // A refusal is not asked again while the wish stays.
    const std::size_t asked = igd.Requests().size();
    part.SetWanted(true, 5997);
    test::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(igd.Requests().size(), asked);
    // Oversize answers were cut at the cap, far below what was sent.
    if (c.fault == Fault::DescriptionHuge || c.fault == Fault::SoapHuge) {
      EXPECT_LT(igd.BytesSent(), 64u * 1024 * 1024);
    }
  }
  // 256 MiB offered twice; at most 64 KiB of each kept.
  EXPECT_LT(test::ResidentBytes(), before + 32u * 1024 * 1024);
}

TEST(HostileRouter, ARouterThatBehavesIsRenewedAndTheMappingRemoved) {
  FakeIgd igd(Fault::None);
  {
    RouterPort part(SetupFor(igd, 1));  // a lease of 1 s: asked again each second
    part.SetWanted(true, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return Settled(part); }));
    EXPECT_EQ(part.Mapping().state, RouterMapping::State::Mapped);
    EXPECT_EQ(part.Mapping().text, QStringLiteral("przekierowano port 5997 na routerze 11.22.33.1"));
    EXPECT_EQ(part.Mapping().externalAddress, QStringLiteral("11.22.33.1"));
    EXPECT_EQ(part.Mapping().externalPort, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return igd.Count("AddPortMapping") >= 2; }));
    // Waiting stops: the mapping goes.
    part.SetWanted(false, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return part.Mapping().state == RouterMapping::State::Idle; }));
    EXPECT_EQ(igd.Count("DeletePortMapping"), 1);
    // Waiting again, then the part goes: its destructor removes it.
    part.SetWanted(true, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return part.Mapping().state == RouterMapping::State::Mapped; }));
  }
  EXPECT_EQ(igd.Count("DeletePortMapping"), 2);
  const std::vector<std::string> requests = igd.Requests();
  EXPECT_EQ(requests.back(), "DeletePortMapping");
}

TEST(HostileRouter, OffAsksNothingAndAWishWithinOneTurnCountsAsItsLast) {
  FakeIgd igd(Fault::None);
  RouterPort::Setup off = SetupFor(igd);
  off.offByEnvironment = true;
  {
    RouterPort part(off);
    part.SetWanted(true, 5997);
    test::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(part.Mapping().state, RouterMapping::State::Off);
    EXPECT_FALSE(part.WorkerStarted());
  }
  RouterPort part(SetupFor(igd));
  part.SetEnabled(false);
  part.SetWanted(true, 5997);
  test::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(part.Mapping().state, RouterMapping::State::Off);
  EXPECT_TRUE(igd.Requests().empty());
  // On again: mapped. Then a caller comes: waiting stops and the link
  // begins in one turn, and the router hears nothing of it.
  part.SetEnabled(true);
  ASSERT_TRUE(test::WaitUntil([&] { return part.Mapping().state == RouterMapping::State::Mapped; }));
  const std::size_t asked = igd.Requests().size();
  part.SetWanted(false, 5997);
  part.SetWanted(true, 5997);
  test::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(igd.Requests().size(), asked);
  EXPECT_EQ(part.Mapping().state, RouterMapping::State::Mapped);
  // Off while mapped removes it.
  part.SetEnabled(false);
  ASSERT_TRUE(test::WaitUntil([&] { return igd.Count("DeletePortMapping") == 1; }));
  EXPECT_EQ(part.Mapping().state, RouterMapping::State::Off);
}

}  // namespace
}  // namespace tavik
