#pragma once
// The ~INVITE record of a caller that knows the invite code, made here from
// the protocol's description and not from the program's code: HMAC-SHA-256
// keyed by the code's ASCII bytes over the text "tavik invite proof", the
// caller's nonce and then the waiting side's (8 bytes each, most
// significant first), as 64 hexadecimal digits.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt_mac.h"

namespace tavik::test {

inline std::string InviteProofText(const std::string& code, std::uint64_t callerNonce, std::uint64_t waiterNonce) {
  std::vector<std::uint8_t> key(code.begin(), code.end());
  const std::string label = "tavik invite proof";
  std::vector<std::uint8_t> message(label.begin(), label.end());
  for (std::uint64_t nonce : {callerNonce, waiterNonce})
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<std::uint8_t>(nonce >> shift));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "~INVITE ";
  for (const std::uint8_t b : QtMessageAuthenticator().HmacSha256(key, message)) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace tavik::test
