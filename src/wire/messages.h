#pragma once
// Every message two linked copies exchange, as typed values: the records of
// the common protocol and those of Tavik's own extensions, each a small
// struct, all of them one Message. Their texts are codec.h's business alone.
//
// The common records ("L" is one byte, the letter 65 + n):
//   <greeting>              the server's first record, kGreetingText
//   &<text>                 a chat line
//   *<x><y>                 a move; bytes after the two letters are not read
//   *                       a pass
//   !<size>                 a new game of that size; bytes after it unread
//   +<colour><size>         a game state transfer starts: the sender's colour
//                           (0 black or 1 white) and the board size (9, 13
//                           or 19)
//
// The extension records begin with "~", a character of no common kind: a
// copy that does not know them drops them unread. After the "~" comes a word
// naming the record and its fields, each after one space, all of them plain
// ASCII; numbers are decimal without sign or leading zeros, 64-bit values
// are 16 hexadecimal digits, and a position is its 100 snapshot bytes as 200
// hexadecimal digits.
//
//   ~TAVIK <version> <nonce> <feature>...   the announcement, once per link
//   ~RESIGN <game> <count>                   the sender resigns game <game>
//                                            of the link at <count> entries
//   ~UNDO <count>                            asks to take back entry <count>
//   ~UNDO+ <count> / ~UNDO- <count>          the answer: taken back / refused
//   ~PROOF <mac>                             the sender was on the link its
//                                            held game broke on (64 hex digits)
//   ~HELD [<id> <colour> <size> <count> <checksum>]
//                                            the broken game this side holds,
//                                            told only to a peer whose proof
//                                            held
//   ~RESUME <id> <count>                     asks to go on with that game
//   ~RESUME+ <count> / ~RESUME-              the answer: going on / not
//   ~ENTRY <index> <position>                an entry the other side lacks
//   ~FAST <count>                            the next transfer streams
//   ~ACK <count> <checksum>                  a streamed transfer has come
//   ~INVITE <mac>                            the caller knows the invite code
//                                            (64 hex digits)
//   ~INVITE-                                 the waiting side refuses the
//                                            caller: no proof, or a wrong one

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "rules/snapshot.h"
#include "rules/stone.h"

namespace tavik {

inline constexpr const char* kProtocolName = "TAVIK";
inline constexpr std::uint32_t kProtocolVersion = 1;

// What a copy can do beyond the common protocol, one bit each.
enum class Feature : std::uint8_t {
  Resign = 1,
  TakeBack = 2,
  Resume = 4,
  FastRestore = 8,
};
using FeatureSet = std::uint8_t;
inline constexpr FeatureSet kAllFeatures = 1 | 2 | 4 | 8;
inline bool Has(FeatureSet set, Feature f) { return (set & static_cast<FeatureSet>(f)) != 0; }

using ProofBytes = std::array<std::uint8_t, 32>;

// The first record of a server to the caller it accepts.
struct Greeting {
  bool operator==(const Greeting&) const = default;
};

struct Chat {
  std::string text;  // Windows-1250, without the "&"
  bool operator==(const Chat&) const = default;
};

// The point of a move as its letters say it, each letter minus 65: from
// -65 to 190, whether or not it is on the board. The match refuses what is
// not.
struct Move {
  int x = 0;
  int y = 0;
  bool operator==(const Move&) const = default;
};

struct Pass {
  bool operator==(const Pass&) const = default;
};

// The size letter minus 65, as Move's letters: the match takes 9, 13 or 19.
struct NewGame {
  int size = 0;
  bool operator==(const NewGame&) const = default;
};

struct TransferStart {
  Colour colour = Colour::Black;  // the sender's
  int size = 0;                   // 9, 13 or 19
  bool operator==(const TransferStart&) const = default;
};

struct Announcement {
  std::uint32_t version = kProtocolVersion;
  std::uint64_t nonce = 0;
  FeatureSet features = 0;  // the known ones among those listed
  bool operator==(const Announcement&) const = default;
};

struct Resign {
  std::uint32_t game = 0;   // the game of the link, 0 for the first
  std::uint32_t count = 0;  // the entries of its history
  bool operator==(const Resign&) const = default;
};

struct TakeBackAsk {
  std::uint32_t count = 0;
  bool operator==(const TakeBackAsk&) const = default;
};

struct TakeBackAnswer {
  std::uint32_t count = 0;
  bool taken = false;
  bool operator==(const TakeBackAnswer&) const = default;
};

struct Proof {
  ProofBytes proof{};
  bool operator==(const Proof&) const = default;
};

// A broken game as one side holds it.
struct HeldGame {
  std::uint64_t id = 0;
  Colour colour = Colour::Black;  // the sender's colour in that game
  std::uint8_t size = 0;          // 9, 13 or 19
  std::uint32_t count = 0;
  std::uint64_t checksum = 0;
  bool operator==(const HeldGame&) const = default;
};

struct Held {
  std::optional<HeldGame> game;  // none: the sender holds nothing for this peer
  bool operator==(const Held&) const = default;
};

struct ResumeAsk {
  std::uint64_t id = 0;
  std::uint32_t count = 0;
  bool operator==(const ResumeAsk&) const = default;
};

struct ResumeYes {
  std::uint32_t count = 0;
  bool operator==(const ResumeYes&) const = default;
};

struct ResumeNo {
  bool operator==(const ResumeNo&) const = default;
};

struct Entry {
  std::uint32_t index = 0;  // below kLargestHistory
  PositionSnapshot position{};
  bool operator==(const Entry&) const = default;
};

struct Fast {
  std::uint32_t count = 0;
  bool operator==(const Fast&) const = default;
};

struct Ack {
  std::uint32_t count = 0;
  std::uint64_t checksum = 0;
  bool operator==(const Ack&) const = default;
};

struct Invite {
  ProofBytes proof{};
  bool operator==(const Invite&) const = default;
};

struct InviteNo {
  bool operator==(const InviteNo&) const = default;
};

// A text that begins with "~" and is no extension record (an unknown word, a
// field missing, too many, out of range or badly written). Kept whole, so
// that it writes back byte for byte.
struct BadExtension {
  std::string text;
  bool operator==(const BadExtension&) const = default;
};

// A text that says nothing this program acts on, kept whole so that it
// writes back byte for byte.
struct Ignored {
  enum class Form : std::uint8_t {
    // No text at all.
    Empty,
    // A turn record that holds no turn: "*" with one letter, or "!" alone.
    // It is handled as a turn of the peer that changed nothing.
    Turn,
    // Anything else: an unknown first byte, a transfer start that does not
    // read as one, the greeting when it is not awaited.
    Other,
  };
  Form form = Form::Empty;
  std::string text;
  bool operator==(const Ignored&) const = default;
};

using Message = std::variant<Greeting, Chat, Move, Pass, NewGame, TransferStart, Announcement, Resign, TakeBackAsk,
                             TakeBackAnswer, Proof, Held, ResumeAsk, ResumeYes, ResumeNo, Entry, Fast, Ack,
                             Invite, InviteNo, BadExtension, Ignored>;

// The kinds of Tavik's own extensions, with BadExtension: every text that
// begins with "~".
template <class T>
inline constexpr bool kIsExtension =
    std::is_same_v<T, Announcement> || std::is_same_v<T, Resign> || std::is_same_v<T, TakeBackAsk> ||
    std::is_same_v<T, TakeBackAnswer> || std::is_same_v<T, Proof> || std::is_same_v<T, Held> ||
    std::is_same_v<T, ResumeAsk> || std::is_same_v<T, ResumeYes> || std::is_same_v<T, ResumeNo> ||
    std::is_same_v<T, Entry> || std::is_same_v<T, Fast> || std::is_same_v<T, Ack> ||
    std::is_same_v<T, Invite> || std::is_same_v<T, InviteNo> || std::is_same_v<T, BadExtension>;

inline bool IsExtension(const Message& m) {
  return std::visit([](const auto& kind) { return kIsExtension<std::decay_t<decltype(kind)>>; }, m);
}

// The handlers of a visit, one lambda per kind.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace tavik
