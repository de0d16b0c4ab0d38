#pragma once
// The ~INVITE record of a caller that knows the invite code, made here from
// the protocol's description and not from the program's code: HMAC-SHA-256
// keyed by the code's ASCII bytes over the text "tavik invite proof", the
// caller's nonce and then the waiting side's (8 bytes each, most
// significant first), as 64 hexadecimal digits.

#include <cstdint>
#include <string>
#include <vector>

#include "resume_proof.h"

namespace tavik::test {

inline std::string InviteProofText(const std::string& code, std::uint64_t callerNonce, std::uint64_t waiterNonce) {
  const std::vector<std::uint8_t> key(code.begin(), code.end());
  const std::string label = "tavik invite proof";
  std::vector<std::uint8_t> message(label.begin(), label.end());
  PutBigEndian(message, callerNonce);
  PutBigEndian(message, waiterNonce);
  return ProofRecord("~INVITE", key, message);
}

}  // namespace tavik::test
