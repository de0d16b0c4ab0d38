#pragma once
// The one reader and the one writer of record texts: every message of
// messages.h to its text and back, and the same through a whole 256-byte
// record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/snapshot.h"
#include "wire/messages.h"
#include "wire/record.h"

namespace tavik {

// The message a text stands for. Every text is one: what reads as no record
// is Ignored (or BadExtension, after a "~"). Counts and indexes of the
// extension records above kLargestHistory are refused here, so nothing
// downstream sizes anything by a peer's number.
Message ParseRecord(std::string_view text);

// The text of a message; ParseRecord of it gives the message back. Only a
// chat line can be longer than a record holds; the framing cuts it.
std::string WriteRecord(const Message& message);

// The message of a whole record, and the record of a message.
Message ReadRecord(const MessageRecord& record);
MessageRecord FrameRecord(const Message& message);

// FNV-1a over the bytes of the first count positions of a history: the
// checksum of the acknowledgement and of a held game.
std::uint64_t HistoryChecksum(const PositionSnapshot* positions, std::size_t count);

}  // namespace tavik
