#include "archive/listing.h"

#include <algorithm>
#include <string_view>

#include "archive/ole_date.h"
#include "archive/printable.h"
#include "text/cp1250.h"

namespace tavik {

bool IsArchiveName(const std::string& name) {
  constexpr std::string_view kExtension = ".tvk";
  return std::string_view(name).ends_with(kExtension);
}

std::string DateText(double startedAt, const DateTextFormatter& dates) {
  const std::optional<Clock::LocalTime> t = LocalTimeFromOleDate(startedAt);
  if (!t) return kUnknownDateText;
  std::string text = dates.ShortDate(*t);
  // Milliseconds do not count: a game started at midnight shows no time.
  if (t->hour != 0 || t->minute != 0 || t->second != 0) {
    text += ' ';
    text += dates.LongTime(*t);
  }
  return text;
}

std::string ResultText(const ArchiveHeader& header) {
  if (!header.ResignedColour) return {};
  return Cp1250(*header.ResignedColour == Colour::Black ? "wygrały białe (poddanie)" : "wygrały czarne (poddanie)");
}

std::string ListLine(const ArchiveHeader& header, std::uint64_t size, const std::string& fileName,
                     const DateTextFormatter& dates) {
  // The address and the name are anybody's bytes: their control characters
  // are shown escaped, never passed to the list or a terminal.
  std::string line = DateText(header.StartedAt, dates) + ", " + EscapedCp1250(header.OpponentAddress) + ", " +
                     std::to_string(size) + Cp1250(" bajtów");
  if (const std::string result = ResultText(header); !result.empty()) line += ", " + result;
  return line + " (" + EscapedCp1250(Cp1250(fileName)) + ")";
}

namespace {

// Calls visit(name, file, size) for every archive file of the directory that
// can be held shared and measured; any other entry is passed over untouched.
template <class Visit>
void ForEachArchiveFile(ArchiveDirectory& directory, Visit visit) {
  for (const std::string& name : directory.EntryNames()) {
    if (!IsArchiveName(name)) continue;
    const std::unique_ptr<SharedArchiveFile> file = directory.OpenShared(name);
    if (!file) continue;
    std::uint64_t size = 0;
    if (!file->Size(size)) continue;
    visit(name, *file, size);
  }
}

// The line of a file long enough to hold a position, into entries unless its
// header cannot be read or decoded.
void AddEntry(std::vector<ArchiveEntry>& entries, const std::string& name, SharedArchiveFile& file,
              std::uint64_t size, const DateTextFormatter& dates) {
  HeaderBytes bytes{};
  if (!file.ReadStart(bytes.data(), bytes.size())) return;
  const std::optional<ArchiveHeader> header = DecodeHeader(bytes.data(), bytes.size());
  if (!header) return;
  entries.push_back({ListLine(*header, size, name, dates), name, size, header->StartedAt});
}

// Where a game's start puts it in the list: later starts first; a start
// that is no date at all (NaN, out of the calendar's range) after every dated
// game.
bool StartsLater(const ArchiveEntry& a, const ArchiveEntry& b) {
  const bool aDated = LocalTimeFromOleDate(a.startedAt).has_value();
  const bool bDated = LocalTimeFromOleDate(b.startedAt).has_value();
  if (aDated != bDated) return aDated;
  return aDated && a.startedAt > b.startedAt;
}

void SortEntries(std::vector<ArchiveEntry>& entries) {
  // The newest game first, by the header's start time, not by the line's
  // text: the system's short date ("1.02.2026") does not sort as time. Games
  // of the same start (or of no known one) follow their lines' text, and the
  // file names make equal lines impossible, so the order is the same from
  // one run to the next.
  std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
    if (StartsLater(a, b)) return true;
    if (StartsLater(b, a)) return false;
    if (a.line != b.line) return a.line < b.line;
    return a.fileName < b.fileName;
  });
}

void SortByName(std::vector<ShortArchive>& files) {
  std::sort(files.begin(), files.end(),
            [](const ShortArchive& a, const ShortArchive& b) { return a.fileName < b.fileName; });
}

}  // namespace

std::vector<ArchiveEntry> ListArchive(ArchiveDirectory& directory, const DateTextFormatter& dates) {
  std::vector<ArchiveEntry> entries;
  ForEachArchiveFile(directory, [&](const std::string& name, SharedArchiveFile& file, std::uint64_t size) {
    if (size < kMinimumArchiveBytes) {
      // Left behind by a game that ended before its first stone or pass.
      file.Remove();
      return;
    }
    AddEntry(entries, name, file, size, dates);
  });
  SortEntries(entries);
  return entries;
}

std::vector<ArchiveEntry> ListArchiveKeeping(ArchiveDirectory& directory, const DateTextFormatter& dates,
                                             std::vector<ShortArchive>& shortFiles) {
  std::vector<ArchiveEntry> entries;
  shortFiles.clear();
  ForEachArchiveFile(directory, [&](const std::string& name, SharedArchiveFile& file, std::uint64_t size) {
    if (size < kMinimumArchiveBytes)
      shortFiles.push_back({name, size, 0});
    else
      AddEntry(entries, name, file, size, dates);
  });
  SortEntries(entries);
  SortByName(shortFiles);
  return entries;
}

ShortArchiveRemoval RemoveShortArchives(ArchiveDirectory& directory) {
  ShortArchiveRemoval result;
  ForEachArchiveFile(directory, [&](const std::string& name, SharedArchiveFile& file, std::uint64_t size) {
    if (size >= kMinimumArchiveBytes) return;
    if (file.Remove()) {
      result.removed.push_back({name, size, 0});
    } else if (const int error = file.RemoveError(); error != 0) {
      result.notRemoved.push_back({name, size, error});
    }
  });
  SortByName(result.removed);
  SortByName(result.notRemoved);
  return result;
}

}  // namespace tavik
