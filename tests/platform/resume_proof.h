#pragma once
// The ~PROOF record of a copy that was on the link a held game broke on,
// made here from the protocol's description and not from the program's
// code: HMAC-SHA-256 keyed by the broken link's two nonces (the smaller
// first, each as 8 bytes, most significant first) over the text "tavik
// resume2 proof", the prover's role on the new link ('W' for the side that
// waits, 'C' for the one that calls), the prover's nonce on the new link
// and then the other side's.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt_mac.h"

namespace tavik::test {

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// "<word> <64 hex digits>": the record of an HMAC-SHA-256 proof.
inline std::string ProofRecord(const std::string& word, const std::vector<std::uint8_t>& key,
                               const std::vector<std::uint8_t>& message) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = word + " ";
  for (const std::uint8_t b : QtMessageAuthenticator().HmacSha256(key, message)) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

inline std::string ResumeProof(std::uint64_t oldA, std::uint64_t oldB, bool proverWaits, std::uint64_t proverNonce,
                               std::uint64_t otherNonce) {
  std::vector<std::uint8_t> key, message;
  PutBigEndian(key, std::min(oldA, oldB));
  PutBigEndian(key, std::max(oldA, oldB));
  const std::string label = "tavik resume2 proof";
  message.assign(label.begin(), label.end());
  message.push_back(proverWaits ? 'W' : 'C');
  PutBigEndian(message, proverNonce);
  PutBigEndian(message, otherNonce);
  return ProofRecord("~PROOF", key, message);
}

}  // namespace tavik::test
