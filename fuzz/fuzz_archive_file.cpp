// An archive file that anybody may have written, handed to the browser's
// listing, to the restore's reading and checking, and to the SGF export.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/iso_dates.h"
#include "archive/listing.h"
#include "archive/restore.h"
#include "archive/sgf.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"

namespace {

// One directory for the whole run, emptied for every input.
const std::string& Directory() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/tavik-fuzz-XXXXXX";
    // Every input empties this directory: without one of our own, stop.
    if (::mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = Directory();
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
  const std::string name = "1234567.tvk";
  if (FILE* f = std::fopen((dir + "/" + name).c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

  tavik::PosixArchiveDirectory directory(dir);
  tavik::test::IsoDates dates;
  const auto entries = tavik::ListArchive(directory, dates);
  if (size < tavik::kMinimumArchiveBytes && !entries.empty()) __builtin_trap();

  tavik::PosixArchiveStorage storage(dir);
  tavik::RestoredGame restored;
  std::string error;
  if (tavik::LoadSavedGame(storage, name, restored, error)) {
    // A game that passed the checks exports, and its last position is whole.
    const std::string sgf = tavik::ExportSgf(restored.game);
    if (sgf.empty() || restored.game.history.empty()) __builtin_trap();
  }
  std::vector<std::uint8_t> bytes(data, data + size);
  tavik::SavedGame game;
  std::string reason;
  if (tavik::ParseSavedGame(bytes, game, reason)) (void)tavik::ExportSgf(game);
  return 0;
}
