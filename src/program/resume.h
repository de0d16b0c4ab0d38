#pragma once
// Going on with a game whose link broke. When the link ends during an
// unfinished game other than by this side's "Rozłącz", its archive file is
// remembered. When the next link comes up:
// - with a copy that speaks resume, each side first proves that it was on
//   the link its held game broke on (~PROOF: HMAC-SHA-256 keyed by both
//   nonces of that link, over both nonces of the new one and the prover's
//   role in it), and tells what it holds (~HELD) only to a peer whose proof
//   holds; a side that holds nothing sends a proof of random bytes, so a
//   stranger learns nothing. When both hold the game of the same broken
//   link, the side to move in it is asked; on its "Tak" the other side's
//   player is asked too, told the game's date, opponent and number of moves,
//   and only on both "Tak" do both go on from its last position, each
//   recording on into its own file. Only the entries that one side lacks
//   travel (~ENTRY), each one checked as a legal turn of the side to play
//   before it is taken; with equal histories nothing is sent but the
//   answers;
// - with any other copy, this side is asked alone, on its own first turn of
//   the new link (at once when the link begins with it, else after the
//   peer's first move or pass), and "Tak" restores the file through the
//   common transfer, as the archive browser does. Such a peer takes a
//   transfer start only while its own player cannot act, so the question is
//   never asked on its turn. When this side has played on the new link
//   first, or a new game or a transfer has replaced the link's first game,
//   the moment is gone and so is the game, as after "Nie".
// While a resume is being agreed the wait dialog holds the window, also on
// the side whose player is not asked, so that nothing is played on the new
// link's board meanwhile; closing it ends the link, as with a transfer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/listing.h"
#include "archive/ports.h"
#include "archive/recorder.h"
#include "archive/restore.h"
#include "match/match.h"
#include "net/extensions.h"
#include "net/link.h"
#include "net/network.h"
#include "net/transfer.h"
#include "notices/notices.h"
#include "rules/game.h"
#include "wire/messages.h"

namespace tavik {

struct ResumePorts {
  ArchiveStorage* storage;
  Notices* notices;
  TransferDialog* dialog;
  // The date in the question; none for the date as numbers.
  const DateTextFormatter* dates = nullptr;
  // The proof of a held game's link; without one this copy does not speak
  // resume (and its owner announces no resume).
  const MessageAuthenticator* authenticator = nullptr;
  // Restores a saved game through the common transfer, as the archive
  // browser does: only on this side's turn while linked.
  std::function<void(const std::string& file)> restore;
};

// A number of moves with the Polish ending it takes, in Windows-1250: "1
// ruch", "3 ruchy", "5 ruchów", "12 ruchów", "22 ruchy".
std::string MovesText(std::uint32_t n);

class Resume : public ResumeEndpoint {
 public:
  Resume(const Game& game, Match& match, Link& link, Network& network, Extensions& extensions, Recorder& recorder,
         ResumePorts ports);
  ~Resume() override;

  // ResumeEndpoint
  void LinkEnding(std::optional<LinkNonces> nonces, bool byPlayer) override;
  void PeerSpeaksResume() override;
  void PeerSilent() override;
  void PeerTurnHandled() override;
  void ResumeRecordArrived(const Message& record) override;

  // The file of the broken game this side remembers; empty for none.
  std::string HeldFile() const { return held_ ? held_->file : std::string(); }
  // Whether a resume is being agreed on this link: the wait dialog is up.
  bool Agreeing() const;
  // Whether the question for a peer that does not speak resume waits for
  // this side's first turn on the link of now.
  bool OfferAwaitsTurn() const { return offerAwaitsTurn_ && SameLink(); }
  // The wait dialog's close box while a resume is agreed: the link ends.
  void DialogClosed();

 private:
  struct Held {
    std::string file;
    // The nonces of the link the game broke on: they key the proof, and
    // their id names the game.
    std::optional<LinkNonces> link;
  };
  enum class Stage : std::uint8_t {
    None,        // nothing told on this link yet, or nothing to do
    Proving,     // this side's ~PROOF is out; the peer's is awaited
    Told,        // this side's ~HELD is out; the peer's is awaited
    Matched,     // both hold the game; this side's player is being asked (the question is open)
    Waiting,     // both hold the game; the peer's player is being asked
    Asked,       // this side's ~RESUME is out; the answer is awaited
    Receiving,   // the peer asked; its missing entries are awaited
    Consenting,  // the peer's player said "Tak"; this side's is being asked (the question is open)
  };

  // The proof this side gives on the link of now (byThisSide), or the one
  // it expects of the peer, for a game that broke on the link of old.
  MacDigest ProofFor(const LinkNonces& old, bool byThisSide) const;
  void ProofArrived(const Proof& r);
  // Both ~HELD are known: whether they name one game, and who is asked.
  void Decide();
  void AskHere();
  // This side's question (Matched) or its consent (Consenting), asked on
  // link, has closed.
  void HereAnswered(std::uint64_t link, bool yes);
  void WaitingAnswered(std::uint64_t link, bool yes);
  // The peer speaks no resume: asks on this side's first turn of the link,
  // waits for it, or gives the game up when that turn has gone by.
  void OfferOnOwnTurn();
  void AskBeforeRestoring();
  // The question of AskBeforeRestoring, asked on link, has closed.
  void OfferAnswered(std::uint64_t link, bool yes);
  // The entries the peer lacks, from index from on.
  void SendEntries(std::uint32_t from);
  void EntryArrived(const Entry& r);
  // Whether the position is the one a legal turn of the side to play makes
  // of the last one checked (a move with its captures that repeats no
  // earlier position, or a pass); if so it is played on check_.
  bool LegalTurn(const PositionSnapshot& after);
  // The peer's player said "Tak" and every entry this side lacked has come:
  // this side's player is asked too.
  void AskWaiting();
  // The peer asked to go on with the game.
  void PeerAsked(const ResumeAsk& r);
  // The answer to this side's ~RESUME: its count for going on, none for not.
  void PeerAnswered(std::optional<std::uint32_t> goingOnAt);
  // Both sides go on: the game from the file and the entries that came.
  void GoOn();
  // Nothing of the resume happens on this link any more.
  void Drop(bool forget);
  // A broken exchange: the link ends, the game stays held.
  void Fail();
  std::uint32_t OwnCount() const { return static_cast<std::uint32_t>(loaded_.game.history.size()); }
  std::uint32_t Total() const;
  bool SameLink() const { return link_.LinkChanges() == linkAt_; }
  // The fresh game of the new link is still untouched.
  bool FreshGame() const;
  // The system's date format, or numbers without one.
  const DateTextFormatter& Dates() const;
  std::string QuestionText() const;
  std::string WaitingQuestionText() const;

  const Game& game_;
  Match& match_;
  Link& link_;
  Network& network_;
  Extensions& extensions_;
  Recorder& recorder_;
  ResumePorts ports_;
  std::optional<Held> held_;
  // The game this side went on with: its file and the id of the link that
  // broke it. When the link it goes on over breaks too, the game is held
  // under that first link's nonces, which the peer still holds when the break came
  // before its own part of the resume was done.
  std::optional<Held> resumed_;
  // For the link of now (its count of changes linkAt_):
  std::uint64_t linkAt_ = 0;
  Stage stage_ = Stage::None;
  RestoredGame loaded_;  // this side's file, read and held while agreeing
  std::optional<tavik::Held> peerHeld_;
  bool peerProven_ = false;  // the peer's ~PROOF held for this side's game
  Game check_;               // the held game and the entries checked so far
  std::vector<PositionSnapshot> arrived_;  // entries this side lacked
  // The peer speaks no resume, and the question waits for this side's turn.
  bool offerAwaitsTurn_ = false;
  // The question for a peer that speaks no resume is open: the file it
  // offers, and the link (its count of changes), the game of the link and
  // the history's size it was asked on. "Tak" restores the file only while
  // all three are as they were.
  struct OfferAsked {
    std::string file;
    std::uint64_t link;
    std::uint32_t gameOfLink;
    std::size_t entries;
  };
  std::optional<OfferAsked> offerAsked_;
};

}  // namespace tavik
