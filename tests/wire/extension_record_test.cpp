// The extension records' texts: what each one reads as, and that whatever
// else arrives is no record at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire/codec.h"
#include "wire/messages.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

// A record of the extensions, not a "~" text that is none.
bool IsExtensionRecord(const Message& m) { return IsExtension(m) && !std::holds_alternative<BadExtension>(m); }

// Set bytes at both ends and one between, zeros elsewhere, so lost, shifted or exchanged bytes
// show.
PositionSnapshot SomePosition() {
  PositionSnapshot p{};
  p[0] = 0x01;
  p[10] = 0x24;
  p[99] = 0xff;
  return p;
}

TEST(ExtensionRecord, EachRecordReadsBackFromItsText) {
  // Counts are written in decimal without padding, ids and checksums as sixteen hexadecimal
  // digits: 0xff becomes 00000000000000ff. A proof is 64 digits, its unset bytes zero: six bytes
  // given make 12 digits and 52 zeros follow. In ~UNDO+ and ~UNDO- the sign carries the taken
  // flag.
  const std::vector<std::pair<Message, std::string>> rows = {
      {Resign{.game = 3, .count = 41}, "~RESIGN 3 41"},
      {Resign{.game = 0, .count = 0}, "~RESIGN 0 0"},
      {TakeBackAsk{.count = 17}, "~UNDO 17"},
      {TakeBackAnswer{.count = 1, .taken = true}, "~UNDO+ 1"},
      {TakeBackAnswer{.count = 100000, .taken = false}, "~UNDO- 100000"},
      {Held{}, "~HELD"},
      {Held{HeldGame{.id = 0x0123456789abcdefULL, .colour = Colour::White, .size = 13, .count = 42,
                     .checksum = 0xfedcba9876543210ULL}},
       "~HELD 0123456789abcdef 1 13 42 fedcba9876543210"},
      {ResumeAsk{.id = 0xffULL, .count = 0}, "~RESUME 00000000000000ff 0"},
      {ResumeYes{.count = 301}, "~RESUME+ 301"},
      {ResumeNo{}, "~RESUME-"},
      {Proof{.proof = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff}}, "~PROOF 00017f80feff" + std::string(52, '0')},
      {Invite{.proof = {0xab, 0xcd}}, "~INVITE abcd" + std::string(60, '0')},
      {InviteNo{}, "~INVITE-"},
      {Fast{.count = 300}, "~FAST 300"},
      {Ack{.count = 300, .checksum = 0xa5ULL}, "~ACK 300 00000000000000a5"},
      // A later version's announcement writes back with its own version.
      {Announcement{.version = 7,
                    .nonce = 0xdeadbeefULL,
                    .features = static_cast<FeatureSet>(Feature::Resign) | static_cast<FeatureSet>(Feature::FastRestore)},
       "~TAVIK 7 00000000deadbeef resign fastrestore"},
  };
  for (const auto& [record, text] : rows) {
    SCOPED_TRACE(text);
    // Both directions are checked against the same literal text, so a mistake made alike in
    // writing and reading does not cancel out.
    EXPECT_EQ(WriteRecord(record), text);
    // Every field of the record, and its kind, read back.
    EXPECT_EQ(ParseRecord(text), record);
  }
}

TEST(ExtensionRecord, AnEntryCarriesItsPositionAsHexadecimalAndFitsARecord) {
  // 99999 is the highest index that is read; the rows of refused texts below hold 100000.
  const Entry entry{.index = 99999, .position = SomePosition()};
  const std::string text = WriteRecord(entry);
  // Six characters of "~ENTRY", a space, five digits and a space make 13, so the position starts
  // at offset 13.
  EXPECT_EQ(text.substr(0, 13), "~ENTRY 99999 ");
  // Byte 0 is 01 and byte 1 is 00: the high digit of a byte comes first, and the bytes follow in
  // order.
  EXPECT_EQ(text.substr(13, 4), "0100");
  EXPECT_EQ(text.substr(text.size() - 2), "ff");
  // Here 13 + 200 = 213 characters, with the longest index there is.
  EXPECT_LE(text.size(), kMaxRecordText);
  const Message message = ParseRecord(text);
  // Points into message, which is therefore a named local; a pointer into a temporary would
  // dangle.
  const auto* parsed = std::get_if<Entry>(&message);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->position, SomePosition());
  EXPECT_EQ(parsed->index, 99999u);
  // Upper-case digits read the same.
  std::string upper = text;
  // Only the letters a to f are raised, so the digits keep their values.
  for (char& c : upper)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  upper.replace(1, 5, "ENTRY");
  const Message upperParsed = ParseRecord(upper);
  ASSERT_TRUE(std::holds_alternative<Entry>(upperParsed));
  EXPECT_EQ(std::get<Entry>(upperParsed).position, SomePosition());
}

TEST(ExtensionRecord, TheAnnouncementNamesTheProtocolItsVersionAndTheFeatures) {
  // The version is left out here, and its default is written as 1.
  const std::string text = WriteRecord(Announcement{.nonce = 0x00000000deadbeefULL, .features = kAllFeatures});
  EXPECT_EQ(text, "~TAVIK 1 00000000deadbeef resign takeback resume2 fastrestore");
  // The length of the text becomes the first byte of its record. This text has 61 characters and
  // '.' is 46; a feature name added or removed changes the length, so this is checked again here.
  EXPECT_NE(static_cast<unsigned char>(text.size()), '.');  // never mistaken for a transfer's "."
  const Message message = ParseRecord(text);
  ASSERT_TRUE(std::holds_alternative<Announcement>(message));
  const auto* parsed = &std::get<Announcement>(message);
  EXPECT_EQ(parsed->version, 1u);
  EXPECT_EQ(parsed->nonce, 0xdeadbeefULL);
  EXPECT_EQ(parsed->features, kAllFeatures);

  struct Row {
    std::string text;
    // The features expected after unknown names are dropped. A name given twice counts once, and
    // "resume" does not stand for "resume2": names match as whole words.
    FeatureSet features;
    std::uint32_t version;
  };
  const std::vector<Row> rows = {
      {"~TAVIK 1 0000000000000001", 0, 1},
      {"~TAVIK 1 0000000000000001 resign", static_cast<FeatureSet>(Feature::Resign), 1},
      // Unknown features are passed over; a later version is read the same way.
      {"~TAVIK 7 0000000000000001 chess takeback clocks", static_cast<FeatureSet>(Feature::TakeBack), 7},
      {"~TAVIK 2 0000000000000001 fastrestore fastrestore", static_cast<FeatureSet>(Feature::FastRestore), 2},
      // The resume of earlier copies, without proofs, is not this one.
      {"~TAVIK 1 0000000000000001 resign resume", static_cast<FeatureSet>(Feature::Resign), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Message message = ParseRecord(row.text);
    ASSERT_TRUE(std::holds_alternative<Announcement>(message));
    const auto* r = &std::get<Announcement>(message);
    EXPECT_EQ(r->features, row.features);
    EXPECT_EQ(r->version, row.version);
  }
}

TEST(ExtensionRecord, AnythingElseIsNoRecord) {
  // 200 digits, the right length for a position. Each ~ENTRY row below therefore fails for one
  // reason: a digit too few, a digit too many, digits that are not hexadecimal, or an index too
  // high.
  const std::string hex(200, 'a');
  // Each text is close to a valid one. Numbers take no sign and no leading zero, and exactly one
  // space separates the fields. 4294967296 is 2^32 and would become 0 if cut to 32 bits; the
  // twenty nines do not fit in 64 bits either. The last row gives its length, 8, so that the zero
  // byte and what follows it stay in the text.
  const std::vector<std::string> rows = {
      "",
      "~",
      "RESIGN",
      "&~RESIGN",
      "~resign",
      "~RESIGN",
      "~RESIGN ",
      " ~RESIGN 0 0",
      "~RESIGN 1",
      "~RESIGN 0 0 0",
      "~RESIGN 0 100001",
      "~RESIGN 1000000000 0",
      "~UNDO",
      "~UNDO ",
      "~UNDO  1",
      "~UNDO 01",
      "~UNDO -1",
      "~UNDO +1",
      "~UNDO 1x",
      "~UNDO 100001",
      "~UNDO 4294967296",
      "~UNDO 99999999999999999999",
      "~UNDO 1 2",
      "~HELD 0123456789abcdef 1 13 42",
      "~PROOF",
      "~PROOF " + std::string(63, '0'),
      "~PROOF " + std::string(65, '0'),
      "~PROOF " + std::string(63, '0') + "g",
      "~PROOF " + std::string(64, '0') + " 1",
      "~HELD 0123456789abcdef 2 13 42 fedcba9876543210",
      "~HELD 0123456789abcdef 1 12 42 fedcba9876543210",
      "~HELD 0123456789abcdef 1 0 42 fedcba9876543210",
      "~HELD 0123456789abcde 1 13 42 fedcba9876543210",
      "~HELD 0123456789abcdeg 1 13 42 fedcba9876543210",
      "~HELD 0123456789abcdef 1 13 42 fedcba98765432100",
      "~RESUME 00000000000000ff",
      "~RESUME+",
      "~RESUME- 3",
      "~INVITE",
      "~INVITE " + std::string(63, '0'),
      "~INVITE " + std::string(65, '0'),
      "~INVITE K7QH3MZP",
      "~INVITE- 1",
      "~INVITE+",
      "~ENTRY 0 " + hex.substr(1),
      "~ENTRY 0 " + hex + "a",
      "~ENTRY 0 " + hex.substr(2) + "zz",
      "~ENTRY 100000 " + hex,
      "~ENTRY 0",
      "~FAST",
      "~ACK 3",
      "~ACK 3 xyz",
      "~TAVIK",
      "~TAVIK 1",
      "~TAVIK 0 0000000000000001",
      "~TAVIK x 0000000000000001",
      "~TAVIK 1 00000000000001",
      "~TAVIK 1 0000000000000001  resign",
      "~TAVIK 1 0000000000000001 a b c d e f g h i j",
      std::string("~UNDO\0 1", 8),
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    // Passes for BadExtension and for kinds outside the extensions alike: "&~RESIGN" is a chat and
    // "" is Ignored.
    EXPECT_FALSE(IsExtensionRecord(ParseRecord(text)));
  }
}

TEST(ExtensionRecord, TheChecksumCoversEveryByteInOrder) {
  std::vector<PositionSnapshot> history(3, PositionSnapshot{});
  // Snapshots 1 and 2 differ in byte 6 alone, so the exchange below changes nothing but the order.
  history[1][5] = 1;
  history[2][5] = 1;
  history[2][6] = 2;
  const std::uint64_t all = HistoryChecksum(history.data(), 3);
  EXPECT_NE(all, HistoryChecksum(history.data(), 2));
  // With a count of 0 no snapshot is read, so a null pointer has to give the same value as a real
  // one.
  EXPECT_EQ(HistoryChecksum(history.data(), 0), HistoryChecksum(nullptr, 0));
  // The same bytes in another order: a plain sum over them would not notice.
  std::vector<PositionSnapshot> swapped = {history[0], history[2], history[1]};
  EXPECT_NE(all, HistoryChecksum(swapped.data(), 3));
  // Flips a single bit in the last byte of the last snapshot, so a checksum that stopped short of
  // the end would be caught. The value in all was taken before this change.
  history[2][99] ^= 0x40;
  EXPECT_NE(all, HistoryChecksum(history.data(), 3));
}

}  // namespace
}  // namespace tavik::test
