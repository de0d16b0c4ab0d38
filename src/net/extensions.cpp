#include "net/extensions.h"

#include <type_traits>
#include <variant>

#include "net/invite.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

// The records that the resume takes.
template <class T>
constexpr bool kIsResumeRecord = std::is_same_v<T, Proof> || std::is_same_v<T, Held> || std::is_same_v<T, ResumeAsk> ||
                                 std::is_same_v<T, ResumeYes> || std::is_same_v<T, ResumeNo> || std::is_same_v<T, Entry>;

std::string NotOfferedText(Feature f) {
  return Cp1250(f == Feature::Resign ? "Program przeciwnika nie oferuje poddawania gry"
                                     : "Program przeciwnika nie oferuje cofania ruchów");
}

// A generator seeded with 256 bits of the system's randomness: a single
// 32-bit seed could be found again from one nonce the peer sees, and with
// it the nonces of this side's other links, which key the proof of a held
// game.
std::mt19937_64 SeededGenerator() {
  std::random_device device;
  std::seed_seq seeds{device(), device(), device(), device(), device(), device(), device(), device()};
  return std::mt19937_64(seeds);
}

}  // namespace

Extensions::Extensions(const Game& game, Match& match, Link& link, Network& network, Transfer& transfer,
                       ExtensionPorts ports)
    : game_(game),
      match_(match),
      link_(link),
      network_(network),
      transfer_(transfer),
      ports_(ports),
      nonces_(SeededGenerator()) {
  network_.AttachExtensions(this);
}

Extensions::~Extensions() { network_.AttachExtensions(nullptr); }

void Extensions::LinkCameUp() {
  peer_.reset();
  takeBackAsked_.reset();
  answeringTakeBack_.reset();
  linkAt_ = link_.LinkChanges();
  // The link's first game is already on the board, counted: it is game 0.
  gameBase_ = match_.GamesBegun();
  transfer_.SetStreamingPeer(false);
  // A code set while this link is up is for the next one.
  const bool asksCode = link_.State().role == LinkRole::Waiting && !inviteCode_.empty() &&
                        ports_.authenticator != nullptr;
  linkCode_ = asksCode ? inviteCode_ : std::string();
  pendingPeer_.reset();
  admitted_ = !asksCode;
  refusing_ = false;
  ownNonce_ = nonces_();
  Send(Announcement{.version = kProtocolVersion, .nonce = ownNonce_, .features = ports_.features});
  if (ports_.timer != nullptr) ports_.timer->Start(kAnnouncementWaitMs);
}

void Extensions::LinkEnding(bool byPlayer) {
  if (ports_.timer != nullptr) ports_.timer->Stop();
  pendingPeer_.reset();
  admitted_ = true;
  if (resume_ != nullptr) resume_->LinkEnding(Nonces(), byPlayer);
  peer_.reset();
  takeBackAsked_.reset();
  answeringTakeBack_.reset();
  transfer_.SetStreamingPeer(false);
}

void Extensions::AnnouncementWaitOver() {
  if (!link_.IsLinked() || peer_ || link_.LinkChanges() != linkAt_) return;
  // A caller that owes the code's proof and has not given it in time, or
  // has not even announced (a program that knows nothing of codes).
  if (!admitted_) {
    RefuseCaller(false);
    return;
  }
  if (resume_ != nullptr) resume_->PeerSilent();
}

void Extensions::SetInviteCode(const std::string& code) { inviteCode_ = NormalizeInviteCode(code); }

bool Extensions::PeerAdmitted() {
  if (admitted_) return true;
  RefuseCaller(false);
  return false;
}

void Extensions::RefuseCaller(bool wrongCode) {
  if (refusing_ || !link_.IsLinked()) return;
  refusing_ = true;
  if (ports_.timer != nullptr) ports_.timer->Stop();
  Send(InviteNo{});
  const std::string name = link_.OpponentName;
  const std::string why = wrongCode ? Cp1250("błędny kod zaproszenia") : Cp1250("nie podano kodu zaproszenia");
  network_.RefuseLinkedPeer(
      Cp1250("Odrzucono połączenie: ") + why,
      Cp1250("Odrzucono połączenie z ") + name + ": " + why +
          Cp1250(". Gra z tym komputerem się nie zaczęła; kod zaproszenia pokazuje „Połączenie › Mój adres...”."));
}

void Extensions::InviteRecordArrived(const Message& r) {
  if (refusing_) return;
  if (const auto* announcement = std::get_if<Announcement>(&r)) {
    // Held until the proof, which is keyed by its nonce; a second one
    // changes nothing.
    if (pendingPeer_) return;
    pendingPeer_ = Peer{announcement->nonce, announcement->features};
    if (ports_.timer != nullptr) ports_.timer->Start(kInviteProofWaitMs);
    return;
  }
  // The proof comes right after the caller's announcement; anything else
  // (another record, a text that is no record, a proof before the
  // announcement) is a caller that does not know the code.
  const auto* proof = std::get_if<Invite>(&r);
  if (proof == nullptr || !pendingPeer_) {
    RefuseCaller(proof != nullptr);
    return;
  }
  const MacDigest expected = InviteProof(*ports_.authenticator, linkCode_, pendingPeer_->nonce, ownNonce_);
  if (!SameDigest(expected, proof->proof)) {
    RefuseCaller(true);
    return;
  }
  admitted_ = true;
  const Peer peer = *pendingPeer_;
  pendingPeer_.reset();
  TakeAnnouncement(peer.nonce, peer.features);
}

void Extensions::InviteRefused() {
  const std::string name = link_.OpponentName;
  const bool hadCode = !network_.CallerInviteCode().empty();
  const std::string status =
      hadCode ? Cp1250("Serwer odrzucił kod zaproszenia") : Cp1250("Serwer wymaga kodu zaproszenia");
  const std::string detail =
      hadCode ? Cp1250("Komputer ") + name +
                    Cp1250(" nie przyjął podanego kodu zaproszenia. Poproś przeciwnika o aktualny adres z kodem "
                           "(„Mój adres...”) i wpisz go w „Połącz z...” w postaci adres#kod.")
              : Cp1250("Komputer ") + name +
                    Cp1250(" przyjmuje tylko gości z kodem zaproszenia. Wpisz w „Połącz z...” adres razem z kodem, "
                           "w postaci adres#kod.");
  network_.EndLinkWithStatus(status, detail);
}

void Extensions::PeerTurnHandled() {
  if (link_.IsLinked() && link_.LinkChanges() == linkAt_ && resume_ != nullptr) resume_->PeerTurnHandled();
}

bool Extensions::Enabled(Feature f) const {
  return link_.IsLinked() && peer_ && Has(peer_->features, f) && Has(ports_.features, f);
}

std::optional<std::uint64_t> Extensions::LinkId() const {
  if (!peer_) return std::nullopt;
  // Symmetric in the two nonces, so both sides find the same number.
  return ownNonce_ ^ peer_->nonce;
}

std::optional<LinkNonces> Extensions::Nonces() const {
  if (!peer_) return std::nullopt;
  return LinkNonces{ownNonce_, peer_->nonce};
}

void Extensions::Send(const Message& record) { network_.Send(record); }

void Extensions::ExtensionArrived(const Message& message) {
  if (!link_.IsLinked()) return;
  if (!admitted_) {
    InviteRecordArrived(message);
    return;
  }
  if (std::holds_alternative<BadExtension>(message)) return;
  // While a transfer runs only its acknowledgement means anything.
  if (network_.InTransfer()) {
    const auto* ack = std::get_if<Ack>(&message);
    if (ack != nullptr && peer_) transfer_.StreamAcknowledged(ack->count, ack->checksum);
    return;
  }
  if (const auto* announcement = std::get_if<Announcement>(&message)) {
    AnnouncementArrived(*announcement);
    return;
  }
  if (!peer_) return;
  std::visit(Overloaded{
                 [&](const InviteNo&) {
                   if (link_.State().role == LinkRole::Calling) InviteRefused();
                 },
                 [&](const tavik::Resign& r) {
                   if (Enabled(Feature::Resign)) ResignArrived(r);
                 },
                 [&](const TakeBackAsk& r) {
                   if (Enabled(Feature::TakeBack)) TakeBackAsked(r.count);
                 },
                 [&](const TakeBackAnswer& r) {
                   if (Enabled(Feature::TakeBack)) TakeBackAnswered(r.count, r.taken);
                 },
                 [&](const Fast& r) {
                   if (Enabled(Feature::FastRestore)) transfer_.StreamAnnounced(r.count);
                 },
                 // A second announcement and an acknowledgement out of a
                 // transfer mean nothing, nor does a code this side does not
                 // ask for, or one already proven.
                 [&](const auto& other) {
                   if constexpr (kIsResumeRecord<std::decay_t<decltype(other)>>) {
                     if (Enabled(Feature::Resume) && resume_ != nullptr) resume_->ResumeRecordArrived(message);
                   }
                 },
             },
             message);
}

void Extensions::AnnouncementArrived(const Announcement& r) {
  // One announcement a link: a second one changes nothing.
  if (peer_) return;
  // The caller that was given a code proves it first, before the resume
  // says a word: the waiting side takes nothing else until then.
  const std::string& code = network_.CallerInviteCode();
  if (link_.State().role == LinkRole::Calling && !code.empty() && ports_.authenticator != nullptr) {
    Send(Invite{.proof = InviteProof(*ports_.authenticator, code, ownNonce_, r.nonce)});
  }
  TakeAnnouncement(r.nonce, r.features);
}

void Extensions::TakeAnnouncement(std::uint64_t nonce, FeatureSet features) {
  peer_ = Peer{nonce, features};
  if (ports_.timer != nullptr) ports_.timer->Stop();
  transfer_.SetStreamingPeer(Enabled(Feature::FastRestore));
  if (resume_ == nullptr) return;
  // A copy that announces without resume is offered what one that never
  // announces is.
  if (Enabled(Feature::Resume)) {
    resume_->PeerSpeaksResume();
  } else {
    resume_->PeerSilent();
  }
}

bool Extensions::GameUnderWay() const {
  return link_.IsLinked() && !network_.InTransfer() && game_.Board().Size() > 0 && !match_.GameEnded();
}

bool Extensions::AskingTakeBack() const { return takeBackAsked_ && link_.LinkChanges() == linkAt_; }

ItemState Extensions::ResignState() const {
  if (!link_.IsLinked()) return {};
  if (!Enabled(Feature::Resign)) return {false, NotOfferedText(Feature::Resign)};
  if (!GameUnderWay()) return {false, Cp1250("Gra jest skończona")};
  if (AskingTakeBack()) return {false, Cp1250("Przeciwnik jeszcze nie odpowiedział na prośbę o cofnięcie ruchu")};
  return {true, {}};
}

ItemState Extensions::TakeBackState() const {
  if (!link_.IsLinked()) return {};
  if (!Enabled(Feature::TakeBack)) return {false, NotOfferedText(Feature::TakeBack)};
  if (!GameUnderWay()) return {false, Cp1250("Gra jest skończona")};
  if (AskingTakeBack()) return {false, Cp1250("Przeciwnik jeszcze nie odpowiedział na prośbę o cofnięcie ruchu")};
  // The last turn is this side's while the opponent is to act.
  if (match_.MyTurn() || game_.History().Empty())
    return {false, Cp1250("Cofnąć można tylko własny ostatni ruch, zanim przeciwnik odpowie")};
  return {true, {}};
}

void Extensions::Resign() {
  if (!ResignState().enabled) return;
  // The record names the game and the turn it ends, so that a crossing new
  // game or turn of the opponent is not taken for it.
  Send(tavik::Resign{.game = GameOfLink(), .count = static_cast<std::uint32_t>(game_.History().Size())});
  match_.EndByResignation(match_.LocalColour());
}

void Extensions::ResignArrived(const tavik::Resign& r) {
  // A resignation of a game that this side has already left (a new game
  // crossed it) changes nothing. The link is up and no transfer runs: the
  // dispatch has seen to that.
  if (game_.Board().Size() == 0 || r.game != GameOfLink()) return;
  takeBackAsked_.reset();
  match_.OpponentResigned(r.count);
}

void Extensions::AskTakeBack() {
  if (!TakeBackState().enabled) return;
  const auto count = static_cast<std::uint32_t>(game_.History().Size());
  takeBackAsked_ = count;
  Send(TakeBackAsk{.count = count});
}

void Extensions::SendTakeBackAnswer(std::uint32_t count, bool taken) {
  Send(TakeBackAnswer{.count = count, .taken = taken});
}

bool Extensions::MayTakeBack(std::uint32_t count) const {
  return GameUnderWay() && match_.MyTurn() && !match_.ShowingOpponentPass() && !AskingTakeBack() &&
         game_.History().Size() == count && count > 0;
}

void Extensions::TakeBackAsked(std::uint32_t count) {
  // The request names the turn it takes back: the last of this side's
  // history, the opponent's, with this side yet to answer it. Anything else
  // has crossed an answer on the wire, or comes after the end: refused
  // without a question, so both histories stay as they are. So is a second
  // request while the question of the first is open.
  if (answeringTakeBack_ || !MayTakeBack(count)) {
    SendTakeBackAnswer(count, false);
    return;
  }
  const bool pass = game_.History().Passes() > 0;
  const std::uint64_t link = link_.LinkChanges();
  answeringTakeBack_ = TakeBackQuestion{count, link};
  match_.SignalOpponent();
  ports_.notices->AskOnLink(
      Cp1250("Cofnij ruch"),
      Cp1250(pass ? "Przeciwnik prosi o cofnięcie swojego ostatniego pasu. Zgodzić się?"
                  : "Przeciwnik prosi o cofnięcie swojego ostatniego ruchu. Zgodzić się?"),
      [this, link](bool yes) { TakeBackQuestionClosed(link, yes); });
}

void Extensions::TakeBackQuestionClosed(std::uint64_t link, bool yes) {
  // The link it was asked on has gone, and with it the game: no answer.
  if (!answeringTakeBack_ || answeringTakeBack_->link != link || link_.LinkChanges() != link) return;
  const std::uint32_t count = answeringTakeBack_->count;
  answeringTakeBack_.reset();
  // The game may have moved on while the question was open.
  if (!yes || !MayTakeBack(count)) {
    SendTakeBackAnswer(count, false);
    return;
  }
  // The answer goes out before the turn is taken back here: taking it back
  // cuts the archive file, which may open its error box.
  SendTakeBackAnswer(count, true);
  match_.TakeBackLast();
}

void Extensions::TakeBackAnswered(std::uint32_t count, bool taken) {
  if (!AskingTakeBack() || *takeBackAsked_ != count) return;
  takeBackAsked_.reset();
  if (!taken) {
    // A refusal after the opponent has answered with a turn of its own is
    // the request crossing that turn on the wire; its pass counts as one
    // while its notice is still open.
    const bool answeredWithATurn = game_.History().Size() != count || match_.ShowingOpponentPass();
    ports_.notices->ShowInformation(Cp1250(!answeredWithATurn
                                               ? "Przeciwnik nie zgodził się na cofnięcie ruchu."
                                               : "Ruchu nie cofnięto: przeciwnik już odpowiedział."),
                                    {});
    return;
  }
  if (!GameUnderWay() || match_.MyTurn() || game_.History().Size() != count) return;
  match_.TakeBackLast();
}

}  // namespace tavik
