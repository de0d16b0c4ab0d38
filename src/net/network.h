#pragma once
// The two roles on the wire and everything that travels over the link: the
// waiting server and the connecting client, the greeting, the refusal of
// further callers, the 256-byte records in both directions, their dispatch
// and the chat line.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "match/match.h"
#include "net/link.h"
#include "net/ports.h"
#include "net/window_displays.h"

namespace tavik {

struct NetworkPorts {
  ServerComponent* server;
  ClientFactory* clients;
  RefusalTimer* timer;
  HostPrompt* prompt;
  WindowDisplays* window;
  Notices* notices;
};

// What the game state transfer takes over while it runs.
struct TransferHooks {
  // A transfer-start record: the sender's colour (0 or 1) and the board size
  // (9, 13 or 19), already checked.
  std::function<void(int colour, int size)> startIncoming;
  // An arrival of data while TransferMode is set, on the current connection.
  // It takes only the transfer's own units; when it ends the transfer, the
  // bytes after its last unit stay waiting and are cut into records.
  std::function<void(Connection&)> handleBytes;
  // The link has ended while a transfer may have been running.
  std::function<void()> linkEnded;
};

class Network : public ServerEvents, public ClientEvents, public MessageSender {
 public:
  Network(Link& link, Match& match, NetworkPorts ports);
  ~Network() override;

  // True while a game state transfer runs: the transfer writes its own units,
  // SendRecord writes nothing, and arrivals go to the transfer instead of
  // being cut into records.
  bool TransferMode = false;
  TransferHooks transfer;

  // Menu and button handlers.
  void OczenapoClick();
  void PoczzClick();
  void RozczClick();
  // Sends the chat line; true when it went out and Edit1 is to be emptied.
  bool Button1Click(const std::string& text);

  // ServerEvents
  void ServClientActive(Connection& c) override;
  void ServClientRemoved(Connection& c) override;
  void ServDataAvailable(Connection& c) override;
  void ServPeerNameKnown(Connection& c) override;
  // ClientEvents
  void SockConnectFailed() override;
  void SockClose() override;
  void SockDataAvailable() override;
  void SockPeerNameKnown() override;
  // The 50 ms timer: closes the caller refused longest ago.
  void TimerTimer();

  // MessageSender
  void SendRecord(const std::string& text) override;

  // The connection that SendRecord writes to and the handlers read from:
  // the opponent's while linked as server, otherwise Sock's; null for none.
  Connection* CurrentConnection();

  void DispatchRecord(const std::string& text);

 private:
  // Cuts whole records out of what waits on c and handles them; a record not
  // yet whole stays waiting. clientEnd: c is Sock's connection.
  void ReceiveRecords(Connection& c, bool clientEnd);
  // Whether the connection with that id is still the current one; compared
  // without touching a connection that may already be gone.
  bool StillCurrent(std::uint64_t id, bool clientEnd) const;
  void DiscardSock();

  Link& link_;
  Match& match_;
  NetworkPorts ports_;
  Connection* opponent_ = nullptr;  // OpponentConnection
  std::unique_ptr<ClientComponent> sock_;
  std::unique_ptr<ClientComponent> discarded_;  // the last Sock, freed at the next discard
  std::deque<std::uint64_t> refused_;           // callers waiting for their 50 ms close
};

}  // namespace tavik
