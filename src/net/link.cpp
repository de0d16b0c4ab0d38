#include "net/link.h"

#include "text/cp1250.h"

namespace tavik {

void Link::SetConnectionState(ConnectionState s) {
  if (s == state_) return;
  const bool linked = s == ConnectionState::LinkedAsServer || s == ConnectionState::LinkedAsClient;
  const bool idle = s == ConnectionState::Idle;
  WindowDisplays& window = *ports_.window;
  window.SetMenuEnabled(MenuItem::Nowagra, linked);
  window.SetMenuEnabled(MenuItem::Pasuj1, linked);
  window.SetMenuEnabled(MenuItem::Poczz, idle);
  window.SetMenuEnabled(MenuItem::Oczenapo, idle);
  window.SetMenuEnabled(MenuItem::Rozcz, !idle);
  state_ = s;
  ++changes_;
  if (watcher_) watcher_();
  if (linked) {
    // The new game's archive file may fail with an error box, in which the
    // link can end; then there is no game to show.
    const LinkWatch watch(*this);
    match_.BeginGame();
    if (watch.Changed()) return;
    match_.ShowColours();
    window.ShowSidePanel(true);
  }
  if (idle) {
    if (events_ != nullptr) events_->LinkEnding();
    ports_.picture->ClearBoardPicture();
    ports_.recorder->CloseArchive();
    window.ClearChat();
    board_.DropBoard();
    window.ShowSidePanel(false);
    match_.ClearTurnBoxes();
    if (events_ != nullptr) events_->LinkEnded();
  }
}

void Link::SetAccepting(bool accepting) {
  ports_.window->SetStatusText(0, Cp1250(accepting ? "serwer nasłuchuje" : "serwer odrzuca"));
  ports_.window->SetAcceptingChecked(accepting);
  accepting_ = accepting;
  if (watcher_) watcher_();
}

bool Link::LinkUp(ConnectionState role, const std::string& dottedAddress, const std::string& name,
                  const std::string& statusPrefix, std::uint8_t colour) {
  OpponentAddress = dottedAddress;
  OpponentName = name.empty() ? dottedAddress : name;
  ports_.window->SetIpCaption("IP " + dottedAddress);
  ShowStatusWithName(statusPrefix);
  match_.LocalColour = colour;
  board_.BoardSize = 9;
  const std::uint64_t before = changes_;
  SetConnectionState(role);
  // Exactly the one change made here: any other is the link ending while the
  // new game's box was open.
  return changes_ == before + 1;
}

void Link::ShowStatus(const std::string& text, const std::string& toolTip) {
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

void Link::RenameOpponent(const std::string& name) {
  if (name.empty()) return;
  OpponentName = name;
  if (statusHasName_) ports_.window->SetStatusText(1, statusPrefix_ + OpponentName);
}

void Link::LinkUpAsServer(const std::string& dottedAddress, const std::string& name) {
  if (!LinkUp(ConnectionState::LinkedAsServer, dottedAddress, name, Cp1250("Otrzymano połączenie z "), 1)) return;
  match_.SetTurn(false);
}

void Link::LinkUpAsClient(const std::string& dottedAddress, const std::string& name) {
  if (!LinkUp(ConnectionState::LinkedAsClient, dottedAddress, name, Cp1250("Połączono z serwerem na "), 0)) return;
  match_.SetTurn(true);
}

}  // namespace tavik
