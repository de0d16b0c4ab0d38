#pragma once
// Tavik's own extensions of the protocol, spoken only between two copies
// that have both announced them: resigning, taking back the last turn,
// resuming a game whose link broke, and the transfer that streams. Right
// after a link comes up each side sends one announcement record; a feature
// is on for this link once the peer's announcement lists it too. A peer that
// never announces gets the common protocol and nothing else, byte for byte.
// The records are in wire/messages.h.

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "match/match.h"
#include "net/link.h"
#include "net/network.h"
#include "net/ports.h"
#include "net/transfer.h"
#include "notices/notices.h"
#include "rules/game.h"
#include "wire/messages.h"

namespace tavik {

// What this copy speaks when it can prove its links (resume needs the
// keyed hash); without one it speaks the rest.
inline constexpr FeatureSet kOwnFeatures = kAllFeatures;
inline constexpr FeatureSet kFeaturesWithoutResume = kAllFeatures & ~static_cast<FeatureSet>(Feature::Resume);
// How long after the link comes up a peer that has not announced is taken
// for one that never will.
inline constexpr int kAnnouncementWaitMs = 2000;
// How long the waiting side that asks for an invite code gives the caller,
// once it has announced, to prove it knows the code.
inline constexpr int kInviteProofWaitMs = 5000;

// The two nonces of one link, as one side saw them.
struct LinkNonces {
  std::uint64_t own = 0;
  std::uint64_t peer = 0;
  // The link's id: the same number on both sides, whatever the roles.
  std::uint64_t Id() const { return own ^ peer; }
};

// The resume of a broken game, done by the program's root, which holds the
// archive files.
class ResumeEndpoint {
 public:
  virtual ~ResumeEndpoint() = default;
  // The link is ending with the game still on the board. nonces are the
  // link's when both copies announced; byPlayer: this side's player ended
  // it.
  virtual void LinkEnding(std::optional<LinkNonces> nonces, bool byPlayer) = 0;
  // The peer speaks resume: this side tells what it holds.
  virtual void PeerSpeaksResume() = 0;
  // The peer has not announced in time: it speaks the common protocol only.
  virtual void PeerSilent() = 0;
  // A move, pass or new game of the peer has been handled on the link of
  // now.
  virtual void PeerTurnHandled() = 0;
  // A ~PROOF, ~HELD, ~RESUME, ~RESUME+, ~RESUME- or ~ENTRY record of the peer.
  virtual void ResumeRecordArrived(const Message& record) = 0;
};

// Whether a menu item of an extension can be chosen now, and why not.
struct ItemState {
  bool enabled = false;
  std::string hover;  // Windows-1250; empty for none
};

struct ExtensionPorts {
  Notices* notices;
  // The wait for the peer's announcement; none for no wait.
  WaitTimer* timer = nullptr;
  // What this copy announces.
  FeatureSet features = kOwnFeatures;
  // The keyed hash of the invite code's proof; without one no code is
  // asked for nor proven.
  const MessageAuthenticator* authenticator = nullptr;
};

class Extensions : public ExtensionEndpoint {
 public:
  Extensions(const Game& game, Match& match, Link& link, Network& network, Transfer& transfer, ExtensionPorts ports);
  ~Extensions() override;

  void AttachResume(ResumeEndpoint* resume) { resume_ = resume; }

  // ExtensionEndpoint
  void LinkCameUp() override;
  void LinkEnding(bool byPlayer) override;
  void ExtensionArrived(const Message& message) override;
  void PeerTurnHandled() override;
  bool PeerAdmitted() override;

  // The invite code that a caller must prove it knows before this side,
  // waiting, takes anything of the game from it; empty: anyone may play.
  // Taken by the next link; the link of now keeps the one it began with.
  void SetInviteCode(const std::string& code);
  const std::string& InviteCode() const { return inviteCode_; }

  // The wait for the announcement is over.
  void AnnouncementWaitOver();

  // The game on the board among those of this link: 0 for the one the link
  // began with, one more for each new game, transfer or resume since.
  std::uint32_t GameOfLink() const { return match_.GamesBegun() - gameBase_; }

  // Whether the peer has announced on this link, and which features are on.
  bool PeerAnnounced() const { return peer_.has_value(); }
  bool Enabled(Feature f) const;
  // Both nonces of this link, once the peer has announced: the same number
  // on both sides, whatever the roles.
  std::optional<std::uint64_t> LinkId() const;
  // Both nonces of this link, once the peer has announced.
  std::optional<LinkNonces> Nonces() const;

  // "Gra › Poddaj grę" and "Gra › Cofnij ruch": whether they can be chosen.
  ItemState ResignState() const;
  ItemState TakeBackState() const;
  // The player has confirmed the resignation.
  void Resign();
  // The player asks the opponent to take back this side's last turn.
  void AskTakeBack();

  void Send(const Message& record);

 private:
  void AnnouncementArrived(const Announcement& r);
  // The peer's announcement is taken: its features are on for the link.
  void TakeAnnouncement(std::uint64_t nonce, FeatureSet features);
  // The waiting side that asks for a code: the caller's proof, or anything
  // else before it.
  void InviteRecordArrived(const Message& r);
  // Ends the link with the caller that gave no proof, or a wrong one.
  void RefuseCaller(bool wrongCode);
  // The caller's side: the waiting side refused this side's code or its
  // want of one.
  void InviteRefused();
  void ResignArrived(const tavik::Resign& r);
  void TakeBackAsked(std::uint32_t count);
  void TakeBackAnswered(std::uint32_t count, bool taken);
  void SendTakeBackAnswer(std::uint32_t count, bool taken);
  // The question of the peer's take-back request has closed.
  void TakeBackQuestionClosed(std::uint64_t link, bool yes);
  // Whether the peer's take-back request of the link of now may be taken.
  bool MayTakeBack(std::uint32_t count) const;
  // The current game can still change by resignation or take back.
  bool GameUnderWay() const;
  // Whether this side's take-back request of the link of now is waiting.
  bool AskingTakeBack() const;

  const Game& game_;
  Match& match_;
  Link& link_;
  Network& network_;
  Transfer& transfer_;
  ExtensionPorts ports_;
  ResumeEndpoint* resume_ = nullptr;
  std::mt19937_64 nonces_;
  std::uint64_t ownNonce_ = 0;
  struct Peer {
    std::uint64_t nonce;
    FeatureSet features;
  };
  std::optional<Peer> peer_;
  // The link (its count of changes) for which the state below holds.
  std::uint64_t linkAt_ = 0;
  std::uint32_t gameBase_ = 0;  // GamesBegun when the link came up
  // This side's take-back request: the history size it named.
  std::optional<std::uint32_t> takeBackAsked_;
  // The question of the peer's take-back request is open: the history size
  // the request named, and the link (its count of changes) it came on. The
  // answer goes out when the question closes.
  struct TakeBackQuestion {
    std::uint32_t count;
    std::uint64_t link;
  };
  std::optional<TakeBackQuestion> answeringTakeBack_;
  std::string inviteCode_;
  // The link of now: the code it asks for (empty: none), the caller's
  // announcement held until its proof, and whether the caller is in.
  std::string linkCode_;
  std::optional<Peer> pendingPeer_;
  bool admitted_ = true;
  bool refusing_ = false;
};

}  // namespace tavik
