// Extension records as a peer that announced itself may send them. First the
// codec alone: any text that reads as an extension record writes back, by
// WriteRecord, into one message record that reads as the same record. Then a whole side (network,
// extensions, match, transfer) after a real announcement of every feature:
// records built from the input (extension texts, moves, passes, transfer
// units), cut into arrivals at random points, with the local player resigning,
// asking to take back, moving and passing in between while the window takes
// input, and closing the wait dialog now and then. The game must stay a
// game of its board: the bounds of fuzz_side.h, and the board showing the
// last entry of its history whenever no transfer runs.

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_side.h"
#include "net/extensions.h"
#include "rules/snapshot.h"
#include "wire/codec.h"
#include "wire/record.h"

namespace {

void CheckRoundTrip(const std::string& text) {
  const tavik::Message r = tavik::ParseRecord(text);
  if (!tavik::IsExtension(r) || std::holds_alternative<tavik::BadExtension>(r)) return;
  const std::string again = tavik::WriteRecord(r);
  if (again.size() > tavik::kMaxRecordText || again.empty() || again[0] != '~') __builtin_trap();
  if (tavik::ParseRecord(again) != r) __builtin_trap();
}

// The templates a record of the input fills in: extension records with a
// number from the input, and the common records they meet on the link.
std::string TemplateRecord(FuzzedDataProvider& in) {
  const std::uint32_t n = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 8)
                                           : in.ConsumeIntegral<std::uint32_t>() % 100'002;
  const std::string count = std::to_string(n);
  switch (in.ConsumeIntegralInRange<int>(0, 16)) {
    case 0: return "~RESIGN " + std::to_string(in.ConsumeIntegralInRange<int>(0, 2)) + " " + count;
    case 1: return "~UNDO " + count;
    case 2: return "~UNDO+ " + count;
    case 3: return "~UNDO- " + count;
    case 4: return "~FAST " + count;
    case 5: return "~ACK " + count + " " + in.ConsumeBytesAsString(16);
    case 6: return "~HELD";
    case 7: return "~RESUME 0123456789abcdef " + count;
    case 8: return "~ENTRY " + count + " " + std::string(200, '0');
    case 9: return "~TAVIK " + count + " fedcba9876543210 resign takeback resume2 fastrestore";
    case 10: return "+" + std::to_string(n % 2) + (in.ConsumeBool() ? "9" : "19");
    case 11: return "*";
    case 12: {
      std::string move = "*";
      move += static_cast<char>('A' + in.ConsumeIntegralInRange<int>(0, 20));
      move += static_cast<char>('A' + in.ConsumeIntegralInRange<int>(0, 20));
      return move;
    }
    case 13: return "&" + in.ConsumeBytesAsString(8);
    case 14: return "!" + std::string(1, static_cast<char>('A' + in.ConsumeIntegralInRange<int>(0, 20)));
    case 15: {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string proof = "~PROOF ";
      for (int i = 0; i < 64; ++i) proof += kDigits[in.ConsumeIntegralInRange<int>(0, 15)];
      return proof;
    }
    default: return "~" + in.ConsumeRandomLengthString(tavik::kMaxRecordText - 1);
  }
}

// The bytes of one unit of the input on the wire: a whole record, a
// transfer's snapshot or end, or raw bytes.
std::string NextUnit(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 300));
    case 1: {
      tavik::PositionSnapshot s{};
      const std::string bytes = in.ConsumeBytesAsString(s.size());
      for (std::size_t i = 0; i < bytes.size(); ++i) s[i] = static_cast<std::uint8_t>(bytes[i]);
      return std::string(reinterpret_cast<const char*>(s.data()), s.size());
    }
    case 2: return "=";
    default: {
      const std::string text = TemplateRecord(in);
      CheckRoundTrip(text);
      const tavik::MessageRecord r = tavik::BuildRecord(text);
      return std::string(reinterpret_cast<const char*>(r.data()), r.size());
    }
  }
}

struct ExtendedSide : tavik::fuzz::Side {
  tavik::Extensions extensions{game, match, link, net, transfer, tavik::ExtensionPorts{&rules}};

  // The board shows the last entry of its history whenever no transfer runs.
  // A transfer that brought no position at all is told as an internal error
  // and leaves the board of the game before it with the history emptied, as
  // the original program did; from then on the board is not checked.
  void CheckHistory() const {
    CheckInvariants();
    if (!rules.errors.empty()) return;
    if (net.InTransfer() || game.History().Empty() || game.Board().Size() != game.Size()) return;
    const tavik::PositionSnapshot shown = game.Board().Snapshot();
    if (shown != game.History().Last()) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The parser alone: one text of the input as it is, and one after a "~".
  const std::string text = in.ConsumeRandomLengthString(tavik::kMaxRecordText);
  CheckRoundTrip(text);
  CheckRoundTrip("~" + text.substr(0, tavik::kMaxRecordText - 1));

  ExtendedSide side;
  const bool server = in.ConsumeBool();
  tavik::test::FakeConnection* c = &side.peer;
  if (server) {
    side.LinkAsServer();
  } else {
    c = &side.LinkAsClient(true);
  }
  const auto deliver = [&](const std::string& bytes) {
    c->Arrive(bytes);
    if (server) {
      side.net.OnCallerData(*c);
    } else {
      side.net.OnServerData();
    }
  };
  side.rules.answer = in.ConsumeBool();
  const tavik::MessageRecord announcement =
      tavik::FrameRecord(tavik::Announcement{.nonce = 0xfedcba9876543210ULL, .features = tavik::kAllFeatures});
  deliver(std::string(reinterpret_cast<const char*>(announcement.data()), announcement.size()));

  // The program closed the connection: the component reports the close
  // afterwards, before any further input of the player, and the link is over.
  const auto closed = [&] {
    if (c->closes == 0) return false;
    if (server) {
      side.net.OnCallerClosed(*c);
    } else {
      side.net.OnServerClosed();
    }
    side.CheckHistory();
    return true;
  };

  std::string pending;
  while (in.remaining_bytes() > 0 && !closed()) {
    pending += NextUnit(in);
    if (pending.empty()) break;
    // Arrivals cut at a point the input chooses.
    const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(1, pending.size());
    deliver(pending.substr(0, cut));
    pending.erase(0, cut);
    if (closed()) return 0;
    // The wait dialog of a transfer keeps the main window from input until
    // the player closes it.
    if (side.dialog.IsVisible()) {
      if (in.ConsumeIntegralInRange<int>(0, 3) == 0 && side.transfer.DialogCloseRequested()) side.dialog.Close();
      side.CheckHistory();
      continue;
    }
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: side.extensions.Resign(); break;
      case 1: side.extensions.AskTakeBack(); break;
      case 2: {
        const int x = in.ConsumeIntegralInRange<int>(0, 18);
        side.match.BoardClick(tavik::Point{x, in.ConsumeIntegralInRange<int>(0, 18)});
        break;
      }
      case 3: side.match.Pass(); break;
      default: break;
    }
    side.CheckHistory();
  }
  if (!pending.empty() && c->closes == 0) deliver(pending);
  side.CheckHistory();
  return 0;
}
