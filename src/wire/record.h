#pragma once
// MessageRecord: every message between two linked copies travels as exactly
// 256 bytes: a length byte L, L bytes of Windows-1250 text, and filler.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

constexpr std::size_t kRecordBytes = 256;
constexpr std::size_t kMaxRecordText = 255;
using MessageRecord = std::array<std::uint8_t, kRecordBytes>;

// The first 34 characters a server sends to the caller it accepts; the client
// counts itself linked when they arrive. It begins with none of the message
// kind characters.
inline constexpr std::string_view kGreetingText = "Quillmar Tavik v1.2: witaj graczu!";
static_assert(kGreetingText.size() == 34);

// A text longer than 255 bytes is cut to its first 255; the filler is zero.
MessageRecord BuildRecord(std::string_view text);

// The text of a whole record: its length byte says how many bytes follow.
std::string RecordText(const MessageRecord& record);

}  // namespace tavik
