/*
 * Turns extension records into their one-line texts and back, and computes the checksum that two
 * sides compare histories by. Reading goes through the mark, the split into fields, the word table
 * and then the check of the fields for that kind; a failure at any of these steps gives no record
 * at all. Writing uses the same two tables and puts the fields in the order the reader expects
 * them, so a change to one direction needs the same change in the other.
 */
#include "net/extension_record.h"

#include <array>
#include <string_view>
#include <vector>

namespace tavik {
namespace {

// Counts the word itself. An announcement takes three fields before its features, so nine feature
// names fit, four of them known here; a tenth makes the whole record unreadable.
constexpr std::size_t kMaxFields = 12;

struct NamedFeature {
  std::string_view name;
  Feature feature;
};
// Read in both directions: the announcement lists the features in this order, while the reader
// takes them in any order.
constexpr std::array<NamedFeature, 4> kFeatureNames = {{
    {"resign", Feature::Resign},
    {"takeback", Feature::TakeBack},
    {"resume2", Feature::Resume},
    {"fastrestore", Feature::FastRestore},
}};

struct WordKind {
  std::string_view word;
  ExtensionRecord::Kind kind;
};
// Words are compared whole, so "UNDO" does not match "UNDO+". A kind without a row here could be
// neither read nor named in a text.
constexpr std::array<WordKind, 15> kWords = {{
    {"TAVIK", ExtensionRecord::Kind::Announcement},
    {"RESIGN", ExtensionRecord::Kind::Resign},
    {"UNDO", ExtensionRecord::Kind::TakeBackAsk},
    {"UNDO+", ExtensionRecord::Kind::TakeBackYes},
    {"UNDO-", ExtensionRecord::Kind::TakeBackNo},
    {"PROOF", ExtensionRecord::Kind::Proof},
    {"HELD", ExtensionRecord::Kind::Held},
    {"RESUME", ExtensionRecord::Kind::ResumeAsk},
    {"RESUME+", ExtensionRecord::Kind::ResumeYes},
    {"RESUME-", ExtensionRecord::Kind::ResumeNo},
    {"ENTRY", ExtensionRecord::Kind::Entry},
    {"FAST", ExtensionRecord::Kind::Fast},
    {"ACK", ExtensionRecord::Kind::Ack},
    {"INVITE", ExtensionRecord::Kind::InviteProof},
    {"INVITE-", ExtensionRecord::Kind::InviteNo},
}};

// Splits at single spaces; false for an empty field (two spaces, a space at
// either end) or more fields than any record has.
bool SplitFields(std::string_view text, std::vector<std::string_view>& fields) {
  // The fields are views into the text, valid only as long as it is.
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    const std::string_view field = text.substr(start, space == std::string_view::npos ? text.npos : space - start);
    if (field.empty() || fields.size() == kMaxFields) return false;
    fields.push_back(field);
    if (space == std::string_view::npos) return true;
    start = space + 1;
  }
}

// A decimal number from 0 to limit, without sign or leading zeros.
bool ParseCount(std::string_view s, std::uint32_t limit, std::uint32_t& out) {
  // Nine digits give at most 999,999,999, which fits 32 bits, so the sum below cannot overflow
  // before the limit is checked. "0" passes, "07" does not.
  if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0')) return false;
  std::uint32_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > limit) return false;
  out = value;
  return true;
}

// Takes both cases, though the writers here produce lower case only; -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 16 digits, so the shifts fill the 64 bits and push none out; out is written only on
// success.
bool ParseHex64(std::string_view s, std::uint64_t& out) {
  if (s.size() != 16) return false;
  std::uint64_t value = 0;
  for (const char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  out = value;
  return true;
}

// The high digit comes first: "3f" gives 3 * 16 + 15 = 63. Bytes before a bad digit are already
// written when it fails, so the caller must drop the result.
bool ParseBytes(std::string_view s, std::uint8_t* out, std::size_t n) {
  if (s.size() != 2 * n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const int high = HexDigit(s[2 * i]);
    const int low = HexDigit(s[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

std::string Hex64(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  // Fills from the last digit back, lowest four bits first, so the zeros in front stay: 255
  // becomes fourteen zeros and "ff".
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return s;
}

std::string HexBytes(const std::uint8_t* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// The announcement of a copy of that version.
std::string AnnouncementOf(std::uint32_t version, std::uint64_t nonce, FeatureSet features) {
  // Starts from a std::string because adding a char to a const char* would move the pointer
  // instead of joining text.
  std::string text =
      std::string(1, kExtensionMark) + kProtocolName + " " + std::to_string(version) + " " + Hex64(nonce);
  for (const NamedFeature& named : kFeatureNames) {
    if (!Has(features, named.feature)) continue;
    text += ' ';
    text += named.name;
  }
  return text;
}

std::string_view WordOf(ExtensionRecord::Kind kind) {
  for (const WordKind& w : kWords)
    if (w.kind == kind) return w.word;
  return {};
}

// The word is f[0], so n is one more than the number of values. Each case tests n before it
// touches a field, and && stops there, which keeps the indexing in range. On false r may be half
// filled.
bool ParseBody(ExtensionRecord& r, const std::vector<std::string_view>& f) {
  using Kind = ExtensionRecord::Kind;
  const std::size_t n = f.size();
  const auto count = [&](std::size_t i) { return ParseCount(f[i], kLargestHistory, r.count); };
  switch (r.kind) {
    case Kind::Announcement: {
      // Later versions keep these records for every feature they list, so
      // their announcement is read the same way; unknown features are
      // passed over.
      if (n < 3 || !ParseCount(f[1], 999'999'999, r.version) || r.version < 1 || !ParseHex64(f[2], r.nonce))
        return false;
      // Bits are or-ed in, so a name listed twice counts once: "resign fastrestore resign" gives 1
      // | 8 = 9.
      for (std::size_t i = 3; i < n; ++i)
        for (const NamedFeature& named : kFeatureNames)
          if (f[i] == named.name) r.features |= static_cast<FeatureSet>(named.feature);
      return true;
    }
    case Kind::Resign:
      return n == 3 && ParseCount(f[1], 999'999'999, r.game) && count(2);
    case Kind::ResumeNo:
    case Kind::InviteNo:
      return n == 1;
    case Kind::TakeBackAsk:
    case Kind::TakeBackYes:
    case Kind::TakeBackNo:
    case Kind::ResumeYes:
    case Kind::Fast:
      return n == 2 && count(1);
    case Kind::Held: {
      // The word alone is a full answer: no game is held, and holds stays false.
      if (n == 1) return true;
      // Parsed into wide locals since ParseCount writes 32 bits and the record keeps these two in
      // 8; the limits make the later casts lossless.
      std::uint32_t colour = 0, size = 0;
      if (n != 6 || !ParseHex64(f[1], r.id) || !ParseCount(f[2], 1, colour) || !ParseCount(f[3], 19, size) ||
          !count(4) || !ParseHex64(f[5], r.checksum))
        return false;
      if (size != 9 && size != 13 && size != 19) return false;
      r.holds = true;
      r.colour = static_cast<std::uint8_t>(colour);
      r.size = static_cast<std::uint8_t>(size);
      return true;
    }
    case Kind::ResumeAsk:
      return n == 3 && ParseHex64(f[1], r.id) && count(2);
    case Kind::Proof:
    case Kind::InviteProof:
      return n == 2 && ParseBytes(f[1], r.proof.data(), r.proof.size());
    case Kind::Entry:
      // An index, not a count, so it must stay below the limit that a count may reach.
      return n == 3 && count(1) && r.count < kLargestHistory && ParseBytes(f[2], r.position.data(), r.position.size());
    case Kind::Ack:
      return n == 3 && count(1) && ParseHex64(f[2], r.checksum);
  }
  return false;
}

}  // namespace

std::optional<ExtensionRecord> ParseExtensionRecord(const std::string& text) {
  // A lone mark has no word after it.
  if (text.size() < 2 || text[0] != kExtensionMark) return std::nullopt;
  std::vector<std::string_view> fields;
  fields.reserve(kMaxFields);
  if (!SplitFields(std::string_view(text).substr(1), fields)) return std::nullopt;
  ExtensionRecord r;
  bool known = false;
  for (const WordKind& w : kWords) {
    if (fields[0] == w.word) {
      r.kind = w.kind;
      known = true;
      break;
    }
  }
  if (!known || !ParseBody(r, fields)) return std::nullopt;
  return r;
}

// Writes the values as they stand, without the range checks of ParseBody; keeping them in range is
// up to the caller.
std::string ExtensionText(const ExtensionRecord& r) {
  using Kind = ExtensionRecord::Kind;
  std::string text(1, kExtensionMark);
  text += WordOf(r.kind);
  const auto add = [&text](const std::string& field) {
    text += ' ';
    text += field;
  };
  switch (r.kind) {
    case Kind::Announcement: return AnnouncementOf(r.version, r.nonce, r.features);
    case Kind::Resign:
      add(std::to_string(r.game));
      add(std::to_string(r.count));
      break;
    case Kind::ResumeNo:
    case Kind::InviteNo: break;
    case Kind::TakeBackAsk:
    case Kind::TakeBackYes:
    case Kind::TakeBackNo:
    case Kind::ResumeYes:
    case Kind::Fast: add(std::to_string(r.count)); break;
    case Kind::Held:
      if (!r.holds) break;
      add(Hex64(r.id));
      // std::to_string promotes the 8-bit value to int, so it comes out as a number and not as a
      // character.
      add(std::to_string(r.colour));
      add(std::to_string(r.size));
      add(std::to_string(r.count));
      add(Hex64(r.checksum));
      break;
    case Kind::ResumeAsk:
      add(Hex64(r.id));
      add(std::to_string(r.count));
      break;
    case Kind::Entry:
      add(std::to_string(r.count));
      add(HexBytes(r.position.data(), r.position.size()));
      break;
    case Kind::Ack:
      add(std::to_string(r.count));
      add(Hex64(r.checksum));
      break;
    case Kind::Proof:
    case Kind::InviteProof: add(HexBytes(r.proof.data(), r.proof.size())); break;
  }
  return text;
}

std::string AnnouncementText(std::uint64_t nonce, FeatureSet features) {
  return AnnouncementOf(kProtocolVersion, nonce, features);
}

// Each byte changes h before the next is mixed in, so the order of positions matters as well as
// their content. The product wraps modulo 2^64, as unsigned arithmetic does. With count 0
// positions is not read and the starting value is returned.
std::uint64_t HistoryChecksum(const PositionSnapshot* positions, std::size_t count) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::uint8_t b : positions[i]) {
      h ^= b;
      h *= 0x100000001b3ULL;
    }
  }
  return h;
}

}  // namespace tavik
