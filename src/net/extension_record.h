#pragma once
// The texts of Tavik's own extension records. Every one begins with "~", a
// character of no message kind: a copy that does not know them drops them
// unread. After the "~" comes a word naming the record and its fields, each
// after one space, all of them plain ASCII; numbers are decimal without
// sign or leading zeros, 64-bit values are 16 hexadecimal digits, and a
// position is its 100 snapshot bytes as 200 hexadecimal digits.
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

#include "rules/snapshot.h"

namespace tavik {

inline constexpr char kExtensionMark = '~';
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

struct ExtensionRecord {
  enum class Kind : std::uint8_t {
    Announcement,
    Resign,
    TakeBackAsk,
    TakeBackYes,
    TakeBackNo,
    Proof,
    Held,
    ResumeAsk,
    ResumeYes,
    ResumeNo,
    Entry,
    Fast,
    Ack,
    InviteProof,
    InviteNo,
  };
  Kind kind = Kind::Resign;
  std::uint32_t version = 0;    // Announcement
  std::uint64_t nonce = 0;      // Announcement
  FeatureSet features = 0;      // Announcement: the known ones among those listed
  bool holds = false;           // Held: whether a game follows
  std::uint64_t id = 0;         // Held, ResumeAsk
  std::uint8_t colour = 0;      // Held: the sender's colour in that game
  std::uint8_t size = 0;        // Held: 9, 13 or 19
  std::uint32_t game = 0;       // Resign: the game of the link, 0 for the first
  std::uint32_t count = 0;      // entries: Resign, TakeBack*, Held, Resume*, Fast, Ack; Entry's index
  std::uint64_t checksum = 0;   // Held, Ack
  PositionSnapshot position{};  // Entry
  std::array<std::uint8_t, 32> proof{};  // Proof, InviteProof
};

// The record a text stands for; none for a text that is not one (no "~",
// an unknown word, a field missing, too many, out of range or badly
// written). Counts and indexes above kLargestHistory are refused here, so
// nothing downstream sizes anything by a peer's number.
std::optional<ExtensionRecord> ParseExtensionRecord(const std::string& text);

// The text of a record; every one fits a message record.
std::string ExtensionText(const ExtensionRecord& record);

// The announcement of this copy.
std::string AnnouncementText(std::uint64_t nonce, FeatureSet features);

// FNV-1a over the bytes of the first count positions of a history: the
// checksum of the acknowledgement and of a held game.
std::uint64_t HistoryChecksum(const PositionSnapshot* positions, std::size_t count);

}  // namespace tavik
