#pragma once
// The archive browser's list: one line per saved game in the working
// directory, built from the file's header and size. Files too short to hold a
// position are deleted on the way; files that cannot be opened for reading
// (the game in progress, here or in another copy of the program) are skipped.
// tavik-archive lists the same lines without deleting anything, and deletes
// those short files only when asked, by the browser's own rules.
//
// A line reads
//   <date text>, <opponent address>, <size> bajtów (<file name>)
// or, for a game that ended by resignation,
//   <date text>, <opponent address>, <size> bajtów, <result> (<file name>)
// where the result is "wygrały białe (poddanie)" or "wygrały czarne
// (poddanie)", with the control characters of the address and the name escaped
// (EscapedCp1250), and each line keeps its file name beside it, so a name
// with "(" in it is still found. The newest game comes first, by the start
// time in its header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/ports.h"

namespace tavik {

struct ArchiveEntry {
  std::string line;      // Windows-1250, as the list shows it
  std::string fileName;  // as found in the directory (system encoding)
  std::uint64_t size = 0;
  double startedAt = 0;  // the header's start of the game (OLE date), what the list is ordered by
  friend bool operator==(const ArchiveEntry&, const ArchiveEntry&) = default;
};

// One directory entry opened for reading, others being allowed to read it
// too. Closed when destroyed.
class SharedArchiveFile {
 public:
  virtual ~SharedArchiveFile() = default;
  virtual bool Size(std::uint64_t& size) = 0;
  // The first n bytes; false when the file holds fewer or cannot be read.
  virtual bool ReadStart(std::uint8_t* out, std::size_t n) = 0;
  // Deletes the file while it is held open, but only while its name still
  // names this very file (not one that took the name meanwhile).
  virtual bool Remove() = 0;
  // Why the last Remove failed: the system's error number, or 0 when there is
  // nothing to tell (the name no longer named this file).
  virtual int RemoveError() const { return 0; }
};

// The working directory as the browser sees it.
class ArchiveDirectory {
 public:
  virtual ~ArchiveDirectory() = default;
  // The names of all entries, in the order the directory gives them; empty
  // when it cannot be read.
  virtual std::vector<std::string> EntryNames() = 0;
  // Null when the entry is no regular file (a symbolic link among others),
  // cannot be opened for reading, or someone holds it exclusively.
  virtual std::unique_ptr<SharedArchiveFile> OpenShared(const std::string& name) = 0;
  // Deletes a file the user picked; false when it is in use or cannot be
  // deleted. Nobody is told either way.
  virtual bool Remove(const std::string& name) = 0;
};

// The system's date and time formats, giving Windows-1250 text.
class DateTextFormatter {
 public:
  virtual ~DateTextFormatter() = default;
  // The date in the system's short date format.
  virtual std::string ShortDate(const Clock::LocalTime& t) const = 0;
  // The time of day in the system's long time format.
  virtual std::string LongTime(const Clock::LocalTime& t) const = 0;
};

// Names the "*.tvk" mask matches.
bool IsArchiveName(const std::string& name);

// StartedAt as the list shows it: the short date, then a blank and the long
// time unless the time is 00:00:00. A value that is no date (not a number, or
// outside the years 100 to 9999, as a damaged header may hold) gives
// kUnknownDateText.
inline constexpr const char* kUnknownDateText = "nieznana data";
std::string DateText(double startedAt, const DateTextFormatter& dates);

// The result the header records, as the list shows it (Windows-1250):
// "wygrały białe (poddanie)" when black resigned, "wygrały czarne
// (poddanie)" when white did; empty when it records none.
std::string ResultText(const ArchiveHeader& header);

std::string ListLine(const ArchiveHeader& header, std::uint64_t size, const std::string& fileName,
                     const DateTextFormatter& dates);

// The list of saved games, sorted by line text in byte order. Files shorter
// than kMinimumArchiveBytes are deleted; any entry that fails on the way is
// neither listed nor deleted.
std::vector<ArchiveEntry> ListArchive(ArchiveDirectory& directory, const DateTextFormatter& dates);

// A file too short to hold a position: what the browser deletes.
struct ShortArchive {
  std::string fileName;  // as found in the directory (system encoding)
  std::uint64_t size = 0;
  int error = 0;  // for one that could not be deleted: the system's error number
  friend bool operator==(const ShortArchive&, const ShortArchive&) = default;
};

// The browser's list, deleting nothing: the files it would delete go into
// shortFiles instead, sorted by name in byte order.
std::vector<ArchiveEntry> ListArchiveKeeping(ArchiveDirectory& directory, const DateTextFormatter& dates,
                                             std::vector<ShortArchive>& shortFiles);

// Deletes the files the browser's list deletes, held as the list holds them,
// and nothing else. Both lists sorted by name in byte order; notRemoved holds
// the short files whose deletion failed with a reason to tell.
struct ShortArchiveRemoval {
  std::vector<ShortArchive> removed, notRemoved;
};
ShortArchiveRemoval RemoveShortArchives(ArchiveDirectory& directory);

}  // namespace tavik
