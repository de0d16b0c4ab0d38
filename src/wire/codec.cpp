/*
 * Turns record texts into typed messages and messages back into texts. ParseRecord chooses by the
 * first byte; a text marked as an extension is split into fields and passed to the parser its
 * first word names, which checks the field count and the range of every number before it yields a
 * message. Whatever fails is kept as text in BadExtension or Ignored instead of raising an error.
 * In the other direction std::visit picks the Writer overload for the kind held, and both sides
 * share the marks, the letter base and the feature table, so a change to one of these alters
 * reading and writing together.
 */
#include "wire/codec.h"

#include <array>
#include <vector>

namespace tavik {
namespace {

constexpr char kChatMark = '&';
constexpr char kTurnMark = '*';
constexpr char kNewGameMark = '!';
constexpr char kTransferMark = '+';
constexpr char kExtensionMark = '~';
// A letter of a move or a new game is its number plus this.
constexpr int kLetterBase = 65;
// The word counts as a field too, so an announcement has room for nine feature names after its
// version and nonce; one more makes the whole record a BadExtension.
constexpr std::size_t kMaxFields = 12;

// Size 19 becomes 65 + 19 = 84, the letter "T". Reading goes through unsigned char so that bytes
// from 128 up give 63 to 190 and not a negative number where char is signed.
char Letter(int n) { return static_cast<char>(kLetterBase + n); }
int LetterValue(char c) { return static_cast<unsigned char>(c) - kLetterBase; }

struct NamedFeature {
  std::string_view name;
  Feature feature;
};
// The names are what travels in the announcement, and the writer lists them in this order.
constexpr std::array<NamedFeature, 4> kFeatureNames = {{
    {"resign", Feature::Resign},
    {"takeback", Feature::TakeBack},
    {"resume2", Feature::Resume},
    {"fastrestore", Feature::FastRestore},
}};

// Splits at single spaces; false for an empty field (two spaces, a space at
// either end) or more fields than any record has.
bool SplitFields(std::string_view text, std::vector<std::string_view>& fields) {
  // The caller passes an empty vector, since fields already in it would count towards the limit.
  // The views point into text and are valid only as long as it is. On failure the fields found so
  // far stay behind, so they must not be used.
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
  // Nine digits reach at most 999,999,999, which fits 32 bits, so the sum below cannot wrap before
  // it is compared with limit. "0" passes and "07" does not, which leaves one spelling for each
  // number. out is written only on success.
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

// Unlike the number parsers this writes as it goes, so after a failure out may hold the first
// bytes of a bad text; the callers then drop the whole record.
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
  // Fills from the last digit backwards, so a small value keeps its leading zeros: 10 gives
  // fifteen zeros and "a", the 16 digits ParseHex64 insists on.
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

using Fields = std::vector<std::string_view>;

std::optional<Message> ParseAnnouncement(const Fields& f) {
  // Later versions keep these records for every feature they list, so
  // their announcement is read the same way; unknown features are passed
  // over.
  Announcement a;
  if (f.size() < 3 || !ParseCount(f[1], 999'999'999, a.version) || a.version < 1 || !ParseHex64(f[2], a.nonce))
    return std::nullopt;
  // Feature bits are joined with OR, so a name listed twice changes nothing. Names not in the
  // table leave no trace in the message and are missing when it is written again.
  for (std::size_t i = 3; i < f.size(); ++i)
    for (const NamedFeature& named : kFeatureNames)
      if (f[i] == named.name) a.features |= static_cast<FeatureSet>(named.feature);
  return a;
}

// A history count: from 0 to kLargestHistory.
bool ParseHistoryCount(std::string_view s, std::uint32_t& out) {
  return ParseCount(s, static_cast<std::uint32_t>(kLargestHistory), out);
}

// The record of one count field after the word.
template <class T>
std::optional<Message> ParseCountOnly(const Fields& f) {
  T r;
  if (f.size() != 2 || !ParseHistoryCount(f[1], r.count)) return std::nullopt;
  return r;
}

std::optional<Message> ParseTakeBackAnswer(const Fields& f, bool taken) {
  TakeBackAnswer r{.taken = taken};
  if (f.size() != 2 || !ParseHistoryCount(f[1], r.count)) return std::nullopt;
  return r;
}

template <class T>
std::optional<Message> ParseWordOnly(const Fields& f) {
  if (f.size() != 1) return std::nullopt;
  return T{};
}

template <class T>
std::optional<Message> ParseProofOf(const Fields& f) {
  T r;
  // The array's own size sets the length demanded: 32 bytes, hence exactly 64 digits.
  if (f.size() != 2 || !ParseBytes(f[1], r.proof.data(), r.proof.size())) return std::nullopt;
  return r;
}

std::optional<Message> ParseResign(const Fields& f) {
  Resign r;
  if (f.size() != 3 || !ParseCount(f[1], 999'999'999, r.game) || !ParseHistoryCount(f[2], r.count))
    return std::nullopt;
  return r;
}

std::optional<Message> ParseHeld(const Fields& f) {
  // The bare word is a complete record meaning that nothing is held; otherwise all five fields
  // must follow, and a number in between is refused.
  if (f.size() == 1) return Held{};
  HeldGame g;
  std::uint32_t colour = 0, size = 0;
  if (f.size() != 6 || !ParseHex64(f[1], g.id) || !ParseCount(f[2], 1, colour) || !ParseCount(f[3], 19, size) ||
      !ParseHistoryCount(f[4], g.count) || !ParseHex64(f[5], g.checksum))
    return std::nullopt;
  if (size != 9 && size != 13 && size != 19) return std::nullopt;
  // The optional is dereferenced without a test because the limit of 1 given to ParseCount above
  // has left only 0 or 1.
  g.colour = *ColourFromByte(static_cast<int>(colour));
  g.size = static_cast<std::uint8_t>(size);
  return Held{g};
}

std::optional<Message> ParseResumeAsk(const Fields& f) {
  ResumeAsk r;
  if (f.size() != 3 || !ParseHex64(f[1], r.id) || !ParseHistoryCount(f[2], r.count)) return std::nullopt;
  return r;
}

std::optional<Message> ParseEntry(const Fields& f) {
  Entry r;
  // A count may equal kLargestHistory but an index may not, as indexes start at 0 and the last
  // entry sits one below the count.
  if (f.size() != 3 || !ParseHistoryCount(f[1], r.index) || r.index >= kLargestHistory ||
      !ParseBytes(f[2], r.position.data(), r.position.size()))
    return std::nullopt;
  return r;
}

std::optional<Message> ParseAck(const Fields& f) {
  Ack r;
  if (f.size() != 3 || !ParseHistoryCount(f[1], r.count) || !ParseHex64(f[2], r.checksum)) return std::nullopt;
  return r;
}

std::optional<Message> ParseExtension(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  Fields f;
  f.reserve(kMaxFields);
  if (!SplitFields(text.substr(1), f)) return std::nullopt;
  // There is a first field here, since SplitFields succeeds only after storing at least one. Words
  // are compared whole and with case, so "UNDO" does not catch "UNDO+".
  const std::string_view word = f[0];
  if (word == kProtocolName) return ParseAnnouncement(f);
  if (word == "RESIGN") return ParseResign(f);
  if (word == "UNDO") return ParseCountOnly<TakeBackAsk>(f);
  if (word == "UNDO+") return ParseTakeBackAnswer(f, true);
  if (word == "UNDO-") return ParseTakeBackAnswer(f, false);
  if (word == "PROOF") return ParseProofOf<Proof>(f);
  if (word == "HELD") return ParseHeld(f);
  if (word == "RESUME") return ParseResumeAsk(f);
  if (word == "RESUME+") return ParseCountOnly<ResumeYes>(f);
  if (word == "RESUME-") return ParseWordOnly<ResumeNo>(f);
  if (word == "ENTRY") return ParseEntry(f);
  if (word == "FAST") return ParseCountOnly<Fast>(f);
  if (word == "ACK") return ParseAck(f);
  if (word == "INVITE") return ParseProofOf<Invite>(f);
  if (word == "INVITE-") return ParseWordOnly<InviteNo>(f);
  return std::nullopt;
}

// "+", the colour digit, the board size in decimal: 9, 13 or 19 only.
std::optional<Message> ParseTransferStart(std::string_view text) {
  // The colour is always one character, so the length tells the sizes apart: "+19" is colour 1 on
  // a board of 9, "+119" colour 1 on a board of 19. The size is matched as text, which refuses
  // "09".
  if (text.size() < 3 || text.size() > 4) return std::nullopt;
  const std::optional<Colour> colour = ColourFromByte(text[1] - '0');
  if (!colour) return std::nullopt;
  const std::string_view digits = text.substr(2);
  int size = 0;
  if (digits == "9") {
    size = 9;
  } else if (digits == "13") {
    size = 13;
  } else if (digits == "19") {
    size = 19;
  } else {
    return std::nullopt;
  }
  return TransferStart{*colour, size};
}

Ignored IgnoredText(std::string_view text, Ignored::Form form) { return Ignored{form, std::string(text)}; }

// One overload for each kind in Message; std::visit does not compile if a new kind is added
// without one. Each text has to satisfy the parser above that reads it, field for field.
class Writer {
 public:
  std::string operator()(const Greeting&) const { return std::string(kGreetingText); }
  std::string operator()(const Chat& m) const { return kChatMark + m.text; }
  std::string operator()(const Move& m) const { return {kTurnMark, Letter(m.x), Letter(m.y)}; }
  std::string operator()(const Pass&) const { return {kTurnMark}; }
  // The braces make a string of these two characters, so size 9 gives "!J". With parentheses the
  // mark would be taken as a repeat count.
  std::string operator()(const NewGame& m) const { return {kNewGameMark, Letter(m.size)}; }
  std::string operator()(const TransferStart& m) const {
    // The digit is made a string first, because adding two chars would add their codes as
    // integers.
    return kTransferMark + std::string(1, static_cast<char>('0' + ColourByte(m.colour))) + std::to_string(m.size);
  }
  std::string operator()(const Announcement& m) const {
    std::string text = Word(kProtocolName) + " " + std::to_string(m.version) + " " + Hex64(m.nonce);
    for (const NamedFeature& named : kFeatureNames) {
      if (!Has(m.features, named.feature)) continue;
      text += ' ';
      text += named.name;
    }
    return text;
  }
  std::string operator()(const Resign& m) const {
    return Word("RESIGN") + " " + std::to_string(m.game) + " " + std::to_string(m.count);
  }
  std::string operator()(const TakeBackAsk& m) const { return Word("UNDO") + " " + std::to_string(m.count); }
  std::string operator()(const TakeBackAnswer& m) const {
    return Word(m.taken ? "UNDO+" : "UNDO-") + " " + std::to_string(m.count);
  }
  std::string operator()(const Proof& m) const { return Word("PROOF") + " " + HexBytes(m.proof.data(), m.proof.size()); }
  std::string operator()(const Held& m) const {
    std::string text = Word("HELD");
    if (!m.game) return text;
    const HeldGame& g = *m.game;
    return text + " " + Hex64(g.id) + " " + std::to_string(ColourByte(g.colour)) + " " + std::to_string(g.size) + " " +
           std::to_string(g.count) + " " + Hex64(g.checksum);
  }
  std::string operator()(const ResumeAsk& m) const {
    return Word("RESUME") + " " + Hex64(m.id) + " " + std::to_string(m.count);
  }
  std::string operator()(const ResumeYes& m) const { return Word("RESUME+") + " " + std::to_string(m.count); }
  std::string operator()(const ResumeNo&) const { return Word("RESUME-"); }
  std::string operator()(const Entry& m) const {
    return Word("ENTRY") + " " + std::to_string(m.index) + " " + HexBytes(m.position.data(), m.position.size());
  }
  std::string operator()(const Fast& m) const { return Word("FAST") + " " + std::to_string(m.count); }
  std::string operator()(const Ack& m) const {
    return Word("ACK") + " " + std::to_string(m.count) + " " + Hex64(m.checksum);
  }
  std::string operator()(const Invite& m) const {
    return Word("INVITE") + " " + HexBytes(m.proof.data(), m.proof.size());
  }
  std::string operator()(const InviteNo&) const { return Word("INVITE-"); }
  // These two texts were stored with their first byte, so no mark is put in front again.
  std::string operator()(const BadExtension& m) const { return m.text; }
  std::string operator()(const Ignored& m) const { return m.text; }

 private:
  static std::string Word(std::string_view word) { return kExtensionMark + std::string(word); }
};

}  // namespace

Message ParseRecord(std::string_view text) {
  // Has to come first, as the switch below reads text[0]. The greeting is then compared whole
  // before any mark is looked at.
  if (text.empty()) return IgnoredText(text, Ignored::Form::Empty);
  if (text == kGreetingText) return Greeting{};
  switch (text[0]) {
    case kChatMark:
      return Chat{std::string(text.substr(1))};
    case kTurnMark:
      // By length: "*" is a pass, "*C" a turn that says nothing, and "*CD" the move (2, 3).
      // Coordinates are not checked against a board here.
      if (text.size() == 1) return Pass{};
      if (text.size() == 2) return IgnoredText(text, Ignored::Form::Turn);
      return Move{LetterValue(text[1]), LetterValue(text[2])};
    case kNewGameMark:
      if (text.size() == 1) return IgnoredText(text, Ignored::Form::Turn);
      return NewGame{LetterValue(text[1])};
    case kTransferMark:
      if (std::optional<Message> start = ParseTransferStart(text)) return *std::move(start);
      return IgnoredText(text, Ignored::Form::Other);
    case kExtensionMark:
      // The full text is kept, "~" included, and not the fields that were split from it.
      if (std::optional<Message> extension = ParseExtension(text)) return *std::move(extension);
      return BadExtension{std::string(text)};
    default:
      return IgnoredText(text, Ignored::Form::Other);
  }
}

std::string WriteRecord(const Message& message) { return std::visit(Writer{}, message); }

Message ReadRecord(const MessageRecord& record) { return ParseRecord(RecordText(record)); }

MessageRecord FrameRecord(const Message& message) { return BuildRecord(WriteRecord(message)); }

std::uint64_t HistoryChecksum(const PositionSnapshot* positions, std::size_t count) {
  // The order of the positions matters, and both sides must use the same constants or their
  // checksums will not agree. The multiplication wraps modulo 2^64 by design of the hash. A count
  // of 0 reads nothing from positions and returns this starting value.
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
