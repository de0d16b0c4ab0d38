#include "program/resume.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "archive/printable.h"
#include "text/cp1250.h"
#include "wire/codec.h"

namespace tavik {
namespace {


// Dates as numbers, for a program without the system's formats.
class NumericDates : public DateTextFormatter {
 public:
  std::string ShortDate(const Clock::LocalTime& t) const override {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
    return text;
  }
  std::string LongTime(const Clock::LocalTime& t) const override {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return text;
  }
};

// Tells the proof of this protocol apart from any other use of the key.
constexpr char kProofLabel[] = "tavik resume2 proof";

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Equal digests, compared in the same time whatever bytes differ.
bool SameDigest(const MacDigest& a, const MacDigest& b) {
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff = static_cast<std::uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

MacDigest RandomDigest() {
  std::random_device device;
  MacDigest d{};
  for (std::uint8_t& b : d) b = static_cast<std::uint8_t>(device());
  return d;
}

}  // namespace

std::string MovesText(std::uint32_t n) {
  const std::uint32_t tens = n % 100, units = n % 10;
  const char* word = n == 1 ? "ruch" : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? "ruchy" : "ruchów";
  return std::to_string(n) + " " + Cp1250(word);
}

Resume::Resume(const Game& game, Match& match, Link& link, Network& network, Extensions& extensions,
               Recorder& recorder, ResumePorts ports)
    : game_(game),
      match_(match),
      link_(link),
      network_(network),
      extensions_(extensions),
      recorder_(recorder),
      ports_(std::move(ports)) {
  extensions_.AttachResume(this);
}

Resume::~Resume() { extensions_.AttachResume(nullptr); }

bool Resume::Agreeing() const {
  return SameLink() && (stage_ == Stage::Waiting || stage_ == Stage::Asked || stage_ == Stage::Receiving);
}

bool Resume::FreshGame() const {
  return link_.IsLinked() && !network_.InTransfer() && game_.Board().Size() > 0 && game_.History().Empty();
}

std::uint32_t Resume::Total() const {
  const std::uint32_t peer = peerHeld_ && peerHeld_->game ? peerHeld_->game->count : 0;
  return OwnCount() > peer ? OwnCount() : peer;
}

const DateTextFormatter& Resume::Dates() const {
  static const NumericDates numeric;
  return ports_.dates != nullptr ? *ports_.dates : numeric;
}

std::string Resume::QuestionText() const {
  return Cp1250("Kontynuować przerwaną grę z ") + DateText(loaded_.game.header.StartedAt, Dates()) + "?";
}

std::string Resume::WaitingQuestionText() const {
  const ArchiveHeader& header = loaded_.game.header;
  // The address is whatever bytes the file holds: shown as the browser
  // shows it.
  return Cp1250("Przeciwnik chce kontynuować przerwaną grę z ") + DateText(header.StartedAt, Dates()) + " (" +
         EscapedCp1250(header.OpponentAddress) + ", " + MovesText(Total()) + Cp1250("). Kontynuować?");
}

MacDigest Resume::ProofFor(const LinkNonces& old, bool byThisSide) const {
  // The key: both nonces of the broken link, the smaller first, so that
  // both of its sides find it; only they ever knew both.
  std::vector<std::uint8_t> key;
  AppendBigEndian(key, std::min(old.own, old.peer));
  AppendBigEndian(key, std::max(old.own, old.peer));
  // The message: the label, the prover's role on the new link and its
  // nonce, then the verifier's. A proof is good for one link and one
  // direction: replayed on another link, or sent back to its maker, it
  // fails.
  const std::optional<LinkNonces> now = extensions_.Nonces();
  const LinkNonces fresh = now ? *now : LinkNonces{};
  const bool waiting = link_.State().role == LinkRole::Waiting;
  const bool proverWaits = byThisSide ? waiting : !waiting;
  std::vector<std::uint8_t> message(kProofLabel, kProofLabel + sizeof kProofLabel - 1);
  message.push_back(proverWaits ? 'W' : 'C');
  AppendBigEndian(message, byThisSide ? fresh.own : fresh.peer);
  AppendBigEndian(message, byThisSide ? fresh.peer : fresh.own);
  return ports_.authenticator->HmacSha256(key, message);
}

void Resume::LinkEnding(std::optional<LinkNonces> nonces, bool byPlayer) {
  Drop(false);
  offerAsked_.reset();
  // A game in the middle of a transfer (the link ended from one of its
  // phases) is no game yet, and one the player left with "Rozłącz" is one
  // they chose to end.
  const bool inTransfer = IsTransferPhase(link_.PreviousState().phase);
  if (byPlayer || inTransfer || game_.Board().Size() == 0 || game_.History().Empty() ||
      match_.GameEnded() || !recorder_.HasCurrentArchive())
    return;
  const std::string file = recorder_.CurrentArchiveName();
  held_ = Held{file, resumed_ && resumed_->file == file ? resumed_->link : nonces};
}

void Resume::PeerSpeaksResume() {
  Drop(false);
  if (ports_.authenticator == nullptr) return;
  linkAt_ = link_.LinkChanges();
  stage_ = Stage::Proving;
  Proof proof{.proof = RandomDigest()};
  if (held_ && held_->link) {
    std::string error;
    // A file that is gone or no longer a whole game holds nothing to go on
    // with.
    if (LoadSavedGame(*ports_.storage, held_->file, loaded_, error)) {
      proof.proof = ProofFor(*held_->link, true);
    } else {
      held_.reset();
    }
  }
  extensions_.Send(proof);
}

void Resume::ProofArrived(const Proof& r) {
  if (stage_ != Stage::Proving) return;
  stage_ = Stage::Told;
  tavik::Held told;
  // Nothing of the game, not even its id, goes to a peer that was not on
  // its link.
  peerProven_ = loaded_.file && held_ && held_->link && SameDigest(r.proof, ProofFor(*held_->link, false));
  if (peerProven_) {
    const ArchiveHeader& header = loaded_.game.header;
    told.game = HeldGame{.id = held_->link->Id(),
                         .colour = LocalColourOf(header).value_or(Colour::Black),
                         .size = header.BoardSize,
                         .count = OwnCount(),
                         .checksum = HistoryChecksum(loaded_.game.history.data(), OwnCount())};
  }
  extensions_.Send(told);
}

void Resume::PeerSilent() {
  if (!held_ || !link_.IsLinked()) return;
  Drop(false);
  linkAt_ = link_.LinkChanges();
  offerAwaitsTurn_ = true;
  OfferOnOwnTurn();
}

void Resume::PeerTurnHandled() { OfferOnOwnTurn(); }

void Resume::OfferOnOwnTurn() {
  if (!OfferAwaitsTurn() || !held_ || !link_.IsLinked()) return;
  // A transfer runs, or the peer's pass is still shown: the turn is not
  // settled yet, and the next of the peer's turns looks again.
  if (network_.InTransfer() || match_.ShowingOpponentPass()) return;
  // This side's first turn on the link's first game: black's on the empty
  // board, white's after black's first move or pass.
  const std::size_t entries = game_.History().Size();
  const bool firstGame = extensions_.GameOfLink() == 0 && game_.Board().Size() > 0 && !match_.GameEnded();
  if (firstGame && !match_.MyTurn() && entries == 0) return;  // the peer moves first
  if (!firstGame || !match_.MyTurn() || entries > 1) {
    // This side has played on the new link already, or its first game is
    // gone: the moment to go on with the broken game has passed.
    Drop(true);
    return;
  }
  AskBeforeRestoring();
}

void Resume::AskBeforeRestoring() {
  offerAwaitsTurn_ = false;
  const std::string file = held_->file;
  std::string error;
  RestoredGame game;
  if (!LoadSavedGame(*ports_.storage, file, game, error)) {
    held_.reset();
    return;
  }
  // The question names the game by its date; the file is read again by the
  // restore itself.
  loaded_ = std::move(game);
  const std::string question = QuestionText();
  loaded_ = RestoredGame{};
  held_.reset();
  const std::uint64_t link = link_.LinkChanges();
  offerAsked_ = OfferAsked{file, link, extensions_.GameOfLink(), game_.History().Size()};
  ports_.notices->AskOnLink(Cp1250("Przerwana gra"), question, [this, link](bool yes) { OfferAnswered(link, yes); });
}

void Resume::OfferAnswered(std::uint64_t link, bool yes) {
  // The question of a link that has ended leaves nothing to do.
  if (!offerAsked_ || offerAsked_->link != link) return;
  const OfferAsked offer = std::move(*offerAsked_);
  offerAsked_.reset();
  if (!yes || link_.LinkChanges() != offer.link) return;
  // A peer that keeps to the protocol does nothing on this side's turn but
  // chat: a move or pass it sends while the question is open is out of its
  // turn, and is ignored, whether it comes while the box is open or (when
  // the question came with the peer's own move) only after it, where the
  // restore's start drops it. Whatever did change the game meanwhile (a
  // transfer of the peer's) keeps it as it now is.
  if (!match_.MyTurn() || network_.InTransfer() || extensions_.GameOfLink() != offer.gameOfLink ||
      game_.History().Size() != offer.entries)
    return;
  if (ports_.restore) ports_.restore(offer.file);
}

void Resume::ResumeRecordArrived(const Message& r) {
  if (!SameLink() || !link_.IsLinked()) return;
  std::visit(Overloaded{
                 [&](const Proof& proof) { ProofArrived(proof); },
                 [&](const tavik::Held& held) {
                   if (stage_ != Stage::Told || peerHeld_) return;
                   peerHeld_ = held;
                   Decide();
                 },
                 [&](const ResumeAsk& ask) { PeerAsked(ask); },
                 [&](const ResumeYes& yes) {
                   if (stage_ == Stage::Asked) PeerAnswered(yes.count);
                 },
                 [&](const ResumeNo&) {
                   if (stage_ == Stage::Asked) {
                     PeerAnswered(std::nullopt);
                   } else if (stage_ == Stage::Matched || stage_ == Stage::Waiting || stage_ == Stage::Consenting) {
                     Drop(true);  // the side that was asked said "Nie"
                   }
                 },
                 [&](const Entry& entry) { EntryArrived(entry); },
                 [](const auto&) {},
             },
             r);
}

void Resume::Decide() {
  if (!loaded_.file || !peerHeld_->game || !peerProven_) {
    Drop(false);
    return;
  }
  const HeldGame& peer = *peerHeld_->game;
  const ArchiveHeader& header = loaded_.game.header;
  const std::uint64_t id = held_->link->Id();
  bool same = peer.id == id && peer.size == header.BoardSize && LocalColourOf(header) != peer.colour;
  // The longer side checks that the shorter history is its own beginning;
  // the shorter one checks the entries it is sent.
  if (same && OwnCount() >= peer.count)
    same = HistoryChecksum(loaded_.game.history.data(), peer.count) == peer.checksum;
  const bool asked = LocalColourOf(header) == (Total() % 2 == 0 ? Colour::Black : Colour::White);
  if (!same) {
    // Histories of one link that part: the other side, when it is not the
    // one asked, waits for a word.
    if (peer.id == id && asked) {
      extensions_.Send(ResumeNo{});
      Drop(true);
      return;
    }
    Drop(false);
    return;
  }
  // Black moves first: after an even number of turns black is to move.
  if (!asked) {
    stage_ = Stage::Waiting;
    ports_.dialog->ShowInProgress();
    return;
  }
  stage_ = Stage::Matched;
  AskHere();
}

void Resume::AskHere() {
  const std::uint64_t link = link_.LinkChanges();
  ports_.notices->AskOnLink(Cp1250("Przerwana gra"), QuestionText(),
                            [this, link](bool yes) { HereAnswered(link, yes); });
}

void Resume::HereAnswered(std::uint64_t link, bool yes) {
  // The link may have ended while the question was open, or the peer may
  // have given up meanwhile.
  if (link_.LinkChanges() != link || !SameLink() || stage_ != Stage::Matched) return;
  if (!yes || !FreshGame()) {
    // A game begun on the new link while the question was open stays.
    extensions_.Send(ResumeNo{});
    Drop(true);
    return;
  }
  extensions_.Send(ResumeAsk{.id = held_->link->Id(), .count = Total()});
  stage_ = Stage::Asked;
  if (OwnCount() > peerHeld_->game->count) SendEntries(peerHeld_->game->count);
  ports_.dialog->ShowInProgress();
}

void Resume::SendEntries(std::uint32_t from) {
  for (std::uint32_t i = from; i < OwnCount(); ++i)
    extensions_.Send(Entry{.index = i, .position = loaded_.game.history[i]});
}

void Resume::PeerAsked(const ResumeAsk& r) {
  // Only the side whose player is not asked takes a question's answer.
  const bool matched = stage_ == Stage::Matched || stage_ == Stage::Waiting;
  if (stage_ != Stage::Waiting || r.id != held_->link->Id() || r.count != Total() || !FreshGame()) {
    extensions_.Send(ResumeNo{});
    Drop(matched);
    return;
  }
  if (OwnCount() < Total()) {
    stage_ = Stage::Receiving;
    ports_.dialog->ShowInProgress();
    return;
  }
  AskWaiting();
}

void Resume::AskWaiting() {
  stage_ = Stage::Consenting;
  if (ports_.dialog->IsVisible()) ports_.dialog->Close();
  const std::uint64_t link = link_.LinkChanges();
  ports_.notices->AskOnLink(Cp1250("Przerwana gra"), WaitingQuestionText(),
                            [this, link](bool yes) { WaitingAnswered(link, yes); });
}

void Resume::WaitingAnswered(std::uint64_t link, bool yes) {
  // The link may have ended while the question was open, or the peer may
  // have given up meanwhile.
  if (link_.LinkChanges() != link || !SameLink() || stage_ != Stage::Consenting) return;
  if (!yes || !FreshGame()) {
    extensions_.Send(ResumeNo{});
    Drop(true);
    return;
  }
  SendEntries(peerHeld_->game->count);
  extensions_.Send(ResumeYes{.count = Total()});
  GoOn();
}

bool Resume::LegalTurn(const PositionSnapshot& after) {
  if (arrived_.empty()) {
    // The last common position: this side's own file, which it played.
    // (Whose it is does not matter here: only the rules are checked.)
    if (loaded_.game.history.empty()) return false;
    check_.BeginAdopting(loaded_.game.header.BoardSize, Colour::Black);
    check_.AdoptPositions(loaded_.game.history);
    if (!check_.FinishAdopting()) return false;
  }
  // No turn follows two passes.
  if (check_.Ended()) return false;
  // Black plays the first turn, and the turns alternate.
  const Stone colour = check_.History().Size() % 2 == 0 ? Stone::Black : Stone::White;
  const PositionSnapshot before = check_.History().Empty() ? PositionSnapshot{} : check_.History().Last();
  if (after == before) {
    check_.Pass();
    return true;
  }
  const std::optional<Point> p = PlacedStone(before, after, check_.Size(), ColourOf(colour));
  if (!p || check_.CheckMove(*p, colour) != MoveVerdict::Legal) return false;
  check_.Play(*p, colour);
  // What the move takes is the rules' to say: any other change is a lie.
  return check_.History().Last() == after;
}

void Resume::EntryArrived(const Entry& r) {
  const bool awaited = stage_ == Stage::Receiving || (stage_ == Stage::Asked && OwnCount() < Total());
  if (!awaited) return;
  const std::size_t next = OwnCount() + arrived_.size();
  if (r.index != next || next >= Total() || !IsValidSnapshot(r.position, loaded_.game.header.BoardSize) ||
      !LegalTurn(r.position)) {
    Fail();
    return;
  }
  arrived_.push_back(r.position);
  if (stage_ == Stage::Receiving && next + 1 == Total()) AskWaiting();
}

void Resume::PeerAnswered(std::optional<std::uint32_t> goingOnAt) {
  if (!goingOnAt) {
    Drop(true);
    ports_.notices->ShowInformation(Cp1250("Przeciwnik nie kontynuuje przerwanej gry."), {});
    return;
  }
  if (*goingOnAt != Total() || OwnCount() + arrived_.size() != Total()) {
    Fail();
    return;
  }
  GoOn();
}

void Resume::GoOn() {
  SavedGame game = std::move(loaded_.game);
  const std::size_t recorded = game.history.size();
  std::vector<PositionSnapshot> entries = std::move(arrived_);
  game.history.insert(game.history.end(), entries.begin(), entries.end());
  recorder_.AdoptArchive(std::move(loaded_.file), held_->file, recorded);
  resumed_ = held_;
  Drop(true);
  // The file's colour was checked when it was read.
  match_.BeginAdopting(game.header.BoardSize, LocalColourOf(game.header).value_or(Colour::Black));
  match_.AdoptPositions(std::move(game.history));
  // The entries this side lacked go into its own file; a write error box
  // opens without waiting, so the link is as it was.
  for (const PositionSnapshot& s : entries) recorder_.RecordSnapshot(s);
  match_.ContinueFromHistory();
}

void Resume::Drop(bool forget) {
  const bool waiting = stage_ == Stage::Waiting || stage_ == Stage::Asked || stage_ == Stage::Receiving;
  stage_ = Stage::None;
  offerAwaitsTurn_ = false;
  loaded_ = RestoredGame{};
  peerHeld_.reset();
  peerProven_ = false;
  arrived_.clear();
  check_ = Game{};
  if (forget) held_.reset();
  if (waiting && ports_.dialog->IsVisible()) ports_.dialog->Close();
}

void Resume::Fail() {
  Drop(false);
  network_.EndLink();
}

void Resume::DialogClosed() {
  Drop(false);
  network_.Disconnect();
}

}  // namespace tavik
