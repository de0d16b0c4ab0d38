/*
 * Checks the 32-byte header of an archive file in both directions. Encoding is compared byte by
 * byte with a fixed layout: the date in bytes 0 to 7, the address length in 8, the address in 9 to
 * 23, then colour, board size and six zero bytes. Decoding is checked by round trips and on
 * buffers that are too long, too short or carry a false length. A change to the layout breaks
 * these tests first, and files already saved with it.
 */
#include "archive/header.h"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ArchiveHeader h;
    h.StartedAt = 46374.5;  // 0x40E6A4D000000000
    h.OpponentAddress = c.address;
    h.LocalColour = 1;
    h.BoardSize = 13;
    const HeaderBytes b = EncodeHeader(h);

    const std::uint8_t dateBytes[8] = {0x00, 0x00, 0x00, 0x00, 0xD0, 0xA4, 0xE6, 0x40};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], dateBytes[i]) << "byte " << i;
    EXPECT_EQ(b[8], c.stored.size());
    // Unused address bytes must be zero: "10.0.0.1234" has 11 characters and fills bytes 9 to 19,
    // so 20 to 23 hold 0.
    for (std::size_t i = 0; i < 15; ++i) {
      const std::uint8_t want = i < c.stored.size() ? static_cast<std::uint8_t>(c.stored[i]) : 0;
      EXPECT_EQ(b[9 + i], want) << "address byte " << i;
    }
    EXPECT_EQ(b[24], 1);
    EXPECT_EQ(b[25], 13);
    for (int i = 26; i < 32; ++i) EXPECT_EQ(b[i], 0) << "reserved byte " << i;
  }
}

TEST(HeaderTest, DoubleIsStoredAsItsLittleEndianBits) {
  for (double d : {0.0, 2.0, 36526.0, 45121.573266782405, -1.25}) {
    ArchiveHeader h;
    h.StartedAt = d;
    const HeaderBytes b = EncodeHeader(h);
    // Shifting the bits gives the expected bytes whatever the machine's own byte order. For 2.0
    // the bits are 0x4000000000000000, so byte 7 is 0x40 and the others are 0.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(b[i], static_cast<std::uint8_t>(bits >> (8 * i))) << d << " byte " << i;
  }
}

TEST(HeaderTest, DecodeGivesBackWhatWasEncoded) {
  const std::vector<ArchiveHeader> cases = {
      {0.0, "", 0, 9},
      {45121.573266782405, "127.0.0.1", 1, 19},
      {36526.0, "\xB3\xF3\xBF" "ko.example", 0, 13},  // Windows-1250 letters
      {46374.5, "255.255.255.255", 1, 9},
  };
  for (const ArchiveHeader& h : cases) {
    const HeaderBytes b = EncodeHeader(h);
    const std::optional<ArchiveHeader> back = DecodeHeader(b.data(), b.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, h) << h.OpponentAddress;
  }
}

TEST(HeaderTest, DecodeReadsOnlyTheFirst32Bytes) {
  // The 0xEE filler stands where positions would follow; any of it read as header would spoil the
  // comparison.
  std::vector<std::uint8_t> file(132, 0xEE);
  const HeaderBytes b = EncodeHeader({2.0, "1.2.3.4", 1, 19});
  std::memcpy(file.data(), b.data(), b.size());
  const std::optional<ArchiveHeader> h = DecodeHeader(file.data(), file.size());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, (ArchiveHeader{2.0, "1.2.3.4", 1, 19}));
}

TEST(HeaderTest, ShortBufferIsRefused) {
  const HeaderBytes b = EncodeHeader({2.0, "1.2.3.4", 0, 9});
  for (std::size_t size : {0u, 1u, 8u, 31u}) EXPECT_FALSE(DecodeHeader(b.data(), size)) << size;
  // A null pointer is refused even when the size given with it would be enough.
  EXPECT_FALSE(DecodeHeader(nullptr, 32));
}

TEST(HeaderTest, OversizedLengthStaysInsideTheField) {
  // Exactly 32 bytes on the heap, so reading past the field would be caught.
  std::vector<std::uint8_t> b(32, 0);
  // The field has room for 15 characters, so 200 must be read as 15: bytes 9 to 23, here "a" to
  // "o". Colour and board size behind it still decode as usual.
  b[8] = 200;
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
