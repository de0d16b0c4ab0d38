#pragma once
// The game state transfer: after a restore, the restoring side (the sender)
// sends the whole history of positions to the opponent (the receiver) in lock
// step: the receiver asks with ".", the sender answers with one 100-byte
// snapshot, and with "=" when none is left. Both sides then rebuild the board,
// the pass count and the turn from the last position.
//
// Between two copies that both stream, the sender announces the count with
// "~FAST <count>" before its transfer-start record and then sends every
// snapshot and the "=" at once; the receiver writes no "." and answers the
// whole history with "~ACK <count> <checksum>". Anything else ends the link,
// as a broken lock step does.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "match/match.h"
#include "net/link.h"
#include "net/network.h"
#include "rules/game.h"

namespace tavik {

// The wait dialog TFCzek, shown while a transfer runs.
class TransferDialog {
 public:
  virtual ~TransferDialog() = default;
  // "Trwa przesyłanie stanu gry...", shown without waiting; the main window
  // takes no input while it is visible.
  virtual void ShowInProgress() = 0;
  // "Przesyłanie zakończone"; the dialog stays open until the user closes it.
  virtual void ShowFinished() = 0;
  virtual void Close() = 0;
  virtual bool IsVisible() const = 0;
};

struct TransferPorts {
  TransferDialog* dialog;
  Notices* notices;
  GameRecorder* recorder;
};

// Units of the lock step.
constexpr std::uint8_t kTransferNext = '.';
constexpr std::uint8_t kTransferEnd = '=';

class Transfer : public TransferEndpoint {
 public:
  Transfer(const Game& game, Match& match, Network& network, TransferPorts ports);
  ~Transfer() override;

  // The number of entries sent so far: the index of the next one to send.
  std::int32_t nextToSend = 0;

  // The sender's start, after the restore has loaded the history and set
  // LocalColour and BoardSize from the file.
  void StartSending();
  // TransferEndpoint. The receiver starts at a transfer-start record
  // (the sender's colour, size 9, 13 or 19, already checked) that comes on the
  // peer's turn; one on this side's turn ends the link. An arrival is taken
  // by the side the link's phase names. The receiver's archive file is
  // kept only once the transfer has finished.
  void TransferStartArrived(Colour colour, int size) override;
  void TransferBytesArrived(Connection& c) override;
  void TransferLinkEnded() override;
  void FinishTransfer();

  // Whether the peer of this link takes a streamed transfer; off until its
  // announcement says so, and again when the link ends.
  void SetStreamingPeer(bool streams) { streamingPeer_ = streams; }
  // "~FAST <count>": the next transfer start begins a stream of that many.
  void StreamAnnounced(std::uint32_t count);
  // "~ACK <count> <checksum>" while this side waits for it.
  void StreamAcknowledged(std::uint32_t count, std::uint64_t checksum);

  // Whether the wait dialog may close: once the transfer has ended. Closing
  // it while a transfer runs ends the link instead, as "Rozłącz" does, so a
  // peer that stops answering cannot hold the program.
  bool DialogCloseRequested();

 private:
  // Units are told apart by their first byte, not by how many bytes came in
  // one arrival: "." and "=" are one byte, anything else on the receiver
  // begins a 100-byte snapshot. A snapshot can begin with neither, since
  // both hold the value 3 in the bits of point (1, 0).
  void HandleAsSender(Connection& c);
  void HandleAsReceiver(Connection& c);
  // Before the first ".": a part of a stray record taken, or the "." itself.
  // False when what waits is not enough to go on.
  bool TakeBeforeFirstNext(Connection& c);
  // The first "." has come and is answered, unless it was answered already.
  void TakeFirstNext(Connection& c);
  // The answer to a ".": the next entry, or "=" and the end.
  void AnswerNext(Connection& c);
  // Whether the transfer that was running at run is still the one running:
  // a box opened on the way runs its own event loop, in which the link can
  // end, the transfer can be abandoned or another can begin.
  bool StillRunning(std::uint64_t run) const { return run == run_; }
  // A new run: what a box opened by the run before finds changed. The
  // link's phase moves with it, by the step that the caller asks of it.
  void BeginRun();
  // Ends a transfer that cannot go on: the link is closed, by the player
  // (the dialog closed) or for a broken unit.
  void Abandon(bool byPlayer);

  const Game& game_;
  Match& match_;
  Network& network_;
  Link& link_;  // the network's, whose phase says where the transfer is
  TransferPorts ports_;
  std::uint64_t run_ = 0;  // counts starts and ends of transfers
  // The unit being gathered across arrivals: a snapshot on the receiver, the
  // first bytes of a stray record on the sender.
  PositionSnapshot unit_{};
  std::size_t unitBytes_ = 0;
  bool nextSeen_ = false;  // the sender has had the receiver's first "."
  // The sender took a "." that came alone as the first one, and nothing has
  // come after it yet: it may still turn out to be a record's length byte.
  bool loneFirstNext_ = false;
  // The first "." still to come has had its answer already.
  bool firstNextAnswered_ = false;

  // The sender writes the whole history without waiting; false when the
  // link ended inside the write.
  bool StreamHistory(Connection& c);
  // The receiver has had a streamed history's "=": acknowledged and taken,
  // or, with a count other than announced, the link ended.
  void FinishStream();

  bool streamingPeer_ = false;
  // The count of "~FAST", until the transfer start that it announces.
  std::optional<std::uint32_t> streamAnnounced_;
  // The running transfer is a stream: its count of entries.
  std::optional<std::uint32_t> streamCount_;
  std::uint64_t streamChecksum_ = 0;  // what the sender expects back
};

}  // namespace tavik
