/*
 * Blocking conversations with the home router, over two protocols that end in the same
 * RouterReply. For UPnP IGD, FindIgd finds a device, and TryDescription reads its description into
 * an IgdRouter (control URL, service type, own LAN address), which IgdMap and IgdRemove then need
 * for their SOAP calls. Those calls go through Soap to HttpExchange, a small HTTP client with one
 * deadline per exchange, and ParseAnswer takes the reply apart. NatPmpMap needs no IgdRouter and
 * does the same work through libnatpmp. Nothing is kept between calls, and failures come back as
 * an outcome with a Polish reason, not as exceptions.
 */
#include "platform/router_protocol.h"

#include <miniupnpc/igd_desc_parse.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpreplyparse.h>
// strnatpmperr() is declared only on request.
#define ENABLE_STRNATPMPERR
#include <natpmp.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". A rest below one
// millisecond rounds down to 0 and counts as passed. The cap of 60'000 keeps the cast to int in
// range; callers loop, so a longer deadline is waited out in slices.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// The cast to unsigned char is needed: tolower is undefined for negative char values, which bytes
// above 0x7f may be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct HttpUrl {
  std::string host;       // numeric, without brackets
  std::string port = "80";
  std::string authority;  // as written, for the Host header
  std::string path = "/";
};

bool ParseHttpUrl(const std::string& url, HttpUrl& out) {
  static const std::string kScheme = "http://";
  if (url.size() <= kScheme.size() || Lower(url.substr(0, kScheme.size())) != kScheme) return false;
  const std::string rest = url.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  // Without a slash find gives npos, so the whole rest becomes the authority and path keeps its
  // "/".
  out.authority = rest.substr(0, slash);
  if (slash != std::string::npos) out.path = rest.substr(slash);
  std::string portText;
  // An IPv6 literal has colons of its own, so its port is looked for only after the closing
  // bracket.
  if (!out.authority.empty() && out.authority[0] == '[') {
    const std::size_t close = out.authority.find(']');
    if (close == std::string::npos) return false;
    out.host = out.authority.substr(1, close - 1);
    const std::string after = out.authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      portText = after.substr(1);
    }
  } else {
    const std::size_t colon = out.authority.find(':');
    out.host = out.authority.substr(0, colon);
    if (colon != std::string::npos) portText = out.authority.substr(colon + 1);
  }
  if (out.host.empty()) return false;
  if (!portText.empty()) {
    // At most five digits, and digits only, so stoi below can neither throw nor overflow: "99999"
    // gets through here and falls to the range check. An empty port, as in "host:", never comes
    // here and leaves 80.
    if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    const int port = std::stoi(portText);
    if (port < 1 || port > 65535) return false;
    out.port = portText;
  }
  // The path goes into the request line as it stands. A space would end it early and a line break
  // would start a header of its own, so control characters and spaces are refused.
  for (const char c : out.path)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

// Owns one descriptor, so that each early return in HttpExchange closes it. A negative fd means
// none. Copying is deleted because two owners would close the same number twice, and the second
// close could hit a descriptor opened since.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for events on fd until the deadline: false when it passed first.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each pass, so a poll cut short by a signal does not lengthen the wait.
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, left);
    // Also true for an error or hang-up on the socket; the send, recv or getsockopt that follows
    // finds out which.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the call that follows reports the error
  }
}

// The body of a chunked answer; false when the chunks do not add up.
bool Unchunk(const std::string& chunked, std::string& body) {
  // Always the start of a chunk's size line. With "4\r\nabcd\r\n0\r\n" the size 4 is read at 0,
  // the data at 3, and the next size line starts at 3 + 4 + 2 = 9, where the 0 ends the body.
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = chunked.find("\r\n", at);
    if (end == std::string::npos) return false;
    std::size_t size = 0;
    std::size_t i = at;
    // Stops at the first character that is no hex digit, so a chunk extension after the size is
    // passed over.
    for (; i < end && std::isxdigit(static_cast<unsigned char>(chunked[i])); ++i) {
      // A size already larger than all the data can't be met; leaving here also keeps the
      // multiplication below from overflowing on a long run of digits.
      if (size > chunked.size()) return false;
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(chunked[i])));
      // "1a" gives 1, then 1 * 16 + 10 = 26.
      size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (i == at) return false;
    at = end + 2;
    // The zero chunk ends the body; trailer lines after it are not read.
    if (size == 0) return true;
    // Compared by subtraction because at + size could wrap; at is never past the end here, so the
    // subtraction can't.
    if (size > chunked.size() - at) return false;
    body.append(chunked, at, size);
    at += size + 2;
    // The line break after the data must have arrived too. This also keeps at within the string
    // for the next find and subtraction.
    if (at > chunked.size()) return false;
  }
}

// Whether the answer gathered so far is complete by its Content-Length.
bool CompleteByLength(const std::string& data) {
  const std::size_t headEnd = data.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  const std::string head = Lower(data.substr(0, headEnd));
  // Looked for with the line break before it, so the words match only at the start of a header
  // line.
  const std::size_t at = head.find("\r\ncontent-length:");
  // With no length stated, as in a chunked answer, HttpExchange reads on until the router closes
  // the connection.
  if (at == std::string::npos) return false;
  // 17 is the length of "\r\ncontent-length:"; atoll skips the blanks after it and stops at the
  // end of the line.
  const long long length = std::atoll(head.c_str() + at + 17);
  return length >= 0 && data.size() - (headEnd + 4) >= static_cast<unsigned long long>(length);
}

// The outcome starts as Garbage and turns to Done only on the last line, so each early return
// reports an answer that can't be read. Done says only that the HTTP was well formed: a status of
// 404 or 500 is Done as well, and callers must look at status.
void ParseAnswer(const std::string& data, HttpAnswer& answer) {
  answer.outcome = RouterOutcome::Garbage;
  const std::size_t headEnd = data.find("\r\n\r\n");
  // The fixed places of "HTTP/1.1 200": seven characters compared, the minor version at 7 left
  // open, the space at 8, the three status digits at 9 to 11. Hence at least 12 characters.
  if (headEnd == std::string::npos || data.compare(0, 7, "HTTP/1.") != 0 || data.size() < 12 || data[8] != ' ')
    return;
  for (int i = 9; i < 12; ++i)
    if (!std::isdigit(static_cast<unsigned char>(data[i]))) return;
  answer.status = std::stoi(data.substr(9, 3));
  const std::string head = Lower(data.substr(0, headEnd));
  std::string body = data.substr(headEnd + 4);
  // Chunked encoding goes before Content-Length when an answer has both. With neither, everything
  // up to the close of the connection is the body.
  if (head.find("\r\ntransfer-encoding:") != std::string::npos && head.find("chunked") != std::string::npos) {
    std::string plain;
    if (!Unchunk(body, plain)) return;
    body = std::move(plain);
  } else if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
    const long long length = std::atoll(head.c_str() + at + 17);
    // Fewer bytes than promised means the answer was cut off; surplus bytes are dropped by the
    // resize below.
    if (length < 0 || static_cast<unsigned long long>(length) > body.size()) return;
    body.resize(static_cast<std::size_t>(length));
  }
  answer.body = std::move(body);
  answer.outcome = RouterOutcome::Done;
}

// Rounded up, so that a limit below one second doesn't read as "0 s": 1500 ms gives 2499 / 1000 =
// "2 s".
std::string Seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }

std::string Kib(std::size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

// The reason in Polish for an exchange that did not give an answer.
std::string ExchangeReason(RouterOutcome outcome, const RouterLimits& limits, const std::string& garbage) {
  switch (outcome) {
    case RouterOutcome::NotFound:
      return "router nie przyjął połączenia";
    case RouterOutcome::Silent:
      return "router nie odpowiedział w ciągu " + Seconds(limits.exchangeMs);
    case RouterOutcome::Oversize:
      return "odpowiedź routera dłuższa niż " + Kib(limits.answerBytes);
    case RouterOutcome::Garbage:
      return "router odpowiedział niezrozumiale (" + garbage + ")";
    // HttpExchange never gives Refused, and callers come here only when the outcome is not Done,
    // so no words are needed for either.
    case RouterOutcome::Refused:
    case RouterOutcome::Done:
      break;
  }
  return {};
}

// A SOAP action's answer: its values, or why there are none.
struct SoapAnswer {
  RouterReply reply;  // Done, or why not
  std::vector<std::pair<std::string, std::string>> values;
  std::string errorCode;

  // The first value of that name. A missing name and an empty value both give an empty string,
  // which is how Soap tells that there was no errorCode.
  std::string Value(const std::string& name) const {
    for (const auto& [n, v] : values)
      if (n == name) return v;
    return {};
  }
};

// The type comes from the device and is pasted into the SOAP envelope and the SOAPAction header.
// Quotes, angle brackets, blanks and line breaks would change the meaning of either, so only the
// characters of an ordinary URN pass.
bool PlainServiceType(const std::string& type) {
  if (type.empty()) return false;
  return std::all_of(type.begin(), type.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '-' || c == '_';
  });
}

// Posts one action to the control URL and sorts the result: the exchange's own failure, Refused
// when the router gave an errorCode or a status other than 200, else Done with the values. The
// arguments go in unescaped, so the caller must hand over finished XML.
SoapAnswer Soap(const IgdRouter& router, const std::string& action, const std::string& arguments,
                const RouterLimits& limits) {
  SoapAnswer result;
  const std::string body =
      "<?xml version=\"1.0\"?>\r\n"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
      action + " xmlns:u=\"" + router.serviceType + "\">" + arguments + "</u:" + action +
      "></s:Body></s:Envelope>\r\n";
  const HttpAnswer answer =
      HttpExchange(router.controlUrl, "POST", "\"" + router.serviceType + "#" + action + "\"", body, limits);
  if (answer.outcome != RouterOutcome::Done) {
    result.reply.outcome = answer.outcome;
    result.reply.reason = ExchangeReason(answer.outcome, limits, "nie HTTP");
    return result;
  }
  NameValueParserData data{};
  ParseNameValue(answer.body.data(), static_cast<int>(answer.body.size()), &data);
  // Names and values are copied into strings here, because ClearNameValueList frees the list they
  // stand in.
  for (const NameValue* v = data.l_head; v != nullptr; v = v->l_next) result.values.emplace_back(v->name, v->value);
  ClearNameValueList(&data);
  result.errorCode = result.Value("errorCode");
  // The body is parsed before the status is looked at: a SOAP fault usually comes with HTTP 500
  // and carries its UPnP code inside. IgdMap and IgdRemove choose their next step by that code.
  if (!result.errorCode.empty() || answer.status != 200) {
    result.reply.outcome = RouterOutcome::Refused;
    std::string words = result.errorCode.empty() ? "HTTP " + std::to_string(answer.status) : result.errorCode;
    const std::string description = result.Value("errorDescription");
    if (!description.empty()) words += " " + description;
    result.reply.reason = "router odmówił: " + RouterWords(words);
    return result;
  }
  result.reply.outcome = RouterOutcome::Done;
  return result;
}

// Tries one device's description: Done with router filled in.
RouterReply TryDescription(const std::string& url, const RouterLimits& limits, IgdRouter& router) {
  // Writes to router only after the last check, so a failure leaves the caller's value as it was.
  RouterReply reply;
  const HttpAnswer answer = HttpExchange(url, "GET", {}, {}, limits);
  if (answer.outcome != RouterOutcome::Done) {
    reply.outcome = answer.outcome;
    reply.reason = ExchangeReason(answer.outcome, limits, "opis urządzenia nie jest odpowiedzią HTTP");
    return reply;
  }
  // The failures from here to the end all mean that the device answered, but with nothing usable.
  reply.outcome = RouterOutcome::Garbage;
  if (answer.status != 200) {
    reply.reason = "router odpowiedział niezrozumiale (opis urządzenia: HTTP " + std::to_string(answer.status) + ")";
    return reply;
  }
  IGDdatas data{};
  parserootdesc(answer.body.data(), static_cast<int>(answer.body.size()), &data);
  // The description is parsed into zeroed fields, so an empty service type means that no WAN
  // connection service was found.
  if (data.first.servicetype[0] == '\0') {
    reply.reason = "router odpowiedział niezrozumiale (opis urządzenia bez usługi połączenia WAN)";
    return reply;
  }
  const std::string type = data.first.servicetype;
  if (!PlainServiceType(type) ||
      (type.find("WANIPConnection") == std::string::npos && type.find("WANPPPConnection") == std::string::npos)) {
    reply.reason = "router odpowiedział niezrozumiale (usługa „" + RouterWords(type) + "”)";
    return reply;
  }
  UPNPUrls urls{};
  // A control URL may be given relative to the description, so url is passed along to complete it.
  // The strings are allocated by the library and copied before FreeUPNPUrls releases them.
  GetUPNPUrls(&urls, &data, url.c_str(), 0);
  const std::string control = urls.controlURL != nullptr ? urls.controlURL : "";
  FreeUPNPUrls(&urls);
  HttpUrl parsed;
  // Only scratch space for inet_pton, large enough for both address families; just the success of
  // the conversion counts.
  in6_addr numeric{};
  // The host must be a numeric address, since HttpExchange looks up no names. Refusing it here
  // lets the reason quote the control address.
  if (!ParseHttpUrl(control, parsed) || (::inet_pton(AF_INET, parsed.host.c_str(), &numeric) != 1 &&
                                         ::inet_pton(AF_INET6, parsed.host.c_str(), &numeric) != 1)) {
    reply.reason = "router odpowiedział niezrozumiale (adres sterowania „" + RouterWords(control) + "”)";
    return reply;
  }
  router.controlUrl = control;
  router.serviceType = type;
  // This computer's end of the connection that just fetched the description, so an address on the
  // network shared with the router. IgdMap names it as the target of the forwarding.
  router.lanAddress = answer.localAddress;
  reply.outcome = RouterOutcome::Done;
  return reply;
}

// How telling a failure is: the most telling one is reported when several
// devices answered.
int Weight(RouterOutcome outcome) {
  // Only the order of the numbers matters. FindIgd replaces its best failure on a strictly greater
  // weight, so among equals the first device's reason stays.
  switch (outcome) {
    case RouterOutcome::Done: return 5;
    case RouterOutcome::Refused: return 4;
    case RouterOutcome::Oversize: return 3;
    case RouterOutcome::Garbage: return 2;
    case RouterOutcome::Silent: return 1;
    case RouterOutcome::NotFound: return 0;
  }
  return 0;
}

// An answer of NAT-PMP's form that is not the answer to the question.
constexpr int kWrongAnswer = -1000;

// What a failed NAT-PMP call (libnatpmp's code, or kWrongAnswer) tells the
// player, and how it counts.
RouterReply NatPmpFailure(int code, const RouterLimits& limits) {
  // The outcome chosen here also decides which reason the player sees: Map in router_port.cpp
  // passes on Refused and Garbage from NAT-PMP even when an IGD had answered badly, but prefers
  // the IGD's reason to a Silent one.
  RouterReply reply;
  switch (code) {
    case kWrongAnswer:
      reply.outcome = RouterOutcome::Garbage;
      reply.reason = "router odpowiedział niezrozumiale (NAT-PMP)";
      break;
    // NATPMP_TRYAGAIN arrives here when AwaitNatPmp runs out of time.
    case NATPMP_TRYAGAIN:
    case NATPMP_ERR_NOGATEWAYSUPPORT:
      reply.outcome = RouterOutcome::Silent;
      reply.reason = "router nie odpowiedział na NAT-PMP w ciągu " + Seconds(limits.natPmpMs);
      break;
    case NATPMP_ERR_CANNOTGETGATEWAY:
      reply.outcome = RouterOutcome::NotFound;
      reply.reason = "brak bramy domyślnej";
      break;
    case NATPMP_ERR_RECVFROM:
      reply.outcome = RouterOutcome::NotFound;
      reply.reason = "router nie obsługuje NAT-PMP";
      break;
    case NATPMP_ERR_UNSUPPORTEDVERSION:
    case NATPMP_ERR_UNSUPPORTEDOPCODE:
    case NATPMP_ERR_UNDEFINEDERROR:
    case NATPMP_ERR_NOTAUTHORIZED:
    case NATPMP_ERR_NETWORKFAILURE:
    case NATPMP_ERR_OUTOFRESOURCES:
      reply.outcome = RouterOutcome::Refused;
      reply.reason = "router odmówił (NAT-PMP): " + std::string(strnatpmperr(code));
      break;
    default:
      reply.outcome = RouterOutcome::Garbage;
      reply.reason = "NAT-PMP: " + std::string(strnatpmperr(code));
      break;
  }
  return reply;
}

// Waits for the answer to the pending request, retrying as NAT-PMP does,
// until the deadline.
int AwaitNatPmp(natpmp_t& n, natpmpresp_t& response, Clock::time_point deadline) {
  for (;;) {
    timeval tv{};
    // The time until the library wants to send the request again; it fails when no request is
    // pending.
    if (getnatpmprequesttimeout(&n, &tv) < 0) return NATPMP_ERR_NOPENDINGREQ;
    const long long retryMs = static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
    const int left = MsLeft(deadline);
    // Besides ending the wait, this keeps left at 1 or more, which the clamp below needs for valid
    // bounds.
    if (left == 0) return NATPMP_TRYAGAIN;
    // Sleeps until an answer, the next retry or the deadline, whichever is first: with a retry due
    // in 250 ms and 40 ms left it waits 40. A retry already due waits 1 ms. The result of poll
    // doesn't matter, as the call after it reads or resends by itself.
    pollfd p{n.s, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::clamp<long long>(retryMs, 1, left)));
    const int r = readnatpmpresponseorretry(&n, &response);
    // NATPMP_TRYAGAIN means no answer yet; anything else, good or bad, ends the wait.
    if (r != NATPMP_TRYAGAIN) return r;
  }
}

}  // namespace

std::string RouterWords(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (out.size() >= 80) break;
    out += (c >= ' ' && c < 0x7f) ? c : '?';
  }
  return out;
}

HttpAnswer HttpExchange(const std::string& url, const std::string& method, const std::string& soapAction,
                        const std::string& body, const RouterLimits& limits) {
  // One deadline for connecting, sending and receiving together, so a router that sends a byte now
  // and then can't stretch the exchange.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.exchangeMs);
  HttpAnswer answer;
  HttpUrl parsed;
  if (!ParseHttpUrl(url, parsed)) {
    answer.outcome = RouterOutcome::Garbage;
    return answer;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // Numeric host and port only: a name lookup could block well past the deadline.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(parsed.host.c_str(), parsed.port.c_str(), &hints, &found) != 0 || found == nullptr) {
    answer.outcome = RouterOutcome::Garbage;
    return answer;
  }
  // Non-blocking, so that connect, send and recv return at once and the waiting is done in
  // WaitFor, which knows the deadline.
  Socket socket(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int connected = socket.fd() < 0 ? -1 : ::connect(socket.fd(), found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  if (socket.fd() < 0) return answer;
  if (connected != 0) {
    if (errno != EINPROGRESS) return answer;
    if (!WaitFor(socket.fd(), POLLOUT, deadline)) {
      answer.outcome = RouterOutcome::Silent;
      return answer;
    }
    // The socket turns writable when the connection attempt has ended, well or badly; SO_ERROR
    // tells which.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return answer;
  }
  // Asked after connecting, when the system has chosen the local address for the route to this
  // router. On a computer with several networks that is the one the router can reach.
  sockaddr_storage local{};
  socklen_t localLength = sizeof local;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = local.ss_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&local)->sin_addr);
    if (::inet_ntop(local.ss_family, address, text, sizeof text) != nullptr) answer.localAddress = text;
  }

  // HTTP/1.0 with "Connection: close" asks the router to close after its answer, which marks the
  // end of a body without a length.
  std::string request = method + " " + parsed.path + " HTTP/1.0\r\nHost: " + parsed.authority + "\r\n";
  if (method == "POST") {
    request += "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: " + soapAction +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "Connection: close\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < request.size()) {
    if (!WaitFor(socket.fd(), POLLOUT, deadline)) {
      answer.outcome = RouterOutcome::Silent;
      return answer;
    }
    // MSG_NOSIGNAL turns a connection closed by the router into an error here; otherwise SIGPIPE
    // would by default end the whole process. Less than the full rest may be taken, hence the
    // loop.
    const ssize_t n = ::send(socket.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return answer;
    }
    sent += static_cast<std::size_t>(n);
  }

  std::string data;
  char buffer[4096];
  for (;;) {
    // Running out of time discards a partial answer too: the outcome is Silent even if some bytes
    // came.
    if (!WaitFor(socket.fd(), POLLIN, deadline)) {
      answer.outcome = RouterOutcome::Silent;
      return answer;
    }
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      if (data.empty()) return answer;
      break;  // a reset after the answer: what came is the answer
    }
    if (n == 0) break;
    // Checked before appending, so data never grows beyond answerBytes. The headers count towards
    // the limit as well as the body.
    if (data.size() + static_cast<std::size_t>(n) > limits.answerBytes) {
      answer.outcome = RouterOutcome::Oversize;
      return answer;
    }
    data.append(buffer, static_cast<std::size_t>(n));
    // A router that keeps the connection open after a whole answer.
    if (CompleteByLength(data)) break;
  }
  ParseAnswer(data, answer);
  return answer;
}

// With a description URL given, that one device is asked and no search is made. Otherwise it
// searches the network, asks the devices in turn and stops at the first usable one; if none is,
// the most telling failure is returned and router stays untouched.
RouterReply FindIgd(const std::string& descriptionUrl, const RouterLimits& limits, IgdRouter& router) {
  if (!descriptionUrl.empty()) return TryDescription(descriptionUrl, limits, router);
  int error = 0;
  UPNPDev* devices = upnpDiscover(limits.discoveryMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
  // Gateways first, in the order they answered; at most a few are asked.
  std::vector<std::string> urls;
  // Pass 0 takes the devices that announced themselves as gateways, pass 1 the others. One device
  // may answer the search several times, so a URL already listed is skipped.
  for (int pass = 0; pass < 2; ++pass) {
    for (const UPNPDev* d = devices; d != nullptr; d = d->pNext) {
      const bool gateway = d->st != nullptr && std::strstr(d->st, "InternetGatewayDevice") != nullptr;
      if (d->descURL != nullptr && gateway == (pass == 0) &&
          std::find(urls.begin(), urls.end(), d->descURL) == urls.end())
        urls.emplace_back(d->descURL);
    }
  }
  // The list may be freed only now, when the URLs have been copied. A search that found nothing
  // gives an empty list and falls through to the "not found" reason.
  freeUPNPDevlist(devices);
  // Each device can use up a full exchangeMs, so four of them bound the wait at four exchanges.
  if (urls.size() > 4) urls.resize(4);
  RouterReply best;
  best.reason = "nie znaleziono routera";
  for (const std::string& url : urls) {
    IgdRouter candidate;
    RouterReply reply = TryDescription(url, limits, candidate);
    if (reply.outcome == RouterOutcome::Done) {
      router = candidate;
      return reply;
    }
    // After a Silent device (1) a Garbage one (2) takes over as the reason; a second Garbage
    // changes nothing.
    if (Weight(reply.outcome) > Weight(best.outcome)) best = reply;
  }
  return best;
}

// Asks for the external address, then for the forwarding of the same port number outside and
// inside. Renew in router_port.cpp calls it again for a mapping already held. Up to three
// exchanges may run, each with its own time limit. A port the router won't give is reported as
// refused; no other number is tried.
RouterReply IgdMap(const IgdRouter& router, std::uint16_t port, std::uint32_t leaseSeconds,
                   const RouterLimits& limits) {
  const SoapAnswer external = Soap(router, "GetExternalIPAddress", {}, limits);
  if (external.reply.outcome != RouterOutcome::Done) return external.reply;
  RouterReply reply;
  const std::string address = external.Value("NewExternalIPAddress");
  in_addr parsed{};
  // Checked before anything is mapped, so an empty or malformed address leaves nothing behind at
  // the router.
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
    reply.outcome = RouterOutcome::Garbage;
    reply.reason = "router odpowiedział niezrozumiale (adres zewnętrzny „" + RouterWords(address) + "”)";
    return reply;
  }
  const std::string p = std::to_string(port);
  // Only the lease differs between the two attempts; a lease of 0 asks for a mapping without an
  // end.
  const auto add = [&](std::uint32_t lease) {
    return Soap(router, "AddPortMapping",
                "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + p +
                    "</NewExternalPort><NewProtocol>TCP</NewProtocol><NewInternalPort>" + p +
                    "</NewInternalPort><NewInternalClient>" + router.lanAddress +
                    "</NewInternalClient><NewEnabled>1</NewEnabled>"
                    "<NewPortMappingDescription>Tavik</NewPortMappingDescription><NewLeaseDuration>" +
                    std::to_string(lease) + "</NewLeaseDuration>",
                limits);
  };
  SoapAnswer added = add(leaseSeconds);
  // 725 OnlyPermanentLeasesSupported: an older router keeps the mapping
  // until it is removed.
  if (added.reply.outcome == RouterOutcome::Refused && added.errorCode == "725") added = add(0);
  if (added.reply.outcome != RouterOutcome::Done) return added.reply;
  reply.outcome = RouterOutcome::Done;
  reply.externalAddress = address;
  reply.externalPort = port;
  return reply;
}

// Here port is the external one. The router finds the entry by remote host, external port and
// protocol, so these three must match what IgdMap sent.
RouterReply IgdRemove(const IgdRouter& router, std::uint16_t port, const RouterLimits& limits) {
  const SoapAnswer removed = Soap(router, "DeletePortMapping",
                                  "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + std::to_string(port) +
                                      "</NewExternalPort><NewProtocol>TCP</NewProtocol>",
                                  limits);
  // 714 NoSuchEntryInArray: gone already (the lease ran out).
  if (removed.reply.outcome == RouterOutcome::Refused && removed.errorCode == "714") {
    RouterReply gone;
    gone.outcome = RouterOutcome::Done;
    return gone;
  }
  return removed.reply;
}

// A lease above 0 asks for the public address and then the mapping; a lease of 0 removes the
// mapping and returns no address. One deadline covers both questions.
RouterReply NatPmpMap(std::uint16_t port, std::uint32_t leaseSeconds, const RouterLimits& limits) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.natPmpMs);
  RouterReply reply;
  natpmp_t n{};
  // The two zeros leave it to the library to find the default gateway.
  int r = initnatpmp(&n, 0, 0);
  if (r < 0) return NatPmpFailure(r, limits);
  natpmpresp_t response{};
  std::string address;
  if (leaseSeconds > 0) {
    // From here on each step runs only while r is not negative, so the first failure falls through
    // to closenatpmp and is translated after it.
    r = sendpublicaddressrequest(&n);
    if (r >= 0) r = AwaitNatPmp(n, response, deadline);
    if (r >= 0) {
      char text[INET_ADDRSTRLEN] = {};
      // The type must be checked before pnu is read: it is a union, and another kind of answer
      // would be taken for an address.
      if (response.type == NATPMP_RESPTYPE_PUBLICADDRESS &&
          ::inet_ntop(AF_INET, &response.pnu.publicaddress.addr, text, sizeof text) != nullptr)
        address = text;
      else
        r = kWrongAnswer;
    }
  }
  if (r >= 0) {
    // A removal names no public port: the router drops what it gave.
    r = sendnewportmappingrequest(&n, NATPMP_PROTOCOL_TCP, port, leaseSeconds > 0 ? port : 0, leaseSeconds);
    if (r >= 0) r = AwaitNatPmp(n, response, deadline);
    if (r >= 0 && response.type != NATPMP_RESPTYPE_TCPPORTMAPPING) r = kWrongAnswer;
  }
  closenatpmp(&n);
  if (r < 0) return NatPmpFailure(r, limits);
  reply.outcome = RouterOutcome::Done;
  reply.externalAddress = address;
  // Read from the answer because the router may give a port other than the one asked for: a
  // request for 997 can come back as 40000, and callers from outside must then use 40000.
  reply.externalPort = response.pnu.newportmapping.mappedpublicport;
  return reply;
}

}  // namespace tavik
