#pragma once
// The recorder: owns CurrentArchive, the one archive file open at a time.
// StartArchive creates a randomly named file with its header, RecordSnapshot
// appends one position as soon as it is produced, CloseArchive lets the file
// go. A restore hands an opened file over with AdoptArchive. A resignation is
// written into the header's result bytes (RecordResignation), and a history
// taken back cuts the file back to the positions still in it (CutBack).
//
// A file this recorder created that never got a position is deleted when it
// is let go (by the next StartArchive, a restore or CloseArchive): a peer
// that starts game after game leaves at most the file of the game in
// progress. A restored file is never deleted.
//
// The file of a game that a transfer brings (StartReceivedArchive) holds
// positions that are not the game's own. It is deleted whatever it holds
// when it is let go before ReceivedArchiveFinished (a transfer broken,
// refused or cut, or the program closed inside it), so that no part of a
// history is ever kept. Once finished it is kept at the link's end, but
// replaced (deleted when the next game or transfer starts, or a restore
// comes) as long as no move or pass of its own has been recorded after the
// transfer: a peer that sends transfer after transfer leaves at most one.
//
// A file that cannot be started is reported once, until a file starts again
// or CloseArchive (the end of the link) comes: games started one after
// another in a directory that stays unwritable would otherwise open box
// after box, each inside the one before.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/ports.h"
#include "notices/notices.h"
#include "rules/snapshot.h"
#include "rules/stone.h"

namespace tavik {

// What the header takes from the rest of the program at the moment a file is
// started.
struct HeaderFields {
  Colour LocalColour = Colour::Black;
  std::uint8_t BoardSize = 9;
  std::string OpponentAddress;  // the opponent's dotted address
};

// Names are the decimal text of a number from 1 000 000 to 9 999 999 and
// ".tvk".
constexpr std::uint32_t kFirstArchiveNumber = 1'000'000;
constexpr std::uint32_t kArchiveNumbers = 9'000'000;
// Taken names are drawn again, but not without end: a directory that refuses
// this many draws is reported as a creation failure.
constexpr int kMaxNameDraws = 1000;

// The opponent's address as the header stores it: at most its first 15 bytes.
std::string HeaderAddress(const std::string& address);

class Recorder {
 public:
  Recorder(ArchiveStorage& storage, Clock& clock, RandomSource& random, Notices& notices,
           std::function<HeaderFields()> headerFields);

  // A file left unfinished by a transfer is deleted on the way out.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void StartArchive();
  // The file of a game brought by a transfer, and the end of that transfer.
  void StartReceivedArchive();
  void ReceivedArchiveFinished() { receiving_ = false; }
  void RecordSnapshot(const PositionSnapshot& s);
  void CloseArchive();

  // Makes an opened file (a restored game) the current one, closing the one
  // before; positions are appended after its end, and it holds `positions`
  // records as it was loaded. A null file leaves none.
  void AdoptArchive(std::unique_ptr<ArchiveFile> file, std::string name, std::size_t positions);

  // The game of the current file ended by resignation of that colour: the header's result bytes are written.
  void RecordResignation(Colour resignedColour);
  // The history has been taken back to `positions` entries: the file is cut back to its header and that many records, when it is longer.
  void CutBack(std::size_t positions);

  bool HasCurrentArchive() const { return current_ != nullptr; }
  // Empty when there is none.
  const std::string& CurrentArchiveName() const { return currentName_; }

 private:
  // Lets the current file go; a file started here that holds no position
  // (never got one, or was cut back to none) is deleted on the way, and so
  // is one whose transfer did not finish. replaced: another game takes its
  // place, and a file that got no position of its own goes too.
  void LetCurrentGo(bool replaced);
  void Start(bool received);
  void ShowCreateError(const std::string& name, const std::string& reason);
  void ShowWriteError(const std::string& name, const std::string& reason);

  ArchiveStorage& storage_;
  Clock& clock_;
  RandomSource& random_;
  Notices& notices_;
  std::function<HeaderFields()> headerFields_;

  std::unique_ptr<ArchiveFile> current_;
  std::string currentName_;
  bool writeFailed_ = false;
  // The current file was created by StartArchive (not adopted).
  bool createdHere_ = false;
  // The records the current file holds: those written here, after those it
  // held when adopted.
  std::size_t positions_ = 0;
  // The current file was started for a transfer that has not finished yet.
  bool receiving_ = false;
  // The current file was started for a transfer.
  bool received_ = false;
  // A position of the game's own (not one a transfer brought) is in it.
  bool ownPosition_ = false;
  // A failure to start a file has been shown since the last start or close.
  bool startFailureShown_ = false;
};

}  // namespace tavik
