/*
 * Converts between ArchiveHeader and its fixed 32-byte form on disk. Encoding and decoding share
 * one set of offsets, so a field moved for one moves for the other. ResultBytes also serves the
 * recorder, which writes those two bytes over an existing header when a game is resigned.
 */
#include "archive/header.h"

#include <algorithm>
#include <bit>

namespace tavik {

namespace {

constexpr std::size_t kStartedAtOffset = 0;
constexpr std::size_t kAddressLengthOffset = 8;
constexpr std::size_t kAddressOffset = 9;
constexpr std::size_t kColourOffset = 24;
constexpr std::size_t kBoardSizeOffset = 25;

constexpr std::uint8_t kResigned = 'R';
constexpr std::uint8_t kBlackWon = 'B';
constexpr std::uint8_t kWhiteWon = 'W';

}  // namespace

HeaderBytes EncodeHeader(const ArchiveHeader& header) {
  // Starts all zero: the unused tail of the address and, without a resignation, bytes 26 to 31 are
  // not written again below.
  HeaderBytes out{};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(header.StartedAt);
  // Shifting puts the low byte first whatever the machine's own byte order.
  for (std::size_t i = 0; i < 8; ++i)
    out[kStartedAtOffset + i] = static_cast<std::uint8_t>(bits >> (8 * i));

  // A 20-byte address is stored with length 15 and fills bytes 9 to 23, ending just before the
  // colour at 24.
  const std::size_t length = std::min(header.OpponentAddress.size(), kMaxAddressBytes);
  out[kAddressLengthOffset] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i)
    out[kAddressOffset + i] = static_cast<std::uint8_t>(header.OpponentAddress[i]);

  out[kColourOffset] = header.LocalColour;
  out[kBoardSizeOffset] = header.BoardSize;
  if (header.ResignedColour) {
    const std::array<std::uint8_t, 2> result = ResultBytes(*header.ResignedColour);
    std::copy(result.begin(), result.end(), out.begin() + kResultOffset);
  }
  return out;
}

std::array<std::uint8_t, 2> ResultBytes(Colour resignedColour) {
  // Black's resignation is white's win, and white's black's.
  return {kResigned, resignedColour == Colour::Black ? kWhiteWon : kBlackWon};
}

std::optional<ArchiveHeader> DecodeHeader(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kHeaderBytes) return std::nullopt;
  ArchiveHeader header;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i)
    bits |= static_cast<std::uint64_t>(data[kStartedAtOffset + i]) << (8 * i);
  // Every bit pattern is accepted here, NaN included; LocalTimeFromOleDate later turns away values
  // that are no date.
  header.StartedAt = std::bit_cast<double>(bits);

  const std::size_t length =
      std::min(static_cast<std::size_t>(data[kAddressLengthOffset]), kMaxAddressBytes);
  header.OpponentAddress.assign(reinterpret_cast<const char*>(data + kAddressOffset), length);

  header.LocalColour = data[kColourOffset];
  header.BoardSize = data[kBoardSizeOffset];
  // Anything else in the reserved bytes, a damaged result among it, is no
  // result: those bytes are zero in the files of every other copy.
  const bool restZero = std::all_of(data + kResultOffset + 2, data + kHeaderBytes,
                                    [](std::uint8_t b) { return b == 0; });
  if (data[kResultOffset] == kResigned && restZero) {
    // The stored letter names the winner, so the colour is swapped back: 'R', 'B' means white
    // resigned. Another letter leaves the result empty, and the header still decodes.
    if (data[kResultOffset + 1] == kBlackWon) header.ResignedColour = Colour::White;
    else if (data[kResultOffset + 1] == kWhiteWon) header.ResignedColour = Colour::Black;
  }
  return header;
}

}  // namespace tavik
