/*
 * Puts the digest behind the MessageAuthenticator interface, whose callers pass plain byte vectors
 * and see no Qt type.
 */
#pragma once
// HMAC-SHA-256 over Qt's QMessageAuthenticationCode.

#include "net/ports.h"

namespace tavik {

class QtMessageAuthenticator : public MessageAuthenticator {
 public:
  MacDigest HmacSha256(const std::vector<std::uint8_t>& key,
                       const std::vector<std::uint8_t>& message) const override;
};

}  // namespace tavik
