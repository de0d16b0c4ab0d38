/*
 * Turns the raw bytes of an archive file into a header and a list of positions, or into a Polish
 * reason for refusing them. LoadSavedGame opens and reads the file, ParseSavedGame judges the
 * bytes, and both fill their output only after the last check has passed, so a failure leaves the
 * caller's game untouched.
 */
#include "archive/restore.h"

#include <algorithm>
#include <utility>

#include "rules/board.h"
#include "text/cp1250.h"

namespace tavik {

bool ParseSavedGame(const std::vector<std::uint8_t>& bytes, SavedGame& game, std::string& reason) {
  const std::size_t size = bytes.size();
  // Must come first: the sizes are unsigned, so the subtractions below would wrap round for a
  // shorter file.
  if (size < kHeaderBytes) {
    reason = Cp1250("plik kończy się wewnątrz nagłówka");
    return false;
  }
  if ((size - kHeaderBytes) % kSnapshotBytes != 0) {
    reason = Cp1250("plik kończy się wewnątrz zapisu pozycji");
    return false;
  }
  if (size == kHeaderBytes) {
    reason = Cp1250("plik nie zawiera żadnej pozycji");
    return false;
  }
  // Checked before the history is allocated, so the file's length cannot ask for more; exactly
  // kLargestHistory positions still pass.
  if ((size - kHeaderBytes) / kSnapshotBytes > kLargestHistory) {
    reason = Cp1250("plik zawiera więcej niż ") + std::to_string(kLargestHistory) + Cp1250(" pozycji");
    return false;
  }
  const std::optional<ArchiveHeader> header = DecodeHeader(bytes.data(), size);
  if (!header) {
    reason = Cp1250("plik kończy się wewnątrz nagłówka");
    return false;
  }
  // The size has to be known good here, since each position below is checked against it.
  if (!IsPlayableBoardSize(header->BoardSize)) {
    reason = Cp1250("nieprawidłowy rozmiar planszy (") + std::to_string(header->BoardSize) + ")";
    return false;
  }
  if (!LocalColourOf(*header)) {
    reason = Cp1250("nieprawidłowy kolor gracza (") + std::to_string(header->LocalColour) + ")";
    return false;
  }
  std::vector<PositionSnapshot> history((size - kHeaderBytes) / kSnapshotBytes);
  for (std::size_t i = 0; i < history.size(); ++i) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + i * kSnapshotBytes);
    std::copy_n(from, kSnapshotBytes, history[i].begin());
    if (!IsValidSnapshot(history[i], header->BoardSize)) {
      // Positions are numbered from 1 in the message: a bad record at i = 0 is reported as number
      // 1.
      reason = Cp1250("nieprawidłowa pozycja nr ") + std::to_string(i + 1);
      return false;
    }
  }
  game.header = *header;
  game.history = std::move(history);
  return true;
}

bool LoadSavedGame(ArchiveStorage& storage, const std::string& name, RestoredGame& restored,
                   std::string& error) {
  std::string reason;
  std::unique_ptr<ArchiveFile> file = storage.OpenExclusive(name, reason);
  std::vector<std::uint8_t> bytes;
  SavedGame game;
  bool ok = false;
  if (!file) {
    // Reasons from the storage and the file are converted here; those of ParseSavedGame already
    // are, so its branch leaves them alone.
    reason = Cp1250(reason);
  } else if (!file->ReadAll(bytes, reason)) {
    reason = Cp1250(reason);
  } else {
    ok = ParseSavedGame(bytes, game, reason);
  }
  if (!ok) {
    error = Cp1250("Nie można przywrócić gry z pliku ") + Cp1250(storage.FullPath(name)) + ": " + reason;
    // The local file pointer still owns the file, so returning destroys it.
    return false;
  }
  restored.file = std::move(file);
  restored.game = std::move(game);
  return true;
}

}  // namespace tavik
