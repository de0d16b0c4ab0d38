#pragma once
// The link state of the main window: whether this side is idle, connecting or
// linked in one of the two roles, whether its server takes the next caller,
// and what the game display does when a link begins and ends.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "match/match.h"
#include "net/window_displays.h"
#include "rules/board.h"

namespace tavik {

enum class ConnectionState : std::uint8_t {
  Idle = 0,
  LinkedAsServer = 1,
  LinkedAsClient = 2,
  Connecting = 3,
};

// What the record layer hears of the link.
class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  // The state is becoming Idle: the game is still on the board and its
  // archive file still open.
  virtual void LinkEnding() = 0;
  // The state has become Idle, after the game display has been ended.
  virtual void LinkEnded() = 0;
};

struct LinkPorts {
  WindowDisplays* window;
  BoardPicture* picture;
  GameRecorder* recorder;
};

class Link : public LinkQuery {
 public:
  Link(Board& board, Match& match, LinkPorts ports) : board_(board), match_(match), ports_(ports) {}

  ConnectionState State() const { return state_; }
  bool ServerAccepting() const { return accepting_; }
  bool IsLinked() const override {
    return state_ == ConnectionState::LinkedAsServer || state_ == ConnectionState::LinkedAsClient;
  }
  std::uint64_t LinkChanges() const override { return changes_; }

  // The peer's dotted address, as the archive header stores it. Kept after
  // the link ends.
  std::string OpponentAddress;
  // The peer's name in the status texts: its host name, or its dotted address
  // when none is known. Kept after the link ends.
  std::string OpponentName;

  // Enters state s: menus, and the game display when a link begins or ends.
  void SetConnectionState(ConnectionState s);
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
  // Told right after the state or the server's taking of callers changes
  // (before a new link's game begins); it must not call back into the
  // link. Empty for none.
  void SetStateWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }

 private:
  // False when the link ended while the new game's box was open: then the
  // caller has no turn to hand out.
  bool LinkUp(ConnectionState role, const std::string& dottedAddress, const std::string& name,
              const std::string& statusPrefix, std::uint8_t colour);

  Board& board_;
  Match& match_;
  LinkPorts ports_;
  ConnectionState state_ = ConnectionState::Idle;
  std::uint64_t changes_ = 0;  // every change of state_
  std::string statusPrefix_;
  bool statusHasName_ = false;
  bool accepting_ = false;
  LinkEvents* events_ = nullptr;
  std::function<void()> watcher_;
};

}  // namespace tavik
