#pragma once
// The questions put to the home router about the game port, each a blocking
// call with a time limit, for the router's part to make on its worker
// thread: UPnP IGD (found with miniupnpc's discovery, its description read
// and parsed with miniupnpc's parser) and, where no IGD answers, NAT-PMP
// through libnatpmp.
//
// The router's HTTP answers are read here, not by miniupnpc's own HTTP
// client: that one keeps reading for as long as the router sends, into a
// buffer that grows with it, so a router that trickles bytes or sends a body
// without end would hold the thread and the memory. Here every exchange has
// one deadline for the whole of it and a cap on the bytes kept.

#include <chrono>
#include <cstdint>
#include <string>

namespace tavik {

struct RouterLimits {
  // How long discovery listens for routers' answers to its multicast search.
  int discoveryMs = 2000;
  // The whole of one HTTP exchange with the router: connect, send, answer.
  int exchangeMs = 4000;
  // The whole of one NAT-PMP request with its retries.
  int natPmpMs = 3000;
  // Bytes kept of one HTTP answer, head and body together; past it the
  // answer is refused.
  std::size_t answerBytes = 64 * 1024;
};

// What a question to the router came to.
enum class RouterOutcome {
  Done,      // mapped, or removed
  NotFound,  // no router answered at all
  Refused,   // it answered with an error of the protocol
  Silent,    // it began, then did not finish within the time limit
  Garbage,   // what it sent was not an answer of the protocol
  Oversize,  // its answer was longer than RouterLimits::answerBytes
};

// One HTTP exchange's result.
struct HttpAnswer {
  RouterOutcome outcome = RouterOutcome::NotFound;
  int status = 0;            // the HTTP status code, when there was a status line
  std::string body;          // the body, at most the cap
  std::string localAddress;  // this computer's address on the connection to the router
};

// One exchange over HTTP/1.0 with a numeric http:// address (a name is
// Garbage: the router gives addresses, and no name server is asked). method
// "GET" or "POST"; soapAction and body only for a POST. Everything within
// limits.exchangeMs and limits.answerBytes.
HttpAnswer HttpExchange(const std::string& url, const std::string& method, const std::string& soapAction,
                        const std::string& body, const RouterLimits& limits);

// A router reached over UPnP IGD: its WAN connection service.
struct IgdRouter {
  std::string controlUrl;
  std::string serviceType;
  std::string lanAddress;  // this computer's address as the router sees it
};

// The answer to one question, with the Polish words of why not.
struct RouterReply {
  RouterOutcome outcome = RouterOutcome::NotFound;
  std::string externalAddress;   // for a mapping: the router's public address
  std::uint16_t externalPort = 0;
  std::string reason;            // Polish, when not Done: "router odmówił: 718 ConflictInMappingEntry"
};

// Finds an IGD: the description at descriptionUrl when it is not empty
// (and then no multicast is sent), else every device that answers a search
// within limits.discoveryMs, the first that describes a WAN connection
// service. Done with router filled in, or why none.
RouterReply FindIgd(const std::string& descriptionUrl, const RouterLimits& limits, IgdRouter& router);

// The router forwards TCP port to this computer's same port for
// leaseSeconds (a router that keeps only permanent mappings gets one,
// removed by IgdRemove). Done with the external address.
RouterReply IgdMap(const IgdRouter& router, std::uint16_t port, std::uint32_t leaseSeconds,
                   const RouterLimits& limits);
RouterReply IgdRemove(const IgdRouter& router, std::uint16_t port, const RouterLimits& limits);

// The same over NAT-PMP to the default gateway; leaseSeconds 0 removes the
// mapping.
RouterReply NatPmpMap(std::uint16_t port, std::uint32_t leaseSeconds, const RouterLimits& limits);

// A text from the router, for a status text: control bytes and what is not
// printable ASCII become "?", at most 80 characters.
std::string RouterWords(const std::string& text);

}  // namespace tavik
