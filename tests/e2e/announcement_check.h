#pragma once
// The one record every copy sends right after a link comes up (a server
// right after its greeting, a client right after the greeting arrived), as a
// peer that speaks only the common protocol sees it on the wire:
// "~TAVIK 1 " + 16 lowercase hexadecimal digits + " resign takeback resume2
// fastrestore", its length byte, and zero filler. Shared by every hand-written
// peer, so all of them hold the same bytes against it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavik::test {

inline constexpr std::string_view kAnnouncementHead = "~TAVIK 1 ";
inline constexpr std::string_view kAnnouncementTail = " resign takeback resume2 fastrestore";
inline constexpr std::size_t kAnnouncementLength = kAnnouncementHead.size() + 16 + kAnnouncementTail.size();

// What is wrong with n bytes taken for the announcement record; empty when
// they are exactly one.
inline std::string AnnouncementFault(const std::uint8_t* bytes, std::size_t n) {
  if (n != 256) return "not one whole record: " + std::to_string(n) + " bytes";
  const std::size_t length = bytes[0];
  const std::string text(reinterpret_cast<const char*>(bytes + 1), length);
  if (length != kAnnouncementLength)
    return "length byte " + std::to_string(length) + " instead of " + std::to_string(kAnnouncementLength) +
           ", text \"" + text + "\"";
  const std::string_view t(text);
  if (t.substr(0, kAnnouncementHead.size()) != kAnnouncementHead) return "does not begin \"~TAVIK 1 \": \"" + text + "\"";
  for (const char c : t.substr(kAnnouncementHead.size(), 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "nonce not 16 lowercase hex digits: \"" + text + "\"";
  }
  if (t.substr(kAnnouncementHead.size() + 16) != kAnnouncementTail) return "features differ: \"" + text + "\"";
  for (std::size_t i = 1 + length; i < n; ++i) {
    if (bytes[i] != 0) return "filler byte " + std::to_string(i) + " is " + std::to_string(bytes[i]);
  }
  return {};
}

}  // namespace tavik::test
