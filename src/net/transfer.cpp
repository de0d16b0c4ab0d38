#include "net/transfer.h"

#include <string>

#include "net/record.h"
#include "text/cp1250.h"

namespace tavik {

Transfer::Transfer(Board& board, Match& match, Network& network, TransferPorts ports)
    : board_(board), match_(match), network_(network), ports_(ports) {
  network_.transfer.startIncoming = [this](int colour, int size) { StartIncomingTransfer(colour, size); };
  network_.transfer.handleBytes = [this](Connection& c) { HandleTransferBytes(c); };
  network_.transfer.linkEnded = [this] {
    role_ = Role::None;
    if (ports_.dialog->IsVisible()) ports_.dialog->Close();
  };
}

Transfer::~Transfer() { network_.transfer = {}; }

void Transfer::StartSending() {
  TransferSendIndex = 0;
  role_ = Role::Sender;
  nextSeen_ = false;
  std::string start = "+";
  start += static_cast<char>('0' + match_.LocalColour);
  start += std::to_string(board_.BoardSize);
  network_.SendRecord(start);
  network_.TransferMode = true;
  ports_.dialog->ShowInProgress();
}

void Transfer::StartIncomingTransfer(int colour, int size) {
  network_.TransferMode = true;
  role_ = Role::Receiver;
  match_.LocalColour = static_cast<std::uint8_t>(1 - colour);
  board_.BoardSize = static_cast<std::uint8_t>(size);
  ports_.recorder->StartArchive();
  board_.PositionHistory.clear();
  network_.SendRecord(std::string(1, static_cast<char>(kTransferNext)));
  ports_.dialog->ShowInProgress();
}

void Transfer::HandleTransferBytes(Connection& c) {
  switch (role_) {
    case Role::Sender: HandleAsSender(c); return;
    case Role::Receiver: HandleAsReceiver(c); return;
    case Role::None: return;  // abandoned: the link is closing
  }
}

void Transfer::HandleAsSender(Connection& c) {
  // Before the receiver's first ".", whole records may still arrive that it
  // sent before it learned of the transfer (a chat line typed just then).
  // They come before the "." on the stream: show chat, drop the rest.
  while (!nextSeen_ && c.BytesWaiting() >= kRecordBytes) {
    MessageRecord record;
    if (c.Read(record.data(), record.size()) != record.size()) return;
    const std::string text = RecordText(record);
    if (!text.empty() && text[0] == '&') network_.DispatchRecord(text);
  }
  if (c.BytesWaiting() != 1) return;
  std::uint8_t unit = 0;
  if (c.Read(&unit, 1) != 1 || unit != kTransferNext) return;
  nextSeen_ = true;
  const auto& history = board_.PositionHistory;
  if (TransferSendIndex >= 0 && TransferSendIndex < static_cast<std::int32_t>(history.size())) {
    const PositionSnapshot& entry = history[static_cast<std::size_t>(TransferSendIndex)];
    c.Write(entry.data(), entry.size());
    ++TransferSendIndex;
    return;
  }
  c.Write(&kTransferEnd, 1);
  FinishTransfer();
}

void Transfer::HandleAsReceiver(Connection& c) {
  const std::size_t waiting = c.BytesWaiting();
  if (waiting == 1) {
    std::uint8_t unit = 0;
    if (c.Read(&unit, 1) == 1 && unit == kTransferEnd) FinishTransfer();
    return;
  }
  if (waiting != kSnapshotBytes) return;  // a snapshot still on its way waits
  PositionSnapshot s;
  if (c.Read(s.data(), s.size()) != s.size()) return;
  if (!IsValidSnapshot(s, board_.BoardSize)) {
    Abandon();
    return;
  }
  board_.PositionHistory.push_back(s);
  ports_.recorder->RecordSnapshot(s);
  c.Write(&kTransferNext, 1);
}

void Transfer::Abandon() {
  // Nothing of a broken transfer may become the game: the link ends, which
  // drops the board and closes the dialog.
  role_ = Role::None;
  network_.RozczClick();
}

bool Transfer::DialogCloseRequested() {
  if (!network_.TransferMode) return true;
  Abandon();
  return true;
}

void Transfer::RebuildBoard() {
  board_.SizeGrids();
  UnpackSnapshot(board_.PositionHistory.back(), board_.BoardGrid);
  // Mark the stone of the last move: the one point that the last position
  // with a change holds and the position before it does not.
  board_.LastMove = {-1, -1};
  const auto& history = board_.PositionHistory;
  std::size_t k = history.size() - 1;
  while (k > 0 && history[k] == history[k - 1]) --k;
  const PositionSnapshot before = k > 0 ? history[k - 1] : PositionSnapshot{};
  Grid<std::uint8_t> previous;
  previous.Resize(board_.BoardSize);
  previous.Fill(0);
  if (k > 0) UnpackSnapshot(before, previous);
  Point placed{-1, -1};
  int newStones = 0;
  const int n = board_.BoardGrid.Size();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board_.BoardGrid.At(x, y) != 0 && previous.At(x, y) == 0) {
        placed = {x, y};
        ++newStones;
      }
  if (newStones == 1 && history[k] != PositionSnapshot{}) board_.LastMove = placed;

  BoardPicture& picture = *board_.Ports().picture;
  picture.DrawBoard(n);
  match_.ShowColours();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board_.BoardGrid.At(x, y) != 0) board_.RedrawPoint(x, y);
}

void Transfer::FinishTransfer() {
  network_.TransferMode = false;
  role_ = Role::None;
  ports_.dialog->ShowFinished();
  if (board_.PositionHistory.empty()) {
    ports_.notices->ShowError(Cp1250("Błąd wewnętrzny HistLenEkualZiro"));
    return;
  }
  RebuildBoard();
  board_.PassCount = PassesAtEnd(board_.PositionHistory);
  match_.SetTurn((board_.PositionHistory.size() + match_.LocalColour) % 2 == 0);
  if (board_.PassCount >= 2) match_.ScoreIntoSummary();
}

}  // namespace tavik
