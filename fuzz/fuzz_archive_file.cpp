// An archive file that anybody may have written, handed to the browser's
// listing, to the restore's reading and checking, and to the SGF export.
// Whatever its bytes, no control character reaches a list line or the SGF
// text (but the SGF's own line breaks between nodes).

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fake_archive_listing.h"
#include "archive/listing.h"
#include "archive/printable.h"
#include "archive/restore.h"
#include "archive/sgf.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"

namespace {

bool HasControlByte(const std::string& cp1250Line) {
  for (const char c : cp1250Line)
    if (tavik::IsControlByteCp1250(static_cast<unsigned char>(c))) return true;
  return false;
}

// UTF-8 SGF text: C0 controls but the line feed, DEL, and C1 controls
// (U+0080 to U+009F, C2 80 to C2 9F).
bool SgfHasControl(const std::string& sgf) {
  for (std::size_t i = 0; i < sgf.size(); ++i) {
    const auto b = static_cast<unsigned char>(sgf[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < sgf.size() && static_cast<unsigned char>(sgf[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// One directory for the whole run, in $TMPDIR (or /tmp), emptied for every
// input and removed when the run ends.
class RunDirectory {
 public:
  RunDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tavik-fuzz-XXXXXX";
    // Every input empties this directory: without one of our own, stop.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~RunDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Directory() {
  static const RunDirectory dir;
  return dir.Path();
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
  tavik::test::FakeDates dates;
  const auto entries = tavik::ListArchive(directory, dates);
  if (size < tavik::kMinimumArchiveBytes && !entries.empty()) __builtin_trap();
  for (const tavik::ArchiveEntry& entry : entries)
    if (HasControlByte(entry.line)) __builtin_trap();

  tavik::PosixArchiveStorage storage(dir);
  tavik::RestoredGame restored;
  std::string error;
  if (tavik::LoadSavedGame(storage, name, restored, error)) {
    // A game that passed the checks exports, and its last position is whole.
    const std::string sgf = tavik::ExportSgf(restored.game);
    if (sgf.empty() || restored.game.history.empty()) __builtin_trap();
    if (SgfHasControl(sgf)) __builtin_trap();
  }
  std::vector<std::uint8_t> bytes(data, data + size);
  tavik::SavedGame game;
  std::string reason;
  if (tavik::ParseSavedGame(bytes, game, reason) && SgfHasControl(tavik::ExportSgf(game))) __builtin_trap();
  return 0;
}
