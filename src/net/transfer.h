#pragma once
// The game state transfer: after a restore, the restoring side (the sender)
// sends the whole history of positions to the opponent (the receiver) in lock
// step: the receiver asks with ".", the sender answers with one 100-byte
// snapshot, and with "=" when none is left. Both sides then rebuild the board,
// the pass count and the turn from the last position.

#include <cstdint>

#include "match/match.h"
#include "net/link.h"
#include "net/network.h"
#include "rules/board.h"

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

class Transfer {
 public:
  Transfer(Board& board, Match& match, Network& network, TransferPorts ports);
  ~Transfer();

  // The number of entries sent so far: the index of the next one to send.
  std::int32_t TransferSendIndex = 0;

  // The sender's start, after the restore has loaded PositionHistory and set
  // LocalColour and BoardSize from the file.
  void StartSending();
  // The receiver's start, for a transfer-start record (colour 0 or 1, size
  // 9, 13 or 19, already checked).
  void StartIncomingTransfer(int colour, int size);
  // One arrival of data on the current connection while TransferMode is set.
  void HandleTransferBytes(Connection& c);
  void FinishTransfer();

  // Whether the wait dialog may close: once the transfer has ended. Closing
  // it while a transfer runs ends the link instead, as "Rozłącz" does, so a
  // peer that stops answering cannot hold the program.
  bool DialogCloseRequested();

 private:
  enum class Role { None, Sender, Receiver };
  void HandleAsSender(Connection& c);
  void HandleAsReceiver(Connection& c);
  // Ends a transfer that cannot go on: the link is closed.
  void Abandon();
  void RebuildBoard();

  Board& board_;
  Match& match_;
  Network& network_;
  TransferPorts ports_;
  Role role_ = Role::None;
  bool nextSeen_ = false;  // the sender has had the receiver's first "."
};

}  // namespace tavik
