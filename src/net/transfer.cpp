#include "net/transfer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "text/cp1250.h"
#include "wire/codec.h"

namespace tavik {

Transfer::Transfer(const Game& game, Match& match, Network& network, TransferPorts ports)
    : game_(game), match_(match), network_(network), link_(network.TheLink()), ports_(ports) {
  network_.AttachTransfer(this);
}

Transfer::~Transfer() { network_.AttachTransfer(nullptr); }

void Transfer::TransferLinkEnded() {
  BeginRun();
  streamingPeer_ = false;
  streamAnnounced_.reset();
  if (ports_.dialog->IsVisible()) ports_.dialog->Close();
}

void Transfer::BeginRun() {
  ++run_;
  unitBytes_ = 0;
  nextSeen_ = false;
  loneFirstNext_ = false;
  firstNextAnswered_ = false;
  streamCount_.reset();
}

void Transfer::StartSending() {
  nextToSend = 0;
  const TransferStart start{game_.LocalColour(), game_.Size()};
  Connection* c = network_.CurrentConnection();
  // A write can find the link gone and end it before it returns: after each
  // one, a transfer that the end has stopped goes no further.
  const std::uint64_t run = run_;
  if (streamingPeer_ && c != nullptr) {
    const auto count = static_cast<std::uint32_t>(game_.History().Size());
    network_.Send(Fast{count});
    if (!StillRunning(run)) return;
    network_.Send(start);
    if (!StillRunning(run)) return;
    BeginRun();
    link_.BeginTransfer(TransferSide::Sender);
    streamCount_ = count;
    streamChecksum_ = HistoryChecksum(game_.History().Positions().data(), count);
    if (!StreamHistory(*c)) return;
    ports_.dialog->ShowInProgress();
    return;
  }
  network_.Send(start);
  if (!StillRunning(run)) return;
  BeginRun();
  link_.BeginTransfer(TransferSide::Sender);
  ports_.dialog->ShowInProgress();
}

bool Transfer::StreamHistory(Connection& c) {
  // One write of every snapshot and the "=": the system sends it as fast as
  // the link takes it, and the window waits for nothing but the answer.
  const auto& history = game_.History().Positions();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(history.size() * kSnapshotBytes + 1);
  for (const PositionSnapshot& s : history) bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(kTransferEnd);
  const std::uint64_t run = run_;
  c.Write(bytes.data(), bytes.size());
  if (!StillRunning(run)) return false;
  nextToSend = static_cast<std::int32_t>(history.size());
  link_.TransferStreamed();
  return true;
}

void Transfer::StreamAnnounced(std::uint32_t count) { streamAnnounced_ = count; }

void Transfer::StreamAcknowledged(std::uint32_t count, std::uint64_t checksum) {
  if (link_.State().phase != LinkPhase::TransferAcknowledging || !streamCount_) return;
  if (count != *streamCount_ || checksum != streamChecksum_) {
    Abandon(false);
    return;
  }
  FinishTransfer();
}

void Transfer::TransferStartArrived(Colour colour, int size) {
  Connection* c = network_.CurrentConnection();
  if (!c) return;
  // The restore is the move of the player whose turn it is: a peer sends a
  // transfer start only on its own turn. One on this side's turn, or while
  // the peer's pass is still being shown (its turn used), ends the link
  // before any file is started.
  if (match_.MyTurn() || match_.ShowingOpponentPass()) {
    streamAnnounced_.reset();
    Abandon(false);
    return;
  }
  // No bytes are taken until the first "." is out.
  BeginRun();
  link_.BeginTransfer(TransferSide::Receiver);
  const std::uint64_t run = run_;
  streamCount_ = std::exchange(streamAnnounced_, std::nullopt);
  // The sender's colour comes in the start: this side plays the other.
  match_.BeginAdopting(size, Opponent(colour));
  ports_.recorder->StartReceivedArchive();
  link_.TransferReceiveOpened();
  match_.AdoptPositions();
  // A stream comes without being asked for.
  if (!streamCount_) c->Write(&kTransferNext, 1);
  if (!StillRunning(run)) return;
  ports_.dialog->ShowInProgress();
}

void Transfer::TransferBytesArrived(Connection& c) {
  switch (link_.State().phase) {
    case LinkPhase::TransferSending: HandleAsSender(c); return;
    case LinkPhase::TransferReceiving: HandleAsReceiver(c); return;
    default: return;  // not begun yet, or abandoned and the link closing
  }
}

// Before the receiver's first ".", whole records may still arrive that it
// sent before it learned of the transfer (a chat line typed just then): chat
// is shown, the rest dropped. A record is 256 bytes whatever its first byte,
// and its length byte may be 46, a "." itself. The byte after a "." tells
// them apart: no message text begins with ".", and after its "." a receiver
// writes nothing but further "."s. A "." that is the last byte so far is
// taken as the first one at once, since waiting could hang the transfer; if
// the next byte shows it was a record's length byte after all, the record is
// read whole and the real first "." that follows it is not answered again.
// Only a record of length 46 whose text begins with "." stays misread, and
// no message kind begins so.
void Transfer::HandleAsSender(Connection& c) {
  const std::uint64_t run = run_;
  while (StillRunning(run) && c.BytesWaiting() > 0) {
    if (!nextSeen_) {
      if (!TakeBeforeFirstNext(c)) return;
      continue;
    }
    std::uint8_t unit = 0;
    if (c.Read(&unit, 1) != 1) return;
    if (std::exchange(loneFirstNext_, false) && unit != kTransferNext) {
      unit_[0] = kTransferNext;
      unit_[1] = unit;
      unitBytes_ = 2;
      nextSeen_ = false;
      firstNextAnswered_ = true;
      continue;
    }
    if (unit == kTransferNext) AnswerNext(c);
    // Any other byte is consumed without effect.
  }
}

bool Transfer::TakeBeforeFirstNext(Connection& c) {
  if (unitBytes_ == 0) {
    if (c.Read(unit_.data(), 1) != 1) return false;
    unitBytes_ = 1;
  }
  if (unitBytes_ == 1 && unit_[0] == kTransferNext) {
    if (c.BytesWaiting() == 0) {
      unitBytes_ = 0;
      loneFirstNext_ = true;
      TakeFirstNext(c);
      return true;
    }
    std::uint8_t after = 0;
    if (c.Read(&after, 1) != 1) return false;
    if (after == kTransferNext) {
      const std::uint64_t run = run_;
      unitBytes_ = 0;
      TakeFirstNext(c);
      if (StillRunning(run)) AnswerNext(c);
      return true;
    }
    unit_[1] = after;
    unitBytes_ = 2;
  }
  // A stray record: taken once the rest of its 256 bytes is there.
  const std::size_t rest = kRecordBytes - unitBytes_;
  if (c.BytesWaiting() < rest) return false;
  MessageRecord record;
  std::copy_n(unit_.begin(), unitBytes_, record.begin());
  unitBytes_ = 0;
  if (c.Read(record.data() + (kRecordBytes - rest), rest) != rest) return false;
  const Message message = ReadRecord(record);
  if (std::holds_alternative<Chat>(message)) network_.DispatchRecord(message);
  return true;
}

void Transfer::TakeFirstNext(Connection& c) {
  nextSeen_ = true;
  if (std::exchange(firstNextAnswered_, false)) return;
  AnswerNext(c);
}

void Transfer::AnswerNext(Connection& c) {
  const auto& history = game_.History().Positions();
  if (nextToSend >= 0 && nextToSend < static_cast<std::int32_t>(history.size())) {
    const PositionSnapshot& entry = history[static_cast<std::size_t>(nextToSend)];
    c.Write(entry.data(), entry.size());
    ++nextToSend;
    return;
  }
  const std::uint64_t run = run_;
  c.Write(&kTransferEnd, 1);
  if (StillRunning(run)) FinishTransfer();
}

void Transfer::HandleAsReceiver(Connection& c) {
  const std::uint64_t run = run_;
  while (StillRunning(run) && c.BytesWaiting() > 0) {
    if (unitBytes_ == 0) {
      std::uint8_t first = 0;
      if (c.Read(&first, 1) != 1) return;
      if (first == kTransferEnd) {
        // What follows the end on the stream is records again: the receive
        // handler goes on with them.
        if (streamCount_) {
          FinishStream();
        } else {
          FinishTransfer();
        }
        return;
      }
      if (first == kTransferNext) continue;  // meaningless here: consumed
      unit_[0] = first;
      unitBytes_ = 1;
    }
    const std::size_t wanted = std::min(c.BytesWaiting(), unit_.size() - unitBytes_);
    unitBytes_ += c.Read(unit_.data() + unitBytes_, wanted);
    if (unitBytes_ < unit_.size()) return;  // the rest comes with a later arrival
    unitBytes_ = 0;
    const PositionSnapshot s = unit_;
    // A position that is not one, or one past the longest history the
    // program takes anywhere (a file it could never restore), ends the link.
    if ((streamCount_ && game_.History().Size() >= *streamCount_) || !match_.AppendAdopted(s)) {
      Abandon(false);
      return;
    }
    ports_.recorder->RecordSnapshot(s);
    if (!streamCount_) c.Write(&kTransferNext, 1);
  }
}

void Transfer::FinishStream() {
  const std::size_t count = game_.History().Size();
  if (count != *streamCount_) {
    Abandon(false);
    return;
  }
  const std::uint64_t checksum = HistoryChecksum(game_.History().Positions().data(), count);
  BeginRun();
  link_.EndTransfer();
  const std::uint64_t run = run_;
  network_.Send(Ack{static_cast<std::uint32_t>(count), checksum});
  if (StillRunning(run)) FinishTransfer();
}

void Transfer::Abandon(bool byPlayer) {
  // Nothing of a broken transfer may become the game: the link ends, which
  // drops the board and closes the dialog. Until it has, nothing more is read.
  BeginRun();
  link_.HoldTransfer();
  if (byPlayer) {
    network_.Disconnect();
  } else {
    network_.EndLink();
  }
}

bool Transfer::DialogCloseRequested() {
  if (!link_.InTransfer()) return true;
  // The player closed the dialog: the link's end is theirs.
  Abandon(true);
  return true;
}

void Transfer::FinishTransfer() {
  BeginRun();
  link_.EndTransfer();
  // The receiver's file holds the whole history now and may be kept; until
  // here any end of the link deletes it.
  ports_.recorder->ReceivedArchiveFinished();
  ports_.dialog->ShowFinished();
  if (game_.History().Empty()) {
    // Only a sender with no position sends no entry. After the box the board
    // is an empty one of the transferred size, so that what is shown, the
    // history and the turn agree again: unless the link of the transfer has
    // ended meanwhile, or the history has filled again.
    const std::uint64_t link = match_.Link().LinkChanges();
    ports_.notices->ShowError(Cp1250("Błąd wewnętrzny HistLenEkualZiro"), [this, link] {
      if (match_.Link().LinkChanges() != link || !game_.History().Empty()) return;
      match_.ContinueFromHistory();
    });
    return;
  }
  match_.ContinueFromHistory();
}

}  // namespace tavik
