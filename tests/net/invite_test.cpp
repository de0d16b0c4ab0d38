// The invite code's parts that only compute: the code, how the player's
// typing of it is read, and the address typed before it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/invite.h"

namespace tavik {
namespace {

TEST(ParseTypedAddress, TakesThePortAndTheCodeOffTheHost) {
  struct Case {
    std::string typed, host;
    std::optional<std::uint16_t> port;
    std::string code;
    bool valid = true;
  };
  const std::vector<Case> cases = {
      {"10.0.0.5", "10.0.0.5", std::nullopt, ""},
      {"  serwer.example  ", "serwer.example", std::nullopt, ""},
      {"10.0.0.5:5997", "10.0.0.5", 5997, ""},
      {"11.22.33.1:997#K7QH3MZP", "11.22.33.1", 997, "K7QH3MZP"},
      {"serwer.example#k7qh-3mzp", "serwer.example", std::nullopt, "K7QH3MZP"},
      {"[::1]", "::1", std::nullopt, ""},
      {"[2001:db8::5]:997#K7QH3MZP", "2001:db8::5", 997, "K7QH3MZP"},
      {"::1", "::1", std::nullopt, ""},
      {"2001:db8::5#K7QH3MZP", "2001:db8::5", std::nullopt, "K7QH3MZP"},
      {"fe80::1%eth0", "fe80::1%eth0", std::nullopt, ""},
      {"10.0.0.5#", "10.0.0.5", std::nullopt, ""},
      // A code with a letter no code has (O, I, 0, 1) is no code: the
      // waiting side then says one is wanted.
      {"10.0.0.5#K7QH3MZO", "10.0.0.5", std::nullopt, ""},
      {"10.0.0.5:0", "10.0.0.5", std::nullopt, "", false},
      {"10.0.0.5:65536", "10.0.0.5", std::nullopt, "", false},
      {"10.0.0.5:99x", "10.0.0.5", std::nullopt, "", false},
      {"[::1]:", "::1", std::nullopt, "", false},
      {"[::1", "[::1", std::nullopt, ""},
      {"", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedAddress t = ParseTypedAddress(c.typed);
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.code, c.code);
    EXPECT_EQ(t.valid, c.valid);
  }
}

TEST(InviteCode, IsMadeOfTheUnambiguousAlphabetEvenly) {
  // Each byte picks by its low five bits: 0 is "A", 31 is "9", 32 "A" again.
  EXPECT_EQ(InviteCodeFrom({0, 31, 32, 8, 14, 255, 24, 23}), "A9AJQ92Z");
  EXPECT_EQ(std::string(kInviteAlphabet).size(), 32u);
  for (char c : std::string("IO01")) EXPECT_EQ(std::string(kInviteAlphabet).find(c), std::string::npos);
  EXPECT_EQ(NormalizeInviteCode(" k7qh 3mzp "), "K7QH3MZP");
  EXPECT_EQ(NormalizeInviteCode("K7QH-3MZP"), "K7QH3MZP");
  EXPECT_EQ(NormalizeInviteCode("K7QH3MZ!"), "");
  EXPECT_EQ(NormalizeInviteCode(std::string(65, 'A')), "");
}

TEST(InviteCode, DigestsCompareWhole) {
  MacDigest a{}, b{};
  EXPECT_TRUE(SameDigest(a, b));
  b[31] = 1;
  EXPECT_FALSE(SameDigest(a, b));
  b[31] = 0;
  b[0] = 0x80;
  EXPECT_FALSE(SameDigest(a, b));
}

}  // namespace
}  // namespace tavik
