#pragma once
// The two roles on the wire and everything that travels over the link: the
// waiting server and the connecting client, the greeting, the refusal of
// further callers, the 256-byte records in both directions, their dispatch
// and the chat line.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "match/match.h"
#include "net/link.h"
#include "net/ports.h"
#include "net/window_displays.h"
#include "wire/messages.h"

namespace tavik {

// While more than this of our own output is still unsent, no more records
// are taken from the peer: a peer that asks for answers and never reads them
// is then held back by the system instead of filling our write queue. A
// conforming exchange queues a few records at most; only our own streamed
// transfer comes near this, and it is one write that just waits to drain
// before its acknowledgement is read.
constexpr std::size_t kMaxUnsentBytes = 1024 * 1024;

// Refused callers answered with the refusal text in any one second; the
// others are closed at once, without a word, so that a flood of callers
// costs the program a write and a timer each for ten of them at most.
constexpr int kMaxAnsweredRefusals = 10;
constexpr std::int64_t kRefusalWindowMs = 1000;

struct NetworkPorts {
  ServerComponent* server;
  ClientFactory* clients;
  RefusalTimer* timer;
  HostPrompt* prompt;
  WindowDisplays* window;
  Notices* notices;
  // Told of each chat line of the opponent shown and of a link that ends
  // other than by "Rozłącz"; none for null.
  OpponentSignal* opponent = nullptr;
  // Measures the refusals answered lately; none: the system's steady clock.
  const SteadyClock* steady = nullptr;
};

// The game state transfer as the record layer hands the stream to it.
class TransferEndpoint {
 public:
  virtual ~TransferEndpoint() = default;
  // A transfer-start record: the sender's colour and the board size (9, 13
  // or 19), already checked.
  virtual void TransferStartArrived(Colour colour, int size) = 0;
  // An arrival of data on the current connection while the link is in
  // TransferSending or TransferReceiving. It takes only the transfer's own
  // units; when it ends the transfer, the bytes after its last unit stay
  // waiting and are cut into records.
  virtual void TransferBytesArrived(Connection& c) = 0;
  // The link has ended while a transfer may have been running.
  virtual void TransferLinkEnded() = 0;
};

// Tavik's own extensions as the record layer hands their records to them.
class ExtensionEndpoint {
 public:
  virtual ~ExtensionEndpoint() = default;
  // The link is up and records flow: the announcement goes out.
  virtual void LinkCameUp() = 0;
  // The link is ending, with the game still on the board; byPlayer: this
  // side's player chose "Rozłącz".
  virtual void LinkEnding(bool byPlayer) = 0;
  // A record whose text begins with "~": one of the extensions' kinds, or
  // BadExtension.
  virtual void ExtensionArrived(const Message& message) = 0;
  // A move, pass or new game of the peer has been handled, with the link
  // still the one it came on: it may have made this side's turn.
  virtual void PeerTurnHandled() = 0;
  // Whether a record of the game (chat, move, pass, new game, transfer) may
  // be taken from the peer now; false ends or is ending the link.
  virtual bool PeerAdmitted() { return true; }
};

class Network : public ServerEvents, public ClientEvents, public MessageSender, public LinkEvents {
 public:
  Network(Link& link, Match& match, NetworkPorts ports);
  ~Network() override;

  // The link whose records this side reads and writes; the transfer moves
  // it through the transfer's steps.
  Link& TheLink() { return link_; }
  // The link's: a game state transfer runs, Send writes nothing, and
  // arrivals go to the transfer instead of being cut into records.
  bool InTransfer() const { return link_.InTransfer(); }
  // The one transfer of this side; none until it attaches itself.
  void AttachTransfer(TransferEndpoint* transfer) { transfer_ = transfer; }
  // The extensions of this side; none until they attach themselves.
  void AttachExtensions(ExtensionEndpoint* extensions) { extensions_ = extensions; }

  // Menu and button handlers.
  void ToggleWaiting();
  void ConnectToHost();
  // "Rozłącz": the player ends the link, or gives up the attempt.
  void Disconnect();
  // Ends the link, or the attempt, as "Rozłącz" does, for a failure that
  // this side found (a broken transfer): told like an end by the peer.
  void EndLink();
  // Ends the link because the peer may not play here: nothing more of it
  // is read, the records already written go out, and the connection closes
  // with the refused callers' next close; the status then reads text, with
  // toolTip as its hover text.
  void RefuseLinkedPeer(const std::string& text, const std::string& toolTip);
  // Ends the link as EndLink does, the status reading text then.
  void EndLinkWithStatus(const std::string& text, const std::string& toolTip);
  // The invite code typed with the address of the last attempt ("#" and
  // the code after it); empty for none.
  const std::string& CallerInviteCode() const { return callerCode_; }
  // Sends the chat line; true when it went out and Edit1 is to be emptied.
  bool SendChat(const std::string& text);
  // The game port was changed ("Połączenie › Port..."), and the server
  // component listens on the new one from its next Listen. A server that
  // listens now listens again there at once, so a player who waits for a
  // caller goes on waiting where the caller will call; when that fails, the
  // player hears why, as at "Oczekuj", and waits no more. The link on the
  // old port, or an attempt under way, goes on as it is.
  void ServerPortChanged();

  // ServerEvents
  void OnCallerAccepted(Connection& c) override;
  void OnCallerClosed(Connection& c) override;
  void OnCallerData(Connection& c) override;
  void OnCallerNameKnown(Connection& c) override;
  // LinkEvents
  void LinkEnding() override;
  void LinkEnded() override;
  // ClientEvents
  void OnConnectFailed(const ConnectError& error) override;
  void OnServerClosed() override;
  void OnServerData() override;
  void OnServerNameKnown() override;
  // The 50 ms timer: closes the caller refused longest ago.
  void OnRefusalTick();

  // MessageSender
  void Send(const Message& message) override;

  // The connection that Send writes to and the handlers read from: the
  // opponent's while linked as server, otherwise Sock's; null for none.
  Connection* CurrentConnection();

  // Hands a message of the peer to what it is for.
  void DispatchRecord(const Message& message);

 private:
  // Cuts whole records out of what waits on c and handles them; a record not
  // yet whole stays waiting, and so does all of it while more than
  // kMaxUnsentBytes of our output to c is unsent (the platform reports the
  // data again once the output drains). clientEnd: c is Sock's connection.
  void ReceiveRecords(Connection& c, bool clientEnd);
  // Whether the connection with that id is still the current one; compared
  // without touching a connection that may already be gone.
  bool StillCurrent(std::uint64_t id, bool clientEnd) const;
  void DiscardSock();
  // "Połączenie nie powiodło się" in status panel 1, with the reason in its
  // hover text.
  void ShowConnectFailure(const ConnectError& error);
  // The host prompt has closed, with the text confirmed or none: the attempt
  // starts, unless the link has left the prompt's step meanwhile.
  void HostAnswered(std::optional<std::string> host);
  // The box of a listen that failed, with the ways out of a protected port.
  void ShowListenFailure(const ListenError& error);
  // The link of now has become idle: told unless the player chose "Rozłącz".
  void TellLinkEnd(std::uint64_t endedLink);
  void SignalOpponent();

  Link& link_;
  Match& match_;
  NetworkPorts ports_;
  Connection* opponent_ = nullptr;  // OpponentConnection
  std::unique_ptr<ClientComponent> sock_;
  std::string host_;        // the host of the last attempt, as shown (ShownHost)
  std::string callerCode_;  // the invite code typed with it
  // What the status reads when the link of now ends, instead of the usual
  // "Rozłączono z ...": text and hover text.
  std::optional<std::pair<std::string, std::string>> endStatus_;
  // The link (its count of changes) whose end takes callers again: one
  // refused for not knowing the invite code.
  std::optional<std::uint64_t> acceptAfterEnd_;
  // "Rozłącz" was chosen during the attempt under way: its end is told as
  // given up. Not a state of its own: the attempt goes on the same until
  // its socket reports the close.
  bool cancelled_ = false;
  // The link's count of changes when "Rozłącz" was last chosen while linked:
  // its end is the player's own.
  std::optional<std::uint64_t> disconnectedAt_;
  std::unique_ptr<ClientComponent> discarded_;  // the last Sock, freed at the next discard
  std::deque<std::uint64_t> refused_;           // callers waiting for their 50 ms close
  // When the refusals of the last kRefusalWindowMs were answered, oldest first.
  std::deque<std::int64_t> answeredRefusals_;
  TransferEndpoint* transfer_ = nullptr;
  ExtensionEndpoint* extensions_ = nullptr;
};

}  // namespace tavik
