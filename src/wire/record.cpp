#include "wire/record.h"

#include <algorithm>

namespace tavik {

MessageRecord BuildRecord(std::string_view text) {
  MessageRecord record{};
  const std::size_t n = std::min(text.size(), kMaxRecordText);
  record[0] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) record[1 + i] = static_cast<std::uint8_t>(text[i]);
  return record;
}

std::string RecordText(const MessageRecord& record) {
  // L is at most 255, so the text always lies inside the 256 bytes.
  const std::size_t n = record[0];
  return std::string(reinterpret_cast<const char*>(record.data() + 1), n);
}

}  // namespace tavik
