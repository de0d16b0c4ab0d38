#include "net/network.h"

#include <cerrno>
#include <chrono>

#include "net/failure_text.h"
#include "net/invite.h"
#include "text/cp1250.h"
#include "wire/codec.h"

namespace tavik {
namespace {

std::string ConnectionFailedText() { return Cp1250("Połączenie nie powiodło się"); }

// The caption of the notice that the opponent has passed.
std::string OpponentPassCaption() { return Cp1250("Przeciwnik pasuje"); }

// The name for the status texts: the reverse-looked-up name, else the address.
std::string NameOf(const Connection& c) {
  const std::string name = c.PeerName();
  return name.empty() ? c.PeerAddress() : name;
}

class SystemSteadyClock : public SteadyClock {
 public:
  std::int64_t NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

Network::Network(Link& link, Match& match, NetworkPorts ports)
    : link_(link), match_(match), ports_(ports) {
  if (ports_.steady == nullptr) {
    static const SystemSteadyClock system;
    ports_.steady = &system;
  }
  link_.SetEvents(this);
}

Network::~Network() { link_.SetEvents(nullptr); }

void Network::LinkEnding() {
  // Inside the link's move to idle: the count has already moved on by that
  // one change.
  const bool byPlayer = disconnectedAt_ == link_.LinkChanges() - 1;
  if (extensions_ != nullptr) extensions_->LinkEnding(byPlayer);
}

void Network::LinkEnded() {
  if (transfer_ != nullptr) transfer_->TransferLinkEnded();
  // The opponent's pass is not counted in a game that is gone: its notice,
  // still open over the idle window, goes away by itself.
  ports_.notices->CloseNotice(OpponentPassCaption());
  // So do the questions about the game on the link: their "Tak" has nothing
  // left to act on, and each returns "Nie".
  ports_.notices->CloseLinkQuestions();
}

void Network::ToggleWaiting() {
  if (link_.State() != kIdleLink) return;
  if (!link_.ServerAccepting() && !ports_.server->Active()) {
    ListenError error;
    if (!ports_.server->Listen(error)) {
      ShowListenFailure(error);
      return;
    }
  }
  link_.SetAccepting(!link_.ServerAccepting());
}

void Network::ShowListenFailure(const ListenError& error) {
  std::string text = Cp1250("Nie można rozpocząć nasłuchiwania: ") + ListenFailureReason(error);
  if (error.failure == ListenFailure::AccessDenied) {
    text += Cp1250(
        "\r\nPorty poniżej 1024 wymagają uprawnień: wybierz inny port, ten sam u obu graczy, "
        "w menu „Połączenie › Port...” (albo uruchom program z opcją --port, na przykład "
        "--port 5997) lub nadaj programowi uprawnienie poleceniem: "
        "sudo setcap cap_net_bind_service=+ep <ścieżka do programu tavik>");
  }
  ports_.notices->ShowError(text, {});
}

void Network::ServerPortChanged() {
  // Not listening: the next "Oczekuj" listens on the new port by itself.
  if (!ports_.server->Active()) return;
  ports_.server->StopListening();
  ListenError error;
  if (ports_.server->Listen(error)) return;
  // Nobody is waited for on a port that nothing listens on.
  if (link_.ServerAccepting()) link_.SetAccepting(false);
  ShowListenFailure(error);
}

void Network::ConnectToHost() {
  if (link_.State() != kIdleLink) return;
  link_.Enter(kCallingLink);
  link_.SetAccepting(false);
  // The link stays in the attempt's first step while the prompt is open.
  ports_.prompt->Open([this](std::optional<std::string> host) { HostAnswered(std::move(host)); });
}

void Network::HostAnswered(std::optional<std::string> answer) {
  if (link_.State() != kCallingLink) return;
  if (!answer) {
    link_.Enter(kIdleLink);
    return;
  }
  const std::string& host = *answer;
  // "adres:port#kod": the port and the invite code come off the host. An
  // address is shown in its short form from here on, in the status texts
  // and the reasons; a name as typed.
  const TypedAddress typed = ParseTypedAddress(host);
  host_ = ports_.clients->ShownHost(typed.host);
  callerCode_ = typed.code;
  cancelled_ = false;
  endStatus_.reset();
  if (!typed.valid) {
    ShowConnectFailure({ConnectFailure::Other, 0, Cp1250("nieprawidłowy numer portu w „") + host + Cp1250("”")});
    link_.Enter(kIdleLink);
    return;
  }
  if (host_.empty()) {
    // No attempt can start without a host: report it like a failed attempt.
    ShowConnectFailure({ConnectFailure::EmptyHost, 0, {}});
    link_.Enter(kIdleLink);
    return;
  }
  link_.ShowStatus(Cp1250("Rozpoczęto łączenie z ") + host_);
  link_.Enter(kAwaitingGreetingLink);
  sock_ = ports_.clients->CreateClient(*this);
  sock_->Connect(host_, typed.port.value_or(0));
}

void Network::Disconnect() {
  if (link_.IsLinked()) disconnectedAt_ = link_.LinkChanges();
  EndLink();
}

void Network::RefuseLinkedPeer(const std::string& text, const std::string& toolTip) {
  if (link_.State().role != LinkRole::Waiting || opponent_ == nullptr) {
    EndLinkWithStatus(text, toolTip);
    return;
  }
  endStatus_.emplace(text, toolTip);
  // The player still waits for the caller that was meant: the slot opens
  // again once this one has gone.
  acceptAfterEnd_ = link_.LinkChanges();
  // As a refused caller: nothing more of it is read, and it is closed a
  // tick later, once what was written to it has gone out (a close at once
  // would drop the refusal itself).
  opponent_->StopReading();
  refused_.push_back(opponent_->Id());
  ports_.timer->Start();
}

void Network::EndLinkWithStatus(const std::string& text, const std::string& toolTip) {
  if (!link_.IsLinked()) return;
  endStatus_.emplace(text, toolTip);
  EndLink();
}

void Network::EndLink() {
  const LinkState s = link_.State();
  if (s.phase == LinkPhase::Idle) return;
  if (s.role == LinkRole::Waiting) {
    if (opponent_) opponent_->Close();
    return;
  }
  if (!link_.IsLinked()) cancelled_ = true;
  if (sock_) sock_->Conn().Close();
}

bool Network::SendChat(const std::string& text) {
  if (!link_.IsLinked()) return false;
  if (text.empty()) return false;
  Send(Chat{text});
  ports_.window->AppendChatLine("Ja> " + text);
  return true;
}

void Network::OnCallerAccepted(Connection& c) {
  if (link_.ServerAccepting()) {
    link_.SetAccepting(false);
    opponent_ = &c;
    endStatus_.reset();
    link_.LinkUpAsServer(c.PeerAddress(), NameOf(c));
    if (opponent_ != &c) return;
    Send(Greeting{});
    if (extensions_ != nullptr) extensions_->LinkCameUp();
    return;
  }
  // Nothing a refused caller sends is ever read, so none of it is kept.
  c.StopReading();
  const std::int64_t now = ports_.steady->NowMs();
  while (!answeredRefusals_.empty() && now - answeredRefusals_.front() >= kRefusalWindowMs)
    answeredRefusals_.pop_front();
  if (static_cast<int>(answeredRefusals_.size()) >= kMaxAnsweredRefusals) {
    // Enough callers have been told this second: this one goes unanswered.
    c.Close();
    return;
  }
  answeredRefusals_.push_back(now);
  refused_.push_back(c.Id());
  const std::string lines = "US Pentagon Archive, Washington, NY\r\nAccess from " + NameOf(c) + " denied\r\n";
  c.Write(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size());
  ports_.timer->Start();
}

void Network::OnCallerClosed(Connection& c) {
  if (&c != opponent_) return;  // a refused caller has gone; its timer tick finds nothing
  opponent_ = nullptr;
  const std::uint64_t ended = link_.LinkChanges();
  if (endStatus_) {
    link_.ShowStatus(endStatus_->first, endStatus_->second);
    endStatus_.reset();
  } else {
    link_.ShowStatusWithName(Cp1250("Rozłączono z "));
  }
  link_.Enter(kIdleLink);
  if (acceptAfterEnd_ == ended && link_.State() == kIdleLink && !link_.ServerAccepting())
    link_.SetAccepting(true);
  acceptAfterEnd_.reset();
  TellLinkEnd(ended);
}

void Network::SignalOpponent() {
  if (ports_.opponent != nullptr) ports_.opponent->OpponentActed();
}

void Network::TellLinkEnd(std::uint64_t endedLink) {
  if (disconnectedAt_ != endedLink) SignalOpponent();
}

void Network::OnCallerData(Connection& c) {
  // Only the opponent's connection is ever read; a refused caller's bytes stay.
  if (link_.State().role != LinkRole::Waiting || &c != opponent_) return;
  ReceiveRecords(c, false);
}

void Network::OnCallerNameKnown(Connection& c) {
  if (&c == opponent_) link_.RenameOpponent(c.PeerName());
}

void Network::ShowConnectFailure(const ConnectError& error) {
  const std::string status = ConnectionFailedText();
  link_.ShowStatus(status, status + ": " + ConnectFailureReason(error, host_));
}

void Network::OnConnectFailed(const ConnectError& error) {
  ShowConnectFailure(error);
  DiscardSock();
  link_.Enter(kIdleLink);
}

void Network::OnServerClosed() {
  const LinkState s = link_.State();
  if (s.phase == LinkPhase::Idle || s.role == LinkRole::Waiting) return;
  const bool linked = link_.IsLinked();
  const std::uint64_t ended = link_.LinkChanges();
  if (linked && endStatus_) {
    link_.ShowStatus(endStatus_->first, endStatus_->second);
    endStatus_.reset();
  } else if (linked) {
    link_.ShowStatusWithName(Cp1250("Rozłączono z serwerem na "));
  } else {
    // Connected, but the greeting never came: the server refused this caller
    // (see OnCallerAccepted), unless the user gave up first.
    ShowConnectFailure({cancelled_ ? ConnectFailure::Cancelled : ConnectFailure::ClosedBeforeGreeting, 0, {}});
  }
  DiscardSock();
  link_.Enter(kIdleLink);
  if (linked) TellLinkEnd(ended);
}

void Network::OnServerData() {
  if (!sock_) return;
  ReceiveRecords(sock_->Conn(), true);
}

void Network::OnServerNameKnown() {
  if (sock_ && link_.IsLinked() && link_.State().role == LinkRole::Calling) link_.RenameOpponent(sock_->Conn().PeerName());
}

void Network::OnRefusalTick() {
  if (refused_.empty()) return;
  const std::uint64_t id = refused_.front();
  refused_.pop_front();
  if (Connection* c = ports_.server->Find(id)) c->Close();
}

void Network::DiscardSock() {
  // Sock may be discarded from inside its own event; the component defers
  // freeing its socket, and the object itself lives until the next discard.
  discarded_ = std::move(sock_);
}

Connection* Network::CurrentConnection() {
  if (link_.State().role == LinkRole::Waiting) return opponent_;
  return sock_ ? &sock_->Conn() : nullptr;
}

void Network::Send(const Message& message) {
  Connection* c = CurrentConnection();
  if (!c) return;
  // While a transfer runs only the transfer writes, straight to the
  // connection: anything else on the link would break the peer's framing.
  if (InTransfer()) return;
  const MessageRecord record = FrameRecord(message);
  c->Write(record.data(), record.size());
}

bool Network::StillCurrent(std::uint64_t id, bool clientEnd) const {
  if (clientEnd) return sock_ && sock_->Conn().Id() == id;
  return link_.State().role == LinkRole::Waiting && opponent_ && opponent_->Id() == id;
}

void Network::ReceiveRecords(Connection& c, bool clientEnd) {
  const std::uint64_t id = c.Id();
  MessageRecord record;
  while (StillCurrent(id, clientEnd)) {
    const LinkPhase phase = link_.State().phase;
    switch (phase) {
      case LinkPhase::Idle:
      case LinkPhase::Connecting:
        return;  // no connection of a link or an attempt is read then
      case LinkPhase::TransferHeld:
        return;  // what waits stays until the transfer takes it, or the link ends
      case LinkPhase::TransferSending:
      case LinkPhase::TransferReceiving:
        // A transfer-start record, or one earlier, has switched the link
        // over: what waits belongs to the transfer. When the transfer ends
        // inside this arrival, what is left after its last unit is records
        // again.
        if (transfer_ == nullptr) return;
        transfer_->TransferBytesArrived(c);
        if (link_.InTransfer()) return;
        continue;
      case LinkPhase::AwaitingGreeting:
      case LinkPhase::Linked:
      case LinkPhase::TransferAcknowledging:
        // Records may ask for answers: none is taken while the peer has not
        // taken what we already sent. The transfer's byte phases need no such
        // stop, since their lock step writes one unit for each unit read.
        if (c.BytesUnsent() > kMaxUnsentBytes) return;
        break;
    }
    if (c.BytesWaiting() < kRecordBytes) return;
    if (c.Read(record.data(), kRecordBytes) != kRecordBytes) return;
    const Message message = ReadRecord(record);
    if (phase == LinkPhase::AwaitingGreeting) {
      // Until the greeting has come there is no game: every other record
      // waits for nothing and is dropped.
      if (!std::holds_alternative<Greeting>(message)) continue;
      link_.LinkUpAsClient(c.PeerAddress(), NameOf(c));
      if (extensions_ != nullptr && StillCurrent(id, clientEnd) && link_.IsLinked()) extensions_->LinkCameUp();
      continue;
    }
    if (phase == LinkPhase::TransferAcknowledging && !std::holds_alternative<Chat>(message) &&
        !IsExtension(message))
      continue;  // nothing but chat and the acknowledgement while it is awaited
    DispatchRecord(message);
  }
}

void Network::DispatchRecord(const Message& message) {
  // Until a caller that owes the invite code's proof has given it, nothing
  // of the game is taken from it; its extension records go to the check.
  const auto admitted = [this] { return extensions_ == nullptr || extensions_->PeerAdmitted(); };
  // A move, pass or new game of the peer, or a turn record that holds none.
  // The extensions hear of it once the turn has been dealt with; a pass is
  // dealt with when its notice closes.
  const auto handled = [this] {
    if (extensions_ != nullptr) extensions_->PeerTurnHandled();
  };
  const auto turn = [&](const auto& apply) {
    if (!admitted()) return;
    apply();
    handled();
  };
  std::visit(Overloaded{
                 [&](const Chat& chat) {
                   if (!admitted()) return;
                   ports_.window->AppendChatLine(Cp1250("Przeciwnik> ") + chat.text);
                   SignalOpponent();
                 },
                 [&](const Move& move) { turn([&] { match_.OpponentMove(move.x, move.y); }); },
                 [&](const Pass&) {
                   if (admitted()) match_.OpponentPass(handled);
                 },
                 [&](const NewGame& game) { turn([&] { match_.OpponentNewGame(game.size); }); },
                 [&](const TransferStart& start) {
                   if (admitted() && transfer_ != nullptr) transfer_->TransferStartArrived(start.colour, start.size);
                 },
                 [&](const Greeting&) { admitted(); },  // once linked, a text like any unknown one
                 [&](const Ignored& ignored) {
                   switch (ignored.form) {
                     case Ignored::Form::Empty: return;
                     case Ignored::Form::Turn: turn([] {}); return;
                     case Ignored::Form::Other: admitted(); return;
                   }
                 },
                 [&](const auto& extension) {
                   static_assert(kIsExtension<std::decay_t<decltype(extension)>>);
                   if (extensions_ != nullptr) extensions_->ExtensionArrived(message);
                 },
             },
             message);
}

}  // namespace tavik
