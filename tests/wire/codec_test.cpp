// The codec both ways: what each text reads as, what each message writes as,
// and that a message read back from its own text is the same message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/snapshot.h"
#include "wire/codec.h"
#include "wire/messages.h"
#include "wire/record.h"

namespace tavik::test {
namespace {

// Takes 0 to 255. The string is built from a count and a character, so Byte(0) is a string of one
// zero byte and not an empty one.
std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

struct Row {
  std::string text;
  Message message;
  // Whether the message writes back as exactly this text; otherwise it
  // writes its own form (bytes the reader passes over are not written).
  bool sameText = true;
};

// Reading is checked for every row, writing only where sameText holds: "*ABX" reads as Move{0, 1},
// which writes back as "*AB".
void CheckRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // PrintToString escapes unprintable bytes, which many of the rows contain.
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(ParseRecord(row.text), row.message);
    if (row.sameText) {
      EXPECT_EQ(WriteRecord(row.message), row.text);
    }
  }
}

// The first byte chooses the kind. Letters count from 'A' as 0, so "*SS" is 18, 18 and "!J" is 9.
// A move or new game short of its letters is Ignored as a Turn, while bytes after the last needed
// letter are passed over. After "&" everything is chat, even text that looks like another record.
// Ignored and BadExtension keep the whole text, so they write back unchanged.
std::vector<Row> CommonRows() {
  return {
      {"", Ignored{Ignored::Form::Empty, ""}},
      {"*", Pass{}},
      {"*A", Ignored{Ignored::Form::Turn, "*A"}},
      {"*AB", Move{0, 1}},
      {"*ABX", Move{0, 1}, false},
      {"*EE", Move{4, 4}},
      {"*SS", Move{18, 18}},
      {"!", Ignored{Ignored::Form::Turn, "!"}},
      {"!J", NewGame{9}},
      {"!N", NewGame{13}},
      {"!T", NewGame{19}},
      {"!JX", NewGame{9}, false},
      {"!A", NewGame{0}},
      {"&", Chat{""}},
      {"&hej", Chat{"hej"}},
      {"&*AB", Chat{"*AB"}},
      {"&~UNDO 1", Chat{"~UNDO 1"}},
      {"x", Ignored{Ignored::Form::Other, "x"}},
      {".", Ignored{Ignored::Form::Other, "."}},
      {" *AB", Ignored{Ignored::Form::Other, " *AB"}},
      {std::string(1, '\0'), Ignored{Ignored::Form::Other, std::string(1, '\0')}},
      {"~", BadExtension{"~"}},
      {"~FOO 1", BadExtension{"~FOO 1"}},
  };
}

TEST(Codec, TheCommonRecordsAndTheirEdges) { CheckRows(CommonRows()); }

// One digit for the colour, 0 black and 1 white, then the size: "+19" is white on 9, and 19 for
// black is "+019". Unlike a move, a trailing byte is not passed over here: "+09 " is Ignored.
std::vector<Row> TransferRows() {
  return {
      {"+09", TransferStart{Colour::Black, 9}},
      {"+013", TransferStart{Colour::Black, 13}},
      {"+019", TransferStart{Colour::Black, 19}},
      {"+19", TransferStart{Colour::White, 9}},
      {"+113", TransferStart{Colour::White, 13}},
      {"+119", TransferStart{Colour::White, 19}},
      {"+", Ignored{Ignored::Form::Other, "+"}},
      {"+0", Ignored{Ignored::Form::Other, "+0"}},
      {"+1", Ignored{Ignored::Form::Other, "+1"}},
      {"+010", Ignored{Ignored::Form::Other, "+010"}},
      {"+012", Ignored{Ignored::Form::Other, "+012"}},
      {"+08", Ignored{Ignored::Form::Other, "+08"}},
      {"+29", Ignored{Ignored::Form::Other, "+29"}},
      {"+2 9", Ignored{Ignored::Form::Other, "+2 9"}},
      {"+0 9", Ignored{Ignored::Form::Other, "+0 9"}},
      {"+09 ", Ignored{Ignored::Form::Other, "+09 "}},
      {"+0190", Ignored{Ignored::Form::Other, "+0190"}},
      {"+009", Ignored{Ignored::Form::Other, "+009"}},
      {"+a9", Ignored{Ignored::Form::Other, "+a9"}},
  };
}

TEST(Codec, TheTransferStartTakesAColourDigitAndOneOfTheThreeSizes) { CheckRows(TransferRows()); }

// Four rows for each of the 256 byte values, 1024 in all.
std::vector<Row> LetterRows() {
  std::vector<Row> rows;
  for (int b = 0; b <= 0xff; ++b) {
    // One byte counts up while the other counts down. Their sum is 255, an odd number, so they are
    // never equal and exchanged coordinates would show in every row. For b = 0 the move is -65,
    // 190.
    rows.push_back({"*" + Byte(b) + Byte(0xff - b), Move{b - 65, 0xff - b - 65}});
    rows.push_back({"*" + Byte(b) + Byte(b) + "Z", Move{b - 65, b - 65}, false});
    rows.push_back({"!" + Byte(b), NewGame{b - 65}});
    rows.push_back({"*" + Byte(b), Ignored{Ignored::Form::Turn, "*" + Byte(b)}});
  }
  return rows;
}

TEST(Codec, EveryLetterAfterAMoveOrANewGameIsKeptForTheMatchToJudge) {
  // Bytes above 127 have to be read as unsigned: 0xff gives 255 - 65 = 190, where a signed char
  // would give -66.
  CheckRows(LetterRows());
  // The match is handed what the letters say, off the board too.
  EXPECT_EQ(ParseRecord("*\x01\xff"), (Message{Move{-64, 190}}));
  // The length is given because the zero byte would otherwise end the literal after "!". The
  // missing letter would make it Ignored; with it the size is 0 - 65 = -65.
  EXPECT_EQ(ParseRecord(std::string("!\0", 2)), (Message{NewGame{-65}}));
}

TEST(Codec, AChatLineIsCutWhereTheRecordEnds) {
  for (const std::size_t n : {0u, 1u, 253u, 254u, 255u, 300u}) {
    SCOPED_TRACE(n);
    std::string text(n, 'a');
    // A zero byte in front and 0xff at the end show that neither ends the chat nor gets changed.
    // With n = 1 the only byte is the zero.
    if (n > 0) text[0] = '\0';
    if (n > 1) text[n - 1] = '\xff';
    const Chat chat{text};
    // WriteRecord gives the whole text, however long; the cut is made by FrameRecord.
    EXPECT_EQ(WriteRecord(chat), "&" + text);
    const MessageRecord record = FrameRecord(chat);
    // The first byte of a record is the length of its text, with the "&" counted: an empty chat
    // has length 1.
    EXPECT_EQ(record[0], std::min<std::size_t>(n + 1, kMaxRecordText));
    // One byte less than the limit, because "&" takes the first. For short texts substr simply
    // returns everything.
    const Chat kept{text.substr(0, kMaxRecordText - 1)};
    EXPECT_EQ(ReadRecord(record), Message{kept});
  }
}

// Declared ahead for the test below; the last test of this file uses it too.
std::vector<std::string> NotTheGreeting();

TEST(Codec, TheGreetingExactlyAndNothingLikeIt) {
  EXPECT_EQ(WriteRecord(Greeting{}), kGreetingText);
  EXPECT_EQ(ParseRecord(kGreetingText), Message{Greeting{}});
  EXPECT_EQ(ReadRecord(FrameRecord(Greeting{})), Message{Greeting{}});
  for (const std::string& text : NotTheGreeting()) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseRecord(text), (Message{Ignored{Ignored::Form::Other, text}}));
  }
}

// The greeting one byte short, one long, and with each byte changed.
std::vector<std::string> NotTheGreeting() {
  const std::string greeting(kGreetingText);
  // Adding the character '\0' makes the text one byte longer, where adding the literal "\0" would
  // add nothing.
  std::vector<std::string> others = {greeting.substr(0, greeting.size() - 1), greeting + "!", greeting + '\0'};
  for (std::size_t i = 0; i < greeting.size(); ++i) {
    std::string changed = greeting;
    // A fresh copy each round, so exactly one byte differs from the greeting.
    changed[i] = static_cast<char>(changed[i] + 1);
    others.push_back(changed);
  }
  return others;
}

// A template with "#" where a number goes: at the bound it reads as the
// message, one past it as a "~" text that is no record.
struct Bound {
  std::string text;
  // The largest number accepted. It is 64 bits wide, so last + 1 does not wrap for a 32-bit bound.
  std::uint64_t last;
  Message atLast;
};

// Replaces the first "#" only, so a template carries one. Without any, find returns npos and
// replace throws std::out_of_range.
std::string Fill(const std::string& text, std::uint64_t n) {
  std::string out = text;
  out.replace(out.find('#'), 1, std::to_string(n));
  return out;
}

constexpr auto kMost = static_cast<std::uint32_t>(kLargestHistory);
// The sixteen digits that 0x0123456789abcdef is written as, used for ids and checksums alike.
const std::string kId = "0123456789abcdef";

// Only the first and the last byte are set, so a position that is shifted, cut or reversed no
// longer matches.
PositionSnapshot SomePosition() {
  PositionSnapshot position{};
  position[0] = 0x01;
  position[99] = 0xff;
  return position;
}
// Two digits a byte: 2 + 196 + 2 = 200 digits for 100 bytes.
const std::string kHexPosition = "01" + std::string(196, '0') + "ff";

// One number varies in each row and the others stay valid, so a refusal one past the bound can
// only come from that number. ~HELD has three rows, for its count, colour and size. ~ENTRY stops
// at kMost - 1 because it carries an index from 0, not a count.
std::vector<Bound> Bounds() {
  const std::string& id = kId;
  const std::string& hexPosition = kHexPosition;
  const PositionSnapshot position = SomePosition();
  return {
      {"~RESIGN 0 #", kMost, Resign{0, kMost}},
      {"~RESIGN # 0", 999'999'999, Resign{999'999'999, 0}},
      {"~UNDO #", kMost, TakeBackAsk{kMost}},
      {"~UNDO+ #", kMost, TakeBackAnswer{kMost, true}},
      {"~UNDO- #", kMost, TakeBackAnswer{kMost, false}},
      {"~RESUME+ #", kMost, ResumeYes{kMost}},
      {"~RESUME " + id + " #", kMost, ResumeAsk{0x0123456789abcdefULL, kMost}},
      {"~FAST #", kMost, Fast{kMost}},
      {"~ACK # " + id, kMost, Ack{kMost, 0x0123456789abcdefULL}},
      {"~ENTRY # " + hexPosition, kMost - 1, Entry{kMost - 1, position}},
      {"~HELD " + id + " 1 19 # " + id, kMost, Held{HeldGame{0x0123456789abcdefULL, Colour::White, 19, kMost, 0x0123456789abcdefULL}}},
      {"~HELD " + id + " # 9 0 " + id, 1, Held{HeldGame{0x0123456789abcdefULL, Colour::White, 9, 0, 0x0123456789abcdefULL}}},
      {"~HELD " + id + " 0 # 0 " + id, 19, Held{HeldGame{0x0123456789abcdefULL, Colour::Black, 19, 0, 0x0123456789abcdefULL}}},
      {"~TAVIK # 0000000000000001 resign", 999'999'999,
       Announcement{999'999'999, 1, static_cast<FeatureSet>(Feature::Resign)}},
  };
}

// The lower bounds: counts from 0, versions from 1, sizes 9, 13 and 19
// only; the records without numbers.
std::vector<Row> LowerRows() {
  const std::string& id = kId;
  const std::string& hexPosition = kHexPosition;
  const PositionSnapshot position = SomePosition();
  return {
      {"~RESIGN 0 0", Resign{0, 0}},
      {"~UNDO 0", TakeBackAsk{0}},
      {"~UNDO+ 0", TakeBackAnswer{0, true}},
      {"~UNDO- 0", TakeBackAnswer{0, false}},
      {"~RESUME+ 0", ResumeYes{0}},
      {"~FAST 0", Fast{0}},
      {"~ACK 0 " + id, Ack{0, 0x0123456789abcdefULL}},
      {"~ENTRY 0 " + hexPosition, Entry{0, position}},
      {"~TAVIK 1 0000000000000000", Announcement{1, 0, 0}},
      {"~TAVIK 0 0000000000000000", BadExtension{"~TAVIK 0 0000000000000000"}},
      {"~HELD " + id + " 0 13 0 " + id, Held{HeldGame{0x0123456789abcdefULL, Colour::Black, 13, 0, 0x0123456789abcdefULL}}},
      {"~HELD " + id + " 0 12 0 " + id, BadExtension{"~HELD " + id + " 0 12 0 " + id}},
      {"~HELD " + id + " 0 8 0 " + id, BadExtension{"~HELD " + id + " 0 8 0 " + id}},
      {"~HELD", Held{}},
      {"~RESUME-", ResumeNo{}},
      {"~INVITE-", InviteNo{}},
      {"~PROOF " + std::string(64, 'f'), Proof{[] { ProofBytes p; p.fill(0xff); return p; }()}},
      {"~INVITE " + std::string(64, '0'), Invite{}},
  };
}

TEST(Codec, EachExtensionRecordAtItsBoundsAndOnePast) {
  for (const Bound& b : Bounds()) {
    // For "~UNDO #" these are the texts with kMost and with kMost + 1.
    const std::string at = Fill(b.text, b.last), past = Fill(b.text, b.last + 1);
    SCOPED_TRACE(at);
    EXPECT_EQ(ParseRecord(at), b.atLast);
    EXPECT_EQ(WriteRecord(b.atLast), at);
    EXPECT_EQ(ParseRecord(past), (Message{BadExtension{past}}));
  }
  CheckRows(LowerRows());
}

// Over every message the tables make: a message read back from its own
// text, and from its own record, is the message.
TEST(Codec, EveryMessageOfTheTablesReadsBackFromItsText) {
  std::vector<Message> all;
  for (const auto& rows : {CommonRows(), TransferRows(), LetterRows(), LowerRows()})
    for (const Row& row : rows) all.push_back(row.message);
  for (const Bound& b : Bounds()) {
    all.push_back(b.atLast);
    // Parsed and not written by hand, so the refused texts take part as the messages they turn
    // into.
    all.push_back(ParseRecord(Fill(b.text, b.last + 1)));
  }
  for (const std::string& text : NotTheGreeting()) all.push_back(ParseRecord(text));
  all.push_back(Greeting{});
  // With "&" in front, 254 bytes make a text of 255.
  for (const std::size_t n : {0u, 1u, 254u}) all.push_back(Chat{std::string(n, '\xff')});
  // Guards the loop below against tables that have become empty; LetterRows alone brings 1024.
  ASSERT_GT(all.size(), 1000u);
  for (const Message& m : all) {
    const std::string text = WriteRecord(m);
    SCOPED_TRACE(testing::PrintToString(text));
    // Messages are compared, not texts, so rows that write a shorter form than they were read from
    // belong here too.
    EXPECT_EQ(ParseRecord(text), m);
    // Asserted before framing, since a longer text would be cut there and could not read back the
    // same.
    ASSERT_LE(text.size(), kMaxRecordText);
    EXPECT_EQ(ReadRecord(FrameRecord(m)), m);
  }
}

}  // namespace
}  // namespace tavik::test
