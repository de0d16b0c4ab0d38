#pragma once
// The invite code: a secret that the waiting side's player gives a friend
// with the address ("11.22.33.1:997#K7QH3MZP"), so that of everyone who finds
// the open port only that friend gets a game. The code never travels: the
// caller proves it knows it with a keyed hash over both nonces of the link,
// and the waiting side takes nothing of the game before that proof holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "net/ports.h"

namespace tavik {

// Letters and digits that cannot be taken for one another when read out or
// typed: no I, O, 0 or 1. 32 of them, so each random byte gives one with
// the same chance for every one.
inline constexpr char kInviteAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kInviteCodeLength = 8;

// A code from kInviteCodeLength random bytes.
std::string InviteCodeFrom(const std::array<std::uint8_t, kInviteCodeLength>& random);

// The code as typed, in capitals, without spaces and dashes; empty when it
// holds anything outside the alphabet's letters and digits once so
// written, or is longer than a code may be (64 characters).
std::string NormalizeInviteCode(const std::string& typed);

// What the player typed into "Połącz z...": a host name or an address,
// IPv6 also in brackets, optionally ":port" after a name, an IPv4 address or
// a bracketed IPv6 one, optionally "#" and the invite code at the end.
struct TypedAddress {
  std::string host;                  // without brackets
  std::optional<std::uint16_t> port;  // none: the usual port
  std::string code;                  // normalized; empty for none
  bool valid = true;                 // false: a port that is no port 1 to 65535
};
TypedAddress ParseTypedAddress(const std::string& typed);

// The caller's proof: HMAC-SHA-256 keyed by the code's bytes, over the
// label "tavik invite proof", the caller's nonce and the waiting side's
// (8 bytes each, most significant first).
MacDigest InviteProof(const MessageAuthenticator& mac, const std::string& code, std::uint64_t callerNonce,
                      std::uint64_t waiterNonce);

// Compares two digests in time that does not depend on where they differ.
bool SameDigest(const MacDigest& a, const MacDigest& b);

}  // namespace tavik
