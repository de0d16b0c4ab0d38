#pragma once
// The link state of the main window: whether this side is idle, calling or
// linked in one of the two roles, and where a transfer on the link is
// (link_state.h); whether its server takes the next caller; and what the
// game display does when a link begins and ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "match/match.h"
#include "net/link_state.h"
#include "net/window_displays.h"
#include "rules/game.h"

namespace tavik {

// The transfer's two sides.
enum class TransferSide : std::uint8_t { Sender, Receiver };

// What the record layer hears of the link.
class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  // The state has just become idle: the game is still on the board and its
  // archive file still open.
  virtual void LinkEnding() = 0;
  // The state has become idle, after the game display has been ended.
  virtual void LinkEnded() = 0;
};

struct LinkPorts {
  WindowDisplays* window;
  BoardPicture* picture;
  GameRecorder* recorder;
};

class Link : public LinkQuery {
 public:
  Link(Match& match, LinkPorts ports) : match_(match), ports_(ports) {}

  LinkState State() const { return state_; }
  // The state before the last move: while the link's end is being told, the
  // one it ended from.
  LinkState PreviousState() const { return previous_; }
  bool ServerAccepting() const { return accepting_; }
  // Linked, with or without a transfer running.
  bool IsLinked() const override { return IsLinkedPhase(state_.phase); }
  // True while a game state transfer runs: the transfer writes its own
  // units, records are not written, and arrivals go to the transfer instead
  // of being cut into records.
  bool InTransfer() const { return IsTransferPhase(state_.phase); }
  // Counts the moves that begin or end an attempt or a link (ChangesStage),
  // never a transfer's.
  std::uint64_t LinkChanges() const override { return changes_; }

  // The peer's dotted address, as the archive header stores it. Kept after
  // the link ends.
  std::string OpponentAddress;
  // The peer's name in the status texts: its host name, or its dotted address
  // when none is known. Kept after the link ends.
  std::string OpponentName;

  // The one place the state changes: moves to next if the table of moves
  // allows it (link_state.h) and runs the entry effects of a move that
  // begins or ends an attempt or a link: the menus, and the game display
  // when a link begins or ends. Staying where it is does nothing. Any
  // other move is a fault of the program: it stops a debug build, and
  // otherwise is refused with the state left as it was (false).
  bool Enter(LinkState next);

  // The transfer's steps, each a move of Enter in the role of the link.
  // A transfer begins: the sender sends, the receiver holds.
  bool BeginTransfer(TransferSide side);
  // The sender has streamed its history and waits for the acknowledgement.
  bool TransferStreamed();
  // The receiver's first "." is out, or a stream is expected: it reads.
  bool TransferReceiveOpened();
  // The transfer is given up: nothing is read until the link has ended.
  bool HoldTransfer();
  // The transfer has ended: records again.
  bool EndTransfer();

  // Whether the server takes the next caller, with its status text and the
  // check mark of "Oczekuj na połączenie...".
  void SetAccepting(bool accepting);

  // The server has taken a caller as its opponent: white, a fresh 9 x 9 game,
  // black (the caller) to move. The caller sends the greeting afterwards.
  void LinkUpAsServer(const std::string& dottedAddress, const std::string& name);
  // The greeting has arrived at the client: black, a fresh 9 x 9 game, own move.
  void LinkUpAsClient(const std::string& dottedAddress, const std::string& name);

  // Status panel 1: a plain text, or a prefix followed by OpponentName. A
  // text with the name is written again when the name becomes known later.
  // Each new text replaces the panel's hover text: with toolTip, or none.
  void ShowStatus(const std::string& text, const std::string& toolTip = std::string());
  void ShowStatusWithName(const std::string& prefix);
  // The reverse lookup has answered: the name replaces the address in the
  // status text that shows it.
  void RenameOpponent(const std::string& name);

  // Told when the state becomes Idle, after the game display has been
  // ended (the transfer closes its dialog then); none for null.
  void SetEvents(LinkEvents* events) { events_ = events; }
  // Told right after a move that begins or ends an attempt or a link, and
  // after the server's taking of callers changes (before a new link's game
  // begins); it must not call back into the link. Empty for none.
  void SetStateWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }

 private:
  // False when the link ended while the new game's box was open: then the
  // caller has no turn to hand out.
  bool LinkUp(LinkRole role, const std::string& dottedAddress, const std::string& name,
              const std::string& statusPrefix, Colour colour);
  // The menus of the stage that phase is in.
  void EnableMenus(LinkPhase phase);
  // The transfer's move to phase, in the role of the link.
  bool EnterTransferPhase(LinkPhase phase) { return Enter({phase, state_.role}); }

  // The local colour of the game that the link LinkUp is making starts.
  std::optional<Colour> linkColour_;
  Match& match_;
  LinkPorts ports_;
  LinkState state_ = kIdleLink;
  LinkState previous_ = kIdleLink;
  std::uint64_t changes_ = 0;  // moves that begin or end an attempt or a link
  std::string statusPrefix_;
  bool statusHasName_ = false;
  bool accepting_ = false;
  LinkEvents* events_ = nullptr;
  std::function<void()> watcher_;
};

}  // namespace tavik
