#pragma once
// ArchiveHeader: the first 32 bytes of an archive file, and how they are laid
// out on disk. Position records of 100 bytes follow it.
//
//   0..7    StartedAt, an OLE Automation date (IEEE 754 double, little-endian)
//   8       length L of OpponentAddress, 0 to 15
//   9..8+L  the address in Windows-1250, the rest of bytes 9..23 zero
//   24      LocalColour: 0 black, 1 white
//   25      BoardSize: 9, 13 or 19
//   26      'R' when the game ended by resignation, otherwise 0
//   27      with 'R' at 26: the winner, 'B' black or 'W' white; otherwise 0
//   28..31  zero
//
// Copies of the program that know no result write 26..31 zero and ignore
// them on reading, so a file with a result stays readable to them; any
// content of 26..31 other than a whole result reads as no result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/snapshot.h"
#include "rules/stone.h"

namespace tavik {

constexpr std::size_t kHeaderBytes = 32;
// A file shorter than this holds no position.
constexpr std::size_t kMinimumArchiveBytes = kHeaderBytes + kSnapshotBytes;
constexpr std::size_t kMaxAddressBytes = 15;
// Where the result of a resigned game lies: two bytes, 'R' and the winner.
constexpr std::size_t kResultOffset = 26;
// The largest archive file: its header and the longest history the program
// takes anywhere (kLargestHistory).
constexpr std::uint64_t kLargestArchiveBytes = kHeaderBytes + std::uint64_t{kLargestHistory} * kSnapshotBytes;

struct ArchiveHeader {
  double StartedAt = 0.0;
  std::string OpponentAddress;
  std::uint8_t LocalColour = 0;
  std::uint8_t BoardSize = 9;
  // The colour that resigned; empty when the file records no result.
  std::optional<Colour> ResignedColour = std::nullopt;
  friend bool operator==(const ArchiveHeader&, const ArchiveHeader&) = default;
};

using HeaderBytes = std::array<std::uint8_t, kHeaderBytes>;

// The 32 bytes of a header; an address longer than 15 bytes is cut to its
// first 15.
HeaderBytes EncodeHeader(const ArchiveHeader& header);

// The two result bytes at kResultOffset for a game that resignedColour
// resigned: 'R' and the other colour's letter.
std::array<std::uint8_t, 2> ResultBytes(Colour resignedColour);

// The player of byte 24 (LocalColour); none for a byte other than 0 and 1.
inline std::optional<Colour> LocalColourOf(const ArchiveHeader& header) { return ColourFromByte(header.LocalColour); }

// The header at the start of data; none when fewer than 32 bytes are given.
// A length byte above 15 reads as 15, so the address never leaves its field.
// Colour and board size come back as stored: whoever uses them checks them.
// A result is read only from 'R', then 'B' or 'W', then four zero bytes.
std::optional<ArchiveHeader> DecodeHeader(const std::uint8_t* data, std::size_t size);

}  // namespace tavik
