#pragma once
// Where the link of this side is, in one value: its phase and the role this
// side plays in it, with the moves between them that the link may make.
// `Link` owns the value and changes it in one place, against the table of
// moves below.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavik {

enum class LinkPhase : std::uint8_t {
  // No link and no attempt.
  Idle,
  // The player has chosen to call: the host is being asked for.
  Connecting,
  // The call is out: the socket's attempt, and once it has connected, the
  // wait for the server's greeting. Any other record is dropped.
  AwaitingGreeting,
  // 256-byte records both ways.
  Linked,
  // The game state transfer, a part of the link. Held: a transfer is about
  // to begin or has been given up; nothing is read, and only the transfer
  // writes.
  TransferHeld,
  // This side sends a history: "." arrive, snapshots and "=" go out.
  TransferSending,
  // This side receives one: snapshots and "=" arrive, "." go out.
  TransferReceiving,
  // This side has streamed a history and waits for its acknowledgement:
  // records arrive, and only chat and the acknowledgement are taken.
  TransferAcknowledging,
};
inline constexpr std::size_t kLinkPhaseCount = 8;

// This side's role: the waiting side took the caller on its server; the
// calling side called it. None while idle.
enum class LinkRole : std::uint8_t { None, Waiting, Calling };
inline constexpr std::size_t kLinkRoleCount = 3;

struct LinkState {
  LinkPhase phase = LinkPhase::Idle;
  LinkRole role = LinkRole::None;
  friend constexpr bool operator==(const LinkState&, const LinkState&) = default;
};

inline constexpr LinkState kIdleLink{LinkPhase::Idle, LinkRole::None};
inline constexpr LinkState kCallingLink{LinkPhase::Connecting, LinkRole::Calling};
inline constexpr LinkState kAwaitingGreetingLink{LinkPhase::AwaitingGreeting, LinkRole::Calling};
inline constexpr LinkState kLinkedAsWaiting{LinkPhase::Linked, LinkRole::Waiting};
inline constexpr LinkState kLinkedAsCalling{LinkPhase::Linked, LinkRole::Calling};

constexpr bool IsTransferPhase(LinkPhase p) {
  return p == LinkPhase::TransferHeld || p == LinkPhase::TransferSending || p == LinkPhase::TransferReceiving ||
         p == LinkPhase::TransferAcknowledging;
}

// Linked, with or without a transfer running.
constexpr bool IsLinkedPhase(LinkPhase p) { return p == LinkPhase::Linked || IsTransferPhase(p); }

struct LinkMove {
  LinkState from;
  LinkState to;
};

// Every move the link may make; any other is a fault of the program.
// Staying in the same state is no move at all.
inline constexpr auto kLinkMoves = [] {
  std::array<LinkMove, 36> moves{};
  std::size_t n = 0;
  const auto add = [&](LinkState from, LinkState to) { moves[n++] = {from, to}; };
  // Calling: the host prompt, the attempt, the greeting, or an end on the way.
  add(kIdleLink, kCallingLink);
  add(kCallingLink, kIdleLink);
  add(kCallingLink, kAwaitingGreetingLink);
  add(kAwaitingGreetingLink, kIdleLink);
  add(kAwaitingGreetingLink, kLinkedAsCalling);
  // Waiting: the server takes a caller.
  add(kIdleLink, kLinkedAsWaiting);
  // Linked in either role: a transfer begins (the sender sends, the
  // receiver holds until its first "." is out), goes on, is given up (held
  // until the link has ended) or ends, and the link can end at any point.
  for (const LinkRole role : {LinkRole::Waiting, LinkRole::Calling}) {
    const LinkState linked{LinkPhase::Linked, role};
    const LinkState held{LinkPhase::TransferHeld, role};
    const LinkState sending{LinkPhase::TransferSending, role};
    const LinkState receiving{LinkPhase::TransferReceiving, role};
    const LinkState acknowledging{LinkPhase::TransferAcknowledging, role};
    add(linked, sending);
    add(linked, held);
    add(held, receiving);
    add(sending, acknowledging);
    for (const LinkState running : {sending, receiving, acknowledging}) {
      add(running, held);
      add(running, linked);
    }
    for (const LinkState any : {linked, held, sending, receiving, acknowledging}) add(any, kIdleLink);
  }
  if (n != moves.size()) throw "the table's size is not its count of moves";
  return moves;
}();

constexpr bool IsAllowedMove(LinkState from, LinkState to) {
  for (const LinkMove& m : kLinkMoves)
    if (m.from == from && m.to == to) return true;
  return false;
}

// Which of the three stages a phase belongs to: idle, calling (before the
// greeting) or linked (a transfer included).
constexpr int LinkStage(LinkPhase p) {
  if (p == LinkPhase::Idle) return 0;
  return IsLinkedPhase(p) ? 2 : 1;
}

// Whether a move begins or ends an attempt or a link: the moves that the
// link's count of changes counts, and the only ones with entry effects.
// The count is the link's identity for whatever must not outlive it, so
// the attempt's inner move and the transfer's moves leave it alone.
constexpr bool ChangesStage(LinkState from, LinkState to) { return LinkStage(from.phase) != LinkStage(to.phase); }

}  // namespace tavik
