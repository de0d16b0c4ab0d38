// The codec alone, over any record a peer may send: the input fills one
// 256-byte record (its first byte the length, the rest the text and filler),
// which is read as a message; that message's own text must fit a record and
// read back as the same message, through the text and through a record.

#include <algorithm>
#include <cstdint>
#include <string>

#include "wire/codec.h"
#include "wire/messages.h"
#include "wire/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavik::MessageRecord record{};
  std::copy_n(data, std::min(size, record.size()), record.begin());
  const tavik::Message first = tavik::ReadRecord(record);
  const std::string text = tavik::WriteRecord(first);
  if (text.size() > tavik::kMaxRecordText) __builtin_trap();
  if (tavik::ParseRecord(text) != first) __builtin_trap();
  if (tavik::ReadRecord(tavik::FrameRecord(first)) != first) __builtin_trap();
  // A text the reader passes over in part writes back no longer than it was.
  if (text.size() > record[0]) __builtin_trap();
  return 0;
}
