/*
 * Moves the link between its states and keeps the window's menus, status texts and game display in
 * step. State changes go through Enter, which checks the move and, when the stage changes, counts
 * it, tells the watcher and begins or ends the game display. The transfer's methods change only
 * the phase inside a link. LinkUp prepares names, status and colour before entering the linked
 * state, and its two callers hand out the first turn only if that link still stands.
 */
#include "net/link.h"

#include <cassert>
#include <utility>

#include "text/cp1250.h"

namespace tavik {

// While a call is under way neither linked nor idle holds, so of these items only Disconnect can
// be chosen.
void Link::EnableMenus(LinkPhase phase) {
  const bool linked = IsLinkedPhase(phase);
  const bool idle = phase == LinkPhase::Idle;
  WindowDisplays& window = *ports_.window;
  window.SetMenuEnabled(MenuItem::NewGame, linked);
  window.SetMenuEnabled(MenuItem::Pass, linked);
  window.SetMenuEnabled(MenuItem::Connect, idle);
  window.SetMenuEnabled(MenuItem::WaitForCaller, idle);
  window.SetMenuEnabled(MenuItem::Disconnect, !idle);
}

bool Link::Enter(LinkState next) {
  if (next == state_) return true;
  if (!IsAllowedMove(state_, next)) {
    assert(false && "a move the link's table does not allow");
    return false;
  }
  const bool newStage = ChangesStage(state_, next);
  if (newStage) EnableMenus(next.phase);
  previous_ = state_;
  state_ = next;
  // The calling side's attempt going out and every step of a transfer are
  // moves inside one stage: nothing else changes with them.
  if (!newStage) return true;
  // Counted before the watcher and the game display run, so that whatever reads the count from
  // there sees the new link's number.
  ++changes_;
  if (watcher_) watcher_();
  WindowDisplays& window = *ports_.window;
  if (next.phase == LinkPhase::Linked) {
    // A link that LinkUp made starts a fresh 9 x 9 game in its colour.
    if (const std::optional<Colour> colour = std::exchange(linkColour_, std::nullopt)) {
      match_.BeginGame(9, *colour);
    } else {
      match_.BeginGame();
    }
    match_.ShowColours();
    window.ShowSidePanel(true);
  }
  if (next.phase == LinkPhase::Idle) {
    // Must come before the clean-up below: the listener still finds the game on the board and the
    // archive open. LinkEnded follows once both are gone.
    if (events_ != nullptr) events_->LinkEnding();
    match_.FinishDrawing();
    ports_.picture->ClearBoardPicture();
    ports_.recorder->CloseArchive();
    window.ClearChat();
    match_.DropBoard();
    window.ShowSidePanel(false);
    match_.ClearTurnBoxes();
    if (events_ != nullptr) events_->LinkEnded();
  }
  return true;
}

bool Link::BeginTransfer(TransferSide side) {
  return EnterTransferPhase(side == TransferSide::Sender ? LinkPhase::TransferSending : LinkPhase::TransferHeld);
}

bool Link::TransferStreamed() { return EnterTransferPhase(LinkPhase::TransferAcknowledging); }

bool Link::TransferReceiveOpened() { return EnterTransferPhase(LinkPhase::TransferReceiving); }

bool Link::HoldTransfer() { return EnterTransferPhase(LinkPhase::TransferHeld); }

bool Link::EndTransfer() { return EnterTransferPhase(LinkPhase::Linked); }

void Link::SetAccepting(bool accepting) {
  ports_.window->SetStatusText(0, Cp1250(accepting ? "serwer nasłuchuje" : "serwer odrzuca"));
  ports_.window->SetAcceptingChecked(accepting);
  // Stored before the watcher is called, so that a watcher asking ServerAccepting gets the new
  // value.
  accepting_ = accepting;
  if (watcher_) watcher_();
}

bool Link::LinkUp(LinkRole role, const std::string& dottedAddress, const std::string& name,
                  const std::string& statusPrefix, Colour colour) {
  // Set before the status text is written, which reads OpponentName.
  OpponentAddress = dottedAddress;
  OpponentName = name.empty() ? dottedAddress : name;
  ports_.window->SetIpCaption("IP " + dottedAddress);
  ShowStatusWithName(statusPrefix);
  linkColour_ = colour;
  // With 5 changes before, a link that stands leaves 6. One that ended meanwhile leaves at least
  // 7, and a refused move leaves 5; both give false.
  const std::uint64_t before = changes_;
  Enter({LinkPhase::Linked, role});
  // A refused Enter never takes the colour; left here it would pass to a later link.
  linkColour_.reset();
  // Exactly the one change made here: any other is the link ending while the
  // new game's box was open.
  return changes_ == before + 1;
}

void Link::ShowStatus(const std::string& text, const std::string& toolTip) {
  // Keeps a host name that becomes known later from overwriting this plain text.
  statusHasName_ = false;
  ports_.window->SetStatusText(1, text);
  ports_.window->SetStatusToolTip(1, toolTip);
}

void Link::ShowStatusWithName(const std::string& prefix) {
  statusPrefix_ = prefix;
  statusHasName_ = true;
  ports_.window->SetStatusText(1, prefix + OpponentName);
  ports_.window->SetStatusToolTip(1, std::string());
}

// An empty name leaves the address in place. Otherwise the name is stored even when the panel
// shows a plain text, ready for the next status that uses it.
void Link::RenameOpponent(const std::string& name) {
  if (name.empty()) return;
  OpponentName = name;
  if (statusHasName_) ports_.window->SetStatusText(1, statusPrefix_ + OpponentName);
}

void Link::LinkUpAsServer(const std::string& dottedAddress, const std::string& name) {
  if (!LinkUp(LinkRole::Waiting, dottedAddress, name, Cp1250("Otrzymano połączenie z "), Colour::White)) return;
  // The turn is set after LinkUp has begun the game, and not at all if the link has ended by then.
  match_.SetTurn(false);
}

void Link::LinkUpAsClient(const std::string& dottedAddress, const std::string& name) {
  if (!LinkUp(LinkRole::Calling, dottedAddress, name, Cp1250("Połączono z serwerem na "), Colour::Black)) return;
  match_.SetTurn(true);
}

}  // namespace tavik
