/*
 * Converts an ArchiveHeader to its stored bytes and back, both directions using the same offsets,
 * so moving a field here changes writer and reader together.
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

}  // namespace

HeaderBytes EncodeHeader(const ArchiveHeader& header) {
  // The braces zero the whole array, which is what clears the unused address bytes and the tail
  // after the board size.
  HeaderBytes out{};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(header.StartedAt);
  // Shifting fixes the byte order whatever the host's: 1.0 has the bits 0x3FF0000000000000, so
  // offset 6 gets F0 and offset 7 gets 3F.
  for (std::size_t i = 0; i < 8; ++i)
    out[kStartedAtOffset + i] = static_cast<std::uint8_t>(bits >> (8 * i));

  const std::size_t length = std::min(header.OpponentAddress.size(), kMaxAddressBytes);
  out[kAddressLengthOffset] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i)
    out[kAddressOffset + i] = static_cast<std::uint8_t>(header.OpponentAddress[i]);

  out[kColourOffset] = header.LocalColour;
  out[kBoardSizeOffset] = header.BoardSize;
  return out;
}

std::optional<ArchiveHeader> DecodeHeader(const std::uint8_t* data, std::size_t size) {
  // Past this check every offset used below is in range.
  if (data == nullptr || size < kHeaderBytes) return std::nullopt;
  ArchiveHeader header;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i)
    bits |= static_cast<std::uint64_t>(data[kStartedAtOffset + i]) << (8 * i);
  header.StartedAt = std::bit_cast<double>(bits);

  const std::size_t length =
      std::min(static_cast<std::size_t>(data[kAddressLengthOffset]), kMaxAddressBytes);
  // The explicit length keeps zero bytes inside the address.
  header.OpponentAddress.assign(reinterpret_cast<const char*>(data + kAddressOffset), length);

  header.LocalColour = data[kColourOffset];
  header.BoardSize = data[kBoardSizeOffset];
  return header;
}

}  // namespace tavik
