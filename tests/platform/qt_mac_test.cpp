// The HMAC-SHA-256 of the resume proof against the test vectors of RFC 4231.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt_mac.h"

namespace tavik {
namespace {

// Known-answer checks: each table row holds a key, a message and the expected MAC, and one loop
// computes the MAC, spells it in hex and compares the text, so a mismatch shows both digests
// readably. FromHex and FromText build the input bytes, ToHex converts the result. One const
// authenticator serves every row.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // Whole pairs only: "0102" gives two bytes, an odd last digit is dropped, and an empty string
  // gives none, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}
// The terminating zero of a literal stays out; as an extra message byte it would change the MAC.
std::vector<std::uint8_t> FromText(const std::string& text) { return {text.begin(), text.end()}; }

std::string ToHex(const MacDigest& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (const std::uint8_t b : d) {
    // High half first, so 0xb0 becomes "b0"; the digits are lowercase because the comparison is
    // exact.
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

TEST(QtMessageAuthenticator, GivesTheHmacSha256OfRfc4231) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> message;
    const char* mac;
  };
  // The numbers are the RFC's; its case 5 expects a MAC cut to 128 bits, while ToHex spells the
  // whole digest.
  const Case cases[] = {
      {"1: a 20-byte key", std::vector<std::uint8_t>(20, 0x0b), FromText("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2: a key shorter than the digest", FromText("Jefe"), FromText("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3: 50 bytes of 0xdd", std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4: a 25-byte key",
       FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<std::uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"6: a key longer than the block", std::vector<std::uint8_t>(131, 0xaa),
       FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7: a long key and a long message", std::vector<std::uint8_t>(131, 0xaa),
       FromText("This is a test using a larger than block-size key and a larger than block-size data. The key "
                "needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  const QtMessageAuthenticator mac;
  // EXPECT lets the remaining rows run after a mismatch, and c.what names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(ToHex(mac.HmacSha256(c.key, c.message)), c.mac) << c.what;
  // An empty key and message, which a proof never has, still give the
  // digest of the definition (the key padded with zeros).
  EXPECT_EQ(ToHex(mac.HmacSha256({}, {})), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

}  // namespace
}  // namespace tavik
