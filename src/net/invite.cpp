/*
 * Splits a typed address into host, port and invite code, and computes and compares the keyed
 * digest that proves the code is known. The functions share no state. The parser normalizes the
 * code it finds, so that codes typed in different ways give the same key bytes and hence the same
 * proof.
 */
#include "net/invite.h"

#include <cstring>
#include <vector>

namespace tavik {
namespace {

constexpr char kInviteLabel[] = "tavik invite proof";
constexpr std::size_t kLongestTypedCode = 64;

void AppendBigEndian(std::vector<std::uint8_t>& to, std::uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) to.push_back(static_cast<std::uint8_t>(value >> shift));
}

// strchr also finds the terminating zero of the alphabet, so a zero character must be ruled out
// first.
bool InAlphabet(char c) { return c != '\0' && std::strchr(kInviteAlphabet, c) != nullptr; }

// At most five digits keep value at or below 99999, so it can't overflow before the range check.
// "00997" gives 997; "0" and "65536" give none.
std::optional<std::uint16_t> PortOf(const std::string& digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string InviteCodeFrom(const std::array<std::uint8_t, kInviteCodeLength>& random) {
  std::string code;
  // 256 is a multiple of 32, so the remainder favours no letter: byte 37 gives index 5, "F".
  for (std::uint8_t byte : random) code.push_back(kInviteAlphabet[byte % 32]);
  return code;
}

// "k7qh-3mzp" gives "K7QH3MZP". The length limit counts the spaces and dashes too.
std::string NormalizeInviteCode(const std::string& typed) {
  if (typed.size() > kLongestTypedCode) return {};
  std::string code;
  for (char c : typed) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!InAlphabet(c)) return {};
    code.push_back(c);
  }
  return code;
}

TypedAddress ParseTypedAddress(const std::string& typed) {
  TypedAddress out;
  std::string rest = typed;
  // No host name, IPv4 or IPv6 address holds "#": what follows the last is
  // the code.
  if (const auto hash = rest.rfind('#'); hash != std::string::npos) {
    out.code = NormalizeInviteCode(Trimmed(rest.substr(hash + 1)));
    rest.erase(hash);
  }
  rest = Trimmed(rest);
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) {
      out.host = rest;  // left for the resolver to refuse
      return out;
    }
    // "[::1]:997": close is 4, so the host is the 3 characters "::1" and ":997" is left for the
    // port.
    out.host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (after.empty()) return out;
    if (after.front() != ':') {
      out.host = rest;
      return out;
    }
    out.port = PortOf(after.substr(1));
    out.valid = out.port.has_value();
    return out;
  }
  const auto colon = rest.find(':');
  // Two colons or more: a bare IPv6 address, which has no room for a port.
  if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos) {
    out.host = rest;
    return out;
  }
  out.host = rest.substr(0, colon);
  // "name:" fails here, since a colon must be followed by a port; without the colon the port is
  // merely none.
  out.port = PortOf(rest.substr(colon + 1));
  out.valid = out.port.has_value();
  return out;
}

MacDigest InviteProof(const MessageAuthenticator& mac, const std::string& code, std::uint64_t callerNonce,
                      std::uint64_t waiterNonce) {
  const std::vector<std::uint8_t> key(code.begin(), code.end());
  // The label goes in without its terminating zero: 18 bytes, 34 with both nonces. Both sides must
  // pass the caller's nonce first, or their digests differ.
  std::vector<std::uint8_t> message(kInviteLabel, kInviteLabel + sizeof kInviteLabel - 1);
  AppendBigEndian(message, callerNonce);
  AppendBigEndian(message, waiterNonce);
  return mac.HmacSha256(key, message);
}

bool SameDigest(const MacDigest& a, const MacDigest& b) {
  std::uint8_t differ = 0;
  // Gathers the differing bits of every byte, with no early exit.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace tavik
