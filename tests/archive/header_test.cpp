/*
 * Checks the 32-byte archive header from both sides: which byte EncodeHeader puts at each offset,
 * and what DecodeHeader makes of good, odd and short buffers. The layout pinned here is the start
 * time in bytes 0 to 7, the address length in 8, the address in 9 to 23, the local colour in 24,
 * the board size in 25 and the reserved bytes from 26. Some tests compare with literal bytes,
 * because a round trip alone would still pass if both functions moved a field in the same way. The
 * tests share no state and can run in any order.
 */
#include "archive/header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tavik {
namespace {

TEST(HeaderTest, BytesAtEveryOffset) {
  struct Case {
    std::string address;
    std::string stored;  // what the field holds
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"10.0.0.1234", "10.0.0.1234"},
      {"192.168.100.200", "192.168.100.200"},
      {"192.168.100.200:9970", "192.168.100.200"},  // 20 cut to 15
      // IPv6 peers in the short form the program shows: the first 15 bytes,
      // and nothing past the field's end.
      {"::1", "::1"},
      {"2001:db8::5", "2001:db8::5"},
      {"2001:db8:1234::5", "2001:db8:1234::"},
      {"2001:db8:85a3:1234:5678:8a2e:370:7334", "2001:db8:85a3:1"},
      {"fe80::1ff:fe23:4567:890a%eth0", "fe80::1ff:fe23:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ArchiveHeader h;
    h.StartedAt = 46374.5;  // 0x40E6A4D000000000
    h.OpponentAddress = c.address;
    h.LocalColour = 1;
    h.BoardSize = 13;
    const HeaderBytes b = EncodeHeader(h);

    // The hex value above with its lowest byte first, written out by hand so that the expectation
    // does not depend on the host's byte order.
    const std::uint8_t dateBytes[8] = {0x00, 0x00, 0x00, 0x00, 0xD0, 0xA4, 0xE6, 0x40};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], dateBytes[i]) << "byte " << i;
    // The length byte counts what is stored, not what was given: the 20-byte address with a port
    // gives 15 here.
    EXPECT_EQ(b[8], c.stored.size());
    for (std::size_t i = 0; i < 15; ++i) {
      // The rest of the field must be zero: "::1" fills bytes 9 to 11, so 12 to 23 are expected as
      // 0.
      const std::uint8_t want = i < c.stored.size() ? static_cast<std::uint8_t>(c.stored[i]) : 0;
      EXPECT_EQ(b[9 + i], want) << "address byte " << i;
    }
    EXPECT_EQ(b[24], 1);
    EXPECT_EQ(b[25], 13);
    for (int i = 26; i < 32; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
    const std::optional<ArchiveHeader> back = DecodeHeader(b.data(), b.size());
    ASSERT_TRUE(back.has_value());
    // Only the address is compared, against its cut form, since a header with a longer address
    // does not come back equal to the one encoded.
    EXPECT_EQ(back->OpponentAddress, c.stored);
  }
}

// The result bytes of every kind of header, and that they come back.
TEST(HeaderTest, ResultLiesInBytes26And27) {
  const struct {
    std::optional<Colour> resigned;
    std::uint8_t byte26, byte27;
  } cases[] = {
      {std::nullopt, 0, 0},
      {Colour::Black, 'R', 'W'},  // black resigned: white won
      {Colour::White, 'R', 'B'},  // white resigned: black won
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resigned ? static_cast<int>(ColourByte(*c.resigned)) : -1);
    // Filled by position, so this and the other braced headers depend on the order in which
    // ArchiveHeader declares its fields.
    ArchiveHeader h{46374.5, "10.0.0.1", 1, 13, c.resigned};
    const HeaderBytes b = EncodeHeader(h);
    EXPECT_EQ(b[kResultOffset], c.byte26);
    EXPECT_EQ(b[kResultOffset + 1], c.byte27);
    for (int i = 28; i < 32; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
    // Nothing else moves for a result.
    h.ResignedColour.reset();
    // b was encoded before the reset, so the two buffers differ only in the result, and bytes 0 to
    // 25 must match.
    const HeaderBytes without = EncodeHeader(h);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + kResultOffset, without.begin()));
    const std::optional<ArchiveHeader> back = DecodeHeader(b.data(), b.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ResignedColour, c.resigned);
    if (c.resigned) {
      const std::array<std::uint8_t, 2> result = ResultBytes(*c.resigned);
      EXPECT_EQ(result[0], c.byte26);
      EXPECT_EQ(result[1], c.byte27);
    }
  }
}

// Only 'R' and a winner's letter followed by zeros are a result; anything
// else in the reserved bytes is read as none, the rest of the header as ever.
TEST(HeaderTest, ReservedBytesOtherThanAResultReadAsNone) {
  const struct {
    const char* what;
    std::array<std::uint8_t, 6> reserved;  // bytes 26..31
    std::optional<Colour> resigned;
  } cases[] = {
      {"zeros, as every other copy writes", {0, 0, 0, 0, 0, 0}, std::nullopt},
      {"black won", {'R', 'B', 0, 0, 0, 0}, Colour::White},
      {"white won", {'R', 'W', 0, 0, 0, 0}, Colour::Black},
      {"no winner", {'R', 0, 0, 0, 0, 0}, std::nullopt},
      {"a winner without R", {0, 'B', 0, 0, 0, 0}, std::nullopt},
      {"lower case", {'r', 'w', 0, 0, 0, 0}, std::nullopt},
      {"another letter", {'R', 'X', 0, 0, 0, 0}, std::nullopt},
      {"the letters swapped", {'B', 'R', 0, 0, 0, 0}, std::nullopt},
      {"a result with more after it", {'R', 'B', 0, 0, 0, 1}, std::nullopt},
      {"garbage", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA}, std::nullopt},
      {"garbage after zeros", {0, 0, 0x52, 0x42, 0, 0}, std::nullopt},
  };
  // With no resigned colour given, this encodes to zeros from byte 26 on, and each row then
  // overwrites all six of them.
  const ArchiveHeader plain{46374.5, "127.0.0.1", 0, 19};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderBytes b = EncodeHeader(plain);
    std::copy(c.reserved.begin(), c.reserved.end(), b.begin() + kResultOffset);
    const std::optional<ArchiveHeader> h = DecodeHeader(b.data(), b.size());
    ASSERT_TRUE(h.has_value());
    // Comparing whole headers also shows that odd reserved bytes neither disturb the other fields
    // nor get the header refused.
    ArchiveHeader want = plain;
    want.ResignedColour = c.resigned;
    EXPECT_EQ(*h, want);
  }
}

TEST(HeaderTest, DoubleIsStoredAsItsLittleEndianBits) {
  // The fractional date fills low bytes that the round values leave at zero, and -1.25 sets the
  // sign bit, which lies in byte 7.
  for (double d : {0.0, 2.0, 36526.0, 45121.573266782405, -1.25}) {
    ArchiveHeader h;
    h.StartedAt = d;
    const HeaderBytes b = EncodeHeader(h);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(b[i], static_cast<std::uint8_t>(bits >> (8 * i))) << d << " byte " << i;
  }
}

TEST(HeaderTest, DecodeGivesBackWhatWasEncoded) {
  // Each address fits in 15 bytes; a longer one would be cut and fail the equality below.
  const std::vector<ArchiveHeader> cases = {
      {0.0, "", 0, 9},
      {45121.573266782405, "127.0.0.1", 1, 19},
      {36526.0, "\xB3\xF3\xBF" "ko.example", 0, 13},  // Windows-1250 letters
      {46374.5, "255.255.255.255", 1, 9},
      {46374.5, "10.0.0.2", 0, 19, Colour::Black},
      {46374.5, "10.0.0.2", 1, 13, Colour::White},
  };
  for (const ArchiveHeader& h : cases) {
    const HeaderBytes b = EncodeHeader(h);
    const std::optional<ArchiveHeader> back = DecodeHeader(b.data(), b.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, h) << h.OpponentAddress;
  }
}

TEST(HeaderTest, DecodeReadsOnlyTheFirst32Bytes) {
  // Room for a header and one 100-byte position, with a non-zero filler so that bytes read from
  // beyond the header would show.
  std::vector<std::uint8_t> file(132, 0xEE);
  const HeaderBytes b = EncodeHeader({2.0, "1.2.3.4", 1, 19});
  std::memcpy(file.data(), b.data(), b.size());
  const std::optional<ArchiveHeader> h = DecodeHeader(file.data(), file.size());
  ASSERT_TRUE(h.has_value());
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(*h, (ArchiveHeader{2.0, "1.2.3.4", 1, 19}));
}

TEST(HeaderTest, ShortBufferIsRefused) {
  const HeaderBytes b = EncodeHeader({2.0, "1.2.3.4", 0, 9});
  // 31 is the edge case, one byte short of a header.
  for (std::size_t size : {0u, 1u, 8u, 31u}) EXPECT_FALSE(DecodeHeader(b.data(), size)) << size;
  EXPECT_FALSE(DecodeHeader(nullptr, 32));
}

TEST(HeaderTest, OversizedLengthStaysInsideTheField) {
  // Exactly 32 bytes on the heap, so reading past the field would be caught.
  std::vector<std::uint8_t> b(32, 0);
  // More than both the 15-byte field and the whole buffer, so the length has to be limited before
  // the address is copied.
  b[8] = 200;
  // Gives 'a' at byte 9 through 'o' at byte 23, which fills the field exactly.
  for (int i = 9; i < 24; ++i) b[i] = static_cast<std::uint8_t>('a' + i - 9);
  b[24] = 1;
  b[25] = 19;
  const std::optional<ArchiveHeader> h = DecodeHeader(b.data(), b.size());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->OpponentAddress, "abcdefghijklmno");
  EXPECT_EQ(h->LocalColour, 1);
  EXPECT_EQ(h->BoardSize, 19);
}

}  // namespace
}  // namespace tavik
