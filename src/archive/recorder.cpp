#include "archive/recorder.h"

#include <array>
#include <utility>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "text/cp1250.h"

namespace tavik {

std::string HeaderAddress(const std::string& address) { return address.substr(0, kMaxAddressBytes); }

Recorder::Recorder(ArchiveStorage& storage, Clock& clock, RandomSource& random, Notices& notices,
                   std::function<HeaderFields()> headerFields)
    : storage_(storage),
      clock_(clock),
      random_(random),
      notices_(notices),
      headerFields_(std::move(headerFields)) {}

Recorder::~Recorder() {
  if (receiving_) LetCurrentGo(false);
}

void Recorder::StartArchive() { Start(false); }

void Recorder::StartReceivedArchive() { Start(true); }

void Recorder::Start(bool received) {
  LetCurrentGo(true);

  std::unique_ptr<ArchiveFile> file;
  std::string name;
  std::string error;
  bool taken = true;
  for (int draw = 0; draw < kMaxNameDraws && taken; ++draw) {
    random_.Reseed();
    name = std::to_string(kFirstArchiveNumber + random_.Below(kArchiveNumbers)) + ".tvk";
    taken = false;
    error.clear();
    file = storage_.CreateExclusive(name, taken, error);
    if (file) break;
  }
  if (!file) {
    if (!std::exchange(startFailureShown_, true))
      ShowCreateError(name, taken ? "wszystkie wylosowane nazwy plików są już zajęte" : error);
    return;
  }

  const HeaderFields fields = headerFields_();
  ArchiveHeader header;
  header.StartedAt = OleDateFromLocalTime(clock_.Now());
  header.OpponentAddress = HeaderAddress(fields.OpponentAddress);
  header.LocalColour = ColourByte(fields.LocalColour);
  header.BoardSize = fields.BoardSize;
  const HeaderBytes bytes = EncodeHeader(header);
  if (!file->Append(bytes.data(), bytes.size(), error)) {
    // The file keeps nothing and goes: the game goes on unrecorded.
    file->RemoveIfHeaderOnly();
    file.reset();
    if (!std::exchange(startFailureShown_, true)) ShowWriteError(name, error);
    return;
  }
  startFailureShown_ = false;
  current_ = std::move(file);
  currentName_ = name;
  writeFailed_ = false;
  createdHere_ = true;
  positions_ = 0;
  receiving_ = received;
  received_ = received;
  ownPosition_ = false;
}

void Recorder::RecordSnapshot(const PositionSnapshot& s) {
  // After a failed write the file is written no more: a later position after
  // a missing one would make the file a wrong history, while what it holds
  // now is the game's true history up to the failure and can be restored.
  // The user hears of the failure once per file.
  if (!current_ || writeFailed_) return;
  std::string error;
  if (current_->Append(s.data(), s.size(), error)) {
    ++positions_;
    if (!receiving_) ownPosition_ = true;
    return;
  }
  writeFailed_ = true;
  ShowWriteError(currentName_, error);
}

void Recorder::RecordResignation(Colour resignedColour) {
  // After a failed write the file ends before the game did: it gets no
  // result either.
  if (!current_ || writeFailed_) return;
  const std::array<std::uint8_t, 2> result = ResultBytes(resignedColour);
  std::string error;
  if (current_->WriteAt(kResultOffset, result.data(), result.size(), error)) return;
  writeFailed_ = true;
  ShowWriteError(currentName_, error);
}

void Recorder::CutBack(std::size_t positions) {
  if (!current_ || positions >= positions_) return;
  // Cut even after a failed write: the records taken back are no part of
  // the game any more, and without them the file is still its true history
  // up to the failure.
  std::string error;
  if (current_->Truncate(kHeaderBytes + std::uint64_t{kSnapshotBytes} * positions, error)) {
    positions_ = positions;
    return;
  }
  // Positions appended after records taken back would make a wrong history:
  // the file is written no more.
  if (std::exchange(writeFailed_, true)) return;
  ShowWriteError(currentName_, error);
}

void Recorder::CloseArchive() {
  LetCurrentGo(false);
  startFailureShown_ = false;
}

void Recorder::AdoptArchive(std::unique_ptr<ArchiveFile> file, std::string name, std::size_t positions) {
  LetCurrentGo(true);
  if (!file) return;
  current_ = std::move(file);
  currentName_ = std::move(name);
  positions_ = positions;
}

void Recorder::LetCurrentGo(bool replaced) {
  const std::unique_ptr<ArchiveFile> file = std::move(current_);
  // A restored file is the player's own saved game: never deleted here.
  const bool unfinished = file && createdHere_ && receiving_;
  const bool empty = file && createdHere_ && positions_ == 0;
  const bool notItsOwn = file && createdHere_ && received_ && !ownPosition_ && replaced;
  currentName_.clear();
  writeFailed_ = false;
  createdHere_ = false;
  positions_ = 0;
  receiving_ = false;
  received_ = false;
  ownPosition_ = false;
  // Nobody is told whether the deletion worked: a file left behind is one
  // the browser deletes the next time it lists the archive, when it holds
  // no position.
  if (unfinished || notItsOwn) {
    file->Remove();
  } else if (empty) {
    file->RemoveIfHeaderOnly();
  }
}

// The boxes below stay open while the program goes on: nothing follows
// them, and every caller has left the recorder consistent before it shows
// one, since the network may start, record or close a file while one is
// open.

void Recorder::ShowCreateError(const std::string& name, const std::string& reason) {
  notices_.ShowError(Cp1250("Nie można utworzyć pliku archiwum ") + Cp1250(storage_.FullPath(name)) +
                         ": " + Cp1250(reason),
                     {});
}

void Recorder::ShowWriteError(const std::string& name, const std::string& reason) {
  notices_.ShowError(Cp1250("Błąd zapisu do pliku archiwum ") + Cp1250(storage_.FullPath(name)) +
                         ": " + Cp1250(reason),
                     {});
}

}  // namespace tavik
